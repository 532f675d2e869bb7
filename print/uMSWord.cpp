#include "print/uMSWord.h"

#include "docstore/uStoreData.h"
#include "expr/EvalNumbers.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "platform/Archiver.h"
#include "platform/DecimalText.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Launcher.h"
#include "platform/PrintSpool.h"
#include "platform/TQuery.h"
#include "print/PrintFiles.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

namespace {

using Number = EvalNumbers::Decimal;

const QString WordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString DefaultConvertCommand = QStringLiteral("soffice --headless --convert-to pdf");
const QString DefaultPdfCommand = QStringLiteral("lp");

const QRegularExpression &PlaceholderPattern()
{
    static const QRegularExpression pattern(QStringLiteral("~#?\\w+"));
    return pattern;
}

// ---- The document tree

QDomElement FirstParagraphIn(const QDomNode &node)
{
    if (node.isElement() && node.toElement().tagName() == u"w:p")
        return node.toElement();
    for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
        if (QDomElement p = FirstParagraphIn(c); !p.isNull())
            return p;
    return {};
}

// The paragraph after from in document order, within root.
QDomElement NextParagraph(QDomNode from, const QDomNode &root)
{
    QDomNode node = from;
    while (!node.isNull() && node != root) {
        while (node.nextSibling().isNull()) {
            node = node.parentNode();
            if (node.isNull() || node == root)
                return {};
        }
        node = node.nextSibling();
        if (QDomElement p = FirstParagraphIn(node); !p.isNull())
            return p;
    }
    return {};
}

QDomElement Ancestor(const QDomNode &node, const QString &tag)
{
    for (QDomNode n = node.parentNode(); !n.isNull(); n = n.parentNode())
        if (n.isElement() && n.toElement().tagName() == tag)
            return n.toElement();
    return {};
}

QList<QDomElement> Children(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> out;
    for (QDomElement c = parent.firstChildElement(tag); !c.isNull(); c = c.nextSiblingElement(tag))
        out << c;
    return out;
}

QList<QDomElement> Descendants(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> out;
    const QDomNodeList list = parent.elementsByTagName(tag);
    for (int i = 0; i < list.size(); ++i)
        out << list.at(i).toElement();
    return out;
}

QString ParagraphText(const QDomElement &p)
{
    QString text;
    for (const QDomElement &t : Descendants(p, QStringLiteral("w:t")))
        text += t.text();
    return text;
}

void SetText(QDomElement t, const QString &text)
{
    while (!t.firstChild().isNull())
        t.removeChild(t.firstChild());
    t.appendChild(t.ownerDocument().createTextNode(text));
    t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
}

// Replaces [start, end) of the paragraph's joined text with value, in the first run of that stretch.
void ReplaceText(QDomElement p, int start, int end, const QString &value)
{
    int offset = 0;
    bool placed = false;
    for (QDomElement t : Descendants(p, QStringLiteral("w:t"))) {
        const QString text = t.text();
        const int from = offset, to = offset + int(text.size());
        offset = to;
        if (to <= start || from >= end)
            continue;
        const int a = std::max(start, from) - from;
        const int b = std::min(end, to) - from;
        if (!placed) {
            SetText(t, text.left(a) + value + text.mid(b));
            placed = true;
        } else {
            SetText(t, text.left(a) + text.mid(b));
        }
    }
}

QString CellText(const QDomElement &tc)
{
    QStringList parts;
    for (const QDomElement &p : Children(tc, QStringLiteral("w:p")))
        parts << ParagraphText(p);
    return parts.join(QLatin1Char('\n'));
}

// The cell holds text alone, in its first paragraph's first run (whose formatting it keeps).
void SetCellText(QDomElement tc, const QString &text)
{
    QList<QDomElement> paragraphs = Children(tc, QStringLiteral("w:p"));
    QDomDocument doc = tc.ownerDocument();
    if (paragraphs.isEmpty()) {
        paragraphs << doc.createElement(QStringLiteral("w:p"));
        tc.appendChild(paragraphs.first());
    }
    for (qsizetype i = 1; i < paragraphs.size(); ++i)
        tc.removeChild(paragraphs[i]);
    QDomElement p = paragraphs.first();
    QList<QDomElement> runs = Descendants(p, QStringLiteral("w:r"));
    if (runs.isEmpty()) {
        runs << doc.createElement(QStringLiteral("w:r"));
        p.appendChild(runs.first());
    }
    for (qsizetype i = 1; i < runs.size(); ++i)
        runs[i].parentNode().removeChild(runs[i]);
    QDomElement r = runs.first();
    QList<QDomElement> texts = Children(r, QStringLiteral("w:t"));
    for (qsizetype i = 1; i < texts.size(); ++i)
        r.removeChild(texts[i]);
    QDomElement t = texts.isEmpty() ? r.appendChild(doc.createElement(QStringLiteral("w:t"))).toElement() : texts.first();
    SetText(t, text);
}

QDomElement Cell(const QDomElement &table, int row, int column)
{
    const QList<QDomElement> rows = Children(table, QStringLiteral("w:tr"));
    if (row < 1 || row > rows.size())
        return {};
    const QList<QDomElement> cells = Children(rows[row - 1], QStringLiteral("w:tc"));
    return column >= 1 && column <= cells.size() ? cells[column - 1] : QDomElement();
}

int RowIndex(const QDomElement &table, const QDomElement &row)
{
    const QList<QDomElement> rows = Children(table, QStringLiteral("w:tr"));
    const qsizetype i = rows.indexOf(row);
    return i < 0 ? 0 : int(i) + 1;
}

QDomElement BodyChild(const QDomNode &node, const QDomElement &body)
{
    QDomNode n = node;
    while (!n.isNull() && n.parentNode() != body)
        n = n.parentNode();
    return n.toElement();
}

// A stored name of the package as a file of ours: relative, without "..", "\" or a leading "-".
bool SafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'-') || name.contains(u'\\') || name.contains(u':'))
        return false;
    for (const QString &part : name.split(u'/'))
        if (part == u"..")
            return false;
    return true;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Unable to write %1").arg(QDir::toNativeSeparators(path)));
}

QString ConnectionText()
{
    return QString::number(qint64(Current().ConnectNo));
}

} // namespace

// ---- The filling of one document

class TMSWord::Filler
{
public:
    Filler(TMSWord &word, QDomDocument &doc) : w(word), m_doc(doc)
    {
        m_body = doc.documentElement().firstChildElement(QStringLiteral("w:body"));
        if (m_body.isNull())
            throw Exception(QStringLiteral("The template has no document body"));
        for (QDomNode n = m_body.firstChild(); !n.isNull(); n = n.nextSibling())
            if (n.isElement() && n.toElement().tagName() == u"w:sectPr")
                m_sectPr = n.toElement();
            else
                m_template << n.cloneNode(true);
        const QString grid = w.Variable(QStringLiteral("GridTables"));
        m_gridTables = QLatin1Char(',') + grid + QLatin1Char(',');
        if (!w.Variable(QStringLiteral("FixTableSize")).isEmpty())
            w.TraceLine(QStringLiteral("FixTableSize is not used: tables keep their rows"));
    }

    void Run(bool autoGrow)
    {
        if (autoGrow) {
            w.TraceLine(QStringLiteral("# 3#Replacing fields - Autogrow"));
            FillAutoGrow();
        } else {
            w.TraceLine(QStringLiteral("# 3#Replacing fields"));
            FillFixed();
        }
    }

private:
    struct Match
    {
        QDomElement p;
        int start = 0, end = 0;
        QString name;   // without the tilde, lower-cased
    };

    // The next placeholder from position pos of paragraph p on, within root.
    bool FindNext(QDomElement &p, int &pos, Match &m, const QDomNode &root) const
    {
        while (!p.isNull()) {
            const QRegularExpressionMatch found = PlaceholderPattern().match(ParagraphText(p), pos);
            if (found.hasMatch()) {
                m.p = p;
                m.start = int(found.capturedStart());
                m.end = int(found.capturedEnd());
                m.name = found.captured().mid(1).trimmed().toLower();
                return true;
            }
            p = NextParagraph(p, root);
            pos = 0;
        }
        return false;
    }

    bool IsTableField(const QDomElement &p, const QString &name)
    {
        const QDomElement table = Ancestor(p, QStringLiteral("w:tbl"));
        if (table.isNull())
            return false;
        const QString setting = w.Variable(name + QStringLiteral("tablefield"));
        if (!setting.isEmpty() && setting.toLower() != u"t")
            return false;
        if (m_gridTables == u",,")
            return true;
        if (table != m_lastCounted) {
            ++m_tableCounter;
            m_lastCounted = table;
        }
        return m_gridTables.contains(QLatin1Char(',') + QString::number(m_tableCounter) + QLatin1Char(','));
    }

    // The value of a placeholder; total tells a running total.
    QString ValueOf(const Match &m, bool &total)
    {
        total = m.name.startsWith(u'#');
        if (total) {
            const QString base = m.name.mid(1);
            return w.RunningTotal(base, w.UsedCount(base));
        }
        if (!w.m_registered.contains(m.name))
            return w.Variable(m.name);
        const int row = IsTableField(m.p, m.name) ? w.UsedCount(m.name) + 1 : 1;
        ++w.m_used[m.name];
        return w.GetFieldValue(m.name, row);
    }

    void Replace(const Match &m, const QString &value, QDomElement &p, int &pos)
    {
        ReplaceText(m.p, m.start, m.end, value);
        w.TraceLine(QStringLiteral("# 4#") + m.name + QStringLiteral(" = ") + value);
        p = m.p;
        pos = m.start + int(value.size());
    }

    int TotalUses() const
    {
        int n = 0;
        for (int used : w.m_used)
            n += used;
        return n;
    }

    void InsertBeforeEnd(const QDomNode &node)
    {
        if (m_sectPr.isNull())
            m_body.appendChild(node);
        else
            m_body.insertBefore(node, m_sectPr);
    }

    QDomElement PageBreak()
    {
        QDomElement p = m_doc.createElement(QStringLiteral("w:p"));
        QDomElement r = m_doc.createElement(QStringLiteral("w:r"));
        QDomElement br = m_doc.createElement(QStringLiteral("w:br"));
        br.setAttribute(QStringLiteral("w:type"), QStringLiteral("page"));
        r.appendChild(br);
        p.appendChild(r);
        return p;
    }

    void NextPageNumber()
    {
        ++m_page;
        w.AddField(QStringLiteral("pageno"), 1, 0, QString::number(m_page), QStringLiteral("c"));
    }

    // The template's body again after a page break; answers its first paragraph.
    QDomElement NewPage()
    {
        InsertBeforeEnd(PageBreak());
        QDomElement first;
        for (const QDomNode &n : m_template) {
            QDomNode copy = n.cloneNode(true);
            InsertBeforeEnd(copy);
            if (first.isNull())
                first = FirstParagraphIn(copy);
        }
        NextPageNumber();
        m_lastCounted = QDomElement();
        m_tableCounter = 0;
        m_footerStart = m_footerEnd = QDomElement();
        return first;
    }

    // The footer block of a page that is not the last: its tables go, its text is cleared.
    void ClearFooter()
    {
        if (m_footerStart.isNull() || m_footerEnd.isNull())
            return;
        QList<QDomNode> block;
        for (QDomNode n = m_footerStart; !n.isNull(); n = n.nextSibling()) {
            block << n;
            if (n == m_footerEnd)
                break;
        }
        for (QDomNode n : block) {
            QDomElement e = n.toElement();
            if (e.tagName() == u"w:tbl") {
                m_body.removeChild(e);
                continue;
            }
            for (QDomElement t : Descendants(e, QStringLiteral("w:t")))
                SetText(t, QString());
        }
    }

    void WriteTotalCaption(const QDomElement &p)
    {
        const int column = w.Variable(QStringLiteral("TotalCaptionColumn")).toInt();
        const QDomElement table = Ancestor(p, QStringLiteral("w:tbl"));
        if (column <= 0 || table.isNull())
            return;
        const int row = RowIndex(table, Ancestor(p, QStringLiteral("w:tr")));
        if (row == 0)
            return;
        if (row == 2) {
            const QString caption = w.Variable(QStringLiteral("bdcaption"));
            if (!caption.isEmpty())
                if (QDomElement c = Cell(table, row, column); !c.isNull())
                    SetCellText(c, caption);
            return;
        }
        const QString caption = w.Variable(QStringLiteral("cfcaption"));
        if (!caption.isEmpty() && !w.NoMoreData())
            if (QDomElement c = Cell(table, row, column); !c.isNull())
                SetCellText(c, caption);
    }

    // Page 1 has no brought-down total: the first data row moves up into its place.
    void ShiftFirstDataRow(QDomElement table)
    {
        const QList<QDomElement> rows = Children(table, QStringLiteral("w:tr"));
        if (rows.size() < 3)
            return;
        const QList<QDomElement> cells = Children(rows[1], QStringLiteral("w:tc"));
        for (int i = 1; i <= cells.size(); ++i) {
            SetCellText(cells[i - 1], QString());
            if (QDomElement below = Cell(table, 3, i); !below.isNull())
                SetCellText(cells[i - 1], CellText(below).trimmed());
        }
    }

    void FillFixed()
    {
        QDomElement p = FirstParagraphIn(m_body);
        int pos = 0;
        int usesAtPageStart = 0;
        bool previousTotal = false;
        QDomElement currentTable;
        Match m;
        while (true) {
            if (!FindNext(p, pos, m, m_body)) {
                // A page that placed nothing would repeat for ever.
                if (w.NoMoreData() || TotalUses() == usesAtPageStart)
                    return;
                ClearFooter();
                p = NewPage();
                pos = 0;
                usesAtPageStart = TotalUses();
                currentTable = QDomElement();
                continue;
            }
            if (m.name == u"footer")
                m_footerStart = BodyChild(m.p, m_body);
            else if (m.name == u"footerend")
                m_footerEnd = BodyChild(m.p, m_body);
            const QDomElement table = Ancestor(m.p, QStringLiteral("w:tbl"));
            if (!table.isNull() && table != currentTable) {
                currentTable = table;
                if (m_page == 1 && m.name.startsWith(u'#')) {
                    ShiftFirstDataRow(table);
                    p = FirstParagraphIn(table);
                    pos = 0;
                    continue;
                }
            }
            bool total = false;
            const QString value = ValueOf(m, total);
            Replace(m, value, p, pos);
            if (total) {
                if (!previousTotal)
                    WriteTotalCaption(m.p);
                previousTotal = true;
            } else {
                previousTotal = false;
            }
        }
    }

    // ---- Auto-grow

    // The body from the table on (or, with PageHeadTable, the whole body) as it stands, for continuation pages.
    void CopyTemplateTail(const QDomElement &table)
    {
        m_tail.clear();
        const QDomElement top = BodyChild(table, m_body);
        const bool whole = !w.Variable(QStringLiteral("PageHeadTable")).isEmpty();
        bool in = whole;
        m_tailTableIndex = -1;
        for (QDomNode n = m_body.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (n == top) {
                in = true;
                m_tailTableIndex = int(m_tail.size());
            }
            if (in && n != m_sectPr)
                m_tail << n.cloneNode(true);
        }
    }

    // The copied tail after the table and a page break; answers its first paragraph.
    QDomElement ContinuePage(const QDomElement &table)
    {
        --m_tableCounter;
        const int keep = w.Variable(QStringLiteral("PageHeadTable")).toInt();
        QDomNode after = BodyChild(table, m_body);
        // What follows the table is in the copy: it moves to the continuation page instead of printing twice.
        while (!after.nextSibling().isNull() && after.nextSibling() != m_sectPr)
            m_body.removeChild(after.nextSibling());
        QDomElement pageBreak = PageBreak();
        m_body.insertAfter(pageBreak, after);
        after = pageBreak;
        QDomElement first;
        int tables = 0;
        for (int i = 0; i < int(m_tail.size()); ++i) {
            QDomNode copy = m_tail[i].cloneNode(true);
            // Before the table, a page keeps only its heading table.
            if (keep > 0 && i < m_tailTableIndex && copy.toElement().tagName() == u"w:tbl" && ++tables != keep)
                continue;
            m_body.insertAfter(copy, after);
            after = copy;
            if (first.isNull())
                first = FirstParagraphIn(copy);
        }
        NextPageNumber();
        return first;
    }

    // Placeholders of one row, in order.
    QStringList RowNames(const QDomElement &row) const
    {
        QStringList names;
        for (const QDomElement &p : Descendants(row, QStringLiteral("w:p")))
            for (auto it = PlaceholderPattern().globalMatch(ParagraphText(p)); it.hasNext();)
                names << it.next().captured().mid(1).trimmed().toLower();
        return names;
    }

    void FillRow(QDomElement row, int n)
    {
        for (QDomElement p : Descendants(row, QStringLiteral("w:p"))) {
            int pos = 0;
            while (true) {
                const QRegularExpressionMatch found = PlaceholderPattern().match(ParagraphText(p), pos);
                if (!found.hasMatch())
                    break;
                const QString name = found.captured().mid(1).trimmed().toLower();
                const QString value = w.GetFieldValue(name, n);
                ++w.m_used[name];
                ReplaceText(p, int(found.capturedStart()), int(found.capturedEnd()), value);
                pos = int(found.capturedStart() + value.size());
            }
        }
    }

    // The data row repeated for the values left, as many as one page takes; answers whether all were placed.
    bool GrowTable(QDomElement table, const QDomElement &dataRow)
    {
        const QStringList names = RowNames(dataRow);
        if (names.isEmpty())
            return true;
        const int total = w.RecordCount(names.first());
        const int next = w.UsedCount(names.first()) + 1;
        int perPage = w.Variable(QStringLiteral("rowsperpage")).toInt();
        if (perPage <= 0)
            perPage = 30;
        const QString bd = w.Variable(QStringLiteral("bdcaption"));
        if (m_page > 1 && !m_lastTotalRow.isNull() && bd.trimmed().toLower() != u"none") {
            const QDomElement copy = m_lastTotalRow.cloneNode(true).toElement();
            table.insertBefore(copy, dataRow);
            const int column = w.Variable(QStringLiteral("TotalCaptionColumn")).toInt();
            if (column > 0 && !bd.isEmpty())
                if (QDomElement c = Children(copy, QStringLiteral("w:tc")).value(column - 1); !c.isNull())
                    SetCellText(c, bd);
        }
        bool finished = true;
        int placed = 0;
        for (int i = next; i <= total; ++i) {
            if (placed == perPage) {
                finished = false;
                break;
            }
            const QDomElement row = dataRow.cloneNode(true).toElement();
            FillRow(row, i);
            table.insertBefore(row, dataRow);
            ++placed;
        }
        if (placed > 0)
            table.removeChild(dataRow);
        FillRemainingFields(table, finished);
        return finished;
    }

    void FillRemainingFields(QDomElement table, bool finished)
    {
        QDomElement p = FirstParagraphIn(table);
        int pos = 0;
        Match m;
        QDomElement lastRow;
        while (FindNext(p, pos, m, table)) {
            bool total = false;
            const QString value = ValueOf(m, total);
            Replace(m, value, p, pos);
            lastRow = Ancestor(m.p, QStringLiteral("w:tr"));
        }
        if (lastRow.isNull())
            return;
        m_lastTotalRow = lastRow.cloneNode(true).toElement();
        const int column = w.Variable(QStringLiteral("TotalCaptionColumn")).toInt();
        const QString cf = w.Variable(QStringLiteral("cfcaption"));
        if (!finished && column > 0 && !cf.isEmpty()) {
            const QDomElement c = Children(lastRow, QStringLiteral("w:tc")).value(column - 1);
            if (!c.isNull()) {
                SetCellText(c, cf);
                m_lastTotalRow = lastRow.cloneNode(true).toElement();
            }
        }
    }

    void FillAutoGrow()
    {
        QDomElement p = FirstParagraphIn(m_body);
        int pos = 0;
        Match m;
        while (FindNext(p, pos, m, m_body)) {
            const QDomElement table = Ancestor(m.p, QStringLiteral("w:tbl"));
            if (!table.isNull() && !m.name.startsWith(u'#') && w.m_registered.contains(m.name) && IsTableField(m.p, m.name)) {
                CopyTemplateTail(table);
                const bool finished = GrowTable(table, Ancestor(m.p, QStringLiteral("w:tr")));
                if (finished) {
                    p = NextParagraph(BodyChild(table, m_body), m_body);
                } else {
                    p = ContinuePage(table);
                }
                pos = 0;
                continue;
            }
            bool total = false;
            const QString value = ValueOf(m, total);
            Replace(m, value, p, pos);
        }
    }

    TMSWord &w;
    QDomDocument &m_doc;
    QDomElement m_body, m_sectPr;
    QList<QDomNode> m_template;
    QString m_gridTables;
    int m_page = 1;
    int m_tableCounter = 0;
    QDomElement m_lastCounted;
    QDomElement m_footerStart, m_footerEnd;
    QList<QDomNode> m_tail;
    int m_tailTableIndex = -1;
    QDomElement m_lastTotalRow;
};

// ---- TMSWord

TMSWord::TMSWord() = default;
TMSWord::~TMSWord() = default;

QString TMSWord::Variable(const QString &name) const
{
    return Evaluator ? Evaluator->GetVariable(name) : QString();
}

void TMSWord::TraceLine(const QString &line) const
{
    if (Trace)
        Trace(line);
}

void TMSWord::Progress(const QString &text) const
{
    if (ProgressPanel)
        ProgressPanel(text);
}

void TMSWord::AddField(const QString &name, int row, int decimals, const QString &value, const QString &type)
{
    const QString key = name.trimmed().toLower();
    std::vector<size_t> &records = m_byName[key];
    for (size_t i : records)
        if (m_fields[i].row == row) {
            m_fields[i].value = value;
            return;
        }
    if (records.empty())
        m_registered << key;
    records.push_back(m_fields.size());
    m_fields.push_back({key, row, type.toLower(), value, decimals});
}

void TMSWord::ClearFields()
{
    m_fields.clear();
    m_byName.clear();
    m_registered.clear();
    m_used.clear();
}

const TMSWord::FieldRec *TMSWord::Find(const QString &name, int row) const
{
    const auto it = m_byName.constFind(name);
    if (it == m_byName.constEnd())
        return nullptr;
    for (size_t i : *it)
        if (m_fields[i].row == row)
            return &m_fields[i];
    return nullptr;
}

int TMSWord::RecordCount(const QString &name) const
{
    const auto it = m_byName.constFind(name);
    return it == m_byName.constEnd() ? 0 : int(it->size());
}

int TMSWord::UsedCount(const QString &name) const
{
    return m_used.value(name, 0);
}

bool TMSWord::NoMoreData() const
{
    for (const QString &name : m_registered) {
        const int used = UsedCount(name);
        if (used >= 1 && used < RecordCount(name))
            return false;
    }
    return true;
}

QString TMSWord::FormatNumber(int decimals, const QString &number)
{
    if (decimals == 0 || number.isEmpty())
        return number;
    double x = 0;
    const QString text = ReadNumberText(number, x) ? NumberText(x) : number;
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) {
        if (decimals < 0)
            return text.left(point);
        return text.left(point + 1) + text.mid(point + 1, decimals).leftJustified(decimals, u'0');
    }
    return decimals > 0 ? text + QLatin1Char('.') + QString(decimals, u'0') : text;
}

QString TMSWord::GetFieldValue(const QString &name, int row) const
{
    const FieldRec *rec = Find(name, row);
    if (!rec)
        return QString();
    if (rec->type != u"n" || rec->value.isEmpty())
        return rec->value;
    const QString number = FormatNumber(rec->decimals, rec->value);
    return m_noCommas.contains(QLatin1Char(',') + name + QLatin1Char(',')) ? number : FormatDigitGroups(number);
}

QString TMSWord::RunningTotal(const QString &name, int n) const
{
    const auto it = m_byName.constFind(name);
    if (it == m_byName.constEnd())
        return QString();
    Number sum;
    int decimals = 0;
    for (size_t i : *it) {
        const FieldRec &rec = m_fields[i];
        decimals = std::max(decimals, rec.decimals);
        if (rec.row > n)
            break;
        Number x;
        if (!rec.value.trimmed().isEmpty() && EvalNumbers::ReadDecimal(rec.value, x))
            sum = EvalNumbers::Add(sum, x);
    }
    if (sum.exact ? sum.m == 0 : sum.d == 0)
        return QString();
    const QString number = FormatNumber(decimals, EvalNumbers::DecimalText(sum));
    return m_noCommas.contains(QLatin1Char(',') + name + QLatin1Char(',')) ? number : FormatDigitGroups(number);
}

int TMSWord::FieldDecimals(const QString &name) const
{
    if (const auto it = m_byName.constFind(name); it != m_byName.constEnd() && !it->empty())
        return m_fields[it->front()].decimals;
    if (Store)
        for (const TFieldDef &d : Store->AllDefinitions)
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
                return d.Decimals;
    return 0;
}

void TMSWord::LoadFields()
{
    if (Store) {
        for (const auto &rec : Store->Fields) {
            if (rec->Row < 1)
                continue;
            const QString name = rec->FieldName.trimmed().toLower();
            const bool number = rec->FieldType == u'n';
            AddField(name, rec->Row, number ? FieldDecimals(name) : 0,
                     number ? QString(rec->Value).remove(u',') : rec->Value, QString(rec->FieldType));
        }
        return;
    }
    if (!Grid)
        return;
    const auto letter = [this](int index) { return TypeLetters.mid(index, 1).toLower(); };
    const int varIndex = int(ColumnNames.indexOf(VarCol.toLower()));
    const int valueIndex = int(ColumnNames.indexOf(ValueCol.toLower()));
    int n = 0;
    for (int r = 0; r < Grid->RowCount(); ++r) {
        if (!Grid->Tag(r).toLower().contains(u"[v]"))
            continue;
        ++n;
        if (!VarCol.isEmpty()) {
            if (varIndex >= 0)
                AddField(Grid->Cell(varIndex + 1, r), n, 0, Grid->Cell(valueIndex + 1, r), letter(varIndex));
            continue;
        }
        for (int c = 1; c <= Grid->ColCount() - 2; ++c) {
            if (Grid->ColWidth(c) < 0)
                continue;
            const QString type = letter(c - 1);
            const QString cell = Grid->Cell(c, r);
            AddField(ColumnNames.value(c - 1), n, 0, type == u"n" ? StripSeparators(cell) : cell, type);
        }
    }
}

bool TMSWord::PrintDocument(const QString &templateFile, bool print)
{
    TraceLine(QStringLiteral("# 2#Linking to MS Word"));
    if (!templateFile.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive)) {
        ShowMessage(QStringLiteral("Word templates must be .docx files: ") + templateFile);
        return false;
    }
    const QString noCommas = Variable(QStringLiteral("nocommas"));
    m_noCommas = noCommas.isEmpty() ? QString() : QLatin1Char(',') + noCommas.toLower() + QLatin1Char(',');
    try {
        Progress(QStringLiteral("Preparing to print..."));
        LoadFields();
        QTemporaryDir folder(QDir(PrintWorkingFolder()).filePath(QStringLiteral("WordXXXXXX")));
        if (!folder.isValid())
            throw EInOutError(QStringLiteral("Unable to create a folder in %1").arg(QDir::toNativeSeparators(PrintWorkingFolder())));
        const QString archive = QFileInfo(templateFile).absoluteFilePath();
        if (!QFileInfo::exists(archive))
            throw EInOutError(QStringLiteral("File not found: ") + templateFile);
        Archiver zip;
        QStringList files;
        for (const QString &entry : zip.ListEntries(archive)) {
            if (!SafeEntryName(entry))
                throw Exception(QStringLiteral("The template holds an entry that is not allowed: ") + entry);
            if (entry.endsWith(u'/')) {
                QDir(folder.path()).mkpath(entry);
                continue;
            }
            WriteFile(QDir(folder.path()).filePath(entry), zip.ReadEntry(archive, entry));
            files << entry;
        }
        const QString documentPath = QDir(folder.path()).filePath(QStringLiteral("word/document.xml"));
        QFile documentFile(documentPath);
        QDomDocument doc;
        if (!files.contains(QStringLiteral("word/document.xml")) || !documentFile.open(QIODevice::ReadOnly) ||
            !doc.setContent(documentFile.readAll()))
            throw Exception(QStringLiteral("The template is not a Word document: ") + templateFile);
        documentFile.close();

        m_used.clear();
        AddField(QStringLiteral("pageno"), 1, 0, QStringLiteral("1"), QStringLiteral("c"));
        Filler filler(*this, doc);
        filler.Run(Variable(QStringLiteral("AutoGrow")).toLower() == u"t");
        WriteFile(documentPath, doc.toByteArray(-1));

        const QString filled = QDir(folder.path()).filePath(QStringLiteral("filled.docx"));
        zip.PackFolder(filled, folder.path(), files);
        Output(filled, print);
    } catch (const Exception &e) {
        Progress(QString());
        ShowMessage(e.Message());
        ClearFields();
        return false;
    }
    ClearFields();
    TraceLine(QStringLiteral("#level=0#"));
    return true;
}

void TMSWord::Output(const QString &filled, bool print)
{
    Progress(QString());
    const QString folder = PrintWorkingFolder();
    if (!print) {
        const QString file = QDir(folder).filePath(QStringLiteral("DocPreview") + ConnectionText() + QStringLiteral(".docx"));
        QFile::remove(file);
        if (!QFile::copy(filled, file))
            throw EInOutError(QStringLiteral("Unable to write %1").arg(QDir::toNativeSeparators(file)));
        m_output = file;
        Launcher::instance().OpenDocument(file);
        if (SequenceFlag)
            ShowMessage(QStringLiteral("Close the document and click on OK to view next"));
        return;
    }
    if (Variable(QStringLiteral("showprintdialog")).toLower() == u"t")
        TraceLine(QStringLiteral("showprintdialog: the print dialog is not shown, the document prints directly"));
    QTemporaryDir work(QDir(folder).filePath(QStringLiteral("WordPrintXXXXXX")));
    if (!work.isValid())
        throw EInOutError(QStringLiteral("Unable to create a folder in %1").arg(QDir::toNativeSeparators(folder)));
    const QString document = QDir(work.path()).filePath(QStringLiteral("Document.docx"));
    if (!QFile::copy(filled, document))
        throw EInOutError(QStringLiteral("Unable to write %1").arg(QDir::toNativeSeparators(document)));
    QString convert = ReadIniValue(QStringLiteral("WordConvertCommand")).trimmed();
    if (convert.isEmpty())
        convert = DefaultConvertCommand;
    if (!PrintSpool::instance().Convert(convert, document, work.path()))
        throw Exception(QStringLiteral("Word printing is not available on this computer."));
    const QString pdf = QDir(work.path()).filePath(QStringLiteral("Document.pdf"));
    QFile converted(pdf);
    if (!converted.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("The conversion gave no PDF of %1").arg(QDir::toNativeSeparators(document)));
    // The job's own file, removed by the spool once printed.
    QTemporaryFile job(QDir(folder).filePath(QStringLiteral("WordPrintXXXXXX.pdf")));
    job.setAutoRemove(false);
    const QByteArray bytes = converted.readAll();
    if (!job.open() || job.write(bytes) != bytes.size() || !job.flush())
        throw EInOutError(QStringLiteral("Unable to write the print file in %1").arg(QDir::toNativeSeparators(folder)));
    job.close();
    QString command = ReadIniValue(QStringLiteral("PdfPrintCommand")).trimmed();
    if (command.isEmpty())
        command = DefaultPdfCommand;
    PrintSpool::instance().Submit(command, job.fileName(), true);
}

void TMSWord::FireBeforePrintDoc(const QString &documentType, const QString &formatName)
{
    TQuery &q = *TQuery::GetQuery(QStringLiteral("QExprSet"), DatabaseName, DataModule);
    q.Close();
    q.SetSQL(QStringLiteral("Select * from exprset where transid = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(documentType);
    q.Open();
    // A type's script can be kept in several rows: the section is looked for in all of them.
    QStringList lines;
    for (q.First(); ScriptLines && !q.Eof(); q.Next())
        for (QString line : q.FieldByName(QStringLiteral("expression")).AsString().split(QRegularExpression(QStringLiteral("\r?\n")))) {
            line = line.trimmed();
            lines << (line.startsWith(u'{') ? line.toLower() : line);
        }
    if (ScriptLines) {
        const QString label = (QStringLiteral("{beforeprintdoc ") + formatName + QLatin1Char('}')).toLower();
        bool keeping = false;
        for (const QString &line : lines) {
            if (line.startsWith(u'{'))
                keeping = line == label;
            if (keeping)
                *ScriptLines << line;
        }
    }
    q.Close();
}

void TMSWord::LoadPrintSql(const QString &name)
{
    if (!DataModule)
        return;
    TQuery &q = *TQuery::GetQuery(SequenceFlag ? name : QStringLiteral("Expr_") + name, DatabaseName, DataModule);
    if (q.SQL().trimmed().isEmpty())
        throw EDatabaseError(name + QStringLiteral(" not defined"));
    q.Close();
    q.Open();
    const int defaultDecimals = Variable(QStringLiteral("defaultdecimals")).toInt();
    int row = 1;
    for (q.First(); !q.Eof(); q.Next(), ++row) {
        for (int i = 0; i < q.FieldCount(); ++i) {
            TField field = q.Fields(i);
            const QString column = field.FieldName();
            const QVariant value = field.Value();
            QString type = QStringLiteral("c");
            int decimals = 0;
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Double: {
                type = QStringLiteral("n");
                const QString own = Variable(column + QStringLiteral("decimals"));
                decimals = own.isEmpty() ? defaultDecimals : own.toInt();
                break;
            }
            case QMetaType::QDate:
            case QMetaType::QDateTime:
                type = QStringLiteral("d");
                break;
            default:
                break;
            }
            AddField(column, row, decimals, field.AsString(), type);
        }
    }
    q.Close();
}

bool TMSWord::SendGridToWord()
{
    Progress(QStringLiteral("Preparing..."));
    try {
        if (!Grid)
            throw Exception(QStringLiteral("No grid to send"));
        QByteArray xml;
        QXmlStreamWriter out(&xml);
        out.writeStartDocument(QStringLiteral("1.0"), true);
        out.writeStartElement(QStringLiteral("w:document"));
        out.writeNamespace(WordNamespace, QStringLiteral("w"));
        out.writeStartElement(QStringLiteral("w:body"));
        const auto paragraph = [&out](const QString &text, const QString &align, bool bold) {
            out.writeStartElement(QStringLiteral("w:p"));
            out.writeStartElement(QStringLiteral("w:pPr"));
            out.writeEmptyElement(QStringLiteral("w:jc"));
            out.writeAttribute(QStringLiteral("w:val"), align);
            out.writeEndElement();
            out.writeStartElement(QStringLiteral("w:r"));
            if (bold) {
                out.writeStartElement(QStringLiteral("w:rPr"));
                out.writeEmptyElement(QStringLiteral("w:b"));
                out.writeEndElement();
            }
            out.writeStartElement(QStringLiteral("w:t"));
            out.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            out.writeCharacters(text);
            out.writeEndElement();
            out.writeEndElement();
            out.writeEndElement();
        };
        for (const QString &heading : Headings)
            if (!heading.isEmpty())
                paragraph(heading, QStringLiteral("center"), true);

        QList<int> shown;
        for (int c = 1; c <= Grid->ColCount() - 2; ++c)
            if (Grid->ColWidth(c) > 0)
                shown << c;
        out.writeStartElement(QStringLiteral("w:tbl"));
        out.writeStartElement(QStringLiteral("w:tblPr"));
        out.writeStartElement(QStringLiteral("w:tblBorders"));
        for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
            out.writeEmptyElement(QLatin1String(side));
            out.writeAttribute(QStringLiteral("w:val"), QStringLiteral("single"));
            out.writeAttribute(QStringLiteral("w:sz"), QStringLiteral("4"));
        }
        out.writeEndElement();
        out.writeEndElement();
        out.writeStartElement(QStringLiteral("w:tblGrid"));
        for (int c : shown) {
            out.writeEmptyElement(QStringLiteral("w:gridCol"));
            out.writeAttribute(QStringLiteral("w:w"), QString::number(Grid->ColWidth(c) * 15));
        }
        out.writeEndElement();
        for (int r = 0; r < Grid->RowCount(); ++r) {
            out.writeStartElement(QStringLiteral("w:tr"));
            for (int c : shown) {
                out.writeStartElement(QStringLiteral("w:tc"));
                out.writeStartElement(QStringLiteral("w:tcPr"));
                out.writeEmptyElement(QStringLiteral("w:tcW"));
                out.writeAttribute(QStringLiteral("w:w"), QString::number(Grid->ColWidth(c) * 15));
                out.writeAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
                out.writeEndElement();
                const QString align = Alignments.value(c - 1).trimmed().toUpper();
                paragraph(Grid->Cell(c, r), align == u"L" ? QStringLiteral("left") : align == u"R" ? QStringLiteral("right") : QStringLiteral("center"),
                          r < Grid->FixedRows());
                out.writeEndElement();
            }
            out.writeEndElement();
        }
        out.writeEndElement();   // w:tbl
        out.writeEmptyElement(QStringLiteral("w:sectPr"));
        out.writeEndElement();   // w:body
        out.writeEndElement();   // w:document
        out.writeEndDocument();

        QTemporaryDir folder(QDir(PrintWorkingFolder()).filePath(QStringLiteral("WordXXXXXX")));
        if (!folder.isValid())
            throw EInOutError(QStringLiteral("Unable to create a folder in %1").arg(QDir::toNativeSeparators(PrintWorkingFolder())));
        const QDir dir(folder.path());
        WriteFile(dir.filePath(QStringLiteral("[Content_Types].xml")),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Override PartName=\"/word/document.xml\" "
                  "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
        WriteFile(dir.filePath(QStringLiteral("_rels/.rels")),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                  "Target=\"word/document.xml\"/></Relationships>");
        WriteFile(dir.filePath(QStringLiteral("word/document.xml")), xml);
        const QString file = !GridFile.isEmpty()
                                 ? GridFile
                                 : QDir(PrintWorkingFolder()).filePath(QStringLiteral("GridToWord") + ConnectionText() + QStringLiteral(".docx"));
        Archiver().PackFolder(file, folder.path(),
                              {QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"), QStringLiteral("word/document.xml")});
        m_output = file;
        Progress(QString());
        if (GridFile.isEmpty())
            Launcher::instance().OpenDocument(file);
    } catch (const Exception &e) {
        Progress(QString());
        ShowMessage(e.Message());
        return false;
    }
    return true;
}
