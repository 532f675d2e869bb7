// Between a grid row and an object: the row operations other windows call, the getter of every object kind, the
// setters of the IView kinds, the object picker and the look-ups of objects by name.
#include "inspector/uProperties.h"

#include "expr/UKorvexEVAL.h"

#include "designer/DesignObjects.h"
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "designer/Terminology.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include <array>
#include <utility>

namespace {

using Pair = std::pair<const char *, const char *>;

// Stored code and shown word of each conversion, in the order the lists offer them.
constexpr std::array<Pair, 7> Factors{{{"1", "Actuals"}, {"100", "Hundreds"}, {"1000", "Thousands"},
                                       {"100000", "Lacks"}, {"1000000", "Millions"}, {"10000000", "Ten Millions"},
                                       {"1000000000", "Billions"}}};
// The codes are texts, although they look like positions: "4" and "Inc" belong together because
// they share a pair, not because of their place. Reordering the pairs changes the order of the
// list and leaves stored codes readable.
constexpr std::array<Pair, 7> UpdateTypes{{{"0", "Add"}, {"1", "Less"}, {"2", "Highest"}, {"3", "Lowest"},
                                           {"4", "Inc"}, {"5", "Dec"}, {"6", "Replace"}}};
constexpr std::array<Pair, 2> ApplyRules{{{"PC", "Parent Copy"}, {"PE", "Parent Exclusive"}}};
// Here the place is the code, counted from one: "A4" is 1 and "132 Column" is 3, with 0 left for
// no size. Inserting or moving a word changes what numbers already stored mean, so a new size
// belongs at the end.
constexpr std::array<const char *, 3> PaperSizes{{"A4", "80 Column", "132 Column"}};
constexpr std::array<const char *, 2> Orientations{{"Portraite", "Landscape"}};
// Counted from zero, unlike the paper sizes: "Mark/Unmark" is 0 and "Load Document" is 3. The
// report getter checks the range with a literal 4, which has to follow the length of this list.
constexpr std::array<const char *, 4> DoubleClickActions{{"Mark/Unmark", "Load Query", "Load Tree Query",
                                                          "Load Document"}};

// Looks a stored code up as exact text, so "1000" gives "Thousands" while "1000.0" gives an empty
// string. An unknown code therefore appears as a blank row and not as an error.
template <std::size_t N>
QString Shown(const std::array<Pair, N> &table, const QString &code)
{
    for (const Pair &p : table)
        if (code == QLatin1String(p.first))
            return QString::fromLatin1(p.second);
    return {};
}

// The way back from word to code, comparing both sides in upper case: "millions" gives "1000000".
// Surrounding spaces are not removed, and an unknown word gives an empty code.
template <std::size_t N>
QString Parsed(const std::array<Pair, N> &table, const QString &text)
{
    const QString t = text.toUpper();
    for (const Pair &p : table)
        if (t == QString::fromLatin1(p.second).toUpper())
            return QString::fromLatin1(p.first);
    return {};
}

// Gives the one-based place of a word: "80 column" is found at index 1 and returns 2. The result 0
// means not found, which CodeWord turns back into an empty text.
template <std::size_t N>
qint32 WordCode(const std::array<const char *, N> &words, const QString &text)
{
    const QString t = text.toUpper();
    for (std::size_t i = 0; i < N; ++i)
        if (t == QString::fromLatin1(words[i]).toUpper())
            return qint32(i) + 1;
    return 0;
}

template <std::size_t N>
QString CodeWord(const std::array<const char *, N> &words, qint32 code)
{
    // The range is tested before the index is formed, so 0, negative codes and codes past the end
    // give an empty string instead of reading outside the array.
    return code >= 1 && code <= qint32(N) ? QString::fromLatin1(words[std::size_t(code - 1)]) : QString();
}

QString Flag(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }
QString Enabled(bool on) { return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); }

// A colour text in the colour-name form: a name stays, other texts are read and named; an unreadable one is shown
// as stored.
QString ColourName(const QString &text)
{
    // An empty text means no colour and passes through, and a text starting with "cl" in any case
    // counts as a colour name already. Neither reaches the parser below.
    if (text.isEmpty() || text.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
        return text;
    // fieldValue converts its colours on each call, whichever key was asked for. An exception
    // escaping from here would therefore blank out the reading of unrelated keys, such as NAME,
    // for a field with one unreadable colour.
    try {
        const QColor c = VclTextToColor(text);
        return c.isValid() ? VclColorToText(c) : text;
    } catch (const Exception &) {
        return text;
    }
}

// Lets the getter chains name a linked object without testing the pointer at each place; a missing
// link shows as blank.
QString NameOf(const DesignObject *object) { return object ? object->Name : QString(); }

// Chains of key comparisons: each sets the value when it knows the key.
struct Chain
{
    // The members are references into the calling getter, so a chain must not outlive that call.
    // The shared known flag carries the answer back to GetValue, and the value starts empty there.
    const QString &key;
    bool &known;
    QString &value;
    // C++ evaluates the value argument of each link before the key is compared, so asking for one
    // key builds the values of the whole chain. Arguments must therefore be valid and cheap for
    // keys nobody asked for, which is why null links are guarded at the call and getters with side
    // effects stay out of the chains.
    Chain &on(const char *k, const QString &v)
    {
        // The first matching link wins, and later links with the same key are ignored. The
        // comparison is case-sensitive against upper-case literals, so the key must arrive
        // upper-cased, as GetValue does.
        if (!known && key == QLatin1String(k)) {
            known = true;
            value = v;
        }
        return *this;
    }
};

} // namespace

// The pair below works as a round trip: 2 becomes "80 Column" and that word parses back to 2.
// Codes outside 1 to 3 show as empty.
QString PaperSizeText(qint32 code) { return CodeWord(PaperSizes, code); }
qint32 PaperSizeCode(const QString &text) { return WordCode(PaperSizes, text); }
QString OrientationText(qint32 code) { return CodeWord(Orientations, code); }
qint32 OrientationCode(const QString &text) { return WordCode(Orientations, text); }
// A factor is kept as the number's text, so "100000" shows as "Lacks" and that word gives "100000"
// back. A number outside the table shows as blank.
QString FactorText(const QString &number) { return Shown(Factors, number); }
QString FactorNumber(const QString &text) { return Parsed(Factors, text); }
QString UpdateTypeText(const QString &code) { return Shown(UpdateTypes, code); }
QString UpdateTypeCode(const QString &text) { return Parsed(UpdateTypes, text); }
// An unknown rule gives an empty text in both directions, so a field without a rule shows a blank
// row.
QString ApplyRuleText(const QString &code) { return Shown(ApplyRules, code); }
QString ApplyRuleCode(const QString &text) { return Parsed(ApplyRules, text); }

// The returned texts are keys, not labels: catalogue rows are filed under them and other methods
// here compare against them. Changing one without the catalogue would leave that kind of object
// without rows.
QString ClassNameOf(const InspectedObject &object)
{
    if (object.Doc) {
        switch (object.Doc->Kind()) {
        case DesignKind::EDoc: return QStringLiteral("TDesignerEDoc");
        case DesignKind::Frame: return QStringLiteral("TDesignerFrame");
        case DesignKind::Field: return QStringLiteral("TDesignerField");
        case DesignKind::Label: return QStringLiteral("TDesignerLabel");
        case DesignKind::ToolBar: return QStringLiteral("TDesignerToolBar");
        case DesignKind::Button: return QStringLiteral("TDesignerButton");
        case DesignKind::UpdateDetails: return QStringLiteral("TDesignerUpdateDetails");
        case DesignKind::FillGrid: return QStringLiteral("TDesignerFillGrid");
        case DesignKind::MatchForm: return QStringLiteral("TDesignerMatchForm");
        case DesignKind::LED: return QStringLiteral("TDesignerLED");
        // This name has no leading T, unlike the other kinds. Code that strips the first letter of
        // a class name must not be used on it; ObjectCaption does so for IView components alone.
        case DesignKind::Image: return QStringLiteral("DesignerPicture");
        }
    }
    if (object.View) {
        switch (object.View->Kind()) {
        case ReportKind::Report: return QStringLiteral("TReport");
        case ReportKind::SQL: return QStringLiteral("TSQL");
        case ReportKind::Column: return QStringLiteral("TReportCol");
        case ReportKind::Parameter: return QStringLiteral("TPrmField");
        case ReportKind::Block: return QStringLiteral("TReportBlock");
        case ReportKind::Button: return QStringLiteral("TReportButton");
        }
    }
    // Reached for an InspectedObject with neither pointer set. GetObjectProperty relies on the
    // empty name to pass over such an entry.
    return {};
}

// ---- The lists of the attached editor

namespace {

// The editor's list as inspected objects: IView components in the IView designer, document objects otherwise.
QList<InspectedObject> Inspected(bool report, const QList<TReportComponent *> *components,
                                 const QList<DesignObject *> *objects)
{
    // The list is built anew from the editor's pointers, and a list the editor did not attach
    // counts as empty. Callers can loop over the result while the editor's own list changes, but
    // the objects still belong to the editor.
    QList<InspectedObject> list;
    if (report && components)
        for (TReportComponent *c : *components)
            list << InspectedObject{nullptr, c};
    if (!report && objects)
        for (DesignObject *o : *objects)
            list << InspectedObject{o, nullptr};
    return list;
}

} // namespace

// The mode text chooses the source: "REPORT" reads the IView links, "TI" the text interface, and
// other modes the visual designer. The comparison is exact, so a mode in other letters would fall
// through to the visual designer.
QList<InspectedObject> TfrmProperties::Selected() const
{
    const bool ti = InspectorMode == QLatin1String("TI");
    return Inspected(InspectorMode == QLatin1String("REPORT"), m_report.Selection,
                     ti ? m_ti.Selection : m_surface.Selection);
}

// Follows the same choice as Selected, so a selection and the full list come from the same editor
// as long as the mode does not change between the two calls.
QList<InspectedObject> TfrmProperties::All() const
{
    const bool ti = InspectorMode == QLatin1String("TI");
    return Inspected(InspectorMode == QLatin1String("REPORT"), m_report.AllObjects,
                     ti ? m_ti.AllObjects : m_surface.AllObjects);
}

// There is no branch for the IView mode: with "REPORT" set this still answers from the visual
// designer's links. Callers working on an IView should not take a result as a sign that a document
// is being inspected.
QList<TDesignerFrame *> TfrmProperties::DocumentFrames() const
{
    const QList<TDesignerFrame *> *frames = InspectorMode == QLatin1String("TI") ? m_ti.DataContainers
                                                                                 : m_surface.DataContainers;
    return frames ? *frames : QList<TDesignerFrame *>{};
}

// May be null when the editor has attached no document. As with the containers, the IView mode
// falls through to the visual designer's document.
TDesignerEDoc *TfrmProperties::DocumentObject() const
{
    return InspectorMode == QLatin1String("TI") ? m_ti.Document : m_surface.Document;
}

// Unlike the two methods above, this one separates all three editors, since an IView has an
// evaluator of its own.
TEVAL *TfrmProperties::Evaluator() const
{
    if (InspectorMode == QLatin1String("REPORT"))
        return m_report.Evaluator;
    return InspectorMode == QLatin1String("TI") ? m_ti.Evaluator : m_surface.Evaluator;
}

// IView components carry no document pointer and are left out, so the list is empty while an IView
// is inspected. The order is that of the editor's list.
QList<DesignObject *> TfrmProperties::Objects() const
{
    QList<DesignObject *> list;
    for (const InspectedObject &o : All())
        if (o.Doc)
            list << o.Doc;
    return list;
}

// Keeps the selection order, which matters because several methods treat the first or the last
// selected object specially.
QList<DesignObject *> TfrmProperties::SelectedObjects() const
{
    QList<DesignObject *> list;
    for (const InspectedObject &o : Selected())
        if (o.Doc)
            list << o.Doc;
    return list;
}

// ---- Row operations

QString TfrmProperties::CellText(int column, int row) const
{
    // Callers pass rows that may be -1, the value for no current row or no match, so positions
    // outside the grid give an empty text.
    if (row < 0 || row >= sgdProperties->rowCount() || column < 0 || column >= sgdProperties->columnCount())
        return {};
    // A table cell without an item is a null pointer in Qt; it reads as empty, the same as an item
    // with no text.
    const QTableWidgetItem *item = sgdProperties->item(row, column);
    return item ? item->text() : QString();
}

// Scans from the top and returns the first match, ignoring case. The key is not trimmed here, so a
// caller with padded text must trim it first, as GetPropertyValue does. The result -1 means the
// grid has no such row.
int TfrmProperties::FindPropertyRow(const QString &key) const
{
    const QString k = key.toUpper();
    for (int row = 0; row < sgdProperties->rowCount(); ++row)
        if (CellText(KeyCol, row).toUpper() == k)
            return row;
    return -1;
}

QString TfrmProperties::GetPropertyValue(const QString &key) const
{
    // Reads what the grid shows, not what the object holds, so the two can differ until the row
    // has been refreshed or committed. A missing row and a blank value both give an empty text.
    const int row = FindPropertyRow(key.trimmed());
    return row < 0 ? QString() : CellText(1, row);
}

void TfrmProperties::SetPropertyValue(const QString &key, const QString &value)
{
    // The row decides whether anything happens: for a key the grid does not show, the method
    // returns before the objects are touched as well.
    const int row = FindPropertyRow(key);
    if (row < 0)
        return;
    // The cell is written before the objects, so code run by ApplyPropertyValue that reads other
    // rows through GetPropertyValue already finds the new value here.
    SetRowValue(row, value);
    ApplyPropertyValue(key, value);
    if (row != CurrentRowNo)
        return;
    // Filling the editor raises its change signals, and with this flag on the handlers do not take
    // the text for user input. The earlier state is kept and put back, so a call made inside
    // another filling does not switch the flag off too early.
    const bool wasBuilding = std::exchange(m_building, true);
    // isHidden tells whether the editor itself was hidden, whatever the state of the window around
    // it. The right editor is therefore found even while the whole inspector is not on screen.
    if (!edtValue->isHidden())
        edtValue->setText(value);
    else if (!lblValue->isHidden())
        lblValue->setText(value);
    else if (!cmbList->isHidden())
        SelectListValue(key, value);
    m_building = wasBuilding;
}

void TfrmProperties::SetValueLabel(const QString &text)
{
    // Changes the read-only label alone; neither the grid cell nor an object is written, for which
    // SetPropertyValue is the way.
    lblValue->setText(text);
}

// With several objects selected, the last one that knows the key decides the result. An object
// that does not know it leaves the earlier answer standing, which differs from RefreshValues.
QString TfrmProperties::GetObjectProperty(const QString &key)
{
    QString result;
    for (const InspectedObject &o : Selected()) {
        const QString kind = ClassNameOf(o);
        // Selected objects of these kinds give no answer here, even for keys their getters know. A
        // selection made up of them alone returns an empty text.
        if (kind == QLatin1String("TDesignerLabel") || kind == QLatin1String("TDesignerButton")
            || kind == QLatin1String("TSQL") || kind == QLatin1String("TReportBlock")
            || kind == QLatin1String("TReportButton") || kind.isEmpty())
            continue;
        QString value;
        if (GetValue(o, key, value))
            result = value;
    }
    return result;
}

// Reads each row's value from the objects again and rewrites the cells that differ. It changes the
// grid and the remembered name, but does not apply values to objects.
void TfrmProperties::RefreshValues()
{
    const QList<InspectedObject> selection = Selected();
    // SetRowValue may touch widgets whose handlers would treat the change as an edit, so the flag
    // covers the whole loop and its former state returns at the end.
    const bool wasBuilding = std::exchange(m_building, true);
    for (int row = 0; row < sgdProperties->rowCount(); ++row) {
        const QString key = CellText(KeyCol, row).toUpper();
        QString result;
        for (const InspectedObject &o : selection) {
            // Cleared for each object, so the last selected one alone decides the row. If the
            // first object gives "10" and the last does not know the key, the row becomes blank.
            result.clear();
            GetValue(o, key, result);
        }
        // Both sides are compared in upper case, so a shown "True" stays when the object holds
        // "TRUE", and unchanged cells are not rewritten.
        if (result.toUpper() != CellText(1, row).toUpper())
            SetRowValue(row, result);
        // With nothing selected the cells have just been emptied, but the remembered name stays as
        // it was, since there is no last object to take it from.
        if (selection.isEmpty())
            continue;
        const QString lastKind = ClassNameOf(selection.last());
        // The key that carries an object's name depends on its kind: QUERYNAME for an SQL, CAPTION
        // for an IView, block or report button, and NAME wherever that row exists. A kind named by
        // a further key would need its own condition here.
        if (key == QLatin1String("NAME")
            || (key == QLatin1String("QUERYNAME") && lastKind == QLatin1String("TSQL"))
            || (key == QLatin1String("CAPTION")
                && (lastKind == QLatin1String("TReport") || lastKind == QLatin1String("TReportBlock")
                    || lastKind == QLatin1String("TReportButton"))))
            RememberedName = result;
    }
    m_building = wasBuilding;
}

// ---- The object picker and the finders

QString TfrmProperties::ObjectName(const InspectedObject &object) const
{
    if (object.Doc)
        return object.Doc->Name;
    if (!object.View)
        return {};
    // IView kinds keep their identifying text in different members, and Kind decides which cast is
    // valid. The picker, FindObjectByName and the captions share this choice, so a picked entry
    // can be traced back to its object.
    switch (object.View->Kind()) {
    case ReportKind::Report: return static_cast<TReport *>(object.View)->Caption;
    case ReportKind::SQL: return static_cast<TSQL *>(object.View)->QueryName;
    case ReportKind::Column: return static_cast<TReportCol *>(object.View)->FullName;
    case ReportKind::Block: return static_cast<TReportBlock *>(object.View)->Caption;
    // These two use the Name of the common base class and need no cast. For a button this differs
    // from RefreshValues, which remembers its caption.
    case ReportKind::Parameter:
    case ReportKind::Button: return object.View->Name;
    }
    return {};
}

QString TfrmProperties::ObjectCaption(const InspectedObject &object) const
{
    // Stays in place for tool bars, images and report buttons, which have no word of their own
    // below.
    QString word = QStringLiteral("Unspecified Control");
    if (object.Doc) {
        switch (object.Doc->Kind()) {
        case DesignKind::Field: word = TermField; break;
        case DesignKind::Label: word = TermLabel; break;
        case DesignKind::Button: word = TermButton; break;
        case DesignKind::Frame: word = TermFrame; break;
        case DesignKind::FillGrid: word = TermFillGrid; break;
        case DesignKind::LED: word = TermLED; break;
        case DesignKind::MatchForm: word = TermMatchForm; break;
        case DesignKind::UpdateDetails: word = TermUpdateDetails; break;
        case DesignKind::EDoc: word = TermEDoc; break;
        default: break;
        }
    } else if (object.View && object.View->Kind() != ReportKind::Button) {
        // Drops the leading T of the class name: "TReportCol" becomes "ReportCol" and "TSQL"
        // becomes "SQL".
        word = ClassNameOf(object).mid(1);
    }
    // The colon is also the mark at which SelectListedObject cuts the entry, so the name must stay
    // in front and the separator must keep its colon. A column Amount gives "Amount  :
    // ReportCol".
    return ObjectName(object) + QStringLiteral("  :  ") + word;
}

void TfrmProperties::FillObjectList()
{
    // Clearing and refilling a combo box moves its current index and signals it. The flag keeps
    // that from being taken as the user picking an object.
    const bool wasBuilding = std::exchange(m_building, true);
    cmbPropertiesList->clear();
    for (const InspectedObject &o : All()) {
        // The text interface does not offer labels and buttons. Because of this gap a picker index
        // is not an index into All(), and a choice has to be resolved by name.
        if (InspectorMode == QLatin1String("TI") && o.Doc
            && (o.Doc->Kind() == DesignKind::Label || o.Doc->Kind() == DesignKind::Button))
            continue;
        cmbPropertiesList->addItem(ObjectCaption(o));
    }
    m_building = wasBuilding;
}

void TfrmProperties::SelectListedObject(const QString &entry)
{
    // Undoes ObjectCaption: the text before the first colon, trimmed, so "Amount  :  ReportCol"
    // gives "Amount".
    const QString name = entry.section(u':', 0, 0).trimmed();
    const InspectedObject object = FindObjectByName(name);
    if (InspectorMode == QLatin1String("REPORT")) {
        // The callback is tested because an editor may attach without one; the pick then has no
        // effect. The same holds for the two callbacks below.
        if (object.View && m_report.SelectComponent)
            m_report.SelectComponent(object.View);
        return;
    }
    // No listed object has that name, for instance when the text was set by ShowObjectCaption and
    // is not an entry of the list. The selection stays as it is.
    if (!object.Doc)
        return;
    if (InspectorMode == QLatin1String("TI")) {
        if (m_ti.SelectObjectRow)
            m_ti.SelectObjectRow(object.Doc);
    } else if (m_surface.SelectObject) {
        m_surface.SelectObject(object.Doc);
    }
}

// Compares the names given by ObjectName, ignoring case. If two objects of different kinds share a
// name, the one earlier in the editor's list is returned.
InspectedObject TfrmProperties::FindObjectByName(const QString &name) const
{
    const QString n = name.toUpper();
    for (const InspectedObject &o : All())
        if (ObjectName(o).toUpper() == n)
            return o;
    // The empty object tests false, so callers can check it directly or look at the pointer they
    // need.
    return {};
}

// Searches the data containers of the current editor and returns null when none matches; the
// container remains owned by the editor.
TDesignerFrame *TfrmProperties::FindFrameByName(const QString &name) const
{
    const QString n = name.toUpper();
    for (TDesignerFrame *f : DocumentFrames())
        if (f->Name.toUpper() == n)
            return f;
    return nullptr;
}

TDesignerField *TfrmProperties::FindFieldByName(const QString &name) const
{
    const QString n = name.toUpper();
    // The kind is checked before the name, which makes the cast below valid and keeps a container
    // or label of the same name from being returned as a field.
    for (const InspectedObject &o : All())
        if (o.Doc && o.Doc->Kind() == DesignKind::Field && o.Doc->Name.toUpper() == n)
            return static_cast<TDesignerField *>(o.Doc);
    return nullptr;
}

// More than a search: on a match it also links the SQL to the first selected object if that is a
// parameter. A caller that only wants the pointer must put the old link back, as SetReportProperty
// does.
TSQL *TfrmProperties::FindSQLByName(const QString &name) const
{
    const QString n = name.trimmed().toUpper();
    for (const InspectedObject &o : All()) {
        if (!o.View || o.View->Kind() != ReportKind::SQL)
            continue;
        auto *sql = static_cast<TSQL *>(o.View);
        if (sql->QueryName.toUpper() != n)
            continue;
        // The link is written on the first selected object alone, even if more parameters are
        // selected. Without a match the method ends before this point or passes it by, and the
        // present link stays.
        const QList<InspectedObject> selection = Selected();
        if (!selection.isEmpty() && selection.first().View
            && selection.first().View->Kind() == ReportKind::Parameter)
            static_cast<TPrmField *>(selection.first().View)->ParamSQL = sql;
        return sql;
    }
    return nullptr;
}

TReportCol *TfrmProperties::FindReportColumn(const QString &name) const
{
    const QString n = name.trimmed().toLower();
    for (const InspectedObject &o : All()) {
        if (!o.View || o.View->Kind() != ReportKind::Column)
            continue;
        auto *column = static_cast<TReportCol *>(o.View);
        // A column answers to its full name or its column name, both trimmed and in lower case.
        // The first column in list order that matches either one wins, even if a later one matches
        // the other name.
        if (column->FullName.trimmed().toLower() == n || column->ColumnName.trimmed().toLower() == n)
            return column;
    }
    return nullptr;
}

// ---- Value conversions through the cached look-ups

QString TfrmProperties::DocumentDescription(const QString &id) const
{
    // Compares with the upper-cased id held in the cached rows, so the database is not asked. An
    // unknown id, or rows not read yet, gives an empty description.
    const QString u = id.toUpper();
    for (const LookupRow &row : TransDescRows)
        if (row.value(QStringLiteral("UPPERTRANSID")) == u)
            return row.value(QStringLiteral("TRANSDESC"));
    return {};
}

// The inverse of DocumentDescription over the same rows: getters show the description and setters
// store the id. Where two rows share a description, the first one gives the id.
QString TfrmProperties::DocumentId(const QString &description) const
{
    const QString u = description.toUpper();
    for (const LookupRow &row : TransDescRows)
        if (row.value(QStringLiteral("UPPERTRANSDESC")) == u)
            return row.value(QStringLiteral("TRANSID"));
    return {};
}

QString TfrmProperties::MainTableOf(const QString &id) const
{
    // Without an id there is nothing to look for, so no query is opened.
    if (id.isEmpty())
        return {};
    // Unlike the look-ups above this goes to the database on each call, through the connection
    // named when the look-up queries were opened. It suits a single change of a value, not a
    // getter that runs for each row.
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT TABLENAME FROM TRANSDEFMASTER WHERE UCASE(TRANSID)=:id"));
    q.ParamByName(QStringLiteral("id")).SetAsString(id.toUpper());
    q.Open();
    // The column may hold several table names separated by commas, and the first one is taken:
    // "ORDERS,ORDERLINES" gives "ORDERS". No matching row gives an empty text.
    return q.Eof() ? QString() : q.Fields(0).AsString().section(u',', 0, 0);
}

QString TfrmProperties::FolderCaptionOf(const QString &folderId) const
{
    if (folderId.isEmpty())
        return {};
    // Ids and captions are two lists matched by position and must be filled together. The second
    // bound check covers a caption list that is shorter than the id list.
    const qsizetype i = FolderIds.indexOf(folderId);
    return i < 0 || i >= FolderCaptions.size() ? QString() : FolderCaptions[i];
}

bool TfrmProperties::NormalFrameAllowed(TDesignerFrame *frame) const
{
    const QList<TDesignerFrame *> frames = DocumentFrames();
    const qsizetype at = frames.indexOf(frame);
    // A container that is not in the list has no predecessors to test, so the rule does not
    // restrict it.
    if (at < 0)
        return true;
    // A normal container is allowed while the ones before it are all normal. With normal, dynamic,
    // normal the first two pass and the third does not, because of the dynamic one at index 1. The
    // container's own type plays no part.
    for (qsizetype i = 0; i < at; ++i)
        if (frames[i]->FRAMETYPE != FrameKind::Normal)
            return false;
    return true;
}

QString TfrmProperties::FrameTypeShown(TDesignerFrame *frame)
{
    // Reading can change the object: with the option on, a normal container standing after a
    // special one becomes dynamic and loses its grid setting before its type is shown. With the
    // option off the stored type is shown unchanged.
    if (ShowValidFrameTypes && !NormalFrameAllowed(frame) && frame->FRAMETYPE == FrameKind::Normal) {
        frame->FRAMETYPE = FrameKind::Dynamic;
        frame->SetAsGrid(QStringLiteral("False"));
    }
    return FrameKindWord(frame->FRAMETYPE);
}

// ---- Getters

bool TfrmProperties::GetValue(const InspectedObject &object, const QString &key, QString &value)
{
    // The getters compare with upper-case literals, so this is the place that makes keys
    // independent of case. Calling a getter directly with a mixed-case key would find nothing.
    const QString k = key.toUpper();
    bool known = false;
    QString v;
    if (object.Doc) {
        switch (object.Doc->Kind()) {
        case DesignKind::Field: v = fieldValue(static_cast<TDesignerField *>(object.Doc), k, known); break;
        case DesignKind::Frame: v = frameValue(static_cast<TDesignerFrame *>(object.Doc), k, known); break;
        case DesignKind::EDoc: v = documentValue(static_cast<TDesignerEDoc *>(object.Doc), k, known); break;
        // Labels, buttons and the map kinds share one getter. Kinds it has no case for, such as
        // tool bars, come back with known still false.
        default: v = mapValue(object.Doc, k, known); break;
        }
    } else if (object.View) {
        v = reportValue(object.View, k, known);
    }
    // For an unknown key the caller's variable is left alone. GetObjectProperty and RefreshValues
    // both build on this, the one by keeping an earlier answer and the other by clearing first.
    if (known)
        value = v;
    return known;
}

QString TfrmProperties::fieldValue(TDesignerField *f, const QString &key, bool &known) const
{
    QString v;
    // Numbers become decimal text, colours go through ColourName and the rule code is shown as its
    // word. Two keys differ from their members: TARGETKEYFIELD reads LinkField, and SEQUENCE joins
    // the prefixes, so "A" and "B" show as "A, B".
    Chain{key, known, v}
        .on("NAME", f->Name).on("LABELCAPTION", f->LabelCaption()).on("DATATYPE", f->DataType)
        .on("DATAWIDTH", QString::number(f->DataWidth)).on("DECIMALS", QString::number(f->Decimals))
        .on("MODEOFENTRY", f->ModeOfEntry).on("HIDDEN", f->Hidden()).on("ALLOWEMPTY", f->AllowEmpty)
        .on("KEYFIELD", f->KeyField).on("DATAREADONLY", f->DataReadOnly()).on("ALLOWDUPLICATE", f->AllowDuplicate)
        .on("SAVEVALUE", f->SaveValue).on("SETCARRY", f->SetCarry).on("SUGGESTIVE", f->Suggestive)
        .on("COMPNAMEFIELD", f->CompNameField).on("TOP", QString::number(f->Bounds.top()))
        .on("LEFT", QString::number(f->Bounds.left())).on("WIDTH", QString::number(f->Bounds.width()))
        .on("HEIGHT", QString::number(f->Bounds.height())).on("SOURCEFIELD", f->SourceField)
        .on("MULTILINE", f->Multiline).on("TARGETKEYFIELD", f->LinkField).on("SOURCETABLE", f->SourceTable)
        .on("SOURCEKEY", f->SourceKey).on("EXPRESSION", f->Expression)
        .on("VALIDATEEXPRESSION", f->ValidateExpression).on("VISIBLEEXPRESSION", f->VisibleExpression)
        .on("SQL", f->SQL).on("PURPOSE", f->Purpose).on("COLOR", ColourName(f->BackColor))
        .on("FORECOLOR", ColourName(f->FORECOLOR)).on("REFRESHONSAVE", f->RefreshOnSave)
        .on("BUILDSQL", f->BUILDSQL).on("AUTOSELECT", f->AUTOSELECT).on("MATCHFIELDTYPE", f->MATCHFIELDTYPE)
        .on("TRACKCHANGES", f->TRACKCHANGES).on("APPLYRULE", ApplyRuleText(f->APPLYRULE))
        .on("UPDATEPARENTS", f->UPDATEPARENTS).on("SGRIDHEIGHT", QString::number(f->SGRIDHEIGHT))
        .on("SGRIDWIDTH", QString::number(f->SGRIDWIDTH)).on("FONT", f->FONT())
        .on("SEQUENCE", f->SequencePrefixes.join(QStringLiteral(", ")));
    return v;
}

QString TfrmProperties::frameValue(TDesignerFrame *f, const QString &key, bool &known)
{
    QString v;
    // Answered ahead of the chain because FrameTypeShown can change the container. As a link it
    // would run for each key asked of the container, not just for this one.
    if (key == QLatin1String("FRAMETYPE")) {
        known = true;
        return FrameTypeShown(f);
    }
    if (key == QLatin1String("DETAILS")) {
        known = true;
        // Takes the type from the grid row, not from the container, so the answer depends on the
        // FRAMETYPE row being filled before this one. With no such row the type is empty and so is
        // the answer.
        const QString type = GetPropertyValue(QStringLiteral("FRAMETYPE")).toUpper();
        // An empty word is skipped, since it would equal the empty type of a missing row and give
        // "[]". A matching word is returned in square brackets; other types have no details, which
        // is a known key with an empty value.
        for (const QString &word : {TermDynamicForm, TermSubForm, TermApproval})
            if (!word.isEmpty() && type == word.toUpper())
                return QLatin1Char('[') + word + QLatin1Char(']');
        return {};
    }
    // Some values answer to two keys: NAME and SUBFORMNAME give the container's name,
    // TARGETKEYFIELD and LINKFIELD the same member. Linked containers are shown by name, blank
    // when there is no link.
    Chain{key, known, v}
        .on("NAME", f->Name).on("SUBFORMNAME", f->Name).on("CAPTION", f->Caption()).on("TABLENAME", f->TABLENAME)
        .on("ASGRID", f->AsGrid()).on("AUTOSIZE", f->AUTOSIZE).on("BACKCOLOR", f->BACKCOLOR)
        .on("PURPOSE", f->PURPOSE).on("INVOKEFIELD", f->INVOKEFIELD).on("INVOKEFRAME", NameOf(f->INVOKEFRAME))
        .on("BASEDONFRAME", NameOf(f->BASEDONFRAME)).on("QUERYNAME", f->QUERYNAME)
        .on("TARGETKEYFIELD", f->TARGETKEYFIELD).on("LINKFIELD", f->TARGETKEYFIELD).on("IDFIELD", f->IDFIELD)
        .on("VALIDATEFIELD", f->VALIDATEFIELD).on("VALIDATEEXPRESSION", f->VALIDATEEXPRESSION)
        .on("CONTROLEXPRESSION", f->CONTROLEXPRESSION).on("HEADING1", f->HEADING1).on("HEADING2", f->HEADING2)
        .on("ALAWAYSTOP", f->ALAWAYSTOP).on("SAVEALLROWS", f->SAVEALLROWS).on("APPLYDESIGN", f->APPLYDESIGN)
        .on("INVOKEONENTER", f->INVOKEONENTER).on("ALLOWPARTIAL", f->ALLOWPARTIAL)
        .on("COPYCOLUMN", f->COPYCOLUMN).on("APPROVALTYPE", f->APPROVALTYPE).on("GROUPFIELD", f->GROUPFIELD);
    return v;
}

QString TfrmProperties::documentValue(TDesignerEDoc *d, const QString &key, bool &known) const
{
    QString v;
    // Both COMPFIELDNAME and COMPNAMEFIELD read the same member. The folder is stored as an id and
    // shown as a caption, which is blank for an id not in the folder list read last.
    Chain{key, known, v}
        .on("TRANSID", d->TRANSID).on("TRANSDESC", d->TRANSDESC).on("STORECLASS", d->STORECLASS)
        .on("SUBTYPEFIELD", d->SUBTYPEFIELD).on("SAVECONTROLFIELD", d->SAVECONTROLFIELD)
        .on("DELETECONTROLFIELD", d->DELETECONTROLFIELD).on("COMPFIELDNAME", d->COMPNAMEFIELD)
        .on("COMPNAMEFIELD", d->COMPNAMEFIELD).on("PURPOSE", d->PURPOSE).on("TRACKCHANGES", d->TRACKCHANGES)
        .on("EXPRESSIONSET", d->EXPRESSIONSET).on("NOCHANGE", d->NOCHANGE).on("USERDEFINED", d->USERDEFINED)
        .on("FOLDER", FolderCaptionOf(d->FOLDER));
    return v;
}

QString TfrmProperties::mapValue(DesignObject *object, const QString &key, bool &known) const
{
    QString v;
    // Bound once to the local value and filled in by whichever case applies, so the final return
    // serves all kinds.
    Chain c{key, known, v};
    switch (object->Kind()) {
    case DesignKind::Label: {
        auto *l = static_cast<TDesignerLabel *>(object);
        c.on("NAME", l->Name).on("CAPTION", l->CAPTION).on("FONTNAME", l->FONTNAME)
            .on("FONTSIZE", QString::number(l->FONTSIZE)).on("FONTSTRIKEOUT", l->FONTSTRIKEOUT)
            .on("FONTITALIC", l->FONTITALIC).on("FONTBOLD", l->FONTBOLD).on("FORECOLOR", l->FORECOLOR)
            .on("FONT", l->FONT());
        break;
    }
    case DesignKind::Button: {
        auto *b = static_cast<TDesignerButton *>(object);
        QString search;
        // The pointer is looked for in the editor's current list before its name is read. The
        // search compares addresses without touching the field, so a search field that is no
        // longer in the list shows as blank instead of being dereferenced.
        if (b->SEARCHFIELD && Objects().contains(b->SEARCHFIELD))
            search = b->SEARCHFIELD->Name;
        c.on("CAPTION", b->CAPTION).on("BACKGROUNDCOLOR", b->BACKGROUNDCOLOR).on("OPTIONTYPE", b->OPTIONTYPE)
            .on("SEARCHFIELD", search);
        break;
    }
    case DesignKind::UpdateDetails: {
        auto *m = static_cast<TDesignerUpdateDetails *>(object);
        // The target document is stored as an id and shown by its description, and the update type
        // is shown as a word, "2" as "Highest". The setters must convert both back before storing.
        c.on("NAME", m->Name).on("CAPTION", m->CAPTION).on("SOURCEUPDATEFIELD", m->SOURCEUPDATEFIELD)
            .on("MASTERID", DocumentDescription(m->MASTERID)).on("FIELDTOBEUPDATED", m->FIELDTOBEUPDATED)
            .on("UPDATETYPE", UpdateTypeText(m->UPDATETYPE)).on("MASTERTABLE", m->MASTERTABLE)
            .on("TARGETSEARCHFIELD", m->TARGETSEARCHFIELD).on("SOURCESEARCHFIELD", m->SOURCESEARCHFIELD)
            .on("CONTROLFIELD", m->CONTROLFIELD).on("TREEUPDATE", m->TREEUPDATE).on("PURPOSE", m->PURPOSE);
        break;
    }
    case DesignKind::LED: {
        auto *m = static_cast<TDesignerLED *>(object);
        // CONTROLFIELDNAME repeats POSTCONTROLFIELD and MAPFIELDS repeats MAPDETAIL, so the object
        // can be read under either key.
        c.on("NAME", m->Name).on("CAPTION", m->CAPTION).on("TARGETTRANSID", DocumentDescription(m->TARGETTRANSID))
            .on("COMPANYFIELDNAME", m->COMPANYFIELDNAME).on("POSTCONTROLFIELD", m->POSTCONTROLFIELD)
            .on("CONTROLFIELDNAME", m->POSTCONTROLFIELD).on("ACTIVE", m->ACTIVE)
            .on("BASEDONFRAME", NameOf(m->BASEDONFRAME)).on("PURPOSE", m->PURPOSE).on("MAPDETAIL", m->MAPDETAIL)
            .on("MAPFIELDS", m->MAPDETAIL);
        break;
    }
    case DesignKind::FillGrid: {
        auto *m = static_cast<TDesignerFillGrid *>(object);
        // SOURCEDC and SOURCEFRAME name the same container. The links are pointers shown by name,
        // blank when not set.
        c.on("NAME", m->Name).on("TARGETFRAME", NameOf(m->TARGETFRAME)).on("SOURCEDC", NameOf(m->SOURCEFRAME))
            .on("SOURCEFRAME", NameOf(m->SOURCEFRAME)).on("OPTIONS", m->OPTIONS).on("AUTOSHOW", m->AUTOSHOW)
            .on("AUTOSELECT", m->AUTOSELECT).on("REFRESHONSAVE", m->REFRESHONSAVE)
            .on("FROMKORVEXQUERY", m->FROMKORVEXQUERY).on("PURPOSE", m->PURPOSE).on("SQL", m->SQL)
            .on("MAPDETAILS", m->MAPDETAILS).on("GROUPFIELD", m->GROUPFIELD);
        break;
    }
    case DesignKind::MatchForm: {
        auto *m = static_cast<TDesignerMatchForm *>(object);
        // BUILDSQL answers with the same member as GENKORVEXQUERY, and the matched document is
        // shown by its description, not its id.
        c.on("NAME", m->Name).on("CAPTION", m->CAPTION).on("MATCHTRANSID", DocumentDescription(m->MATCHTRANSID))
            .on("CONTROLFIELD", m->CONTROLFIELD).on("VALIDATEFIELD", m->VALIDATEFIELD)
            .on("FRAMENAME", NameOf(m->FRAMENAME)).on("IDFIELD", m->IDFIELD).on("DATEFIELDNAME", m->DATEFIELDNAME)
            .on("MAPDETAIL", m->MAPDETAIL).on("HEADING1", m->HEADING1).on("HEADING2", m->HEADING2)
            .on("PURPOSE", m->PURPOSE).on("AUTOSHOW", m->AUTOSHOW).on("GENKORVEXQUERY", m->GENKORVEXQUERY)
            .on("BUILDSQL", m->GENKORVEXQUERY).on("KORVEXQUERY", m->KORVEXQUERY);
        break;
    }
    // Kinds without a case leave known false, which tells GetValue that the object has no such
    // property.
    default:
        break;
    }
    return v;
}

QString TfrmProperties::reportValue(TReportComponent *component, const QString &key, bool &known) const
{
    QString v;
    Chain c{key, known, v};
    auto number = [](qint64 n) { return QString::number(n); };
    switch (component->Kind()) {
    case ReportKind::Report: {
        auto *r = static_cast<TReport *>(component);
        // Since the whole chain is evaluated for each key, the missing group column and the range
        // of the double-click action are tested inside the arguments. The switches come out in two
        // wordings, "True"/"False" and "Enabled"/"Disabled", and setHeaderProperty reads each back
        // by its own rule.
        c.on("CAPTION", r->Caption).on("NEXTQUERYNAME", r->NextQueryName).on("EXPRESSIONSET", r->ExpressionSet)
            .on("HEADING1", r->Heading1).on("HEADING2", r->Heading2).on("HEADING3", r->Heading3)
            .on("GROUPFIELD", r->GroupColumn ? r->GroupColumn->ColumnName : QString())
            .on("LOADTSTRUCT", DocumentDescription(r->TransId)).on("RECORDIDCOLUMN", r->RecordIdColumn)
            .on("PAPERSIZE", PaperSizeText(r->PaperSize)).on("ORIENTATION", OrientationText(r->Orientation))
            .on("FONTCOLOR", r->FontColor).on("FONTNAME", r->FontName).on("FONTSIZE", number(r->FontSize))
            .on("FONTSTRIKEOUT", r->FontStrikeOut).on("FONTUNDERLINE", r->FontUnderline)
            .on("FONTITALIC", r->FontItalic).on("FONTBOLD", r->FontBold).on("FILTEREXPRESSION", r->FilterExpression)
            .on("FACTOR", FactorText(r->Factor)).on("GRANDTOTAL", r->GrandTotal)
            .on("PRINTPAGETOTAL", r->PrintPageTotal).on("PRINTLOGO", r->PrintLogo)
            .on("ALWAYSGETPARAM", r->AlwaysGetParam).on("ROWSEPARATOR", r->RowSeparator)
            .on("LINESPERPAGE", number(r->LinesPerPage)).on("SHOWWITHRECORD", r->ShowWithRecord)
            .on("CAPTIONCOLUMN", r->CaptionColumn).on("HIDDEN", r->Hidden).on("OPTIONTYPE", r->OptionType)
            .on("CONDENSED", r->Condensed).on("TRAILINGSPACE", number(r->TrailingSpace))
            .on("TOTALSEPERATOR", Flag(r->TotalSeparator))
            .on("ONDOUBLECLICK", r->OnDoubleClick >= 0 && r->OnDoubleClick < 4
                                     ? QString::fromLatin1(DoubleClickActions[std::size_t(r->OnDoubleClick)])
                                     : QString())
            .on("DOSGRAPHICMODE", Enabled(r->DosGraphicMode)).on("ABSOLUTECHECK", Flag(r->AbsoluteCheck))
            .on("DEFAULTFONTSTYLE", Enabled(r->DefaultFontStyle)).on("HEADINGLINESPACE", Enabled(r->HeadingLineSpace))
            .on("LINESPACE", Flag(r->LineSpace))
            .on("FONT", FontSummary(r->FontName, r->FontSize, r->FontBold, r->FontItalic, r->FontUnderline,
                                    r->FontStrikeOut, r->FontColor))
            .on("FOLDER", FolderCaptionOf(r->Folder));
        break;
    }
    case ReportKind::SQL: {
        auto *s = static_cast<TSQL *>(component);
        auto on = [](const QString &flag) { return flag.toUpper() == QLatin1String("TRUE"); };
        // The single type is worked out from four separate flags, and the first one that is on
        // wins: with both ForParams and TreeQuery on it is "ParamSQL". With none on it is
        // "ReportSQL", which has no flag of its own.
        const QString type = on(s->ForParams)     ? QStringLiteral("ParamSQL")
                             : on(s->UtilSQL)     ? QStringLiteral("UtilSQL")
                             : on(s->FunctionSQL) ? QStringLiteral("FunctionSQL")
                             : on(s->TreeQuery)   ? QStringLiteral("TreeSQL")
                                                  : QStringLiteral("ReportSQL");
        c.on("SQLTEXT", s->SQLText).on("RELATIONFIELD", s->RelationField).on("SQLTYPE", type)
            .on("FORPARAMS", s->ForParams).on("QUERYNAME", s->QueryName).on("FUNCTIONSQL", s->FunctionSQL)
            .on("UTILSQL", s->UtilSQL).on("PRIMARYFIELD", s->PrimaryField).on("SECONDARYFIELD", s->SecondaryField)
            .on("TREEQUERY", s->TreeQuery);
        break;
    }
    case ReportKind::Parameter: {
        auto *p = static_cast<TPrmField *>(component);
        // The parameter's SQL is held as a pointer and shown by its query name, blank when none is
        // linked. PARAMCAPTION reads the Caption member; there is no CAPTION key for this kind.
        c.on("NAME", p->Name).on("DATATYPE", p->DataType).on("SOURCEFIELD", p->SourceField)
            .on("SOURCETABLE", p->SourceTable).on("PARENTFIELD", p->ParentField).on("PARAMVALUE", p->ParamValue)
            .on("MULTISELECT", p->Multiselect).on("EXPRESSION", p->Expression)
            .on("VALIDATEEXPRESSION", p->ValidateExpression).on("HIDDEN", p->Hidden)
            .on("NONQUERYPARAM", p->NonQueryParam).on("PARAMCAPTION", p->Caption).on("MODEOFENTRY", p->ModeOfEntry)
            .on("PARAMSQLNAME", p->ParamSQL ? p->ParamSQL->QueryName : QString())
            .on("PARAMORDER", number(p->PrmOrder)).on("DECIMALS", number(p->Decimals))
            .on("SAVEVALUE", p->SaveValue).on("DYNAMICPARAM", p->DynamicParam);
        break;
    }
    case ReportKind::Column: {
        auto *col = static_cast<TReportCol *>(component);
        // WIDTH is a known key with an empty value, so it blanks the row; the column's width is
        // found under COLUMNWIDTH.
        c.on("COLUMNNAME", col->ColumnName).on("COLUMNHEADING", col->ColumnHeading).on("WIDTH", QString())
            .on("DECIMALS", number(col->Decimals)).on("DATATYPE", col->DataType).on("EXPRESSION", col->Expression)
            .on("RUNNINGTOTAL", col->RunningTotal).on("DISPLAYTOTAL", col->DisplayTotal).on("HIDDEN", col->Hidden)
            .on("NOREPEAT", col->NoRepeat).on("SETFACTOR", col->SetFactor).on("FONTCOLOR", col->FontColor)
            .on("FONTNAME", col->FontName).on("FONTSIZE", number(col->FontSize))
            .on("FONTSTRIKEOUT", col->FontStrikeOut).on("FONTUNDERLINE", col->FontUnderline)
            .on("FONTITALIC", col->FontItalic).on("FONTBOLD", col->FontBold).on("ZEROOFF", col->ZeroOff)
            .on("COLSEPARATOR", col->ColSeparator).on("CONTROLBREAK", col->ControlBreak)
            .on("LINESEPARATOR", col->LineSeparator).on("LINESPACE", col->LineSpace)
            .on("HEADERCAPTION", col->HeaderCaption).on("FOOTERCAPTION", col->FooterCaption)
            .on("PRINTBALANCE", col->PrintBalance).on("OPENINGEXPRESSION", col->OpeningExpression)
            .on("CLOSINGEXPRESSION", col->ClosingExpression).on("CAPTIONCOLUMN", col->CaptionColumn)
            .on("BALANCECOLUMNNAME", col->BalanceColumnName).on("OPENINGCAPTION", col->OpeningCaption)
            .on("CLOSINGCAPTION", col->ClosingCaption).on("COLUMNWIDTH", number(col->ColumnWidth))
            .on("COLOR", col->Color).on("DISPLAYEXPRESSION", col->DisplayExpression)
            .on("COMPUTEPOST", col->ComputePost).on("RUNTIMEVALUE", col->RuntimeValue).on("FLDTYPE", col->FldType)
            .on("ALIGNMENT", col->Alignment).on("APPLYSUM", col->ApplySum).on("APPLYCOMMA", Flag(col->ApplyComma))
            .on("FONT", FontSummary(col->FontName, col->FontSize, col->FontBold, col->FontItalic,
                                    col->FontUnderline, col->FontStrikeOut, col->FontColor));
        break;
    }
    case ReportKind::Block: {
        auto *b = static_cast<TReportBlock *>(component);
        c.on("CAPTION", b->Caption).on("BLOCKEDCOLUMN", b->BlockedColumn).on("CAPTIONCOLUMN", b->CaptionColumn)
            .on("HEADERCAPTION", b->HeaderCaption).on("FOOTERCAPTION", b->FooterCaption)
            .on("LINESPACE", b->LineSpace).on("PAGESKIP", b->PageSkip).on("PRINTBALANCE", b->PrintBalance)
            .on("BALANCEDETAILS", b->BalanceDetailsText());
        break;
    }
    case ReportKind::Button: {
        auto *b = static_cast<TReportButton *>(component);
        // A button may hold several options, which one row cannot show. One entry is shown as it
        // is, while none or several show as blank, so a blank row does not mean the button has no
        // options.
        auto single = [](const QStringList &list) { return list.size() == 1 ? list.first() : QString(); };
        c.on("CAPTION", b->Caption).on("HIDDEN", b->Hidden).on("OPTIONTYPE", single(b->OptionTypes))
            .on("OPTIONVALUE", single(b->OptionValues));
        break;
    }
    }
    return v;
}

// ---- Setters of the IView kinds

void TfrmProperties::SetReportProperty(TReportComponent *component, const QString &key, const QString &text)
{
    // Upper-cased here once, because the private setters compare exactly. A key the kind does not
    // know changes nothing and is not reported.
    const QString k = key.toUpper();
    switch (component->Kind()) {
    case ReportKind::Report:
        setHeaderProperty(static_cast<TReport *>(component), k, text);
        break;
    case ReportKind::Column:
        setColumnProperty(static_cast<TReportCol *>(component), k, text);
        // Done after each key set on a column, known or not; the other kinds return without it.
        // Setting many column keys in a loop therefore refreshes the selection as many times.
        RefreshSelection();
        break;
    case ReportKind::Block: {
        auto *b = static_cast<TReportBlock *>(component);
        (void)LeadingDigitsToInt(text);
        if (k == QLatin1String("CAPTION"))
            b->SetCaption(text);
        else if (k == QLatin1String("BLOCKEDCOLUMN"))
            b->BlockedColumn = text;
        else if (k == QLatin1String("CAPTIONCOLUMN"))
            b->CaptionColumn = text;
        else if (k == QLatin1String("HEADERCAPTION"))
            b->HeaderCaption = text;
        else if (k == QLatin1String("FOOTERCAPTION"))
            b->FooterCaption = text;
        else if (k == QLatin1String("LINESPACE"))
            b->LineSpace = text;
        else if (k == QLatin1String("PAGESKIP"))
            b->PageSkip = text;
        else if (k == QLatin1String("PRINTBALANCE"))
            b->PrintBalance = text;
        else if (k == QLatin1String("BALANCEDETAILS"))
            b->BalanceDetails = text;
        break;
    }
    case ReportKind::SQL: {
        auto *s = static_cast<TSQL *>(component);
        if (k == QLatin1String("SQLTEXT")) {
            // Text, query name and the tree mark go through setters of the SQL, while the other
            // keys write the member directly. Keep that split, as a direct write would bypass
            // whatever those setters do.
            s->SetSQLText(text);
        } else if (k == QLatin1String("QUERYNAME")) {
            s->SetQueryName(text);
        } else if (k == QLatin1String("TREEQUERY")) {
            s->SetTreeQuery(text);
        } else if (k == QLatin1String("RELATIONFIELD")) {
            s->RelationField = text;
        } else if (k == QLatin1String("SQLTYPE")) {
            // The flags exclude one another, so all four are switched off before one is switched
            // on; otherwise an old flag could win in the getter's order. "ReportSQL" matches no
            // branch below and leaves them off, which the getter reads back as "ReportSQL".
            s->ForParams = s->UtilSQL = s->FunctionSQL = QStringLiteral("False");
            s->SetTreeQuery(QStringLiteral("False"));
            const QString t = text.trimmed().toUpper();
            if (t == QLatin1String("PARAMSQL"))
                s->ForParams = QStringLiteral("True");
            else if (t == QLatin1String("UTILSQL"))
                s->UtilSQL = QStringLiteral("True");
            else if (t == QLatin1String("FUNCTIONSQL"))
                s->FunctionSQL = QStringLiteral("True");
            else if (t == QLatin1String("TREESQL"))
                s->SetTreeQuery(QStringLiteral("True"));
        } else if (k == QLatin1String("FORPARAMS")) {
            // Written as given, without clearing the other type flags. SQLTYPE is the key that
            // keeps them exclusive.
            s->ForParams = text;
        } else if (k == QLatin1String("FUNCTIONSQL")) {
            s->FunctionSQL = text;
        } else if (k == QLatin1String("UTILSQL")) {
            s->UtilSQL = text;
        } else if (k == QLatin1String("PRIMARYFIELD")) {
            s->PrimaryField = text;
        } else if (k == QLatin1String("SECONDARYFIELD")) {
            s->SecondaryField = text;
        }
        break;
    }
    case ReportKind::Parameter: {
        auto *p = static_cast<TPrmField *>(component);
        if (k == QLatin1String("NAME"))
            p->Name = text;
        else if (k == QLatin1String("PARENTFIELD"))
            p->ParentField = text;
        else if (k == QLatin1String("VALIDATEEXPRESSION"))
            p->ValidateExpression = text;
        else if (k == QLatin1String("HIDDEN"))
            p->Hidden = text;
        else if (k == QLatin1String("NONQUERYPARAM"))
            p->NonQueryParam = text;
        else if (k == QLatin1String("MODEOFENTRY"))
            p->ModeOfEntry = text;
        else if (k == QLatin1String("SAVEVALUE"))
            p->SaveValue = text;
        else if (k == QLatin1String("DYNAMICPARAM"))
            p->DynamicParam = text;
        else if (k == QLatin1String("PARAMORDER"))
            p->PrmOrder = qint32(TextToInt(text));
        else if (k == QLatin1String("DECIMALS"))
            p->SetDecimals(qint32(TextToInt(text)));
        else if (k == QLatin1String("PARAMSQLNAME")) {
            // The look-up names the SQL on the selected parameter itself; the setter decides whether it stays.
            TSQL *const before = p->ParamSQL;
            // An unknown name gives null here, and that null is handed to the setter as the new
            // choice.
            TSQL *const sql = FindSQLByName(text);
            p->ParamSQL = before;
            p->SetParamSQL(sql);
        } else if (k == QLatin1String("DATATYPE")) {
            // Comes first because the type letter below is read from the parameter after the
            // change, not from the typed text.
            p->SetDataType(text);
            // A default the new type cannot hold is dropped with the old type.
            const QChar letter = ReportLetter(p->DataType);
            const QString stored = p->StoredValue();
            bool number = false;
            // Parsed just for its success flag; the number itself is not used. For a numeric type
            // a stored "12.5" keeps the default and "abc" clears it, while types other than date
            // and number keep their default unread.
            stored.toDouble(&number);
            QDate day;
            if ((letter == u'd' && !ReadShortDate(stored, day)) || (letter == u'n' && !number))
                p->DefaultValue = QString();
        } else if (k == QLatin1String("SOURCEFIELD"))
            p->SetSourceField(text);
        else if (k == QLatin1String("SOURCETABLE"))
            p->SetSourceTable(text);
        else if (k == QLatin1String("PARAMVALUE")) {
            // The setter comes first and the result is compared afterwards, so the default follows
            // the text only if the parameter kept it unchanged or the text is blank. A value the
            // setter altered or refused leaves the default as it was.
            p->SetParamValue(text);
            // What the row is given is the parameter's default; a date type keeps its day for an empty text.
            if (p->ParamValue == text || text.trimmed().isEmpty())
                p->DefaultValue = text;
        } else if (k == QLatin1String("MULTISELECT"))
            p->SetMultiselect(text);
        else if (k == QLatin1String("EXPRESSION"))
            p->SetExpression(text);
        else if (k == QLatin1String("PARAMCAPTION"))
            p->SetCaption(text);
        break;
    }
    case ReportKind::Button:
        setButtonProperty(static_cast<TReportButton *>(component), k, text);
        break;
    }
}

// Expects the key in upper case, as it does no conversion itself. SetReportProperty converts it,
// and setButtonProperty passes a literal.
void TfrmProperties::setHeaderProperty(TReport *r, const QString &k, const QString &text)
{
    // Reads the switches by their first letter, case-sensitively: 'E' tells "Enabled" from
    // "Disabled" and 'T' tells "True" from "False". Text beginning with another letter switches
    // the option off.
    auto startsWith = [&text](char c) { return text.startsWith(QLatin1Char(c)); };
    if (k == QLatin1String("CAPTION"))
        r->SetCaption(text);
    else if (k == QLatin1String("NEXTQUERYNAME"))
        r->NextQueryName = text;
    else if (k == QLatin1String("EXPRESSIONSET"))
        r->ExpressionSet = text;
    else if (k == QLatin1String("HEADING1"))
        r->SetHeading1(text);
    else if (k == QLatin1String("HEADING2"))
        r->SetHeading2(text);
    else if (k == QLatin1String("HEADING3"))
        r->SetHeading3(text);
    else if (k == QLatin1String("GROUPFIELD"))
        r->SetGroupColumn(FindReportColumn(text));
    else if (k == QLatin1String("LOADTSTRUCT")) {
        // The description is turned into an id first, because the next line looks up the main
        // table by the id just stored.
        r->TransId = DocumentId(text);
        // The record id column is derived from the document's first table, so ORDERS gives
        // "ORDERSID". A column set by hand earlier is overwritten; to use another one,
        // RECORDIDCOLUMN must be set after this key.
        r->RecordIdColumn = MainTableOf(r->TransId) + QStringLiteral("ID");
    } else if (k == QLatin1String("RECORDIDCOLUMN"))
        r->RecordIdColumn = text;
    else if (k == QLatin1String("PAPERSIZE"))
        r->PaperSize = PaperSizeCode(text);
    else if (k == QLatin1String("ORIENTATION"))
        r->Orientation = OrientationCode(text);
    else if (k == QLatin1String("FONTCOLOR"))
        r->FontColor = text;
    else if (k == QLatin1String("FONTNAME"))
        r->FontName = text;
    else if (k == QLatin1String("FONTSIZE"))
        r->FontSize = qint32(TextToInt(text));
    else if (k == QLatin1String("FONTSTRIKEOUT"))
        r->FontStrikeOut = text;
    else if (k == QLatin1String("FONTUNDERLINE"))
        r->FontUnderline = text;
    else if (k == QLatin1String("FONTITALIC"))
        r->FontItalic = text;
    else if (k == QLatin1String("FONTBOLD"))
        r->FontBold = text;
    else if (k == QLatin1String("FILTEREXPRESSION"))
        r->SetFilterExpression(text);
    else if (k == QLatin1String("FACTOR"))
        r->SetFactor(FactorNumber(text));
    else if (k == QLatin1String("GRANDTOTAL"))
        r->GrandTotal = text;
    else if (k == QLatin1String("PRINTPAGETOTAL"))
        r->PrintPageTotal = text;
    else if (k == QLatin1String("PRINTLOGO"))
        r->PrintLogo = text;
    else if (k == QLatin1String("ALWAYSGETPARAM"))
        r->AlwaysGetParam = text;
    else if (k == QLatin1String("ROWSEPARATOR"))
        r->RowSeparator = text;
    else if (k == QLatin1String("LINESPERPAGE"))
        r->LinesPerPage = qint32(TextToInt(text));
    else if (k == QLatin1String("SHOWWITHRECORD"))
        r->SetShowWithRecord(text);
    else if (k == QLatin1String("CAPTIONCOLUMN"))
        r->CaptionColumn = text;
    else if (k == QLatin1String("HIDDEN"))
        r->Hidden = text;
    else if (k == QLatin1String("OPTIONTYPE"))
        r->OptionType = text;
    else if (k == QLatin1String("CONDENSED"))
        r->Condensed = text;
    else if (k == QLatin1String("TRAILINGSPACE"))
        r->TrailingSpace = qint32(TextToInt(text));
    else if (k == QLatin1String("TOTALSEPERATOR"))
        r->TotalSeparator = text.trimmed().toLower() == QLatin1String("true");
    else if (k == QLatin1String("ONDOUBLECLICK")) {
        // Stores the zero-based place, so "load tree query" gives 2. A text matching no action
        // leaves the present one in place.
        const QString t = text.toUpper();
        for (std::size_t i = 0; i < DoubleClickActions.size(); ++i)
            if (t == QString::fromLatin1(DoubleClickActions[i]).toUpper())
                r->OnDoubleClick = qint32(i);
    } else if (k == QLatin1String("DOSGRAPHICMODE"))
        r->DosGraphicMode = startsWith('E');
    else if (k == QLatin1String("ABSOLUTECHECK"))
        r->AbsoluteCheck = startsWith('T');
    else if (k == QLatin1String("DEFAULTFONTSTYLE"))
        r->DefaultFontStyle = startsWith('E');
    else if (k == QLatin1String("HEADINGLINESPACE"))
        r->HeadingLineSpace = startsWith('E');
    else if (k == QLatin1String("LINESPACE"))
        r->LineSpace = startsWith('T');
    else if (k == QLatin1String("FOLDER")) {
        // The text is not used: the folder id comes from the chosen position in the drop-down,
        // which must list the folders in the order of FolderIds. When the drop-down is hidden or
        // nothing is chosen, the folder stays unchanged, so this key cannot be set from code
        // alone.
        const int i = cmbList->currentIndex();
        if (!cmbList->isHidden() && i >= 0 && i < FolderIds.size())
            r->Folder = FolderIds[i];
    }
}

void TfrmProperties::setColumnProperty(TReportCol *col, const QString &k, const QString &text)
{
    // Converts on demand, so text keys such as an expression do not go through the number
    // conversion.
    auto whole = [&text] { return qint32(LeadingDigitsToInt(text)); };
    if (k == QLatin1String("COLUMNNAME")) {
        col->SetColumnName(text);
        // The full name follows the column name, since the object picker lists columns by it and
        // FindReportColumn searches it. Left behind, the old name would still be shown and found.
        col->FullName = text;
    } else if (k == QLatin1String("COLUMNHEADING"))
        col->SetColumnHeading(text);
    else if (k == QLatin1String("DECIMALS"))
        col->SetDecimals(whole());
    else if (k == QLatin1String("DATATYPE"))
        col->SetDataType(text);
    else if (k == QLatin1String("EXPRESSION"))
        col->SetExpression(text);
    else if (k == QLatin1String("RUNNINGTOTAL"))
        col->SetRunningTotal(text);
    else if (k == QLatin1String("DISPLAYTOTAL"))
        col->SetDisplayTotal(text);
    else if (k == QLatin1String("HIDDEN"))
        col->SetHidden(text);
    else if (k == QLatin1String("NOREPEAT"))
        col->SetNoRepeat(text);
    else if (k == QLatin1String("SETFACTOR"))
        col->SetSetFactor(text);
    else if (k == QLatin1String("FONTCOLOR"))
        col->FontColor = text;
    else if (k == QLatin1String("FONTNAME"))
        col->FontName = text;
    else if (k == QLatin1String("FONTSIZE"))
        col->FontSize = whole();
    else if (k == QLatin1String("FONTSTRIKEOUT"))
        col->FontStrikeOut = text;
    else if (k == QLatin1String("FONTUNDERLINE"))
        col->FontUnderline = text;
    else if (k == QLatin1String("FONTITALIC"))
        col->FontItalic = text;
    else if (k == QLatin1String("FONTBOLD"))
        col->FontBold = text;
    else if (k == QLatin1String("ZEROOFF"))
        col->SetZeroOff(text);
    else if (k == QLatin1String("COLSEPARATOR"))
        col->SetColSeparator(text);
    else if (k == QLatin1String("CONTROLBREAK"))
        col->ControlBreak = text;
    else if (k == QLatin1String("LINESEPARATOR"))
        col->LineSeparator = text;
    else if (k == QLatin1String("LINESPACE"))
        col->LineSpace = text;
    else if (k == QLatin1String("HEADERCAPTION"))
        col->HeaderCaption = text;
    else if (k == QLatin1String("FOOTERCAPTION"))
        col->FooterCaption = text;
    else if (k == QLatin1String("PRINTBALANCE"))
        col->PrintBalance = text;
    else if (k == QLatin1String("OPENINGEXPRESSION"))
        col->OpeningExpression = text;
    else if (k == QLatin1String("CLOSINGEXPRESSION"))
        col->ClosingExpression = text;
    else if (k == QLatin1String("CAPTIONCOLUMN"))
        col->CaptionColumn = text;
    else if (k == QLatin1String("BALANCECOLUMNNAME"))
        col->BalanceColumnName = text;
    else if (k == QLatin1String("OPENINGCAPTION"))
        col->OpeningCaption = text;
    else if (k == QLatin1String("CLOSINGCAPTION"))
        col->ClosingCaption = text;
    else if (k == QLatin1String("TOTALORDER"))
        col->TotalOrder = whole();
    else if (k == QLatin1String("TOTALNO"))
        col->TotalNo = whole();
    else if (k == QLatin1String("COLUMNWIDTH"))
        col->SetColumnWidth(whole());
    else if (k == QLatin1String("COLOR")) {
        // The colour is stored before the width is moved, so that the two width calls below run
        // with the new colour in place.
        col->SetColor(text);
        // One step up and one step back: a width of 80 becomes 81 and then 80 again. The pair
        // calls the width setter twice with a real change each time, and both lines are needed for
        // the width to end where it began.
        col->SetColumnWidth(col->ColumnWidth + 1);
        col->SetColumnWidth(col->ColumnWidth - 1);
    } else if (k == QLatin1String("DISPLAYEXPRESSION"))
        col->DisplayExpression = text;
    else if (k == QLatin1String("COMPUTEPOST"))
        col->ComputePost = text;
    else if (k == QLatin1String("RUNTIMEVALUE"))
        col->RuntimeValue = text;
    else if (k == QLatin1String("FLDTYPE"))
        col->FldType = text;
    else if (k == QLatin1String("ALIGNMENT"))
        col->Alignment = text;
    else if (k == QLatin1String("APPLYSUM"))
        col->ApplySum = text;
    else if (k == QLatin1String("APPLYCOMMA"))
        col->ApplyComma = text.trimmed().toLower() == QLatin1String("true");
    else if (k == QLatin1String("ROWSEPARATOR"))
        col->SetRowSeparator(DocumentId(text));
}

// The four lists describe the button's options side by side, one position per option, so they are
// replaced together and end with one entry each. The value is reset with the type, as a value
// chosen for the old type need not fit the new one.
void TfrmProperties::SetSingleButtonColumn(TReportButton *button, const QString &text)
{
    button->OptionTypes = QStringList{text};
    button->OptionColumns = QStringList{QString()};
    button->OptionColumnValues = QStringList{QString()};
    button->OptionValues = QStringList{QString()};
}

void TfrmProperties::setButtonProperty(TReportButton *b, const QString &k, const QString &text)
{
    const QString question = QStringLiteral("Do you want to clear multiple entries && set single entry?");
    if (k == QLatin1String("CAPTION")) {
        b->SetCaption(text);
    } else if (k == QLatin1String("HIDDEN")) {
        b->Hidden = text;
    } else if (k == QLatin1String("OPTIONTYPE")) {
        // With two or more options the single row would discard them, so the user is asked first
        // and "No" leaves the button untouched. None or one is replaced without asking.
        if (b->OptionTypes.size() >= 2
            && MessageDlg(question, TMsgDlgType::mtWarning, TMsgDlgButtons(mbYes | mbNo)) == mrNo)
            return;
        // Clears the option value too, so when both are set from code the type must come before
        // the value.
        SetSingleButtonColumn(b, text);
    } else if (k == QLatin1String("OPTIONVALUE")) {
        if (b->OptionValues.size() >= 2
            && MessageDlg(question, TMsgDlgType::mtWarning, TMsgDlgButtons(mbYes | mbNo)) == mrNo)
            return;
        // Replaces the values and resets both column lists, but leaves the option types as they
        // are, unlike a change of the type.
        b->OptionValues = QStringList{text};
        b->OptionColumns = QStringList{QString()};
        b->OptionColumnValues = QStringList{QString()};
        // The button's own report comes first, and the attached one serves a button without it.
        // With neither, the value is still stored on the button but nothing is passed on to a
        // header.
        TReport *header = b->Report ? b->Report : ReportObject();
        if (!header)
            return;
        // The role of the button is recognised by its caption, trimmed and in lower case, with the
        // ampersand of the shortcut included. A button with another caption keeps its value to
        // itself.
        const QString caption = b->Caption.trimmed().toLower();
        if (caption == QLatin1String("&load transaction")) {
            // Cleared before the new document is set, so an empty option value removes the link
            // instead of leaving the old document behind.
            header->TransId.clear();
            header->RecordIdColumn.clear();
            if (!text.isEmpty())
                setHeaderProperty(header, QStringLiteral("LOADTSTRUCT"), text);
        } else if (caption == QLatin1String("&next")) {
            // Stored even when empty, which removes the next query from the report header.
            header->NextQueryName = text;
        }
    }
}
