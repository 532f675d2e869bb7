#pragma once
// The open print format of the print-format designer: a document type's print format (mode "PrintDoc") or an
// IView's form report ("FormReport"), held in memory and written to and read from DOCTABLE, DOCCOLDEF and INPUTSQL.
//
// The layout texts come from the window's editor: LayoutText is what the editor shows (the rich text in RTF mode,
// the coloured page in text mode) and PrinterText the printer file of a text-mode format. Every statement is bound
// and runs on the named connection inside the transaction the caller opened; the layout file is written to the
// working folder by WriteLayoutFile after the caller committed.
#include "query/uTPrinterSettings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TDatabase;
class TQuery;

// One SQL field of a format: a query whose rows print as a table section, with its result columns. Every column
// carries the field's frame number, which the field keeps for life.
struct TSqls
{
    QString SQLText;
    qint64 InputSQLId = 0;
    QStringList ColumnNames, DataTypes, Widths, Decimals, SuppressZero, ColumnTotal, CollateType, FrameNos;
    // Per parameter of the SQL text, in order: the type letter of the owner's field it names, then the name.
    QStringList ParamFields;
};

class PrintFormat
{
public:
    static constexpr int MaxLayoutLength = 32500;

    PrintFormat(const QString &databaseName, const QString &mode);

    bool IsFormReport() const { return Mode == QLatin1String("FormReport"); }
    const QString &DatabaseName() const { return m_databaseName; }

    QString Mode;
    QString FormatName = QStringLiteral("Untitled");
    QString OwnerDescription;   // TRANSDESC of the document type, QUERYNAME of the IView
    QString OwnerId;            // TRANSID of the document type, QUERYMASTERID of the IView
    qint64 DocTableId = 0;
    bool TextMode = false;
    QStringList BarCodeLines;
    QString BarCodeSavePath, BarCodeFileExt;
    QString FormReportName, PGColumn;
    bool AutoGrow = false, AutoSize = false;
    QString OptionName;
    // The page set-up kept with the format.
    TPrinterSettings PrinterSettings = NewPageSettings();
    QString LayoutText;
    QString PrinterText;
    // The working folder the layout file lives in, with a trailing separator (the current folder by default).
    QString Folder;

    // The owner's fields, one entry per field in each list.
    QStringList FieldNames, FieldTypes, FieldWidths, FieldDecimals, FieldFrameNos, FieldCaptions, FieldAsGrid;
    QStringList FieldSuppressZero, FieldColumnTotal, FieldCollateType;
    std::vector<std::unique_ptr<TSqls>> SqlFields;
    // The highest frame number in use by the owner's fields and every SQL field.
    int MaxFrameNo = 0;

    // A format not saved yet: no key, no bar-code data, default page settings.
    void ResetForNew();
    // The page set-up of a new format: the print dialog offered, portrait, one copy.
    static TPrinterSettings NewPageSettings();

    // Writes the open format under that owner description and name. False when the layout is too long (the message
    // is shown and no row is touched); a database error raises, and the caller rolls back.
    bool SavePrintFormat(const QString &ownerDescription, const QString &formatName);
    void StoreSQLFields();
    void DeleteSQLFields();
    // The whole save: SavePrintFormat under the format's own owner and name in one transaction on the connection,
    // then the layout file. A database error rolls back, gives the format its keys back and raises; false when the
    // layout was too long. A layout file that cannot be written leaves the committed rows and its error in fileError.
    bool SaveInTransaction(TDatabase &db, QString *fileError);

    // Reads the stored format of that name and owner into the open format and writes its layout file; false when
    // no such format is stored.
    bool LoadPrintFormat(const QString &formatName, const QString &ownerDescription);
    void LoadFieldLists();
    void LoadFieldListsForNew();
    void LoadSQLField(const QString &sqlText, qint64 id);
    void ClearFieldLists();

    // The frame number a new SQL field takes; it counts as in use from then on.
    int NewSqlFrameNo() { return ++MaxFrameNo; }
    // Removes an SQL field; the others keep their numbers.
    void RemoveSqlField(int index);
    void RecountMaxFrameNo();

    // The layout file, and its writing after a save or a load. False (with the error) when it cannot be written.
    QString LayoutFilePath() const;
    bool WriteLayoutFile(const QString &text, QString *error = nullptr) const;

    // The saved name of a typed one: ".rtf" appended without a dot, the text after the first dot made "rtf".
    static QString NormaliseFormatName(const QString &name);
    // A name that can be a file of the working folder: no separators, "..", control characters, and a base before
    // ".rtf".
    static bool IsValidFormatName(const QString &name);
    // The INPUTSQL condition on a format's owner (":owner"), and the owner's id bound to it.
    static QString OwnerCondition(bool formReport);
    static void BindOwner(TQuery &query, bool formReport, const QString &ownerId);
    // The type word of a stored type letter: "Numeric", "Date/Time" or "Character".
    static QString TypeWord(const QString &letter);

private:
    qint64 FreeKey(qint64 key, const QString &table, const QString &column) const;
    QString OwnerColumn() const;
    QString LookUpDocType(const QString &ownerDescription) const;
    void InsertColumnRow(const QString &inputSqlId, int rowOrder, const QString &name, const QString &frameNo,
                         const QString &type, const QString &width, const QString &decimals,
                         const QString &suppressZero, const QString &columnTotal, const QString &collate);
    void AppendOwnerField(const QString &name, const QString &type, const QString &width, const QString &decimals,
                          const QString &frameNo, const QString &caption, const QString &asGrid);
    void LoadOwnerFields(bool mapTypes);

    QString m_databaseName;
};
