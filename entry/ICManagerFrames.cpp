// Floating frames and sub-form triggers of the screen manager. SUBFORMDEF gives every frame that is not a normal
// one its kind letter: D and A frames float up when their invoke field changes, E, P, R and W when they are asked
// for by name, S rows name the grid columns that invoke a sub-form. A floating frame is a scroll box over the
// window with a title panel and a button panel; the user moves it by dragging and sizes it at its right and lower
// edges, and closing it stores its place in its own SUBFORMDEF row.
#include "entry/uICManager.h"

#include "docstore/uStoreData.h"
#include "entry/EntryGuard.h"
#include "entry/ICManagerRows.h"
#include "entry/UKorvexGrid.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

using namespace ICManagerRows;

namespace {

void TraceLine(const QString &line)
{
    if (TraceOn())
        Trace(line);
}

// The title panel's colours: at rest, and while the frame is dragged.
const QColor TitleColour(0x80, 0x80, 0x40);
const QColor DragColour(0x00, 0xFF, 0x40);

constexpr int TitleHeight = 25;
constexpr int ButtonPanelHeight = 40;
// This dynamic property ties a widget to its frame number. The box, its content and both panels
// carry it, so the event filter and the close routine can find the frame from the widget alone.
const char *const FrameNoProperty = "floatingFrameNo";

// A blank kind, N and S all give false, so these frames get no box here. Lower-case letters count
// as their capitals.
bool IsFloatingKind(QChar kind)
{
    return QStringLiteral("ADEPRW").contains(kind.toUpper());
}

// The palette is copied and only its Window role replaced, so the title keeps its white text when
// the drag colour comes and goes. The colour shows only on panels that fill their own background.
void SetPanelColour(QWidget *panel, const QColor &colour)
{
    if (!panel)
        return;
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, colour);
    panel->setPalette(p);
}

// Centred vertically in its panel.
void PlaceInPanel(QWidget *button, int left)
{
    // The button must already have its final size and sit in its panel. An 18 high button in the
    // 25 high title gives 3.5, rounded up to a top of 4; a 25 high one in the 40 high button panel
    // gives 7.5, so 8.
    QWidget *panel = button->parentWidget();
    const int top = int(std::ceil((panel->height() - button->height()) / 2.0));
    button->move(left, top);
}

// Names are compared trimmed and without regard to case. The first match wins when a name occurs
// twice, and -1 means not found.
int IndexOfName(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

// Reads the transaction's SUBFORMDEF rows into the kind string, the trigger lists and the count of
// normal frames. CreateFloatingFrames depends on the kinds set here, so this has to run before it.
void TICManager::LoadFrameKinds()
{
    m_floatingTriggers.clear();
    m_subFormTriggers.clear();
    m_subFormOptions.clear();
    // Starts from all frames and loses one for each row below whose kind is not N. Without a
    // database, or without rows, every frame counts as normal.
    m_normalFrameCount = FrameCount;
    if (DatabaseName.isEmpty())
        return;
    const QString id = m_transId.trimmed().toLower();
    TQuery *q = GetNamedQuery(QStringLiteral("DynamicFrames"));
    const QString sql = QStringLiteral("Select * from SUBFORMDEF where LCase(transid) = :transid");
    q->SetSQL(sql);
    q->ParamByName(QStringLiteral("transid")).SetAsString(id);
    TraceLine(QStringLiteral("# 2#SQL ") + sql);
    TraceLine(QStringLiteral("# 3#Params[0] = ") + id);
    q->Open();
    if (q->IsEmpty())
        return;
    TraceLine(QStringLiteral("# 2#FrameType ") + m_frameKinds);
    for (q->First(); !q->Eof(); q->Next()) {
        const QString type = Col(*q, QStringLiteral("FrameType")).trimmed();
        // A row without a type becomes a blank kind: neither floating nor a sub-form, yet still
        // taken off the normal count.
        const QChar kind = type.isEmpty() ? QChar(u' ') : type.at(0);
        const int n = int(IdColumn(*q, QStringLiteral("FrameNo")));
        // Frame numbers start at 1 and string positions at 0, so frame 3 sets position 2. A number
        // outside the string changes no kind, but the rest of the row is still used.
        if (n >= 1 && n <= m_frameKinds.size())
            m_frameKinds[n - 1] = kind;
        const QChar upper = kind.toUpper();
        if (upper == u'D' || upper == u'A') {
            m_floatingTriggers << Col(*q, QStringLiteral("InvokeField"));
        } else if (upper == u'S') {
            // The trigger and option lists run in parallel: ApplySubFormInvoke looks up a column
            // in the first and takes the options at the same index. Both must grow together, once
            // per S row.
            m_subFormTriggers << Col(*q, QStringLiteral("InvokeField"));
            auto option = [&](const char *column) {
                const QString v = Col(*q, QString::fromLatin1(column)).trimmed();
                return v.isEmpty() ? QStringLiteral("F") : v;
            };
            // Two comma items in fixed order, with F for an empty column. InvokeOnChange of T and
            // an empty AlwaysPop give "T,F".
            m_subFormOptions << option("InvokeOnChange") + u',' + option("AlwaysPop");
        }
        if (kind != u'N')
            --m_normalFrameCount;
    }
}

// Builds one hidden box for each floating kind in m_frameKinds. Sizes and places are provisional,
// since ShowFloatingFrame sets them from the definition row each time the frame opens.
void TICManager::CreateFloatingFrames()
{
    TQuery *captions = GetNamedQuery(QStringLiteral("QAddDFrames"));
    const QString sql = QStringLiteral("Select Caption from FRAMEDETAILS Where UCase(Trim(FrameType))='DYNAMICFORM' "
                                       "and TransID = :t order by frameorder");
    captions->SetSQL(sql);
    captions->ParamByName(QStringLiteral("t")).SetAsString(m_transId);
    TraceLine(QStringLiteral("# 2#SQL : ") + sql);
    captions->Open();
    captions->First();
    for (int n = 1; n <= m_frameKinds.size(); ++n) {
        const QChar kind = m_frameKinds.at(n - 1);
        // Skipping before the caption is read matters: captions are matched by order alone, so the
        // second floating frame takes the second caption row whatever its frame number. When the
        // rows run out, the remaining frames get an empty title.
        if (!IsFloatingKind(kind))
            continue;
        const QString number = QString::number(n);
        const QString caption = captions->Eof() ? QString() : Col(*captions, QStringLiteral("Caption"));
        captions->Next();

        auto *box = new TScrollFrame(Window);
        // FloatingBox recognises a box by exactly this name, and PlaceFloatingButtons finds the
        // panels and buttons by theirs. A changed prefix has to change in those places too.
        box->setObjectName(QStringLiteral("Frame") + number);
        box->setStatusTip(QStringLiteral("Move"));
        box->hide();
        box->setProperty(FrameNoProperty, n);
        box->setAutoFillBackground(true);

        auto *title = new QLabel(QStringLiteral("  ") + caption, box);
        title->setObjectName(QStringLiteral("framepnl1_") + number);
        title->setGeometry(0, 0, qMax(0, box->width() - 4), TitleHeight);
        title->setAutoFillBackground(true);
        SetPanelColour(title, TitleColour);
        QPalette text = title->palette();
        text.setColor(QPalette::WindowText, Qt::white);
        title->setPalette(text);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        title->setFocusPolicy(Qt::NoFocus);

        auto *closeX = new QPushButton(QStringLiteral("X"), title);
        closeX->setObjectName(QStringLiteral("Closebtn") + number);
        closeX->setFixedSize(18, 18);
        QFont courier(QStringLiteral("Courier"), 10);
        courier.setBold(true);
        closeX->setFont(courier);
        closeX->setToolTip(QStringLiteral("Close"));
        // A provisional place; PlaceFloatingButtons moves the button to the right end of the title
        // when the frame is shown.
        PlaceInPanel(closeX, 392);

        auto *bottom = new QWidget(box);
        bottom->setObjectName(QStringLiteral("framepnl2_") + number);
        bottom->setGeometry(0, qMax(0, box->height() - ButtonPanelHeight), qMax(0, box->width() - 4), ButtonPanelHeight);
        bottom->setAutoFillBackground(true);

        auto *close = new QPushButton(QStringLiteral("&Close"), bottom);
        close->setObjectName(QStringLiteral("Framebtn") + number);
        close->setFixedSize(75, 25);
        close->setShortcut(QKeySequence(Qt::Key_Escape));
        close->setToolTip(QStringLiteral("Close"));
        PlaceInPanel(close, bottom->width() - close->width() - 5);
        QList<QPushButton *> buttons{closeX, close};
        // Kinds other than D offer OK and Cancel instead of Close. The Close button is hidden
        // rather than left out because PlaceFloatingButtons measures from it and gives up without
        // it. While hidden, its Escape shortcut does not fire.
        if (kind.toUpper() != u'D') {
            close->hide();
            auto *ok = new QPushButton(QStringLiteral("OK"), bottom);
            ok->setObjectName(QStringLiteral("btnOK") + number);
            ok->setFixedSize(75, 25);
            ok->setToolTip(QStringLiteral("Ok"));
            auto *cancel = new QPushButton(QStringLiteral("Cancel"), bottom);
            cancel->setObjectName(QStringLiteral("btncancel") + number);
            cancel->setFixedSize(75, 25);
            cancel->setToolTip(QStringLiteral("Cancel"));
            PlaceInPanel(cancel, bottom->width() - cancel->width() - 5);
            PlaceInPanel(ok, bottom->width() - cancel->width() - ok->width() - 10);
            buttons << ok << cancel;
        }
        // All the buttons share one handler, which climbs from the button to its frame and tells
        // OK from the others by its text.
        for (QPushButton *b : buttons)
            connect(b, &QPushButton::clicked, this, Guarded([this, b] { CloseFloatingFrame(b); }));

        // Tracking delivers mouse moves with no button pressed, which the cursor change at the
        // edges needs. The filter goes on each of the four widgets because the content and panels
        // cover the box and get the mouse first.
        for (QWidget *w : {static_cast<QWidget *>(box), box->Content(), static_cast<QWidget *>(title), bottom}) {
            w->setProperty(FrameNoProperty, n);
            w->setMouseTracking(true);
            w->installEventFilter(this);
        }
        title->raise();
        bottom->raise();

        // The three lists receive their entry for the box together.
        m_frames << box;
        m_evalFrames << nullptr;
        m_frameInfo.append(FrameInfo{box, 0, 0, n, QString(), caption});
    }
    captions->Close();
}

QWidget *TICManager::FloatingBox(int frameNo) const
{
    // The frame found by number is accepted only if it bears the floating name for that number;
    // otherwise all frames are searched by name. Null means there is no such floating frame, and
    // callers must test for it.
    QWidget *box = GetFrame(frameNo);
    if (box && box->objectName() == QStringLiteral("Frame") + QString::number(frameNo))
        return box;
    for (QWidget *f : m_frames)
        if (f && f->objectName() == QStringLiteral("Frame") + QString::number(frameNo))
            return f;
    return nullptr;
}

void TICManager::ShowFieldDynamicFrame(const QString &fieldName)
{
    ShowFloatingFrame(0, fieldName);
}

void TICManager::ShowDynamicFrame(const QString &frameName)
{
    ShowFloatingFrame(1, frameName);
}

// Mode 0 looks for the D frame invoked by a field, any other mode for a frame by its own name. The
// box is placed first, then its controls are shown or hidden and stacked, and it appears only if
// at least one control is visible.
void TICManager::ShowFloatingFrame(int mode, const QString &name)
{
    // Cleared first, so that closing a frame opened by name does not send the focus to the field
    // that opened an earlier one.
    m_refocusField.clear();
    if (DatabaseName.isEmpty() || m_transId.isEmpty())
        return;
    // Read again: a frame closed before keeps the place it was closed at.
    TQuery *def = GetNamedQuery(QStringLiteral("DynamicFrames"));
    def->SetSQL(QStringLiteral("Select * from SUBFORMDEF where LCase(transid) = :transid"));
    def->ParamByName(QStringLiteral("transid")).SetAsString(m_transId.trimmed().toLower());
    def->Open();
    const bool found =
        mode == 0 ? def->Locate(QStringLiteral("Transid;InvokeField;FrameType"), {m_transId, name, QStringLiteral("D")},
                                TQuery::CaseInsensitive)
                  : def->Locate(QStringLiteral("Transid;Name"), {m_transId, name}, TQuery::CaseInsensitive);
    if (!found)
        return;
    // Remembered only once a definition is found; CloseFloatingFrame returns the focus to this
    // field.
    if (mode == 0)
        m_refocusField = name;
    // With ApplyDesign set to t the controls stay where they were laid out; otherwise they are
    // stacked below in two columns, label left and control right.
    const bool applyDesign = Col(*def, QStringLiteral("ApplyDesign")).trimmed().toLower() == QLatin1String("t");
    const int n = int(IdColumn(*def, QStringLiteral("FrameNo")));
    QWidget *box = FloatingBox(n);
    if (!box)
        return;
    m_floatingFrameNo = n;
    double top = 0, height = 0, width = 0;
    Number(*def, QStringLiteral("Top"), top);
    Number(*def, QStringLiteral("Height"), height);
    Number(*def, QStringLiteral("Width"), width);
    // A frame never placed keeps the size it has.
    box->setGeometry(0, int(top), width > 0 ? int(width) : box->width(), height > 0 ? int(height) : box->height());

    QWidget *first = nullptr;
    // The stack starts below the 25 high title. With controls 25 high and a gap of 12, the rows
    // begin at 42, 79 and 116.
    int y = 42;
    if (m_parameters && m_parameters->Active()) {
        for (m_parameters->First(); !m_parameters->Eof(); m_parameters->Next()) {
            if (IdColumn(*m_parameters, QStringLiteral("FrameNo")) != n)
                continue;
            const QString field = Col(*m_parameters, QStringLiteral("Name")).trimmed();
            QWidget *control = FieldControl(field);
            if (!control)
                continue;
            bool visible = Col(*m_parameters, QStringLiteral("Hidden")).trimmed().toUpper() != QLatin1String("T");
            const qint64 visibleExpr = IdColumn(*m_parameters, QStringLiteral("VisibleExpr"));
            // The expression is consulted only for fields not already marked hidden. One that
            // fails to evaluate, or gives anything but t, hides the field.
            if (visibleExpr != 0 && visible) {
                const QString expression = LoadExpression(visibleExpr);
                visible = m_eval->Evaluate(expression) && m_eval->Result.toString().toLower() == QLatin1String("t");
            }
            QLabel *label = box->findChild<QLabel *>(QStringLiteral("SLB") + field);
            control->setVisible(visible);
            if (label)
                label->setVisible(visible);
            // Hidden controls leave before y advances, so they leave no gap in the stack, and none
            // of them can become the first control to get the focus.
            if (!visible)
                continue;
            if (!first)
                first = control;
            if (!applyDesign) {
                control->setGeometry(195, y, 150, 25);
                if (label)
                    label->setGeometry(25, y + 4, 150, 25);
                y += control->height() + 12;
            }
        }
    }
    // Comes after the box has its geometry, because the panels and buttons are measured from the
    // box's current size.
    PlaceFloatingButtons(n, false);
    if (!first)
        return;     // nothing to show
    box->raise();
    box->show();
    FocusControl(first);
}

// Fits the panels and buttons to the box's present size. In a box 400 wide the lower panel is 396,
// so Close and Cancel both start at 316 and OK at 236. While dragging, the wider spacing puts
// Cancel at 211 and OK at 126.
void TICManager::PlaceFloatingButtons(int frameNo, bool dragging)
{
    QWidget *box = FloatingBox(frameNo);
    if (!box)
        return;
    const QString number = QString::number(frameNo);
    auto *title = box->findChild<QWidget *>(QStringLiteral("framepnl1_") + number);
    auto *bottom = box->findChild<QWidget *>(QStringLiteral("framepnl2_") + number);
    if (!title || !bottom)
        return;
    title->setGeometry(0, 0, box->width() - 4, TitleHeight);
    bottom->setGeometry(0, box->height() - ButtonPanelHeight, box->width() - 4, ButtonPanelHeight);
    auto *closeX = box->findChild<QWidget *>(QStringLiteral("Closebtn") + number);
    auto *close = box->findChild<QWidget *>(QStringLiteral("Framebtn") + number);
    auto *ok = box->findChild<QWidget *>(QStringLiteral("btnOK") + number);
    auto *cancel = box->findChild<QWidget *>(QStringLiteral("btncancel") + number);
    if (closeX)
        PlaceInPanel(closeX, title->width() - closeX->width() - 5);
    // Close is the measure for the other two while dragging, so without it OK and Cancel stay
    // where they are.
    if (!close)
        return;
    const int closeLeft = bottom->width() - close->width() - 5;
    PlaceInPanel(close, closeLeft);
    if (dragging) {
        if (ok)
            PlaceInPanel(ok, closeLeft - 2 * close->width() - 40);
        if (cancel)
            PlaceInPanel(cancel, closeLeft - close->width() - 30);
        return;
    }
    if (cancel)
        PlaceInPanel(cancel, bottom->width() - cancel->width() - 5);
    if (ok && cancel)
        PlaceInPanel(ok, bottom->width() - cancel->width() - ok->width() - 10);
}

// Ends the frame for any of its buttons, in this order: store the place, hide the box, return the
// focus, then save if the button was OK.
void TICManager::CloseFloatingFrame(QObject *button)
{
    // The buttons do not carry the number themselves, so the walk goes up to the title or button
    // panel. If no ancestor has it, the frame shown last is used.
    for (QObject *o = button; o; o = o->parent())
        if (o->property(FrameNoProperty).isValid()) {
            m_floatingFrameNo = o->property(FrameNoProperty).toInt();
            break;
        }
    SaveFloatingFramePosition();
    if (QWidget *box = FloatingBox(m_floatingFrameNo))
        box->hide();
    if (!m_refocusField.isEmpty()) {
        if (QWidget *control = FieldControl(m_refocusField))
            FocusControl(control);
        m_refocusField.clear();
    }
    auto *b = qobject_cast<QPushButton *>(button);
    // The caption decides whether to save, so changing or translating the text OK would turn it
    // into a plain close. OnSave comes last, when the frame is already hidden and its place
    // stored.
    if (b && b->text() == QLatin1String("OK") && OnSave)
        OnSave();
}

// The frame's own row takes its place, as whole numbers.
void TICManager::SaveFloatingFramePosition()
{
    QWidget *box = FloatingBox(m_floatingFrameNo);
    if (!box)
        return;
    TQuery q(nullptr, DatabaseName);
    // Top and Left are words of the SQL language itself, hence the brackets. Transaction and frame
    // number together pick the row.
    q.SetSQL(QStringLiteral("Update SUBFORMDEF Set [Top] = :top, [Left] = :left, Width = :width, Height = :height "
                            "where LCase(transid) = :transid and frameno = :frameno"));
    q.ParamByName(QStringLiteral("top")).SetAsInteger(box->y());
    q.ParamByName(QStringLiteral("left")).SetAsInteger(box->x());
    q.ParamByName(QStringLiteral("width")).SetAsInteger(box->width());
    q.ParamByName(QStringLiteral("height")).SetAsInteger(box->height());
    q.ParamByName(QStringLiteral("transid")).SetAsString(m_transId.trimmed().toLower());
    q.ParamByName(QStringLiteral("frameno")).SetAsInteger(m_floatingFrameNo);
    q.ExecSQL();
}

bool TICManager::eventFilter(QObject *watched, QEvent *event)
{
    const QVariant frameNo = watched->property(FrameNoProperty);
    if (frameNo.isValid()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            // The box's content covers it: a mouse event the content passes on to the box was handled already.
            if (watched != FloatingBox(frameNo.toInt()))
                RunGuarded([&] { FloatingMouse(static_cast<QWidget *>(watched), event); });
            break;
        case QEvent::Resize:
            // Keeps the button panel on the lower edge for every change of size. A height drag
            // relies on this, as it does not call PlaceFloatingButtons itself.
            if (QWidget *box = FloatingBox(frameNo.toInt()); box == watched)
                if (auto *bottom = box->findChild<QWidget *>(QStringLiteral("framepnl2_") + frameNo.toString()))
                    bottom->move(0, box->height() - ButtonPanelHeight);
            break;
        default:
            break;
        }
    }
    // The base class returns false, so the events are only observed and still reach the widget
    // they were meant for.
    return QObject::eventFilter(watched, event);
}

// Press starts a drag whose kind the cursor shows: the right edge sizes the width, the lower edge the height,
// anywhere else moves the frame. x and y are those of the control under the mouse.
void TICManager::FloatingMouse(QWidget *under, QEvent *event)
{
    const int n = under->property(FrameNoProperty).toInt();
    QWidget *box = FloatingBox(n);
    if (!box)
        return;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    QWidget *title = box->findChild<QWidget *>(QStringLiteral("framepnl1_") + QString::number(n));
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return;
        // The start point stays fixed for the whole drag and serves moving; the last point follows
        // the mouse and serves sizing.
        m_lastPos = m_startPos = pos;
        m_moving = true;
        m_dragBox = box;
        // The drag kind is fixed at the press from the cursor that earlier moves set. Later cursor
        // changes do not switch a drag from sizing to moving.
        m_sizingWidth = box->cursor().shape() == Qt::SizeHorCursor;
        m_sizingHeight = box->cursor().shape() == Qt::SizeVerCursor;
        SetPanelColour(title, DragColour);
        return;
    case QEvent::MouseMove: {
        // The right edge is tested first, so the corner sizes the width. For a box 400 by 300, an
        // x from 390 gives the width cursor, and otherwise a y from 250 the height cursor.
        if (pos.x() >= box->width() - 10)
            box->setCursor(Qt::SizeHorCursor);
        else if (pos.y() < box->height() - 50)
            box->setCursor(Qt::ArrowCursor);
        else
            box->setCursor(Qt::SizeVerCursor);
        if (!m_moving || m_dragBox != box)
            return;
        if (m_sizingWidth) {
            // The left edge stays put while sizing, so only the step since the last event is
            // added: width 400, last x 395 and new x 398 give 403.
            box->resize(pos.x() + box->width() - m_lastPos.x(), box->height());
            PlaceFloatingButtons(n, true);
        } else if (m_sizingHeight) {
            box->resize(box->width(), pos.y() + box->height() - m_lastPos.y());
        } else {
            // The control travels with the box, so its own coordinates are compared with the press
            // point. Pressed at x 10 and now at 15, a box at 100 goes to 105, which brings the
            // mouse back to 10 within it.
            box->move(pos.x() + box->x() - m_startPos.x(), pos.y() + box->y() - m_startPos.y());
        }
        m_lastPos = pos;
        return;
    }
    case QEvent::MouseButtonRelease:
        m_moving = m_sizingWidth = m_sizingHeight = false;
        m_dragBox = nullptr;
        SetPanelColour(title, TitleColour);
        return;
    default:
        return;
    }
}

// -- Changed fields and sub-form triggers ----------------------------------------------------------------------------

void TICManager::FieldChanged(QObject *sender, const QString &fieldName, int row, int col)
{
    // The grid is null when the sender is some other control, and ApplySubFormInvoke then does
    // nothing. A grid passes its flag as col, which here only chooses between the sub-form and the
    // floating frame.
    auto *grid = qobject_cast<TKorvexGrid *>(sender);
    if (col != 0)
        ApplySubFormInvoke(grid, fieldName, false, row);
    else
        ShowFieldDynamicFrame(fieldName);
    FireEvent(fieldName, QStringLiteral("onchange"));
}

void TICManager::SubFormGridCellEntered(TKorvexGrid *grid, const QString &columnName, int row, int flag)
{
    // The destructor puts NormalMode back on every way out, exceptions included. It sets true, not
    // the value found on entry.
    struct Normal
    {
        bool &mode;
        ~Normal() { mode = true; }
    } restore{NormalMode};
    NormalMode = false;
    if (flag != 0)
        ApplySubFormInvoke(grid, columnName, true, row);
    else
        ShowFieldDynamicFrame(columnName);
}

// A value changed (not silent) or an empty cell entered (silent) in a column that invokes a sub-form: by the
// definition's InvokeOnChange and AlwaysPop the sub-form opens for the row, and the cell may take its total.
void TICManager::ApplySubFormInvoke(TKorvexGrid *grid, const QString &columnName, bool silent, int row)
{
    const int index = IndexOfName(m_subFormTriggers, columnName);
    if (index < 0 || !grid || !OnInvokeSubForm)
        return;
    const QString options = m_subFormOptions.value(index);
    // With "T,F" a change does nothing and entering the empty cell opens the sub-form and takes
    // the total. With "T,T" both do. With "F,F" or "F,T" only a change opens it, and the cell
    // keeps its own value.
    const bool onChange = GetCommaItem(options, 1).trimmed().toLower() == QLatin1String("t");
    const bool alwaysPop = GetCommaItem(options, 2).trimmed().toLower() == QLatin1String("t");
    bool takeTotal = false;
    if (!silent) {
        if (onChange && !alwaysPop)
            return;
        OnInvokeSubForm(row, QString(), onChange);
        takeTotal = onChange;
    } else {
        if (!onChange)
            return;
        OnInvokeSubForm(row, QString(), false);
        takeTotal = true;
    }
    if (!takeTotal)
        return;
    auto *store = dynamic_cast<TStoreData *>(m_eval->Store);
    const int col = grid->FindColumn(columnName);
    if (!store || col < 0)
        return;
    // Read only after the sub-form call has returned, and summed over the child rows of this grid
    // row.
    const QString total = FloatToText(store->SumChildField(SubFormFrameNo, row, SubFormTotalField));
    grid->SetCells(col, row, total);
    grid->CellEnterText = FormatDigitGroups(total);
    grid->FormatNumericCell(col, row);
    // Registered last, so the evaluator gets the cell's text as formatted, under the column's
    // name.
    m_eval->RegisterVariable(columnName.trimmed(), u'n', grid->Cells(col, row));
}
