/*
 * Keeps one print format in memory and moves it between the database, a layout file and the
 * designer's lists. Its owner is either a form report or a transaction type, and IsFormReport
 * picks the columns and conditions that identify it. LoadPrintFormat has to come before
 * LoadFieldLists, because it sets the owner, the name and the DocTableId that the later queries
 * use. SaveInTransaction wraps SavePrintFormat, which replaces the stored rows, and writes the
 * layout file only after the commit. A DocTableId or InputSQLId of 0 means that no key has been
 * given yet.
 */
#include "reportdesign/PrintFormat.h"

#include "designer/DesignerKeys.h"
#include "platform/Dialogs.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "repository/UStoreMenu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
// The lists hold flags as these words while the tables hold T and F: TrueFalse converts on
// loading, FirstUpper on saving.
const QString True = QStringLiteral("True");
const QString False = QStringLiteral("False");

// The text as lines, each followed by CR LF, as a layout file reads back line by line.
QString CrLfLines(const QString &text)
{
    // Splitting an empty text would give one blank line; it has to stay empty, as an empty source
    // marks a format that is not in text mode.
    if (text.isEmpty())
        return {};
    QString t = text;
    // CR LF pairs go first, otherwise each would turn into two line ends. "a\r\nb" and "a\nb\n"
    // both end up as "a\r\nb\r\n".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    if (t.endsWith(u'\n'))
        lines.removeLast();
    QString out;
    for (const QString &line : lines)
        out += line + QLatin1String("\r\n");
    return out;
}

// Reduces a word to its stored letter, so "Numeric" becomes "N" and "True" becomes "T"; blank text
// gives the fallback.
QString FirstUpper(const QString &text, const QString &empty)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? empty : t.left(1).toUpper();
}

QString OrDefault(const QString &text, const QString &empty)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? empty : t;
}

// Anything but a T in either case, including an empty column, counts as False.
QString TrueFalse(const QString &flag)
{
    return flag.trimmed().toUpper() == QLatin1String("T") ? True : False;
}

// Blank or malformed text gives the fallback, so a column without a value needs no check by the
// caller.
int ToInt(const QString &text, int otherwise)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : otherwise;
}

double ToNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Returns the first match, or -1 when the name is not in the list.
int IndexOfNoCase(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

// Folder is fixed to the working directory at construction and ends in a separator, since
// LayoutFilePath simply appends the name.
PrintFormat::PrintFormat(const QString &databaseName, const QString &mode)
    : Mode(mode), Folder(QDir::currentPath() + QDir::separator()), m_databaseName(databaseName)
{
}

void PrintFormat::ResetForNew()
{
    // With 0 here the next SavePrintFormat takes a new key instead of replacing the loaded format.
    // The field lists and texts are left alone.
    DocTableId = 0;
    BarCodeLines.clear();
    BarCodeSavePath.clear();
    BarCodeFileExt.clear();
    FormReportName.clear();
    PGColumn.clear();
    PrinterSettings = NewPageSettings();
}

// Also the starting point of LoadPrintFormat, so settings of an earlier format do not linger when
// the new one is not found.
TPrinterSettings PrintFormat::NewPageSettings()
{
    TPrinterSettings s;
    s.ShowPrinterDialog = true;
    s.Orientation = QStringLiteral("Portrait");
    s.Copies = 1;
    return s;
}

QString PrintFormat::OwnerColumn() const
{
    return IsFormReport() ? QStringLiteral("QUERYMASTERID") : QStringLiteral("TRANSID");
}

// Goes with BindOwner, which fills :owner. Transaction ids are compared in upper case on both
// sides, form reports by number.
QString PrintFormat::OwnerCondition(bool formReport)
{
    return formReport ? QStringLiteral("QUERYMASTERID = :owner") : QStringLiteral("UCASE(TRANSID) = :owner");
}

void PrintFormat::BindOwner(TQuery &query, bool formReport, const QString &ownerId)
{
    if (formReport)
        query.ParamByName(QStringLiteral("owner")).SetAsInteger(ownerId.toLongLong());
    else
        query.ParamByName(QStringLiteral("owner")).SetAsString(ownerId.trimmed().toUpper());
}

// The inverse of FirstUpper for data types; a letter other than N or D, or none at all, reads as
// Character.
QString PrintFormat::TypeWord(const QString &letter)
{
    const QString t = letter.trimmed().toUpper();
    if (t == QLatin1String("N"))
        return QStringLiteral("Numeric");
    if (t == QLatin1String("D"))
        return QStringLiteral("Date/Time");
    return QStringLiteral("Character");
}

// Returns the first unused key: with 1000 and 1003 stored, 1000 leads to 1006. The key is not
// reserved, so the row should be inserted before another key is asked for. Table and column names
// cannot be bound as parameters and are joined into the statement, so they have to be fixed names.
qint64 PrintFormat::FreeKey(qint64 key, const QString &table, const QString &column) const
{
    // Time keys repeat across days and designers: a key already stored steps on by 3 until it is free.
    TQuery probe(nullptr, m_databaseName);
    probe.SetSQL(QStringLiteral("select count(*) as n from ") + table + QStringLiteral(" where ") + column
                 + QStringLiteral(" = :k"));
    for (;;) {
        probe.ParamByName(QStringLiteral("k")).SetAsInteger(key);
        probe.Open();
        const bool taken = probe.FieldByName(QStringLiteral("n")).AsInteger() > 0;
        probe.Close();
        if (!taken)
            return key;
        key += 3;
    }
}

// Matches the description without regard to case and gives an empty string when no transaction
// type has it.
QString PrintFormat::LookUpDocType(const QString &ownerDescription) const
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select TRANSID from TRANSDEFMASTER where UCASE(TRANSDESC) = :d"));
    q.ParamByName(QStringLiteral("d")).SetAsString(ownerDescription.toUpper());
    q.Open();
    return q.Eof() ? QString() : q.FieldByName(QStringLiteral("TRANSID")).AsString().trimmed();
}

// Replaces the format's rows in DOCTABLE, DOCCOLDEF and INPUTSQL. It opens no transaction itself;
// SaveInTransaction supplies one so that the deletes and inserts stand or fall together. False
// means the layout was too long and nothing was deleted.
bool PrintFormat::SavePrintFormat(const QString &ownerDescription, const QString &formatName)
{
    const qint64 savedId = DocTableId;
    if (DocTableId == 0)
        DocTableId = FreeKey(GenerateTimeKey(), QStringLiteral("DOCTABLE"), QStringLiteral("DOCTABLEID"));
    // In text mode the printer text is the stored layout and the coloured page is kept beside it
    // as the source; otherwise the source is empty. LoadPrintFormat tells the two modes apart by
    // that.
    const QString layout = CrLfLines(TextMode ? PrinterText : LayoutText);
    const QString source = TextMode ? CrLfLines(LayoutText) : QString();
    // Measured after the line ends are expanded, since that is the text stored: each bare LF adds
    // one character. The key taken above is given back, so the format still counts as new.
    if (layout.size() > MaxLayoutLength) {
        DocTableId = savedId;
        ShowMessage(QStringLiteral(
            "Character Length Exceeds the Field Length... , Delete Few Characters and try again ..."));
        return false;
    }
    const QString docType = IsFormReport() ? QString() : LookUpDocType(ownerDescription);
    // Comes after the key is settled, because each column row carries DocTableId.
    StoreSQLFields();

    TQuery q(nullptr, m_databaseName);
    // Deleting and inserting serves new and existing formats alike; for a new key the delete finds
    // no row.
    q.SetSQL(QStringLiteral("delete from DOCTABLE where DOCTABLEID = :id"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(DocTableId);
    q.ExecSQL();

    q.SetSQL(QStringLiteral(
        "insert into DOCTABLE (DOCTABLEID, DOCNAME, DOCTYPE, BARCODEFORMAT, PRINTDOCFORMAT, PRINTDOCFORMATTEXT, "
        "BARCODEDATASAVEPATH, BARCODEDATASAVEFILEEXT, AUTOGROW, AUTOSIZE, FORMREPORTNAME, QUERYMASTERID, PGCOLUMN, "
        "PAPERSIZE, PAPERSOURCE, PaperOrientation, NoOfCopies, CustomPaperWidth, CustomPaperLength, "
        "ShowPrinterDialog, LeftMargin, RightMargin, TopMargin, BottomMargin, OptionName) values (:id, :name, "
        ":doctype, :barcode, :layout, :source, :bcpath, :bcext, :grow, :size, :frname, :qid, :pg, :paper, :psource, "
        ":orient, :copies, :cw, :cl, :dialog, :lm, :rm, :tm, :bm, :option)"));
    // Binds by name, so the order of the calls does not matter. A null QVariant stores NULL in the
    // columns that belong to the other kind of owner.
    const auto set = [&q](const char *name, const QVariant &v) { q.ParamByName(QString::fromLatin1(name)).SetValue(v); };
    QString barcode;
    // Each line gets its own CR LF, the last one too; LoadPrintFormat drops the empty piece this
    // leaves after splitting.
    for (const QString &line : BarCodeLines)
        barcode += line + QLatin1String("\r\n");
    set("id", DocTableId);
    set("name", formatName);
    set("doctype", IsFormReport() ? QVariant() : QVariant(docType));
    set("barcode", barcode);
    set("layout", layout);
    set("source", source);
    set("bcpath", BarCodeSavePath);
    set("bcext", BarCodeFileExt);
    set("grow", AutoGrow ? QStringLiteral("T") : QStringLiteral("F"));
    set("size", AutoSize ? QStringLiteral("T") : QStringLiteral("F"));
    set("frname", IsFormReport() ? QVariant(FormReportName) : QVariant());
    set("qid", IsFormReport() ? QVariant(OwnerId.toLongLong()) : QVariant());
    set("pg", IsFormReport() ? QVariant(PGColumn) : QVariant());
    const TPrinterSettings &p = PrinterSettings;
    set("paper", p.PaperSize);
    set("psource", p.PaperSource);
    set("orient", p.Orientation);
    set("copies", p.Copies);
    set("cw", p.CustomWidth);
    set("cl", p.CustomLength);
    set("dialog", p.ShowPrinterDialog ? QStringLiteral("T") : QStringLiteral("F"));
    set("lm", p.LeftMargin);
    set("rm", p.RightMargin);
    set("tm", p.TopMargin);
    set("bm", p.BottomMargin);
    set("option", IsFormReport() ? QVariant() : QVariant(OptionName.trimmed()));
    q.ExecSQL();
    // The type's entry window offers the format under its Options.
    if (!IsFormReport())
        AddPrintOptions(m_databaseName, docType, [this] {
            // The key is worked out when the callback runs, so a later call sees the rows stored
            // by then.
            return FreeKey(GenerateTimeKey(), QStringLiteral("KORVEXFUNCTIONS"), QStringLiteral("KorvexFunctionsid"));
        });
    return true;
}

bool PrintFormat::SaveInTransaction(TDatabase &db, QString *fileError)
{
    // Saving hands out keys in memory as it goes; these copies allow them to be taken back.
    const qint64 savedDocTableId = DocTableId;
    std::vector<qint64> savedSqlIds;
    for (const auto &field : SqlFields)
        savedSqlIds.push_back(field->InputSQLId);
    try {
        TransactionGuard transaction(db);
        // A refusal leaves the block without Commit; SavePrintFormat has already restored
        // DocTableId.
        if (!SavePrintFormat(OwnerDescription, FormatName))
            return false;
        transaction.Commit();
    } catch (...) {
        // The rows with the new keys were not committed, so the members return to their former ids
        // and a retry starts from the same state. The exception then goes on to the caller.
        DocTableId = savedDocTableId;
        for (size_t i = 0; i < SqlFields.size() && i < savedSqlIds.size(); ++i)
            SqlFields[i]->InputSQLId = savedSqlIds[i];
        throw;
    }
    QString error;
    // Written after the commit, so a failed save leaves the file as it was. A file error does not
    // undo the save: the result stays true and the message goes to fileError, if one was given.
    if (!WriteLayoutFile(TextMode ? PrinterText : LayoutText, &error) && fileError)
        *fileError = error;
    return true;
}

void PrintFormat::DeleteSQLFields()
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("delete from DOCCOLDEF where DOCTABLEID = :id"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(DocTableId);
    q.ExecSQL();
    // Query rows are found by format name and owner, not by DocTableId, so FormatName and OwnerId
    // have to be set before this runs.
    q.SetSQL(QStringLiteral("delete from INPUTSQL where FIELDNAME = :name and ") + OwnerCondition(IsFormReport()));
    BindOwner(q, IsFormReport(), OwnerId);
    q.ParamByName(QStringLiteral("name")).SetAsString(FormatName);
    q.ExecSQL();
}

// Stores one column of a query, or of the owner itself when inputSqlId is "0". Blank values get
// defaults: frame 1, type C, width 10, no decimals and both flags F. LoadSQLField and
// LoadFieldLists read the rows back by rowOrder.
void PrintFormat::InsertColumnRow(const QString &inputSqlId, int rowOrder, const QString &name,
                                  const QString &frameNo, const QString &type, const QString &width,
                                  const QString &decimals, const QString &suppressZero,
                                  const QString &columnTotal, const QString &collate)
{
    // The key is probed right before its insert, so the next column sees this row and moves on
    // even if the time key repeats.
    const qint64 key = FreeKey(GenerateTimeKey(), QStringLiteral("DOCCOLDEF"), QStringLiteral("DOCCOLDEFID"));
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral(
        "insert into DOCCOLDEF (DOCCOLDEFID, DOCTABLEID, INPUTSQLID, COLUMNNAME, FRAMENO, DATATYPE, WIDTH, DECIML, "
        "SUPPRESSZERO, COLUMNTOTAL, COLLATETYPE, ROWORDER) values (:key, :doc, :sql, :name, :frame, :type, :width, "
        ":dec, :zero, :total, :collate, :row)"));
    q.ParamByName(QStringLiteral("key")).SetAsInteger(key);
    q.ParamByName(QStringLiteral("doc")).SetAsInteger(DocTableId);
    q.ParamByName(QStringLiteral("sql")).SetAsInteger(inputSqlId.toLongLong());
    q.ParamByName(QStringLiteral("name")).SetAsString(name);
    q.ParamByName(QStringLiteral("frame")).SetAsString(OrDefault(frameNo, QStringLiteral("1")));
    q.ParamByName(QStringLiteral("type")).SetAsString(FirstUpper(type, QStringLiteral("C")));
    q.ParamByName(QStringLiteral("width")).SetAsString(OrDefault(width, QStringLiteral("10")));
    q.ParamByName(QStringLiteral("dec")).SetAsString(OrDefault(decimals, QStringLiteral("0")));
    q.ParamByName(QStringLiteral("zero")).SetAsString(FirstUpper(suppressZero, QStringLiteral("F")));
    q.ParamByName(QStringLiteral("total")).SetAsString(FirstUpper(columnTotal, QStringLiteral("F")));
    q.ParamByName(QStringLiteral("collate")).SetAsString(collate);
    q.ParamByName(QStringLiteral("row")).SetAsInteger(rowOrder);
    q.ExecSQL();
}

void PrintFormat::StoreSQLFields()
{
    // Everything is removed first, so columns and queries dropped from the lists disappear from
    // the tables as well.
    DeleteSQLFields();
    // A list may be shorter than the list of names; a missing entry reads as empty and
    // InsertColumnRow puts in the default.
    const auto at = [](const QStringList &list, int i) { return i < list.size() ? list.at(i) : QString(); };
    for (int i = 0; i < FieldNames.size(); ++i)
        InsertColumnRow(QStringLiteral("0"), i + 1, FieldNames.at(i), at(FieldFrameNos, i), at(FieldTypes, i),
                        at(FieldWidths, i), at(FieldDecimals, i), at(FieldSuppressZero, i), at(FieldColumnTotal, i),
                        at(FieldCollateType, i));
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("insert into INPUTSQL (INPUTSQLID, ") + OwnerColumn()
             + QStringLiteral(", FIELDNAME, SQLTEXT, PARAMFIELDS) values (:id, :owner, :name, :sql, :params)"));
    for (const auto &field : SqlFields) {
        // A query that already has a key keeps it; only a new one is given a key.
        if (field->InputSQLId == 0)
            field->InputSQLId = FreeKey(GenerateTimeKey(), QStringLiteral("INPUTSQL"), QStringLiteral("INPUTSQLID"));
        QStringList names;
        // A parameter in memory starts with its type letter, which is not stored: "NQTY" is saved
        // as "QTY". LoadFieldLists puts the letter back from the owner's fields.
        for (const QString &p : field->ParamFields)
            names << p.mid(1);
        q.ParamByName(QStringLiteral("id")).SetAsInteger(field->InputSQLId);
        if (IsFormReport())
            q.ParamByName(QStringLiteral("owner")).SetAsInteger(OwnerId.toLongLong());
        else
            q.ParamByName(QStringLiteral("owner")).SetAsString(OwnerId);
        q.ParamByName(QStringLiteral("name")).SetAsString(FormatName);
        q.ParamByName(QStringLiteral("sql")).SetAsString(field->SQLText);
        q.ParamByName(QStringLiteral("params")).SetAsString(names.join(u','));
        q.ExecSQL();
        // Taken after the key is assigned, because the column rows point to their query through
        // it.
        const QString id = QString::number(field->InputSQLId);
        for (int c = 0; c < field->ColumnNames.size(); ++c)
            InsertColumnRow(id, c + 1, field->ColumnNames.at(c), at(field->FrameNos, c), at(field->DataTypes, c),
                            at(field->Widths, c), at(field->Decimals, c), at(field->SuppressZero, c),
                            at(field->ColumnTotal, c), at(field->CollateType, c));
    }
}

// Finds the owner by description, then the format by name and owner. When there is no such format
// it returns false with only PrinterSettings reset. The field lists are not touched;
// LoadFieldLists loads them afterwards.
bool PrintFormat::LoadPrintFormat(const QString &formatName, const QString &ownerDescription)
{
    PrinterSettings = NewPageSettings();
    TQuery q(nullptr, m_databaseName);
    // Both statements name their result id, so the reading below is the same for either owner.
    if (IsFormReport())
        q.SetSQL(QStringLiteral("select QUERYMASTERID as id from QUERYMASTER where UCASE(QUERYNAME) = :d"));
    else
        q.SetSQL(QStringLiteral("select TRANSID as id from TRANSDEFMASTER where UCASE(TRANSDESC) = :d"));
    q.ParamByName(QStringLiteral("d")).SetAsString(ownerDescription.toUpper());
    q.Open();
    const QString ownerId = q.Eof() ? QString() : q.FieldByName(QStringLiteral("id")).AsString().trimmed();
    q.Close();

    if (IsFormReport()) {
        q.SetSQL(QStringLiteral("select * from DOCTABLE where DOCNAME = :name and QUERYMASTERID = :owner"));
        q.ParamByName(QStringLiteral("owner")).SetAsInteger(ownerId.toLongLong());
    } else {
        q.SetSQL(QStringLiteral("select * from DOCTABLE where DOCNAME = :name and UCASE(TRIM(DOCTYPE)) = :owner"));
        q.ParamByName(QStringLiteral("owner")).SetAsString(ownerId.toUpper());
    }
    q.ParamByName(QStringLiteral("name")).SetAsString(formatName);
    q.Open();
    if (q.Eof())
        return false;
    const auto text = [&q](const char *column) { return q.FieldByName(QString::fromLatin1(column)).AsString(); };

    // Members change only from here on, once the row is known to exist.
    OwnerId = ownerId;
    OwnerDescription = ownerDescription;
    FormatName = formatName;
    DocTableId = q.FieldByName(QStringLiteral("DOCTABLEID")).AsInteger();
    // "a\r\nb\r\n" splits into "a", "b" and an empty piece, which is removed. An empty column also
    // ends as an empty list.
    BarCodeLines = text("BARCODEFORMAT").split(QStringLiteral("\r\n"));
    if (!BarCodeLines.isEmpty() && BarCodeLines.last().isEmpty())
        BarCodeLines.removeLast();
    BarCodeSavePath = text("BARCODEDATASAVEPATH");
    BarCodeFileExt = text("BARCODEDATASAVEFILEEXT");
    PGColumn = text("PGCOLUMN");
    FormReportName = text("FORMREPORTNAME");
    AutoGrow = text("AUTOGROW").toLower() == QLatin1String("t");
    AutoSize = text("AUTOSIZE").toLower() == QLatin1String("t");
    OptionName = text("OPTIONNAME").trimmed();

    const QString layout = text("PRINTDOCFORMAT");
    const QString source = text("PRINTDOCFORMATTEXT");
    PrinterText.clear();
    LayoutText.clear();
    bool written = false;
    // A text-mode format whose page is blank has an empty printer file but still its coloured page.
    if (!layout.isEmpty() || !source.trimmed().isEmpty()) {
        // A source that is not blank is the sign of text mode; the layout column then holds the
        // printer text.
        TextMode = !source.trimmed().isEmpty();
        if (TextMode)
            PrinterText = layout;
        QString error;
        written = WriteLayoutFile(TextMode ? source : layout, &error);
        if (!written && !error.isEmpty())
            ShowMessage(error);
    }
    // LayoutText comes from the file, so when the row has no layout a file already in Folder
    // supplies it. The name is checked before the path is opened.
    QFile file(LayoutFilePath());
    if (IsValidFormatName(FormatName) && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // WriteLayoutFile uses Latin-1 or UTF-8 without marking which. UTF-8 is tried first: a
        // lone byte E9 is invalid there and falls back to Latin-1. The text is decoded before
        // hasError is asked, as only decoding sets it.
        auto utf8 = QStringDecoder(QStringDecoder::Utf8);
        const QString decoded = utf8(bytes);
        LayoutText = utf8.hasError() ? QString::fromLatin1(bytes) : decoded;
    } else {
        // A missing file is reported but does not fail the load; LayoutText stays empty and the
        // page settings are still read.
        ShowMessage(QStringLiteral("Requested RTF File not found in Korvex-Bin ... "));
    }

    TPrinterSettings &p = PrinterSettings;
    p.ShowPrinterDialog = text("SHOWPRINTERDIALOG").trimmed().toUpper() == QLatin1String("T");
    p.PaperSize = text("PAPERSIZE");
    p.PaperSource = text("PAPERSOURCE");
    p.Orientation = text("PAPERORIENTATION");
    // An unreadable count means one copy; the sizes and margins below fall back to 0.
    p.Copies = ToInt(text("NOOFCOPIES"), 1);
    p.CustomWidth = ToNumber(text("CUSTOMPAPERWIDTH"));
    p.CustomLength = ToNumber(text("CUSTOMPAPERLENGTH"));
    p.LeftMargin = ToNumber(text("LEFTMARGIN"));
    p.RightMargin = ToNumber(text("RIGHTMARGIN"));
    p.TopMargin = ToNumber(text("TOPMARGIN"));
    p.BottomMargin = ToNumber(text("BOTTOMMARGIN"));
    return true;
}

// Adds one entry to each of the ten owner lists, so that one index names the same field in all of
// them. The last three start empty and are filled by LoadFieldLists from the stored rows.
void PrintFormat::AppendOwnerField(const QString &name, const QString &type, const QString &width,
                                   const QString &decimals, const QString &frameNo, const QString &caption,
                                   const QString &asGrid)
{
    FieldNames << name;
    FieldTypes << type;
    FieldWidths << width;
    FieldDecimals << decimals;
    FieldFrameNos << frameNo;
    FieldCaptions << caption;
    FieldAsGrid << asGrid;
    FieldSuppressZero << QString();
    FieldColumnTotal << QString();
    FieldCollateType << QString();
}

// Appends the owner's fields without clearing the lists. With mapTypes the data types become the
// words of TypeWord, otherwise they stay as stored.
void PrintFormat::LoadOwnerFields(bool mapTypes)
{
    TQuery q(nullptr, m_databaseName);
    const auto text = [&q](const char *column) { return q.FieldByName(QString::fromLatin1(column)).AsString(); };
    if (IsFormReport()) {
        q.SetSQL(QStringLiteral("select COLUMNNAME, COLUMNHEADING, WIDTH, DECIMALS, DATATYPE from QUERYCOLS "
                                "where QUERYMASTERID = :id order by COLUMNNO"));
        q.ParamByName(QStringLiteral("id")).SetAsInteger(OwnerId.toLongLong());
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString type = mapTypes ? TypeWord(text("DATATYPE")) : text("DATATYPE");
            // Query columns have no frame or grid flag, so both stay empty and do not count
            // towards MaxFrameNo.
            AppendOwnerField(text("COLUMNNAME"), type, text("WIDTH"), text("DECIMALS"), QString(),
                             text("COLUMNHEADING"), QString());
        }
        return;
    }
    q.SetSQL(QStringLiteral("select NAME, TYPE, WIDTH, DECIMALS, FRAMENO, CAPTION, ASGRID from [PARAMETERS] "
                            "where UCASE(TRANSID) = :id order by FRAMENO, ORDERS"));
    q.ParamByName(QStringLiteral("id")).SetAsString(OwnerId.toUpper());
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString type = mapTypes ? TypeWord(text("TYPE")) : text("TYPE");
        const QString frame = text("FRAMENO");
        // A frame number that is blank or not a number counts as 0 and cannot lower the maximum.
        MaxFrameNo = qMax(MaxFrameNo, ToInt(frame, 0));
        AppendOwnerField(text("NAME"), type, text("WIDTH"), text("DECIMALS"), frame, text("CAPTION"),
                         text("ASGRID").toUpper() == QLatin1String("T") ? True : False);
    }
}

// Loads the queries, then the owner's fields, then the stored options, and last the parameters,
// which need the field types. Entries are appended and parameters are matched by position from 0,
// so the lists have to be empty at the start; ClearFieldLists sees to that.
void PrintFormat::LoadFieldLists()
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select INPUTSQLID, SQLTEXT, PARAMFIELDS from INPUTSQL where FIELDNAME = :name and ")
             + OwnerCondition(IsFormReport()));
    q.ParamByName(QStringLiteral("name")).SetAsString(FormatName);
    BindOwner(q, IsFormReport(), OwnerId);
    q.Open();
    QList<QStringList> storedParams;
    for (; !q.Eof(); q.Next()) {
        const qint64 id = q.FieldByName(QStringLiteral("INPUTSQLID")).AsInteger();
        if (id == 0)
            break;
        const QString sql = q.FieldByName(QStringLiteral("SQLTEXT")).AsString();
        // A query without text adds to neither SqlFields nor storedParams, which keeps their
        // indexes in step.
        if (sql.isEmpty())
            continue;
        LoadSQLField(sql, id);
        const QString params = q.FieldByName(QStringLiteral("PARAMFIELDS")).AsString();
        // Splitting an empty text would give one empty name, which would turn into a parameter
        // consisting of just its type letter.
        storedParams << (params.isEmpty() ? QStringList() : params.split(u','));
    }
    q.Close();

    LoadOwnerFields(true);

    // INPUTSQLID 0 marks the rows of the owner's own fields, as StoreSQLFields writes them.
    q.SetSQL(QStringLiteral("select COLUMNNAME, SUPPRESSZERO, COLUMNTOTAL, COLLATETYPE from DOCCOLDEF "
                            "where INPUTSQLID = 0 and DOCTABLEID = :id order by ROWORDER"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(DocTableId);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString name = q.FieldByName(QStringLiteral("COLUMNNAME")).AsString();
        // Matched by name, not position, since the owner's fields may have changed since the save;
        // options of a field that is gone are skipped.
        const int i = IndexOfNoCase(FieldNames, name);
        if (i < 0)
            continue;
        FieldSuppressZero[i] = TrueFalse(q.FieldByName(QStringLiteral("SUPPRESSZERO")).AsString());
        FieldColumnTotal[i] = TrueFalse(q.FieldByName(QStringLiteral("COLUMNTOTAL")).AsString());
        FieldCollateType[i] = q.FieldByName(QStringLiteral("COLLATETYPE")).AsString();
    }

    // The parameters come back from the stored names with the types of the owner's fields they name.
    for (int f = 0; f < int(SqlFields.size()) && f < storedParams.size(); ++f) {
        for (const QString &stored : storedParams.at(f)) {
            const QString name = stored.trimmed();
            const int i = IndexOfNoCase(FieldNames, name);
            // The name "QTY" with type Numeric becomes "NQTY"; a name the owner does not have
            // counts as Character and gets a C.
            SqlFields[f]->ParamFields << FirstUpper(i < 0 ? QString() : FieldTypes.at(i), QStringLiteral("C")) + name;
        }
    }
    RecountMaxFrameNo();
}

void PrintFormat::LoadFieldListsForNew()
{
    for (QStringList *list : {&FieldNames, &FieldTypes, &FieldWidths, &FieldDecimals, &FieldFrameNos, &FieldCaptions,
                              &FieldAsGrid, &FieldSuppressZero, &FieldColumnTotal, &FieldCollateType})
        list->clear();
    // Data types stay as stored here, unlike in LoadFieldLists. SqlFields is not cleared, and its
    // frames take part in the recount.
    LoadOwnerFields(false);
    RecountMaxFrameNo();
}

// Adds one stored query with its columns. DocTableId has to be set, as the column rows are picked
// by it as well as by the query's id.
void PrintFormat::LoadSQLField(const QString &sqlText, qint64 id)
{
    auto field = std::make_unique<TSqls>();
    field->SQLText = sqlText;
    field->InputSQLId = id;
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select FRAMENO, COLUMNNAME, DATATYPE, WIDTH, DECIML, SUPPRESSZERO, COLUMNTOTAL, "
                            "COLLATETYPE from DOCCOLDEF where INPUTSQLID = :sql and DOCTABLEID = :doc "
                            "order by ROWORDER"));
    q.ParamByName(QStringLiteral("sql")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("doc")).SetAsInteger(DocTableId);
    q.Open();
    const auto text = [&q](const char *column) { return q.FieldByName(QString::fromLatin1(column)).AsString(); };
    // The eight lists grow together, one entry a row, so a column has the same index in each.
    for (; !q.Eof(); q.Next()) {
        field->ColumnNames << text("COLUMNNAME");
        field->DataTypes << TypeWord(text("DATATYPE"));
        field->Widths << text("WIDTH");
        field->Decimals << text("DECIML");
        field->SuppressZero << TrueFalse(text("SUPPRESSZERO"));
        field->ColumnTotal << TrueFalse(text("COLUMNTOTAL"));
        field->CollateType << text("COLLATETYPE");
        field->FrameNos << text("FRAMENO");
    }
    SqlFields.push_back(std::move(field));
}

void PrintFormat::ClearFieldLists()
{
    for (QStringList *list : {&FieldNames, &FieldTypes, &FieldWidths, &FieldDecimals, &FieldFrameNos, &FieldCaptions,
                              &FieldAsGrid, &FieldSuppressZero, &FieldColumnTotal, &FieldCollateType})
        list->clear();
    SqlFields.clear();
    MaxFrameNo = 0;
}

// Removes the query from memory only; its rows go with the next save, which rewrites them all. An
// index out of range is ignored.
void PrintFormat::RemoveSqlField(int index)
{
    if (index < 0 || index >= int(SqlFields.size()))
        return;
    SqlFields.erase(SqlFields.begin() + index);
    // The removed query may have held the highest frame.
    RecountMaxFrameNo();
}

// Takes the highest frame over the owner's fields and the queries: frames 1 and 2 with a query
// column in frame 4 give 4, and 2 once that query is removed. With no frames the result is 0.
void PrintFormat::RecountMaxFrameNo()
{
    int highest = 0;
    for (const QString &frame : FieldFrameNos)
        highest = qMax(highest, ToInt(frame, 0));
    for (const auto &field : SqlFields)
        for (const QString &frame : field->FrameNos)
            highest = qMax(highest, ToInt(frame, 0));
    MaxFrameNo = highest;
}

QString PrintFormat::LayoutFilePath() const
{
    return Folder + FormatName;
}

bool PrintFormat::WriteLayoutFile(const QString &text, QString *error) const
{
    // The caller may pass no error pointer, so the message is stored only when there is a place
    // for it.
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (!IsValidFormatName(FormatName))
        return fail(QStringLiteral("Please enter a valid format name."));
    // QSaveFile replaces the old file only at commit, so a write that fails midway leaves the
    // former layout in place.
    QSaveFile file(LayoutFilePath());
    bool latin1 = true;
    // Latin-1 is used when every character fits in one byte; a single one above FF switches the
    // whole file to UTF-8.
    for (QChar c : text)
        latin1 = latin1 && c.unicode() <= 0xFF;
    if (!file.open(QIODevice::WriteOnly)
        || file.write(latin1 ? text.toLatin1() : text.toUtf8()) < 0 || !file.commit())
        return fail(QStringLiteral("Unable to write ") + LayoutFilePath() + QStringLiteral(": ") + file.errorString());
    return true;
}

// Works from the first dot: "Invoice" and "Invoice.doc" become "Invoice.rtf", and so does
// "Invoice.v2.rtf". "Invoice.RTF" keeps its case.
QString PrintFormat::NormaliseFormatName(const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0)
        return name + QStringLiteral(".rtf");
    if (name.mid(dot + 1).toLower() != QLatin1String("rtf"))
        return name.left(dot + 1) + QStringLiteral("rtf");
    return name;
}

// Refuses path separators and "..", so that the name stays within Folder, and control characters.
// The part before the last dot must not be blank, so ".rtf" alone is refused too.
bool PrintFormat::IsValidFormatName(const QString &name)
{
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    return !base.trimmed().isEmpty();
}
