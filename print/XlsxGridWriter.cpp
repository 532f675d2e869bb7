/*
 * Copies the visible columns of a grid into a workbook through libxlsxwriter and moves the
 * finished file to its target as the last step. Write reduces ColumnRows to a list of grid columns
 * and types, sets the widths and then goes through the grid cell by cell. ReadDate and Utf8
 * prepare a cell for its type, and a text that does not read as a date or number falls through to
 * the string write. The first library error is remembered and ends the row loop, and Fail turns it
 * into an exception.
 */
#include "print/XlsxGridWriter.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <charconv>
#include <string>
#include <vector>

namespace {

// The position in the vector is the sheet column, gridColumn the source. With the second of three
// columns hidden, sheet column 1 takes grid column 3.
struct SheetColumn
{
    int gridColumn;
    char type;   // 'n', 'd' or 'c'
};

// The exception leaves Write at once, so an open workbook must be freed before the call; the
// temporary file is removed by its own destructor.
[[noreturn]] void Fail(const QString &path, const QString &why)
{
    throw EInOutError(QStringLiteral("Unable to write the workbook %1: %2").arg(QDir::toNativeSeparators(path), why));
}

// The cell as UTF-8 into buffer; a number loses its "," and the blanks around it.
void Utf8(const QString &text, std::string &buffer, bool number)
{
    const bool dropCommas = number;
    buffer.clear();
    qsizetype from = 0, to = text.size();
    while (number && from < to && text[from].isSpace())
        ++from;
    while (number && to > from && text[to - 1].isSpace())
        --to;
    // Plain ASCII is copied straight into the buffer, whose memory is reused from cell to cell,
    // without a temporary QByteArray.
    bool ascii = true;
    for (qsizetype i = from; i < to && ascii; ++i)
        ascii = text[i].unicode() < 0x80;
    if (ascii) {
        for (qsizetype i = from; i < to; ++i) {
            const char c = char(text[i].unicode());
            if (!(dropCommas && c == ','))
                buffer += c;
        }
        return;
    }
    // Commas can be dropped after the conversion because a ',' byte never occurs inside a
    // multi-byte UTF-8 sequence.
    QByteArray bytes = text.mid(from, to - from).toUtf8();
    if (dropCommas)
        bytes.replace(',', QByteArray());
    buffer.assign(bytes.constData(), size_t(bytes.size()));
}

} // namespace

bool XlsxGridWriter::ReadDate(const QString &text, int &day, int &month, int &year)
{
    const QStringView t = QStringView(text).trimmed();
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    for (QChar c : t) {
        if (c == u'/') {
            // A third slash has to stop here, since the arrays have only three places.
            if (++part > 2)
                return false;
        } else if (c.unicode() >= u'0' && c.unicode() <= u'9') {
            parts[part] = parts[part] * 10 + (c.unicode() - u'0');
            // Four digits at most also keep the number far below overflow. The exact lengths are
            // checked after the loop, where "1/2/23" fails for its short year.
            if (++digits[part] > 4)
                return false;
        } else {
            return false;
        }
    }
    if (part != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 || digits[2] != 4)
        return false;
    // The results are assigned before the calendar check: 31/02/2023 returns false with 31, 2 and
    // 2023 in them, so they count only when the result is true.
    day = parts[0];
    month = parts[1];
    year = parts[2];
    return QDate::isValid(year, month, day);
}

void XlsxGridWriter::Write(const QString &path)
{
    // The visible columns and their types, once.
    std::vector<SheetColumn> columns;
    if (ColumnRows) {
        TQuery &q = *ColumnRows;
        const bool hasHidden = q.HasField(QStringLiteral("Hidden"));
        const bool hasType = q.HasField(QStringLiteral("DataType"));
        // The count includes hidden rows, or later columns would shift; it advances in the loop
        // header, which continue still reaches. Grid column 0 is never written.
        int c = 1;
        for (q.First(); !q.Eof(); q.Next(), ++c) {
            if (hasHidden && IsYesFlag(q.FieldByName(QStringLiteral("Hidden")).AsString()))
                continue;
            const QString type = hasType ? q.FieldByName(QStringLiteral("DataType")).AsString().toLower() : QString();
            columns.push_back({c, type == u"n" ? 'n' : type == u"d" ? 'd' : 'c'});
        }
        q.First();
    }

    const QFileInfo target(path);
    // Made in the target's own directory so that the final rename stays on one file system.
    QTemporaryFile part(QDir(target.absolutePath()).filePath(QStringLiteral(".xlsx-XXXXXX")));
    if (!part.open())
        Fail(path, part.errorString());
    // Only the unique name is needed, as the library opens the file itself. The file is still
    // removed automatically if Write throws.
    part.close();
    const QByteArray partName = QFile::encodeName(part.fileName());

    lxw_workbook_options options{};
    // In this mode a row is written out and discarded when the next one begins, so cells must be
    // written in row order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(partName.constData(), &options);
    if (!book)
        Fail(path, QStringLiteral("the workbook cannot be made"));
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *dateFormat = workbook_add_format(book);
    if (!sheet || !dateFormat) {
        lxw_workbook_free(book);
        Fail(path, QStringLiteral("the workbook cannot be made"));
    }
    format_set_num_format(dateFormat, "mm/dd/yyyy");

    lxw_error error = LXW_NO_ERROR;
    // Keeps the first error, so the message tells the cause and not a later consequence.
    const auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && error == LXW_NO_ERROR)
            error = e;
    };

    std::string buffer;
    if (ColumnText) {
        for (size_t k = 0; k < columns.size(); ++k) {
            const QString longest = ColumnText(columns[k].gridColumn);
            // One character wider than the longest text, up to 255, the widest column Excel
            // allows: 300 characters give 255.
            if (!longest.isEmpty())
                check(worksheet_set_column(sheet, lxw_col_t(k), lxw_col_t(k), std::min<double>(longest.size() + 1, 255), nullptr));
        }
    }

    const int rows = Grid ? Grid->RowCount() : 0;
    const int fixed = Grid ? Grid->FixedRows() : 0;
    for (int r = 0; r < rows && error == LXW_NO_ERROR; ++r) {
        const auto row = lxw_row_t(r);
        for (size_t k = 0; k < columns.size(); ++k) {
            const auto col = lxw_col_t(k);
            const QString cell = Grid->Cell(columns[k].gridColumn, r);
            const char type = r < fixed ? 'c' : columns[k].type;
            int day, month, year;
            if (type == 'd' && ReadDate(cell, day, month, year)) {
                // Dates up to and including 01/01/1899 leave the cell empty. The rest of 1899 goes
                // out as text, so 15/06/1899 becomes "06/15/1899".
                if (QDate(year, month, day) <= QDate(1899, 1, 1))
                    continue;
                if (year >= 1900) {
                    lxw_datetime date{year, month, day, 0, 0, 0.0};
                    check(worksheet_write_datetime(sheet, row, col, &date, dateFormat));
                } else {
                    // The sheet's dates start in 1900: an earlier one is kept as its text.
                    const QByteArray text = QDate(year, month, day).toString(QStringLiteral("MM/dd/yyyy")).toLatin1();
                    check(worksheet_write_string(sheet, row, col, text.constData(), nullptr));
                }
                continue;
            }
            // Any other text of a date column (a total row's caption) is kept as it is shown.
            Utf8(cell, buffer, type == 'n');
            // Also skips a number cell that held only blanks or commas.
            if (buffer.empty())
                continue;
            if (type == 'n') {
                double value = 0;
                const char *end = buffer.data() + buffer.size();
                // Reads with a "." as decimal point whatever the locale. The whole text must be
                // used up: "12x" stops early and is written as text.
                const auto [stop, ec] = std::from_chars(buffer.data(), end, value);
                if (ec == std::errc() && stop == end) {
                    check(worksheet_write_number(sheet, row, col, value, nullptr));
                    continue;
                }
            }
            check(worksheet_write_string(sheet, row, col, buffer.c_str(), nullptr));
        }
    }
    if (error != LXW_NO_ERROR) {
        lxw_workbook_free(book);
        Fail(path, QString::fromUtf8(lxw_strerror(error)));
    }
    // workbook_close frees the workbook even when it reports an error, so it must not be freed
    // again here.
    if (const lxw_error closed = workbook_close(book); closed != LXW_NO_ERROR)
        Fail(path, QString::fromUtf8(lxw_strerror(closed)));
    // QFile::rename does not overwrite, so the old file has to go first. That waits until the new
    // workbook is complete; an error before this point leaves the old one in place.
    if (QFile::exists(path) && !QFile::remove(path))
        Fail(path, QStringLiteral("the file in its place cannot be replaced"));
    if (!QFile::rename(part.fileName(), path))
        Fail(path, QStringLiteral("the file cannot be put in its place"));
    // The file now bears its final name, so nothing is left to remove under the temporary one.
    part.setAutoRemove(false);
}
