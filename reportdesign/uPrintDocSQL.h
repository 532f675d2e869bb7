#pragma once
// TfrmPrintDocSQL ("Print Format Designer - SQL "): the SQL fields of the open print format. Three views take turns
// in one group: the list of the format's SQL texts, the text being written, and the grid of its result columns with
// their data types, widths and decimals. A text is checked by running it once with sample parameter values (a
// single SELECT, always rolled back); "&Save" puts the text and its columns into the format in memory, the
// designer window stores them with the format.
//
// An SQL field keeps its frame number for life: a new one takes the number after the highest in use, a deleted one
// leaves the others' numbers and the format's counter falls to the highest still in use.
#include <QDialog>
#include <QStringList>

class PrintFormat;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TKorvexGrid;
class TQuery;

class TfrmPrintDocSQL : public QDialog
{
    Q_OBJECT
public:
    enum class View { List, Text, Grid };

    explicit TfrmPrintDocSQL(PrintFormat &format, QWidget *parent = nullptr);
    ~TfrmPrintDocSQL() override;

    View CurrentView() const { return m_view; }
    // Whether "&Save" or "&Delete Sql" changed the format's SQL fields.
    bool Changed() const { return m_changed; }

    QGroupBox *grpSql = nullptr;
    QTableWidget *sgsqlselect = nullptr;   // the SQL list
    QPlainTextEdit *MemoSql = nullptr;
    TKorvexGrid *ColumnGrid = nullptr;
    QPushButton *btnOk = nullptr;          // "&Save"
    QPushButton *btnCancel = nullptr;      // "&Close"
    QPushButton *btnMove = nullptr;        // "&View Grid" / "&View Sql"
    QPushButton *btnNewSQL = nullptr;
    QPushButton *btnsqllist = nullptr;     // "&Back To Sql List"
    QPushButton *BtnDeleteSQL = nullptr;

    // The grid's columns.
    enum Column { RowNoCol = 0, FieldNameCol, DataTypeCol, WidthCol, DecimalCol, ColumnCount };

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateColumnGrid();
    void ShowView(View view);
    void ShowSqlList();
    void NewSql();
    void EditSql(int row);
    void MoveClick();
    // The check of the SQL text behind "&View Grid": false (its message shown) when the text cannot be run.
    bool CheckSql();
    void FillColumnGrid();
    void ColumnGridKeyPress(QChar &key);
    void CheckColumnRow(int row);
    void SaveSqlField();
    void DeleteSql();
    void ArrangeControls();
    void SelectInMemo(int start, int length);

    PrintFormat &m_format;
    View m_view = View::List;
    int m_editing = -1;              // the SQL field being edited, -1 for a new text
    QStringList m_columns;           // the result columns of the last successful check
    QStringList m_params;            // the parameters of the last check, type letter and name
    int m_lastGridRow = 0;           // the grid row selected last
    bool m_changed = false;
    TQuery *m_dataTypes = nullptr;   // the DataType pick list
};
