/*
 * Stores the texts of a grid of cells and moves them about with little copying. SetCell gives up a
 * cell's old room with release and gets a new slot from share for a tag or from place for other
 * text; reads follow the slot back to its text. The counts of live and dead characters decide when
 * to compact. Compaction rewrites the slots in the chunks, so a slot or view held elsewhere may
 * not survive it. Changes of rows and columns release the cells they drop before the layout
 * changes.
 */
#include "query/ResultGrid.h"

#include <algorithm>
#include <cstring>
#include <utility>

ResultGrid::ResultGrid(const ResultGrid &other)
    : m_colCount(other.m_colCount), m_rowCount(other.m_rowCount), m_fixedRows(other.m_fixedRows),
      m_col(other.m_col), m_row(other.m_row), m_topRow(other.m_topRow), m_visibleRows(other.m_visibleRows),
      m_widths(other.m_widths), m_blockUsed(other.m_blockUsed),
      m_liveChars(other.m_liveChars), m_deadChars(other.m_deadChars), m_shared(other.m_shared),
      m_sharedIndex(other.m_sharedIndex), m_long(other.m_long), m_freeLong(other.m_freeLong)
{
    // Slots hold indexes and not pointers, so chunks and blocks copied whole and in the same order
    // keep the copied slots valid.
    const size_t chunkSlots = size_t(ChunkRows) * size_t(m_colCount);
    m_chunks.reserve(other.m_chunks.size());
    for (const auto &chunk : other.m_chunks) {
        m_chunks.push_back(std::make_unique_for_overwrite<Slot[]>(chunkSlots));
        std::copy(chunk.get(), chunk.get() + chunkSlots, m_chunks.back().get());
    }
    m_blocks.reserve(other.m_blocks.size());
    for (const auto &block : other.m_blocks) {
        m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(BlockChars)));
        std::memcpy(m_blocks.back().get(), block.get(), size_t(BlockChars) * sizeof(char16_t));
    }
}

ResultGrid &ResultGrid::operator=(const ResultGrid &other)
{
    // The copy is complete before this grid is touched, so a failed allocation leaves it as it
    // was. The move that follows keeps this grid's own lifetime token, so a ResultGridRef to it
    // still works.
    if (this != &other)
        *this = ResultGrid(other);
    return *this;
}

void ResultGrid::SetColCount(int count)
{
    count = std::max(count, 0);
    if (count != m_colCount) {
        // A slot's place depends on the column count, so the rows are laid out anew: with 5
        // columns, row 1030 starts at slot 30 of chunk 1. slotAt reads the old layout until
        // m_chunks and m_colCount change together at the end.
        std::vector<std::unique_ptr<Slot[]>> chunks(m_chunks.size());
        for (auto &chunk : chunks)
            chunk = std::make_unique<Slot[]>(size_t(ChunkRows) * size_t(count));
        const int kept = std::min(count, m_colCount);
        for (int r = 0; r < m_rowCount; ++r) {
            Slot *to = chunks[size_t(r / ChunkRows)].get() + size_t(r % ChunkRows) * size_t(count);
            for (int c = 0; c < kept; ++c)
                to[c] = slotAt(c, r);
            for (int c = kept; c < m_colCount; ++c)
                release(slotAt(c, r));
        }
        m_chunks = std::move(chunks);
        m_colCount = count;
    }
    m_widths.resize(count, 64);
    m_col = std::min(m_col, std::max(count - 1, 0));
}

void ResultGrid::reserveRows(int count)
{
    // Rounds up: 1024 rows need 1 chunk, 1025 need 2, and 0 need none.
    const size_t chunks = (size_t(count) + ChunkRows - 1) / ChunkRows;
    while (m_chunks.size() < chunks)
        m_chunks.push_back(std::make_unique<Slot[]>(size_t(ChunkRows) * size_t(m_colCount)));
}

void ResultGrid::resizeRows(int count)
{
    count = std::max(count, 0);
    // Rows given up are emptied, so rows added again later start empty.
    for (int r = count; r < m_rowCount; ++r)
        for (int c = 0; c < m_colCount; ++c)
            release(slotAt(c, r));
    reserveRows(count);
    // Chunks no row reaches any more are dropped.
    m_chunks.resize(std::min(m_chunks.size(), (size_t(count) + ChunkRows - 1) / ChunkRows));
    // Set before compaction, which walks the rows below m_rowCount.
    m_rowCount = count;
    m_fixedRows = std::min(m_fixedRows, count);
    m_row = std::min(m_row, std::max(count - 1, 0));
    compactIfWasteful();
}

void ResultGrid::SetFixedRows(int count)
{
    m_fixedRows = std::clamp(count, 0, m_rowCount);
}

QString ResultGrid::Cell(int col, int row) const
{
    if (col >= 0 && col < m_colCount && row >= 0 && row < m_rowCount) {
        // A shared or long text is handed out shared.
        const Slot &s = slotAt(col, row);
        if (s.kind == Slot::Shared)
            return m_shared[s.at];
        if (s.kind == Slot::Long)
            return m_long[s.at];
    }
    const QStringView text = CellView(col, row);
    return text.isEmpty() ? QString() : text.toString();
}

QStringView ResultGrid::CellView(int col, int row) const
{
    if (col < 0 || col >= m_colCount || row < 0 || row >= m_rowCount)
        return {};
    const Slot &s = slotAt(col, row);
    switch (s.kind) {
    case Slot::Shared:
        return m_shared[s.at];
    case Slot::Long:
        return m_long[s.at];
    default:
        // An empty cell is answered before blockText is called, as there may be no block at all to
        // index.
        return s.size == 0 ? QStringView() : QStringView(blockText(s.at), qsizetype(s.size));
    }
}

qsizetype ResultGrid::HeldBytes() const
{
    qsizetype bytes = qsizetype(m_chunks.size()) * ChunkRows * m_colCount * qsizetype(sizeof(Slot))
        + HeldCharacters() * qsizetype(sizeof(char16_t));
    for (const QString &text : m_shared)
        bytes += text.capacity() * qsizetype(sizeof(QChar));
    for (const QString &text : m_long)
        bytes += text.capacity() * qsizetype(sizeof(QChar));
    return bytes;
}

// Gives up the cell's text and leaves the slot empty, so a second release changes nothing.
// Characters in a block are merely recounted from live to dead, a long text is freed and its index
// kept for reuse, and a shared text stays, since other rows may name it.
void ResultGrid::release(Slot &slot)
{
    if (slot.kind == Slot::Blocks) {
        m_liveChars -= slot.size;
        m_deadChars += slot.size;
    } else if (slot.kind == Slot::Long) {
        m_long[slot.at] = QString();
        m_freeLong.push_back(slot.at);
    }
    slot = Slot{};
}

ResultGrid::Slot ResultGrid::place(QStringView text)
{
    const qsizetype size = text.size();
    if (size == 0)
        return {};
    // A long text, or one that a block index of 32 bits could not name, is kept as a string of its own.
    if (size > LongChars || qsizetype(m_blocks.size() + 1) * BlockChars > qsizetype(0xFFFFFFFFu)) {
        Slot s;
        s.kind = Slot::Long;
        s.size = 0;
        if (!m_freeLong.empty()) {
            s.at = m_freeLong.back();
            m_freeLong.pop_back();
            m_long[s.at] = text.toString();
        } else {
            s.at = quint32(m_long.size());
            m_long.append(text.toString());
        }
        return s;
    }
    // A text lies within one block, and m_blockUsed starts at BlockChars so that the first text
    // opens one. With 32000 characters used, a text of 1000 gives up 768 and starts the next
    // block.
    if (m_blockUsed + size > BlockChars) {
        // The rest of the last block is given up.
        if (!m_blocks.empty())
            m_deadChars += BlockChars - m_blockUsed;
        m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(BlockChars)));
        m_blockUsed = 0;
    }
    Slot s;
    s.at = quint32(qsizetype(m_blocks.size() - 1) * BlockChars + m_blockUsed);
    s.size = quint32(size);
    std::memcpy(m_blocks.back().get() + m_blockUsed, text.utf16(), size_t(size) * sizeof(char16_t));
    m_blockUsed += size;
    m_liveChars += size;
    return s;
}

// Tries the last tag by buffer address, then the index by content, then adds an entry. Indexes
// stay valid because no method takes a single text out of m_shared; with 4096 held, a new text
// goes to place, while those already held are still found.
ResultGrid::Slot ResultGrid::share(const QString &text)
{
    Slot s;
    s.kind = Slot::Shared;
    s.size = 0;
    // Rows written one after another mostly take the tag the row before took, often the very same string.
    if (m_lastShared < quint32(m_shared.size())) {
        const QString &last = m_shared[m_lastShared];
        if (last.constData() == text.constData() && last.size() == text.size()) {
            s.at = m_lastShared;
            return s;
        }
    }
    const auto found = m_sharedIndex.constFind(text);
    if (found != m_sharedIndex.cend()) {
        s.at = m_lastShared = *found;
        return s;
    }
    if (m_shared.size() >= MaxShared)
        return place(text);
    s.at = m_lastShared = quint32(m_shared.size());
    m_shared.append(text);
    m_sharedIndex.insert(text, s.at);
    return s;
}

// Hands the caller's own string to share, whose buffer comparison would fail on the fresh string
// made from a view.
void ResultGrid::SetCell(int col, int row, const QString &text)
{
    if (col == TagColumn() && !text.isEmpty() && row >= 0 && row < m_rowCount) {
        Slot &slot = slotAt(col, row);
        release(slot);
        slot = share(text);
        return;
    }
    SetCell(col, row, QStringView(text));
}

void ResultGrid::SetCell(int col, int row, QStringView text)
{
    if (col < 0 || col >= m_colCount || row < 0 || row >= m_rowCount)
        return;
    Slot &slot = slotAt(col, row);
    if (col == TagColumn() && !text.isEmpty()) {
        release(slot);
        slot = share(text.toString());
        return;
    }
    const qsizetype size = text.size();
    if (slot.kind == Slot::Blocks && slot.size == 0) {
        // An empty cell, as every cell of a row being filled: nothing to give up.
        slot = place(text);
        compactIfWasteful();
        return;
    }
    // A text no longer than the one it replaces is written over it.
    if (slot.kind == Slot::Blocks && size > 0 && size <= qsizetype(slot.size)) {
        // The slot keeps its index: 4 characters over 10 move 6 from live to dead, and a later
        // text of 8 no longer fits, since size is now 4.
        std::memcpy(blockText(slot.at), text.utf16(), size_t(size) * sizeof(char16_t));
        m_liveChars -= qsizetype(slot.size) - size;
        m_deadChars += qsizetype(slot.size) - size;
        slot.size = quint32(size);
        return;
    }
    release(slot);
    slot = place(text);
    compactIfWasteful();
}

// The texts in use copied into new blocks, in the order of the cells; the old blocks are dropped.
void ResultGrid::compact()
{
    // The old blocks stay alive in a local until the end, because the texts are read from them
    // while place fills the new ones.
    std::vector<std::unique_ptr<char16_t[]>> old = std::move(m_blocks);
    m_blocks.clear();
    // A full mark makes the first place open a block; the counts restart at 0 because place adds
    // the texts again.
    m_blockUsed = BlockChars;
    m_liveChars = 0;
    m_deadChars = 0;
    for (int r = 0; r < m_rowCount; ++r)
        for (int c = 0; c < m_colCount; ++c) {
            Slot &s = slotAt(c, r);
            if (s.kind != Slot::Blocks || s.size == 0)
                continue;
            const QStringView text(old[s.at / BlockChars].get() + s.at % BlockChars, qsizetype(s.size));
            s = place(text);
        }
}

int ResultGrid::ColWidth(int col) const
{
    return col >= 0 && col < m_colCount ? m_widths[col] : 0;
}

void ResultGrid::SetColWidth(int col, int width)
{
    if (col >= 0 && col < m_colCount)
        m_widths[col] = width;
}

void ResultGrid::SetCurrentCell(int col, int row)
{
    m_col = std::clamp(col, 0, std::max(m_colCount - 1, 0));
    m_row = std::clamp(row, 0, std::max(m_rowCount - 1, 0));
}

// Sources are row numbers of the grid, not offsets: with rows 2 to 4 and sources 4, 2, 2, row 2
// takes row 4, row 3 takes row 2, row 4 gets copies of row 2's texts, and the old row 3 is
// released.
void ResultGrid::ReorderRows(int first, int last, const std::vector<int> &sources)
{
    first = std::max(first, 0);
    last = std::min(last, m_rowCount - 1);
    if (first > last)
        return;
    const int rows = last - first + 1;
    const size_t width = size_t(m_colCount);
    // The slots are lifted out so that a target can be written before its own cells are read.
    // Nothing may compact while they are held, since compact updates the slots in the chunks alone
    // and these would name dropped blocks.
    std::vector<Slot> held(size_t(rows) * width);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m_colCount; ++c)
            held[size_t(r) * width + size_t(c)] = std::exchange(slotAt(c, first + r), Slot{});
    std::vector<char> taken(size_t(rows), 0);
    for (int t = 0; t < rows; ++t) {
        const int source = t < int(sources.size()) ? sources[size_t(t)] : -1;
        if (source < first || source > last)
            continue;
        const size_t from = size_t(source - first);
        for (int c = 0; c < m_colCount; ++c) {
            const Slot &s = held[from * width + size_t(c)];
            // A row taken twice gives its second target copies of its texts.
            if (!taken[from] || s.kind == Slot::Shared)
                slotAt(c, first + t) = s;
            else if (s.kind == Slot::Long)
                slotAt(c, first + t) = place(m_long[s.at]);
            else if (s.size > 0)
                slotAt(c, first + t) = place(QStringView(blockText(s.at), qsizetype(s.size)));
        }
        taken[from] = 1;
    }
    // Slots of taken rows must not be released here: their targets now own the texts, and
    // releasing would count live characters dead or free a long text in use.
    for (int r = 0; r < rows; ++r)
        if (!taken[size_t(r)])
            for (int c = 0; c < m_colCount; ++c)
                release(held[size_t(r) * width + size_t(c)]);
}

void ResultGrid::ClearRows()
{
    // Without a data row this adds one, so the row emptied next exists.
    SetRowCount(m_fixedRows + 1);
    for (int c = 0; c < m_colCount; ++c)
        release(slotAt(c, m_fixedRows));
    m_row = std::min(m_row, m_fixedRows);
    compact();
}

int ResultGrid::AddRow()
{
    SetRowCount(m_rowCount + 1);
    return m_rowCount - 1;
}
