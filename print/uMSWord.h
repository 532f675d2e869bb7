#pragma once
// Word templates (.docx) filled with the values of a document or of a result grid, previewed or printed, and a
// result grid exported as a new Word document.
//
// The template is read entry by entry (never extracted by its own paths) into a folder of ours; its body is
// filled and repeated page by page while table data remains, and the result is zipped from that folder.
// Placeholders are "~name" and "~#name" (a running total) found in a paragraph's runs joined; a value replaces
// the placeholder in the first run of the match, which keeps its formatting. Fixed-size tables take exactly the
// rows they have; auto-grow tables get one row per value and break after "rowsperpage" rows.
//
// Preview opens the filled file with the desktop's program; print converts it to PDF with WordConvertCommand
// (Korvex.INI) through the print spool and prints the PDF with PdfPrintCommand. Errors show their message and clear
// the fields.
#include "query/ResultGrid.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class TKorvexEVAL;
class TStoreData;

class TMSWord
{
public:
    TMSWord();
    ~TMSWord();
    TMSWord(const TMSWord &) = delete;
    TMSWord &operator=(const TMSWord &) = delete;

    // Set by the caller; none is owned.
    TStoreData *Store = nullptr;                 // the loaded document, or none for grid printing
    QObject *DataModule = nullptr;
    QString DatabaseName;
    TKorvexEVAL *Evaluator = nullptr;            // the settings and the fallback values
    const ResultGrid *Grid = nullptr;
    QString TypeLetters;                         // one per result column
    QStringList ColumnNames;                     // lower-cased, column order
    QString VarCol, ValueCol;
    std::array<QString, 3> Headings;
    QStringList Alignments;                      // QUERYCOLS.Alignment per column
    std::function<void(const QString &)> ProgressPanel;   // "" hides it
    bool SequenceFlag = false;
    QStringList *ScriptLines = nullptr;
    std::function<void(const QString &)> Trace;

    // Fills the template and prints it (print) or previews it; false when it failed (the message was shown).
    bool PrintDocument(const QString &templateFile, bool print);
    // The grid as a new Word document: into GridFile when it is set (the caller opens it), else into the working
    // folder, opened with the desktop's program; false when it failed (the message was shown).
    bool SendGridToWord();
    QString GridFile;
    // Appends the document type's "{beforeprintdoc <format>}" script section to the script lines.
    void FireBeforePrintDoc(const QString &documentType, const QString &formatName);
    // The evaluator's loadprintsql hook: the rows of the named query as fields.
    void LoadPrintSql(const QString &name);
    void AddField(const QString &name, int row, int decimals, const QString &value, const QString &type);
    void ClearFields();

    // The filled file of the last preview, or the grid document of the last export.
    const QString &OutputFile() const { return m_output; }

    // Helpers of the filling, public for their tests.
    static QString FormatNumber(int decimals, const QString &number);
    QString GetFieldValue(const QString &name, int row) const;
    QString RunningTotal(const QString &name, int n) const;
    bool NoMoreData() const;

private:
    struct FieldRec
    {
        QString name;
        int row = 1;
        QString type;
        QString value;
        int decimals = 0;
    };
    class Filler;

    QString Variable(const QString &name) const;
    void LoadFields();
    void TraceLine(const QString &line) const;
    void Progress(const QString &text) const;
    int FieldDecimals(const QString &name) const;
    int RecordCount(const QString &name) const;
    int UsedCount(const QString &name) const;
    const FieldRec *Find(const QString &name, int row) const;
    void Output(const QString &filled, bool print);

    std::vector<FieldRec> m_fields;
    QHash<QString, std::vector<size_t>> m_byName;   // record indices of a name, in order of addition
    QStringList m_registered;
    QHash<QString, int> m_used;
    QString m_noCommas;
    QString m_output;
};
