/*
 * Rewrites Access SQL for SQLite or PostgreSQL and supplies SQLite with the Access functions that
 * the result calls. Translate() cuts a statement into tokens, edits them in place, reshapes SELECT
 * INTO and table definitions, and joins them again. Tokens are blanked rather than erased, so
 * positions found earlier stay right until the DDL steps fold the list into one token. Forms it
 * recognises but cannot carry over raise an EDatabaseError. The SQLite output relies on
 * RegisterFunctions() having run on the connection, since it names functions such as KxText and
 * KxDays. The trace hooks are shared by the whole process and guarded by a mutex.
 */
#include "platform/SqlDialect.h"

#include "platform/Clock.h"
#include "platform/Exception.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QVarLengthArray>

#include <cmath>
#include <mutex>
#include <sqlite3.h>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Tokenizer

enum class Tk { Space, Word, Number, String, Ident, DateLit, Param, Op, LParen, RParen, Comma, Semicolon, Dot };

// Text, prefix and suffix are kept apart so that a rewrite can wrap a token without hiding what it
// is. Clearing the text removes a token from the output but keeps its place and kind, so held
// indexes and the matching of parentheses go on working.
struct Token
{
    Tk kind;
    QString text;   // output text
    QString suffix; // appended after the text on output
    QString prefix; // written before the text on output; rewrites of the text itself keep it
    // A quoted name is an Ident, so a column written [select] is not taken for the keyword.
    bool isWord(const char *w) const { return kind == Tk::Word && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
    bool isOp(const char *o) const { return kind == Tk::Op && text == QLatin1String(o); }
};

// Whether the statement being translated is for the PostgreSQL server; set by Translate for its DDL helpers.
thread_local bool t_postgres = false;

// Being noreturn, this lets functions such as matchParen() end in a refusal without a return
// value.
[[noreturn]] void fail(const QString &what)
{
    throw EDatabaseError(QStringLiteral("SQL dialect: %1").arg(what));
}

// Characters as SQLite's tokenizer sees them: blanks and digits are ASCII only, and every character beyond
// ASCII belongs to a name, so that the rewrites see the same words that SQLite will.
bool isBlank(QChar c) { return c == u' ' || (c.unicode() >= 0x09 && c.unicode() <= 0x0d); }
bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
// Both halves of a surrogate pair lie above 0x80, so characters outside the 16-bit range stay
// inside one word.
bool isWordStart(QChar c) { return (c.unicode() < 0x80 && c.isLetter()) || c == u'_' || c.unicode() >= 0x80; }
bool isWordChar(QChar c) { return isWordStart(c) || isDigit(c) || c == u'$'; }

// Reads from left to right and picks the branch by the next character. The order of the branches
// matters: the starts of comments must be seen before "-" and "/" can become operators. Comments
// come out as Space tokens like blanks do. A text, quoted name, date or block comment still open
// at the end of the statement is refused.
std::vector<Token> tokenize(const QString &s)
{
    // SQLite stops reading at a NUL: the rest of the statement would be dropped without a word.
    if (s.contains(QChar(0)))
        fail(QStringLiteral("a NUL character in the statement"));
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        if (isBlank(c)) {
            while (i < n && isBlank(s[i]))
                ++i;
            out.push_back({Tk::Space, s.mid(start, i - start), {}});
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // A line comment is dropped: a rewrite that trims or joins definitions would otherwise carry the
            // rest of the statement into it.
            while (i < n && s[i] != u'\n')
                ++i;
            out.push_back({Tk::Space, QStringLiteral(" "), {}});
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            // The search starts behind the two opening characters, so the star of the opening
            // cannot also serve as the star of the closing.
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                fail(QStringLiteral("unterminated comment"));
            i = end + 2;
            out.push_back({Tk::Space, s.mid(start, i - start), {}});
        } else if (c == u'\'') {
            ++i;
            for (;;) {
                if (i >= n)
                    fail(QStringLiteral("unterminated text literal starting %1").arg(s.mid(start, 20)));
                if (s[i] == u'\'') {
                    // A doubled quote is part of the text: 'it''s' stays one token, quotes
                    // included, and is written out unchanged.
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.push_back({Tk::String, s.mid(start, i - start), {}});
        } else if (c == u'"' || c == u'`') {
            ++i;
            QString name;
            for (;;) {
                if (i >= n)
                    fail(QStringLiteral("unterminated quoted name starting %1").arg(s.mid(start, 20)));
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        name += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += s[i++];
            }
            // The name was collected without its doubled quotes and is now quoted afresh in the
            // standard way, so that names from backticks, brackets and double quotes look alike to
            // the later steps. A name holding a"b comes out as "a""b".
            QString quoted = name;
            quoted.replace(u'"', QLatin1String("\"\""));
            out.push_back({Tk::Ident, u'"' + quoted + u'"', {}});
        } else if (c == u'[') {
            // A bracketed name ends at the first "]", with no escape for one inside. A double
            // quote in it is doubled for the new quoting.
            const qsizetype end = s.indexOf(u']', i + 1);
            if (end < 0)
                fail(QStringLiteral("unterminated bracketed name starting %1").arg(s.mid(start, 20)));
            QString name = s.mid(i + 1, end - i - 1);
            name.replace(u'"', QLatin1String("\"\""));
            i = end + 1;
            out.push_back({Tk::Ident, u'"' + name + u'"', {}});
        } else if (c == u'#') {
            // Whatever stands before the next # is taken as a date; dateLiteral() decides later
            // whether it is one.
            const qsizetype end = s.indexOf(u'#', i + 1);
            if (end < 0)
                fail(QStringLiteral("unterminated date literal starting %1").arg(s.mid(start, 20)));
            i = end + 1;
            out.push_back({Tk::DateLit, s.mid(start, i - start), {}});
        } else if ((c == u'$' || c == u'@' || c == u':') && i + 1 < n && (isWordChar(s[i + 1]) && !(c == u':' && isWordStart(s[i + 1])))) {
            // SQLite reads "$name", "@name" and ":1" as parameters too; only ":name" is bound by name here.
            fail(QStringLiteral("the parameter %1: use named parameters (:name)").arg(s.mid(start, 20)));
        } else if (c == u':' && i + 1 < n && isWordStart(s[i + 1])) {
            ++i;
            while (i < n && isWordChar(s[i]))
                ++i;
            // SQLite reads "(...)" and "::" right after a parameter's name as part of that name.
            if (i < n && (s[i] == u'(' || (s[i] == u':' && i + 1 < n && s[i + 1] == u':')))
                fail(QStringLiteral("the parameter %1 followed by \"%2\": put a blank or an operator between them")
                         .arg(s.mid(start, i - start), s.mid(i, 2)));
            out.push_back({Tk::Param, s.mid(start, i - start), {}});
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            out.push_back({Tk::Word, s.mid(start, i - start), {}});
        } else if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(s[i + 1]))) {
            while (i < n && (isDigit(s[i]) || s[i] == u'.'))
                ++i;
            // An exponent counts when digits follow it: "12e3" is one number, while "12em" gives
            // the number 12 and the word em.
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && isDigit(s[j])) {
                    i = j;
                    while (i < n && isDigit(s[i]))
                        ++i;
                }
            }
            out.push_back({Tk::Number, s.mid(start, i - start), {}});
        } else if (c == u'(') {
            ++i;
            out.push_back({Tk::LParen, QStringLiteral("("), {}});
        } else if (c == u')') {
            ++i;
            out.push_back({Tk::RParen, QStringLiteral(")"), {}});
        } else if (c == u',') {
            ++i;
            out.push_back({Tk::Comma, QStringLiteral(","), {}});
        } else if (c == u';') {
            ++i;
            out.push_back({Tk::Semicolon, QStringLiteral(";"), {}});
        } else if (c == u'.') {
            ++i;
            out.push_back({Tk::Dot, QStringLiteral("."), {}});
        } else {
            // The two-character operators are tried first, or "<=" would split into "<" and "=". A
            // character that starts none of them becomes an operator of its own, unknown
            // characters included.
            static const char *const twoChar[] = {"<>", "<=", ">=", "!=", "==", "||", "<<", ">>"};
            QString op(c);
            for (const char *t : twoChar) {
                if (i + 1 < n && s[i] == QLatin1Char(t[0]) && s[i + 1] == QLatin1Char(t[1])) {
                    op = QString::fromLatin1(t);
                    break;
                }
            }
            i += op.size();
            out.push_back({Tk::Op, op, {}});
        }
    }
    return out;
}

// Index of the next token that is not blank, or -1.
qsizetype nextSig(const std::vector<Token> &t, qsizetype i)
{
    // Passing -1 gives the first significant token. Comments are Space too, so they do not get in
    // the way of looking ahead.
    for (qsizetype j = i + 1; j < qsizetype(t.size()); ++j)
        if (t[j].kind != Tk::Space)
            return j;
    return -1;
}

qsizetype prevSig(const std::vector<Token> &t, qsizetype i)
{
    for (qsizetype j = i - 1; j >= 0; --j)
        if (t[j].kind != Tk::Space)
            return j;
    return -1;
}

// Index of the ")" that closes the "(" at i.
qsizetype matchParen(const std::vector<Token> &t, qsizetype i)
{
    // Counts from the "(" at i itself, so depth is 1 after the first step and returns to 0 at its
    // partner. The kinds are compared, not the texts, so parentheses whose text was rewritten
    // still match.
    int depth = 0;
    for (qsizetype j = i; j < qsizetype(t.size()); ++j) {
        if (t[j].kind == Tk::LParen)
            ++depth;
        else if (t[j].kind == Tk::RParen && --depth == 0)
            return j;
    }
    fail(QStringLiteral("unbalanced parentheses"));
}

QString join(const std::vector<Token> &t, qsizetype from = 0, qsizetype to = -1)
{
    // The end index is inclusive, and a negative one means up to the last token. Parameters come
    // out as "?" here in token order, the same order in which Translate() lists their names.
    if (to < 0)
        to = qsizetype(t.size()) - 1;
    QString out;
    for (qsizetype j = from; j <= to; ++j)
        out += t[j].prefix + (t[j].kind == Tk::Param ? QStringLiteral("?") : t[j].text) + t[j].suffix;
    return out;
}

// The tokens as the statement wrote them, for messages.
QString sourceText(const std::vector<Token> &t, qsizetype from, qsizetype to)
{
    // Unlike join(), this leaves out prefixes and suffixes and keeps the names of parameters.
    QString out;
    for (qsizetype j = from; j <= to; ++j)
        out += t[j].text;
    return out.simplified();
}

// "#...#": Access reads a slashed date month first; ISO dates are taken as they stand.
QString dateLiteral(const QString &raw)
{
    // Traced: #12/31/2003 5:07 PM# loses its marks, matches the first pattern, gives 31 December
    // 2003 and the hour 5 + 12, and comes out as '2003-12-31 17:07:00'. Missing seconds are an
    // empty capture, which toInt() reads as 0. Without a time the result is the date alone.
    const QString body = raw.mid(1, raw.size() - 2).trimmed();
    static const QRegularExpression us(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*(AM|PM)?)?$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    QDate d;
    QTime tm;
    bool hasTime = false;
    if (const auto m = us.match(body); m.hasMatch()) {
        d = QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        if (m.hasCaptured(4) && !m.captured(4).isEmpty()) {
            int h = m.captured(4).toInt();
            const QString ap = m.captured(7).toUpper();
            // Twelve is the odd hour: 12 PM stays 12, and 12 AM becomes 0.
            if (ap == QLatin1String("PM") && h < 12)
                h += 12;
            if (ap == QLatin1String("AM") && h == 12)
                h = 0;
            tm = QTime(h, m.captured(5).toInt(), m.captured(6).toInt());
            hasTime = true;
        }
    } else if (const auto m2 = iso.match(body); m2.hasMatch()) {
        d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
        if (!m2.captured(4).isEmpty()) {
            tm = QTime(m2.captured(4).toInt(), m2.captured(5).toInt(), m2.captured(6).toInt());
            hasTime = true;
        }
    }
    // The patterns check the shape and nothing more: #2/30/2004# matches but is no real date. A
    // text that fits neither pattern leaves d invalid, so both cases end here.
    if (!d.isValid() || (hasTime && !tm.isValid()))
        fail(QStringLiteral("cannot translate the date literal %1").arg(raw));
    return u'\'' + (hasTime ? QDateTime(d, tm).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : d.toString(QStringLiteral("yyyy-MM-dd"))) + u'\'';
}

// Words that end an operand of "&" on either side.
bool isBoundaryWord(const Token &t)
{
    static const char *const words[] = {"and", "or", "not", "select", "from", "where", "as", "on", "when", "then",
                                        "else", "end", "by", "having", "set", "values", "like", "is", "in",
                                        "between", "case", "distinct", "order", "group", "into", "union"};
    if (t.kind != Tk::Word)
        return false;
    for (const char *w : words)
        if (t.isWord(w))
            return true;
    return false;
}

bool isBoundary(const Token &t)
{
    // Comparisons bind looser than "&", so an operand stops at them: in a = b & c the left operand
    // is b.
    if (t.kind == Tk::Comma || t.kind == Tk::Semicolon || isBoundaryWord(t))
        return true;
    if (t.kind == Tk::Op)
        return t.text == u'=' || t.text == u'<' || t.text == u'>' || t.text == QLatin1String("<>")
            || t.text == QLatin1String("<=") || t.text == QLatin1String(">=") || t.text == QLatin1String("!=");
    return false;
}

bool isArithmetic(const Token &t)
{
    return t.kind == Tk::Op && (t.text == u'+' || t.text == u'-' || t.text == u'*' || t.text == u'/' || t.text == u'%');
}

// The operand of "&" on one side (dir -1 left, +1 right): the tokens up to the next boundary at the same depth.
// Access's "&" binds looser than + - * /, SQLite's "||" tighter than all of them: a mix without parentheses
// would silently change the result, so it is refused. Two operands side by side end it too ("a & b DESC",
// "a & b alias"). Answers the first and last non-blank token of the operand.
std::pair<qsizetype, qsizetype> concatOperand(const std::vector<Token> &t, qsizetype amp, int dir)
{
    // These kinds can be an operand by themselves. Words such as FROM are Word tokens as well, so
    // the scan below tests isBoundary() along with this.
    auto isPrimary = [](const Token &k) {
        return k.kind == Tk::Word || k.kind == Tk::Ident || k.kind == Tk::String || k.kind == Tk::Number
            || k.kind == Tk::Param || k.kind == Tk::DateLit;
    };
    int depth = 0;
    qsizetype first = -1, last = -1;
    // What the operand ended with so far at depth 0, in the direction of the scan: nothing or an operator,
    // a name, literal or parameter, or a parenthesised group.
    enum class Seen { Nothing, Primary, Group } seen = Seen::Nothing;
    // In a scan to the left the parentheses swap roles: ")" opens a group and "(" closes it. An
    // unmatched one at depth 0 is the edge of the enclosing expression, so the operands of (a & b)
    // stay inside it.
    for (qsizetype j = amp + dir; j >= 0 && j < qsizetype(t.size()); j += dir) {
        const Token &k = t[j];
        if (k.kind == Tk::Space)
            continue;
        if (k.kind == (dir > 0 ? Tk::RParen : Tk::LParen) && depth == 0)
            break;
        if (depth == 0 && isPrimary(k) && !isBoundary(k)) {
            // Leftwards, a word before a group is the name of a call: "Left(a, 1) & b".
            const bool callName = dir < 0 && seen == Seen::Group && k.kind == Tk::Word;
            // Of two operands side by side, the second belongs to something else: in a & b alias,
            // the scan to the right stops at alias and leaves b as the operand.
            if (seen == Seen::Primary || (seen == Seen::Group && !callName))
                break;
            seen = Seen::Primary;
        } else if (depth == 0 && k.kind == (dir > 0 ? Tk::LParen : Tk::RParen)) {
            // Rightwards, a group after a word is its call's arguments.
            if (seen == Seen::Group || (seen == Seen::Primary && (dir < 0 || t[last].kind != Tk::Word)))
                break;
        } else if (depth == 0 && k.kind != (dir > 0 ? Tk::RParen : Tk::LParen)) {
            // An operator that is no boundary joins what stands on both sides of it. Chains need
            // this: an earlier "&" has already become "||", and a scan to the left walks through
            // it to the start of the chain.
            if (!isBoundary(k) && !k.isOp("&"))
                seen = Seen::Nothing;
        }
        if (k.kind == (dir > 0 ? Tk::LParen : Tk::RParen))
            ++depth;
        else if (k.kind == (dir > 0 ? Tk::RParen : Tk::LParen)) {
            if (--depth == 0)
                seen = Seen::Group;
        } else if (depth == 0 && (isBoundary(k) || k.isOp("&")))
            break;
        else if (depth == 0 && isArithmetic(k))
            fail(QStringLiteral("cannot translate '&' next to '%1' without parentheses").arg(k.text));
        if (first < 0)
            first = j;
        last = j;
    }
    if (first < 0)
        fail(QStringLiteral("'&' without an operand"));
    // A scan to the left meets the last token of the operand first, so the pair is turned round.
    // Callers get the lower index first in both directions.
    return dir > 0 ? std::pair{first, last} : std::pair{last, first};
}

// Operand after "now() -": a (qualified) column, a call, a parenthesised expression or a literal. Answers the
// index of its last token.
qsizetype operandEnd(const std::vector<Token> &t, qsizetype i)
{
    // Answers -1 for what it cannot take, and the caller then refuses the statement. A number is
    // such a case: now() - 7 would otherwise be read as the difference of two dates.
    if (i < 0)
        return -1;
    const Token &k = t[i];
    if (k.kind == Tk::LParen)
        return matchParen(t, i);
    if (k.kind == Tk::String || k.kind == Tk::DateLit || k.kind == Tk::Param)
        return i;
    if (k.kind != Tk::Word && k.kind != Tk::Ident)
        return -1;
    // Follows the dots of a qualified name: for t.created the first round moves end from t to
    // created, and the second finds no further dot and stops. A "(" counts as the start of a call
    // just behind a single unquoted name.
    qsizetype end = i;
    for (;;) {
        const qsizetype n = nextSig(t, end);
        if (n >= 0 && t[n].kind == Tk::LParen && k.kind == Tk::Word && end == i)
            return matchParen(t, n);
        if (n >= 0 && t[n].kind == Tk::Dot) {
            const qsizetype m = nextSig(t, n);
            if (m >= 0 && (t[m].kind == Tk::Word || t[m].kind == Tk::Ident)) {
                end = m;
                continue;
            }
        }
        return end;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// DDL

QString mapType(const std::vector<Token> &t, qsizetype &i, const QString &column, bool hasCollate)
{
    // i comes in at the type word and is moved to the closing parenthesis when a length follows,
    // so the caller can go on with whatever comes next. t_postgres picks the list of types, and a
    // type word missing from that list is refused.
    const Token &k = t[i];
    if (k.kind != Tk::Word)
        fail(QStringLiteral("column %1 has no type").arg(column));
    const QString w = k.text.toLower();
    // A length "(n)" after the type word is a whole number; SQLite has no use for it, so it is dropped.
    QString length;
    if (const qsizetype open = nextSig(t, i); open >= 0 && t[open].kind == Tk::LParen) {
        const qsizetype close = matchParen(t, open);
        const qsizetype n = nextSig(t, open);
        static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
        // Number(10) passes. Number(10,2) is refused, because the token after 10 is a comma and
        // not the closing parenthesis.
        if (n == close || t[n].kind != Tk::Number || !whole.match(t[n].text).hasMatch() || nextSig(t, n) != close)
            fail(QStringLiteral("cannot translate the length %1 of column %2").arg(sourceText(t, open, close), column));
        length = t[n].text;
        i = close;
    }
    if (t_postgres) {
        // The server keeps the length of a text; it compares texts by their characters (no NOCASE).
        const bool sized = !length.isEmpty();
        // On the server Text(20) becomes varchar(20), and Text without a length becomes text.
        if (w == QLatin1String("text") || w == QLatin1String("varchar"))
            return sized ? QStringLiteral("varchar(%1)").arg(length) : QStringLiteral("text");
        if (w == QLatin1String("char"))
            return sized ? QStringLiteral("char(%1)").arg(length) : QStringLiteral("char(1)");
        if (w == QLatin1String("memo"))
            return QStringLiteral("text");
        if (w == QLatin1String("double") || w == QLatin1String("number"))
            return QStringLiteral("double precision");
        if (w == QLatin1String("integer"))
            return QStringLiteral("integer");
        if (w == QLatin1String("date"))
            return QStringLiteral("timestamp(0)");
        if (w == QLatin1String("longbinary"))
            return QStringLiteral("bytea");
        fail(QStringLiteral("cannot translate the column type %1 of column %2").arg(k.text, column));
    }
    // NOCASE makes comparisons ignore the case of ASCII letters. A column that names its own
    // collation gets plain TEXT, because its COLLATE clause is passed through behind the type and
    // a second one would contradict it.
    if (w == QLatin1String("text") || w == QLatin1String("varchar") || w == QLatin1String("char"))
        return hasCollate ? QStringLiteral("TEXT") : QStringLiteral("TEXT COLLATE NOCASE");
    if (w == QLatin1String("memo"))
        return hasCollate ? QStringLiteral("TEXT") : QStringLiteral("TEXT COLLATE NOCASE");
    if (w == QLatin1String("double") || w == QLatin1String("number"))
        return QStringLiteral("REAL");
    if (w == QLatin1String("integer"))
        return QStringLiteral("INTEGER");
    // TEXT affinity, and a declared type by which a result column is known to hold dates.
    if (w == QLatin1String("date"))
        return QStringLiteral("DATE TEXT");
    if (w == QLatin1String("longbinary"))
        return QStringLiteral("BLOB");
    fail(QStringLiteral("cannot translate the column type %1 of column %2").arg(k.text, column));
}

// One column definition from "from" to "to": name, type, then constraints passed through.
QString mapColumnDef(const std::vector<Token> &t, qsizetype from, qsizetype to)
{
    // The range is inclusive. On SQLite, Name Text(20) NOT NULL becomes Name TEXT COLLATE NOCASE
    // NOT NULL: the name is kept, mapType() replaces the type and swallows the length, and the
    // tokens behind it are joined as they stand.
    qsizetype i = from;
    while (i <= to && t[i].kind == Tk::Space)
        ++i;
    if (i > to || (t[i].kind != Tk::Word && t[i].kind != Tk::Ident))
        fail(QStringLiteral("cannot translate the column definition %1").arg(join(t, from, to).trimmed()));
    const QString column = t[i].text;
    qsizetype ti = nextSig(t, i);
    if (ti < 0 || ti > to)
        fail(QStringLiteral("column %1 has no type").arg(column));
    bool hasCollate = false;
    // The whole definition is searched before the type is mapped, since a collation stands behind
    // the type but decides how the type is written.
    for (qsizetype j = ti; j <= to; ++j)
        if (t[j].isWord("collate"))
            hasCollate = true;
    const QString type = mapType(t, ti, column, hasCollate);
    // After the type come its constraints; a second type word ("Text Text(20)") is not Access DDL.
    static const char *const constraintWords[] = {"constraint", "primary", "not", "null", "unique", "check",
                                                  "default", "collate", "references", "generated", "as"};
    if (const qsizetype next = nextSig(t, ti); next >= 0 && next <= to) {
        bool known = false;
        for (const char *w : constraintWords)
            known = known || t[next].isWord(w);
        if (!known)
            fail(QStringLiteral("cannot translate %1 after the type of column %2").arg(t[next].text, column));
    }
    const QString rest = ti + 1 <= to ? join(t, ti + 1, to) : QString();
    // An INTEGER PRIMARY KEY column numbers the rows inserted without it on SQLite; the server's is an identity
    // column that does the same.
    if (t_postgres && t[ti].isWord("integer")) {
        // Id Integer PRIMARY KEY becomes Id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY.
        // BY DEFAULT still lets an insert give its own number, which copying existing rows needs.
        for (qsizetype j = ti + 1; j <= to; ++j)
            if (t[j].isWord("primary"))
                return column + QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY") + rest;
    }
    return column + u' ' + type + rest;
}

bool isTableConstraint(const Token &t)
{
    // Tells PRIMARY KEY (A, B) from the definition of a column. A quoted name is an Ident and does
    // not match, so a column may be called "check".
    return t.isWord("constraint") || t.isWord("primary") || t.isWord("unique") || t.isWord("foreign") || t.isWord("check");
}

void translateCreateTable(std::vector<Token> &t, qsizetype open)
{
    // Splits the list at its top-level commas and maps the columns one by one. Depth keeps the
    // commas in PRIMARY KEY (A, B) or CHECK (A IN (1, 2)) from splitting, and the parenthesis at
    // close ends the last definition as a comma would.
    const qsizetype close = matchParen(t, open);
    QStringList defs;
    qsizetype start = open + 1;
    int depth = 0;
    for (qsizetype j = open + 1; j <= close; ++j) {
        if (t[j].kind == Tk::LParen)
            ++depth;
        else if (t[j].kind == Tk::RParen && j != close)
            --depth;
        if ((t[j].kind == Tk::Comma && depth == 0) || j == close) {
            // The first significant token must lie before the separator. A stray comma, as in (A
            // Integer,), leaves nothing there and is refused.
            const qsizetype first = nextSig(t, start - 1);
            if (first < 0 || first >= j)
                fail(QStringLiteral("empty column definition"));
            defs << (isTableConstraint(t[first]) ? join(t, first, j - 1).trimmed() : mapColumnDef(t, first, j - 1).trimmed());
            start = j + 1;
        }
    }
    const QString rest = close + 1 < qsizetype(t.size()) ? join(t, close + 1) : QString();
    const QString head = join(t, 0, open);
    // Head, definitions and tail were joined before this point, because clearing the list makes
    // the indexes worthless. The single Word token left holds the finished statement, so later
    // steps must not look for tokens in it.
    t.clear();
    t.push_back({Tk::Word, head + defs.join(QStringLiteral(", ")) + u')' + rest, {}});
}

// ALTER TABLE name ADD/DROP ...: answers false when the statement is to be skipped.
bool translateAlterTable(std::vector<Token> &t, qsizetype nameIdx, SqlDialect::Translation &tr)
{
    // Steps over the dots of a qualified table name, so that act is the word behind the whole
    // name.
    qsizetype nameEnd = nameIdx;
    for (qsizetype n = nextSig(t, nameEnd); n >= 0 && t[n].kind == Tk::Dot; n = nextSig(t, nameEnd))
        nameEnd = nextSig(t, n);
    const qsizetype act = nextSig(t, nameEnd);
    if (act < 0)
        fail(QStringLiteral("incomplete ALTER TABLE statement"));
    const QString head = join(t, 0, nameEnd);
    if (t[act].isWord("add")) {
        qsizetype k = nextSig(t, act);
        if (k < 0)
            fail(QStringLiteral("incomplete ALTER TABLE ... ADD statement"));
        if (t[k].isWord("constraint")) {
            // In ADD CONSTRAINT name FOREIGN KEY, nm is the name and kind the word behind it. A
            // foreign key goes to the server as written and is skipped for SQLite; other kinds of
            // constraint are refused for both.
            const qsizetype nm = nextSig(t, k);
            const qsizetype kind = nm < 0 ? -1 : nextSig(t, nm);
            if (kind >= 0 && t[kind].isWord("foreign") && t_postgres)
                return true;
            if (kind >= 0 && t[kind].isWord("foreign")) {
                // A skipped statement raises no error: Translate() returns it with empty SQL and
                // the reason, so a caller has to look at skipped before running the result.
                tr.skipped = true;
                tr.skipReason = QStringLiteral("SQLite cannot add a foreign key to an existing table");
                return false;
            }
            fail(QStringLiteral("cannot translate ALTER TABLE ... ADD CONSTRAINT %1").arg(kind >= 0 ? t[kind].text : QString()));
        }
        if (t[k].isWord("primary") || t[k].isWord("unique") || t[k].isWord("foreign") || t[k].isWord("check"))
            fail(QStringLiteral("cannot translate ALTER TABLE ... ADD %1").arg(t[k].text));
        // COLUMN is optional in the source but written in the result, so ADD Qty Integer and ADD
        // COLUMN Qty Integer give the same statement.
        if (t[k].isWord("column"))
            k = nextSig(t, k);
        if (k < 0)
            fail(QStringLiteral("incomplete ALTER TABLE ... ADD statement"));
        qsizetype last = qsizetype(t.size()) - 1;
        const QString def = mapColumnDef(t, k, last).trimmed();
        t.clear();
        t.push_back({Tk::Word, head + QStringLiteral(" ADD COLUMN ") + def, {}});
        return true;
    }
    if (t[act].isWord("drop")) {
        qsizetype k = nextSig(t, act);
        // The server drops a constraint as written. For SQLite this is refused and not skipped,
        // unlike the adding of a foreign key.
        if (k >= 0 && t[k].isWord("constraint") && t_postgres)
            return true;
        if (k >= 0 && t[k].isWord("constraint"))
            fail(QStringLiteral("cannot translate ALTER TABLE ... DROP CONSTRAINT"));
        if (k >= 0 && t[k].isWord("column"))
            k = nextSig(t, k);
        if (k < 0)
            fail(QStringLiteral("incomplete ALTER TABLE ... DROP statement"));
        const QString rest = join(t, k);
        t.clear();
        t.push_back({Tk::Word, head + QStringLiteral(" DROP COLUMN ") + rest.trimmed(), {}});
        return true;
    }
    if (t[act].isWord("rename"))
        return true;
    fail(QStringLiteral("cannot translate ALTER TABLE ... %1").arg(t[act].text.toUpper()));
}

// "SELECT cols INTO t FROM ..." (at the statement's own level) becomes "CREATE TABLE t AS SELECT cols FROM ...".
void translateSelectInto(std::vector<Token> &t, qsizetype select)
{
    // SELECT A INTO T FROM B is changed in place: CREATE TABLE T AS goes into the prefix of
    // SELECT, and INTO and T lose their text, which leaves CREATE TABLE T AS SELECT A FROM B.
    // Depth keeps the words of a subquery out of the search.
    int depth = 0;
    for (qsizetype j = select + 1; j < qsizetype(t.size()); ++j) {
        if (t[j].kind == Tk::LParen)
            ++depth;
        else if (t[j].kind == Tk::RParen)
            --depth;
        if (depth != 0 || t[j].kind != Tk::Word)
            continue;
        // INTO has to stand before the first FROM. Reaching FROM or UNION without it means an
        // ordinary query, which stays unchanged.
        if (t[j].isWord("from") || t[j].isWord("union"))
            return;
        if (!t[j].isWord("into"))
            continue;
        const qsizetype name = nextSig(t, j);
        if (name < 0 || (t[name].kind != Tk::Word && t[name].kind != Tk::Ident) || t[name].isWord("from"))
            fail(QStringLiteral("SELECT ... INTO without a table name"));
        const qsizetype after = nextSig(t, name);
        if (after >= 0 && (t[after].kind == Tk::Dot || t[after].isWord("in")))
            fail(QStringLiteral("SELECT ... INTO another database"));
        t[select].prefix.prepend(QStringLiteral("CREATE TABLE ") + t[name].text + QStringLiteral(" AS "));
        // The words go, with the blank before them, so the columns and FROM stay one blank apart.
        if (j > 0 && t[j - 1].kind == Tk::Space)
            t[j - 1].text.clear();
        for (qsizetype k = j; k <= name; ++k)
            t[k].text.clear();
        return;
    }
}

// The top-level commas of the call whose "(" is at open.
std::vector<qsizetype> callCommas(const std::vector<Token> &t, qsizetype open)
{
    // A call has one more argument than it has commas here, as the commas of inner calls are left
    // out by depth. An empty list means one argument or none.
    std::vector<qsizetype> commas;
    const qsizetype close = matchParen(t, open);
    int depth = 0;
    for (qsizetype j = open + 1; j < close; ++j) {
        if (t[j].kind == Tk::LParen)
            ++depth;
        else if (t[j].kind == Tk::RParen)
            --depth;
        else if (t[j].kind == Tk::Comma && depth == 0)
            commas.push_back(j);
    }
    return commas;
}

// An Access function called at i (its "(" at open) written as the server's; false for a name it leaves as it is.
bool translateServerCall(std::vector<Token> &t, qsizetype i, qsizetype open)
{
    // Left and Right need their entries although the name stays the same: being found here makes
    // the function answer true, and Translate() then does not reach its later branch, which would
    // rename them to AccLeft and AccRight.
    static const QHash<QString, QString> renamed = {
        {QStringLiteral("lcase"), QStringLiteral("lower")}, {QStringLiteral("ucase"), QStringLiteral("upper")},
        {QStringLiteral("mid"), QStringLiteral("substr")},  {QStringLiteral("len"), QStringLiteral("length")},
        {QStringLiteral("asc"), QStringLiteral("ascii")},   {QStringLiteral("chr"), QStringLiteral("chr")},
        {QStringLiteral("nz"), QStringLiteral("COALESCE")}, {QStringLiteral("format"), QStringLiteral("to_char")},
        {QStringLiteral("trim"), QStringLiteral("trim")},   {QStringLiteral("left"), QStringLiteral("left")},
        {QStringLiteral("right"), QStringLiteral("right")},
    };
    Token &k = t[i];
    const QString w = k.text.toLower();
    const qsizetype close = matchParen(t, open);
    if (const auto found = renamed.constFind(w); found != renamed.constEnd()) {
        // The arguments stay as they are, except that Nz(A) becomes COALESCE(A, '') through a
        // prefix on its closing parenthesis.
        k.text = *found;
        // Nz without a second argument gives "" for NULL.
        if (w == QLatin1String("nz") && callCommas(t, open).empty())
            t[close].prefix.prepend(QStringLiteral(", ''"));
        return true;
    }
    if (w == QLatin1String("isnull")) {
        // IsNull(A) becomes (A) IS NULL: the name goes, while the parentheses stay and hold a
        // longer expression together.
        k.text.clear();
        t[close].suffix += QStringLiteral(" IS NULL");
        return true;
    }
    if (w == QLatin1String("instr")) {
        // strpos(text, find) takes its arguments in the order of InStr(text, find), so a new name
        // is enough. One comma means two arguments; the form with a start position has no
        // counterpart in strpos.
        if (callCommas(t, open).size() != 1)
            fail(QStringLiteral("cannot translate InStr with a start position"));
        k.text = QStringLiteral("strpos");
        return true;
    }
    if (w == QLatin1String("iif")) {
        const std::vector<qsizetype> commas = callCommas(t, open);
        if (commas.size() != 2)
            fail(QStringLiteral("IIf needs three arguments"));
        // IIf(A, B, C) becomes CASE WHEN A THEN B ELSE C END by changing texts alone. The tokens
        // keep their kinds, so an IIf nested in an argument still finds its own parentheses and
        // commas when its turn comes.
        k.text = QStringLiteral("CASE WHEN");
        t[open].text = QStringLiteral(" ");
        for (const auto &[comma, word] : {std::pair{commas[0], " THEN "}, std::pair{commas[1], " ELSE "}}) {
            t[comma].text = QLatin1String(word);
            if (comma + 1 < qsizetype(t.size()) && t[comma + 1].kind == Tk::Space)
                t[comma + 1].text.clear();
        }
        t[close].text = QStringLiteral(" END");
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Trace hooks

std::mutex g_traceLock;
// Both hooks are empty until SetTraceHooks() is called, and they are touched only with g_traceLock
// held.
std::function<bool()> g_traceOn;
std::function<void(const QString &)> g_traceWrite;

} // namespace

// -------------------------------------------------------------------------------------------------------------------

SqlDialect::Translation SqlDialect::Translate(const QString &accessSql, const Options &options)
{
    // The order of the passes matters. Single tokens are rewritten first, while positions are
    // still usable. Parameter names are collected next, before the table steps can fold tokens
    // together. SELECT INTO and the DDL forms come last and join tokens that are already
    // rewritten.
    Translation tr;
    std::vector<Token> t = tokenize(accessSql);
    const bool pg = options.postgres;
    // Puts the thread's flag back when Translate() ends, also when a refusal throws, so a failed
    // server statement does not leave the DDL helpers set for the server.
    struct Engine
    {
        bool was;
        ~Engine() { t_postgres = was; }
    } engine{t_postgres};
    t_postgres = pg;
    // The outermost SELECT's "TOP n" becomes the statement's "LIMIT n" on the server.
    QString limit;

    // Statement separators: one statement per call; a trailing ";" is dropped.
    for (qsizetype i = 0; i < qsizetype(t.size()); ++i) {
        if (t[i].kind != Tk::Semicolon)
            continue;
        // A ";" inside a text or a comment is no Semicolon token and does not trip this test.
        if (nextSig(t, i) >= 0)
            fail(QStringLiteral("only one statement can be run at a time"));
        // The text has to go because LIMIT may still be added at the end of the output.
        t[i].text.clear();
    }

    // Holds the first token of operands already wrapped. In a & b & c the second "&" scans left
    // through the rewritten "||" and gets a as its start, which is in the set, so it wraps c
    // alone. SQLite gets KxText(a) || KxText(b) || KxText(c).
    QSet<qsizetype> wrapped;
    for (qsizetype i = 0; i < qsizetype(t.size()); ++i) {
        Token &k = t[i];
        switch (k.kind) {
        case Tk::DateLit:
            k.text = dateLiteral(k.text);
            if (pg)
                k.text.prepend(QStringLiteral("TIMESTAMP "));
            // From here on the literal counts as text, so a later scan for an operand takes it
            // like a quoted value.
            k.kind = Tk::String;
            break;
        case Tk::Op:
            if (k.text == u'&') {
                // Both operands as Access's "&" reads them: NULL as "", whole numbers without ".0".
                for (int dir : {-1, 1}) {
                    const auto [a, b] = concatOperand(t, i, dir);
                    if (!wrapped.contains(a)) {
                        // A blank keeps the call apart from a word written right before the operand ("SELECT'a'").
                        const bool glued = a > 0 && t[a - 1].kind != Tk::Space;
                        if (pg) {
                            // The server writes a whole double without ".0" already.
                            t[a].prefix.prepend(glued ? QStringLiteral(" COALESCE(CAST(") : QStringLiteral("COALESCE(CAST("));
                            t[b].suffix += QStringLiteral(" AS text), '')");
                        } else {
                            // A new wrapper goes outside the existing ones: the prefix is put in
                            // front and the suffix added behind, which keeps nested calls closed
                            // in the right order.
                            t[a].prefix.prepend(glued ? QStringLiteral(" KxText(") : QStringLiteral("KxText("));
                            t[b].suffix += u')';
                        }
                        wrapped.insert(a);
                    }
                }
                k.text = QStringLiteral("||");
            } else if (k.text == u'*') {
                // "delete * from"
                const qsizetype p = prevSig(t, i), n = nextSig(t, i);
                // The star of DELETE * FROM T goes, while the star of SELECT * or of a product
                // stays.
                if (p >= 0 && n >= 0 && t[p].isWord("delete") && t[n].isWord("from"))
                    k.text.clear();
            } else if (k.text == u'?') {
                fail(QStringLiteral("positional parameter '?': use named parameters"));
            }
            break;
        case Tk::Word: {
            // A word is taken for a function when a "(" follows, so a column called Date or Left
            // keeps its name.
            const qsizetype n = nextSig(t, i);
            const bool call = n >= 0 && t[n].kind == Tk::LParen;
            if (pg && call && translateServerCall(t, i, n)) {
                // An Access function written as the server's.
            } else if (pg && k.isWord("collate") && n >= 0 && (t[n].isWord("nocase") || t[n].isWord("binary"))) {
                // The server compares texts by their characters: BINARY is its "C" collation, NOCASE has none.
                if (t[n].isWord("binary")) {
                    t[n].text = QStringLiteral("\"C\"");
                } else {
                    // Both tokens become empty blanks, so the check for words behind a column's
                    // type looks past them.
                    k = {Tk::Space, QString(), {}, {}};
                    t[n] = {Tk::Space, QString(), {}, {}};
                }
            } else if (call && (k.isWord("left") || k.isWord("right") || k.isWord("isnull"))) {
                // Keywords in SQLite: the Access functions of these names are registered under other names.
                k.text = QStringLiteral("Acc") + (k.isWord("left") ? QStringLiteral("Left") : k.isWord("right") ? QStringLiteral("Right") : QStringLiteral("IsNull"));
            } else if (call && (k.isWord("now") || k.isWord("date"))) {
                const qsizetype close = matchParen(t, n);
                // Just the form now() - x is translated. A date call to the right of an operator,
                // as in x - now(), is refused, because SQLite would otherwise calculate with the
                // texts as if they were numbers.
                const qsizetype p = prevSig(t, i);
                if (p >= 0 && isArithmetic(t[p]))
                    fail(QStringLiteral("cannot translate date arithmetic '%1 %2()'").arg(t[p].text, k.text));
                const qsizetype op = nextSig(t, close);
                if (op >= 0 && isArithmetic(t[op])) {
                    const qsizetype a = nextSig(t, op);
                    // Subtraction alone goes on. For "+" and the other arithmetic operators end is
                    // -1, so now() + 1 is refused below.
                    const qsizetype end = t[op].text == u'-' ? operandEnd(t, a) : -1;
                    if (end < 0)
                        fail(QStringLiteral("cannot translate date arithmetic '%1() %2'").arg(k.text, t[op].text));
                    // "now() - a * b" subtracts the product; the day difference would take only "a".
                    const qsizetype after = nextSig(t, end);
                    if (after >= 0 && (t[after].isOp("*") || t[after].isOp("/") || t[after].isOp("%")))
                        fail(QStringLiteral("cannot translate date arithmetic '%1() - %2 %3' without parentheses")
                                 .arg(k.text, t[a].text, t[after].text));
                    // A difference of two date-times in days, as Access computes it.
                    if (pg) {
                        // Traced: now() - t.d becomes (EXTRACT(EPOCH FROM (LOCALTIMESTAMP(0) -
                        // CAST(t.d AS timestamp))) / 86400.0). The server gives the difference as
                        // an interval, EPOCH turns that into seconds, and 86400 seconds make a
                        // day.
                        k.text = QStringLiteral("(EXTRACT(EPOCH FROM (")
                                 + (k.isWord("now") ? QStringLiteral("LOCALTIMESTAMP(0)") : QStringLiteral("CAST(CURRENT_DATE AS timestamp)"));
                        for (qsizetype j = n; j <= close; ++j)
                            t[j].text.clear();
                        t[close].suffix = QStringLiteral(" - CAST(");
                        for (qsizetype j = op + 1; j < a; ++j)
                            t[j].text.clear();
                        t[end].suffix += QStringLiteral(" AS timestamp))) / 86400.0)");
                    } else {
                        // On SQLite now() - t.d becomes (KxDays(now()) - KxDays(t.d)), give or
                        // take a blank. The outer parentheses hold the difference together within
                        // a longer expression.
                        k.text = QStringLiteral("(KxDays(") + k.text;
                        t[close].suffix = QStringLiteral(") - KxDays(");
                        t[end].suffix += QStringLiteral("))");
                    }
                    // The new minus is already in the suffix of the closing parenthesis, so the
                    // source's own one is blanked together with the space before it.
                    for (qsizetype j = close + 1; j <= op; ++j)
                        t[j].text.clear();
                } else if (pg) {
                    // The clock to the second, as SQLite's datetime('now', 'localtime') gives it.
                    k.text = k.isWord("now") ? QStringLiteral("LOCALTIMESTAMP(0)") : QStringLiteral("CURRENT_DATE");
                    // LOCALTIMESTAMP(0) and CURRENT_DATE are complete without the source's "()",
                    // which is blanked.
                    for (qsizetype j = n; j <= close; ++j)
                        t[j].text.clear();
                }
            } else if (k.isWord("tarnsource") && n >= 0 && t[n].kind == Tk::Dot) {
                if (pg)
                    fail(QStringLiteral("cannot reach the template's table %1.%2 on a server").arg(k.text, nextSig(t, n) >= 0 ? t[nextSig(t, n)].text : QString()));
                // usesTemplate tells the caller that the statement names the template. When
                // templateIsMain is set, the qualifier is replaced by main, SQLite's own name for
                // the first database of a connection.
                tr.usesTemplate = true;
                if (options.templateIsMain)
                    k.text = QStringLiteral("main");
            } else if (k.isWord("select")) {
                // TOP may stand behind DISTINCT or ALL, so these are passed over first.
                qsizetype m = n;
                if (m >= 0 && (t[m].isWord("distinct") || t[m].isWord("all")))
                    m = nextSig(t, m);
                if (m >= 0 && t[m].isWord("top") && nextSig(t, m) >= 0 && t[nextSig(t, m)].kind == Tk::Number) {
                    const qsizetype count = nextSig(t, m);
                    static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
                    // TOP is carried over when the server is the target, SELECT is the first token
                    // and the count is a whole number. LIMIT is added at the very end of the text
                    // and so could not serve a subquery. SELECT TOP 10 A FROM T ends as SELECT A
                    // FROM T LIMIT 10.
                    if (!pg || prevSig(t, i) >= 0 || !whole.match(t[count].text).hasMatch())
                        fail(QStringLiteral("cannot translate SELECT TOP"));
                    limit = t[count].text;
                    t[m].text.clear();
                    t[count].text.clear();
                }
                if (m >= 0 && t[m].isWord("distinctrow"))
                    fail(QStringLiteral("cannot translate DISTINCTROW"));
            } else if (k.isWord("transform") || k.isWord("pivot")) {
                // TRANSFORM is refused as the first word of a statement and passes elsewhere,
                // where it can be a column. PIVOT is refused wherever it stands as an unquoted
                // word.
                if (prevSig(t, i) < 0 || k.isWord("pivot"))
                    fail(QStringLiteral("cannot translate %1").arg(k.text.toUpper()));
            }
            break;
        }
        case Tk::Ident:
            if (pg) {
                // The same refusal as for the unquoted spelling, which arrives as a Word and not
                // as an Ident.
                if (k.text.compare(QLatin1String("\"TARNSOURCE\""), Qt::CaseInsensitive) == 0 && nextSig(t, i) >= 0
                    && t[nextSig(t, i)].kind == Tk::Dot)
                    fail(QStringLiteral("cannot reach the template's table %1 on a server").arg(k.text));
                // The server's names are the lower-cased ones, as an unquoted name reads there.
                k.text = k.text.toLower();
                break;
            }
            // "[TARNSOURCE].COMPANY" names the template as "TARNSOURCE.COMPANY" does.
            if (k.text.compare(QLatin1String("\"TARNSOURCE\""), Qt::CaseInsensitive) == 0 && nextSig(t, i) >= 0
                && t[nextSig(t, i)].kind == Tk::Dot) {
                tr.usesTemplate = true;
                if (options.templateIsMain)
                    k.text = QStringLiteral("main");
            }
            break;
        default:
            break;
        }
    }

    // Named parameters are written as "?" (by join), in order.
    for (const Token &k : t)
        if (k.kind == Tk::Param)
            tr.params << k.text.mid(1);

    // "SELECT ... INTO t FROM ..." makes a table of the rows: "CREATE TABLE t AS SELECT ... FROM ...".
    const qsizetype first = nextSig(t, -1);
    if (first >= 0 && t[first].isWord("select"))
        translateSelectInto(t, first);

    // DDL: type mapping and the ALTER forms SQLite has.
    if (first >= 0 && (t[first].isWord("create") || t[first].isWord("alter"))) {
        // TEMP or TEMPORARY may stand between CREATE and TABLE. Statements on other objects, such
        // as CREATE INDEX, go through with the token rewrites alone.
        qsizetype second = nextSig(t, first);
        if (t[first].isWord("create") && second >= 0 && (t[second].isWord("temp") || t[second].isWord("temporary")))
            second = nextSig(t, second);
        if (second >= 0 && t[second].isWord("table")) {
            qsizetype name = nextSig(t, second);
            if (name < 0)
                fail(QStringLiteral("incomplete %1 TABLE statement").arg(t[first].text.toUpper()));
            const qsizetype afterName = nextSig(t, name);
            if (t[first].isWord("create") && afterName >= 0 && t[afterName].isWord("as")) {
                // CREATE TABLE t AS SELECT ...: the columns come from the rows.
            } else if (t[first].isWord("create")) {
                // Looks for the first "(" behind the name, which also steps over the parts of a
                // qualified name and over IF NOT EXISTS.
                qsizetype open = name;
                while (open >= 0 && t[open].kind != Tk::LParen)
                    open = nextSig(t, open);
                if (open < 0)
                    fail(QStringLiteral("CREATE TABLE without column definitions"));
                translateCreateTable(t, open);
            } else if (!translateAlterTable(t, name, tr)) {
                tr.sql.clear();
                if (TraceOn())
                    Trace(QStringLiteral("# 3#Skipped: %1 (%2)").arg(accessSql.simplified(), tr.skipReason));
                return tr;
            }
        }
    }

    // The pieces become text here, with the prefixes, suffixes and "?" marks in place. A LIMIT
    // goes behind that text once trailing blanks are cut.
    tr.sql = join(t);
    if (!limit.isEmpty())
        tr.sql = tr.sql.trimmed() + QStringLiteral(" LIMIT ") + limit;
    return tr;
}

QString SqlDialect::FirstKeyword(const QString &accessSql)
{
    // Leading parentheses are passed over, so "(SELECT ..." gives SELECT. The result is empty when
    // the token behind them is no unquoted word. A text that the tokenizer refuses throws from
    // here too.
    const std::vector<Token> t = tokenize(accessSql);
    qsizetype i = nextSig(t, -1);
    while (i >= 0 && t[i].kind == Tk::LParen)
        i = nextSig(t, i);
    return i >= 0 && t[i].kind == Tk::Word ? t[i].text.toUpper() : QString();
}

bool SqlDialect::SingleTable(const QString &accessSql, QString *schema, QString *table)
{
    // Accepts a plain SELECT from one table and answers false as soon as something makes it more
    // than that. The schema and table are written on success alone, so a caller must not rely on
    // them after false.
    const std::vector<Token> t = tokenize(accessSql);
    qsizetype i = nextSig(t, -1);
    if (i < 0 || !t[i].isWord("select"))
        return false;
    // Undoes the quoting of the tokenizer: the outer quotes go and a doubled quote becomes one.
    auto unquote = [](const Token &k) {
        if (k.kind != Tk::Ident)
            return k.text;
        QString s = k.text.mid(1, k.text.size() - 2);
        return s.replace(QLatin1String("\"\""), QLatin1String("\""));
    };
    // Depth leaves parenthesised parts out, so a DISTINCT or FROM in a subquery does not count.
    // The loop runs on past FROM because JOIN, GROUP and UNION come after it.
    qsizetype from = -1;
    int depth = 0;
    for (qsizetype j = i; j < qsizetype(t.size()); ++j) {
        const Token &k = t[j];
        if (k.kind == Tk::LParen)
            ++depth;
        else if (k.kind == Tk::RParen)
            --depth;
        else if (depth == 0 && (k.isWord("distinct") || k.isWord("distinctrow") || k.isWord("union") || k.isWord("group")
                                || k.isWord("having") || k.isWord("join")))
            return false;
        else if (depth == 0 && from < 0 && k.isWord("from"))
            from = j;
    }
    if (from < 0)
        return false;
    qsizetype n = nextSig(t, from);
    if (n < 0 || (t[n].kind != Tk::Word && t[n].kind != Tk::Ident))
        return false;
    // With a dot, first turns out to be the schema and second the table. Without one, first is the
    // table and the schema is empty.
    QString first = unquote(t[n]), second;
    qsizetype last = n;
    const qsizetype dot = nextSig(t, n);
    if (dot >= 0 && t[dot].kind == Tk::Dot) {
        const qsizetype m = nextSig(t, dot);
        if (m < 0 || (t[m].kind != Tk::Word && t[m].kind != Tk::Ident))
            return false;
        second = unquote(t[m]);
        last = m;
    }
    // After the table: the end, WHERE or ORDER (an alias is not editable here).
    const qsizetype after = nextSig(t, last);
    // This also catches a comma behind the first name, and with it a second table.
    if (after >= 0 && !t[after].isWord("where") && !t[after].isWord("order") && t[after].kind != Tk::Semicolon)
        return false;
    *schema = second.isEmpty() ? QString() : first;
    *table = second.isEmpty() ? first : second;
    return true;
}

QStringList SqlDialect::ParamNames(const QString &accessSql)
{
    // Lists a name once, in its first spelling: a statement with :Id and :id gives Id alone. The
    // list that Translate() fills differs, as it has one entry for each "?" in the output, repeats
    // included.
    QStringList names;
    for (const Token &k : tokenize(accessSql)) {
        if (k.kind != Tk::Param)
            continue;
        const QString name = k.text.mid(1);
        bool seen = false;
        for (const QString &n : names)
            seen = seen || n.compare(name, Qt::CaseInsensitive) == 0;
        if (!seen)
            names << name;
    }
    return names;
}

// Checked by hand: every statement quotes its names, and a regular expression per name showed in every save.
bool SqlDialect::IsValidIdent(const QString &name)
{
    const qsizetype n = name.size();
    if (n < 1 || n > 64)
        return false;
    // Spelled out for ASCII, since QChar's own letter test would also accept letters beyond it.
    const auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    const char16_t *c = reinterpret_cast<const char16_t *>(name.constData());
    if (!letter(c[0]))
        return false;
    for (qsizetype i = 1; i < n; ++i)
        if (!letter(c[i]) && !(c[i] >= u'0' && c[i] <= u'9'))
            return false;
    return true;
}

QString SqlDialect::quoteIdent(const QString &name)
{
    // The check also makes escaping needless, because a name that passes holds no quote. The
    // message shows at most 80 characters of a refused name.
    if (!IsValidIdent(name))
        throw EDatabaseError(QStringLiteral("Invalid name for a table or column: '%1'").arg(name.left(80)));
    // One allocation: quoting runs for every table and column of every statement built.
    QString quoted;
    quoted.reserve(name.size() + 2);
    quoted.append(u'"').append(name).append(u'"');
    return quoted;
}

void SqlDialect::SetTraceHooks(std::function<bool()> isOn, std::function<void(const QString &)> write)
{
    std::lock_guard<std::mutex> guard(g_traceLock);
    g_traceOn = std::move(isOn);
    g_traceWrite = std::move(write);
}

bool SqlDialect::TraceOn()
{
    std::lock_guard<std::mutex> guard(g_traceLock);
    // isOn runs with the lock held, so it must not come back into the trace functions: a
    // std::mutex cannot be locked twice by one thread. Tracing counts as on when both hooks are
    // set and isOn agrees.
    return g_traceOn && g_traceWrite && g_traceOn();
}

void SqlDialect::Trace(const QString &line)
{
    // The hook is copied under the lock and called after its release, so a slow write does not
    // hold up other threads and the hook may itself use the trace functions.
    std::function<void(const QString &)> write;
    {
        std::lock_guard<std::mutex> guard(g_traceLock);
        write = g_traceWrite;
    }
    if (write)
        write(line);
}

namespace {
// Writes the number as exactly that many digits, zero-filled, at the text's position.
void PutDigits(QChar *at, int value, int digits)
{
    // Works from the last place to the first: 7 with two digits puts 7 on the right, value becomes
    // 0, and the next place gets 0, giving 07. A number with more digits than places would lose
    // its leading ones, so callers must keep within the width.
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        at[i] = QChar(u'0' + value % 10);
}
} // namespace

// The common four-digit years are formatted by hand (a save writes the time on every record); others by Qt.
QString SqlDialect::IsoDate(const QDate &d)
{
    if (!d.isValid() || d.year() < 1000 || d.year() > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    // Ten dashes are laid down and the digits written at 0, 5 and 8, which leaves the dashes at 4
    // and 7, as in 2024-03-05. The range test above makes sure that the year has exactly four
    // digits.
    QString text(10, u'-');
    QChar *c = text.data();
    PutDigits(c, d.year(), 4);
    PutDigits(c + 5, d.month(), 2);
    PutDigits(c + 8, d.day(), 2);
    return text;
}

QString SqlDialect::IsoDateTime(const QDateTime &dt)
{
    const QDate d = dt.date();
    if (!dt.isValid() || d.year() < 1000 || d.year() > 9999)
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QTime t = dt.time();
    // The date takes ten places and the blank one, so the time starts at 11, and its parts lie
    // three places apart. Milliseconds are dropped.
    QString text = IsoDate(d) + QStringLiteral(" 00:00:00");
    QChar *c = text.data() + 11;
    PutDigits(c, t.hour(), 2);
    PutDigits(c + 3, t.minute(), 2);
    PutDigits(c + 6, t.second(), 2);
    return text;
}

// ---------------------------------------------------------------------------------------------------------------
// Access functions

namespace {

bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

QString text(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because b ends with this
    // function.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    // Makes the statement that called the function fail with this message.
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

// A whole number below 2^53 is written with all its digits.
QString numberText(double x)
{
    // 3.0 gives "3". From 2^53 on a double can no longer hold each whole number, so such values
    // are written with 15 significant digits like fractions are; that also writes 0.1 + 0.2 as
    // 0.3.
    if (std::isfinite(x) && std::floor(x) == x && std::fabs(x) < 9007199254740992.0)
        return QString::number(qint64(x));
    return QString::number(x, 'g', 15);
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i]))
            return true;
    return false;
}

bool wantArgs(sqlite3_context *ctx, const char *name, int argc, int lo, int hi)
{
    // RegisterFunctions() registers the functions for a free number of arguments, so SQLite checks
    // no counts, and a function has to call this before it reads argv.
    if (argc >= lo && argc <= hi)
        return true;
    resultError(ctx, QStringLiteral("%1: wrong number of arguments").arg(QLatin1String(name)));
    return false;
}


void fnLCase(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "LCase", argc, 1, 1))
        return;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // A text of ASCII characters only (the usual number or code a duplicate check compares row by row) is
    // lowered byte by byte, which is what toLower does to those characters; any other goes through QString.
    const auto *bytes = sqlite3_value_text(argv[0]);
    // Asked after sqlite3_value_text(), so it is the length of the UTF-8 form that the loop walks
    // through.
    const int size = sqlite3_value_bytes(argv[0]);
    // Up to 128 bytes stay on the stack, which spares an allocation for short values.
    QVarLengthArray<char, 128> lowered(size);
    for (int i = 0; i < size; ++i) {
        const unsigned char c = bytes[i];
        // The first byte outside ASCII drops the work done so far and starts again on the whole
        // value, because such a letter takes several bytes and cannot be lowered one byte at a
        // time.
        if (c >= 0x80)
            return resultText(ctx, text(argv[0]).toLower());
        lowered[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    sqlite3_result_text(ctx, lowered.data(), size, SQLITE_TRANSIENT);
}

void fnUCase(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "UCase", argc, 1, 1))
        return;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // Goes through QString, so letters beyond ASCII are raised too, which SQLite's own upper()
    // leaves alone by default.
    resultText(ctx, text(argv[0]).toUpper());
}

// Trim, LTrim, RTrim remove blanks only, as Access does.
template <int Side>
void fnTrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "Trim", argc, 1, 1))
        return;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    QString s = text(argv[0]);
    qsizetype b = 0, e = s.size();
    // Side is 0 for both ends, -1 for the left and 1 for the right, so 0 passes both tests. The
    // bounds on b and e stop a text made of blanks at the empty text.
    if (Side <= 0)
        while (b < e && s[b] == u' ')
            ++b;
    if (Side >= 0)
        while (e > b && s[e - 1] == u' ')
            --e;
    resultText(ctx, s.mid(b, e - b));
}

void fnMid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "Mid", argc, 2, 3))
        return;
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const qint64 start = sqlite3_value_int64(argv[1]);
    // -1 stands for no length given, which QString::mid() reads as "to the end".
    const qint64 len = argc == 3 ? sqlite3_value_int64(argv[2]) : -1;
    if (start < 1 || (argc == 3 && len < 0))
        return resultError(ctx, QStringLiteral("Mid: invalid start or length"));
    const QString s = text(argv[0]);
    // Mid counts from 1 and QString from 0: Mid('abcdef', 3, 2) takes mid(2, 2), which is cd. A
    // start behind the end gives an empty text and no error.
    resultText(ctx, start > s.size() ? QString() : s.mid(start - 1, len));
}

// One body serves both functions. They are registered as AccLeft and AccRight, while the messages
// use Left and Right as the Access statement has them. A length beyond the text gives the whole
// text, and a negative one is an error.
template <bool FromLeft>
void fnLeftRight(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, FromLeft ? "Left" : "Right", argc, 2, 2))
        return;
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return resultError(ctx, QStringLiteral("%1: invalid length").arg(FromLeft ? "Left" : "Right"));
    const QString s = text(argv[0]);
    resultText(ctx, FromLeft ? s.left(n) : s.right(n));
}

void fnLen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "Len", argc, 1, 1))
        return;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // Counts UTF-16 units, so a character outside the 16-bit range counts as two. A number is
    // measured by its text: Len(123) is 3.
    sqlite3_result_int64(ctx, text(argv[0]).size());
}

void fnAsc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "Asc", argc, 1, 1))
        return;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QString s = text(argv[0]);
    // An empty text has no first character to read, so s[0] below must not be reached.
    if (s.isEmpty())
        return resultError(ctx, QStringLiteral("Asc: empty text"));
    sqlite3_result_int(ctx, s[0].unicode());
}

void fnChr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "Chr", argc, 1, 1))
        return;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const qint64 code = sqlite3_value_int64(argv[0]);
    // A QChar holds 16 bits, and the cast below would cut a larger code down to a different
    // character.
    if (code < 0 || code > 0xFFFF)
        return resultError(ctx, QStringLiteral("Chr: invalid character code"));
    resultText(ctx, QString(QChar(char16_t(code))));
}

// InStr([start,] text, find): 1-based position, 0 when not found.
void fnInStr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "InStr", argc, 2, 3))
        return;
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const qint64 start = argc == 3 ? sqlite3_value_int64(argv[0]) : 1;
    if (start < 1)
        return resultError(ctx, QStringLiteral("InStr: invalid start"));
    // Counting from the end of argv finds the text and the search text in the same way with or
    // without a start position.
    const QString s = text(argv[argc - 2]);
    const QString find = text(argv[argc - 1]);
    // start may be one past the end, where an empty search text still matches. InStr(3, 'banana',
    // 'a') searches from index 2, finds index 3 and gives 4. A miss is -1 + 1 = 0.
    if (start > s.size() + 1)
        return sqlite3_result_int(ctx, 0);
    sqlite3_result_int64(ctx, s.indexOf(find, start - 1) + 1);
}

// The truth of a condition: numbers other than 0, and the texts "true"/"false" or numbers as text.
int truth(sqlite3_value *v, bool *ok)
{
    *ok = true;
    // NULL counts as false and leaves ok true. ok becomes false when a value read as text is
    // neither true nor false nor a number, and fnIIf turns that into an error.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v) != 0;
    case SQLITE_FLOAT:
        return sqlite3_value_double(v) != 0.0;
    default: {
        const QString s = text(v).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
        const double d = s.toDouble(ok);
        return *ok && d != 0.0;
    }
    }
}

void fnIIf(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "IIf", argc, 3, 3))
        return;
    bool ok = false;
    const int c = truth(argv[0], &ok);
    if (!ok)
        return resultError(ctx, QStringLiteral("IIf: the condition is not a yes/no value"));
    // The chosen argument is passed on with its own type. SQLite has evaluated both before the
    // call, so an error in the one not chosen still ends the statement.
    sqlite3_result_value(ctx, argv[c ? 1 : 2]);
}

void fnIsNull(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "IsNull", argc, 1, 1))
        return;
    sqlite3_result_int(ctx, isNull(argv[0]) ? 1 : 0);
}

void fnNz(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "Nz", argc, 1, 2))
        return;
    // A value that is not NULL goes back unchanged, type included. With one argument NULL becomes
    // an empty text, even where the column holds numbers.
    if (!isNull(argv[0]))
        return sqlite3_result_value(ctx, argv[0]);
    if (argc == 2)
        return sqlite3_result_value(ctx, argv[1]);
    resultText(ctx, QString());
}

// Val: the number at the start of a text, blanks ignored; 0 when there is none.
void fnVal(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "Val", argc, 1, 1))
        return;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    QString s = text(argv[0]);
    s.remove(u' ').remove(u'\t');
    // Matches from the start and stops where the number ends: "12.5kg" gives 12.5, "1 2 3" gives
    // 123 once the blanks are gone, and "3e" gives 3, since an exponent needs digits.
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const auto m = re.match(s);
    sqlite3_result_double(ctx, m.hasMatch() ? m.captured(0).toDouble() : 0.0);
}

// Str: a number as text with a leading blank for positive numbers.
void fnStr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "Str", argc, 1, 1))
        return;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const double x = sqlite3_value_double(argv[0]);
    // Zero gets the blank as well. Str(12.0) is " 12" and Str(-3) is "-3".
    resultText(ctx, (x >= 0 ? QStringLiteral(" ") : QString()) + numberText(x));
}

// Format(value, format) for date formats: yyyy yy mmmm mmm mm m dd d hh h nn n ss s, "mm" after an hour meaning
// minutes, and the separators / - : . and blank.
void fnFormat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "Format", argc, 1, 2))
        return;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // Without a format the value is given back as text, and it need not be a date.
    if (argc == 1 || isNull(argv[1]))
        return resultText(ctx, text(argv[0]));
    const QString fmt = text(argv[1]);
    const QDateTime dt = SqlDialect::ParseStoredDateTime(text(argv[0]));
    if (!dt.isValid())
        return resultError(ctx, QStringLiteral("Format: '%1' is not a date").arg(text(argv[0])));
    QString out;
    bool afterHour = false;
    // Traced with "dd/mm/yyyy hh:mm" and 2024-03-05 14:07: runs of the same letter are taken one
    // after the other, the first mm gives the month 03, the mm behind "hh:" gives the minutes 07,
    // and the result is 05/03/2024 14:07.
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt[i].toLower();
        qsizetype run = 1;
        while (i + run < fmt.size() && fmt[i + run].toLower() == c)
            ++run;
        const QDate d = dt.date();
        const QTime t = dt.time();
        auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, u'0'); };
        if (c == u'y' && (run == 4 || run == 2)) {
            out += run == 4 ? pad(d.year(), 4) : pad(d.year() % 100, 2);
        } else if (c == u'm' && run <= 4) {
            // Month names below come from the C locale, so they are English whatever language the
            // system uses.
            if (afterHour && run <= 2)
                out += run == 2 ? pad(t.minute(), 2) : QString::number(t.minute());
            else if (run == 4)
                out += QLocale::c().monthName(d.month());
            else if (run == 3)
                out += QLocale::c().monthName(d.month(), QLocale::ShortFormat);
            else
                out += run == 2 ? pad(d.month(), 2) : QString::number(d.month());
        } else if (c == u'd' && run <= 2) {
            out += run == 2 ? pad(d.day(), 2) : QString::number(d.day());
        } else if (c == u'h' && run <= 2) {
            out += run == 2 ? pad(t.hour(), 2) : QString::number(t.hour());
        } else if (c == u'n' && run <= 2) {
            out += run == 2 ? pad(t.minute(), 2) : QString::number(t.minute());
        } else if (c == u's' && run <= 2) {
            out += run == 2 ? pad(t.second(), 2) : QString::number(t.second());
        } else if (c == u'/' || c == u'-' || c == u':' || c == u'.' || c == u' ') {
            out += QString(run, fmt[i]);
        } else {
            // Runs of another length, such as yyy, and letters outside the list end here; passing
            // them through would leave letters of the format in the result.
            return resultError(ctx, QStringLiteral("Format: cannot translate the format '%1'").arg(fmt));
        }
        // An hour turns the flag on, ":" and a blank keep it, and other parts turn it off. In
        // "hh:mm mm" the first mm is therefore the minutes and the second the month.
        afterHour = c == u'h' || (afterHour && (c == u':' || c == u' '));
        i += run;
    }
    resultText(ctx, out);
}

// A value as text for "&": NULL gives "", whole numbers have no decimal part.
void fnKxText(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "KxText", argc, 1, 1))
        return;
    // SQLite would join 5.0 as "5.0", and numberText() makes it "5". Integers and texts go back
    // unchanged, since "||" already writes them as wanted.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return resultText(ctx, QString());
    case SQLITE_FLOAT:
        return resultText(ctx, numberText(sqlite3_value_double(argv[0])));
    default:
        return sqlite3_result_value(ctx, argv[0]);
    }
}

void fnNow(sqlite3_context *ctx, int argc, sqlite3_value **)
{
    if (!wantArgs(ctx, "Now", argc, 0, 0))
        return;
    // The layout is the one ParseStoredDateTime() tries first and the one IsoDateTime() writes, so
    // the result sorts and compares as text with values in that form.
    resultText(ctx, Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void fnDate(sqlite3_context *ctx, int argc, sqlite3_value **)
{
    if (!wantArgs(ctx, "Date", argc, 0, 0))
        return;
    resultText(ctx, Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
}

void fnTime(sqlite3_context *ctx, int argc, sqlite3_value **)
{
    if (!wantArgs(ctx, "Time", argc, 0, 0))
        return;
    resultText(ctx, Clock::time().toString(QStringLiteral("HH:mm:ss")));
}

void fnDateValue(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "DateValue", argc, 1, 1))
        return;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QDateTime dt = SqlDialect::ParseStoredDateTime(text(argv[0]));
    // An unreadable date is an error here, while KxDays gives NULL for it.
    if (!dt.isValid())
        return resultError(ctx, QStringLiteral("DateValue: '%1' is not a date").arg(text(argv[0])));
    resultText(ctx, dt.date().toString(QStringLiteral("yyyy-MM-dd")));
}

// Days (with the time as a fraction) of a stored date-time; used for date differences.
void fnKxDays(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (!wantArgs(ctx, "KxDays", argc, 1, 1))
        return;
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const QDateTime dt = SqlDialect::ParseStoredDateTime(text(argv[0]));
    if (!dt.isValid())
        return sqlite3_result_null(ctx);
    // The whole part is the Julian day number and the fraction the time of day, 18:00 being 0.75.
    // From 1 March 18:00 to 2 March 06:00 the difference is 1 + 0.25 - 0.75 = 0.5.
    const double days = double(dt.date().toJulianDay()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    sqlite3_result_double(ctx, days);
}

} // namespace

// Functions belong to one connection, so a new handle needs its own call before translated
// statements run on it. False means a null handle or a function that SQLite refused; those
// registered before it stay in place.
bool SqlDialect::RegisterFunctions(sqlite3 *handle)
{
    if (!handle)
        return false;
    using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);
    struct Def { const char *name; Fn fn; bool deterministic; };
    // Left, Right and IsNull stand under the Acc names that Translate() writes, and KxText and
    // KxDays are named in its output too. A name changed on one side has to be changed on the
    // other.
    static const Def defs[] = {
        {"LCase", fnLCase, true},       {"UCase", fnUCase, true},       {"Trim", fnTrim<0>, true},
        {"LTrim", fnTrim<-1>, true},    {"RTrim", fnTrim<1>, true},     {"Mid", fnMid, true},
        {"AccLeft", fnLeftRight<true>, true}, {"AccRight", fnLeftRight<false>, true},
        {"Len", fnLen, true},           {"Asc", fnAsc, true},           {"Chr", fnChr, true},
        {"InStr", fnInStr, true},       {"IIf", fnIIf, true},           {"AccIsNull", fnIsNull, true},
        {"Nz", fnNz, true},             {"Val", fnVal, true},           {"Str", fnStr, true},
        {"Format", fnFormat, true},     {"DateValue", fnDateValue, true}, {"KxDays", fnKxDays, true},
        {"KxText", fnKxText, true},
        {"Now", fnNow, false},          {"Date", fnDate, false},        {"Time", fnTime, false},
    };
    for (const Def &d : defs) {
        // The deterministic flag tells SQLite that equal arguments give equal results, which lets
        // it reuse a result and allows the function in an index. Now, Date and Time read the clock
        // and must go without it.
        const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        // nArg -1: every arity goes to our function, so SQLite's built-ins of the same name are not reached.
        if (sqlite3_create_function_v2(handle, d.name, -1, flags, nullptr, d.fn, nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

// Date-time text as stored (ISO) or as older rows hold it ("dd/MM/yyyy").
QDateTime SqlDialect::ParseStoredDateTime(const QString &raw)
{
    const QString s = raw.trimmed();
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                                          "yyyy-MM-dd HH:mm", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm"};
    for (const char *f : formats) {
        // The formats are tried in turn, and the first that fits the whole text wins. Slashed
        // dates are read day first here, so a stored 05/03/2024 is 5 March, whereas dateLiteral()
        // reads #05/03/2024# as 3 May.
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    // A date alone becomes midnight of that day. The last format also takes days and months of one
    // digit, as in 5/3/2024.
    for (const char *f : {"yyyy-MM-dd", "dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    // An invalid QDateTime says that no format fitted, so callers must test isValid() before using
    // the result.
    return {};
}

QString SqlDialect::StartsWithPattern(const QString &prefix)
{
    QString escaped;
    for (const QChar c : prefix) {
        // Wildcards in the prefix must match themselves: 50%_a becomes 50\%\_a%. The backslash is
        // escaped too, or it would act on the character behind it. SQLite has no escape character
        // by default, so the LIKE that uses the pattern must name the backslash with ESCAPE.
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    // An empty prefix gives "%" alone, which matches every text but not NULL.
    return escaped + u'%';
}
