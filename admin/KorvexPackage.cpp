/*
 * Writes the rows of the staging tables to a text package and reads such a package back into them.
 * Text puts the group, the menu flag and the table names first, then one INSERT statement per row.
 * Load never runs those statements as SQL: StatementParser takes them apart, the names are checked
 * against the schema, and new inserts with bound values are built. The whole file is parsed before
 * the first insert, so a single refused line keeps every row out.
 */
#include "admin/KorvexPackage.h"

#include "admin/LibraryTables.h"
#include "platform/DecimalText.h"
#include "platform/IniFile.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QVariant>

#include <cmath>

namespace {

const QString LineEnd = QStringLiteral("\r\n");
const QString InsertInto = QStringLiteral("INSERT INTO");

// O'Neil becomes 'O''Neil', which StatementParser turns back. Line breaks in the text are kept, so
// one statement may span several lines of the package.
QString Quoted(const QString &text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// A stored value as a literal of the package.
QString Literal(const QVariant &value, const QString &table, const QString &column)
{
    // Tested before the type, since a null of a text type would otherwise be written as '' and
    // come back as an empty text.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(value.toLongLong());
    case QMetaType::Double: {
        const double x = value.toDouble();
        // NaN and infinity have no numeric literal the parser could read back, so the export stops
        // here, naming the column.
        if (!std::isfinite(x))
            throw Exception(QStringLiteral("The value of %1.%2 is no number a package can hold").arg(table, column));
        return NumberText(x);
    }
    case QMetaType::QByteArray:
        throw Exception(QStringLiteral("A package cannot hold the binary value of %1.%2").arg(table, column));
    // Types without a case of their own, such as dates, are written as quoted text and come back
    // from the parser as strings.
    default:
        return Quoted(value.toString());
    }
}

// One parsed row statement.
struct Statement
{
    QString Table;         // the design table, in capitals
    QStringList Columns;
    QVariantList Values;
};

// Reads statements from the text of a package, position by position.
class StatementParser
{
public:
    explicit StatementParser(const QString &text) : m_text(text) {}

    // Parses one statement from pos; on success pos is past its line end.
    bool Parse(qsizetype &pos, Statement &out)
    {
        // The work is done on m_pos, so a failure leaves the caller's pos at the start of the
        // statement. The contents of out are then incomplete and must not be used.
        m_pos = pos;
        if (!QStringView(m_text).sliced(m_pos).startsWith(InsertInto))
            return false;
        m_pos += InsertInto.size();
        if (!blanks(true))
            return false;
        QString name;
        if (!ident(name) || !name.startsWith(QLatin1String("TEMP"), Qt::CaseInsensitive))
            return false;
        // The staging prefix is cut off and the rest put in capitals: "TempAbc" gives "ABC". Load
        // adds the prefix again through StagingName.
        out.Table = name.mid(4).toUpper();
        blanks(false);
        if (!take(u'('))
            return false;
        out.Columns.clear();
        do {
            blanks(false);
            QString column;
            if (!ident(column))
                return false;
            out.Columns << column;
            blanks(false);
        } while (take(u','));
        if (!take(u')'))
            return false;
        blanks(false);
        if (m_text.mid(m_pos, 6).compare(QLatin1String("VALUES"), Qt::CaseInsensitive) != 0)
            return false;
        m_pos += 6;
        blanks(false);
        if (!take(u'('))
            return false;
        out.Values.clear();
        do {
            blanks(false);
            QVariant value;
            if (!literal(value))
                return false;
            out.Values << value;
            blanks(false);
        } while (take(u','));
        if (!take(u')'))
            return false;
        // Nothing but blanks may follow on the statement's last line.
        while (m_pos < m_text.size() && m_text[m_pos] != u'\n') {
            if (!m_text[m_pos].isSpace())
                return false;
            ++m_pos;
        }
        // A last line without a line feed leaves pos at the end of the text, which ends the loop
        // in Load.
        pos = m_pos < m_text.size() ? m_pos + 1 : m_pos;
        return true;
    }

private:
    bool take(QChar c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Blanks within one statement line; required: at least one.
    bool blanks(bool required)
    {
        // Line breaks are not blanks here, so a statement can continue on another line only inside
        // a quoted text.
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t'))
            ++m_pos;
        return !required || m_pos > start;
    }
    bool ident(QString &name)
    {
        const qsizetype start = m_pos;
        // isLetterOrNumber accepts letters of every script; the limit of 128 keeps names to ASCII.
        while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_') && m_text[m_pos].unicode() < 128)
            ++m_pos;
        name = m_text.sliced(start, m_pos - start);
        return SqlDialect::IsValidIdent(name);
    }
    bool literal(QVariant &value)
    {
        if (take(u'\'')) {
            QString text = QStringLiteral(""); // an empty text, not a null
            for (;;) {
                if (m_pos >= m_text.size())
                    return false;
                const QChar c = m_text[m_pos++];
                if (c != u'\'') {
                    // For 'a''b' the second quote is followed by another, so one quote is added
                    // and reading goes on to give a'b. A quote followed by anything else ends the
                    // text.
                    text += c;
                } else if (take(u'\'')) {
                    text += u'\'';
                } else {
                    value = text;
                    return true;
                }
            }
        }
        // Only four characters are compared; in NULLX the X is left over and fails the caller's
        // test for a comma or closing bracket.
        if (m_text.mid(m_pos, 4).compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
            m_pos += 4;
            value = QVariant();
            return true;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || QStringView(u"+-.eE").contains(m_text[m_pos])))
            ++m_pos;
        const QString number = m_text.sliced(start, m_pos - start);
        double x = 0;
        if (number.isEmpty() || !ReadNumberText(number, x))
            return false;
        bool whole = false;
        // "12" is kept as a 64-bit integer, because a double would lose digits of large ids; "1.5"
        // and whole numbers beyond 64 bits stay doubles.
        const qint64 n = number.toLongLong(&whole);
        value = whole ? QVariant(n) : QVariant(x);
        return true;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
};

// The start of every line of the text.
QList<qsizetype> LineStarts(const QString &text)
{
    // The list is ascending, as the binary search in Load needs. "a\nb\n" gives 0 and 2: a final
    // line feed starts no further line. An empty text still gives one start.
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n' && i + 1 < text.size())
            starts << i + 1;
    return starts;
}

QString LineAt(const QString &text, qsizetype start)
{
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0)
        end = text.size();
    // Dropping the carriage return lets packages with either kind of line ending be read alike.
    if (end > start && text[end - 1] == u'\r')
        --end;
    return text.sliced(start, end - start);
}

} // namespace

QString TKorvexPackage::Text(const QString &databaseName) const
{
    // Load finds the group and the flag by their position, so both lines are written even when
    // GroupId is empty.
    QString text = GroupId + LineEnd + (MenuFlag ? QStringLiteral("T") : QStringLiteral("F")) + LineEnd;
    for (const QString &table : Tables)
        text += table + LineEnd;
    for (const QString &table : LibraryTables::DefinitionTables(databaseName, true)) {
        const QString staging = LibraryTables::StagingName(table);
        TQuery q(nullptr, databaseName);
        q.SetSQL(QStringLiteral("SELECT * FROM ") + LibraryTables::Table(databaseName, staging));
        q.Open();
        // The column list and the values below follow the same field order, which is what pairs
        // them on loading. A table without rows adds nothing to the package.
        const QString head = InsertInto + QStringLiteral(" ") + staging + QStringLiteral(" (") + q.FieldNames().join(u',')
                             + QStringLiteral(") VALUES (");
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << Literal(q.Fields(i).Value(), staging, q.FieldNames()[i]);
            text += head + values.join(u',') + u')' + LineEnd;
        }
        q.Close();
    }
    return text;
}

void TKorvexPackage::Save(const QString &fileName, const QString &databaseName) const
{
    // The text is complete before the file is opened, so a value that Literal rejects leaves the
    // disk untouched.
    const QByteArray bytes = Text(databaseName).toUtf8();
    // QSaveFile replaces the target only on commit; if any step fails, an existing package of that
    // name survives. The file is readable and writable by its owner only.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.commit())
        throw EInOutError(QStringLiteral("Cannot write the package file ") + fileName);
}

int TKorvexPackage::Load(const QString &fileName, const QString &databaseName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(fileName + QStringLiteral(" File not found"));
    bool latin1 = false, bom = false;
    const QString text = IniFile::decode(file.readAll(), &latin1, &bom);
    file.close();

    const QList<qsizetype> starts = LineStarts(text);
    const auto lineNumber = [&](qsizetype pos) { return int(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()); };
    int refused = 0, firstRefused = 0;
    const auto refuse = [&](qsizetype pos) {
        if (refused++ == 0)
            firstRefused = lineNumber(pos);
    };

    QString group;
    bool menu = false;
    QStringList tables;
    QList<Statement> statements;
    qsizetype line = 0;
    // An empty text also has one start, hence the test on the text itself. A package of one line
    // leaves the flag false and the table list empty.
    if (!text.isEmpty())
        group = LineAt(text, starts[line++]);
    if (line < starts.size())
        menu = LineAt(text, starts[line++]) == u"T";
    // Table names up to the first statement; each must be an identifier.
    for (; line < starts.size() && !LineAt(text, starts[line]).startsWith(InsertInto); ++line) {
        const QString name = LineAt(text, starts[line]);
        if (name.trimmed().isEmpty())
            continue;
        if (SqlDialect::IsValidIdent(name.trimmed()))
            tables << name;
        else
            refuse(starts[line]);
    }

    // Restricts loading to the design tables of this database; a well-formed statement for another
    // TEMP table is refused.
    const QSet<QString> known = [&] {
        const QStringList list = LibraryTables::DefinitionTables(databaseName);
        return QSet<QString>(list.begin(), list.end());
    }();
    StatementParser parser(text);
    qsizetype pos = line < starts.size() ? starts[line] : text.size();
    while (pos < text.size()) {
        if (LineAt(text, pos).trimmed().isEmpty()) {
            const qsizetype next = text.indexOf(u'\n', pos);
            pos = next < 0 ? text.size() : next + 1;
            continue;
        }
        // Kept because Parse moves pos past a statement that the checks after it may still refuse.
        const qsizetype start = pos;
        Statement s;
        bool ok = parser.Parse(pos, s) && known.contains(s.Table) && s.Columns.size() == s.Values.size();
        if (ok) {
            const QString staging = LibraryTables::StagingName(s.Table);
            QSet<QString> seen;
            // A column named twice, in whatever case, is refused, and so is one the staging table
            // lacks. A mismatch found here costs no database write.
            for (const QString &column : std::as_const(s.Columns)) {
                ok = ok && !seen.contains(column.toUpper())
                     && SchemaCatalogue::ColumnExists(databaseName, staging, column);
                seen.insert(column.toUpper());
            }
        }
        if (ok) {
            statements << s;
            continue;
        }
        // A refused statement runs up to the next line that begins a statement where its quotes balance.
        refuse(start);
        // An odd count means a quoted text is still open, so a following line that begins with
        // INSERT INTO is data. If a refused statement opens a text on its first line and closes it
        // on the second, the count goes from 1 to 2 and the search can stop at the third. Doubled
        // quotes add two and do not disturb this.
        qsizetype quotes = 0;
        pos = start;
        for (;;) {
            const qsizetype end = text.indexOf(u'\n', pos);
            const qsizetype next = end < 0 ? text.size() : end + 1;
            quotes += text.sliced(pos, next - pos).count(u'\'');
            pos = next;
            if (pos >= text.size() || (quotes % 2 == 0 && LineAt(text, pos).startsWith(InsertInto)))
                break;
        }
    }
    // Thrown only after the whole file has been read, so the message can give the total as well as
    // the first line.
    if (refused > 0)
        throw EPackageRefused(QStringLiteral("%1 statements of the package %2 were refused, the first on line %3. Nothing was staged.")
                                  .arg(refused).arg(fileName).arg(firstRefused),
                              refused, firstRefused);

    TDatabase *db = TDatabase::Find(databaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("The database %1 is not connected").arg(databaseName));
    // All inserts share this one Commit; an exception from any of them leaves the method before
    // reaching it.
    JoinedTransaction transaction(*db, QStringLiteral("package"));
    for (const Statement &s : std::as_const(statements)) {
        QStringList columns, marks;
        for (qsizetype i = 0; i < s.Columns.size(); ++i) {
            // Names cannot be bound as parameters, so they are quoted into the SQL, while the
            // values go in through :p0, :p1 and so on.
            columns << SqlDialect::quoteIdent(s.Columns[i].toUpper());
            marks << QStringLiteral(":p%1").arg(i);
        }
        TQuery insert(nullptr, databaseName);
        insert.SetSQL(QStringLiteral("INSERT INTO ") + SqlDialect::quoteIdent(LibraryTables::StagingName(s.Table)) + QStringLiteral(" (")
                      + columns.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',') + u')');
        for (qsizetype i = 0; i < s.Values.size(); ++i)
            insert.ParamByName(QStringLiteral("p%1").arg(i)).SetValue(s.Values[i]);
        insert.ExecSQL();
    }
    transaction.Commit();
    // The members change only after the commit, so a failed Load keeps the previous group, flag
    // and tables.
    GroupId = group;
    MenuFlag = menu;
    Tables = tables;
    return int(statements.size());
}
