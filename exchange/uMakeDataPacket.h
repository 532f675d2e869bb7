#pragma once
// TMakeDataPacket writes one block of a data packet from open queries: the header query of a document type (its
// first column the key, "mtreeid" last for tree documents) and one query per exported grid frame (the key last,
// then "mtreeid" for tree documents), each sorted by the key (tree documents: by "mtreeid"). The queries are merged
// line by line, so that each data line carries one row of every query that has a row for the line's key; a query
// without such a row gives empty values. The block is built whole in memory and appended to the file in one write,
// so a failing block leaves nothing of itself in the file.
#include "exchange/DataPacket.h"
#include "platform/Exception.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

class TQuery;

// A value that a packet cannot carry: it holds the delimiter or "~*".
class EPacketValue : public Exception
{
public:
    using Exception::Exception;
};

// What the writer knows of a query column: the table it comes from (for messages) and how its stored value is
// written. Dates are stored as ISO text and written in the runtime's format.
struct TPacketColumn
{
    enum class Kind { AsStored, Date, DateTime };
    QString Table;
    Kind Format = Kind::AsStored;
};

class TMakeDataPacket
{
public:
    TMakeDataPacket() = default;

    QString FileName;
    QString DefinitionId;      // a block is written only when it is not empty
    QString UserName;
    QString ExcludeMapIds;
    QString ValueFields;
    QString ImportTransId;
    // The exported type; an empty text keeps the one before.
    void SetExportTransId(const QString &transId)
    {
        if (!transId.isEmpty())
            m_exportTransId = transId;
    }
    const QString &ExportTransId() const { return m_exportTransId; }
    QString GroupField;
    QString ColumnNames;       // joined by the delimiter
    QString Delimiter = DataPacket::DefaultDelimiter;
    QString KeyField;
    QList<TQuery *> Queries;   // not owned
    // Per query, per column: where the column comes from and how it is written; a query without an entry has its
    // values written as stored.
    std::vector<std::vector<TPacketColumn>> Columns;
    bool Latin1 = false;
    std::function<void(int rows)> OnStart;
    std::function<void(int lines)> OnProgress;

    // Appends one block to FileName (created with mode 0600 when missing). Raises EPacketValue for a value the
    // packet cannot carry and EInOutError when the file cannot be written; nothing is written then.
    void WritePacketBlock();
    // The block's text, as WritePacketBlock writes it.
    QString BlockText();

    static QString EscapeLineBreaks(const QString &value) { return DataPacket::EscapeLineBreaks(value); }

private:
    void WriteDataLines();
    void WriteTreeDataLines();
    // The merge of both: by key, or for tree documents by "mtreeid".
    void MergeLines(bool tree);
    void WriteLine(const QString &line);
    // Adds the columns [first, end) of the query's current row, or only delimiters when it has no row for the line.
    void AddValues(int query, int first, int end, bool hasRow);
    QString ValueText(int query, int column);

    QString m_exportTransId;
    QString m_block;
    QString m_line;
};
