#pragma once
// TFrmViewHistory: the history rows of one stored document (or the deleted values of every document of its
// type) in a grid, narrowed by a filter expression the user types. The filter is evaluated on the loaded rows by
// the program's own parser, never given to the database.
#include "platform/FilterExpression.h"

#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class QAbstractTableModel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class TQuery;

class TFrmViewHistory : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmViewHistory(QWidget *parent = nullptr);
    ~TFrmViewHistory() override;

    // Set by the opener
    QString TransId;
    QString MainTable;
    double RecordId = 0;
    QString DatabaseName;

    // Reads the record's rows; false when the history table cannot be read (nothing is reported).
    bool OpenHistory();
    void ViewDeletedEntries();
    void ViewHistory();
    void ShowFilter();
    void FilterOk();
    void FilterCancel();

    QTableView *Grid() const { return m_grid; }
    QWidget *FilterPanel() const { return m_filterPanel; }
    int VisibleRowCount() const;
    // The text of a cell of the rows shown, by column name.
    QString CellText(int row, const QString &column) const;

private:
    // The rows of the type's history table under the condition; false (the grid as it was) when they cannot be
    // read, a history name that is no table name included.
    bool Load(const QString &condition, bool withRecord);

    QTableView *m_grid;
    QAbstractTableModel *m_model;
    QWidget *m_filterPanel;
    QLineEdit *m_filterEdit;
    QPushButton *m_viewHistory;
    QMenu *m_popup;
    QAction *m_popupHistory;
};

// Creates the viewer for the record; shows it modally when its rows can be read; frees it.
void ShowHistory(const QString &transId, const QString &mainTable, double recordId, const QString &databaseName,
                 QWidget *parent = nullptr);
