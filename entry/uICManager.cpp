/*
 * Builds a data-entry screen at run time from definition tables and keeps the pieces it made.
 * SetTransId is the entry point: it drops the former screen, loads the user's rights and the
 * script for the new id, and BuildScreen then creates frames, fills them with controls from the
 * parameter rows, and turns percentage positions into pixels. The frame list, the field list, the
 * open parameter query and the expression evaluator are shared by the steps, so their order
 * matters: frames come before fields, fields before labels and placement, and visibility is
 * settled after that. The two widgets defined first supply the containers: a scrolling frame, and
 * a page control whose pages change by mouse, by Tab leaving a page, or by code that raises
 * AllowChange.
 */
#include "entry/uICManager.h"

#include "entry/EntryGuard.h"
#include "entry/ICManagerRows.h"
#include "entry/ImageComp.h"
#include "entry/KorvexEdit.h"
#include "entry/KorvexMemo.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "repository/DefinitionValues.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <cmath>

using namespace ICManagerRows;

namespace {

void TraceLine(const QString &line)
{
    // Trace is reached when TraceOn says so, but the caller has built the string by then, so a
    // line that is costly to compose costs the same with tracing off.
    if (TraceOn())
        Trace(line);
}

// The modes whose control is an edit or a memo.
bool IsEntryMode(const QString &mode)
{
    // The comparison is exact. CreateFieldControl trims and upper-cases the mode before asking,
    // and another caller has to do the same.
    static const QStringList modes{QStringLiteral("TO BE ENTERED"), QStringLiteral("SYSTEM"),
                                   QStringLiteral("TO BE CALCULATED"), QStringLiteral("CALCULATED"),
                                   QStringLiteral("AUTOGENERATE")};
    return modes.contains(mode);
}

} // namespace

// Rounds halves to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
// 4, where qRound would give 3 and 4. The pixel positions of splits, frames, controls and pictures
// pass through here, so a different rounding would shift some of them by a pixel.
int RoundEven(double value)
{
    return int(std::nearbyint(value));
}

// Reads one "key:=value" line out of a picture row's text, ignoring the case of the key. From
// "NAME:=Logo", newline, "PTOP:=12.5", the key PTOP is found at position 11, the line is cut at
// the line end, and the result is "12.5". A missing key, or a line without ":=", yields "50", so a
// percentage that is not given means half.
QString PictureRowValue(const QString &text, const QString &key)
{
    // The added line break gives the last line an end like the others, so the scan below stops at
    // it even when the text has no final newline.
    QString all = text + u'\n';
    all = all.toUpper();
    const int at = all.indexOf(key.toUpper());
    if (at < 0)
        return QStringLiteral("50");
    int end = at;
    while (end < all.size() && all.at(end) != u'\n' && all.at(end) != u'\r')
        ++end;
    if (end >= all.size())
        return QStringLiteral("50");
    // Cut from the text as it was passed in, not from the upper-cased copy, so that a picture's
    // name keeps its case.
    const QString line = text.mid(at, end - at);
    const int assign = line.indexOf(QLatin1String(":="));
    if (assign < 0)
        return QStringLiteral("50");
    return line.mid(assign + 2).trimmed();
}

// -- Frames and page controls -----------------------------------------------------------------------------------

TScrollFrame::TScrollFrame(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    // The frame scrolls; Tab passes it by to the fields and grids it holds.
    m_area->setFocusPolicy(Qt::NoFocus);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns and deletes it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("Content"));
    m_area->setWidget(m_content);
    layout->addWidget(m_area);
    // The filter sees presses on the bare content, and also those that a control on it ignores,
    // since Qt passes an ignored mouse event up to the parent.
    m_content->installEventFilter(this);
    // Two starting entries. AddPopupActions may append more later, and the fields created on this
    // frame are given this same menu.
    PopupMenu = new QMenu(this);
    PopupMenu->addAction(QStringLiteral("Calculate"));
    PopupMenu->addAction(QStringLiteral("Refresh"));
}

bool TScrollFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The press is observed, not consumed: after the handler has run, the event goes on to the
    // base class. The position handed over is relative to the content widget, not to the frame or
    // the window.
    if (watched == m_content && event->type() == QEvent::MouseButtonPress && OnMouseDown) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        RunGuarded([&] { OnMouseDown(this, mouse->modifiers(), mouse->position().toPoint()); });
    }
    return QWidget::eventFilter(watched, event);
}

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent)
{
    tabBar()->installEventFilter(this);
    // One permission covers one page change. As soon as the current page has changed, the flag
    // drops again, and code that wants another change has to raise it anew.
    connect(this, &QTabWidget::currentChanged, this, [this] { AllowChange = false; });
}

// Watches the tab bar before the bar itself handles the event. A press raises AllowChange; the
// release lowers it again, which matters when the tab pressed was already current and no change
// signal came to do it. Keys and wheel turns pass through while the flag is up and are swallowed
// otherwise.
bool TPageControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tabBar()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            AllowChange = true;     // the press activates the tab under the mouse
            break;
        case QEvent::MouseButtonRelease:
            AllowChange = false;
            break;
        case QEvent::KeyPress:
        case QEvent::Wheel:
            if (!AllowChange)
                return true;
            break;
        default:
            break;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

void TPageControl::keyPressEvent(QKeyEvent *event)
{
    // QTabWidget turns Ctrl+Tab into a page change here. Ignoring the key instead lets it travel
    // on to the parent widget.
    if (AllowChange)
        QTabWidget::keyPressEvent(event);
    else
        event->ignore();
}

namespace {

bool TakesTabFocus(const QWidget *w)
{
    // Qt::StrongFocus includes the Tab bit and Qt::ClickFocus does not. That is how read-only
    // memos and list fields, which are created with ClickFocus, drop out of the Tab order while
    // they can still be clicked.
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// The first (or last) widget of the sheet that Tab would stop at; none when the sheet has none.
QWidget *TabStopOf(QWidget *sheet, bool first)
{
    // The window's focus chain in Tab order; the sheet's widgets need not follow the sheet in it.
    QWidget *found = nullptr;
    // The focus chain is a ring, so the walk ends when it comes back to the sheet. For the first
    // stop it leaves at the first match; for the last one it runs the whole ring and keeps the
    // latest match.
    for (QWidget *w = sheet->nextInFocusChain(); w != sheet; w = w->nextInFocusChain()) {
        if (!sheet->isAncestorOf(w) || !TakesTabFocus(w))
            continue;
        found = w;
        if (first)
            break;
    }
    return found;
}

} // namespace

// Lets Tab and Shift+Tab cross from one page to its neighbour. When the next stop in the window
// lies outside the current sheet, the focus is on the sheet's last stop in that direction, so the
// neighbouring page is opened and its first stop gets the focus, or its last one when going
// backwards. In the remaining cases the base class moves the focus.
bool TPageControl::focusNextPrevChild(bool next)
{
    // Hiding the sheet that holds the focus asks for the next widget again: the sheet change gives the focus.
    if (m_switching)
        return true;
    QWidget *sheet = currentWidget();
    QWidget *focus = QApplication::focusWidget();
    // Only Tab from a shown field moves on; a field that is being hidden with its sheet leaves the sheets alone.
    if (sheet && focus && focus->isVisible() && sheet->isAncestorOf(focus)) {
        QWidget *candidate = focus;
        // Looks ahead to where Tab would land without moving the focus. The ring brings the walk
        // back to the starting field when nothing else in the window takes Tab.
        do
            candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        while (candidate != focus && !TakesTabFocus(candidate));
        // With three pages, Tab from page 1 gives 2, while Tab from page 2 gives 3, which is
        // outside the range. Tab past the last page, or Shift+Tab before the first, is therefore
        // left to the base class and can leave the page control.
        const int to = currentIndex() + (next ? 1 : -1);
        if (candidate != focus && !sheet->isAncestorOf(candidate) && to >= 0 && to < count()) {
            AllowChange = true;
            // Raised just around setCurrentIndex, because hiding the old sheet re-enters this
            // method. Without it the nested call could start a second page change or send the
            // focus elsewhere.
            m_switching = true;
            setCurrentIndex(to);
            m_switching = false;
            AllowChange = false;
            // A page with no Tab stop has nothing to receive the focus. The page stays open and
            // the base class then picks the next widget.
            if (QWidget *target = TabStopOf(widget(to), next)) {
                target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QTabWidget::focusNextPrevChild(next);
}

void TPageControl::wheelEvent(QWheelEvent *event)
{
    // The same gate as for keys, for wheel turns that reach the page control itself and not its
    // tab bar.
    if (AllowChange)
        QTabWidget::wheelEvent(event);
    else
        event->ignore();
}

// -- The manager ------------------------------------------------------------------------------------------------

TICManager::TICManager(QObject *owner) : QObject(owner)
{
    // A failure while setting up the evaluator reaches the caller as EKorvexInput, the error type
    // used for screen definitions that cannot be built.
    try {
        m_eval = std::make_unique<TKorvexEVAL>();
        m_eval->SetTraceHook([](const QString &line) { TraceLine(line); });
        // The evaluator is given the address of the list, which is still empty here; CreateFrames
        // fills it later. The list must therefore stay the same object for as long as the
        // evaluator is in use.
        m_eval->SetFrames(&m_evalFrames);
    } catch (const std::exception &) {
        throw EKorvexInput(QStringLiteral("Error in creating the fields "));
    }
}

TICManager::~TICManager()
{
    // Done before any widget is deleted, because deleting a focused control moves the focus and
    // would otherwise run the grid handlers on a manager that is half gone.
    DisconnectGridFocus();
    if (DataModule)
        for (const char *name : {"ICWorkQuery", "EntryDocControl", "OptStructMap", "DynamicFrames", "QGridToGrid",
                                 "QGridMap"})
            if (TQuery *q = DataModule->FindQuery(QString::fromLatin1(name)))
                q->Close();
    // The window may already have deleted some of these controls. QPointer then reads null, and
    // deleting null does nothing. The controls must not outlive the manager, since their hooks
    // capture its address.
    for (const QPointer<QWidget> &c : std::as_const(m_controls))
        delete c.data();
    for (const QPointer<TImageComp> &p : std::as_const(m_pictures))
        delete p.data();
}

// Finds a query by name, in the data module when there is one and otherwise through TQuery with
// this manager as owner. The code counts on getting the same query for the same name:
// OpenLayoutQueries opens "qDrawSplits", for instance, and BuildSplits fetches it again by name to
// read the rows.
TQuery *TICManager::GetNamedQuery(const QString &name)
{
    if (DataModule)
        return DataModule->Query(name);
    return TQuery::GetQuery(name, DatabaseName, this);
}

void TICManager::SetTransId(const QString &transId)
{
    // Ids are compared without case or outer blanks, so " inv" does not rebuild a screen showing
    // "INV". An empty current id means that nothing is loaded, and then even an empty id goes on.
    if (transId.trimmed().toUpper() == m_transId.trimmed().toUpper() && !m_transId.isEmpty())
        return;
    if (!m_frames.isEmpty())
        ReleaseScreen(true);
    m_autoFill.Clear();
    // Set after ReleaseScreen, which blanks the id. The three loads below read it, and the rights
    // must be there before BuildScreen, because the creation of fields asks whether they are
    // visible and read-only.
    m_transId = transId;
    LoadUserRights();
    LoadScript();
    BuildScreen();
}

void TICManager::DisconnectGridFocus()
{
    for (const QMetaObject::Connection &link : std::as_const(m_gridFocusLinks))
        disconnect(link);
    m_gridFocusLinks.clear();
}

// Takes the screen apart. Controls and pictures go in either case; with freeFrames false the
// frames and page controls stay alive in the window and the manager just forgets the frames.
void TICManager::ReleaseScreen(bool freeFrames)
{
    DisconnectGridFocus();
    // Controls hold the evaluator as a raw pointer in Parser, so they go before m_eval is replaced
    // below.
    for (const QPointer<QWidget> &c : std::as_const(m_controls))
        delete c.data();
    m_controls.clear();
    for (const QPointer<TImageComp> &p : std::as_const(m_pictures))
        delete p.data();
    m_pictures.clear();
    m_autoFill.Clear();
    m_evalFrames.clear();
    for (QWidget *f : std::as_const(m_frames))
        if (auto *grid = qobject_cast<TKorvexGrid *>(f))
            grid->Parser = nullptr;     // the evaluator goes; frames kept by the window must not reach it
    // A fresh evaluator starts without the variables that the former screen registered. It has no
    // script yet; LoadScript sets that again for the next id.
    m_eval = std::make_unique<TKorvexEVAL>();
    m_eval->SetTraceHook([](const QString &line) { TraceLine(line); });
    m_eval->SetFrames(&m_evalFrames);
    if (freeFrames) {
        // Frames go before the page controls. The frames on tab pages are children of the sheets,
        // so deleting a page control first would delete them too and leave raw pointers in
        // m_frames to be deleted a second time.
        for (QWidget *f : std::as_const(m_frames))
            delete f;
        for (const QPointer<TPageControl> &p : std::as_const(m_pageControls))
            delete p.data();
        m_pageControls.clear();
    }
    m_frames.clear();
    // With the id blank, a later SetTransId with the same id builds the screen again instead of
    // returning early.
    m_transId.clear();
}

// The order of the steps is fixed by what they read. CreateFieldControls needs the parameter rows
// and the frames, MuteSubTypeField needs the hooks set on the controls, layout needs the list of
// created fields, visibility needs the page controls and the finished contents, and the popup
// entries need the frames' menus.
void TICManager::BuildScreen()
{
    // A definition row outside its domain is refused, as the designer's loader refuses it.
    CheckDefinitionRows(DataModule ? DataModule->DatabaseName() : DatabaseName, m_transId);
    if (DataModule)
        BindTransDefMaster();
    LoadParameters();
    LoadInputSql();
    CreateFrames();
    HookEvaluator();
    CreateFieldControls();
    NameGridTotals();
    MuteSubTypeField();
    // Without a data module there is no layout pass: no labels or pictures are created, and the
    // frames keep the stacked geometry that CreateFrames gave them.
    if (DataModule)
        LayoutScreen();
    ApplyFrameVisibility();
    UpdateTotalBars();
    ApplyDocumentProperties();
    TraceLine(QStringLiteral("#level=1#"));
    // The structure properties are needed during the build. Once the query is closed and the flag
    // is down, StructLines answers with an empty list.
    if (m_structOpen) {
        m_structProps->Close();
        m_structOpen = false;
    }
}

void TICManager::BindTransDefMaster()
{
    // The query is looked up, not opened: it has to be open already when the screen is built, or
    // the build stops here.
    m_transDef = DataModule->FindQuery(QStringLiteral("TransDefMaster"));
    if (!m_transDef || !m_transDef->Active())
        throw EDatabaseError(QStringLiteral("Transdefmaster not loaded"));
}

void TICManager::LoadParameters()
{
    const QString id = m_transId.trimmed().toUpper();
    m_parameters = GetNamedQuery(QStringLiteral("Parameters"));
    QString sql;
    // The rows come sorted by frame, and CreateFieldControls relies on that. With an option name
    // set, fields that OPTSTRUCTMAP lists for that option are left out, either by name or because
    // their whole frame is listed: a map row with frameno 3 removes the fields defined on frame 3.
    if (OptionName.isEmpty())
        sql = QStringLiteral("Select * from [PARAMETERS] where UCase(TransId) = :XTransId Order By FrameNo, Orders ");
    else
        sql = QStringLiteral(
            "Select * from [PARAMETERS] where UCase(TransId) = :XTransId and lcase(name) not in (select lcase(name) "
            "from [PARAMETERS] A, OPTSTRUCTMAP b where ucase(a.transid) = :XTransId and lcase(a.transid) = "
            "lcase(b.transid) and b.optionname = :optionname and (lcase(a.name)=lcase(b.fieldname) or a.frameno = "
            "b.frameno)) Order By FrameNo, Orders ");
    m_parameters->SetSQL(sql);
    m_parameters->ParamByName(QStringLiteral("XTransId")).SetAsString(id);
    TraceLine(QStringLiteral("# 2#SQL : ") + sql);
    TraceLine(QStringLiteral("# 3#Params[0] = ") + id);
    if (!OptionName.isEmpty()) {
        m_parameters->ParamByName(QStringLiteral("optionname")).SetAsString(OptionName);
        TraceLine(QStringLiteral("# 3#params[1] = ") + OptionName);
    }
    m_parameters->Open();
    m_parameters->First();
    // A screen needs at least one field, so an unknown id ends here with a message. The query
    // stays open, because the creation of fields, the labels and the placement walk through it
    // again.
    if (m_parameters->Eof())
        throw EKorvexInput(QStringLiteral("No fields defined for the Transaction - %1 ").arg(m_transId));

    m_structProps = GetNamedQuery(QStringLiteral("StructProps"));
    m_structProps->SetSQL(QStringLiteral("Select * from StructProps where Transid = :t"));
    m_structProps->ParamByName(QStringLiteral("t")).SetAsString(m_transId);
    // Structure properties are optional. If the query does not open, the screen is built without
    // them, unlike the parameters, whose failure stops the build.
    try {
        m_structProps->Open();
        m_structOpen = true;
    } catch (const std::exception &) {
        m_structOpen = false;
    }
}

void TICManager::LoadInputSql()
{
    const QString id = m_transId.trimmed().toUpper();
    m_inputSql = GetNamedQuery(QStringLiteral("InputSql"));
    const QString sql = QStringLiteral("Select * from INPUTSQL where UCase(TransId) = :XTransId Order By TRIM(FieldName) ");
    // Unlike the structure properties, this query must open, and a failure ends the build. It
    // stays open so that CreateListField can read the row of a look-up field.
    try {
        m_inputSql->SetSQL(sql);
        m_inputSql->ParamByName(QStringLiteral("XTransId")).SetAsString(id);
        TraceLine(QStringLiteral("# 2#SQL : ") + sql);
        TraceLine(QStringLiteral("# 3#Params[0] = ") + id);
        m_inputSql->Open();
    } catch (const std::exception &) {
        throw EKorvexInput(QStringLiteral("Error in opening the InputSql "));
    }
}

void TICManager::LoadUserRights()
{
    // Holds the rights rows of the user's category for this document. It stays open, since the
    // field checks and ApplyFrameRights search it while the screen is being built.
    m_rights = GetNamedQuery(QStringLiteral("EntryDocControl"));
    const QString sql = QStringLiteral(
        "Select * from ENTRYDOCCONTROL where (userid = :UserCategoryId) and LCase(transid) = :Transid");
    m_rights->SetSQL(sql);
    m_rights->ParamByName(QStringLiteral("UserCategoryId")).SetAsInteger(UserCategoryId);
    m_rights->ParamByName(QStringLiteral("Transid")).SetAsString(m_transId.toLower());
    TraceLine(QStringLiteral("# 2#SQL : ") + sql + QStringLiteral(" params[0] = ") + QString::number(UserCategoryId)
              + QStringLiteral(" params[1] = ") + m_transId.toLower());
    m_rights->Open();
}

bool TICManager::LocateRights(const QString &fields, const QVariantList &values)
{
    // Without an open rights query this is false, which the callers take as "no restriction
    // stored".
    return m_rights && m_rights->Active() && m_rights->Locate(fields, values);
}

// Moves the rights query to the row of the user's category and the field (exact names); false when none.
bool TICManager::LocateFieldRights(const QString &name)
{
    if (!m_rights || !m_rights->Active())
        return false;
    // Spares a search when the cursor already stands on the wanted row, as it does when
    // IsFieldVisible and IsFieldReadOnly ask about the same field in turn. Both the user category
    // and the exact field name have to match.
    const bool current = !m_rights->Eof()
                         && qint64(m_rights->FieldByName(QStringLiteral("UserId")).AsFloat()) == UserCategoryId
                         && Col(*m_rights, QStringLiteral("FieldName")) == name;
    return current || LocateRights(QStringLiteral("UserId;FieldName"), {double(UserCategoryId), name});
}

bool TICManager::IsFieldVisible(const QString &name)
{
    // A field is visible unless a rights row says "f". No row, or a blank value, leaves it
    // visible; for frames ApplyFrameRights reads a blank the other way.
    return !LocateFieldRights(name) || Col(*m_rights, QStringLiteral("Visible")).toLower() != QLatin1String("f");
}

bool TICManager::IsFieldReadOnly(const QString &name)
{
    // The opposite default to visibility: a field is locked just when its row says "t", so a
    // missing row leaves it editable.
    return LocateFieldRights(name) && Col(*m_rights, QStringLiteral("ReadOnly")).toLower() == QLatin1String("t");
}

void TICManager::LoadScript()
{
    m_script.clear();
    // A failed read leaves an empty script and does not stop the screen from being built.
    try {
        TQuery *q = GetNamedQuery(QStringLiteral("ExprSet"));
        q->SetSQL(QStringLiteral("Select * from EXPRSET WHERE TRANSID = :t"));
        q->ParamByName(QStringLiteral("t")).SetAsString(m_transId);
        q->Open();
        // The document's picture rows share its TRANSID; the script is the row that is none of them.
        for (q->First(); !q->Eof(); q->Next()) {
            if (IdColumn(*q, QStringLiteral("QUERYMASTERID")) == PictureQueryMasterId)
                continue;
            for (const QString &raw : SplitLines(Col(*q, QStringLiteral("expression")))) {
                const QString line = raw.trimmed();
                // Lines that open with a brace are lower-cased as a whole; other lines keep their
                // case and lose their outer blanks.
                m_script << (line.startsWith(u'{') ? line.toLower() : line);
            }
            // The first row that is not a picture row supplies the script, and the rows after it
            // are not read.
            break;
        }
        q->Close();
    } catch (const std::exception &) {
        m_script.clear();
    }
    // Set on each load, because ReleaseScreen may have replaced the evaluator. What is passed is
    // the address of the member list, which is refilled in place.
    m_eval->Script = &m_script;
}

// Fetches an expression text by its id. Id 0 means that none is defined and saves the query; an id
// without a row also gives an empty text, so callers cannot tell the two apart.
QString TICManager::LoadExpression(qint64 id)
{
    if (id == 0)
        return QString();
    TQuery *q = GetNamedQuery(QStringLiteral("ICRepExpr"));
    q->SetSQL(QStringLiteral("Select * from REPEXPR where exprid = :id"));
    q->ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q->Open();
    const QString text = q->Eof() ? QString() : Col(*q, QStringLiteral("Expression"));
    q->Close();
    return text;
}

QWidget *TICManager::GetFrame(int n) const
{
    // Frame numbers start at 1, list positions at 0. A number outside the list gives null, and a
    // number inside it can do so too, because CreateFrames also stores frames that could not be
    // made.
    return n >= 1 && n <= m_frames.size() ? m_frames.at(n - 1) : nullptr;
}

int TICManager::FrameIndexOf(const QWidget *frame) const
{
    const int i = int(m_frames.indexOf(const_cast<QWidget *>(frame)));
    // The reverse of GetFrame. The list may contain null entries, so a null argument could be
    // found at some position; the check on frame turns that into -1 as well.
    return frame && i >= 0 ? i + 1 : -1;
}

QWidget *TICManager::FieldControl(const QString &name) const
{
    // Names are compared with their case. Labels share this list and carry names of their own, so
    // they are left out and the result is an entry control or null. Fields that are grid columns
    // have no control here.
    for (const QPointer<QWidget> &c : m_controls)
        if (c && c->objectName() == name && !qobject_cast<QLabel *>(c.data()))
            return c;
    return nullptr;
}

// -- Structure properties ---------------------------------------------------------------------------------------

QStringList TICManager::StructLines(const QString &propType, const QString &name)
{
    if (!m_structOpen)
        return {};
    // A null name searches by property type alone, whereas an empty but non-null name searches for
    // a row with an empty name. ApplyDocumentProperties passes QString() for the first case.
    const bool found = name.isNull()
                           ? m_structProps->Locate(QStringLiteral("proptype"), propType, TQuery::CaseInsensitive)
                           : m_structProps->Locate(QStringLiteral("proptype;name"), {propType, name}, TQuery::CaseInsensitive);
    return found ? SplitLines(Col(*m_structProps, QStringLiteral("properties"))) : QStringList();
}

void TICManager::ApplyDocumentProperties()
{
    for (const auto &[key, value] : PropertyPairs(StructLines(QStringLiteral("TStruct"), QString()))) {
        // For "key_f10" the middle part is "f10", and for "key_f5" it is "f5", which is what
        // FunctionKeyCode receives. Codes and captions are appended together, so equal positions
        // in the two lists belong together.
        if (key.left(5) == QLatin1String("key_f")) {
            m_shortcutCodes << QString::number(FunctionKeyCode(key.mid(4, 3)));
            m_shortcutCaptions << value;
        } else if (key == QLatin1String("popup") && !value.isEmpty()) {
            AddPopupActions(value);
        }
    }
}

void TICManager::ApplyFieldProperties(QWidget *control, const QString &fieldName)
{
    // List fields take no part in these properties. For edits and memos, "t" turns OnlyPositive on
    // and another value turns it off; a field without the property keeps its default.
    if (qobject_cast<TFromListEdit *>(control))
        return;
    for (const auto &[key, value] : PropertyPairs(StructLines(QStringLiteral("Field"), fieldName))) {
        if (key != QLatin1String("onlypositive"))
            continue;
        const bool on = value.toLower() == QLatin1String("t");
        if (auto *edit = qobject_cast<TKorvexEdit *>(control))
            edit->OnlyPositive = on;
        else if (auto *memo = qobject_cast<TKorvexMemo *>(control))
            memo->OnlyPositive = on;
    }
}

// Looks through the window for a button or action with this caption, ignoring case, outer blanks
// and the ampersands of shortcut letters. The first three characters of its object name are the
// code, so a popup entry can be tied to the command of the same caption. Without a window or a
// match the code is empty.
QString TICManager::ActionCodeOf(const QString &caption) const
{
    if (!Window)
        return QString();
    const QString wanted = caption.trimmed().toLower();
    for (QObject *o : Window->findChildren<QObject *>()) {
        QString text;
        if (auto *b = qobject_cast<QAbstractButton *>(o))
            text = b->text();
        else if (auto *a = qobject_cast<QAction *>(o))
            text = a->text();
        else
            continue;
        if (StripAmpersands(text.toLower()).trimmed() == wanted)
            return o->objectName().left(3);
    }
    return QString();
}

// Adds entries from a comma list to the frames' popup menus. In "Save~2,Print" the first item goes
// to frame 2, and the second, having no number, goes to each frame that has a menu.
void TICManager::AddPopupActions(const QString &list)
{
    for (int n = 1;; ++n) {
        const QString item = GetCommaItem(list, n);
        // An empty item alone does not end the list. For "A,,B", item 2 is empty but lies within
        // the three places and is skipped; item 4 is empty and past them, and the loop ends.
        if (item.isEmpty() && n > list.count(u',') + 1)
            break;
        if (item.trimmed().isEmpty())
            continue;
        const int tilde = item.indexOf(u'~');
        const QString caption = tilde < 0 ? item : item.left(tilde);
        int frameNo = 0;
        if (tilde >= 0)
            frameNo = item.mid(tilde + 1).trimmed().toInt();
        const QString code = ActionCodeOf(caption);
        for (int i = 0; i < m_frames.size(); ++i) {
            if (frameNo != 0 && frameNo != i + 1)
                continue;
            QMenu *menu = nullptr;
            if (auto *frame = qobject_cast<TScrollFrame *>(m_frames.at(i)))
                menu = frame->PopupMenu;
            else
                menu = GridPopupMenu(m_frames.at(i));
            if (!menu)
                continue;
            QAction *action = menu->addAction(caption);
            // The name begins with the code of the matching button, so a click handler can
            // recognise the command from it; the running number keeps the names apart when one
            // entry goes into several menus.
            action->setObjectName(code + QStringLiteral("sub") + QString::number(++m_popupCounter));
            // OnButtonClick is looked at when the entry is chosen, not now, so it can be set after
            // the screen has been built.
            connect(action, &QAction::triggered, this, Guarded([this, action] {
                        if (OnButtonClick)
                            OnButtonClick(action);
                    }));
        }
    }
}

// -- Frames -----------------------------------------------------------------------------------------------------

void TICManager::CreateFrames()
{
    m_frames.clear();
    m_evalFrames.clear();
    m_frameInfo.clear();
    // Each frame counts as an ordinary one, marked N, until LoadFrameKinds has run.
    m_frameKinds = QString(FrameCount, u'N');
    m_allowedChange.clear();
    LoadFrameKinds();
    if (!BuildFrames)
        return;     // only the frame kinds
    m_eval->FrameNames = FrameNames;

    const int items = FrameNames.isEmpty() ? 0 : int(FrameNames.count(u',')) + 1;
    const int normal = m_normalFrameCount;
    const int windowHeight = Window ? Window->height() : 0;
    const int windowWidth = Window ? Window->width() : 0;
    // An equal share of the window's height below FramesTop, by whole-number division. With a
    // height of 700, FramesTop 100 and three ordinary frames the share is 200; a scroll frame then
    // takes 180 and a grid frame 210. This stacking is provisional wherever PlaceSplits later
    // gives the frame its split's place.
    const int h = normal > 0 ? (windowHeight - FramesTop) / normal : 0;
    int top = FramesTop;

    for (int n = 1; n <= items; ++n) {
        // Added before the test that skips a frame, so the letter at position n belongs to frame n
        // whether or not this loop creates it.
        m_allowedChange += u't';
        // Frames of another kind are not made in this loop; CreateFloatingFrames follows once the
        // loop is done.
        if (n <= m_frameKinds.size() && m_frameKinds.at(n - 1) != u'N')
            continue;
        const QString caption = GetCommaItem(FrameNames, n);
        TraceLine(QStringLiteral("# 2#Creating frame ") + caption);
        QWidget *frame = nullptr;
        if (GetCommaItem(AsGrids, n).trimmed().toLower() == QLatin1String("t")) {
            // Grid frames: see CreateGridFrame.
            frame = CreateGridFrame(n, caption);
            if (frame) {
                frame->setGeometry(0, top, windowWidth, h + 10);
                top += h + 10;
            }
        } else {
            auto *box = new TScrollFrame(Window);
            box->OnMouseDown = [this](TScrollFrame *f, Qt::KeyboardModifiers m, QPoint p) { FrameMouseDown(f, m, p); };
            box->setGeometry(0, top, windowWidth, h - 20);
            top += h - 20;
            frame = box;
        }
        if (frame)
            frame->setObjectName(QStringLiteral("F_") + QString::number(n));
        // A null frame is stored as well, so that a failed creation does not shift the numbers of
        // the frames behind it. The evaluator's list grows in step with this one.
        m_frames << frame;
        m_evalFrames << AsGridFrame(frame);
        // The split, type and caption stay blank here; AssignFramesToSplits fills them in from the
        // frame rows.
        m_frameInfo.append(FrameInfo{frame, 0, 0, n, QString(), QString()});
    }
    CreateFloatingFrames();
}

void TICManager::CreateFieldControls()
{
    if (!m_parameters || !m_parameters->Active() || m_parameters->IsEmpty())
        return;
    m_fieldInfo.clear();
    m_numberFields.clear();
    int currentFrame = 0;
    for (m_parameters->First(); !m_parameters->Eof(); m_parameters->Next()) {
        const int frameNo = int(IdColumn(*m_parameters, QStringLiteral("FrameNo")));
        // The rows are sorted by frame number, so the first number past the last frame means that
        // the remaining rows have no frame either.
        if (frameNo > m_frames.size())
            break;
        QWidget *frame = GetFrame(frameNo);
        // A change of number marks the start of a new frame, which holds because of the sort
        // order. Starting from 0, the first row also counts as a change.
        if (frameNo != currentFrame) {
            currentFrame = frameNo;
            BeginGridFrame(frame);
        }
        if (!IsT(Col(*m_parameters, QStringLiteral("AsGrid")))) {
            // A row for a single field whose frame is a grid, or is null, gets no control and
            // raises no message.
            if (!qobject_cast<TScrollFrame *>(frame))
                continue;
            try {
                CreateFieldControl(*m_parameters, frame);
            } catch (const std::exception &) {
                throw EKorvexInput(QStringLiteral("Error in Creating the Components"));
            }
            continue;
        }
        if (!IsGridFrameNo(frameNo)) {
            ShowMessage(QStringLiteral("It is not a TKorvexGrid"));
            continue;
        }
        AddGridRow(*m_parameters, frameNo);
    }
    EndGridFrames();
}

void TICManager::CreateFieldControl(TQuery &row, QWidget *frame)
{
    // Chooses the control from the mode. Entry modes get an edit, or a memo when MultiLine is set;
    // "FROM LIST" gets a list field; another mode starting with "FROM" gets a list field if it is
    // the source key, and an edit or memo if not.
    const QString mode = Col(row, QStringLiteral("ModeOfEntry")).trimmed().toUpper();
    const bool multiLine = IsT(Col(row, QStringLiteral("MultiLine")));
    const bool sourceKey = IsT(Col(row, QStringLiteral("SourceKey")));
    if (IsEntryMode(mode)) {
        CreateEditField(row, frame, mode, multiLine);
    } else if (mode == QLatin1String("FROM LIST")) {
        CreateListField(row, frame, mode);
    } else if (mode.startsWith(QLatin1String("FROM"))) {
        if (sourceKey)
            CreateListField(row, frame, mode);
        else
            CreateEditField(row, frame, mode, multiLine);
    } else {
        return;     // a mode without a control, "GENERATE" for one
    }
    // Look-up fields with a link field are also entered in the auto-fill list. This happens after
    // the control exists; list fields hold the address of that list, so later entries reach them
    // too.
    if (mode.startsWith(QLatin1String("FROM")) && mode != QLatin1String("FROM LIST")
        && !Col(row, QStringLiteral("LinkField")).isEmpty())
        AddAutoFill(row);
}

// The auto-fill definition of a look-up field: its link field fills it from the source table's field. The type is
// the first letter of Type as stored.
void TICManager::AddAutoFill(TQuery &row)
{
    const QString type = Col(row, QStringLiteral("Type"));
    // The link field comes first and the field to be filled second. A blank type is stored as C.
    m_autoFill.Add(Col(row, QStringLiteral("LinkField")), Col(row, QStringLiteral("Name")).trimmed(),
                   type.isEmpty() ? QChar(u'C') : type.at(0), Col(row, QStringLiteral("SourceField")),
                   Col(row, QStringLiteral("SourceTable")));
}

QWidget *TICManager::CreateEditField(TQuery &row, QWidget *frame, const QString &mode, bool memo)
{
    auto *box = static_cast<TScrollFrame *>(frame);
    const QString name = Col(row, QStringLiteral("Name")).trimmed();
    const int frameNo = int(IdColumn(row, QStringLiteral("FrameNo")));
    // The record is added before the control exists and is completed further down through last(),
    // so nothing may be appended in between. PlaceFields uses these records to find the control
    // for a row.
    m_fieldInfo.append(FieldInfo{nullptr, name, frameNo, double(IdColumn(row, QStringLiteral("CaptionLabel"))), false, 0});
    TraceLine(QStringLiteral("# 2#Creating field ") + name + (memo ? QStringLiteral(" for memo entry") : QStringLiteral(" for entry ")));

    const QString type = Col(row, QStringLiteral("Type")).left(1);
    const QString expression = LoadExpression(IdColumn(row, QStringLiteral("Exprn")));
    // A calculated field without an expression could not produce a value, so the definition is
    // refused. CreateFieldControls catches this and raises the same message.
    if ((mode == QLatin1String("TO BE CALCULATED") || mode == QLatin1String("CALCULATED")) && expression.trimmed().isEmpty())
        throw EKorvexInput(QStringLiteral("Error in Creating the Components"));
    // Any one of three sources locks the field: its definition, the user's rights, or a link field
    // that fills it. Visibility works the other way round: the definition and the rights both have
    // to allow it.
    const bool readOnly = Flag(row, QStringLiteral("ReadOnly")) || IsFieldReadOnly(name) || IsFilledFromLink(row, mode);
    const bool visible = !Flag(row, QStringLiteral("Hidden")) && IsFieldVisible(name);

    TFieldControl *field = nullptr;
    QWidget *control = nullptr;
    if (memo) {
        auto *m = new TKorvexMemo(box->Content());
        m->SetDataType(type.isEmpty() ? u'C' : type.at(0).toUpper());
        m->SetReadonly(readOnly);
        // ClickFocus takes a read-only memo out of the Tab order but still lets the user click
        // into it, for example to select text.
        m->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
        m->SetDWidth(int(IdColumn(row, QStringLiteral("Width"))));
        m->SetDecimal(int(IdColumn(row, QStringLiteral("Decimals"))));
        m->setPlainText(QString());
        field = m;
        control = m;
    } else {
        auto *e = new TKorvexEdit(box->Content());
        e->SetDataType(type.isEmpty() ? u'C' : type.at(0).toUpper());
        e->SetReadonly(readOnly);
        e->SetTabStop(!readOnly);
        e->SetDWidth(int(IdColumn(row, QStringLiteral("Width"))));
        e->SetDecimal(int(IdColumn(row, QStringLiteral("Decimals"))));
        e->clear();
        field = e;
        control = e;
    }
    m_fieldInfo.last().control = control;
    m_controls << control;
    // Remembers the read-only state the definition and rights gave this field, next to the control
    // itself.
    if (mode == QLatin1String("AUTOGENERATE"))
        m_numberFields.append({control, readOnly});
    control->setObjectName(name);
    // Set explicitly even when true, because CreateLabels asks isHidden() to decide whether the
    // field's label is wanted.
    control->setVisible(visible);
    field->FieldCaption = Col(row, QStringLiteral("Caption")).trimmed();
    // A raw pointer into the manager's evaluator, which is why ReleaseScreen deletes the controls
    // before it replaces the evaluator.
    field->Parser = m_eval.get();
    field->ModeOfEntry = mode;
    field->FrameNo = frameNo;
    field->Expression = expression;
    // An id whose text came back empty is recorded as 0, so ExprId and Expression agree on whether
    // there is an expression.
    field->ExprId = expression.isEmpty() ? 0 : IdColumn(row, QStringLiteral("Exprn"));
    field->ValidateExpr = LoadExpression(IdColumn(row, QStringLiteral("ValidateExpr")));
    field->SetCarry = Flag(row, QStringLiteral("SetCarry"));
    field->CanBeEmpty = Flag(row, QStringLiteral("Empty"));
    field->Suggestive = Flag(row, QStringLiteral("Suggestive"));
    field->OwnerForm = Window;
    field->PopupMenu = box->PopupMenu;
    // These hooks capture the manager by address and carry the field's events back to it. They
    // stay valid because the manager deletes its controls before it goes.
    field->OnAfterExit = [this](QWidget *c, int &count) { AdvanceAfterExit(c, count); };
    field->OnFieldEnter = [this](const QString &f) { SetCurrentField(f); };
    field->OnFrameKey = [this](int direction, int n) { MoveToFrame(direction, n); };
    field->OnFireEvent = [this](const QString &f, const QString &e) { FireEvent(f, e); };
    field->OnValueChange = [this](QObject *s, const QString &f, int r, int c) { FieldChanged(s, f, r, c); };
    field->OnCanEdit = [this](int n) { return IsFrameChangeAllowed(n); };
    if (TQuery *query = OpenFieldQuery(name)) {
        if (auto *e = qobject_cast<TKorvexEdit *>(control))
            e->LookupQuery = query;
        else if (auto *m = qobject_cast<TKorvexMemo *>(control))
            m->LookupQuery = query;
        // Set just for fields that have a look-up query, since there are no parameters to bind
        // otherwise.
        field->OnBindQuery = [this](TQuery *q, const QString &f, int r) { BindQueryParams(q, f, r); };
    }
    // Memos are not registered here, so the evaluator gets no variable from this step for a
    // multi-line field.
    if (!memo)
        RegisterFieldVariable(name, type);
    ApplyFieldProperties(control, name);
    return control;
}

QWidget *TICManager::CreateListField(TQuery &row, QWidget *frame, const QString &mode)
{
    auto *box = static_cast<TScrollFrame *>(frame);
    const QString name = Col(row, QStringLiteral("Name")).trimmed();
    const int frameNo = int(IdColumn(row, QStringLiteral("FrameNo")));
    m_fieldInfo.append(FieldInfo{nullptr, name, frameNo, double(IdColumn(row, QStringLiteral("CaptionLabel"))), false, 0});
    TraceLine(QStringLiteral("# 2#Creating field ") + name + QStringLiteral(" for selection "));

    auto *l = new TFromListEdit(box->Content());
    m_fieldInfo.last().control = l;
    m_controls << l;
    const QString type = Col(row, QStringLiteral("Type")).left(1);
    const bool readOnly = Flag(row, QStringLiteral("ReadOnly")) || IsFieldReadOnly(name);
    l->SetCtrl3D(false);
    l->setObjectName(name);
    l->FieldCaption = Col(row, QStringLiteral("Caption")).trimmed();
    l->SetText(QString());
    l->setVisible(!Flag(row, QStringLiteral("Hidden")) && IsFieldVisible(name));
    l->SetBorderStyle(true);
    l->Parser = m_eval.get();
    l->DataType = type.isEmpty() ? u'C' : type.at(0).toUpper();
    l->ModeOfEntry = mode;
    l->FrameNo = frameNo;
    l->Expression = LoadExpression(IdColumn(row, QStringLiteral("Exprn")));
    l->ValidateExpr = LoadExpression(IdColumn(row, QStringLiteral("ValidateExpr")));
    l->SetReadOnly(readOnly);
    // The policy goes to the inner edit, the part that takes the typing; a read-only list field is
    // thereby passed over by Tab.
    l->InnerEdit->setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
    l->SetCarry = Flag(row, QStringLiteral("SetCarry"));
    l->DWidth = int(IdColumn(row, QStringLiteral("Width")));
    l->Decimal = int(IdColumn(row, QStringLiteral("Decimals")));
    l->CanBeEmpty = Flag(row, QStringLiteral("Empty"));
    l->OwnerForm = Window;
    l->PopupMenu = box->PopupMenu;
    l->OnAfterExit = [this](QWidget *c, int &count) { AdvanceAfterExit(c, count); };
    l->OnFieldEnter = [this](const QString &f) { SetCurrentField(f); };
    l->OnFrameKey = [this](int direction, int n) { MoveToFrame(direction, n); };
    l->OnFireEvent = [this](const QString &f, const QString &e) { FireEvent(f, e); };
    l->OnValueChange = [this](QObject *s, const QString &f, int r, int c) { FieldChanged(s, f, r, c); };
    l->OnBindQuery = [this](TQuery *q, const QString &f, int r) { BindQueryParams(q, f, r); };
    l->OnCanEdit = [this](int n) { return IsFrameChangeAllowed(n); };
    if (mode == QLatin1String("FROM LIST")) {
        // The definition query is bound when there is a data module, and its database is then
        // used; otherwise the manager's own name applies.
        l->DatabaseName = m_transDef ? m_transDef->DatabaseName() : DatabaseName;
        l->SetFieldName(Col(row, QStringLiteral("Name")));
        l->SetTransType(m_transId);
        // Starts false and is handed to OpenListValues by address. The list button is shown when
        // that call reports back true.
        bool created = false;
        if (TQuery *values = OpenListValues(name, &created))
            l->SetSearchQuery(values);
        l->SetShowListButton(created);
        l->PrefillSingleRow = true;
    } else {
        bool autoSelect = false;
        if (TQuery *query = OpenFieldQuery(name)) {
            l->SetSearchQuery(query);
            // AutoSelect is read from the row on which the InputSql cursor stands after
            // OpenFieldQuery. The name is checked first, so that a cursor left on another field's
            // row does not lend this field its setting.
            autoSelect = m_inputSql && m_inputSql->Active() && !m_inputSql->Eof()
                         && Col(*m_inputSql, QStringLiteral("FieldName")).trimmed().compare(name, Qt::CaseInsensitive) == 0
                         && IsT(Col(*m_inputSql, QStringLiteral("AutoSelect")));
        }
        l->PrefillSingleRow = autoSelect;
        l->AutoFillList = &m_autoFill;
    }
    double width = 0, height = 0;
    // The list width is given in characters and is measured by the letter k in the window's font:
    // a width of 30 with a k of 7 pixels gives 210. The height is passed on as it stands, without
    // such a conversion.
    const int k = QFontMetrics(Window ? Window->font() : l->font()).horizontalAdvance(u'k');
    if (Number(row, QStringLiteral("SGridWidth"), width))
        l->SetListWidth(int(width * k));
    if (Number(row, QStringLiteral("SGridHeight"), height))
        l->SetListHeight(int(height));
    RegisterFieldVariable(name, type);
    return l;
}

// Gives the evaluator a variable for the field with a starting value, so expressions can name it
// before the user has typed anything. Numbers start at "0", dates at today's date, other types at
// an empty text; a blank type counts as c.
void TICManager::RegisterFieldVariable(const QString &name, const QString &type)
{
    const QString t = type.toLower();
    if (t == QLatin1String("n"))
        m_eval->RegisterVariable(name, u'n', QStringLiteral("0"));
    else if (t == QLatin1String("d"))
        m_eval->RegisterVariable(name, u'd', ShortDateText(Clock::today()));
    else
        m_eval->RegisterVariable(name, t.isEmpty() ? QChar(u'c') : t.at(0), QString());
}

void TICManager::MuteSubTypeField()
{
    if (SubTypeField.trimmed().isEmpty())
        return;
    // Has to run after CreateFieldControls, which sets the ordinary change hook; run earlier, the
    // empty hook would be overwritten. A name without a control changes nothing.
    QWidget *control = FieldControl(SubTypeField.trimmed());
    if (!control)
        return;
    // Typing in the sub-type field runs no change processing: its change hook does nothing.
    if (auto *field = dynamic_cast<TFieldControl *>(control))
        field->OnValueChange = [](QObject *, const QString &, int, int) {};
}

// Moves controls by mouse in two steps: a Shift click marks the frame, and a Ctrl click moves a
// marked widget to the clicked point and clears its mark. Shift is tested first, so with both keys
// held the click marks.
void TICManager::FrameMouseDown(QWidget *frame, Qt::KeyboardModifiers modifiers, QPoint pos)
{
    auto *box = qobject_cast<TScrollFrame *>(frame);
    if (!box)
        return;
    if (modifiers & Qt::ShiftModifier) {
        box->Tag = 1;
        return;
    }
    if (!(modifiers & Qt::ControlModifier) || !Window)
        return;
    // Tag is a member of each of these classes and not of a common base, so the three kinds are
    // tried in turn. Other widgets count as unmarked.
    auto marked = [](QWidget *w) {
        if (auto *f = qobject_cast<TScrollFrame *>(w))
            return f->Tag == 1;
        if (auto *m = qobject_cast<TKorvexMemo *>(w))
            return m->Tag == 1;
        if (auto *l = qobject_cast<TFromListEdit *>(w))
            return l->Tag == 1;
        return false;
    };
    for (QWidget *w : Window->findChildren<QWidget *>()) {
        if (!marked(w))
            continue;
        w->move(pos);
        if (auto *f = qobject_cast<TScrollFrame *>(w))
            f->Tag = 0;
        else if (auto *m = qobject_cast<TKorvexMemo *>(w))
            m->Tag = 0;
        else if (auto *l = qobject_cast<TFromListEdit *>(w))
            l->Tag = 0;
        // One click moves one widget. Others that are marked keep their mark for the next Ctrl
        // click.
        return;
    }
}

// -- The field runtime behind the hooks ---------------------------------------------------------------------------
// The events, focus moves, field queries and sub-form triggers of the field runtime work through these routines;
// the screen builder binds every control to them.


// -- Layout -----------------------------------------------------------------------------------------------------

QRect TICManager::UsableWorkArea() const
{
    // A work area set by the owner wins over the screen's. Without a screen at all, 800 by 600
    // keeps the percentages from being taken of nothing.
    if (!WorkArea.isEmpty())
        return WorkArea;
    QScreen *screen = Window && Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// Each step uses what the one before it left: splits get their pixels, frames are sorted into
// splits, the frames are placed, and then labels, fields and pictures are set as percentages of
// their frame's size. Placing controls before PlaceSplits would measure them against the
// provisional frame sizes.
void TICManager::LayoutScreen()
{
    OpenLayoutQueries();
    const QRect area = UsableWorkArea();
    // The height left under the main bar and above the frames, and the base for vertical
    // percentages. With an area of 1080, a bar of 60 and FramesTop 100 it is 919.
    m_areaHeight = area.height() - MainBarHeight - FramesTop - 1;
    m_areaWidth = area.width() - 1;
    BuildSplits();
    AssignFramesToSplits();
    PlaceSplits();
    CreateLabels();
    PlaceFields();
    CreatePictures();
    // These lists are working data of the layout. The frame records are kept, but the indexes held
    // in the splits and the list of unplaced fields are of no use afterwards.
    m_splits.clear();
    m_fieldInfo.clear();
    for (const char *name : {"qDrawLabels", "qDrawSplits", "qDrawFrames"})
        GetNamedQuery(QString::fromLatin1(name))->Close();
}

void TICManager::OpenLayoutQueries()
{
    const QString id = m_transId.trimmed().toUpper();
    TQuery *splits = GetNamedQuery(QStringLiteral("qDrawSplits"));
    // The sort order numbers the splits from top to bottom and then left to right; PlaceSplits
    // builds the names of the page controls from that number.
    splits->SetSQL(QStringLiteral("Select * from SPLITMASTER where UCase(TransId) = :XTransId ORDER BY PTOP,PLEFT"));
    splits->ParamByName(QStringLiteral("XTransId")).SetAsString(id);
    splits->Open();
    // Splits and frames are required, and their absence ends the build. Labels and pictures may be
    // missing.
    if (splits->IsEmpty())
        throw EKorvexInput(QStringLiteral("Split Info not found for Transid - %1").arg(m_transId));

    TQuery *frames = GetNamedQuery(QStringLiteral("qDrawFrames"));
    // Sorting by SplitOrder decides the order of the tabs, because AssignFramesToSplits appends
    // frames in the order it reads them. With an option name, the frames mapped to that option are
    // left out here too.
    if (OptionName.isEmpty()) {
        frames->SetSQL(QStringLiteral("Select * from FRAMEDETAILS where UCase(TransId) = :XTransId order by SplitOrder"));
    } else {
        frames->SetSQL(QStringLiteral(
            "Select * from FRAMEDETAILS where UCase(TransId) = :XTransId and frameorder not in (select frameno from "
            "OPTSTRUCTMAP where ucase(transid) = :XTransId and optionname = :optionname) order by SplitOrder"));
        frames->ParamByName(QStringLiteral("optionname")).SetAsString(OptionName);
    }
    frames->ParamByName(QStringLiteral("XTransId")).SetAsString(id);
    frames->Open();
    if (frames->IsEmpty())
        throw EKorvexInput(QStringLiteral("Frames not found in Transid - %1").arg(m_transId));

    TQuery *labels = GetNamedQuery(QStringLiteral("qDrawLabels"));
    labels->SetSQL(QStringLiteral("Select * from LABELDETAILS where UCase(TransId) = :XTransId"));
    labels->ParamByName(QStringLiteral("XTransId")).SetAsString(id);
    labels->Open();

    m_pictureRows = nullptr;
    try {
        auto *pictures = new TQuery(DataModule ? static_cast<QObject *>(DataModule) : this, DatabaseName);
        pictures->SetSQL(QStringLiteral("SELECT * FROM EXPRSET WHERE UCase(TRANSID)=:XTransId AND QUERYMASTERID=:q"));
        pictures->ParamByName(QStringLiteral("XTransId")).SetAsString(id);
        pictures->ParamByName(QStringLiteral("q")).SetAsInteger(PictureQueryMasterId);
        // Stored before Open, so that the handler below can delete the query if opening fails. A
        // null pointer then tells CreatePictures that there is nothing to draw.
        m_pictureRows = pictures;
        pictures->Open();
    } catch (const std::exception &) {
        delete m_pictureRows;
        m_pictureRows = nullptr;
    }
}

void TICManager::BuildSplits()
{
    m_splits.clear();
    TQuery *q = GetNamedQuery(QStringLiteral("qDrawSplits"));
    for (q->First(); !q->Eof(); q->Next()) {
        Split s;
        double pTop = 0, pLeft = 0, pHeight = 0, pWidth = 0;
        Number(*q, QStringLiteral("SplitMasterId"), s.id);
        Number(*q, QStringLiteral("PTOP"), pTop);
        Number(*q, QStringLiteral("PLEFT"), pLeft);
        Number(*q, QStringLiteral("pHeight"), pHeight);
        Number(*q, QStringLiteral("pWidth"), pWidth);
        // Percentages become pixels here. With FramesTop 100 and an area height of 800, a PTOP of
        // 25 gives 100 + 200 = 300. The left edge gets no offset.
        s.top = FramesTop + RoundEven(pTop * m_areaHeight / 100);
        s.left = RoundEven(pLeft * m_areaWidth / 100);
        s.height = RoundEven(pHeight * m_areaHeight / 100);
        // Taken from a fixed base of 400 and not from the screen: a pHeight of 50 gives 200 on any
        // screen. PlaceControl measures the heights of controls against it, so that fields do not
        // grow taller on a larger screen.
        s.designHeight = RoundEven(pHeight * 400 / 100);
        s.width = RoundEven(pWidth * m_areaWidth / 100);
        m_splits << s;
    }
}

void TICManager::AssignFramesToSplits()
{
    TQuery *q = GetNamedQuery(QStringLiteral("qDrawFrames"));
    for (q->First(); !q->Eof(); q->Next()) {
        const int order = int(IdColumn(*q, QStringLiteral("FrameOrder")));
        int index = -1;
        // FrameOrder is matched against the frame number. A row whose frame does not exist or
        // could not be created is passed over.
        for (int i = 0; i < m_frameInfo.size(); ++i)
            if (m_frameInfo[i].frameNo == order && m_frameInfo[i].frame) {
                index = i;
                break;
            }
        if (index < 0)
            continue;
        FrameInfo &info = m_frameInfo[index];
        Number(*q, QStringLiteral("SplitId"), info.splitId);
        info.splitOrder = int(IdColumn(*q, QStringLiteral("SplitOrder")));
        info.frameType = Col(*q, QStringLiteral("FrameType"));
        info.caption = Col(*q, QStringLiteral("Caption"));
        const QString colour = Col(*q, QStringLiteral("Color")).trimmed();
        if (!colour.isEmpty()) {
            try {
                const QColor c = VclTextToColor(colour);
                if (c.isValid()) {
                    QPalette p = info.frame->palette();
                    p.setColor(QPalette::Window, c);
                    info.frame->setPalette(p);
                    // A plain widget does not paint its Window colour by itself; without this the
                    // new palette colour would not show.
                    info.frame->setAutoFillBackground(true);
                }
            } catch (const std::exception &) {
                // a colour that does not convert leaves the frame's own
            }
        }
        for (Split &s : m_splits) {
            if (s.id != info.splitId)
                continue;
            const QString type = info.frameType.trimmed().toLower();
            // The split keeps the index into m_frameInfo, not the frame number, so that list must
            // not be reordered before PlaceSplits has run. A frame of another type joins no split
            // and keeps the place it had.
            if (type == QLatin1String("normal"))
                s.normal << index;
            else if (type == QLatin1String("dynamicform"))
                s.dynamic << index;
            break;
        }
    }
}

void TICManager::PlaceFrame(QWidget *frame, const Split &split, int top)
{
    frame->setGeometry(split.left, top, split.width, split.height);
    if (auto *box = qobject_cast<TScrollFrame *>(frame))
        box->DesignHeight = split.designHeight;
    // The design height is also stored as a dynamic property, because DesignHeightOf reads it
    // there for any kind of frame, grids included.
    frame->setProperty("DesignHeight", split.designHeight);
}

void TICManager::PlaceSplits()
{
    for (int k = 0; k < m_splits.size(); ++k) {
        const Split &s = m_splits[k];
        // A split with one ordinary frame puts it straight into the window; with several, they
        // share the place as tabs. A split can hold dynamic forms besides, which are handled after
        // that.
        if (s.normal.size() == 1) {
            QWidget *frame = m_frameInfo[s.normal.first()].frame;
            frame->setParent(Window);
            PlaceFrame(frame, s, s.top);
        } else if (s.normal.size() > 1) {
            auto *pages = new TPageControl(Window);
            pages->setObjectName(QStringLiteral("PageControl%1").arg(k + 1));
            pages->setGeometry(s.left, s.top, s.width, s.height);
            m_pageControls << pages;
            for (int index : s.normal) {
                const FrameInfo &info = m_frameInfo[index];
                auto *sheet = new QWidget;
                sheet->setObjectName(QStringLiteral("TabSheet") + QString::number(info.frameNo));
                auto *layout = new QVBoxLayout(sheet);
                layout->setContentsMargins(0, 0, 0, 0);
                pages->AllowChange = true;
                pages->addTab(sheet, info.caption);
                pages->AllowChange = false;
                info.frame->setParent(sheet);
                layout->addWidget(info.frame);
                // Set although the sheet's layout will size the frame later: PlaceControl and
                // CreatePictures read the frame's width and height before the page has been shown,
                // and need the split's size by then.
                PlaceFrame(info.frame, s, s.top);
            }
            pages->AllowChange = true;
            pages->setCurrentIndex(0);
            pages->AllowChange = false;
        }
        for (int index : s.dynamic) {
            QWidget *frame = m_frameInfo[index].frame;
            frame->setParent(Window);
            // Centred in the usable area instead of at the split's own position: with an area
            // height of 800 and a split height of 300 the frame starts 250 below FramesTop.
            PlaceFrame(frame, s, FramesTop + RoundEven((m_areaHeight - s.height) / 2.0));
            frame->move(RoundEven((m_areaWidth - s.width) / 2.0), frame->y());
            // The explicit hide() sets the Qt attribute by which PlaceControl recognises a
            // floating frame, and the property below makes IsFloating true, so the visibility pass
            // leaves the frame alone.
            frame->hide();
            frame->setProperty("DynamicForm", true);
        }
    }
}

bool TICManager::IsOptionCaptionLabel(double labelId)
{
    TQuery *work = GetNamedQuery(QStringLiteral("ICWorkQuery"));
    // Opened at the first question and reused for the labels that follow. This query is not
    // narrowed by the option, so it also knows the caption labels of fields that LoadParameters
    // left out.
    if (!m_workOpened) {
        work->SetSQL(QStringLiteral("select captionlabel from parameters where transid = :tid"));
        work->ParamByName(QStringLiteral("tid")).SetAsString(m_transId);
        work->Open();
        m_workOpened = true;
    }
    return work->Locate(QStringLiteral("captionlabel"), labelId);
}

void TICManager::CreateLabels()
{
    TQuery *labels = GetNamedQuery(QStringLiteral("qDrawLabels"));
    m_workOpened = false;
    for (labels->First(); !labels->Eof(); labels->Next()) {
        double labelId = 0;
        Number(*labels, QStringLiteral("LabelId"), labelId);
        QString fieldName;
        // Ties the label to its field and moves the parameter cursor to that row. If the field has
        // no control, as with a grid column, or is hidden, the label is dropped with it.
        if (labelId != 0 && m_parameters->Locate(QStringLiteral("CaptionLabel"), labelId)) {
            fieldName = Col(*m_parameters, QStringLiteral("Name")).trimmed();
            QWidget *control = FieldControl(fieldName);
            if (!control || control->isHidden())
                continue;
        } else if (!OptionName.isEmpty() && labelId != 0 && IsOptionCaptionLabel(labelId)) {
            // The label belongs to a field that the chosen option removed, so it would stand there
            // without its field.
            continue;
        }
        QWidget *frame = GetFrame(int(IdColumn(*labels, QStringLiteral("ParentFrameNo"))));
        auto *box = qobject_cast<TScrollFrame *>(frame);
        if (!box)
            continue;
        auto *label = new QLabel(box->Content());
        label->setWordWrap(true);
        if (!fieldName.isEmpty())
            label->setObjectName(QStringLiteral("SLB") + fieldName);
        label->setText(Col(*labels, QStringLiteral("Caption")));
        // Labels go into the same list as the fields and are deleted together with them.
        m_controls << label;
        PlaceControl(label, *labels);
    }
    if (!OptionName.isEmpty() && m_workOpened)
        GetNamedQuery(QStringLiteral("ICWorkQuery"))->Close();
}

void TICManager::PlaceFields()
{
    for (m_parameters->First(); !m_parameters->Eof(); m_parameters->Next()) {
        const QString name = Col(*m_parameters, QStringLiteral("Name")).trimmed().toLower();
        for (int i = 0; i < m_fieldInfo.size(); ++i) {
            if (m_fieldInfo[i].name.trimmed().toLower() != name)
                continue;
            // The record is taken out of the list, so two rows with the same name get two
            // different controls: the first row takes the first record, the second row the next.
            // Changing the list inside the loop is harmless because the loop ends right after.
            const FieldInfo info = m_fieldInfo.takeAt(i);
            if (info.gridColumn)
                PlaceGridColumn(info.frameNo, info.column, *m_parameters);
            else if (info.control)
                PlaceControl(info.control, *m_parameters);
            break;
        }
    }
}

QWidget *TICManager::FrameWidget(const QWidget *control) const
{
    // A control's direct parent is the frame's content widget, with the scroll area in between, so
    // the search climbs until it meets a widget that is in the frame list.
    for (QWidget *p = control ? control->parentWidget() : nullptr; p; p = p->parentWidget())
        if (m_frames.contains(p))
            return p;
    return nullptr;
}

int TICManager::DesignHeightOf(const QWidget *frame) const
{
    // Gives 0 for no frame and for a frame that PlaceFrame has not handled.
    return frame ? frame->property("DesignHeight").toInt() : 0;
}

void TICManager::PlaceControl(QWidget *control, TQuery &row)
{
    QWidget *frame = FrameWidget(control);
    auto *label = qobject_cast<QLabel *>(control);
    QPalette palette = control->palette();
    // Sets one colour role from a text column. A blank text, or one that does not convert, leaves
    // the role as it was.
    auto colour = [&](const QString &column, QPalette::ColorRole role) {
        const QString text = Col(row, column).trimmed();
        if (text.isEmpty())
            return;
        try {
            const QColor c = VclTextToColor(text);
            if (c.isValid())
                palette.setColor(role, c);
        } catch (const std::exception &) {
        }
    };
    if (label) {
        // A label takes over the background of its frame instead of a colour of its own, so it
        // blends in when the frame row defines a colour.
        if (frame)
            palette.setColor(QPalette::Window, frame->palette().color(QPalette::Window));
    } else {
        colour(QStringLiteral("Color"), QPalette::Base);
    }
    colour(QStringLiteral("FontColor"), label ? QPalette::WindowText : QPalette::Text);
    control->setPalette(palette);

    QFont font = control->font();
    const QString name = Col(row, QStringLiteral("FontName")).trimmed();
    if (!name.isEmpty())
        font.setFamily(name);
    double size = 0;
    if (Number(row, QStringLiteral("FontSize"), size) && size > 0)
        font.setPointSizeF(size);
    auto style = [&](const QString &column, const std::function<void(bool)> &set) {
        // A missing column leaves the font's setting alone, but a column that is present decides
        // it: T or TRUE turns the style on, and a blank turns it off.
        if (!row.HasField(column))
            return;
        const QString v = Col(row, column).trimmed().toUpper();
        set(v == QLatin1String("T") || v == QLatin1String("TRUE"));
    };
    style(QStringLiteral("FontStrikeOut"), [&](bool on) { font.setStrikeOut(on); });
    style(QStringLiteral("FontBold"), [&](bool on) { font.setBold(on); });
    style(QStringLiteral("FontItalic"), [&](bool on) { font.setItalic(on); });
    style(QStringLiteral("FontUnderline"), [&](bool on) { font.setUnderline(on); });
    control->setFont(font);

    // Starts from the present geometry, so a column without a number leaves that side unchanged.
    // moveTop and moveLeft shift the rectangle without resizing it, so position and size can be
    // set independently.
    QRect r = control->geometry();
    const int parentHeight = frame ? frame->height() : 0;
    const int parentWidth = frame ? frame->width() : 0;
    double v = 0;
    if (Number(row, QStringLiteral("PTop"), v))
        r.moveTop(RoundEven(v * parentHeight / 100));
    if (Number(row, QStringLiteral("PLeft"), v))
        r.moveLeft(RoundEven(v * parentWidth / 100));
    // Height is a share of the design height, while top, left and width are shares of the frame's
    // real size. With a PHeight of 10 and a design height of 200 the control is 20 pixels high,
    // however tall the frame is.
    if (Number(row, QStringLiteral("PHeight"), v))
        r.setHeight(RoundEven(v * DesignHeightOf(frame) / 100));
    if (Number(row, QStringLiteral("PWidth"), v))
        r.setWidth(RoundEven(v * parentWidth / 100));
    // isHidden() is also true for a frame that has just not been shown yet. The second test
    // singles out frames on which hide() was called, which PlaceSplits does for dynamic forms.
    if (frame && frame->isHidden() && frame->testAttribute(Qt::WA_WState_ExplicitShowHide))
        r.moveTop(r.top() + 25);    // the title bar of a floating frame
    control->setGeometry(r);
}

void TICManager::CreatePictures()
{
    if (!m_pictureRows || !m_pictureRows->Active())
        return;
    for (m_pictureRows->First(); !m_pictureRows->Eof(); m_pictureRows->Next()) {
        const QString text = Col(*m_pictureRows, QStringLiteral("EXPRESSION"));
        // A row without FRAMENO reads as frame 50 through the default of PictureRowValue. If there
        // is no such scroll frame, the picture is skipped below.
        const int frameNo = PictureRowValue(text, QStringLiteral("FRAMENO")).toInt();
        QWidget *frame = nullptr;
        for (const FrameInfo &info : std::as_const(m_frameInfo))
            if (info.frameNo == frameNo) {
                frame = info.frame;
                break;
            }
        auto *box = qobject_cast<TScrollFrame *>(frame);
        if (!box)
            continue;
        auto *picture = new TImageComp(box->Content());
        m_pictures << picture;
        picture->FrameNo = frameNo;
        picture->setObjectName(PictureRowValue(text, QStringLiteral("NAME")));
        picture->TopPercent = PictureRowValue(text, QStringLiteral("PTOP")).toDouble();
        picture->LeftPercent = PictureRowValue(text, QStringLiteral("PLEFT")).toDouble();
        picture->HeightPercent = PictureRowValue(text, QStringLiteral("PHEIGHT")).toDouble();
        picture->WidthPercent = PictureRowValue(text, QStringLiteral("PWIDTH")).toDouble();
        // The same rule as for fields: the height follows the design height and the other three
        // the frame's real size. With a width of 400, a picture without PLEFT starts at 200.
        picture->setGeometry(RoundEven(box->width() * picture->LeftPercent / 100),
                             RoundEven(box->height() * picture->TopPercent / 100),
                             RoundEven(box->width() * picture->WidthPercent / 100),
                             RoundEven(DesignHeightOf(box) * picture->HeightPercent / 100));
    }
    m_pictureRows->Close();
}

// -- Frame visibility -------------------------------------------------------------------------------------------

// Floating frames (kinds other than "N", and the frames the layout files as dynamic forms) keep their own visibility.
bool TICManager::IsFloating(int index) const
{
    // The kind is looked up by position, and a position past the end of the kinds counts as
    // ordinary unless the layout marked the frame as a dynamic form.
    if (index < m_frameKinds.size() && m_frameKinds.at(index) != u'N')
        return true;
    return m_frames.at(index) && m_frames.at(index)->property("DynamicForm").toBool();
}

// Shows or hides a frame and, if it sits on a page, its tab as well, since hiding the frame alone
// would leave an empty page. With moveLast the tab also goes to the end, even when it is being
// shown. A frame that is directly in the window has no tab, and the loop then finds nothing.
void TICManager::SetFrameVisible(QWidget *frame, bool visible, bool moveLast)
{
    frame->setVisible(visible);
    for (const QPointer<TPageControl> &pages : std::as_const(m_pageControls)) {
        if (!pages)
            continue;
        for (int i = 0; i < pages->count(); ++i) {
            QWidget *sheet = pages->widget(i);
            if (frame->parentWidget() != sheet)
                continue;
            pages->setTabVisible(i, visible);
            if (moveLast && i != pages->count() - 1) {
                // The tab is moved by code, so the gate is raised around it. The move changes the
                // tab order but not the frame numbers, which come from m_frames.
                pages->AllowChange = true;
                pages->tabBar()->moveTab(i, pages->count() - 1);
                pages->AllowChange = false;
            }
            return;
        }
    }
}

void TICManager::ApplyFrameVisibility()
{
    for (int i = 0; i < m_frames.size(); ++i) {
        QWidget *frame = m_frames.at(i);
        if (!frame || IsFloating(i))
            continue;
        if (auto *box = qobject_cast<TScrollFrame *>(frame)) {
            // A frame without a field, label or picture is hidden. A control that is itself hidden
            // still counts as content here.
            const bool empty = box->Content()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty();
            if (empty)
                SetFrameVisible(frame, false, false);
            else
                frame->setVisible(true);
        } else {
            ApplyGridFrameVisibility(frame);
        }
    }
    // The later steps override the earlier ones. A rights row can show a frame that was hidden as
    // empty, and a frame mapped to the option is hidden even if the rights show it.
    ApplyFrameRights();
    HideOptionFrames();
}

void TICManager::ApplyFrameRights()
{
    if (!m_rights || !m_rights->Active())
        return;
    for (int i = 0; i < m_frames.size(); ++i) {
        QWidget *frame = m_frames.at(i);
        if (!frame || IsFloating(i))
            continue;
        // Without a row for this frame, the state set by the content check stands.
        if (!m_rights->Locate(QStringLiteral("UserId;FrameNo"), {double(UserCategoryId), double(i + 1)}))
            continue;
        // Stricter than for fields: once a row exists, the frame needs a "t", and a blank value
        // hides it.
        const bool visible = Col(*m_rights, QStringLiteral("Visible")).toLower() == QLatin1String("t");
        SetFrameVisible(frame, visible, true);
    }
}

void TICManager::HideOptionFrames()
{
    if (OptionName.isEmpty() || !DataModule)
        return;
    // The map is looked up, not opened. If it is not open, no frame is hidden on account of the
    // option.
    TQuery *map = DataModule->FindQuery(QStringLiteral("OptStructMap"));
    if (!map || !map->Active())
        return;
    for (int i = 0; i < m_frames.size(); ++i) {
        QWidget *frame = m_frames.at(i);
        if (!frame || IsFloating(i))
            continue;
        // List positions start at 0 and the map's frame numbers at 1. The tab of a hidden frame is
        // also moved behind the others.
        if (map->Locate(QStringLiteral("FrameNo"), double(i + 1)))
            SetFrameVisible(frame, false, true);
    }
}

#include "moc_uICManager.cpp"
