// The IView designer's components: the makers and their defaults, unique names, icon places, deletion, the
// parameter panels, the ordering of SQLs, blocks and parameters, and the "Order" dialog.
#include "reportdesign/TFrmReport.h"

#include "designer/DesignerKeys.h"
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "reportdesign/ComponentIcon.h"
#include "reportdesign/PrmFieldWindow.h"
#include "reportdesign/ReportGridNew.h"
#include "reportdesign/SQLWindow.h"
#include "reportdesign/URKorvexQuery.h"

#include <QDialog>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

#include <cmath>

namespace {

// Builds, names, orders and removes the parts of an IView while it is designed. A maker puts the
// new object in m_owned, wires its hooks to the form, gives it a view in m_views where it has one
// and adds it to Components; CreateComponent then fills in the name and defaults, which the makers
// skip while Loading. Components is the shared list that naming, icon placing, look-ups and
// sorting walk, so an object must join or leave it at the right moment. Deleting a column frees
// it, whereas a deleted SQL, parameter or block moves to PnlRecycle and stays owned. The Order
// dialog sorts first, then writes the order numbers back on OK.
const QString True = QStringLiteral("True");
const QString False = QStringLiteral("False");

// The view of a block: its icon and caption label in the icon strip follow the model.
class TBlockView : public QObject
{
public:
    // The view keeps a reference to the block and hangs lambdas on it that capture the view, so
    // the two depend on each other: the block must outlive the view, and the view must take its
    // hooks back before it goes.
    TBlockView(TReportBlock &block, QMenu *menu, QObject *parent)
        : QObject(parent), m_block(block), m_icon(new ComponentIcon(QStringLiteral("BLK"), QColor(128, 0, 128), this))
    {
        block.IconImage = m_icon->Image();
        m_icon->SetPopupMenu(menu);
        block.CaptionLabel = [this](const QString &text) { m_icon->SetName(text); };
        // Top and left arrive separately, so each hook changes one coordinate and reads the other
        // back from the widget. A new top of 40 for an icon at x 12 gives (12, 40).
        block.OnTopChange = [this](qint32 iconTop, qint32 labelTop) {
            m_icon->SetIconPosition(m_icon->Icon()->x(), iconTop);
            m_icon->SetLabelPosition(m_icon->NameLabel()->x(), labelTop);
        };
        block.OnLeftChange = [this](qint32 iconLeft, qint32 labelLeft) {
            m_icon->SetIconPosition(iconLeft, m_icon->Icon()->y());
            m_icon->SetLabelPosition(labelLeft, m_icon->NameLabel()->y());
        };
        block.OnParentControlChange = [this](QObject *c) { m_icon->SetContainer(qobject_cast<QWidget *>(c)); };
        connect(m_icon, &ComponentIcon::clicked, this, Guarded([this] { m_block.IconClick(); }));
    }
    // The hooks capture this view, so they are cleared here; a later caption or position change on
    // the block would otherwise call into a destroyed object. The destructor writes to the block,
    // which therefore has to be alive still.
    ~TBlockView() override
    {
        m_block.CaptionLabel = nullptr;
        m_block.OnTopChange = nullptr;
        m_block.OnLeftChange = nullptr;
        m_block.OnParentControlChange = nullptr;
        m_block.IconImage = nullptr;
    }
    QLabel *NameLabel() const { return m_icon->NameLabel(); }

private:
    TReportBlock &m_block;
    ComponentIcon *m_icon;
};

QPixmap IconPicture(const QColor &colour, bool rows)
{
    QPixmap picture(14, 14);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(colour);
    if (rows) {
        // Three lines, at y 2, 6 and 10; the next step, 14, is already outside the picture of 14
        // pixels.
        for (int y = 2; y < 14; y += 4)
            p.drawLine(1, y, 12, y);
    } else {
        p.drawEllipse(1, 1, 11, 4);
        p.drawLine(1, 3, 1, 11);
        p.drawLine(12, 3, 12, 11);
        // Qt counts arc angles in sixteenths of a degree, so this starts at 180 degrees and spans
        // another 180 counter-clockwise: the lower half of the ellipse, which closes the cylinder
        // at the bottom.
        p.drawArc(1, 8, 11, 4, 180 * 16, 180 * 16);
    }
    return picture;
}

// "0" counts as missing as well as the empty text, because CreateComponent gives a new header the
// folder "0" until one is chosen.
bool FolderMissing(const TReport *header)
{
    return header->Folder.isEmpty() || header->Folder == QLatin1String("0");
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Views and names

QLabel *TFrmReport::NameLabelOf(TReportComponent *c) const
{
    QObject *view = m_views.value(c);
    if (auto *sql = dynamic_cast<TSQLView *>(view))
        return sql->Icon().NameLabel();
    if (auto *block = dynamic_cast<TBlockView *>(view))
        return block->NameLabel();
    if (auto *param = dynamic_cast<TPrmFieldWindow *>(view))
        return param->CaptionLabel;
    return nullptr;
}

QWidget *TFrmReport::ParameterControl(const TPrmField *p) const
{
    // The map is keyed by non-const pointers, so the const is cast away for the look-up alone; the
    // parameter is not changed. The result is null when the parameter has no window.
    return dynamic_cast<TPrmFieldWindow *>(m_views.value(const_cast<TPrmField *>(p)));
}

// Top, Width and Height of a parameter are plain fields, so assigning them tells nobody. Code here
// that changes them calls this afterwards to have the layout hook run, if one is set.
void TFrmReport::placeParameter(TPrmField *p)
{
    if (p->LayoutChanged)
        p->LayoutChanged();
}

// This is the text by which NameExists and FindComponent tell components of one kind apart.
// Columns use FullName, so Query1.Amount and Query2.Amount are two different columns; parameters
// use Name and not their caption.
QString TFrmReport::Identity(const TReportComponent *c)
{
    switch (c->Kind()) {
    case ReportKind::Report: return static_cast<const TReport *>(c)->Caption;
    case ReportKind::SQL: return static_cast<const TSQL *>(c)->QueryName;
    case ReportKind::Column: return static_cast<const TReportCol *>(c)->FullName;
    case ReportKind::Block: return static_cast<const TReportBlock *>(c)->Caption;
    case ReportKind::Button: return static_cast<const TReportButton *>(c)->Caption;
    case ReportKind::Parameter: return c->Name;
    }
    return {};
}

// Returns the base with the first free number from 1 up. For a header the stored names in the
// database decide; for the other kinds the names in Components do. With Query1 and Query3 present
// and a new unnamed SQL already in the list, 1 is taken and 2 is free, so the result is Query2.
QString TFrmReport::UniqueName(ReportKind kind, const QString &base)
{
    if (kind == ReportKind::Report) {
        TQuery q(nullptr, DesignDatabase());
        q.SetSQL(QStringLiteral("Select Querymasterid From QUERYMASTER where Queryname = :name"));
        for (int n = 1;; ++n) {
            q.Close();
            // The look-up is bound in lower case while the returned name keeps the case of the
            // base: if iview1 is stored and iview2 is not, the caller gets IView2.
            q.ParamByName(QStringLiteral("name")).SetAsString(base.toLower() + QString::number(n));
            q.Open();
            const bool free = q.IsEmpty();
            q.Close();
            if (free)
                return base + QString::number(n);
        }
    }
    int k = 0;
    for (TReportComponent *c : std::as_const(Components)) {
        if (c->Kind() != kind)
            continue;
        // The counter rises once per component of the kind, not per name. An object that joined
        // Components before being named adds one turn without taking up a number, so one of the
        // numbers tried here is free for it.
        ++k;
        if (!NameExists(kind, base + QString::number(k)))
            return base + QString::number(k);
    }
    // An object named before it joins Components (a column) takes the next number after those of its kind.
    while (NameExists(kind, base + QString::number(++k))) {
    }
    return base + QString::number(k);
}

// Compares without regard to case or surrounding blanks, so " query1 " clashes with Query1. It
// looks only within one kind: a block and an SQL may carry the same name.
bool TFrmReport::NameExists(ReportKind kind, const QString &name) const
{
    const QString wanted = name.trimmed().toUpper();
    for (TReportComponent *c : Components)
        if (c->Kind() == kind && Identity(c).trimmed().toUpper() == wanted)
            return true;
    return false;
}

TReportComponent *TFrmReport::FindComponent(const QString &name, ReportKind kind) const
{
    // Headers and buttons are not looked up by name; for them the answer is nullptr even when one
    // with that caption exists.
    if (kind == ReportKind::Report || kind == ReportKind::Button)
        return nullptr;
    QString wanted = name;
    // The first ampersand, the mark of a shortcut key in a caption, is dropped from the wanted
    // name only: "&Total" finds "Total". Unlike NameExists, the comparison does not trim blanks.
    if (const qsizetype amp = wanted.indexOf(u'&'); amp >= 0)
        wanted.remove(amp, 1);
    wanted = wanted.toLower();
    for (TReportComponent *c : Components)
        if (c->Kind() == kind && Identity(c).toLower() == wanted)
            return c;
    return nullptr;
}

// Changes the first matching entry of UsedNames in place and does not touch the component itself.
// An unknown old name changes nothing.
void TFrmReport::RenameComponent(const QString &oldName, const QString &newName)
{
    if (const qsizetype at = UsedNames.indexOf(oldName); at >= 0)
        UsedNames[at] = newName;
}

// ---------------------------------------------------------------------------------------------------------------
// Makers

TReportComponent *TFrmReport::ComponentFactory(const QString &kind, const QString &name)
{
    if (kind == QLatin1String("report"))
        return NewHeader();
    if (kind == QLatin1String("reportcol"))
        return NewColumn(QString(), QStringLiteral("C"), nullptr, 100);
    if (kind == QLatin1String("reportblock"))
        return NewBlock();
    if (kind == QLatin1String("sql"))
        return NewSQL();
    if (kind == QLatin1String("reportbutton"))
        return NewButton(nullptr);
    if (kind == QLatin1String("paramfield")) {
        if (FindComponent(name, ReportKind::Parameter))
            return nullptr;
        TPrmField *p = NewParamField();
        // NewParamField does not announce the parameter itself, so its callers do: this one at
        // once, AddParameter1Click after the defaults are set.
        if (p && OnParamAdded)
            OnParamAdded(p);
        return p;
    }
    return nullptr;
}

TReport *TFrmReport::NewHeader()
{
    CurrentSQL = nullptr;
    // There is one header per form: a second call reuses the object and does not add it to
    // Components again, but sets the hooks anew and, unless Loading, the defaults too.
    if (!Header) {
        auto owned = std::make_unique<TReport>();
        Header = owned.get();
        m_owned.push_back(std::move(owned));
    }
    if (!Components.contains(Header))
        Components << Header;
    Header->OnSelect = [this](TReportComponent *, int) { SelectComponent(Header); };
    if (!Loading) {
        // A failing look-up of the stored names is shown; the header then keeps an empty name.
        RunGuarded([this] {
            CreateComponent(Header);
            AddDefaultButtons(false);
        });
        UsedNames << Header->Caption;
    }
    if (OnHeaderAdded)
        OnHeaderAdded(Header);
    Header->CaptionEdit = [this](const QString &text) { ReportName->setText(text); };
    Header->Heading1Edit = [this](const QString &text) { H1->setText(text); };
    Header->Heading2Edit = [this](const QString &text) { H2->setText(text); };
    Header->Heading3Edit = [this](const QString &text) { H3->setText(text); };
    ColumnFromList = false;
    Header->OnShowWithRecordOff = [this] { ResetGridRows(); };
    SQLChanged = false;
    return Header;
}

TSQL *TFrmReport::NewSQL()
{
    // A system IView refuses new parts from the user, but its own stored parts must still be
    // created, hence the exception for Loading. NewParamField and NewBlock follow the same rule.
    if (Header && Header->System && !Loading) {
        refuse(QStringLiteral("You can not add SQL Component."));
        return nullptr;
    }
    auto owned = std::make_unique<TSQL>();
    TSQL *sql = owned.get();
    m_owned.push_back(std::move(owned));
    CurrentSQL = sql;
    sql->OnPictureRequest = [this](QObject *image, const QString &kind) { SetIconPicture(image, kind); };
    m_views.insert(sql, new TSQLView(*sql, this, this));
    sql->SetContainer(IconArea);
    sql->SetPopupMenu(SQLPop);
    Components << sql;
    sql->OnSelect = [this](TReportComponent *c) { SelectComponent(c); };
    sql->Components = &Components;
    sql->SQLChanged = [this] { SQLChanged = true; };
    sql->OnParamSQLChanged = [this](TSQL *changed) { RefreshParamLists(changed); };
    sql->OnParametersChanged = [this](QObject *) { SQLParametersChanged(); };
    // The inspector's row is written through to the selected component, so only while it shows this SQL.
    sql->InspectorRow = [this, sql](const QString &key, const QString &value) {
        if (m_inspector && !Selection.isEmpty() && Selection.first() == sql)
            m_inspector->SetPropertyValue(key, value);
    };
    // The new SQL is already in Components, so the count includes it: with two SQLs and one block
    // before, n is 4 and PlaceIcon starts at place 3. SQLs and blocks share one strip, which is
    // why both are counted.
    PlaceIcon(sql, int(All<TSQL>(ReportKind::SQL).size() + All<TReportBlock>(ReportKind::Block).size()));
    sql->DesignerData = m_dm;
    sql->SetDatabaseName(DesignDatabase());
    if (!Loading) {
        CreateComponent(sql);
        UsedNames << sql->QueryName;
    }
    // This must follow CreateComponent, which sets the id to 0. SQLById finds the SQL by this id.
    sql->QuerySQLId = GenerateTimeKey();
    // The SQL counts itself, so the first gets order 1 and a new one goes to the end.
    sql->SQLOrder = int(All<TSQL>(ReportKind::SQL).size());
    // CreateComponent has named the SQL unless Loading, so this matters chiefly while loading,
    // where the SQL would otherwise reach OnSQLAdded without a name.
    if (sql->QueryName.trimmed().isEmpty())
        sql->SetQueryName(UniqueName(ReportKind::SQL, QStringLiteral("Query")));
    if (OnSQLAdded)
        OnSQLAdded(sql);
    return sql;
}

void TFrmReport::AddSQL1Click()
{
    if (Header->System) {
        refuse(QStringLiteral("You can not add SQL Component."));
        return;
    }
    // One empty SQL at a time: while the current one has no text, no other is added. The container
    // test lets a deleted SQL pass, since CurrentSQL may still point to one that has moved to
    // PnlRecycle.
    if (CurrentSQL && CurrentSQL->SQLText.trimmed().isEmpty() && CurrentSQL->Container == IconArea) {
        MessageDlg(CurrentSQL->QueryName + QStringLiteral(" doesn't contain any SQL Text."), TMsgDlgType::mtWarning,
                   mbOK);
        return;
    }
    NewSQL();
}

// Gives back a bare parameter: its window and hooks exist, but the defaults of CreateComponent are
// not applied, the order is -1 and nothing has been announced. The callers complete it.
TPrmField *TFrmReport::NewParamField()
{
    if (Header && Header->System && !Loading) {
        refuse(QStringLiteral("You can not add Param Field."));
        return nullptr;
    }
    auto owned = std::make_unique<TPrmField>();
    TPrmField *p = owned.get();
    m_owned.push_back(std::move(owned));
    p->OnSelect = [this](TReportComponent *c) { SelectComponent(c); };
    p->OnMultiselectChanged = [this](TPrmField *sender, bool on) { MoveParameterPanel(sender, on); };
    p->ValueCallback = [this](const QString &name) { return ParameterValueText(name); };
    p->ShowObjectTreeView = [this] { ShowObjectTreeView(); };
    p->IsLoading = [this] { return Loading; };
    p->LoadErrors = &LoadErrors;
    p->CancelRunAfterLoading = [this] { NoLoadErrors = false; };
    p->ListDatabaseName = DesignDatabase();
    // The window holds a reference to the parameter and has ParamArea as its Qt parent.
    // MoveParameterPanel and moveToRecycle later change that parent; m_views stays the way to find
    // the window from the parameter.
    auto *control = new TPrmFieldWindow(*p, ParamArea);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](const QPoint &at) { ParamPop->popup(control->mapToGlobal(at)); });
    control->show();
    m_views.insert(p, control);
    p->IsPresent = false;
    if (Engine)
        p->Evaluator = &Engine->Evaluator();
    p->BaseTop = H3Bottom();
    Components << p;
    // An entry is made even though the name is usually still empty here; whoever names the
    // parameter has to replace it through RenameComponent.
    UsedNames << p->Name;
    p->PrmOrder = -1;
    return p;
}

// Moves the existing parameters down one row to free order 1 for a new one. It has to run before
// the new parameter joins Components, or that one would be shifted as well.
void TFrmReport::ShiftParameters()
{
    for (TPrmField *p : All<TPrmField>(ReportKind::Parameter)) {
        ++p->PrmOrder;
        p->Top = ParameterTop(p->PrmOrder);
        placeParameter(p);
    }
}

int TFrmReport::H3Bottom() const
{
    return H3->y() + H3->height();
}

// Rows are 30 pixels apart below the third heading. If that heading ends at y 90, order 1 lies at
// 120 and order 2 at 150.
int TFrmReport::ParameterTop(int order) const
{
    return order * 30 + H3Bottom();
}

void TFrmReport::AddParameter1Click()
{
    if (Header->System) {
        refuse(QStringLiteral("You can not add Param Field."));
        return;
    }
    ShiftParameters();
    TPrmField *p = NewParamField();
    if (!p)
        return;
    // The assignments that follow must come after this call, which sets NonQueryParam to False
    // among its defaults.
    CreateComponent(p);
    // The entry NewParamField made for the still empty name takes the name, so the name checks see it.
    RenameComponent(QString(), p->Name);
    p->PrmOrder = 1;
    p->QryParam = false;
    p->NonQueryParam = True;
    // The same place as ParameterTop(1), the row that ShiftParameters has just cleared.
    p->Top = H3Bottom() + 30;
    MoveParameterPanel(p, false);
    p->SetDataType(QStringLiteral("Character"));
    p->ModeOfEntry = QStringLiteral("To Be Entered");
    placeParameter(p);
    if (OnParamAdded)
        OnParamAdded(p);
}

TReportCol *TFrmReport::NewColumn(const QString &name, const QString &typeLetter, TSQL *sql, int width)
{
    auto owned = std::make_unique<TReportCol>();
    TReportCol *c = owned.get();
    m_owned.push_back(std::move(owned));
    // The name is chosen before the column joins Components, so an unnamed column takes its number
    // from the others alone; with Column1 and Column2 present, UniqueName runs past its loop and
    // gives Column3.
    const QString columnName = name.isEmpty() ? UniqueName(ReportKind::Column, QStringLiteral("Column")) : name;
    c->SetColumnName(columnName);
    c->SetColumnHeading(columnName);
    // A query's column carries the query name in front, as in Query1.Amount; a free column has
    // FullName equal to ColumnName. The column is not renamed here when the query is.
    c->FullName = sql ? sql->QueryName + u'.' + c->ColumnName : c->ColumnName;
    // Only the first letter of the type is kept, so both "N" and "Numeric" give "N", and
    // CreateComponent later tests for that letter.
    c->SetDataType(typeLetter.left(1));
    c->SetColumnWidth(width);
    c->OwnerSQL = sql;
    c->Unmatched = 0;
    c->SetColSeparator(True);
    Components << c;
    c->OnFontChange = [this](TReportComponent *sender) { SelectComponent(sender); };
    if (!Loading)
        UsedNames << c->FullName;
    if (OnColumnAdded)
        OnColumnAdded(c);
    return c;
}

void TFrmReport::AddColumnClick()
{
    if (Header->System) {
        refuse(QStringLiteral("You can not add Column."));
        return;
    }
    // After the IView's columns, before the tag column.
    Grid->InsertColumns(Grid->Grid().TagColumn(), 1);
}

void TFrmReport::InsertColumnClick()
{
    if (Header->System) {
        refuse(QStringLiteral("You can not add Column."));
        return;
    }
    // Inserts before the current grid column but no further left than 1, so column 0 keeps its
    // place even when it is the current one.
    Grid->InsertColumns(std::max(1, Grid->Grid().Col()), 1);
}

TReportBlock *TFrmReport::NewBlock()
{
    if (Header && Header->System && !Loading) {
        refuse(QStringLiteral("You can not add Block."));
        return nullptr;
    }
    auto owned = std::make_unique<TReportBlock>();
    TReportBlock *block = owned.get();
    m_owned.push_back(std::move(owned));
    block->OnLoadPicture = [this](QObject *image, const QString &kind) { SetIconPicture(image, kind); };
    m_views.insert(block, new TBlockView(*block, SQLPop, this));
    block->SetParentControl(IconArea);
    Components << block;
    block->OnSelect = [this](TReportComponent *c) { SelectComponent(c); };
    PlaceIcon(block, int(All<TSQL>(ReportKind::SQL).size() + All<TReportBlock>(ReportKind::Block).size()));
    if (!Loading) {
        CreateComponent(block);
        UsedNames << block->Caption;
    }
    // As with SQLs, the block is already in the list and counts itself, so the orders start at 1.
    block->TotalOrder = int(All<TReportBlock>(ReportKind::Block).size());
    if (OnBlockAdded)
        OnBlockAdded(block);
    return block;
}

void TFrmReport::AddBlock1Click()
{
    NewBlock();
}

// Gives an object the defaults of its kind, overwriting what it held, so values that differ must
// be set afterwards. An empty name asks UniqueName for one; a given name is taken as it is,
// without a check for duplicates. For a header the name look-up reads the database and can throw
// before anything has been set.
void TFrmReport::CreateComponent(TReportComponent *object, const QString &name)
{
    switch (object->Kind()) {
    case ReportKind::Report: {
        auto *h = static_cast<TReport *>(object);
        const QString caption =
            name.trimmed().isEmpty() ? UniqueName(ReportKind::Report, QStringLiteral("IView")) : name;
        h->SetCaption(caption);
        h->StoredName = caption;
        h->NextQueryName.clear();
        h->RecordIdColumn.clear();
        h->SetFilterExpression(QString());
        h->SetHeading1(caption);
        h->SetHeading2(QString());
        h->SetHeading3(QString());
        h->SetGroupColumn(nullptr);
        h->PaperSize = 1;
        h->Orientation = 1;
        h->NoOfCopies = 1;
        h->Top = h->Bottom = h->PLeft = h->PRight = h->PHeight = h->PWidth = 0;
        h->FontName = QStringLiteral("Arial");
        h->FontSize = 8;
        h->GrandTotal = h->PrintPageTotal = h->AlwaysGetParam = True;
        h->PrintLogo = h->RowSeparator = h->Condensed = h->Hidden = False;
        h->SetFactor(QStringLiteral("1"));
        h->SetShowWithRecord(True);
        h->System = false;
        h->Folder = QStringLiteral("0");
        h->LinesPerPage = 0;
        h->OptionType = QStringLiteral("Query");
        h->DosGraphicMode = h->DefaultFontStyle = h->HeadingLineSpace = true;
        break;
    }
    case ReportKind::Column: {
        auto *c = static_cast<TReportCol *>(object);
        // Width, name and data type are read from the column and not set here, so they have to be
        // in place before the call; NewColumn does that.
        c->PreviousWidth = c->ColumnWidth;
        c->SetDecimals(0);
        c->SetColor(QStringLiteral("Clwindow"));
        c->SetZeroOff(False);
        c->SetHidden(False);
        c->SetNoRepeat(False);
        c->SetRunningTotal(False);
        c->SetSetFactor(False);
        c->SetRowSeparator(False);
        // Numeric columns get a total and stand to the right, the others get no total and stand to
        // the left. The first letter decides, in either case.
        const bool numeric = c->DataType.left(1).toUpper() == QLatin1String("N");
        c->SetDisplayTotal(numeric ? True : False);
        c->Alignment = numeric ? QStringLiteral("Right") : QStringLiteral("Left");
        c->ControlBreak = c->PrintBalance = c->LineSeparator = c->LineSpace = c->PageSkip = c->RuntimeValue =
            c->ApplySum = False;
        c->SetExpression(QString());
        // Without a header the column keeps the font it had. With one it copies the font as it is
        // now; later changes to the header's font do not come through this copy.
        if (Header) {
            c->FontName = Header->FontName;
            c->FontSize = Header->FontSize;
            c->FontBold = Header->FontBold;
        }
        c->FontColor = QStringLiteral("clBlack");
        c->SetColumnNo(-1);
        c->SetColSeparator(True);
        c->SystemField = false;
        c->ExprField = false;
        c->FldType.clear();
        // The column's name is a variable of the evaluator with a test value, so expressions over it can be
        // tried while the IView is designed.
        const QChar letter = ReportLetter(c->DataType);
        QString value;
        if (letter == u'n' || letter == u'c')
            value = QStringLiteral("4031977");
        else if (letter == u'd')
            value = QStringLiteral("04/03/1977");
        // A type with no letter is registered as 'c' with an empty value, since the numeric test
        // value was given only to the letters n and c and the date to d.
        if (Engine)
            Engine->Evaluator().RegisterVariable(c->ColumnName, letter.isNull() ? QChar(u'c') : letter, value);
        break;
    }
    case ReportKind::SQL: {
        auto *s = static_cast<TSQL *>(object);
        s->SetQueryName(name.isEmpty() ? UniqueName(ReportKind::SQL, QStringLiteral("Query")) : name);
        s->QuerySQLId = 0;
        s->RelationField.clear();
        s->ForParams = s->FunctionSQL = s->UtilSQL = False;
        break;
    }
    case ReportKind::Parameter: {
        auto *p = static_cast<TPrmField *>(object);
        p->Name = name.isEmpty() ? UniqueName(ReportKind::Parameter, QStringLiteral("ParamField")) : name;
        p->SetDataType(QStringLiteral("Character"));
        p->ModeOfEntry = QStringLiteral("To Be Entered");
        p->SetCaption(p->Name);
        p->SetSourceField(QString());
        p->SetSourceTable(QString());
        p->ParentField.clear();
        p->SetParamValue(QStringLiteral("0"));
        // Copied from the value set on the line above, so both start as "0".
        p->DefaultValue = p->ParamValue;
        p->SetMultiselect(False);
        p->SetExpression(QString());
        p->ValidateExpression.clear();
        p->Hidden = False;
        p->NonQueryParam = False;
        p->Width = 250;
        placeParameter(p);
        break;
    }
    case ReportKind::Block: {
        auto *b = static_cast<TReportBlock *>(object);
        // With a given name only the caption is set; the three settings below are left as the
        // block has them.
        if (!name.isEmpty()) {
            b->SetCaption(name);
            break;
        }
        b->SetCaption(UniqueName(ReportKind::Block, QStringLiteral("Block")));
        b->LineSpace = b->PageSkip = b->PrintBalance = False;
        break;
    }
    case ReportKind::Button: {
        auto *b = static_cast<TReportButton *>(object);
        // The name argument is not used for buttons; the caption is generated each time.
        b->SetCaption(UniqueName(ReportKind::Button, QStringLiteral("Button")));
        b->Hidden = False;
        break;
    }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Icons

void TFrmReport::PlaceIcon(TReportComponent *object, int n)
{
    const auto occupied = [this, object](const QPoint &at) {
        for (TReportComponent *c : std::as_const(Components)) {
            // The object is usually in Components already, and its own present position must not
            // block a place for it.
            if (c == object)
                continue;
            if (c->Kind() == ReportKind::SQL) {
                const auto *s = static_cast<const TSQL *>(c);
                if (s->IconTop == at.y() && s->IconLeft == at.x())
                    return true;
            } else if (c->Kind() == ReportKind::Block) {
                const auto *b = static_cast<const TReportBlock *>(c);
                if (b->Top == at.y() && b->Left == at.x())
                    return true;
            }
        }
        return false;
    };
    // An n of 0 is treated like 1, so the place number never goes below 0. The search ends because
    // the later places lie at points no icon has.
    int place = std::max(0, n - 1);
    while (occupied(IconPlace(place)))
        ++place;
    const QPoint at = IconPlace(place);
    if (object->Kind() == ReportKind::SQL) {
        static_cast<TSQL *>(object)->SetIconTop(at.y());
        static_cast<TSQL *>(object)->SetIconLeft(at.x());
    } else if (object->Kind() == ReportKind::Block) {
        static_cast<TReportBlock *>(object)->SetTop(at.y());
        static_cast<TReportBlock *>(object)->SetLeft(at.x());
    }
}

// The models hand over their image as a plain QObject; anything but a QLabel, null included, is
// ignored, and a kind not named here leaves the label's picture as it was.
void TFrmReport::SetIconPicture(QObject *image, const QString &kind)
{
    auto *label = qobject_cast<QLabel *>(image);
    if (!label)
        return;
    if (kind == QLatin1String("TPrmField"))
        label->setPixmap(IconPicture(QColor(0, 128, 128), false));
    else if (kind == QLatin1String("TReportBlock"))
        label->setPixmap(IconPicture(QColor(128, 0, 128), true));
}

// ---------------------------------------------------------------------------------------------------------------
// Deletion

void TFrmReport::DeleteComponent(TReportComponent *object, bool byUser)
{
    if (!object)
        return;
    if (Header && Header->System) {
        refuse(QStringLiteral("You can not delete any control."));
        return;
    }
    if (byUser && Selection.isEmpty())
        return;
    switch (object->Kind()) {
    case ReportKind::SQL: {
        auto *sql = static_cast<TSQL *>(object);
        // The SQL leaves the icon area and Components before DropQueryParameters runs.
        // ParameterInUse then no longer sees its parameters as used, and those that no remaining
        // SQL names can go too.
        sql->SetContainer(PnlRecycle);
        if (Components.removeAll(sql) > 0 && OnObjectRemoved)
            OnObjectRemoved(sql);
        Selection.removeAll(sql);
        DropQueryParameters();
        break;
    }
    case ReportKind::Column: {
        auto *column = static_cast<TReportCol *>(object);
        // A column that belongs to an SQL comes from its query, so the user may not remove it
        // alone; internal calls with byUser false may.
        if (byUser && column->OwnerSQL) {
            ShowMessage(QStringLiteral("Query defined column cannot be deleted"));
            return;
        }
        const QString references = ColumnReferences(column);
        if (!references.isEmpty() &&
            MessageDlg(references + QStringLiteral("\rDo you like to continue."), TMsgDlgType::mtConfirmation,
                       mbYes | mbNo | mbCancel) != mrYes)
            return;
        // Read now, because the column is freed further down and DeleteColumns may change the
        // numbering before that.
        const int columnNo = column->ColumnNo;
        // Nothing may keep the column once it is freed: the header, the grid and the selection let go first. The
        // header's run for its changed group column comes once the column is gone, so that the run never meets it.
        const bool grouped = Header && Header->GroupColumn == column;
        if (grouped)
            Header->GroupColumn = nullptr;
        if (Header && Header->SummaryColumn == column)
            Header->SummaryColumn = nullptr;
        Selection.removeAll(column);
        if (Grid) {
            // -1 means that the column has no place in the grid, as CreateComponent sets it, so
            // there is nothing to delete there. The loop below still looks for grid columns that
            // point to it.
            if (columnNo != -1)
                Grid->DeleteColumns(columnNo, 1);
            for (int c = 0; c < Grid->ColumnCount(); ++c)
                if (Grid->ColumnModel(c) == column)
                    Grid->SetColumnModel(c, nullptr);
        }
        // Listeners are told while the object still exists; freeComponent comes after this, and
        // the pointer is invalid from then on.
        if (Components.removeAll(column) > 0 && OnObjectRemoved)
            OnObjectRemoved(column);
        freeComponent(column);
        if (m_inspector)
            m_inspector->RefreshSelection();
        if (grouped && Header->OnRunNeeded)
            Header->OnRunNeeded();
        break;
    }
    case ReportKind::Parameter: {
        auto *p = static_cast<TPrmField *>(object);
        // A parameter stays as long as an SQL in the icon area names it. DropQueryParameters
        // relies on this to keep the parameters that two queries share.
        if (ParameterInUse(p)) {
            if (byUser)
                MessageDlg(QStringLiteral("This parameter is referred in some SQL"), TMsgDlgType::mtWarning, mbOK);
            return;
        }
        moveToRecycle(p);
        if (Components.removeAll(p) > 0 && OnObjectRemoved)
            OnObjectRemoved(p);
        break;
    }
    case ReportKind::Block: {
        auto *block = static_cast<TReportBlock *>(object);
        block->SetParentControl(PnlRecycle);
        if (Components.removeAll(block) > 0 && OnObjectRemoved)
            OnObjectRemoved(block);
        break;
    }
    case ReportKind::Report:
    case ReportKind::Button:
        break;
    }
    Selection.clear();
    if (m_inspector)
        m_inspector->RefreshSelection();
}

// Takes a parameter's window off the page without destroying it. If it was the last one in
// PnlMultiSelect, that panel shrinks to width 0 and the parameter area is laid out again; while
// others remain there, the layout is left alone. Components without a parameter window are
// ignored.
void TFrmReport::moveToRecycle(TReportComponent *c)
{
    if (auto *control = dynamic_cast<TPrmFieldWindow *>(m_views.value(c))) {
        control->setParent(PnlRecycle);
        if (!PnlMultiSelect->findChildren<TPrmFieldWindow *>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
            return;
        PnlMultiSelect->setFixedWidth(0);
        layOutParamArea();
    }
}

// The view goes first because it refers to the component, and a block's view writes to it when
// destroyed. Erasing from m_owned then destroys the component itself, so no pointer to it may be
// used after this call.
void TFrmReport::freeComponent(TReportComponent *c)
{
    delete m_views.take(c);
    for (auto it = m_owned.begin(); it != m_owned.end(); ++it)
        if (it->get() == c) {
            // Erasing makes the iterator invalid, so the loop must end here.
            m_owned.erase(it);
            return;
        }
}

// Lists the expressions of columns and parameters that contain the column's name, or gives an
// empty text if there are none. The search is for a plain part of the text with case respected, so
// for a column Qty the expression QtyTotal * 2 is listed as well; the result serves as a question
// to the user.
QString TFrmReport::ColumnReferences(const TReportCol *column) const
{
    QString text;
    const QString name = column->ColumnName;
    for (TReportComponent *c : Components) {
        if (c->Kind() == ReportKind::Column) {
            const QString &e = static_cast<const TReportCol *>(c)->Expression;
            if (!e.isEmpty() && e.contains(name))
                text += u'\r' + e;
        } else if (c->Kind() == ReportKind::Parameter) {
            const auto *p = static_cast<const TPrmField *>(c);
            for (const QString &e : {p->Expression, p->ValidateExpression})
                if (!e.isEmpty() && e.contains(name))
                    text += u'\r' + e;
        }
    }
    return text.isEmpty() ? text : QStringLiteral("The following functions are refering the selected column") + text;
}

bool TFrmReport::ParameterInUse(const TPrmField *parameter) const
{
    for (TSQL *sql : All<TSQL>(ReportKind::SQL)) {
        // SQLs outside the icon area, such as those in PnlRecycle, do not hold a parameter back.
        if (sql->Container != IconArea)
            continue;
        for (const QString &name : sql->Query().ParamNames())
            if (name.compare(parameter->Name, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// Tries to remove the parameters that came from queries; DeleteComponent keeps those that an SQL
// still uses. The lists are copies made beforehand, so removing entries from Components during the
// loop does not disturb it.
void TFrmReport::DropQueryParameters()
{
    for (const QList<TPrmField *> &list : ParameterPanels())
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            if (list[i]->QryParam)
                DeleteComponent(list[i], false);
}

// ---------------------------------------------------------------------------------------------------------------
// Parameter panels

void TFrmReport::MoveParameterPanel(TPrmField *parameter, bool on)
{
    auto *control = dynamic_cast<TPrmFieldWindow *>(m_views.value(parameter));
    if (!control)
        return;
    if (on) {
        control->setParent(PnlMultiSelect);
        // Half the page's width less 10: a page of 800 pixels gives a panel of 390.
        PnlMultiSelect->setFixedWidth(int(std::lround(PgReport->width() / 2.0)) - 10);
    } else {
        control->setParent(ParamArea);
        // Back on the page the parameter returns to the size of a single row, since the panel may
        // have given it another.
        parameter->Height = 21;
        parameter->Width = 250;
        if (PnlMultiSelect->findChildren<TPrmFieldWindow *>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
            PnlMultiSelect->setFixedWidth(0);
    }
    layOutParamArea();
    // Qt hides a widget whose parent changes, so it has to be shown again.
    control->show();
    placeParameter(parameter);
}

// At most one parameter may be multiselect. The first one found decides: the answer is true only
// if it is the asked parameter itself, so setting it again is allowed. With none found, any
// parameter may take it. Only a leading t counts, in either case.
bool TFrmReport::MultiselectAllowed(const TPrmField *parameter) const
{
    for (TPrmField *p : All<TPrmField>(ReportKind::Parameter))
        if (p->Multiselect.trimmed().toLower().startsWith(u't'))
            return p->Name == parameter->Name;
    return true;
}

void TFrmReport::MultiselectTrue1Click()
{
    if (Selection.isEmpty() || Selection.first()->Kind() != ReportKind::Parameter)
        return;
    auto *p = static_cast<TPrmField *>(Selection.first());
    // The item's mark has already turned to the new state.
    const bool on = m_multiselect->isChecked();
    if (on && !MultiselectAllowed(p)) {
        // The menu item has turned itself on before this handler ran, so the refusal must turn it
        // back, or the mark would disagree with the parameter.
        m_multiselect->setChecked(false);
        SBPanel1->clear();
        throw Exception(QStringLiteral("Other parameter exists with multiselect"));
    }
    p->SetMultiselect(on ? True : False);
    // The state is read back from the parameter and the mark follows that, not the click. When it
    // is off, the parameter returns to the row of its order on the page.
    if (!p->Multiselect.trimmed().toLower().startsWith(u't')) {
        m_multiselect->setChecked(false);
        p->Top = ParameterTop(p->PrmOrder);
        placeParameter(p);
    } else {
        m_multiselect->setChecked(true);
    }
}

// Splits the parameters by where their window sits: first the page, then the multiselect panel. A
// parameter without a window, or with one elsewhere, counts as on the page. The lists are
// snapshots and do not follow later moves.
QList<QList<TPrmField *>> TFrmReport::ParameterPanels() const
{
    QList<TPrmField *> page;
    QList<TPrmField *> multi;
    for (TPrmField *p : All<TPrmField>(ReportKind::Parameter)) {
        QWidget *control = ParameterControl(p);
        (control && control->parentWidget() == PnlMultiSelect ? multi : page) << p;
    }
    return {page, multi};
}

void TFrmReport::RefreshParamLists(TSQL *sql)
{
    for (const QList<TPrmField *> &list : ParameterPanels())
        for (TPrmField *p : list)
            if (p->ParamSQLPointer && p->ParamSQLPointer == &sql->Query())
                p->ValidateParamSQL();
}

QString TFrmReport::ParameterValueText(const QString &name) const
{
    return TypedParameterValue(Components, name);
}

// ---------------------------------------------------------------------------------------------------------------
// Order

void TFrmReport::sortKind(ReportKind kind, const std::function<int(TReportComponent *)> &order, const QString &warning)
{
    QList<qsizetype> places;
    QList<TReportComponent *> list;
    for (qsizetype i = 0; i < Components.size(); ++i)
        if (Components[i]->Kind() == kind) {
            places << i;
            list << Components[i];
        }
    // After a swap the pass starts again from the front. Each swap puts one neighbouring pair
    // right, so the loop ends once no pair is out of order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (qsizetype i = 0; i + 1 < list.size(); ++i) {
            const int a = order(list[i]);
            const int b = order(list[i + 1]);
            // Equal numbers give no order, so the warning is shown once and sorting stops with
            // what is done so far. Orders 3, 1, 1 become 1, 1, 3 before the tie is met; 1, 1, 3, 2
            // stop at once and keep 3 before 2.
            if (a == b) {
                MessageDlg(warning, TMsgDlgType::mtWarning, mbOK);
                swapped = false;
                break;
            }
            if (a > b) {
                list.swapItemsAt(i, i + 1);
                swapped = true;
                break;
            }
        }
    }
    for (qsizetype i = 0; i < places.size(); ++i)
        Components[places[i]] = list[i];
}

void TFrmReport::OrderSQLs()
{
    sortKind(ReportKind::SQL, [](TReportComponent *c) { return static_cast<TSQL *>(c)->SQLOrder; },
             QStringLiteral("SQL order not proper."));
}

void TFrmReport::OrderBlocks()
{
    sortKind(ReportKind::Block, [](TReportComponent *c) { return static_cast<TReportBlock *>(c)->TotalOrder; },
             QStringLiteral("Block order not proper."));
}

void TFrmReport::OrderParameters()
{
    sortKind(ReportKind::Parameter, [](TReportComponent *c) { return static_cast<TPrmField *>(c)->PrmOrder; },
             QStringLiteral("Param order not proper."));
}

// Brings Components into the order of the stored numbers. A header without a folder stops it
// before anything is sorted: the inspector is led to the folder property and the exception ends
// the caller's work as well.
void TFrmReport::OrderControls()
{
    if (FolderMissing(Header)) {
        SBPanel1->clear();
        SelectComponent(Header);
        if (m_inspector)
            m_inspector->GoToProperty(QStringLiteral("FOLDER"));
        throw Exception(QStringLiteral("Select Parent Folder"));
    }
    OrderSQLs();
    OrderBlocks();
    OrderParameters();
    OrderButtons();
}

TDragOrderTree::TDragOrderTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// The node's data holds the address as void*, which must have been made from a TReportComponent
// pointer, not from a derived type, for the cast back to be valid. A node without data, such as
// the root, gives nullptr.
TReportComponent *TDragOrderTree::ComponentOf(const QTreeWidgetItem *item)
{
    return item ? static_cast<TReportComponent *>(item->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

void TDragOrderTree::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that began in this tree are taken, because the dragged node is found as the
    // current item and not from the event's data.
    if (event->source() == this && MayDrag(currentItem()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDragOrderTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this && AcceptsDrop(currentItem(), itemAt(event->position().toPoint())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDragOrderTree::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // Tested again at the drop itself, as the target under the mouse decides and may be null over
    // empty space.
    if (event->source() != this || !AcceptsDrop(currentItem(), target)) {
        event->ignore();
        return;
    }
    // Guarded so that an exception from DropOnto does not leave Qt's event handler; the event is
    // finished either way.
    RunGuarded([&] { DropOnto(currentItem(), target); });
    // The tree moved the node itself; the drag must not remove the source as a move would.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

TOrderTree::TOrderTree(QList<TReportComponent *> &components, QWidget *parent)
    : TDragOrderTree(parent), m_components(components)
{
    setObjectName(QStringLiteral("OrderTree"));
}

// Both nodes need the same parent, and there must be one: components can be rearranged under their
// root, but the root cannot be dragged and nothing can be dropped on it.
bool TOrderTree::AcceptsDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const
{
    return dragged && target && dragged != target && dragged->parent() && dragged->parent() == target->parent();
}

void TOrderTree::DropOnto(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    if (!AcceptsDrop(dragged, target))
        return;
    QTreeWidgetItem *root = target->parent();
    root->takeChild(root->indexOfChild(dragged));
    // The target's index is taken after the dragged node is out, so that node lands directly
    // before the target. In A, B, C, dragging A onto C leaves B, C with C at 1 and gives B, A, C.
    root->insertChild(root->indexOfChild(target), dragged);
    const qsizetype from = m_components.indexOf(ComponentOf(dragged));
    const qsizetype to = m_components.indexOf(ComponentOf(target));
    if (from >= 0 && to >= 0)
        m_components.move(from, to);
    // Taking the node out can make another one current, and the next drag starts from the current
    // item, so the moved node is selected again.
    setCurrentItem(dragged);
}

// Shows the components of one kind as a tree to be rearranged; a kind other than SQL, BLOCK or
// PARAMFIELD does nothing. The order numbers are written only when OK is pressed.
void TFrmReport::ShowTabOrder(const QString &kind)
{
    ReportKind which = ReportKind::Parameter;
    QString rootCaption = QStringLiteral("ParamField");
    if (kind == QLatin1String("SQL")) {
        which = ReportKind::SQL;
        rootCaption = QStringLiteral("SQL");
    } else if (kind == QLatin1String("BLOCK")) {
        which = ReportKind::Block;
        rootCaption = QStringLiteral("Block");
    } else if (kind != QLatin1String("PARAMFIELD")) {
        return;
    }
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OrderDialog"));
    dialog.setWindowTitle(QStringLiteral("Order"));
    dialog.setFixedSize(265, 410);
    if (QScreen *s = screen())
        dialog.move(s->geometry().center() - QPoint(265 / 2, 410 / 2));
    auto *tree = new TOrderTree(Components, &dialog);
    tree->setGeometry(5, 5, 249, dialog.height() - 67);
    auto *root = new QTreeWidgetItem(tree, {rootCaption});
    // Sorting comes before the nodes are made, so that the tree lists the components by their
    // present order numbers. If the folder is missing this throws, and the dialog is never shown.
    OrderControls();
    for (TReportComponent *c : All<TReportComponent>(which)) {
        auto *node = new QTreeWidgetItem(root, {Identity(c)});
        // The cast starts from TReportComponent, the type ComponentOf casts back to.
        node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(c)));
    }
    tree->expandAll();
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("OK"));
    ok->adjustSize();
    ok->move(dialog.width() - 2 * ok->width() - 20, dialog.height() - ok->height() - 30);
    // The handler captures the locals by reference, which holds because exec below keeps this
    // function running while the dialog is open.
    connect(ok, &QPushButton::clicked, &dialog, Guarded([&] {
        // The numbers follow the nodes' positions from 1 without gaps or doubles, so the next
        // sortKind over them meets no tie. The third node gets order 3, whatever it had before.
        for (int i = 0; i < root->childCount(); ++i) {
            TReportComponent *c = TOrderTree::ComponentOf(root->child(i));
            if (c->Kind() == ReportKind::Parameter) {
                auto *p = static_cast<TPrmField *>(c);
                p->PrmOrder = i + 1;
                // Parameters are shown at the row of their order, so their windows move along with
                // the new number; SQLs and blocks keep their icon places.
                p->Top = ParameterTop(p->PrmOrder);
                placeParameter(p);
            } else if (c->Kind() == ReportKind::SQL) {
                static_cast<TSQL *>(c)->SQLOrder = i + 1;
            } else if (c->Kind() == ReportKind::Block) {
                static_cast<TReportBlock *>(c)->TotalOrder = i + 1;
            }
        }
        dialog.accept();
    }));
    dialog.exec();
}

// ---------------------------------------------------------------------------------------------------------------
// Look-ups by SQL id

TSQL *TFrmReport::SQLById(qint64 id) const
{
    for (TSQL *sql : All<TSQL>(ReportKind::SQL))
        if (sql->QuerySQLId == id)
            return sql;
    return nullptr;
}

QString TFrmReport::SQLNameById(qint64 id) const
{
    const TSQL *sql = SQLById(id);
    return sql ? sql->QueryName : QString();
}

TQuery *TFrmReport::SQLQueryById(qint64 id) const
{
    TSQL *sql = SQLById(id);
    // The address of the SQL's own query object, the same one that RefreshParamLists compares
    // with, not a copy.
    return sql ? &sql->Query() : nullptr;
}
