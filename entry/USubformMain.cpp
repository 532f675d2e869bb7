/*
 * Runs a modal sub-form whose grid is built from SUBFORMDEF and PARAMETERS rows and whose contents
 * are kept in the document store. OpenSubForm loads the definition, builds the columns, expands
 * the headings and fills the rows, each step using what the one before it left in the members. In
 * selection mode a document query supplies the rows and the link field ties them to stored ones;
 * in entry mode the rows come from the store itself. Tags in a zero-width last column remember
 * which rows were loaded or marked. OK recalculates, checks the totals, validates and then writes
 * back.
 */
#include "entry/USubformMain.h"

#include "docstore/uStoreData.h"
#include "entry/EntryGuard.h"
#include "entry/EntryHooks.h"
#include "entry/ICManagerRows.h"
#include "entry/UKorvexGrid.h"
#include "entry/uICManager.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "shell/GridTotalsBar.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <cmath>

using namespace ICManagerRows;

namespace {

// Texts of the tag column. "[O]" stands on a row read from the store in entry mode, "[m]" on a row
// to be written in selection mode; both are tested with contains().
const QString LoadedTag = QStringLiteral("[O]");
const QString MarkedTag = QStringLiteral("[m]");

// Amounts of the totals: four-decimal currency, held as whole ten-thousandths.
qint64 ToCurrency(const QString &text)
{
    // Text that is not a number counts as 0. Whole units make sums and comparisons exact: 0.1 and
    // 0.2 become 1000 and 2000, which add up to 3000, the same as 0.3.
    const QString t = StripSeparators(text).trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::llround(v * 10000.0) : 0;
}

QString CurrencyAmountText(qint64 amount)
{
    // The way back from ToCurrency: 12505000 stands for 1250.5.
    return FloatToText(double(amount) / 10000.0);
}

bool SameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A heading expanded this many times is shown as it stands: a value holding its own brace never ends otherwise.
constexpr int MaxHeadingExpansions = 50;

// Filters the inner grid's keys for Ctrl+Delete, which the grid would refuse on a cell that takes no entry.
class KeyFilter : public QObject
{
public:
    KeyFilter(TFrmSubFormMain *form, QObject *parent) : QObject(parent), m_form(form) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The modifiers are compared exactly, so Ctrl+Shift+Delete still goes to the grid.
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
                RunGuarded([&] { m_form->KorvexGridKeyDown(key); });
                // The key is swallowed in selection mode too, where KorvexGridKeyDown does nothing
                // with it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Not owned; the filter is a child of the same form and goes with it.
    TFrmSubFormMain *m_form;
};

} // namespace

TFrmSubFormMain::TFrmSubFormMain(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmSubFormMain"));
    setWindowTitle(QString());
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent does not
    // run before the labels, grid and buttons it places exist.
    resize(600, 400);
    // Kept because column widths are percentages of this width, not of the size the window has
    // later.
    m_createdWidth = width();
    STHead1 = new QLabel(this);
    STHead1->setObjectName(QStringLiteral("STHead1"));
    STHead2 = new QLabel(this);
    STHead2->setObjectName(QStringLiteral("STHead2"));
    for (QLabel *l : {STHead1, STHead2}) {
        l->setAlignment(Qt::AlignCenter);
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
        // Without this the label would not paint the heading colour that showEvent puts in its
        // palette.
        l->setAutoFillBackground(true);
    }
    m_grid = new TKorvexGrid(this);
    m_grid->setObjectName(QStringLiteral("KorvexGrid"));
    m_grid->ShowSerialNo = false;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // An auto-default button in a QDialog is pressed by Enter, which would close the sub-form in
    // the middle of typing.
    btnOk->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { BtnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { BtncancelClick(); }));
    // The flag argument is left untouched, so this handler does not refuse a selection.
    m_grid->OnSelectCell = [this](int col, int row, bool &) { KorvexGridSelectCell(col, row); };
    m_grid->OnDblClick = [this] { KorvexGridDblClick(); };
    m_grid->InnerGrid()->installEventFilter(new KeyFilter(this, this));
    ScaleFormToSkin(this);
    StoreMode = false;
}

TFrmSubFormMain::~TFrmSubFormMain() = default;

// -- Opening ------------------------------------------------------------------------------------------------------

void TFrmSubFormMain::OpenSubForm(const QString &queryName, const QString &name)
{
    // Opening reads QueryDM, Store, Manager, Evaluator, StoreMode, TransId, ParentRow and
    // InvokeFieldName, so the caller must set those it uses before this call.
    if (!QueryDM)
        throw Exception(QStringLiteral("The sub-form has no query data module"));
    m_queryName = queryName.trimmed();
    m_autoFill.Clear();
    m_groupNames.clear();
    m_groupSums.clear();
    // The order matters: the definition gives the frame number and the fields, the columns are
    // made from the fields, and FillRows needs the link and validate columns found on the way.
    LoadDefinition(name);
    BuildColumns();
    ShowHeadings();
    FillRows();
    // Tells whether the store already holds values of this frame under this parent row; entries
    // with row -1 do not count.
    bool stored = false;
    if (Store)
        for (const auto &r : Store->Fields)
            if (r->FrameNo == m_frameNo && r->ParentRow == ParentRow && r->Row != -1) {
                stored = true;
                break;
            }
    if (stored) {
        // Rows that were stored before are validated once on opening. The results are not looked
        // at here; BtnOkClick is where a failing cell stops the user. MovingForward is put back to
        // what it was.
        const bool moving = m_grid->MovingForward;
        m_grid->MovingForward = true;
        for (int r = 1; r < m_grid->RowCount(); ++r)
            for (int c = 1; c < m_grid->ColCount(); ++c)
                m_grid->ValidateCell(c, r);
        m_grid->MovingForward = moving;
    }
    // Hidden columns have width 0, so the cursor starts in the first column the user can see.
    for (int c = 1; c < m_grid->ColCount(); ++c)
        if (m_grid->ColWidths(c) > 0) {
            m_grid->SelectCell(c, 1);
            break;
        }
    // Set last, because done() stores the window size and closes the queries only for a sub-form
    // that opened to the end.
    m_opened = true;
}

void TFrmSubFormMain::RunDefinitionQuery(TQuery *q, const QString &sql, const QVariantMap &params)
{
    // The query objects are shared by name and reused, so each run closes the query and gives it
    // its database, text and parameters again.
    q->Close();
    q->SetDatabaseName(QueryDM->DatabaseName());
    q->SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q->ParamByName(it.key()).SetValue(it.value());
    // A query that throws and one that merely stays closed both end in the same message, which
    // carries the SQL text.
    try {
        q->Open();
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("Error in SQL  - ' ") + sql + u'\'');
    }
    if (!q->Active())
        throw Exception(QStringLiteral("Error in SQL  - ' ") + sql + u'\'');
    // Callers read the columns straight away and rely on standing at the first row.
    q->First();
}

void TFrmSubFormMain::LoadDefinition(const QString &name)
{
    TQuery *def = QueryDM->Query(QStringLiteral("Subformdef"));
    const QString base = QStringLiteral("SELECT * FROM SUBFORMDEF WHERE TRANSID = :t");
    RunDefinitionQuery(def, base, {{QStringLiteral("t"), TransId}});
    // A single definition is taken without looking at the name. Among several, the given name
    // decides, or else the invoking field; with neither, the first row is used.
    if (def->RecordCount() > 1) {
        if (!name.trimmed().isEmpty())
            RunDefinitionQuery(def, base + QStringLiteral(" AND LCase(Name) = :n"),
                               {{QStringLiteral("t"), TransId}, {QStringLiteral("n"), name.trimmed().toLower()}});
        else if (!InvokeFieldName.trimmed().isEmpty())
            RunDefinitionQuery(def, base + QStringLiteral(" AND LCase(INVOKEFIELD) = :f"),
                               {{QStringLiteral("t"), TransId}, {QStringLiteral("f"), InvokeFieldName.trimmed().toLower()}});
    }
    Number(*def, QStringLiteral("SUBFORMDEFID"), m_definitionId);
    m_name = Col(*def, QStringLiteral("Name"));
    m_frameNo = int(IdColumn(*def, QStringLiteral("FrameNo")));
    m_linkField = Col(*def, QStringLiteral("LinkField")).trimmed();
    m_idField = Col(*def, QStringLiteral("IdField")).trimmed();
    m_copyColumn = Col(*def, QStringLiteral("CopyColumn")).trimmed();
    m_validateColumn = Col(*def, QStringLiteral("ValidateColumn1")).trimmed();
    m_groupField = Col(*def, QStringLiteral("GroupField")).trimmed();
    m_validateExprn = IdColumn(*def, QStringLiteral("ValidateExprn1"));
    m_allowPartial = Col(*def, QStringLiteral("AllowPartial"));
    m_invokeOnChange = Col(*def, QStringLiteral("InvokeOnChange"));
    m_heading1 = Col(*def, QStringLiteral("Heading1"));
    m_heading2 = Col(*def, QStringLiteral("Heading2"));
    // Zero means no stored size: showEvent resizes the window only when both values are above
    // zero.
    m_storedWidth = m_storedHeight = 0;
    Number(*def, QStringLiteral("Width"), m_storedWidth);
    Number(*def, QStringLiteral("Height"), m_storedHeight);

    // Every column: those the sub-form reads are taken by name, and a table without one of them still opens.
    TQuery *par = QueryDM->Query(QStringLiteral("Parameters"));
    RunDefinitionQuery(par,
                       QStringLiteral("SELECT * FROM [PARAMETERS] WHERE LCase(transid) = :t AND frameno = :f ORDER BY orders"),
                       {{QStringLiteral("t"), TransId.toLower()}, {QStringLiteral("f"), m_frameNo}});
    // The list keeps the ORDERS sequence of the query. Its position decides a field's grid column,
    // so it must not be sorted or filtered later.
    m_fields.clear();
    for (; !par->Eof(); par->Next()) {
        FieldRow f;
        f.Name = Col(*par, QStringLiteral("NAME")).trimmed();
        f.Caption = Col(*par, QStringLiteral("CAPTION"));
        f.Type = Col(*par, QStringLiteral("TYPE")).trimmed();
        f.ModeOfEntry = Col(*par, QStringLiteral("MODEOFENTRY")).trimmed().toUpper();
        f.SourceField = Col(*par, QStringLiteral("SOURCEFIELD"));
        f.LinkField = Col(*par, QStringLiteral("LINKFIELD"));
        f.SourceTable = Col(*par, QStringLiteral("SOURCETABLE"));
        f.SaveTableName = Col(*par, QStringLiteral("SAVETABLENAME")).trimmed();
        f.Orders = int(IdColumn(*par, QStringLiteral("ORDERS")));
        f.Width = int(IdColumn(*par, QStringLiteral("WIDTH")));
        f.Decimals = int(IdColumn(*par, QStringLiteral("DECIMALS")));
        Number(*par, QStringLiteral("PWIDTH"), f.PWidth);
        // The two flags tell a missing list size from a stored one; BuildColumns leaves the grid's
        // own size when the value is missing.
        f.HasSGridWidth = Number(*par, QStringLiteral("SGRIDWIDTH"), f.SGridWidth);
        f.HasSGridHeight = Number(*par, QStringLiteral("SGRIDHEIGHT"), f.SGridHeight);
        f.Exprn = IdColumn(*par, QStringLiteral("EXPRN"));
        f.ValidateExpr = IdColumn(*par, QStringLiteral("VALIDATEEXPR"));
        f.Hidden = Flag(*par, QStringLiteral("HIDDEN"));
        f.ReadOnly = Flag(*par, QStringLiteral("READONLY"));
        f.Empty = Flag(*par, QStringLiteral("EMPTY"));
        f.NoDuplicate = Flag(*par, QStringLiteral("NODUPLICATE"));
        f.Suggestive = Flag(*par, QStringLiteral("SUGGESTIVE"));
        // Decides in SetLookup whether a FROM column has its own look-up or is filled through
        // another column, and in WriteBack whether the cell's id is stored.
        f.SourceKey = IsT(Col(*par, QStringLiteral("SOURCEKEY")));
        m_fields.push_back(f);
    }
    // Left open on purpose of use: InputSqlLookup walks through these rows for the look-up
    // columns.
    RunDefinitionQuery(QueryDM->Query(QStringLiteral("InputSQL")),
                       QStringLiteral("SELECT * FROM INPUTSQL WHERE LCASE(TRANSID) = :t"),
                       {{QStringLiteral("t"), TransId.toLower()}});
    RunDefinitionQuery(QueryDM->Query(QStringLiteral("RepExpr")), QStringLiteral("select * from REPEXPR "), {});

    // Both look-ups search m_fields and so must come after it is filled.
    m_validateCol = OrdersOf(m_validateColumn);
    m_groupCol = OrdersOf(m_groupField);
    // Only a sub-form with InvokeOnChange may do without a validate column, since the totals are
    // not checked for it.
    if (m_validateCol < 0 && !InvokeOnChange())
        throw Exception(QStringLiteral("No Value for Validate Column"));
}

bool TFrmSubFormMain::InvokeOnChange() const
{
    return m_invokeOnChange.trimmed().toLower() == QLatin1String("t");
}

int TFrmSubFormMain::OrdersOf(const QString &name) const
{
    // The result is the field's ORDERS value and is used directly as a grid column number, while
    // BuildColumns numbers the columns 1, 2, 3 by position. The two agree only if ORDERS runs from
    // 1 without gaps. An empty or unknown name gives -1.
    if (name.trimmed().isEmpty())
        return -1;
    for (const FieldRow &f : m_fields)
        if (SameText(f.Name, name.trimmed()))
            return f.Orders;
    return -1;
}

const TFrmSubFormMain::FieldRow *TFrmSubFormMain::FieldOfCaption(const QString &caption) const
{
    // WriteBack finds the field of a column by its heading, so captions have to differ within a
    // sub-form: the first match is taken, ignoring case.
    for (const FieldRow &f : m_fields)
        if (SameText(f.Caption, caption))
            return &f;
    return nullptr;
}

QString TFrmSubFormMain::RepExpr(qint64 id)
{
    return ReadExpression(QStringLiteral("ICRepExpr"), QStringLiteral("Select * from REPEXPR where exprid = :id"), id);
}

// The Expression of a REPEXPR row read through the named query; empty for id 0 or a missing row.
QString TFrmSubFormMain::ReadExpression(const QString &queryName, const QString &sql, qint64 id)
{
    if (id == 0)
        return QString();
    TQuery *q = QueryDM->Query(queryName);
    q->Close();
    q->SetDatabaseName(QueryDM->DatabaseName());
    q->SetSQL(sql);
    q->ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q->Open();
    // Read before the close, after which the row is no longer there.
    const QString text = q->Eof() ? QString() : Col(*q, QStringLiteral("Expression"));
    q->Close();
    return text;
}

// -- Columns ------------------------------------------------------------------------------------------------------

void TFrmSubFormMain::BuildColumns()
{
    TKorvexGrid &g = *m_grid;
    // Cells of an earlier opening are emptied while the old column count still reaches all of
    // them. Row 0 is left alone, as it holds the headings.
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c)
            g.SetCells(c, r, QString());
    // One column more on each side of the fields. With three fields there are five columns: 0 for
    // the mark, 1 to 3 for the fields and 4 for the tag.
    g.SetColCount(int(m_fields.size()) + 2);
    // The heading row and one row to start with; LoadFromStore appends the others as it needs
    // them.
    g.SetRowCount(2);
    // The tag column is for the program alone, so it gets no width.
    g.SetColWidths(g.ColCount() - 1, 0);
    g.SetColWidths(0, 20);
    g.SetColumnDataType(0, QStringLiteral("N"));
    // The mark column takes no entry: a selection there goes on to column 1.
    g.SetColumnReadOnly(0, true);
    // In store mode parameters are bound through LookupHook and no events are fired, even if a
    // Manager is set. Without store mode and Manager the grid keeps the handlers it has.
    if (StoreMode) {
        g.OnBindQuery = LookupHook;
        g.OnFireEvent = nullptr;
    } else if (Manager) {
        // The lambdas hold the Manager of this moment: it must outlive the grid's use of them, and
        // another one set later is not seen until the columns are built again.
        g.OnBindQuery = [m = Manager](TQuery *q, const QString &f, int r) { m->BindQueryParams(q, f, r); };
        g.OnFireEvent = [m = Manager](const QString &f, const QString &e) { m->FireEvent(f, e); };
    }
    g.Parser = Evaluator;
    g.FrameNo = m_frameNo;
    // Stored list widths are counted in letters: SGRIDWIDTH 20 gives 120 pixels where "k" is 6
    // pixels wide.
    const int k = QFontMetrics(g.font()).horizontalAdvance(u'k');

    m_linkCol = m_copyCol = -1;
    int c = 0;
    for (const FieldRow &f : m_fields) {
        // The link field comes first and the id field is shut out, so a copy column that names
        // either of them leaves m_copyCol at -1, and a double-click then copies nothing.
        if (SameText(f.Name, m_linkField))
            m_linkCol = f.Orders;
        else if (!SameText(f.Name, m_idField) && !m_copyColumn.isEmpty() && SameText(f.Name, m_copyColumn))
            m_copyCol = f.Orders;
        ++c;
        g.SetColumnAllowDuplicates(c, !f.NoDuplicate);
        g.SetColumnName(c, f.Name);
        g.SetColumnSourceField(c, f.SourceField);
        g.SetColumnDataType(c, f.Type.left(1).toUpper());
        g.SetColumnModeOfEntry(c, f.ModeOfEntry);
        g.SetColumnTotalFlag(c, true);
        if (f.HasSGridWidth)
            g.SetColumnListWidth(c, int(f.SGridWidth * k));
        if (f.HasSGridHeight)
            g.SetColumnListHeight(c, int(f.SGridHeight));
        if (f.ModeOfEntry != QLatin1String("AUTOGENERATED"))
            g.SetColumnExpression(c, RepExpr(f.Exprn));
        g.SetColumnValidation(c, RepExpr(f.ValidateExpr));
        g.SetColumnWidth(c, f.Width);
        g.SetColumnDecimals(c, f.Decimals);
        g.SetColumnHidden(c, f.Hidden);
        // PWIDTH is a percentage of the created width: 25 of 600 gives 150 pixels. Width 0 is also
        // how OpenSubForm recognises a hidden column.
        g.SetColWidths(c, f.Hidden ? 0 : int(std::lround(f.PWidth * m_createdWidth / 100.0)));
        g.SetColumnReadOnly(c, f.ReadOnly);
        g.SetColumnSuggestive(c, f.Suggestive);
        g.SetColumnCaption(c, f.Caption);
        g.SetColumnCanBeEmpty(c, f.Empty);
        // Comes after the expression is set, since SetLookup reads it back from the grid to check
        // a calculated column.
        SetLookup(c, f);
    }
    // The validation passes run up to the last column, so the tag column must accept empty and
    // repeated values; the mark column is given the same freedom.
    g.SetColumnCanBeEmpty(0, true);
    g.SetColumnAllowDuplicates(0, true);
    g.SetColumnCanBeEmpty(g.ColCount() - 1, true);
    g.SetColumnAllowDuplicates(g.ColCount() - 1, true);
    // Selection mode finds the stored row of a grid row through the link column, so it cannot work
    // without one. A copy column is optional, but one that is named must exist.
    if (SelectionMode()) {
        if (m_linkCol < 0)
            throw Exception(QStringLiteral("Link Field not Found"));
        if (!m_copyColumn.isEmpty() && OrdersOf(m_copyColumn) < 0)
            throw Exception(QStringLiteral("Copy Column Field not Found"));
    }
}

void TFrmSubFormMain::SetLookup(int c, const FieldRow &f)
{
    // The mode of entry decides where the column's look-up query comes from. The branches that
    // return early leave the column without a data set from here.
    TKorvexGrid &g = *m_grid;
    const QString mode = f.ModeOfEntry;
    TQuery *lookup = nullptr;
    if (mode == QLatin1String("TO BE CALCULATED") || mode == QLatin1String("CALCULATED")) {
        // The expression is the only source of a calculated value, so its absence stops the
        // opening instead of leaving a column that stays empty.
        if (g.GetColumnExpression(c).trimmed().isEmpty())
            throw Exception(QStringLiteral("No expression is assigned to '") + f.Name + u'\'');
        lookup = InputSqlLookup(f);
    } else if (mode == QLatin1String("TO BE ENTERED") || mode == QLatin1String("SYSTEM")) {
        lookup = InputSqlLookup(f);
    } else if (mode == QLatin1String("AUTOGENERATE") || mode == QLatin1String("GENERATE")) {
        return;
    } else if (mode == QLatin1String("FROM LIST")) {
        // "FROM LIST" has to be tested before the general FROM branch below, which it would also
        // match.
        g.SetDatabaseName(QueryDM->DatabaseName());
        g.SetColumnFromList(c, f.Name, TransId);
        lookup = InputSqlLookup(f);
        if (!lookup) {
            // Used only when INPUTSQL gives the field no query: the list values are then picked by
            // document type and field name, both compared in lower case.
            lookup = QueryDM->Query(QStringLiteral("DQY") + f.Name);
            lookup->Close();
            lookup->SetSQL(QStringLiteral("Select FromListValueId, FromListValue from FROMLISTVALUES where "
                                          "LCase(Transtype) = :t and LCase(name) = :n"));
            lookup->ParamByName(QStringLiteral("t")).SetAsString(TransId.toLower());
            lookup->ParamByName(QStringLiteral("n")).SetAsString(f.Name.toLower());
            lookup->Open();
        }
    } else if (mode.startsWith(QLatin1String("FROM"))) {
        if (f.SourceKey) {
            // A data set the column already has is kept, and only a column without one gets the
            // INPUTSQL query.
            lookup = g.GetColumnDataSet(c) ? g.GetColumnDataSet(c) : InputSqlLookup(f);
            // The grid gets the address of the list, so entries added by columns that come later
            // are in it as well.
            g.AutoFillList = &m_autoFill;
        } else {
            // A dependent column gets no query of its own. Its link field and source go into the
            // list that a key column hands to the grid. An empty type counts as C.
            m_autoFill.Add(f.LinkField, f.Name, f.Type.isEmpty() ? QChar(u'C') : f.Type.at(0), f.SourceField,
                           f.SourceTable);
            return;
        }
    } else {
        return;
    }
    g.SetColumnDataSet(c, lookup);
}

TQuery *TFrmSubFormMain::InputSqlLookup(const FieldRow &f)
{
    // A query already made for the field is taken as it stands, without reading INPUTSQL again.
    if (TQuery *q = QueryDM->FindQuery(QStringLiteral("DQY") + f.Name))
        return q;
    TQuery *input = QueryDM->Query(QStringLiteral("InputSQL"));
    if (!input->Active())
        return nullptr;
    QString sql;
    // Kept apart from the text, so that a row with empty SQL is not mistaken for a missing row.
    bool found = false;
    // The first row with this document type and field name wins; case and outer blanks do not
    // matter.
    for (input->First(); !input->Eof(); input->Next())
        if (SameText(Col(*input, QStringLiteral("TransId")).trimmed(), TransId.trimmed())
            && SameText(Col(*input, QStringLiteral("FieldName")).trimmed(), f.Name)) {
            sql = Col(*input, QStringLiteral("SqlText"));
            found = true;
            break;
        }
    if (!found)
        return nullptr;
    TQuery *q = QueryDM->Query(QStringLiteral("DQY") + f.Name.trimmed().toUpper());
    q->SetDatabaseName(QueryDM->DatabaseName());
    // SQL with a parenthesised parameter or a brace is also registered with TICManager as the
    // query's template, in its unexpanded form.
    if (sql.contains(QLatin1String("(:")) || sql.contains(u'{')) {
        TICManager::TCompanySQL company;
        company.Template = sql;
        TICManager::SetCompanySql(q, company);
    }
    q->SetSQL(sql);
    if (Manager && !StoreMode)
        Manager->TypeQueryParams(q);
    // Only SQL that needs no values is opened now. "SELECT Code FROM ITEMS" opens at once, while
    // text with ":code" or "{Code}" stays closed until its values are known.
    if (!sql.contains(u':') && !sql.contains(u'{')) {
        try {
            q->Open();
        } catch (const std::exception &) {
            throw EDatabaseError(QStringLiteral("Unable to open SQL for PName ") + sql);
        }
    }
    return q;
}

// -- Headings -----------------------------------------------------------------------------------------------------

QString TFrmSubFormMain::FieldValue(const QString &name, int row)
{
    if (name.trimmed().isEmpty())
        return QString();
    // The Manager answers unless the sub-form is in store mode or has none; then the store does.
    // With neither, or with an empty name, the value is empty.
    if (!StoreMode && Manager)
        return Manager->GetFieldValue(name.trimmed(), row);
    return Store ? Store->GetFieldValue(name.trimmed(), row) : QString();
}

// The text before the first "{", the value of the field named up to the first "}", and at most 100 characters
// after it; a "{" with no "}" after it leaves the heading as it stands.
QString TFrmSubFormMain::ExpandHeading(const QString &text)
{
    QString result = text;
    // A pass replaces one field, and braces inside the value just inserted are expanded by the
    // next pass. "{A}{B}" therefore takes two passes.
    for (int pass = 0; pass < MaxHeadingExpansions; ++pass) {
        const int open = int(result.indexOf(u'{'));
        const int close = int(result.indexOf(u'}'));
        if (open >= 0 && result.indexOf(u'}', open) < 0)
            return result;
        // With "Bill {No} due" and No = 12 the parts are "Bill ", "No" and " due", joined with one
        // more blank on each side of 12. A heading without braces passes through once too: it
        // gains two leading blanks and is cut to 100 characters.
        const QString before = open < 0 ? QString() : result.left(open);
        const QString name = close <= open ? QString() : result.mid(open + 1, close - open - 1);
        const QString after = close < 0 ? result.left(100) : result.mid(close + 1, 100);
        result = before + u' ' + FieldValue(name, ParentRow) + u' ' + after;
        if (!result.contains(u'{'))
            return result;
    }
    return result;
}

void TFrmSubFormMain::ShowHeadings()
{
    setWindowTitle(QString());
    STHead1->setText(ExpandHeading(m_heading1));
    // Upper case is applied after the expansion, so field names are looked up as written while the
    // inserted values are raised as well.
    STHead2->setText(ExpandHeading(m_heading2).toUpper());
}

// -- Rows ---------------------------------------------------------------------------------------------------------

int TFrmSubFormMain::TagCol() const
{
    // Worked out on each call, because the column count changes with the definition.
    return m_grid->ColCount() - 1;
}

void TFrmSubFormMain::FillRows()
{
    TKorvexGrid &g = *m_grid;
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c)
            g.SetCells(c, r, QString());
    // Fired before any row is read, so that what a handler changes in the store can still be
    // loaded.
    if (!StoreMode && Manager)
        Manager->FireEvent(m_name, QStringLiteral("onopensubform"));
    if (SelectionMode()) {
        // Without a registered hook the grid keeps its blank row. In store mode the hook is told
        // that there is no Manager.
        if (const auto &run = EntryHooks::Instance().RunDocumentQuery)
            run(m_grid, m_queryName, ParentRow, StoreMode ? nullptr : Manager, Image1, QueryDM);
        for (int r = 1; r < g.RowCount(); ++r) {
            g.SetCells(0, r, QString());
            g.SetCells(TagCol(), r, QString());
            // The amount shown comes from the store, matched by link value, and replaces whatever
            // the query put there. A row with a stored amount starts out marked, as if the user
            // had chosen it; the dot appears only where a copy column makes double-clicking
            // possible.
            const QString stored = StoredValidateValue(g.Cells(m_linkCol, r).trimmed());
            g.SetCells(m_validateCol, r, stored);
            if (!stored.isEmpty()) {
                if (m_copyCol >= 0)
                    g.SetCells(0, r, QStringLiteral("."));
                g.SetCells(TagCol(), r, MarkedTag);
            }
        }
    } else {
        LoadFromStore();
    }
    // Run after both ways of filling, so calculated cells see complete rows.
    RunAllCells();
}

void TFrmSubFormMain::RunAllCells()
{
    TKorvexGrid &g = *m_grid;
    const int last = SelectionMode() ? g.ColCount() - 2 : g.ColCount() - 1;
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 1; c <= last; ++c)
            g.RunCell(c, r);
}

void TFrmSubFormMain::LoadFromStore()
{
    if (!Store)
        return;
    const QString idName = m_idField + QStringLiteral("_IdField");
    // When the main record has an id, the stored child rows get the current parent id before they
    // are shown.
    if (Store->MainRecordId > 0 && !m_idField.isEmpty())
        Store->SetChildRowsField(idName, ParentIdType, ParentIdText, ParentIdValue, m_frameNo, ParentRow, ParentIdIsKey);
    // The loop below begins a new grid row whenever the store row changes, so the values of one
    // row must stand together.
    Store->SortFrameOrder();
    struct Shown
    {
        QString name, value;
        double id;
        int row;
    };
    // Taken first: running the cells may fire scripts that change the store.
    std::vector<Shown> shown;
    for (const auto &r : Store->Fields) {
        if (r->FrameNo != m_frameNo || r->ParentRow != ParentRow)
            continue;
        // Taken are values of real rows, numbered from 1, and also fields named "old..." that have
        // no save table, whatever their row.
        const bool take = r->Row > 0
                          || (r->FieldName.startsWith(QLatin1String("old"), Qt::CaseInsensitive) && r->SaveTable.isEmpty());
        // The id field ties the row to its parent and is not shown, so it must not reach the
        // column search below, which throws for a name it cannot find.
        if (!take || SameText(r->FieldName, idName))
            continue;
        shown.push_back({r->FieldName, r->Value, r->IdValue, r->Row});
    }
    TKorvexGrid &g = *m_grid;
    int counter = 0;
    bool first = true;
    int previous = 0;
    for (const Shown &s : shown) {
        // Grid rows are counted without gaps, whatever the store numbers are: values from store
        // rows 4, 4 and 5 go to grid rows 1, 1 and 2.
        if (first || s.row != previous)
            ++counter;
        first = false;
        previous = s.row;
        const int col = OrdersOf(s.name);
        if (col < 0)
            throw Exception(QStringLiteral("Field '") + s.name + QStringLiteral("' not found "));
        // The grid starts with one empty row, so the first append happens when the counter reaches
        // 2.
        if (counter == g.RowCount())
            g.AppendRow();
        g.SetCells(col, counter, s.value);
        if (s.id > 0)
            g.SetCellId(col, counter, s.id);
        g.RunCell(col, counter);
        // Tells KorvexGridKeyDown to delete the row from the store as well, and WriteBack to write
        // over it instead of shifting rows.
        g.SetCells(TagCol(), counter, LoadedTag);
    }
}

int TFrmSubFormMain::StoreRowOf(int gridRow) const
{
    // Store rows of a frame are numbered on across the parent rows. The base is the largest count
    // of the earlier parents, not their sum: with 3 and 5 reported for parents 1 and 2, grid row 2
    // of parent 3 is store row 7.
    int base = 0;
    if (Store)
        for (int p = 1; p < ParentRow; ++p)
            base = qMax(base, Store->GetSubRowCount(m_frameNo, p));
    return gridRow + base;
}

int TFrmSubFormMain::StoredRowOfLink(const QString &link) const
{
    if (!Store)
        return -1;
    // The first match counts and case is ignored; -1 means that the link has no stored row under
    // this parent.
    for (const auto &r : Store->Fields)
        if (r->FrameNo == m_frameNo && r->ParentRow == ParentRow && r->Row != -1 && SameText(r->FieldName, m_linkField)
            && SameText(r->Value, link))
            return r->Row;
    return -1;
}

QString TFrmSubFormMain::StoredValidateValue(const QString &link) const
{
    const int row = StoredRowOfLink(link);
    if (row < 0)
        return QString();
    // The row number is compared without the parent row, relying on the single numbering that
    // StoreRowOf describes. A missing row and an empty amount both give an empty text, and callers
    // treat them alike.
    for (const auto &r : Store->Fields)
        if (r->FrameNo == m_frameNo && r->Row == row && SameText(r->FieldName, m_validateColumn))
            return r->Value;
    return QString();
}

// -- Editing ------------------------------------------------------------------------------------------------------

void TFrmSubFormMain::KorvexGridSelectCell(int col, int row)
{
    // The offer is made only in entry mode and only for the validate column. The test for a
    // negative column covers a sub-form that has none.
    if (SelectionMode() || col != m_validateCol || col < 0)
        return;
    // An amount already there is left as the user typed it.
    if (m_grid->Cells(col, row).trimmed().isEmpty())
        m_grid->SetCells(col, row, RemainingAmount(row));
}

// The total less what the filled rows of the row's group (all rows without a group column) already take.
QString TFrmSubFormMain::RemainingAmount(int row)
{
    // The same conditions under which CheckTotals has nothing to check, so there is no total to
    // share out.
    if (InvokeOnChange() || m_validateExprn <= 0 || m_validateCol < 0)
        return QStringLiteral("0");
    const qint64 total = TotalAmount();
    TKorvexGrid &g = *m_grid;
    const QString group = m_groupCol >= 0 ? g.Cells(m_groupCol, row).trimmed().toLower() : QString();
    qint64 used = 0;
    for (int r = 1; r < g.RowCount(); ++r) {
        if (g.GetRowState(r) == 0)
            continue;
        if (m_groupCol >= 0 && g.Cells(m_groupCol, r).trimmed().toLower() != group)
            continue;
        // This changes the grid: empty amounts in the rows that are counted become "0", in the
        // selected row too, where the caller then puts the offer.
        if (g.Cells(m_validateCol, r).trimmed().isEmpty())
            g.SetCells(m_validateCol, r, QStringLiteral("0"));
        used += ToCurrency(g.GetCellValue(m_validateCol, r));
    }
    // With a total of 100 and rows of 60 and 25 the offer is 15; if the rows already take 120 it
    // is 0, never a negative amount.
    return CurrencyAmountText(qMax<qint64>(0, total - used));
}

void TFrmSubFormMain::KorvexGridDblClick()
{
    if (!SelectionMode() || m_copyCol < 0 || m_validateCol < 0)
        return;
    TKorvexGrid &g = *m_grid;
    const int r = g.Row();
    if (r < 1 || r >= g.RowCount())
        return;
    // The dot is what makes this a toggle. Marking copies the amount of the copy column over
    // anything typed in the validate column.
    if (g.Cells(0, r) != QLatin1String(".")) {
        g.SetCells(0, r, QStringLiteral("."));
        g.SetCells(m_validateCol, r, g.Cells(m_copyCol, r));
        g.SetCells(TagCol(), r, MarkedTag);
    } else {
        // Unmarking empties the amount, and for a stored row that is what makes WriteBack delete
        // it, with or without a tag.
        g.SetCells(0, r, QString());
        g.SetCells(TagCol(), r, QString());
        g.SetCells(m_validateCol, r, QString());
    }
}

// Ctrl+Delete in entry mode: the row goes from the grid, and a row loaded from the store from the store at once.
void TFrmSubFormMain::KorvexGridKeyDown(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Delete || event->modifiers() != Qt::ControlModifier || SelectionMode())
        return;
    TKorvexGrid &g = *m_grid;
    // The current row is kept within the data rows, so the heading row is never the one examined.
    const int r = qBound(1, g.Row(), g.RowCount() - 1);
    // Tag and store row are read first: after the deletion the same index would belong to another
    // row.
    const bool loaded = g.Cells(TagCol(), r).contains(LoadedTag);
    const int storeRow = StoreRowOf(r);
    g.DeleteCurrentRow();
    // Takes effect before OK, and Cancel does not put the row back.
    if (loaded && Store)
        Store->DeleteSubRow(m_frameNo, ParentRow, storeRow);
}

// -- OK and the totals -------------------------------------------------------------------------------------------

qint64 TFrmSubFormMain::TotalAmount()
{
    const QString expression = ReadExpression(QStringLiteral("GenQuery"),
                                              QStringLiteral("SELECT Expression FROM REPEXPR WHERE EXPRID = :id"),
                                              m_validateExprn);
    // With no evaluator or expression the total is 0, so CheckTotals then turns down any amount
    // above zero.
    if (!Evaluator || expression.trimmed().isEmpty())
        return 0;
    if (!Evaluator->Evaluate(expression))
        throw Exception(Evaluator->LastError);
    return ToCurrency(Evaluator->Result.toString());
}

bool TFrmSubFormMain::IsBlankRow(int row) const
{
    // The loop includes the tag column. A row tagged as loaded or marked is therefore not blank
    // even when its other cells are emptied, unless its state is 0.
    if (m_grid->GetRowState(row) == 0)
        return true;
    for (int c = 1; c < m_grid->ColCount(); ++c)
        if (!m_grid->Cells(c, row).trimmed().isEmpty())
            return false;
    return true;
}

// The sum of the validate column; with a group column every group must take the same sum, which is the result.
// Blank rows belong to no group.
qint64 TFrmSubFormMain::ApportionedTotal()
{
    TKorvexGrid &g = *m_grid;
    if (m_groupCol < 0) {
        qint64 sum = 0;
        for (int r = 1; r < g.RowCount(); ++r)
            sum += ToCurrency(g.Cells(m_validateCol, r));
        return sum;
    }
    QStringList groups;
    QList<qint64> sums;
    for (int r = 1; r < g.RowCount(); ++r) {
        // A blank row would otherwise open a group of its own with sum 0 and cause a mismatch.
        if (IsBlankRow(r))
            continue;
        const QString group = g.Cells(m_groupCol, r);
        int i = 0;
        while (i < groups.size() && !SameText(groups.at(i), group))
            ++i;
        if (i == groups.size()) {
            groups << group;
            sums << 0;
        }
        sums[i] += ToCurrency(g.Cells(m_validateCol, r));
    }
    // Stored before the comparison, so the sums of the groups are available even when the
    // exception below is thrown.
    m_groupNames = groups;
    m_groupSums.clear();
    for (qint64 s : sums)
        m_groupSums << CurrencyAmountText(s);
    // Amounts 60 and 40 in group A and 100 in group B give 100; with 90 in B the sums differ and
    // OK stops here.
    for (qint64 s : sums)
        if (s != sums.first())
            throw Exception(QStringLiteral("Mismatch - Aportion"));
    return sums.isEmpty() ? 0 : sums.first();
}

bool TFrmSubFormMain::CheckTotals()
{
    if (InvokeOnChange() || m_validateExprn <= 0 || m_validateCol < 0)
        return true;
    const qint64 total = TotalAmount();
    const qint64 adjusted = ApportionedTotal();
    // Taking more than the total always fails. Taking less fails only when AllowPartial is "f":
    // with 80 taken of 100 the message then names 20, and otherwise the sub-form is accepted.
    if (total < adjusted) {
        ShowMessage(QStringLiteral("Validation Fails for - '") + m_validateColumn + u'\'');
        return false;
    }
    if (total > adjusted && m_allowPartial.trimmed().toLower() == QLatin1String("f")) {
        ShowMessage(QStringLiteral("Not Fully Adjusted For - '") + m_validateColumn + QStringLiteral(" -  ")
                    + CurrencyAmountText(total - adjusted) + u'\'');
        return false;
    }
    return true;
}

void TFrmSubFormMain::BtnOkClick()
{
    // Calculated cells are brought up to date first, since the totals and the validation read
    // them. A failed check returns before WriteBack and leaves the dialog open.
    RunAllCells();
    if (!CheckTotals())
        return;
    TKorvexGrid &g = *m_grid;
    const bool moving = g.MovingForward;
    g.MovingForward = true;
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 1; c < g.ColCount(); ++c)
            if (!g.ValidateCell(c, r)) {
                // MovingForward is restored on this way out as well, before stopping at the first
                // cell that fails.
                g.MovingForward = moving;
                return;
            }
    g.MovingForward = moving;
    // An amount typed by hand carries no mark yet. It is marked here if it differs from the stored
    // one, because WriteBack passes over unmarked rows.
    if (SelectionMode())
        for (int r = 1; r < g.RowCount(); ++r) {
            const QString link = g.Cells(m_linkCol, r).trimmed();
            if (g.Cells(m_validateCol, r).trimmed() != StoredValidateValue(link).trimmed()
                && !g.Cells(TagCol(), r).contains(MarkedTag))
                g.SetCells(TagCol(), r, MarkedTag);
        }
    // Must come before accept(), which leads to done() and closes the queries.
    WriteBack();
    accept();
}

void TFrmSubFormMain::BtncancelClick()
{
    reject();
}

void TFrmSubFormMain::WriteBack()
{
    if (!Store)
        return;
    TKorvexGrid &g = *m_grid;
    for (int i = 1; i < g.RowCount(); ++i) {
        if (IsBlankRow(i))
            continue;
        int row = 0;
        if (!SelectionMode()) {
            // A loaded row is written over its own store row. For a row added in the grid
            // ShiftRows is called first, since its number may already belong to a row of a later
            // parent.
            row = StoreRowOf(i);
            if (!g.Cells(TagCol(), i).contains(LoadedTag))
                Store->ShiftRows(m_frameNo, row);
        } else {
            const QString link = StripSeparators(g.Cells(m_linkCol, i).trimmed());
            const QString stored = StoredValidateValue(link);
            // An emptied amount means the choice was withdrawn. This is tested before the mark,
            // because a double-click that unmarks a row clears the tag too.
            if (g.Cells(m_validateCol, i).trimmed().isEmpty() && !stored.trimmed().isEmpty()) {
                Store->DeleteSubRow(m_frameNo, ParentRow, StoredRowOfLink(link));
                continue;
            }
            if (!g.Cells(TagCol(), i).contains(MarkedTag))
                continue;
            // A link that already has a row reuses it even when its amount was empty, so one link
            // does not end up in two rows. An empty link is searched for as "-".
            if (DocumentIsNew || stored.isEmpty()) {
                row = StoredRowOfLink(link.isEmpty() ? QStringLiteral("-") : link);
                if (row < 0) {
                    // A new link goes after the last row of this parent: 5 if the highest is 4,
                    // and 1 if there is none.
                    int highest = 0;
                    for (const auto &r : Store->Fields)
                        if (r->FrameNo == m_frameNo && r->ParentRow == ParentRow && SameText(r->FieldName, m_linkField))
                            highest = qMax(highest, r->Row);
                    row = highest + 1;
                    Store->ShiftRows(m_frameNo, row);
                }
            } else {
                // The row is sure to exist here, because the stored amount was read from it.
                row = StoredRowOfLink(link);
            }
        }
        for (int c = 1; c < g.ColCount(); ++c) {
            const FieldRow *f = FieldOfCaption(g.Cells(c, 0));
            // A field without a save table is only shown or calculated with, so its value is not
            // stored.
            if (!f || f->SaveTableName.isEmpty())
                continue;
            const QChar type = f->Type.isEmpty() ? QChar(u'c') : f->Type.at(0).toLower();
            Store->StoreField(f->Name, type, f->SaveTableName, g.Cells(c, i), QString(), row,
                              f->SourceKey ? g.GetCellId(c, i) : 0, 0, m_frameNo, 0, f->SourceKey);
            // StoreField is given no parent row, so it is set afterwards; the searches in the
            // store that compare ParentRow would not find the value without it.
            Store->SetFieldParentRow(f->Name, row, ParentRow);
        }
        // Each written row also carries the parent's id under the suffixed name that LoadFromStore
        // leaves out of the grid.
        if (!m_idField.isEmpty()) {
            const QString idName = m_idField + QStringLiteral("_IdField");
            Store->StoreField(idName, ParentIdType, QString(), ParentIdText, QString(), row, ParentIdValue, 0,
                              m_frameNo, 0, ParentIdIsKey);
            Store->SetFieldParentRow(idName, row, ParentRow);
        }
    }
}

// -- Showing and closing ------------------------------------------------------------------------------------------

double TFrmSubFormMain::LetterWidth() const
{
    // At least 1, because done() divides by it.
    return qMax(1, QFontMetrics(font()).horizontalAdvance(u'a'));
}

void TFrmSubFormMain::showEvent(QShowEvent *event)
{
    const TSkin &skin = Skin();
    QPalette p = palette();
    // A colour the skin does not define leaves the palette as it was.
    if (skin.FormColor.isValid())
        p.setColor(QPalette::Window, skin.FormColor);
    setPalette(p);
    for (QLabel *l : {STHead1, STHead2}) {
        QPalette lp = l->palette();
        if (skin.HeadingColor.isValid())
            lp.setColor(QPalette::Window, skin.HeadingColor);
        l->setPalette(lp);
    }
    QTableView *inner = m_grid->InnerGrid();
    inner->setFrameShape(QFrame::NoFrame);
    QPalette gp = inner->palette();
    gp.setColor(QPalette::Button, QColor(0xE0, 0xD6, 0xC4));
    gp.setColor(QPalette::Base, QColor(0xF2, 0xF1, 0xEE));
    inner->setPalette(gp);
    QPalette bar = m_grid->KorvexBar()->palette();
    bar.setColor(QPalette::Window, QColor(0xE0, 0xD6, 0xC4));
    m_grid->KorvexBar()->setPalette(bar);
    m_grid->SetDefaultRowHeight(18);
    // Only the grid gets this font. LetterWidth measures the window's own, so stored sizes do not
    // depend on it.
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    m_grid->setFont(font);
    // A size never stored keeps the window's own.
    const double w = LetterWidth();
    if (m_storedWidth > 0 && m_storedHeight > 0)
        resize(int(std::lround(m_storedWidth * w)), int(std::lround(m_storedHeight * w)));
    QDialog::showEvent(event);
}

void TFrmSubFormMain::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int w = width(), h = height();
    STHead1->setGeometry(0, 2, w, 18);
    STHead2->setGeometry(0, 22, w, 18);
    // The headings take the upper 44 pixels and the buttons the lower 40, so a window of 600 by
    // 400 leaves 580 by 316 for the grid. A very small window gives 0, not a negative size.
    m_grid->setGeometry(10, 44, qMax(0, w - 20), qMax(0, h - 44 - 40));
    btnCancel->setGeometry(w - 85, h - 33, 75, 25);
    btnOk->setGeometry(w - 170, h - 33, 75, 25);
}

// The size is kept in letter widths of the window's font; an error writing it is of no concern to the user.
void TFrmSubFormMain::done(int result)
{
    // OK, Cancel and the window's close all end here; the flag lets the closing work run once.
    if (!m_closed) {
        m_closed = true;
        if (m_opened && QueryDM) {
            const double w = LetterWidth();
            try {
                TQuery q(nullptr, QueryDM->DatabaseName());
                q.SetSQL(QStringLiteral("Update SUBFORMDEF SET HEIGHT = :h , WIDTH = :w WHERE SUBFORMDEFID = :id"));
                // Height is measured in letter widths too. At 6 pixels a letter, 400 is stored as
                // 66.6667, and showEvent turns that back into 400.
                q.ParamByName(QStringLiteral("h")).SetAsFloat(std::round(height() / w * 10000.0) / 10000.0);
                q.ParamByName(QStringLiteral("w")).SetAsFloat(std::round(width() / w * 10000.0) / 10000.0);
                q.ParamByName(QStringLiteral("id")).SetAsFloat(m_definitionId);
                q.ExecSQL();
            } catch (const std::exception &) {
            }
            // Runs even when the size could not be written, since the error was caught above.
            QueryDM->CloseQueries();
        }
        // Cleared before the dialog ends, so the group names and sums are gone when exec()
        // returns.
        m_autoFill.Clear();
        m_groupNames.clear();
        m_groupSums.clear();
    }
    QDialog::done(result);
}

#include "moc_USubformMain.cpp"
