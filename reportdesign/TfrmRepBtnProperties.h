#pragma once
// TfrmRepBtnProperties ("Report Button Properties"): one grid with a combo box as its cell editor, in two modes.
// Options mode edits the option rows of a report button (column name, column value, option type, option value);
// for "&Load Transaction" and "&Next" the chosen option value also becomes the IView's document type to load or next
// IView. Headings mode edits the IView's three headings, three page footers and three report footers.
//
// Rows are filled from the top: a click below the first empty row keeps the editor where it is. Save checks the
// option rows and writes them back; Cancel leaves the button and the IView as they were.
#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QPushButton;
class QTableWidget;
class QWidget;
class TQuery;
class TReport;
class TReportButton;

class TfrmRepBtnProperties : public QDialog
{
    Q_OBJECT
public:
    // The option lists are read on the project database of that connection name.
    explicit TfrmRepBtnProperties(const QString &databaseName, QWidget *parent = nullptr);
    ~TfrmRepBtnProperties() override;

    QTableWidget *SG = nullptr;
    QComboBox *cbo = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *Save = nullptr;
    QPushButton *Cancel = nullptr;

    bool HeadingsMode = false;
    // The grid cell the editor writes to; data rows count from 1, as under the heading row.
    int CurrentRow = 1;
    int CurrentCol = 0;
    TReportButton *Button = nullptr;
    TReport *Report = nullptr;
    QString OwnerCaption;
    QStringList ColumnChoices;
    // The TransId of each document the last "Entry" list offers, in the order of the items.
    QStringList EntryIds;

    // Options mode: the button remembered and its option rows shown, at least nine and always one empty row more.
    void SetButton(TReportButton *button);
    // Headings mode over the IView: two columns of twice the width, the nine labels and the IView's texts.
    void SetHeadings(TReport *report);

    // The cell chosen (grid column col, data row row).
    void SelectCell(int col, int row);
    void PrepareEditor(int col);
    bool ValidateOptions();
    void StoreOptions();
    void StoreHeadings();
    void SaveClick();

    // The text of a data cell.
    QString Cell(int col, int row) const;
    int DataRows() const;

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCell(int col, int row, const QString &text);
    bool rowEmpty(int row) const;
    int firstEmptyRow() const;
    void editorChanged();
    void placeEditor(int col, int row);
    // The rows of a look-up, each row's fields; the query is made on first use.
    QList<QStringList> lookup(const QString &sql, const QString &name = QString(), bool bindName = false);
    int textLimit(int row) const;

    QString m_databaseName;
    std::unique_ptr<TQuery> m_query;
    QString m_shownTarget;     // the button's LoadTransId as the dialog was shown, put back by Cancel
    bool m_preparing = false;  // the editor is being filled: its changes are not the user's
};
