#pragma once
// The data packet: the plain-text file through which one site hands documents to another. A packet is a run of
// blocks, one per exported document type; a block is a list of section headers, each followed by its value line,
// then "[Data]", the data lines (values joined by the block's delimiter, the first value the document's key) and
// "[End]". Lines are written with CR LF and read with CR LF or LF; a file is read as UTF-8 when it is exactly that,
// else as Latin-1, and written as UTF-8 unless Korvex.INI asks for Latin-1 (old peers).
//
// TPacketReader reads a packet block by block. Section values stay in force until the same header comes again,
// also across blocks; "[Message start]" up to "[Message end]" is skipped wherever it stands; the column list is
// split when "[Data]" is reached, with the delimiter then in force.
#include "foundation/CurrentValues.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace DataPacket {

inline const QString UserNameHeader = QStringLiteral("[User Name]");
inline const QString ExcludeMapIdsHeader = QStringLiteral("[Exclude Mapids]");
inline const QString ValueFieldsHeader = QStringLiteral("[Value Fields]");
inline const QString EntryDocHeader = QStringLiteral("[EntryDoc Name]");
inline const QString ExportStructHeader = QStringLiteral("[Export Struct]");
inline const QString GroupFieldHeader = QStringLiteral("[Group Field]");
inline const QString ColumnNamesHeader = QStringLiteral("[Column Names]");
inline const QString DelimiterHeader = QStringLiteral("[Delimiter]");
inline const QString DataHeader = QStringLiteral("[Data]");
inline const QString EndLine = QStringLiteral("[End]");
inline const QString MessageStart = QStringLiteral("[Message start]");
inline const QString MessageEnd = QStringLiteral("[Message end]");
inline const QString DefaultDelimiter = QStringLiteral("|");
inline const QString LineBreakMark = QStringLiteral("~*");
inline const QString LineEnd = QStringLiteral("\r\n");

// Korvex.INI key: "Latin-1" (any case) writes packets in Latin-1; anything else UTF-8.
inline constexpr const char *EncodingKey = "PacketEncoding";
bool WriteLatin1();
// The text in the packet encoding; characters Latin-1 cannot hold make the text UTF-8 even when Latin-1 is asked.
QByteArray Encode(const QString &text, bool latin1);

// Every line break (CR LF, LF, a lone CR) as "~*".
QString EscapeLineBreaks(const QString &value);
// Every "~*" as CR LF.
QString RestoreLineBreaks(const QString &value);

// A record id as a packet key: a whole number in plain digits.
QString KeyText(double key);
// A packet key in plain or exponent form ("1234567890123456", "1.234567890123456E15"): false unless it is a whole
// number of magnitude below 2^53.
bool ReadKey(const QString &text, RecordId &id);

// The result file of imports and re-posting runs in the working folder.
inline const QString ResultFileName = QStringLiteral("Results.txt");
// A file of the working folder made anew and empty (any other spelling of its name removed first), readable by its
// owner alone; "Unable to write" when it cannot be made.
void RecreateWorkingFile(QFile &file, const QString &name);

} // namespace DataPacket

// The sections in force while a packet is read.
struct TPacketSections
{
    QString UserName;
    QString ExcludeMapIds;
    QString ValueFields;        // lower-cased and framed by commas: ",name,other,"
    QString EntryDocName;       // the document type the block is imported into
    bool ExportStruct = false;  // the block carries "[Export Struct]": record-id columns carry an "E" before the table
    QString ExportTransId;      // the "[Export Struct]" value (read, not used further)
    QString GroupField;
    QString ColumnNamesText;    // as read; split at "[Data]"
    QString Delimiter = DataPacket::DefaultDelimiter;
    QStringList ColumnNames;    // lower-cased, trimmed, without table qualifiers

    // Whether the field is one of "[Value Fields]".
    bool IsValueField(const QString &name) const;
};

class TPacketReader
{
public:
    // Reads the whole file; a file that cannot be read raises EInOutError naming it.
    explicit TPacketReader(const QString &fileName);

    // Reads on to the next "[Data]": true with the block's sections in force, false at the end of the file.
    bool NextBlock();
    // The next data line of the block, split by the delimiter, every "~*" a line break again: false at "[End]" and
    // at the end of the file (then BlockEnded() tells the two apart).
    bool NextDataLine(QStringList &values);
    // The block's "[End]" was read.
    bool BlockEnded() const { return m_ended; }
    // The last NextBlock met the end of the file after lines of a block: the packet was cut before "[Data]".
    bool CutBeforeData() const { return m_cutBeforeData; }
    const TPacketSections &Sections() const { return m_sections; }

private:
    // The next line that lies outside a message stretch; false at the end of the file.
    bool nextLine(QString &line);
    bool rawLine(QString &line);
    void splitColumnNames();

    QString m_text;
    qsizetype m_pos = 0;
    bool m_inData = false;
    bool m_ended = false;
    bool m_cutBeforeData = false;
    TPacketSections m_sections;
};
