#pragma once
// TfrmSortCriteria: the "Sort" dialog of the result window. It lists the headings of the IView's visible columns
// (QUERYCOLS rows whose hidden flag is "f"), and answers the chosen column's name with "ascending" or
// "descending". A cancelled dialog, or a text that names no listed heading, answers an empty column.
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;
class QRadioButton;
class TQuery;

class TfrmSortCriteria : public QDialog
{
    Q_OBJECT
public:
    // columns: the definition's QUERYCOLS rows (read when the dialog shows; its position is kept).
    explicit TfrmSortCriteria(TQuery &columns, QWidget *parent = nullptr);

    QString Column;     // the result column name, empty when nothing was chosen
    QString Order;      // "ascending" or "descending"

    QComboBox *SortColumn() const { return m_column; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillColumns();
    void accepted();

    TQuery &m_columns;
    QStringList m_names;
    QComboBox *m_column = nullptr;
    QRadioButton *m_ascending = nullptr;
    QRadioButton *m_descending = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
