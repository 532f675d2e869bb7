/*
 * Reads one window's function rows from the database and lays them out as buttons and drop-down
 * menus on a bar. BuildToolBar drives the work: it gathers the bar's earlier controls, has
 * OpenButtonRows open the shared BtnQry, then walks the rows in tree order, passing them to
 * AddButton or AddMenuEntry and wiring the results with connectClick. m_count, m_lastButton,
 * m_currentMenu and m_optionType carry state from row to row, so the two Add methods rely on
 * BuildToolBar having set them. Hidden push buttons are paired with the speed buttons last, once
 * the bar is laid out.
 */
#include "shell/UMakeToolBar.h"

#include "foundation/uMakeMainMenu.h"

#include "foundation/UPDM.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

// Hidden accelerator buttons sit above the window's visible area.
constexpr int HiddenTop = -100;

// Takes out every occurrence of each character listed in chars: "Save &As" with " &" becomes
// "SaveAs".
QString withoutChars(QString text, const QString &chars)
{
    for (QChar c : chars)
        text.remove(c);
    return text;
}

// The picture an option type gives a speed button or a menu entry; empty: the caption decides.
QString glyphForType(const QString &type, bool menuEntry)
{
    // The keys are lower case and the lookup is exact, so the type must come in lower-cased, as
    // BuildToolBar does when it reads OptionType.
    static const QHash<QString, QString> both{
        {QStringLiteral("fillgrid"), QStringLiteral("iFillgrid")},   {QStringLiteral("refquery"), QStringLiteral("iRefQuery")},
        {QStringLiteral("approvedoc"), QStringLiteral("iApprove")},  {QStringLiteral("rejectdoc"), QStringLiteral("iReject")},
        {QStringLiteral("pendingdoc"), QStringLiteral("iPending")},  {QStringLiteral("sendtodoc"), QStringLiteral("iSend")},
        {QStringLiteral("search"), QStringLiteral("iSearch")},       {QStringLiteral("subform"), QStringLiteral("iSubForm")},
        {QStringLiteral("docopen"), QStringLiteral("iDocument")},    {QStringLiteral("fillgridpq"), QStringLiteral("iFillgrid")},
        {QStringLiteral("dynamic"), QStringLiteral("iDynamic")},
    };
    if (const auto it = both.constFind(type); it != both.constEnd())
        return *it;
    // Here the button and the menu entry differ: "exprset" in a menu gets no picture from its type
    // and falls back on its caption.
    if (!menuEntry && type == QLatin1String("exprset"))
        return QStringLiteral("iSend");
    if (menuEntry && (type == QLatin1String("copyfrom") || type == QLatin1String("bulkpost")))
        return QStringLiteral("iDynamic");
    return {};
}

// The Tag property holds a QObject pointer, or the integer 0 when there is no target. On a speed
// button it leads to the drop-down menu, on a hidden button to its speed button.
void setTag(QObject *object, QObject *target)
{
    object->setProperty("Tag", target ? QVariant::fromValue(target) : QVariant(0));
}

} // namespace

QIcon ToolBarPicture(const QString &name)
{
    // The menu tree window's image set, drawn from the style's standard pictures.
    static const QHash<QString, QStyle::StandardPixmap> pictures{
        {QStringLiteral("iNew"), QStyle::SP_FileIcon},
        {QStringLiteral("iSave"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("iPrior"), QStyle::SP_ArrowBack},
        {QStringLiteral("iNext"), QStyle::SP_ArrowForward},
        {QStringLiteral("iPrint"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("iOptions"), QStyle::SP_FileDialogListView},
        {QStringLiteral("iEdit"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("iClose"), QStyle::SP_DialogCloseButton},
        {QStringLiteral("iHelp"), QStyle::SP_DialogHelpButton},
        {QStringLiteral("iSearch"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("iDelete"), QStyle::SP_TrashIcon},
        {QStringLiteral("iPreview"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("iCancel"), QStyle::SP_DialogCancelButton},
        {QStringLiteral("iSequence"), QStyle::SP_ArrowDown},
        {QStringLiteral("iLoadEdoc"), QStyle::SP_DialogOpenButton},
        {QStringLiteral("iGraph"), QStyle::SP_ComputerIcon},
        {QStringLiteral("iDosPrint"), QStyle::SP_DriveHDIcon},
        {QStringLiteral("iParameter"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("iPost"), QStyle::SP_DialogApplyButton},
        {QStringLiteral("iAddAccount"), QStyle::SP_FileDialogNewFolder},
        {QStringLiteral("iUnMark"), QStyle::SP_DialogNoButton},
        {QStringLiteral("iEntryTemplate"), QStyle::SP_FileDialogNewFolder},
        {QStringLiteral("iTemplate"), QStyle::SP_DirIcon},
        {QStringLiteral("iMark"), QStyle::SP_DialogYesButton},
        {QStringLiteral("iMove"), QStyle::SP_ArrowRight},
        {QStringLiteral("iFillgrid"), QStyle::SP_FileDialogListView},
        {QStringLiteral("iRefQuery"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("iApprove"), QStyle::SP_DialogYesButton},
        {QStringLiteral("iReject"), QStyle::SP_DialogNoButton},
        {QStringLiteral("iPending"), QStyle::SP_BrowserReload},
        {QStringLiteral("iSend"), QStyle::SP_ArrowUp},
        {QStringLiteral("iSubForm"), QStyle::SP_TitleBarNormalButton},
        {QStringLiteral("iDocument"), QStyle::SP_FileIcon},
        {QStringLiteral("iDynamic"), QStyle::SP_CommandLink},
    };
    // The style is asked at each call, so a picture fetched after a style change comes from the
    // new style; only the name table is kept.
    const auto it = pictures.constFind(name);
    return it == pictures.constEnd() ? QIcon() : QApplication::style()->standardIcon(*it);
}

QString TMakeToolBar::GlyphForCaption(const QString &caption)
{
    static const QHash<QString, QString> pictures{
        {QStringLiteral("new"), QStringLiteral("iNew")},          {QStringLiteral("save"), QStringLiteral("iSave")},
        {QStringLiteral("prior"), QStringLiteral("iPrior")},      {QStringLiteral("next"), QStringLiteral("iNext")},
        {QStringLiteral("print"), QStringLiteral("iPrint")},      {QStringLiteral("options"), QStringLiteral("iOptions")},
        {QStringLiteral("edit"), QStringLiteral("iEdit")},        {QStringLiteral("close"), QStringLiteral("iClose")},
        {QStringLiteral("help"), QStringLiteral("iHelp")},        {QStringLiteral("search"), QStringLiteral("iSearch")},
        {QStringLiteral("delete"), QStringLiteral("iDelete")},    {QStringLiteral("preview"), QStringLiteral("iPreview")},
        {QStringLiteral("cancel"), QStringLiteral("iCancel")},    {QStringLiteral("sequence"), QStringLiteral("iSequence")},
        {QStringLiteral("loadtransaction"), QStringLiteral("iLoadEdoc")},
        {QStringLiteral("graph"), QStringLiteral("iGraph")},      {QStringLiteral("dosprint"), QStringLiteral("iDosPrint")},
        {QStringLiteral("setparameters"), QStringLiteral("iParameter")},
        {QStringLiteral("post"), QStringLiteral("iPost")},        {QStringLiteral("add"), QStringLiteral("iAddAccount")},
        {QStringLiteral("addatfirst"), QStringLiteral("iAddAccount")},
        {QStringLiteral("addaccount"), QStringLiteral("iAddAccount")},
        {QStringLiteral("unmark"), QStringLiteral("iUnMark")},
        {QStringLiteral("defineentrytemplate"), QStringLiteral("iEntryTemplate")},
        {QStringLiteral("entrytemplate"), QStringLiteral("iTemplate")},
        {QStringLiteral("mark/unmark"), QStringLiteral("iMark")}, {QStringLiteral("mark"), QStringLiteral("iMark")},
        {QStringLiteral("move"), QStringLiteral("iMove")},
    };
    // Case and outer blanks do not matter, and an unknown caption gets the general iOptions
    // picture, so the answer is never empty: " Save" gives iSave, "Recalculate" gives iOptions.
    return pictures.value(caption.trimmed().toLower(), QStringLiteral("iOptions"));
}

// Picks the object that is to own a drop-down menu: the bar's parent, else Window, else the bar
// itself. It is never null.
QObject *TMakeToolBar::owner(QWidget *bar) const
{
    if (bar->parentWidget())
        return bar->parentWidget();
    return Window ? static_cast<QObject *>(Window) : static_cast<QObject *>(bar);
}

void TMakeToolBar::connectClick(QObject *sender)
{
    // A reused control keeps no handler of an earlier build.
    if (auto *button = qobject_cast<QAbstractButton *>(sender)) {
        // Null for signal receiver and method removes every connection to clicked, whoever made
        // it. Without this a button reused in a second build would call its handler twice per
        // click.
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        // The lambda holds its own copy of OnButtonClick, so the controls go on working after the
        // TMakeToolBar is freed. Setting OnButtonClick later does not reach controls already
        // wired.
        QObject::connect(button, &QAbstractButton::clicked, button, [click = OnButtonClick, button] {
            if (click)
                click(button);
        });
    } else if (auto *action = qobject_cast<QAction *>(sender)) {
        // No disconnect is needed here, because AddMenuEntry makes a new action for each row.
        QObject::connect(action, &QAction::triggered, action, [click = OnButtonClick, action] {
            if (click)
                click(action);
        });
    }
}

// Leaves BtnQry open on the rows for the bar, in tree order; the caller reads and closes it. For a
// user with a position it takes two passes: the first reads the permission strings and collects
// the granted ids, the second selects just those ids.
void TMakeToolBar::OpenButtonRows(const QString &filter, const QVariantMap &values)
{
    TPDM *pdm = TPDM::Instance();
    if (TraceOn())
        Trace(QStringLiteral("# 1#Getting button options"));
    // In SQL a comparison with NULL is not true, so rows with an empty FROMLIBRARY need the second
    // test to be kept.
    const QString where = filter + QStringLiteral(" AND (FROMLIBRARY<>'T' OR FROMLIBRARY IS NULL)");
    // Both queries contain the caller's filter, so both need its parameters bound.
    auto bindValues = [&values](TQuery &q) {
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            q.ParamByName(it.key()).SetValue(it.value());
    };
    // A user with a position sees the rows his permission strings grant, read the way the menu reads them.
    QString granted;
    QVariantList grantedIds;
    const int p = pdm->Position;
    // With position 0 this pass is skipped and granted stays empty, so the filter alone decides
    // which rows come.
    if (p != 0) {
        TQuery rows(nullptr, pdm->DatabaseName);
        rows.SetSQL(QStringLiteral("Select KorvexFunctionsid, USERPERMISSIONS, DisableParent from KORVEXFUNCTIONS where ")
                    + where);
        bindValues(rows);
        rows.Open();
        QStringList params;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            if (!Granted(rows.FieldByName(QStringLiteral("USERPERMISSIONS")).AsString(),
                         rows.FieldByName(QStringLiteral("DisableParent")).AsString(), p))
                continue;
            // The number is taken before the append, so the names run from :tbgranted1 upwards, in
            // step with grantedIds; the binding loop below counts on this by using i + 1.
            params << QStringLiteral(":tbgranted") + QString::number(params.size() + 1);
            grantedIds << rows.FieldByName(QStringLiteral("KorvexFunctionsid")).AsFloat();
        }
        // An empty list would be invalid SQL. IN (NULL) matches no row, so a user without any
        // grant gets an empty result instead of an error.
        granted = QStringLiteral(" AND KorvexFunctionsid IN (")
                  + (params.isEmpty() ? QStringLiteral("NULL") : params.join(QStringLiteral(", "))) + u')';
    }
    TQuery *q = pdm->BtnQry;
    // BtnQry is shared through TPDM, so whatever an earlier user left open is closed before the
    // database and the text are changed.
    q->Close();
    q->SetDatabaseName(pdm->DatabaseName);
    // The walk in BuildToolBar depends on Treeorder: the window's own row has to come first, and a
    // button's deeper rows must follow the button.
    q->SetSQL(QStringLiteral("Select Trim(Caption) as BtnCap, OptionType, NodeType, ParentId, KorvexFunctionsid from "
                             "KORVEXFUNCTIONS WHERE ")
              + where + granted + QStringLiteral(" Order by Treeorder "));
    bindValues(*q);
    for (qsizetype i = 0; i < grantedIds.size(); ++i)
        q->ParamByName(QStringLiteral("tbgranted") + QString::number(i + 1)).SetValue(grantedIds[i]);
    q->Open();
}

int TMakeToolBar::BuildToolBar(const QString &filter, QWidget *bar, const QVariantMap &values)
{
    Trace(QStringLiteral("# 2#Creating buttons"));
    // The row-to-row state starts afresh, so nothing from an earlier build on the same object gets
    // into this one.
    m_count = 0;
    m_lastButton = nullptr;
    m_currentMenu = nullptr;
    if (Buttons)
        Buttons->clear();
    // The closing stretch keeps the buttons to the left and is also the item before which
    // AddButton inserts.
    if (!bar->layout()) {
        auto *layout = new QHBoxLayout(bar);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addStretch();
    }
    // This list is taken before any button is added. It stays fixed during the build, so index
    // m_count in it is the next control to reuse.
    m_barControls.clear();
    for (int i = 0; i < bar->layout()->count(); ++i)
        if (QWidget *w = bar->layout()->itemAt(i)->widget())
            m_barControls.append(w);
    m_reuse = !m_barControls.isEmpty();
    if (m_reuse) {
        // Names, tags and menus of the earlier build are wiped, as a reused button may now stand
        // for a different function, with no menu at all.
        for (QWidget *w : m_barControls) {
            w->setObjectName(QString());
            setTag(w, nullptr);
            if (auto *tb = qobject_cast<QToolButton *>(w))
                tb->setMenu(nullptr);
        }
        // All hidden buttons go out of play first; the pairing step at the end shows again as many
        // as this build has speed buttons.
        if (HiddenButtons)
            for (QWidget *w : *HiddenButtons)
                w->hide();
    }

    OpenButtonRows(filter, values);
    TQuery *q = TPDM::Instance()->BtnQry;
    if (!q->Eof()) {
        // The first row is the window's own function row. It gives no button; its id tells direct
        // children from deeper rows. For example, with rows 10, 11 (parent 10), 12 (parent 10) and
        // 13 (parent 12), node is 10, rows 11 and 12 become buttons, and 13 becomes an entry in
        // the menu of 12.
        const double node = q->FieldByName(QStringLiteral("KorvexFunctionsid")).AsFloat();
        int menuNumber = 0;
        for (q->Next(); !q->Eof(); q->Next()) {
            m_optionType = q->FieldByName(QStringLiteral("OptionType")).AsString().toLower();
            const QString caption = q->FieldByName(QStringLiteral("BtnCap")).AsString();
            if (q->FieldByName(QStringLiteral("ParentId")).AsFloat() == node) {
                m_lastButton = AddButton(bar, caption);
                connectClick(m_lastButton);
                // Dropping the current menu makes the next deeper row open a new one under this
                // button.
                m_currentMenu = nullptr;
                continue;
            }
            // A deeper row before the first button has no menu to go to; it is left out.
            if (!m_lastButton)
                continue;
            // The menu is made at the first deeper row, so a button without any keeps no drop-down
            // arrow. Further deeper rows, however deep, go into the same menu.
            if (!m_currentMenu) {
                m_currentMenu = AddDropDownMenu(bar, ++menuNumber);
                setTag(m_lastButton, m_currentMenu);
                m_lastButton->setMenu(m_currentMenu);
                m_lastButton->setPopupMode(QToolButton::MenuButtonPopup);
                // The arrow set just above needs room, so the width found in AddButton is checked
                // again.
                FitButton(m_lastButton);
            }
            connectClick(AddMenuEntry(bar, caption, m_currentMenu));
        }
    }

    // With five earlier controls and three buttons now, indexes 3 and 4 are hidden and stay in the
    // layout for a later build. When the bar has grown, the loop does not run.
    for (int i = m_count; i < m_barControls.size(); ++i)
        m_barControls.at(i)->hide();

    if (!NoHiddenButtons && HiddenButtons && Window) {
        // Layouts normally wait for the event loop; activating it now gives the speed buttons
        // their final x, which is read below.
        bar->layout()->activate();
        for (int i = 0; i < m_count; ++i) {
            QWidget *speed = Buttons ? Buttons->at(i) : m_barControls.value(i);
            // AddButton makes a hidden button only along with a new speed button, so the list can
            // be shorter than the bar when buttons were reused. This fills the gap up to index i.
            while (HiddenButtons->size() <= i) {
                auto *push = new QPushButton(Window);
                push->setFocusPolicy(Qt::NoFocus);
                HiddenButtons->append(push);
            }
            auto *push = static_cast<QPushButton *>(HiddenButtons->at(i));
            // The text carries the "&" of the caption, from which QPushButton takes its Alt key.
            push->setText(static_cast<QToolButton *>(speed)->text());
            push->move(speed->x(), HiddenTop);
            setTag(push, speed);
            // A click passes the hidden button itself as the sender; its Tag, set just above,
            // leads to the speed button.
            connectClick(push);
            push->show();
        }
    }
    q->Close();
    return m_count;
}

// Takes the next earlier control, or makes a new button when these are used up, and then sets it
// up in full either way, so that nothing of its former role shows. The option type comes from
// m_optionType, which must already hold the current row's value.
QToolButton *TMakeToolBar::AddButton(QWidget *bar, const QString &caption)
{
    QToolButton *button = nullptr;
    if (m_reuse && m_count < m_barControls.size()) {
        button = qobject_cast<QToolButton *>(m_barControls.at(m_count));
        button->show();
    } else {
        button = new QToolButton(bar);
        if (!NoHiddenButtons && HiddenButtons && Window) {
            auto *push = new QPushButton(Window);
            push->setFocusPolicy(Qt::NoFocus);
            push->move(0, HiddenTop);
            HiddenButtons->append(push);
        }
        auto *layout = static_cast<QBoxLayout *>(bar->layout());
        layout->insertWidget(layout->count() - 1, button);   // before the closing stretch
    }
    // Until here m_count was the index of this button; from now on it is the number of buttons
    // placed.
    ++m_count;
    if (Buttons)
        Buttons->append(button);
    const QString cleaned = withoutChars(caption, QStringLiteral(" &"));
    button->setObjectName(ActionKindCode(m_optionType) + cleaned);
    // The option type has first say on the picture; the caption is asked only when the type names
    // none.
    QString glyph = glyphForType(m_optionType, false);
    if (glyph.isEmpty())
        glyph = GlyphForCaption(cleaned);
    button->setProperty("glyph", glyph);
    button->setIcon(ToolBarPicture(glyph));
    button->setText(caption);
    // The hidden accelerator button carries the caption's key; the tool button's own would make the key ambiguous.
    if (!NoHiddenButtons && HiddenButtons && Window)
        button->setShortcut(QKeySequence());
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QWidget *canvas = Window ? Window : bar->window();
    // A first estimate: with a "k" 7 pixels wide, a caption of 4 characters gives 4 * 7 + 30 = 58
    // pixels. Setting it anew also lets a reused button shrink from its former width before
    // FitButton widens it.
    button->setFixedSize(canvas->fontMetrics().horizontalAdvance(QLatin1Char('k')) * int(caption.size()) + 30, 20);
    FitButton(button);
    setTag(button, nullptr);
    return button;
}

void TMakeToolBar::FitButton(QToolButton *button)
{
    // Never narrower than its picture, its caption and a drop-down's arrow need: the caption is not cut.
    button->setFixedWidth(qMax(button->width(), button->sizeHint().width()));
}

QMenu *TMakeToolBar::AddDropDownMenu(QWidget *bar, int number)
{
    QObject *own = owner(bar);
    // The owner becomes the menu's parent and so deletes it in the end; the number gives names
    // such as PopUpMenu1 and is kept in Tag.
    auto *menu = new QMenu(qobject_cast<QWidget *>(own) ? static_cast<QWidget *>(own) : bar);
    menu->setObjectName(QStringLiteral("PopUpMenu%1").arg(number));
    menu->setProperty("Tag", number);
    return menu;
}

QAction *TMakeToolBar::AddMenuEntry(QWidget *, const QString &caption, QMenu *menu)
{
    auto *entry = menu->addAction(caption);
    // Unlike a button's name, an entry's name loses slashes too: "Import/E&xport" becomes
    // "ImportExport" behind the action code.
    const QString cleaned = withoutChars(caption, QStringLiteral(" &/"));
    entry->setObjectName(ActionKindCode(m_optionType) + cleaned);
    QString glyph = glyphForType(m_optionType, true);
    if (glyph.isEmpty())
        glyph = GlyphForCaption(cleaned);
    entry->setProperty("glyph", glyph);
    entry->setIcon(ToolBarPicture(glyph));
    return entry;
}
