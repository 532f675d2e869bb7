#pragma once
// TFrmFillGrid: fills a grid frame of the entry window with rows of a query. Mode 0 runs the SQL stored for the
// definition (INPUTSQL) with its parameters bound from the document; mode 1 runs the IView of the definition's
// name through the in-document IView runner. With a multiple selection the user marks rows in the window first,
// else every row is copied without showing it. Rows are copied through the SQLGRIDMAP field map below the rows the
// grid already holds, and each copied cell is run so that the row's expressions recalculate. A definition whose
// source is another grid frame is handed to the screen manager's grid-to-grid fill.
//
// The filter typed in the window is evaluated on the loaded rows, never added to the SQL.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;
class TICManager;
class TKorvexGrid;
class TQuery;

class TFrmFillGrid : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmFillGrid(QWidget *parent = nullptr);
    ~TFrmFillGrid() override;

    // Set by the entry window before ShowFillGrid.
    TICManager *Manager = nullptr;
    QString DatabaseName;
    std::function<void(QWidget *dialog)> PlaceDialog;

    // Runs one fill of the definition in mode 0 (query) or 1 (IView). Raises the fill's errors; the rows copied
    // before an error stay in the target grid.
    void ShowFillGrid(const QString &name, int mode);

    // State of the fill.
    QList<QPair<QString, QString>> ColumnMap;   // (source, target) pairs in SQLGRIDMAP order
    QStringList MarkedRows;                     // marked row numbers in marking order
    QString FillGridName;
    int NextTargetRow = 1;
    bool MultiSelect = false;
    bool FromIView = false;
    bool DrawMarks = false;
    QStringList ResultColumns;                  // upper-cased result field names in column order
    QStringList ColumnAlignments;               // "TA_RIGHT" or "TA_LEFT" per result column

    QTableWidget *SgSourceGrid = nullptr;
    TKorvexGrid *IViewGrid = nullptr;           // the runner's grid in mode 1
    QLabel *Image1 = nullptr;                   // the mark picture

    // Marks or unmarks a data row (with every row of its key in mode 0).
    void ToggleMark(int row);
    void ToggleAll();
    // Filters the loaded rows by the expression; a refused one shows "Invalid expression:" + text and the rows
    // stay unfiltered.
    void ApplyFilter(const QString &expression);
    void CancelFilter();
    void LoadResultGrid();
    void CopyResultRows();
    void CopyIViewRows();
    // Finds the next cell of the window's grid holding the text (any case), from the cell after the current one.
    bool FindText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FillFromQuery();
    void FillFromIView();
    void OpenDefinition();
    void Finish();
    void ExecAndRaise();
    TKorvexGrid *TargetGrid(bool currentWhenBeyond) const;
    void CopyIViewRow(TKorvexGrid *target, int row);
    int MarkColumn() const;
    int ResultRowCount() const;

    QLineEdit *Edit1 = nullptr;
    QWidget *pnFilter = nullptr;
    QPushButton *btnFilter = nullptr, *btnOk = nullptr, *btnCancel = nullptr;
    QToolButton *sbMark = nullptr, *sbMarkall = nullptr;
    TQuery *m_definition = nullptr, *m_map = nullptr, *m_result = nullptr, *m_inputSql = nullptr;
    QVector<QVector<QVariant>> m_rows;          // the result's rows as loaded
    QVector<int> m_shown;                       // the rows shown, as indexes into m_rows
    QHash<QString, QList<int>> m_keyRows;       // the shown rows (from 1) of each key
    int m_targetFrameNo = 0;
    bool m_validateRows = true;
    QString m_lastFind;
    QString m_copyError;
};
