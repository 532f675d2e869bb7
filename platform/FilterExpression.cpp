/*
 * Turns the filter text into a tree of Nodes once and then tests rows against that tree. The
 * constructor runs tokenize, then Parser, which builds And, Or and Not nodes above Compare leaves;
 * blank text leaves no tree, and every row passes. Bind must come before Matches, since it stores
 * in the leaves the column index that eval hands to the caller's value function. Syntax errors
 * surface in the constructor, unknown fields in Bind, and both are raised as Exception.
 */
#include "platform/FilterExpression.h"

#include "platform/Exception.h"
#include "platform/ValueText.h"

struct FilterExpression::Node
{
    enum class Kind { And, Or, Not, Compare };
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

    Kind kind = Kind::Compare;
    std::unique_ptr<Node> left, right; // Not uses left only

    // Compare
    QString field;
    // Index into the row's columns, set by Bind; -1 means not bound, and eval refuses it.
    int column = -1;
    Op op = Op::Eq;
    // Chosen by the constant in the filter, not by the column: a number fills number and leaves
    // text empty, a quoted text does the reverse.
    bool numeric = false;
    double number = 0.0;
    QString text;
    bool prefix = false; // text ended in "*" and op is = or <>

    // Copies the whole subtree, column bindings included, so a copy of a bound filter can be
    // matched without another Bind.
    std::unique_ptr<Node> clone() const
    {
        auto n = std::make_unique<Node>(*this, 0);
        if (left)
            n->left = left->clone();
        if (right)
            n->right = right->clone();
        return n;
    }

    Node() = default;
    // Copies the node's own fields, not its children.
    Node(const Node &o, int)
        : kind(o.kind), field(o.field), column(o.column), op(o.op), numeric(o.numeric), number(o.number), text(o.text),
          prefix(o.prefix)
    {
    }
};

namespace {

using Node = FilterExpression::Node;

// pos counts from 0 and the message from 1, so an error at the first character is reported as
// position 1.
[[noreturn]] void fail(const QString &what, int pos)
{
    throw Exception(QStringLiteral("Filter expression: %1 at position %2").arg(what).arg(pos + 1));
}

struct Token
{
    enum class Type { End, Name, Text, Number, Op, LParen, RParen };
    Type type = Type::End;
    QString text;    // name, text constant, operator
    double number = 0.0;
    // Keeps [and] or [not] usable as field names, since isKeyword passes over bracketed tokens.
    bool bracketed = false;
    int pos = 0;
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'.';
}

// Splits the text in one pass and closes the list with an End token placed just past the text, so
// that the parser can look at the current token without a bounds check.
QVector<Token> tokenize(const QString &s)
{
    QVector<Token> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c == u'(' || c == u')') {
            t.type = c == u'(' ? Token::Type::LParen : Token::Type::RParen;
            ++i;
        } else if (c == u'\'' || c == u'"') {
            t.type = Token::Type::Text;
            ++i;
            bool closed = false;
            // A doubled quote adds one quote and goes on, a single one ends the text, so 'it''s'
            // yields it's. The other kind of quote is an ordinary character here.
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) { // a doubled quote is one quote
                        t.text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.text += s[i++];
            }
            if (!closed)
                fail(QStringLiteral("the text has no closing quote"), t.pos);
        } else if (c == u'[') {
            t.type = Token::Type::Name;
            t.bracketed = true;
            const int close = int(s.indexOf(u']', i + 1));
            if (close < 0)
                fail(QStringLiteral("the field name has no closing \"]\""), t.pos);
            t.text = s.mid(i + 1, close - i - 1).trimmed();
            if (t.text.isEmpty())
                fail(QStringLiteral("an empty field name"), t.pos);
            i = close + 1;
        } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!') {
            t.type = Token::Type::Op;
            const QString two = s.mid(i, 2);
            if (two == u"<>" || two == u"<=" || two == u">=" || two == u"!=") {
                t.text = two;
                i += 2;
            } else if (c == u'!') {
                fail(QStringLiteral("unexpected \"!\""), i);
            } else {
                t.text = c;
                ++i;
            }
        } else if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && i + 1 < n && (s[i + 1].isDigit() || s[i + 1] == u'.'))) {
            // Tested before names because digits and "." are name characters too: a field called
            // 2nd has to be written [2nd]. A sign belongs to the number only when a digit or "."
            // follows.
            t.type = Token::Type::Number;
            int j = i + 1;
            while (j < n && (s[j].isDigit() || s[j] == u'.'))
                ++j;
            bool ok = false;
            t.number = s.mid(i, j - i).toDouble(&ok);
            if (!ok || (j < n && isNameChar(s[j])))
                fail(QStringLiteral("\"%1\" is not a number").arg(s.mid(i, j - i + (j < n ? 1 : 0))), i);
            i = j;
        } else if (isNameChar(c)) {
            t.type = Token::Type::Name;
            int j = i;
            while (j < n && isNameChar(s[j]))
                ++j;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            fail(QStringLiteral("unexpected \"%1\"").arg(c), i);
        }
        out.append(t);
    }
    Token end;
    end.pos = n;
    out.append(end);
    return out;
}

// Recursive descent with one method per level, so that OR binds loosest and NOT tightest: a=1 or
// b=2 and c=3 becomes Or(a, And(b, c)). It holds only a reference to the tokens, which must
// outlive it.
class Parser
{
public:
    explicit Parser(const QVector<Token> &tokens) : m_t(tokens) {}

    std::unique_ptr<Node> parse()
    {
        auto root = expression();
        if (cur().type != Token::Type::End)
            fail(QStringLiteral("unexpected \"%1\"").arg(describe(cur())), cur().pos);
        return root;
    }

private:
    // m_i moves only past tokens already seen to be something other than End, so it stays inside
    // the list.
    const Token &cur() const { return m_t[m_i]; }

    bool isKeyword(const Token &t, const char *word) const
    {
        return t.type == Token::Type::Name && !t.bracketed && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    static QString describe(const Token &t)
    {
        switch (t.type) {
        case Token::Type::Text: return QStringLiteral("'%1'").arg(t.text);
        case Token::Type::Number: return QString::number(t.number, 'g', 15);
        case Token::Type::LParen: return QStringLiteral("(");
        case Token::Type::RParen: return QStringLiteral(")");
        case Token::Type::End: return QString();
        default: return t.text;
        }
    }

    std::unique_ptr<Node> binary(Node::Kind kind, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    std::unique_ptr<Node> expression()
    {
        auto l = term();
        while (isKeyword(cur(), "or")) {
            ++m_i;
            l = binary(Node::Kind::Or, std::move(l), term());
        }
        return l;
    }

    std::unique_ptr<Node> term()
    {
        auto l = factor();
        while (isKeyword(cur(), "and")) {
            ++m_i;
            l = binary(Node::Kind::And, std::move(l), factor());
        }
        return l;
    }

    std::unique_ptr<Node> factor()
    {
        if (isKeyword(cur(), "not")) {
            ++m_i;
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Not;
            // Calls factor and not expression, so NOT covers a single comparison or parenthesis:
            // not a=1 and b=2 is And(Not(a), b).
            n->left = factor();
            return n;
        }
        if (cur().type == Token::Type::LParen) {
            ++m_i;
            auto inner = expression();
            if (cur().type != Token::Type::RParen)
                fail(QStringLiteral("\")\" expected"), cur().pos);
            ++m_i;
            return inner;
        }
        return comparison();
    }

    std::unique_ptr<Node> comparison()
    {
        const Token &f = cur();
        // An unbracketed keyword here means that an operand is missing, as in a=1 and or b=2;
        // without the test it would be taken for a field.
        if (f.type != Token::Type::Name || isKeyword(f, "and") || isKeyword(f, "or"))
            fail(QStringLiteral("a field name expected"), f.pos);
        auto n = std::make_unique<Node>();
        n->field = f.text;
        ++m_i;
        const Token &o = cur();
        if (o.type != Token::Type::Op)
            fail(QStringLiteral("a comparison (=, <>, <, <=, >, >=) expected after %1").arg(n->field), o.pos);
        if (o.text == u"=")
            n->op = Node::Op::Eq;
        else if (o.text == u"<>" || o.text == u"!=")
            n->op = Node::Op::Ne;
        else if (o.text == u"<")
            n->op = Node::Op::Lt;
        else if (o.text == u"<=")
            n->op = Node::Op::Le;
        else if (o.text == u">")
            n->op = Node::Op::Gt;
        else
            n->op = Node::Op::Ge;
        ++m_i;
        const Token &v = cur();
        if (v.type == Token::Type::Number) {
            n->numeric = true;
            n->number = v.number;
        } else if (v.type == Token::Type::Text) {
            n->text = v.text;
            // The star is a wildcard only for = and <>: name='Ab*' stores Ab with prefix set,
            // while name>'Ab*' compares with the star included.
            if ((n->op == Node::Op::Eq || n->op == Node::Op::Ne) && n->text.endsWith(u'*')) {
                n->prefix = true;
                n->text.chop(1);
            }
        } else {
            fail(QStringLiteral("a quoted text or a number expected after %1 %2").arg(n->field, o.text), v.pos);
        }
        ++m_i;
        return n;
    }

    const QVector<Token> &m_t;
    int m_i = 0;
};

bool ordered(Node::Op op, int c)
{
    switch (op) {
    case Node::Op::Eq: return c == 0;
    case Node::Op::Ne: return c != 0;
    case Node::Op::Lt: return c < 0;
    case Node::Op::Le: return c <= 0;
    case Node::Op::Gt: return c > 0;
    case Node::Op::Ge: return c >= 0;
    }
    return false;
}

bool compare(const Node &n, const QVariant &value, Qt::CaseSensitivity cs)
{
    if (n.numeric) {
        bool ok = ValueText::IsNumeric(value);
        const double d = ok ? value.toDouble() : ValueText::Text(value).trimmed().toDouble(&ok);
        if (!ok)
            return n.op == Node::Op::Ne;
        return ordered(n.op, d < n.number ? -1 : (d > n.number ? 1 : 0));
    }
    const QString s = ValueText::Text(value);
    // Comparing with op == Eq turns the test round for <>: a value that starts with the prefix
    // gives true == true for =, and true == false for <>.
    if (n.prefix)
        return s.startsWith(n.text, cs) == (n.op == Node::Op::Eq);
    return ordered(n.op, s.compare(n.text, cs));
}

// And and Or stop as soon as the left side decides, so value may not be called for every leaf, and
// an unbound leaf raises only when it is reached.
bool eval(const Node &n, const std::function<QVariant(int)> &value, Qt::CaseSensitivity cs)
{
    switch (n.kind) {
    case Node::Kind::And: return eval(*n.left, value, cs) && eval(*n.right, value, cs);
    case Node::Kind::Or: return eval(*n.left, value, cs) || eval(*n.right, value, cs);
    case Node::Kind::Not: return !eval(*n.left, value, cs);
    case Node::Kind::Compare:
        if (n.column < 0)
            throw Exception(QStringLiteral("Filter expression: field %1 is not bound to a column").arg(n.field));
        return compare(n, value(n.column), cs);
    }
    return false;
}

// Visits the Compare leaves from left to right, the order they were written in. The null test
// covers an empty filter as well as the missing right child of Not.
template<typename F>
void forEachCompare(Node *n, F &&f)
{
    if (!n)
        return;
    if (n->kind == Node::Kind::Compare) {
        f(*n);
        return;
    }
    forEachCompare(n->left.get(), f);
    forEachCompare(n->right.get(), f);
}

} // namespace

FilterExpression::FilterExpression(const QString &text) : m_text(text)
{
    if (text.trimmed().isEmpty())
        return;
    const QVector<Token> tokens = tokenize(text);
    m_root = Parser(tokens).parse();
}

// Defined here and not in the header, where Node is still incomplete and unique_ptr could not
// delete it.
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;

FilterExpression::FilterExpression(const FilterExpression &other)
    : m_text(other.m_text), m_root(other.m_root ? other.m_root->clone() : nullptr)
{
}

FilterExpression &FilterExpression::operator=(const FilterExpression &other)
{
    if (this != &other) {
        m_text = other.m_text;
        m_root = other.m_root ? other.m_root->clone() : nullptr;
    }
    return *this;
}

QStringList FilterExpression::FieldNames() const
{
    QStringList names;
    forEachCompare(m_root.get(), [&](Node &n) {
        if (!names.contains(n.field, Qt::CaseInsensitive))
            names.append(n.field);
    });
    return names;
}

void FilterExpression::Bind(const QStringList &columnNames)
{
    forEachCompare(m_root.get(), [&](Node &n) {
        // Clears an earlier binding first, so a field that is missing now does not keep its old
        // column when the exception is raised. Of several columns with one name, the first is
        // taken.
        n.column = -1;
        for (int i = 0; i < columnNames.size(); ++i)
            if (columnNames[i].compare(n.field, Qt::CaseInsensitive) == 0) {
                n.column = i;
                break;
            }
        if (n.column < 0)
            throw Exception(QStringLiteral("Filter expression: field %1 not found").arg(n.field));
    });
}

bool FilterExpression::Matches(const std::function<QVariant(int)> &value, bool caseInsensitive) const
{
    if (!m_root)
        return true;
    return eval(*m_root, value, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool FilterExpression::Matches(const QVector<QVariant> &row, bool caseInsensitive) const
{
    // A row too short for a bound column reads as NULL there instead of being indexed out of
    // range.
    return Matches([&row](int c) { return c < row.size() ? row[c] : QVariant(); }, caseInsensitive);
}
