/*
 * Builds a dialog whose controls are created once, shown or hidden by mode, filled on the first
 * showing and written back through the inspector on Ok. SetMode has to run before that first
 * showing, because the object lists are filtered by Tag as they are filled. After loading, one
 * choice drives the next: the query name refills the link and copy columns, the invoking field or
 * container fixes the based-on container, and that container refills the id fields. OkClick
 * finishes its checks before it writes the first value.
 */
#include "inspector/uSubFormDetails.h"

#include "designer/DesignObjects.h"
#include "designer/Terminology.h"
#include "inspector/uProperties.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>

#include <cmath>

namespace {

// Places inside the group box: labels at LabelLeft, the boxes of the left column and the headings at BoxLeft,
// the first heading at HeadingTop.
constexpr int GroupLeft = 8;
constexpr int LabelLeft = 10;
constexpr int BoxLeft = 100;
constexpr int HeadingTop = 20;
constexpr int BoxHeight = 22;
constexpr int DialogWidth = 640;
constexpr int DynamicHeight = 200;
// Below this height the sub-grid rows would run into each other.
constexpr int MinimumSubGridHeight = 640;

const QString QueryNamesSql = QStringLiteral("SELECT  QUERYNAME FROM QUERYMASTER ORDER BY QUERYNAME");
const QString ColumnNamesSql =
    QStringLiteral("SELECT QC.COLUMNNAME FROM QUERYCOLS QC,QUERYMASTER Q WHERE QC.QUERYMASTERID=Q.QUERYMASTERID AND "
                   "Q.QUERYNAME=:queryname");

bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The item equal to the value in any case, or none.
void SelectText(QComboBox *box, const QString &value)
{
    // findText gives -1 for a value that is not in the list, which leaves the box without a
    // selection and its text empty. MatchFixedString compares without regard to case.
    box->setCurrentIndex(box->findText(value, Qt::MatchFixedString));
}

// True when the box has a text chosen; it says nothing about visibility. The empty item and a
// missing selection both count as not shown.
bool Shown(const QComboBox *box) { return !box->currentText().isEmpty(); }

} // namespace

// Subtracts the heading offset twice and a fixed allowance from the group height, then shares the
// rest among 5 or 10 rows, rounding up. At the minimum sub-grid height of 640 the group box is 540
// high, so (540 - 40 - 253) / 10 = 24.7 gives 25, just above the box height of 22.
int SubFormRowSpacing(int groupHeight, int headingTop, bool dynamic)
{
    return dynamic ? int(std::ceil((groupHeight - 2 * headingTop - 115) / 5.0))
                   : int(std::ceil((groupHeight - 2 * headingTop - 253) / 10.0));
}

// The inspector is only pointed to and must outlive the dialog; the controls belong to their Qt
// parents. The constructor reads no property values, which is left to the first showing.
TfrmSubFormDetails::TfrmSubFormDetails(TfrmProperties *inspector, QWidget *parent)
    : QDialog(parent), m_inspector(inspector)
{
    setObjectName(QStringLiteral("TfrmSubFormDetails"));
    setWindowTitle(QStringLiteral("Sub form Details"));
    // A widget that is not yet shown gets its resize event only on showing, so arrange is not
    // reached here while the controls are still null.
    resize(DialogWidth, DynamicHeight);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    // The buddy link is how labelOf finds the label again, and it also sends the caption's
    // shortcut key to the box. The box needs its object name first, since the label's name is
    // derived from it.
    auto label = [this](QWidget *box, const QString &caption) {
        auto *l = new QLabel(caption, GroupBox1);
        l->setObjectName(QStringLiteral("lbl") + box->objectName());
        l->setBuddy(box);
    };
    auto edit = [this, &label](const char *name, const QString &caption) {
        auto *e = new QLineEdit(GroupBox1);
        e->setObjectName(QString::fromLatin1(name));
        label(e, caption);
        return e;
    };
    auto combo = [this, &label](const char *name, const QString &caption) {
        auto *c = new QComboBox(GroupBox1);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(false);
        label(c, caption);
        return c;
    };
    auto check = [this](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, GroupBox1);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto dots = [this](const char *name) {
        auto *b = new QToolButton(GroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QStringLiteral("......"));
        // Without a focus policy the button leaves the focus where it was when it is clicked.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    EdtHeading1 = edit("EdtHeading1", QStringLiteral("Heading &1"));
    EdtHeading2 = edit("EdtHeading2", QStringLiteral("Heading &2"));
    CmbQueryName = combo("CmbQueryName", QStringLiteral("&IView Name"));
    cmbCopyColumn = combo("cmbCopyColumn", QStringLiteral("Copy Column"));
    CmbLinkedField = combo("CmbLinkedField", QStringLiteral("&Link Field"));
    cmbGroupField = combo("cmbGroupField", QStringLiteral("Group Field"));
    CmbInvokeField = combo("CmbInvokeField", QStringLiteral("Invoked &Field"));
    CmbInvokeFrame = combo("CmbInvokeFrame", QStringLiteral("Invoked &DC"));
    CmbBasedOnFrame = combo("CmbBasedOnFrame", QStringLiteral("&Based on DC"));
    CmbIDField = combo("CmbIDField", QStringLiteral("I&D Field"));
    CmbValidateField = combo("CmbValidateField", QStringLiteral("&Validate Field"));
    EdtValidateExprn = edit("EdtValidateExprn", QStringLiteral("Validate E&xprn"));
    BtnValidateExprn = dots("BtnValidateExprn");
    EdtControlExprn = edit("EdtControlExprn", QStringLiteral("Control &Exprn"));
    btnControlExprn = dots("btnControlExprn");
    chkApawaysPop = check("chkApawaysPop", QStringLiteral("&Always Pop"));
    chkSaveAll = check("chkSaveAll", QStringLiteral("&Save All"));
    chkApplyDesign = check("chkApplyDesign", QStringLiteral("Apply &Design"));
    chkAllowPartial = check("chkAllowPartial", QStringLiteral("Allow &Partial"));
    chkInvokeOnEnter = check("chkInvokeOnEnter", QStringLiteral("Invoke On &Enter"));

    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->resize(75, 25);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->resize(75, 25);
    // Push buttons in a QDialog are auto-default, so Enter in a heading would otherwise press one
    // of them.
    for (QPushButton *b : {btnOk, btnCancel})
        b->setAutoDefault(false);

    // These four boxes send their key presses through eventFilter first: the headings for the
    // length limit, the combo boxes for the Delete key.
    for (QLineEdit *heading : {EdtHeading1, EdtHeading2})
        heading->installEventFilter(this);
    for (QComboBox *box : {CmbQueryName, cmbCopyColumn})
        box->installEventFilter(this);

    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { OkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes from a choice by the user, not from setCurrentIndex. That lets loadValues
    // and the handlers set boxes without starting each other; with currentIndexChanged they would.
    connect(CmbQueryName, &QComboBox::activated, this, Guarded([this] { queryNameChosen(); }));
    connect(CmbInvokeField, &QComboBox::activated, this, Guarded([this] { invokeFieldChosen(); }));
    connect(CmbInvokeFrame, &QComboBox::activated, this, Guarded([this] { invokeFrameChosen(); }));
    connect(CmbBasedOnFrame, &QComboBox::activated, this,
            Guarded([this] { FillIdList(CmbBasedOnFrame->currentText()); }));
    // clicked, unlike toggled, is not emitted by setChecked, so loading the flag or clearing it in
    // a handler does not come back here.
    connect(chkInvokeOnEnter, &QCheckBox::clicked, this, Guarded([this] { invokeOnEnterClicked(); }));
    connect(BtnValidateExprn, &QToolButton::clicked, this,
            Guarded([this] { editExpression(QStringLiteral("VALIDATEEXPRESSION")); }));
    connect(btnControlExprn, &QToolButton::clicked, this,
            Guarded([this] { editExpression(QStringLiteral("CONTROLEXPRESSION")); }));
    // Comes last because it hides, shows and places the controls made above.
    SetMode(SubGrid);
}

TfrmSubFormDetails::~TfrmSubFormDetails() = default;

// Returns null for a control without a label of its own, such as a check box or a "......" button,
// so callers test the result.
QLabel *TfrmSubFormDetails::labelOf(QWidget *box) const
{
    for (QLabel *l : GroupBox1->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (l->buddy() == box)
            return l;
    return nullptr;
}

// ---- Mode and layout

void TfrmSubFormDetails::SetMode(int mode)
{
    // Any value other than Dynamic counts as SubGrid, so Tag holds one of the two modes after
    // this.
    Tag = mode == Dynamic ? Dynamic : SubGrid;
    const bool subGrid = Tag == SubGrid;
    setWindowTitle((subGrid ? TermSubForm : TermDynamicForm) + QStringLiteral(" Details"));
    if (subGrid) {
        const int screenHeight = screen() ? screen()->geometry().height() : 0;
        const QWidget *main = m_inspector ? m_inspector->MainWindow : nullptr;
        const int mainHeight = main ? main->frameGeometry().height() : 0;
        // Takes the screen height left beside the main window, but not less than the minimum. A
        // 1080 pixel screen with a main window 120 high gives 930; without a screen or a main
        // window the result is 640.
        resize(width(), std::max(MinimumSubGridHeight, screenHeight - mainHeight - 30));
    } else {
        resize(width(), DynamicHeight);
    }
    // CmbInvokeField is left out because both modes use it. A new control that belongs to sub-grid
    // mode has to be added here, or it stays visible in dynamic mode.
    const QList<QWidget *> subGridOnly = {EdtHeading1, EdtHeading2, CmbQueryName, cmbCopyColumn, CmbLinkedField,
                                          cmbGroupField, CmbInvokeFrame, CmbBasedOnFrame, CmbIDField,
                                          CmbValidateField, EdtValidateExprn, BtnValidateExprn, EdtControlExprn,
                                          btnControlExprn, chkApawaysPop, chkSaveAll, chkAllowPartial,
                                          chkInvokeOnEnter};
    for (QWidget *w : subGridOnly) {
        // Sets the explicit hidden flag, which OkClick reads later with isHidden to decide what to
        // write. isVisible would not do there, as it also depends on the dialog being shown.
        w->setHidden(!subGrid);
        if (QLabel *l = labelOf(w))
            l->setHidden(!subGrid);
    }
    chkApplyDesign->setHidden(subGrid);
    // Called directly because resize sends no event when the size is unchanged or the dialog is
    // not shown yet.
    arrange();
}

void TfrmSubFormDetails::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    arrange();
}

// Computes each position from the current dialog size and Tag, so it can be repeated at will. The
// group box is placed first, since the row spacing and the widths derive from it.
void TfrmSubFormDetails::arrange()
{
    // Leaves four button heights below the group box: with buttons 25 high, a dialog of 640 gets a
    // group box of 540.
    GroupBox1->setGeometry(GroupLeft, GroupLeft, width() - 3 * GroupLeft,
                           height() - int(std::ceil(4.0 * btnOk->height())));
    // In dynamic mode the spacing affects just the hidden second heading; the visible controls
    // there have fixed places.
    const int s = SubFormRowSpacing(GroupBox1->height(), HeadingTop, Tag == Dynamic);
    const int headingWidth = GroupBox1->width() - BoxLeft - 10;
    auto place = [this](QWidget *box, int x, int y, int width, int labelLeft, int labelWidth) {
        box->setGeometry(x, y, width, BoxHeight);
        if (QLabel *l = labelOf(box))
            l->setGeometry(labelLeft, y + 3, labelWidth, BoxHeight - 4);
    };
    const int leftLabelWidth = BoxLeft - LabelLeft - 4;
    place(EdtHeading1, BoxLeft, HeadingTop, headingWidth, LabelLeft, leftLabelWidth);
    place(EdtHeading2, BoxLeft, HeadingTop + s, headingWidth, LabelLeft, leftLabelWidth);
    if (Tag == SubGrid) {
        // At a dialog width of 640 the group box is 616 wide, headingWidth is 506 and boxWidth is
        // 253 - 50 = 203. The right column then starts at 403 and is 203 wide as well.
        const int boxWidth = int(std::ceil(headingWidth / 2.0)) - 50;
        int y = HeadingTop + s;
        // y starts at the second heading and grows by one spacing before each box is placed, so
        // the order of this list is the order on screen. With a spacing of 25 the six boxes stand
        // at 70 to 195.
        for (QComboBox *box : {CmbQueryName, cmbCopyColumn, CmbInvokeField, CmbInvokeFrame, CmbBasedOnFrame,
                               CmbValidateField})
            place(box, BoxLeft, y += s, boxWidth, LabelLeft, leftLabelWidth);
        for (QLineEdit *box : {EdtValidateExprn, EdtControlExprn})
            place(box, BoxLeft, y += s, headingWidth, LabelLeft, leftLabelWidth);
        int x = LabelLeft;
        for (QCheckBox *box : {chkApawaysPop, chkSaveAll, chkAllowPartial, chkInvokeOnEnter}) {
            box->setGeometry(x, y + s - 3, 130, BoxHeight);
            x += 140;
        }
        // The right column, level with its partners of the left one.
        const int rightLabel = BoxLeft + boxWidth + 20, rightBox = BoxLeft + boxWidth + 100;
        const int rightWidth = BoxLeft + headingWidth - rightBox;
        // Reads the y of the left partner, so the left column has to be placed before this.
        place(CmbLinkedField, rightBox, CmbQueryName->y(), rightWidth, rightLabel, rightBox - rightLabel - 4);
        place(cmbGroupField, rightBox, CmbInvokeField->y(), rightWidth, rightLabel, rightBox - rightLabel - 4);
        place(CmbIDField, rightBox, CmbBasedOnFrame->y(), rightWidth, rightLabel, rightBox - rightLabel - 4);
        // The "......" buttons inside the right end of their edit boxes.
        for (auto [editBox, button] : {std::pair{EdtValidateExprn, BtnValidateExprn},
                                       std::pair{EdtControlExprn, btnControlExprn}}) {
            const QRect r = editBox->geometry();
            const int w = 30;
            button->setGeometry(r.x() + r.width() - w - 1, r.y() + 1, w, r.height() - 2);
            // The button and the edit box are siblings that overlap, so the button must be on top
            // to be seen and clicked.
            button->raise();
            // Keeps the text from running under the button; the margin equals the button's width.
            editBox->setTextMargins(0, 0, w, 0);
        }
    } else {
        place(CmbInvokeField, BoxLeft, HeadingTop, headingWidth, LabelLeft, leftLabelWidth);
        chkApplyDesign->setGeometry(LabelLeft, CmbInvokeField->y() + CmbInvokeField->height() + 20, 130, BoxHeight);
    }
    // The buttons are children of the dialog, not of the group box, so this is in dialog
    // coordinates: 24 + 540 + 2 = 566 at a height of 640.
    const int buttonTop = 3 * GroupBox1->y() + GroupBox1->height() + 2;
    btnCancel->move(GroupBox1->x() + GroupBox1->width() - btnCancel->width(), buttonTop);
    btnOk->move(btnCancel->x() - 10 - btnOk->width(), buttonTop);
}

// ---- Showing

void TfrmSubFormDetails::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loads on the first showing only, so hiding and showing the dialog again keeps what the user
    // entered. The flag is set before loading starts, so a load that fails is not repeated either.
    if (std::exchange(m_loaded, true))
        return;
    RunGuarded([this] {
        const QWidget *main = m_inspector ? m_inspector->MainWindow : nullptr;
        const int screenWidth = screen() ? screen()->geometry().width() : width();
        // Centres the dialog across the screen width, with its top at the height of the main
        // window: 1920 and 640 give x = 640.
        move(int(std::ceil((screenWidth - width()) / 2.0)), main ? main->frameGeometry().height() : 0);
        loadValues();
    });
}

// Containers are reached through their fields, so a container without fields is not offered. The
// group and validate boxes take the fields of the selected container and get no empty item; the
// other three start with one, and the handlers rely on it being index 0.
void TfrmSubFormDetails::fillObjectLists()
{
    const QList<DesignObject *> all = m_inspector->Objects();
    QString selectedName;
    // The first selected container counts; with several selected the others are ignored.
    for (DesignObject *o : m_inspector->SelectedObjects())
        if (o->Kind() == DesignKind::Frame) {
            selectedName = o->Name;
            break;
        }
    for (QComboBox *box : {CmbInvokeField, CmbInvokeFrame, CmbBasedOnFrame}) {
        box->clear();
        box->addItem(QString());
    }
    for (DesignObject *o : all) {
        if (o->Kind() != DesignKind::Field)
            continue;
        const TDesignerFrame *frame = static_cast<TDesignerField *>(o)->Frame();
        if (!frame)
            continue;
        if (SameName(frame->Name, selectedName)) {
            CmbValidateField->addItem(o->Name);
            cmbGroupField->addItem(o->Name);
        }
        if (!SameName(FrameKindWord(frame->FRAMETYPE), TermNormalForm))
            continue;
        // The mode decides which fields may invoke: those of grid containers for a sub-grid, those
        // of other containers for a dynamic one. The two container lists take grids in both modes.
        if (!frame->IsGrid()) {
            if (Tag == Dynamic)
                CmbInvokeField->addItem(o->Name);
        } else {
            if (Tag == SubGrid)
                CmbInvokeField->addItem(o->Name);
            // Each field of a grid leads here, so the test keeps the container from being listed
            // once per field.
            if (CmbInvokeFrame->findText(frame->Name, Qt::MatchFixedString) < 0) {
                CmbInvokeFrame->addItem(frame->Name);
                CmbBasedOnFrame->addItem(frame->Name);
            }
        }
    }
    for (QComboBox *box : {CmbInvokeField, CmbInvokeFrame, CmbBasedOnFrame})
        box->setCurrentIndex(0);
}

// Works in dependency order: query names and object lists, then the stored choices, then the lists
// that depend on those choices, and last the values picked from these. Selecting LINKFIELD,
// COPYCOLUMN or IDFIELD earlier would find no item, and the refill would drop the selection.
void TfrmSubFormDetails::loadValues()
{
    TfrmProperties &p = *m_inspector;
    CmbQueryName->clear();
    CmbQueryName->addItem(QString());
    // A failed query shows its message and loading goes on with the names read so far, after the
    // empty item.
    try {
        TQuery qryTemp(nullptr, p.DatabaseName());
        qryTemp.SetSQL(QueryNamesSql);
        qryTemp.Open();
        for (; !qryTemp.Eof(); qryTemp.Next())
            CmbQueryName->addItem(qryTemp.Fields(0).AsString());
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    fillObjectLists();

    // An empty HEADING1 is filled from the caption of the first selected container, so the
    // mandatory heading starts with a proposal.
    QString heading = p.GetObjectProperty(QStringLiteral("HEADING1"));
    if (heading.isEmpty())
        for (DesignObject *o : p.SelectedObjects())
            if (o->Kind() == DesignKind::Frame) {
                heading = static_cast<TDesignerFrame *>(o)->Caption();
                break;
            }
    EdtHeading1->setText(heading);
    EdtHeading2->setText(p.GetObjectProperty(QStringLiteral("HEADING2")));
    SelectText(CmbQueryName, p.GetObjectProperty(QStringLiteral("QUERYNAME")));
    SelectText(cmbGroupField, p.GetObjectProperty(QStringLiteral("GROUPFIELD")));
    SelectText(CmbInvokeField, p.GetObjectProperty(QStringLiteral("INVOKEFIELD")));
    SelectText(CmbInvokeFrame, p.GetObjectProperty(QStringLiteral("INVOKEFRAME")));
    SelectText(CmbBasedOnFrame, p.GetObjectProperty(QStringLiteral("BASEDONFRAME")));
    SelectText(CmbValidateField, p.GetObjectProperty(QStringLiteral("VALIDATEFIELD")));
    FillLinkLists(CmbQueryName->currentText());
    FillIdList(CmbBasedOnFrame->currentText());
    SelectText(CmbLinkedField, p.GetObjectProperty(QStringLiteral("LINKFIELD")));
    SelectText(cmbCopyColumn, p.GetObjectProperty(QStringLiteral("COPYCOLUMN")));
    SelectText(CmbIDField, p.GetObjectProperty(QStringLiteral("IDFIELD")));
    const bool iview = !CmbQueryName->currentText().trimmed().isEmpty();
    cmbCopyColumn->setEnabled(iview);
    CmbLinkedField->setEnabled(iview);
    EdtValidateExprn->setText(p.GetObjectProperty(QStringLiteral("VALIDATEEXPRESSION")));
    EdtControlExprn->setText(p.GetObjectProperty(QStringLiteral("CONTROLEXPRESSION")));
    // The property keys must be spelled exactly as OkClick writes them, whatever the control is
    // called; changing one side alone would lose the flag.
    chkApawaysPop->setChecked(FlagOn(p.GetObjectProperty(QStringLiteral("ALAWAYSTOP"))));
    chkSaveAll->setChecked(FlagOn(p.GetObjectProperty(QStringLiteral("SAVEALLROWS"))));
    chkApplyDesign->setChecked(FlagOn(p.GetObjectProperty(QStringLiteral("APPLYDESIGN"))));
    chkAllowPartial->setChecked(FlagOn(p.GetObjectProperty(QStringLiteral("ALLOWPARTIAL"))));
    chkInvokeOnEnter->setChecked(FlagOn(p.GetObjectProperty(QStringLiteral("INVOKEONENTER"))));
    // The based-on container is open to choice only while nothing invokes the grid; otherwise it
    // follows from the invoker, as in invokeFieldChosen and invokeFrameChosen.
    CmbBasedOnFrame->setEnabled(!Shown(CmbInvokeFrame) && !Shown(CmbInvokeField));
}

// Columns are collected before either box is filled, so an error halfway leaves both lists empty
// rather than partly filled. The previous selections are lost, and callers select again if they
// need one.
void TfrmSubFormDetails::FillLinkLists(const QString &queryName)
{
    CmbLinkedField->clear();
    cmbCopyColumn->clear();
    QStringList columns;
    try {
        TQuery qryLinkField(nullptr, m_inspector->DatabaseName());
        qryLinkField.SetSQL(ColumnNamesSql);
        qryLinkField.ParamByName(QStringLiteral("queryname")).SetAsString(queryName);
        qryLinkField.Open();
        for (; !qryLinkField.Eof(); qryLinkField.Next())
            columns << qryLinkField.Fields(0).AsString();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    // An IView without columns leaves both lists without even the empty item.
    if (columns.isEmpty())
        return;
    for (QComboBox *box : {CmbLinkedField, cmbCopyColumn}) {
        box->addItem(QString());
        box->addItems(columns);
        // Adding to an empty combo box selects its first item; this takes that selection back.
        box->setCurrentIndex(-1);
    }
}

// Leaves the empty item selected, followed by the fields of the named container. A name that
// matches no container leaves the empty item alone.
void TfrmSubFormDetails::FillIdList(const QString &frameName)
{
    CmbIDField->clear();
    CmbIDField->addItem(QString());
    for (DesignObject *o : m_inspector->Objects())
        if (o->Kind() == DesignKind::Field) {
            const TDesignerFrame *frame = static_cast<TDesignerField *>(o)->Frame();
            if (frame && SameName(frame->Name, frameName))
                CmbIDField->addItem(o->Name);
        }
}

// ---- Reactions

void TfrmSubFormDetails::queryNameChosen()
{
    FillLinkLists(CmbQueryName->currentText());
    const bool iview = !CmbQueryName->currentText().trimmed().isEmpty();
    cmbCopyColumn->setEnabled(iview);
    CmbLinkedField->setEnabled(iview);
}

// With no invoker left, the based-on container becomes a free choice again and starts empty, and
// the id list is emptied to match.
void TfrmSubFormDetails::bothInvokedEmpty()
{
    CmbBasedOnFrame->setEnabled(true);
    CmbBasedOnFrame->setCurrentIndex(0);
    FillIdList(CmbBasedOnFrame->currentText());
}

// Invoking field and invoking container exclude each other, so choosing one clears the other.
// Choosing field QTY of container DC2 sets the based-on box to DC2, locks it, lists the fields of
// DC2 as id fields and empties the invoking container.
void TfrmSubFormDetails::invokeFieldChosen()
{
    // Index 0 is the empty item and -1 means no selection, so only a higher index is a real
    // choice.
    if (CmbInvokeField->currentIndex() > 0) {
        QString frameName;
        for (DesignObject *o : m_inspector->Objects())
            if (o->Kind() == DesignKind::Field && SameName(o->Name, CmbInvokeField->currentText())) {
                if (const TDesignerFrame *frame = static_cast<TDesignerField *>(o)->Frame())
                    frameName = frame->Name;
                break;
            }
        SelectText(CmbBasedOnFrame, frameName);
        FillIdList(CmbBasedOnFrame->currentText());
        CmbBasedOnFrame->setEnabled(false);
        CmbInvokeFrame->setCurrentIndex(0);
    } else if (CmbInvokeFrame->currentIndex() <= 0) {
        bothInvokedEmpty();
    }
}

// Mirrors invokeFieldChosen, with the container itself as the based-on container. Picking the
// empty item unlocks that box only if no invoking field is set either.
void TfrmSubFormDetails::invokeFrameChosen()
{
    if (CmbInvokeFrame->currentIndex() > 0) {
        SelectText(CmbBasedOnFrame, CmbInvokeFrame->currentText());
        FillIdList(CmbBasedOnFrame->currentText());
        CmbBasedOnFrame->setEnabled(false);
        CmbInvokeField->setCurrentIndex(0);
    } else if (CmbInvokeField->currentIndex() <= 0) {
        bothInvokedEmpty();
    }
    // Runs for the empty choice too, so the user has to tick the flag again after any change of
    // the invoking container.
    chkInvokeOnEnter->setChecked(false);
}

void TfrmSubFormDetails::invokeOnEnterClicked()
{
    // A container that invokes the grid leaves no field to invoke it on entering.
    if (chkInvokeOnEnter->isChecked() && Shown(CmbInvokeFrame))
        chkInvokeOnEnter->setChecked(false);
}

// Returning true swallows the key before the box sees it; other events go on to QDialog.
bool TfrmSubFormDetails::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == EdtHeading1 || watched == EdtHeading2) {
        // A full heading takes no further character; Backspace and Tab still work.
        const bool character = !key->text().isEmpty() && key->text().at(0).isPrint();
        // At 49 characters one more is let in, at 50 it is dropped.
        if (character && static_cast<QLineEdit *>(watched)->text().size() >= HeadingLength)
            return true;
    } else if ((watched == CmbQueryName || watched == cmbCopyColumn) && key->key() == Qt::Key_Delete) {
        // Delete empties the IView name, and with it the columns it offered.
        RunGuarded([this] {
            // Index 0 is the empty item put in by loadValues. Setting it in code emits no
            // activated signal, hence the direct call of queryNameChosen.
            CmbQueryName->setCurrentIndex(CmbQueryName->count() > 0 ? 0 : -1);
            queryNameChosen();
        });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSubFormDetails::editExpression(const QString &key)
{
    // The expression window serves the container's key in the sub-grid context for this one call and hands the
    // text it accepted back to the key's edit box.
    QLineEdit *target = key == QLatin1String("VALIDATEEXPRESSION") ? EdtValidateExprn : EdtControlExprn;
    m_inspector->SubFormExpressionMode = true;
    m_inspector->SubFormExpressionAccepted = [target](const QString &, const QString &text) { target->setText(text); };
    // The guard resets the inspector on each way out, including an exception. The callback is
    // therefore in place only while EditLinkedProperty runs, and text accepted after that would
    // not reach the edit box.
    const auto off = qScopeGuard([this] {
        m_inspector->SubFormExpressionMode = false;
        m_inspector->SubFormExpressionAccepted = nullptr;
    });
    m_inspector->EditLinkedProperty(key);
}

// ---- OK

void TfrmSubFormDetails::OkClick()
{
    // A failed check returns with the dialog still open and before any property is written.
    const bool subGrid = Tag == SubGrid;
    if (subGrid && EdtHeading1->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Heading1 is Mandatory"));
        EdtHeading1->setFocus();
        return;
    }
    // The hidden invoking container is tested as well, so one loaded from INVOKEFRAME satisfies
    // the check in dynamic mode.
    if (!subGrid && !Shown(CmbInvokeFrame) && !Shown(CmbInvokeField)) {
        ShowMessage(QStringLiteral("InvokeField should have a value"));
        return;
    }
    if (subGrid && !Shown(CmbBasedOnFrame)) {
        ShowMessage(QStringLiteral("Based On ") + TermFrame + QStringLiteral(" is Mandatory"));
        CmbBasedOnFrame->setFocus();
        return;
    }
    TfrmProperties &p = *m_inspector;
    auto apply = [&p](const char *key, const QString &value) { p.ApplyPropertyValue(QString::fromLatin1(key), value); };
    // These six are written in both modes. In dynamic mode the hidden boxes among them hand back
    // what loadValues put there.
    apply("HEADING1", EdtHeading1->text());
    apply("HEADING2", EdtHeading2->text());
    apply("QUERYNAME", CmbQueryName->currentText());
    apply("INVOKEFRAME", CmbInvokeFrame->currentText());
    apply("INVOKEFIELD", CmbInvokeField->currentText());
    apply("GROUPFIELD", cmbGroupField->currentText());
    // The boxes of the other mode keep what the container holds.
    if (!CmbBasedOnFrame->isHidden())
        apply("BASEDONFRAME", CmbBasedOnFrame->currentText());
    if (!CmbValidateField->isHidden()) {
        apply("VALIDATEFIELD", CmbValidateField->currentText());
        apply("VALIDATEEXPRESSION", EdtValidateExprn->text());
    }
    if (!cmbCopyColumn->isHidden())
        apply("COPYCOLUMN", cmbCopyColumn->currentText());
    if (!CmbLinkedField->isHidden())
        apply("LINKFIELD", CmbLinkedField->currentText());
    if (!CmbIDField->isHidden())
        apply("IDFIELD", CmbIDField->currentText());
    if (!EdtControlExprn->isHidden())
        apply("CONTROLEXPRESSION", EdtControlExprn->text());
    apply("ALAWAYSTOP", FlagText(chkApawaysPop->isChecked()));
    apply("SAVEALLROWS", FlagText(chkSaveAll->isChecked()));
    apply("APPLYDESIGN", FlagText(chkApplyDesign->isChecked()));
    apply("ALLOWPARTIAL", FlagText(chkAllowPartial->isChecked()));
    apply("INVOKEONENTER", FlagText(chkInvokeOnEnter->isChecked()));
    const QString details = QLatin1Char('[') + (subGrid ? TermSubForm : TermDynamicForm) + QLatin1Char(']');
    // DETAILS records the mode as its term in square brackets, and the same text goes to the
    // inspector's value label.
    p.SetPropertyValue(QStringLiteral("DETAILS"), details);
    p.SetValueLabel(details);
    // Comes last, so the dialog closes only after the values have been handed over.
    accept();
}
