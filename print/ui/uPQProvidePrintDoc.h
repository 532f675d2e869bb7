#pragma once
// Form reports: a print format of DOCTABLE (found by its formreportname) printed once for every value row of an
// IView, or once for every run of consecutive value rows sharing the value of its PGColumn, all forms in one print
// job on the graphic engine or, for a text format, on the text document printer. Each form gets the row values of
// its rows and the rows of the format's INPUTSQL sections, run with the form's first row as parameters. The window
// also keeps the format's page set-up in its DOCTABLE row.
#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QProgressBar;
class QTableView;
class TKorvexQueryDM;
class TPrintReport;
class TPrinterSettings;
class TQuery;
class Tprintdocument;

class TFrmPQProvidePrintDoc : public QDialog
{
    Q_OBJECT
public:
    TFrmPQProvidePrintDoc(TKorvexQueryDM *dataModule, QWidget *parent = nullptr);
    ~TFrmPQProvidePrintDoc() override;

    // The option name the format is found by.
    QString ReportName;

    // Finds the format and its IView and runs the IView through its parameter form; false when the parameters were
    // cancelled. Errors are raised with their message.
    bool Prepare();

    void btnPreviewClick();
    void BtnPrintClick();
    void btnPrintSettingsClick();

    // Every form of the result into the print document's engine.
    void FillForms(TPrintReport &engine);

    // A result column as the forms get it: QUERYCOLS in COLUMNNO order.
    struct QueryColsRec
    {
        QString name, dataType;
        int width = 8, decimals = 0, position = 0;
    };
    const std::vector<QueryColsRec> &Columns() const { return m_columns; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    class QueryWindow;

    TQuery &WorkQuery(const QString &name);
    bool TextFormat();
    QString Format(const char *column);
    // The page set-up from the format's row; with an engine, its margins and the printer's set-up applied.
    void LoadPrinterSettings(TPrintReport *engine);
    void PrintForm();
    void FeedSections(int row);
    void FeedSectionRows(TQuery &section, double inputSqlId);
    void CloseQueries();

    TKorvexQueryDM *m_dm;
    QueryWindow *m_query = nullptr;
    std::unique_ptr<Tprintdocument> m_doc;
    std::unique_ptr<TPrinterSettings> m_settings;
    std::vector<QueryColsRec> m_columns;
    QString m_template;
    QProgressBar *Pbar = nullptr;
    QTableView *SGFormReport = nullptr;
};

// The menu option of type "formreport": the window over the format of that name, shown modally.
void ShowFormReport(const QString &option);
