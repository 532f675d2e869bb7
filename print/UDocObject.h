#pragma once
// The values a document prints through its print format: each header value and grid cell registered with its
// frame, name, row, width, decimals and type, formatted as it will print, with the column options of the format's
// DOCCOLDEF rows. Before a template is filled the list is prepared: long texts of table rows wrapped into added
// rows, grid rows merged by the group column with their amounts added, repeated values blanked.
#include "foundation/IPrintTemplateFiller.h"
#include "print/RtfReader.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QHash>

#include <vector>

class TPrintReport;

struct Tfieldrec
{
    int frame = 0;
    QString name;
    QString type;   // data type letter, column-total mark ("T"/"F"), caption mark ("t"/"f", blank without the column)
    int width = 0;
    int decimals = 0;
    QString value;
    int row = 1;
    bool header = true;

    bool IsNumber() const { return type.startsWith(u'n', Qt::CaseInsensitive); }
    bool IsText() const { return type.startsWith(u'c', Qt::CaseInsensitive); }
    bool ColumnTotal() const { return type.size() > 1 && type[1].toUpper() == u'T'; }
    bool Caption() const { return type.size() > 2 && type[2].toLower() == u't'; }
};

class Tprintdocument : public IPrintTemplateFiller
{
public:
    // Where the "DOCCOLDEF" query is found or made (without a data module, the filler's own).
    QString DatabaseName = QStringLiteral("KorvexPDM");
    QObject *DataModule = nullptr;

    Tprintdocument() = default;
    ~Tprintdocument() override = default;

    // Loads the column options of a print format.
    void SetDocTableId(double docTableId);
    // Registers one value; a number that does not convert raises EConvertError.
    void AddField(int frame, const QString &name, bool inGrid, int row, const QString &value, int decimals, int width,
                  const QString &dataType) override;
    void ClearFields();

    // The preparation before filling, in this order (PrepareValues runs all four).
    void PrepareValues(const QString &templateText);
    void WrapLongValues(const QString &templateText);
    void MergeGroupRows();
    void DropRemovedRows();
    void SuppressRepeats();

    // The filling: the print format's template as text ("D" mode for the document text printer, else rich mode
    // for the graphic engine), filled with the values and handed line by line to Engine. In rich mode an RTF
    // template's character formats reach the engine as font and style tags; a plain text has none.
    QString TemplateBox;
    QStringList OutputBox;   // every line handed to the engine
    TPrintReport *Engine = nullptr;
    QString Mode = QStringLiteral("R");
    bool AutoSize = false;
    bool AutoGrow = false;
    void Execute();

    // The bar code: the layout's lines and the data file the caller names (empty: none written).
    QStringList BarCodeFormat;
    QString BarCodeFileName;
    // Marks the template's "{BarCode}" and writes the data file. False, after the message, when the file cannot be
    // saved: nothing of the document is printed then.
    bool PrepareBarCode();
    QByteArray BuildBarCodeData() const;

    const std::vector<Tfieldrec> &Fields() const { return m_fields; }
    const QString &GroupColumn() const { return m_groupColumn; }
    const QString &PrintInstruction() const { return m_printInstruction; }

private:
    enum class Totals { Normal, PrintTable, PrintBDTotal, PrintCFTotal, PrintGTotal, PrintedCFTotal, PrintedGTotal };

    // Filling
    bool TextMode() const { return Mode == u"D"; }
    void LiftCommandBlock(QStringList &commands);
    void LiftSection(const QString &name);
    void LiftLinesPerPage();
    void ExpandTables();
    void FillPass();
    void EndPass();
    void EmitLine();
    QString ToBraceMarkup(const QString &line);
    // Rich mode: the template's formats are kept in its text as one private-use character, the format's index, at
    // every change, so that the filling's text operations carry them along.
    QString MarkedText(const QString &rtf);
    QString MarkOf(const RtfRun &format);
    int FormatBefore(const QString &line, qsizetype at) const;
    QString FormatChange();
    std::vector<RtfRun> m_formats;
    int m_pendingFormat = -1;   // the format of the next character handed out
    int m_shownFormat = -1;     // the format of the last one (-1: none yet)
    QString LookupValue(const QString &name, bool &number);
    QString TotalFor(const QString &name, const QString &caption, bool &isCaption, bool &number);
    bool AllRowsPrinted(int table) const;
    // A later pass of the table (1 for the first) opens with a B/D row: its grand total is still to come and a
    // column total has printed in it. Without one, the B/D row would print empty in place of a value row.
    bool BringsTotalsDown(int table) const;
    int HighestRow(const QString &name) const;
    const Tfieldrec *FirstOf(const QString &name) const;
    int RowsPrinted() const;

    QStringList m_work;
    bool m_barCodeFailed = false;
    QString m_template;
    Totals m_state = Totals::Normal;
    QHash<QString, int> m_nextRow, m_nameTable;   // by lower-cased name
    QString m_totalsText;
    QSet<int> m_grandTotalPrinted;
    QString m_captionColumn;
    bool m_captionToFirst = true;
    int m_tableNo = 0;
    bool m_inTable = false, m_firstBodyPass = true, m_tableBroken = false;

    struct ColumnOption
    {
        QString name, collate, suppressZero, columnTotal, totalCaption;
    };
    void LoadColumnOptions();
    const ColumnOption *OptionOf(const QString &name) const;
    void SortByFrameRowName();
    Tfieldrec *Find(int frame, const QString &name, int row);

    QObject m_ownModule;   // the queries' owner when the caller names no data module
    double m_docTableId = 0;
    bool m_loaded = false;
    bool m_hasTotalCaption = false;
    std::vector<ColumnOption> m_options;
    QString m_groupColumn, m_printInstruction;
    QSet<QString> m_noRepeat;   // lower-cased names

    std::vector<Tfieldrec> m_fields;
    QSet<QString> m_sumColumns, m_avgColumns;   // lower-cased names
    int m_groupFrame = 0;
};
