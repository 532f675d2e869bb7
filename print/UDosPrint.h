#pragma once
// The text-mode print engine: brace-tag markup written as line-printer text.
//
// The output is bytes: text one byte per character (Cp437::EncodeBytes), Epson ESC/P codes for pitch and emphasis,
// code page 437 box pieces (or "|" and "-") for tables, CR LF line ends and a form-feed line at every page end. It
// goes into the output file named by OpenOutputFile; PrintFile hands a copy to the configured print command
// (Korvex.INI "TextPrintCommand"), SaveOutput adds the saved-file trailer, Preview shows it in the text preview.
// The engine keeps its own state; of the graphic engine it shares only PageBreakPending and the interface.
// Errors are exceptions (EConvertError, EListError, EInOutError); an error in a line closes the output file.
#include "print/UPrintReport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

class TDosPrint : public TPrintReport
{
public:
    // Shows the text preview of an engine (a window of print_ui) and returns when it closes.
    using TextPreviewPresenter = std::function<void(TDosPrint &)>;
    static void SetTextPreviewPresenter(TextPreviewPresenter presenter);

    // Printer codes.
    static QByteArray ResetCodes() { return QByteArray("\x1B" "F" "\x1B" "H" "\x14" "\x12"); }
    static constexpr char FormFeed = '\x0C';
    static constexpr int PaperLines = 66;
    static QString SavedTrailer() { return QStringLiteral("dosfile savedsuccessfully"); }

    TDosPrint();
    ~TDosPrint() override;

    // Settings, set before the first markup line.
    int PageWidth = 80;
    int LinesPerPage = 62;
    bool CondensedMode = false;
    bool GraphicMode = false;
    QString SpoolFileName = QStringLiteral("DPFile.txt");

    void SetPageWidth(int columns) { PageWidth = columns; }
    void SetLinesPerPage(int n);
    void SetFontName(const QString &name);
    void OpenOutputFile(const QString &fileName);

    void AddLine(const QString &line) override;
    bool IsPageFull() override;
    void BeginReport(bool firstPageIsOne) override;
    void Print() override;
    void Preview() override;
    void SetLeftMargin(float inches) override;
    void SetRightMargin(float inches) override;
    void SetBottomMargin(float inches) override;
    void SetTopMargin(float inches) override;

    // After Print: a copy of the output, behind the pitch line, to the print command.
    void PrintFile() override;
    // Ends the output as a saved report file (the name given to OpenOutputFile; fileName does not matter).
    void SaveOutput(const QString &fileName) override;
    bool IsTextMode() const override { return true; }
    // The text preview of a spool file as it stands (working folder + SpoolFileName when path is empty).
    void PreviewFile(const QString &path = QString());

    QString OutputFileName() const { return m_outputName; }
    const QByteArray &CurrentLine() const { return m_line; }
    int LineCount() const { return m_lineCount; }
    int PageCount() const override { return m_pageCount; }
    int StartingPageOffset() const override { return m_startingOffset; }

    // The text preview: the spool's page index (line numbers from 1), the page shown (0 for the first), its lines
    // with the emphasis and pitch codes removed (decoded as code page 437), and the navigation, answering the
    // refusal message or "" when the page changed.
    const QVector<int> &PreviewIndex() const { return m_previewIndex; }
    int PreviewPageCount() const { return int(m_previewIndex.size()) - 1; }
    int PreviewPosition() const { return m_previewPos; }
    QString PreviewPageText() const;
    QString FirstPageClick();
    QString PrevPageClick();
    QString NextPageClick();
    QString LastPageClick();
    void GoToPageChange(int number);
    // Reads a spool file and builds its page index; EInOutError when it cannot be read.
    void IndexPreviewPages(const QString &path);

private:
    struct Column
    {
        int number = 0;
        int width = 0;
        QString align;
        int style = 0;   // TextMeasurer style bits
        bool vline = true;
    };

    void ProcessLine(QStringView line);
    void Interpret(QStringView text, QStringView stopTag);
    void ProcessTag(const MarkupTag &tag, QStringView text);
    void BodyCharacter(QChar c, QString &word, bool last);
    void AddWord(const QString &word);
    void AppendText(QStringView text);
    void AppendCode(const QByteArray &codes) { m_line += codes; }
    void AppendBlanks(int n);
    void AppendByte(char b)
    {
        m_line += b;
        ++m_lineColumns;
    }
    QByteArray Prefix() const;
    void WriteLine();
    void WriteRaw(const QByteArray &bytes);
    void NewPage();
    void FinishPage();
    void EndLastPage();
    void StartPage();
    void PrintPageHeader();
    void PrintTableHeader();
    void TableColumn(const MarkupTag &tag);
    void TableCell(const MarkupTag &tag);
    void Cell(const Column &column, const QString &value, const QString &align);
    void CenterText(const QString &text);
    void RightText(const QString &text);
    void BorderLine(char first, char fill, char between, char last);
    void SeparatorRow();
    void BottomBorder();
    void RowEnd(const MarkupTag &tag);
    void CloseOutput();
    void Fail();
    bool HasTableHeader() const { return !m_tableHeaderText.isEmpty(); }
    char Box(char graphic, char plain) const { return GraphicMode ? graphic : plain; }
    void ShowPreviewOf(const QString &path);

    static TextPreviewPresenter &Presenter();

    // Output
    QFile m_output;
    QString m_outputName;
    QByteArray m_line;
    int m_lineColumns = 0;   // printing positions on the line in progress (codes do not count)
    int m_lineCount = 0;
    int m_pageCount = 0;
    int m_startingOffset = 0;
    bool m_justFinished = false;
    bool m_endingPage = false;
    bool m_failed = false;
    QString m_fontName;

    // Markup state
    QString m_pageHeaderText, m_tableHeaderText;
    bool m_collectingPageHeader = false;
    bool m_collectingTableHeader = false;
    bool m_pageHeaderPending = true;
    bool m_topBorderPass = true;
    bool m_tableClosed = false;
    std::vector<Column> m_columns;
    bool m_headerCells = false;   // a column of the header was defined: cells are captions until THEND
    int m_columnIndex = 0;
    int m_cellIndex = 0;

    // Preview
    QList<QByteArray> m_previewLines;
    QVector<int> m_previewIndex;
    int m_previewPos = 0;
};
