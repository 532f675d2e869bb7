/*
 * Keeps the SQL texts of a print format or form report: lists them, checks a text by running it,
 * and lets the user give a type, width and decimals to its result columns. One of three views
 * shows at a time, and the grid is reached from the text only through CheckSql, which leaves the
 * parameters in m_params and the column names in m_columns for the grid and the save to use.
 * m_editing is the index of the field being edited, or -1 for a new one. Saving and deleting
 * change the caller's format at once, so it must outlive the dialog.
 */
#include "reportdesign/uPrintDocSQL.h"

#include "entry/UKorvexGrid.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "reportdesign/OptionGrid.h"
#include "reportdesign/PrintFormat.h"
#include "repository/uInputSQL.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTextCursor>

#include <cmath>

namespace {
// Blanks around either name and letter case are ignored. The first match wins, and -1 means none.
int IndexOfNoCase(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The type letter of a type text ("Character", "N", ...).
QString TypeLetter(const QString &type)
{
    // "Date/Time" gives "D"; an empty type gives an empty letter.
    return type.trimmed().left(1).toUpper();
}
} // namespace

TfrmPrintDocSQL::TfrmPrintDocSQL(PrintFormat &format, QWidget *parent) : QDialog(parent), m_format(format)
{
    setObjectName(QStringLiteral("TfrmPrintDocSQL"));
    setWindowTitle(format.IsFormReport() ? QStringLiteral("Form Report Designer - SQL")
                                         : QStringLiteral("Print Format Designer - SQL "));

    grpSql = new QGroupBox(this);
    grpSql->setObjectName(QStringLiteral("grpSql"));
    sgsqlselect = new QTableWidget(0, 1, grpSql);
    sgsqlselect->setObjectName(QStringLiteral("sgsqlselect"));
    sgsqlselect->setHorizontalHeaderLabels({QStringLiteral("Sql Name")});
    sgsqlselect->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgsqlselect->setSelectionMode(QAbstractItemView::SingleSelection);
    sgsqlselect->setWordWrap(false);
    sgsqlselect->verticalHeader()->hide();
    MemoSql = new QPlainTextEdit(grpSql);
    MemoSql->setObjectName(QStringLiteral("MemoSql"));
    MemoSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    CreateColumnGrid();

    const auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog Enter presses an auto-default button, so this keeps Enter in the list or
        // grid from starting one of these actions.
        b->setAutoDefault(false);
        b->resize(110, 25);
        return b;
    };
    btnOk = button(QStringLiteral("&Save"), "btnOk");
    btnCancel = button(QStringLiteral("&Close"), "btnCancel");
    btnMove = button(QStringLiteral("&View Grid"), "btnMove");
    btnNewSQL = button(QStringLiteral("&New SQL"), "btnNewSQL");
    btnsqllist = button(QStringLiteral("&Back To Sql List"), "btnsqllist");
    BtnDeleteSQL = button(QStringLiteral("&Delete Sql"), "BtnDeleteSQL");
    grpSql->move(8, 8);
    resize(640, 430);

    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { SaveSqlField(); }));
    // Saving has already written to the format, so closing has nothing to undo and always accepts.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnMove, &QPushButton::clicked, this, Guarded([this] { MoveClick(); }));
    connect(btnNewSQL, &QPushButton::clicked, this, Guarded([this] { NewSql(); }));
    connect(btnsqllist, &QPushButton::clicked, this, Guarded([this] { ShowSqlList(); }));
    connect(BtnDeleteSQL, &QPushButton::clicked, this, Guarded([this] { DeleteSql(); }));
    connect(sgsqlselect, &QTableWidget::cellDoubleClicked, this, Guarded([this](int row, int) { EditSql(row); }));

    // Comes last because showing a view touches all the widgets and buttons made above.
    ShowSqlList();
}

TfrmPrintDocSQL::~TfrmPrintDocSQL() = default;

void TfrmPrintDocSQL::CreateColumnGrid()
{
    ColumnGrid = new TKorvexGrid(grpSql);
    ColumnGrid->setObjectName(QStringLiteral("ColumnGrid"));
    TKorvexGrid &g = *ColumnGrid;
    // The first heading is blank, so the named columns start at index 1.
    SetUpOptionGrid(g, {QString(), QStringLiteral("FieldName"), QStringLiteral("DataType"), QStringLiteral("Width"),
                        QStringLiteral("Decimal")});
    // The names come from the result and are not typed over.
    g.SetColumnAllowEntry(FieldNameCol, false);
    // CheckColumnRow and ColumnGridKeyPress compare the cell with these words in upper case. A
    // word changed here but not there would lose its limits.
    m_dataTypes = OptionList(this, {QStringLiteral("Character"), QStringLiteral("Numeric"), QStringLiteral("Date/Time")});
    g.SetColumnDataSet(DataTypeCol, m_dataTypes);
    g.OnKeyPress = [this](TKorvexGrid *, QChar &key) { ColumnGridKeyPress(key); };
    // Moving to another cell puts right both the row being left and the row being entered. Moving
    // into the name column does nothing and leaves the remembered row as it was.
    g.OnSelectCell = [this](int col, int row, bool &) {
        if (col == FieldNameCol)
            return;
        CheckColumnRow(m_lastGridRow);
        CheckColumnRow(row);
        m_lastGridRow = row;
    };
}

void TfrmPrintDocSQL::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ArrangeControls();
}

void TfrmPrintDocSQL::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ArrangeControls();
}

// The list, the memo and the grid share one area, so exactly one of them may be visible.
void TfrmPrintDocSQL::ShowView(View view)
{
    m_view = view;
    sgsqlselect->setVisible(view == View::List);
    MemoSql->setVisible(view == View::Text);
    ColumnGrid->setVisible(view == View::Grid);
    // New SQL shares its place with the view button, and Delete with the way back to the list. The
    // opposite conditions keep one button of each pair hidden.
    btnNewSQL->setVisible(view == View::List);
    BtnDeleteSQL->setVisible(view == View::List);
    btnsqllist->setVisible(view != View::List);
    btnMove->setVisible(view != View::List);
    btnMove->setText(view == View::Grid ? QStringLiteral("&View Sql") : QStringLiteral("&View Grid"));
    // Save is offered only in the grid, which is entered after a check.
    btnOk->setVisible(view == View::Grid);
    if (view == View::Text)
        MemoSql->setFocus();
    else if (view == View::Grid)
        ColumnGrid->setFocus();
    ArrangeControls();
}

void TfrmPrintDocSQL::ShowSqlList()
{
    sgsqlselect->clearContents();
    const int count = int(m_format.SqlFields.size());
    // An empty format still gets one blank row, so that there is something to double click;
    // EditSql takes that row as a new text.
    sgsqlselect->setRowCount(qMax(1, count));
    // Row i shows field i. EditSql and DeleteSql use the row as the index, so the list must not be
    // sorted or filtered.
    for (int i = 0; i < count; ++i)
        sgsqlselect->setItem(i, 0, new QTableWidgetItem(m_format.SqlFields[size_t(i)]->SQLText));
    if (count == 0)
        sgsqlselect->setItem(0, 0, new QTableWidgetItem(QString()));
    ShowView(View::List);
}

void TfrmPrintDocSQL::NewSql()
{
    // Saving will append a field instead of replacing one.
    m_editing = -1;
    MemoSql->clear();
    ShowView(View::Text);
}

void TfrmPrintDocSQL::EditSql(int row)
{
    // With no fields, the blank row 0 is already past the end and starts a new text.
    if (row < 0 || row >= int(m_format.SqlFields.size())) {
        NewSql();
        return;
    }
    m_editing = row;
    MemoSql->setPlainText(m_format.SqlFields[size_t(row)]->SQLText);
    ShowView(View::Text);
}

void TfrmPrintDocSQL::MoveClick()
{
    // Going back to the text needs no check. The next move to the grid fills it from the stored
    // field again, so entries not saved by then are gone.
    if (m_view == View::Grid) {
        ShowView(View::Text);
        return;
    }
    if (!CheckSql())
        return;
    // Must follow CheckSql, which supplies the column names.
    FillColumnGrid();
    ShowView(View::Grid);
}

// Setting the position first moves the anchor too; the second move keeps it and so makes the
// selection. The cursor is a copy, which has to be given back to the memo. A length of 0 only
// places the cursor.
void TfrmPrintDocSQL::SelectInMemo(int start, int length)
{
    QTextCursor cursor = MemoSql->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    MemoSql->setTextCursor(cursor);
    MemoSql->setFocus();
}

// Removes the dynamic parts, matches the parameters with the format's fields and then opens the
// query to learn its columns. A failure shows a message, puts the focus on the memo and returns
// false, which keeps the text view open.
bool TfrmPrintDocSQL::CheckSql()
{
    const QString text = MemoSql->toPlainText();
    // A blank text runs nothing: the grid shows the columns of the last check.
    if (text.trimmed().isEmpty())
        return true;
    bool ok = true;
    const QString stripped = StripDynamicParts(text, &ok);
    if (!ok) {
        ShowMessage(QStringLiteral("Please check dynamic part of the SQL."));
        MemoSql->setFocus();
        return false;
    }
    QStringList params;
    // A parameter without a name takes the type of the one before it. The first has none before it
    // and takes the type of the format's first field, or "C" when there are no fields.
    QString previous = m_format.FieldTypes.isEmpty() ? QStringLiteral("C") : TypeLetter(m_format.FieldTypes.first());
    for (const QString &name : ScanParameters(CleanSQL(stripped, true))) {
        if (name.isEmpty()) {
            params << previous;
            continue;
        }
        const int i = IndexOfNoCase(m_format.FieldNames, name);
        if (i < 0) {
            ShowMessage(QStringLiteral("Invalid Field Name :") + name);
            // The name is looked for in an upper-case copy of the text as typed. If it is not
            // found there, the cursor goes to the start with nothing selected.
            const int at = int(text.toUpper().indexOf(name));
            SelectInMemo(qMax(0, at), at < 0 ? 0 : int(name.size()));
            return false;
        }
        previous = TypeLetter(m_format.FieldTypes.value(i));
        // A named parameter is kept as type letter plus field name, an unnamed one as the letter
        // alone: field "Qty" of type "Numeric" gives "NQty", and an unnamed parameter after it
        // gives "N".
        params << previous + m_format.FieldNames.at(i).trimmed();
    }
    m_params = params;

    TQuery query(nullptr, m_format.DatabaseName());
    query.SetSQL(CleanSQL(stripped, false));
    // The parameters need values before the query can be opened; the samples are chosen from the
    // same list that is saved with the field.
    BindSampleValues(query, params);
    try {
        OpenRolledBack(query);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        // A database error gives no place in the text, so all of it is selected.
        SelectInMemo(0, int(text.size()));
        return false;
    }
    m_columns = query.FieldNames();
    return true;
}

// Offers only columns whose names are still free, that is, used neither by the format's own fields
// nor by another SQL field. If the result has ITEMID and NAME and the format already has a field
// NAME, one row is shown.
void TfrmPrintDocSQL::FillColumnGrid()
{
    QStringList taken;
    // The field being edited is left out, otherwise its own columns would count as taken and
    // vanish from the grid.
    for (int i = 0; i < int(m_format.SqlFields.size()); ++i)
        if (i != m_editing)
            taken += m_format.SqlFields[size_t(i)]->ColumnNames;
    QStringList names;
    for (const QString &column : m_columns)
        if (IndexOfNoCase(taken, column) < 0 && IndexOfNoCase(m_format.FieldNames, column) < 0)
            names << column;

    TKorvexGrid &g = *ColumnGrid;
    g.SetRowCount(1);
    for (int c = 1; c < ColumnCount; ++c)
        g.SetCells(c, 1, QString());
    // One row more for the headings; with no free name only they remain.
    g.SetRowCount(int(names.size()) + 1);
    const TSqls *edited = m_editing >= 0 ? m_format.SqlFields[size_t(m_editing)].get() : nullptr;
    for (int r = 0; r < names.size(); ++r) {
        const int row = r + 1;
        g.SetCells(FieldNameCol, row, names.at(r));
        // Earlier settings are found by name and not by position, so they stay with their column
        // when the select list is reordered. A column new to the field starts blank.
        const int known = edited ? IndexOfNoCase(edited->ColumnNames, names.at(r)) : -1;
        g.SetCells(DataTypeCol, row, known < 0 ? QString() : edited->DataTypes.value(known));
        g.SetCells(WidthCol, row, known < 0 ? QString() : edited->Widths.value(known));
        g.SetCells(DecimalCol, row, known < 0 ? QString() : edited->Decimals.value(known));
    }
    // Back to the heading row, which CheckColumnRow skips, so the first move in the new grid does
    // not correct a row remembered from the old one.
    m_lastGridRow = 0;
}

// Filters keys in the width and decimal columns. Setting the key to the null character swallows
// it.
void TfrmPrintDocSQL::ColumnGridKeyPress(QChar &key)
{
    const TKorvexGrid &g = *ColumnGrid;
    const int col = g.Col();
    if (col != WidthCol && col != DecimalCol)
        return;
    const QString type = g.Cells(DataTypeCol, g.Row()).trimmed().toUpper();
    // These types have no decimals, so here even Backspace is swallowed; the editing keys are let
    // through only further down.
    if (col == DecimalCol && (type == QLatin1String("CHARACTER") || type == QLatin1String("DATE/TIME"))) {
        key = QChar();
        return;
    }
    if (key == u'\b' || key == u'\r' || key == u'\t')
        return;
    // isDigit also accepts digits of other scripts, and the limit of 0x80 leaves only 0 to 9.
    if (!key.isDigit() || key.unicode() >= 0x80) {
        key = QChar();
        return;
    }
    // The first key typed into a cell replaces its text; later ones add to the editor's.
    QString held;
    if (const auto *editor = qobject_cast<const QLineEdit *>(g.CellEditor())) {
        held = editor->text();
        // Selected text is about to be replaced, so it does not count: with "12345" fully selected
        // another digit is accepted, with nothing selected it is swallowed.
        if (editor->hasSelectedText())
            held.remove(editor->selectionStart(), editor->selectedText().size());
    }
    // The length is taken before the key goes in, so a width ends at five digits and decimals at
    // four.
    if (held.size() >= (col == WidthCol ? 5 : 4))
        key = QChar();
}

// Brings one row within the limits of its type, and running it again changes nothing. Character
// 5000 with 2 decimals becomes 4000 and 0, a blank Date/Time row becomes 10 and 0, and Numeric 45
// with 200 decimals becomes 38 and 127. Headings and rows outside the grid are skipped.
void TfrmPrintDocSQL::CheckColumnRow(int row)
{
    TKorvexGrid &g = *ColumnGrid;
    if (row < g.FixedRows() || row >= g.RowCount())
        return;
    const QString type = g.Cells(DataTypeCol, row).trimmed().toUpper();
    // Without a type the numbers have no meaning, so both are cleared.
    if (type.isEmpty()) {
        g.SetCells(WidthCol, row, QString());
        g.SetCells(DecimalCol, row, QString());
        return;
    }
    QString width = g.Cells(WidthCol, row).trimmed();
    QString decimals = g.Cells(DecimalCol, row).trimmed();
    if (width.isEmpty())
        width = QStringLiteral("0");
    if (decimals.isEmpty())
        decimals = QStringLiteral("0");
    const int w = width.toInt(), d = decimals.toInt();
    if (type == QLatin1String("CHARACTER")) {
        if (w > 4000)
            width = QStringLiteral("4000");
        if (d > 0)
            decimals = QStringLiteral("0");
    } else if (type == QLatin1String("DATE/TIME")) {
        if (w != 10)
            width = QStringLiteral("10");
        if (d > 0)
            decimals = QStringLiteral("0");
    } else if (type == QLatin1String("NUMERIC")) {
        if (w > 38)
            width = QStringLiteral("38");
        if (d >= 128)
            decimals = QStringLiteral("127");
    }
    g.SetCells(WidthCol, row, width);
    g.SetCells(DecimalCol, row, decimals);
}

void TfrmPrintDocSQL::SaveSqlField()
{
    TKorvexGrid &g = *ColumnGrid;
    // Leaving the grid for the button leaves its row: the typed cell goes in and the row is put right.
    if (!g.FinishEdit())
        return;
    // Only the current row can still be uncorrected; the others were put right when the selection
    // left them.
    CheckColumnRow(g.Row());
    const QString sqlText = MemoSql->toPlainText().trimmed();
    // A blank text is no SQL field: nothing is stored for it.
    if (sqlText.isEmpty()) {
        // When an existing field was being edited, it keeps its stored text; removing it is left
        // to DeleteSql.
        ShowSqlList();
        return;
    }
    TSqls *field = nullptr;
    QString frame;
    if (m_editing >= 0 && m_editing < int(m_format.SqlFields.size())) {
        field = m_format.SqlFields[size_t(m_editing)].get();
        // Read before the field is reset, which empties the list it comes from. A field without
        // columns gives an empty number here.
        frame = field->FrameNos.value(0).trimmed();
        // The reset is needed because the column lists are appended to below and would otherwise
        // hold the old columns as well. The id is carried over so that the field remains the same
        // one.
        const qint64 id = field->InputSQLId;
        *field = TSqls();
        field->InputSQLId = id;
    } else {
        m_format.SqlFields.push_back(std::make_unique<TSqls>());
        field = m_format.SqlFields.back().get();
    }
    // A field keeps its number for life; a new one (or one that never had columns) takes the next free number.
    if (frame.isEmpty())
        frame = QString::number(m_format.NewSqlFrameNo());
    field->SQLText = sqlText;
    // These come from the last check. The memo is hidden while the grid shows, so its text cannot
    // have changed since then.
    field->ParamFields = m_params;
    // The eight lists run side by side: entry k of each describes the same column. A row without a
    // name is skipped in all of them, and the last three get empty entries to keep the lengths
    // equal. Every column carries the field's one number, so two columns of field 3 store "3"
    // twice.
    for (int row = g.FixedRows(); row < g.RowCount(); ++row) {
        const QString name = g.Cells(FieldNameCol, row).trimmed();
        if (name.isEmpty())
            continue;
        field->ColumnNames << name;
        field->DataTypes << g.Cells(DataTypeCol, row).trimmed();
        field->Widths << g.Cells(WidthCol, row).trimmed();
        field->Decimals << g.Cells(DecimalCol, row).trimmed();
        field->FrameNos << frame;
        field->SuppressZero << QString();
        field->ColumnTotal << QString();
        field->CollateType << QString();
    }
    // Done after the numbers are stored, so that the count includes this field.
    m_format.RecountMaxFrameNo();
    m_changed = true;
    ShowSqlList();
}

void TfrmPrintDocSQL::DeleteSql()
{
    const int row = sgsqlselect->currentRow();
    const QTableWidgetItem *item = row >= 0 ? sgsqlselect->item(row, 0) : nullptr;
    // No selection and the blank row of an empty list both give an empty text, and nothing is
    // deleted.
    const QString text = item ? item->text().trimmed() : QString();
    if (text.isEmpty())
        return;
    // The list shows the fields in order: the selected row is the field, even when another has the same text.
    if (row < int(m_format.SqlFields.size())) {
        m_format.RemoveSqlField(row);
        m_changed = true;
    }
    // Rebuilt because the fields after the deleted one have moved up, and rows must match indexes
    // again.
    ShowSqlList();
}

// Lays everything out from the dialog's size. At 640 by 430 with a margin of 8 and buttons of 110
// by 25, the group is 640 - 24 = 616 wide, the buttons stand at 430 - 62.5, rounded to 368, Close
// is at 8 + 616 - 110 = 514 and Save at 514 - 10 - 110 = 394.
void TfrmPrintDocSQL::ArrangeControls()
{
    const int margin = grpSql->x();
    const int buttonHeight = btnCancel->height();
    const int groupWidth = qMax(0, width() - 3 * margin);
    const int buttonTop = int(std::lround(height() - 2.5 * buttonHeight));
    btnCancel->move(margin + groupWidth - btnCancel->width(), buttonTop);
    btnOk->move(btnCancel->x() - 10 - btnOk->width(), buttonTop);
    btnMove->move(margin, buttonTop);
    btnNewSQL->move(margin, buttonTop);
    const int second = btnNewSQL->x() + btnNewSQL->width() + 30;
    BtnDeleteSQL->move(second, buttonTop);
    btnsqllist->move(second, buttonTop);
    // Uses the button row's top, so it comes after that is known: 368 - 12 - 8 gives a height of
    // 348. The lower bound of 0 covers a dialog too small for its buttons.
    grpSql->resize(groupWidth, qMax(0, buttonTop - buttonHeight / 2 - grpSql->y()));

    const int inner = 8;
    const QRect area(inner, inner, qMax(0, grpSql->width() - 2 * inner), qMax(0, grpSql->height() - 2 * inner));
    for (QWidget *w : std::initializer_list<QWidget *>{MemoSql, sgsqlselect, ColumnGrid})
        w->setGeometry(area);
    // A quarter of the area for each named column, less 10: 600 / 4 - 10 = 140. The minimum of 1
    // keeps a width from reaching zero or below in a narrow dialog.
    for (int c = FieldNameCol; c < ColumnCount; ++c)
        ColumnGrid->SetColWidths(c, qMax(1, area.width() / 4 - 10));
    sgsqlselect->setColumnWidth(0, qMax(1, area.width() - 10));
}
