/*
 * Merges the rows of a header query and its grid queries into delimited text lines and appends
 * them, framed by section headers, to the packet file. WritePacketBlock has BlockText build the
 * whole block in memory, where MergeLines walks all queries side by side and AddValues and
 * ValueText render each row. m_line holds the line being built and m_block the finished ones. The
 * queries must be open and sorted ascending by key, or by path for tree documents, before the
 * call; they are read forward once and end at their last row.
 */
#include "exchange/uMakeDataPacket.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/ValueText.h"

#include <QFile>

#include <algorithm>

namespace {

// The key of a query's current row: the header query's first column, a grid query's last (tree documents: the
// one before "mtreeid").
double KeyOf(TQuery *q, int index, bool tree)
{
    if (index == 0)
        return q->Fields(0).AsFloat();
    return q->Fields(q->FieldCount() - (tree ? 2 : 1)).AsFloat();
}

// A stored date ("yyyy-MM-dd", with " HH:mm:ss" for a date and time) in the runtime's format, rearranged from its
// digits; false for any other text.
bool RuntimeDateText(const QString &stored, bool withTime, QString &out)
{
    // No bounds check here: the size tests before each use must stay first in their conditions.
    auto digits = [&](qsizetype from, qsizetype n) {
        for (qsizetype i = from; i < from + n; ++i)
            if (!stored[i].isDigit())
                return false;
        return true;
    };
    if (stored.size() < 10 || !digits(0, 4) || stored[4] != u'-' || !digits(5, 2) || stored[7] != u'-' || !digits(8, 2))
        return false;
    // "2024-03-05 14:07:09" becomes "05/03/2024", then " 14:07:09" is added when the time is
    // wanted. Since out is filled before the remaining checks, it counts only when the result is
    // true.
    out = stored.mid(8, 2) + u'/' + stored.mid(5, 2) + u'/' + stored.left(4);
    if (!withTime)
        return stored.size() == 10 || stored[10] == u' ' || stored[10] == u'T';
    if (stored.size() == 10) {
        out += QStringLiteral(" 00:00:00");
        return true;
    }
    if (stored.size() < 19 || (stored[10] != u' ' && stored[10] != u'T') || !digits(11, 2) || stored[13] != u':'
        || !digits(14, 2) || stored[16] != u':' || !digits(17, 2))
        return false;
    // Exactly eight characters are taken, so fractions of a second after them are dropped.
    out += u' ' + stored.mid(11, 8);
    return true;
}

QString NodeOf(TQuery *q)
{
    return q->Fields(q->FieldCount() - 1).AsString();
}

} // namespace

void TMakeDataPacket::WriteLine(const QString &line)
{
    m_block += line;
    m_block += DataPacket::LineEnd;
}

QString TMakeDataPacket::ValueText(int query, int column)
{
    TQuery *q = Queries[query];
    const QVariant v = q->Fields(column).Value();
    if (v.isNull())
        return {};
    // Column details may be missing for a query or column; the value is then written as stored,
    // and an error names no table.
    const TPacketColumn *info = size_t(query) < Columns.size() && size_t(column) < Columns[size_t(query)].size()
                                    ? &Columns[size_t(query)][size_t(column)]
                                    : nullptr;
    QString text;
    if (info && info->Format != TPacketColumn::Kind::AsStored) {
        const bool withTime = info->Format == TPacketColumn::Kind::DateTime;
        const QString stored = v.toString();
        if (!RuntimeDateText(stored, withTime, text)) {
            const QDateTime at = SqlDialect::ParseStoredDateTime(stored);
            if (!at.isValid())
                text = stored;
            else
                text = ShortDateText(at.date())
                       + (withTime ? u' ' + at.time().toString(QStringLiteral("HH:mm:ss")) : QString());
        }
    } else {
        text = ValueText::Text(v);
    }
    // Tested before line breaks are escaped, because a mark already in the value could not be told
    // from an escaped break. Raising stops the whole block.
    if ((!Delimiter.isEmpty() && text.contains(Delimiter)) || text.contains(DataPacket::LineBreakMark)) {
        const QString table = info ? info->Table : QString();
        const QString idColumn = table + QStringLiteral("id");
        double record = KeyOf(q, query, false);
        // The error names the row of the value's own table if the query carries that id, otherwise
        // the document key.
        if (!table.isEmpty() && q->HasField(idColumn))
            record = q->FieldByName(idColumn).AsFloat();
        throw EPacketValue(QStringLiteral("Value holds the packet delimiter: ")
                           + (table.isEmpty() ? QString() : table + u'.') + q->FieldNames().at(column)
                           + QStringLiteral(" of record ") + DataPacket::KeyText(record));
    }
    return DataPacket::EscapeLineBreaks(text);
}

void TMakeDataPacket::AddValues(int query, int first, int end, bool hasRow)
{
    for (int c = first; c < end; ++c) {
        // The delimiter is written even without a row, so later columns keep their positions.
        m_line += Delimiter;
        if (hasRow)
            m_line += ValueText(query, c);
    }
}

void TMakeDataPacket::WriteDataLines()
{
    MergeLines(false);
}

void TMakeDataPacket::WriteTreeDataLines()
{
    MergeLines(true);
}

// A merge join: each line takes at most one row from each query whose current key matches. With
// header keys 1, 2 and grid keys 1, 1, 2 the lines are 1 with both rows, 1 with empty header
// columns and the second grid row, then 2 with both.
void TMakeDataPacket::MergeLines(bool tree)
{
    // Without a header row nothing is written, even if grid queries have rows.
    if (Queries.isEmpty() || Queries[0]->Eof())
        return;
    const int n = int(Queries.size());
    const int tail = tree ? 1 : 0; // "mtreeid" after the key
    QString node = tree ? NodeOf(Queries[0]) : QString();
    double key = KeyOf(Queries[0], 0, tree);
    if (OnStart) {
        // A lower bound for progress, not a total: grids with rows under different keys can need
        // more lines than the longest query has rows.
        int rows = Queries[0]->RecordCount();
        if (!tree)
            for (TQuery *q : Queries)
                rows = std::max(rows, q->RecordCount());
        OnStart(rows);
    }
    std::vector<char> onLine(size_t(n), 0);
    for (int lines = 1;; ++lines) {
        bool anyLeft = false;
        for (TQuery *q : Queries)
            anyLeft = anyLeft || !q->Eof();
        if (!anyLeft)
            break;
        m_line = DataPacket::KeyText(key);
        if (OnProgress)
            OnProgress(lines);
        for (int i = 0; i < n; ++i) {
            TQuery *q = Queries[i];
            onLine[size_t(i)] = !q->Eof() && (tree ? NodeOf(q) == node : KeyOf(q, i, false) == key);
            // The header's key column is skipped because the line already starts with the key;
            // grids leave out their trailing key, and tree queries "mtreeid" as well.
            if (i == 0)
                AddValues(i, 1, q->FieldCount() - tail, onLine[0]);
            else
                AddValues(i, 0, q->FieldCount() - 1 - tail, onLine[size_t(i)]);
        }
        WriteLine(m_line);
        for (int i = 0; i < n; ++i)
            if (onLine[size_t(i)])
                Queries[i]->Next();
        // The next key is the smallest among the queries not at their end (0 marks "none chosen yet"); for tree
        // documents the smallest path, compared by character code, gives the node and the key of its row.
        int chosen = -1;
        double nextKey = 0;
        QString nextNode;
        for (int i = 0; i < n; ++i) {
            if (Queries[i]->Eof())
                continue;
            if (tree) {
                const QString path = NodeOf(Queries[i]);
                if (chosen < 0 || path < nextNode) {
                    chosen = i;
                    nextNode = path;
                }
            } else {
                const double k = KeyOf(Queries[i], i, false);
                if (nextKey == 0 || k < nextKey)
                    nextKey = k;
                chosen = i;
            }
        }
        if (chosen < 0)
            break;
        // The chosen key or path belongs to a current row, so the next pass advances at least one
        // query and the loop ends.
        if (tree) {
            node = nextNode;
            key = KeyOf(Queries[chosen], chosen, true);
        } else {
            key = nextKey;
        }
    }
}

QString TMakeDataPacket::BlockText()
{
    using namespace DataPacket;
    // Clears what a block broken off by an exception may have left behind.
    m_block.clear();
    m_line.clear();
    WriteLine(UserNameHeader);
    WriteLine(UserName);
    WriteLine(ExcludeMapIdsHeader);
    WriteLine(ExcludeMapIds);
    WriteLine(ValueFieldsHeader);
    WriteLine(ValueFields);
    WriteLine(EntryDocHeader);
    // With an import type set, it goes under the entry header and the export type gets a header of
    // its own; otherwise the export type stands directly under the entry header.
    if (!ImportTransId.isEmpty()) {
        WriteLine(ImportTransId);
        WriteLine(ExportStructHeader);
    }
    WriteLine(m_exportTransId);
    WriteLine(GroupFieldHeader);
    WriteLine(GroupField);
    WriteLine(ColumnNamesHeader);
    WriteLine(ColumnNames);
    WriteLine(DelimiterHeader);
    WriteLine(Delimiter);
    WriteLine(DataHeader);
    if (!Queries.isEmpty() && Queries[0]->HasField(QStringLiteral("mtreeid")))
        WriteTreeDataLines();
    else
        WriteDataLines();
    WriteLine(EndLine);
    QString block;
    block.swap(m_block);
    return block;
}

void TMakeDataPacket::WritePacketBlock()
{
    if (DefinitionId.isEmpty())
        return;
    // Built before the file is opened, so a refused value leaves the file untouched.
    const QByteArray bytes = DataPacket::Encode(BlockText(), Latin1);
    QFile file(FileName);
    // Must be read before open, which creates the file; only a new file gets owner-only
    // permissions, an existing one keeps its own.
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)
        || (!existed && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        || file.write(bytes) != bytes.size() || !file.flush())
        throw EInOutError(QStringLiteral("Unable to write the data packet ") + FileName + QStringLiteral(": ")
                          + file.errorString());
}
