/*
 * Edits either the option rows of a report button or the nine heading and footer texts of a
 * report, in a grid with a single combo box laid over the current cell. SetButton or SetHeadings
 * fills the grid and is to be called before the dialog is shown. SelectCell moves the combo box
 * and has PrepareEditor load its choices; editorChanged copies each edit back into the grid, and
 * SaveClick stores the grid in the button or report. Rows and columns passed between the methods
 * count rows from 1, while the table widget counts them from 0.
 */
#include "reportdesign/TfrmRepBtnProperties.h"

#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "platform/Dialogs.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Both captions are compared as whole strings, ampersand included, with the button's caption and
// with OwnerCaption; a changed letter here turns off the special handling of that button.
const QString LoadTransaction = QStringLiteral("&Load Transaction");
const QString NextIView = QStringLiteral("&Next");
// Also the number of heading texts, so HeadingLabels and ReportTexts must keep nine entries each.
constexpr int DesignedRows = 9;

// Row r of the headings grid takes label r - 1, and ReportTexts and StoreHeadings follow the same
// order; a change to one needs the same change in the others.
const char *const HeadingLabels[] = {"Report Heading1", "Report Heading2", "Report Heading3",
                                     "Page Footer1",    "Page Footer2",    "Page Footer3",
                                     "Report Footer1",  "Report Footer2",  "Report Footer3"};

// The IView's nine texts in the order of the headings rows.
QList<QString *> ReportTexts(TReport &r)
{
    return {&r.Heading1,    &r.Heading2,    &r.Heading3,     &r.PageFooter1, &r.PageFooter2,
            &r.PageFooter3, &r.QueryFooter1, &r.QueryFooter2, &r.QueryFooter3};
}

} // namespace

TfrmRepBtnProperties::TfrmRepBtnProperties(const QString &databaseName, QWidget *parent)
    : QDialog(parent), m_databaseName(databaseName)
{
    setObjectName(QStringLiteral("TfrmRepBtnProperties"));
    setWindowTitle(QStringLiteral("Report Button Properties"));
    setFont(QFont(QStringLiteral("Verdana")));

    SG = new QTableWidget(DesignedRows, 4, this);
    SG->setObjectName(QStringLiteral("SG"));
    SG->verticalHeader()->hide();
    SG->verticalHeader()->setDefaultSectionSize(20);
    SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG->setSelectionMode(QAbstractItemView::NoSelection);
    const int widths[] = {147, 140, 108, 274};
    for (int c = 0; c < 4; ++c)
        SG->setColumnWidth(c, widths[c]);
    SG->setHorizontalHeaderLabels({QString(), QString(), QString(), QString()});
    SG->installEventFilter(this);

    // The viewport is the parent because visualRect answers in viewport coordinates, which
    // placeEditor hands straight to setGeometry.
    cbo = new QComboBox(SG->viewport());
    cbo->setObjectName(QStringLiteral("cbo"));
    cbo->setInsertPolicy(QComboBox::NoInsert);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    Save = new QPushButton(QStringLiteral("&Save"), pnlBottom);
    Save->setObjectName(QStringLiteral("Save"));
    Cancel = new QPushButton(QStringLiteral("&Cancel"), pnlBottom);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    // Push buttons in a dialog are auto-default, so without this Enter in the editor could press
    // Save.
    for (QPushButton *b : {Save, Cancel})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout(pnlBottom);
    buttons->addStretch();
    buttons->addWidget(Save);
    buttons->addWidget(Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SG, 1);
    layout->addWidget(pnlBottom);
    resize(696, 297);

    // Table rows count from 0, SelectCell's from 1.
    connect(SG, &QTableWidget::cellClicked, this, Guarded([this](int row, int col) { SelectCell(col, row + 1); }));
    // A list editor reports a new item, a free-text editor every change of its text.
    connect(cbo, &QComboBox::currentTextChanged, this, Guarded([this] { editorChanged(); }));
    connect(cbo, &QComboBox::editTextChanged, this, Guarded([this] { editorChanged(); }));
    connect(Save, &QPushButton::clicked, this, Guarded([this] { SaveClick(); }));
    connect(Cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Defined here, where TQuery is a complete type, as destroying m_query requires.
TfrmRepBtnProperties::~TfrmRepBtnProperties() = default;

// ---- Cells

int TfrmRepBtnProperties::DataRows() const
{
    return SG->rowCount();
}

// A cell that was never filled has no item and reads as empty text.
QString TfrmRepBtnProperties::Cell(int col, int row) const
{
    const QTableWidgetItem *item = SG->item(row - 1, col);
    return item ? item->text() : QString();
}

void TfrmRepBtnProperties::setCell(int col, int row, const QString &text)
{
    // Positions outside the grid are ignored, which includes columns 2 and 3 in headings mode.
    if (row < 1 || row > DataRows() || col < 0 || col >= SG->columnCount())
        return;
    if (QTableWidgetItem *item = SG->item(row - 1, col))
        item->setText(text);
    else
        SG->setItem(row - 1, col, new QTableWidgetItem(text));
}

// Cells holding just blanks count as empty, in line with the trimming in ValidateOptions and
// StoreOptions.
bool TfrmRepBtnProperties::rowEmpty(int row) const
{
    for (int c = 0; c < SG->columnCount(); ++c)
        if (!Cell(c, row).trimmed().isEmpty())
            return false;
    return true;
}

// Answers 0 when every row has some text; rows count from 1, so 0 cannot be mistaken for one.
int TfrmRepBtnProperties::firstEmptyRow() const
{
    for (int r = 1; r <= DataRows(); ++r)
        if (rowEmpty(r))
            return r;
    return 0;
}

// In headings mode the three report headings may have 100 characters and the six footers, rows 4
// to 9, 250.
int TfrmRepBtnProperties::textLimit(int row) const
{
    return HeadingsMode && row >= 4 ? 250 : 100;
}

// ---- Set-up by the openers

void TfrmRepBtnProperties::SetButton(TReportButton *button)
{
    Button = button;
    // One empty row more than the button has, and never fewer than the designed nine, so no option row is lost.
    const int entries = int(button->OptionColumns.size());
    // Three options give max(9, 4) = 9 rows, twelve give max(9, 13) = 13. OptionColumns sets the
    // number of rows; where another list is shorter, value() supplies empty text.
    SG->setRowCount(std::max<int>(DesignedRows, entries + 1));
    for (int i = 0; i < entries; ++i) {
        setCell(0, i + 1, button->OptionColumns.value(i));
        setCell(1, i + 1, button->OptionColumnValues.value(i));
        setCell(2, i + 1, button->OptionTypes.value(i));
        setCell(3, i + 1, button->OptionValues.value(i));
    }
}

void TfrmRepBtnProperties::SetHeadings(TReport *report)
{
    // HeadingsMode is what the event handlers, textLimit and SaveClick branch on. The grid shrinks
    // to a label and a text column, and the texts are copied, so the report stays as it was until
    // StoreHeadings.
    Report = report;
    HeadingsMode = true;
    SG->setColumnCount(2);
    SG->setRowCount(DesignedRows);
    SG->setColumnWidth(0, 147 * 2);
    SG->setColumnWidth(1, 140 * 2);
    SG->setHorizontalHeaderLabels({QString(), QString()});
    OwnerCaption = report->Caption;
    const QList<QString *> texts = ReportTexts(*report);
    for (int r = 1; r <= DesignedRows; ++r) {
        setCell(0, r, QString::fromLatin1(HeadingLabels[r - 1]));
        setCell(1, r, *texts[r - 1]);
    }
}

// ---- Events

void TfrmRepBtnProperties::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] {
        // The headings grid is complete already, and resizeEvent opens its editor.
        if (HeadingsMode)
            return;
        // Remembered before any editing, so that reject can restore it.
        if (Button)
            m_shownTarget = Button->LoadTransId;
        SG->setHorizontalHeaderLabels({QStringLiteral("Column Name"), QStringLiteral("Column Value"),
                                       QStringLiteral("Option Type"), QStringLiteral("Option Value")});
        setWindowTitle(QStringLiteral("Report Button Properties- ") + OwnerCaption);
        EntryIds.clear();
        SelectCell(0, 1);
    });
}

// A new size can move the cells under the editor, so the cell is selected again to put it back in
// place: the first text in headings mode, the current cell for a button.
void TfrmRepBtnProperties::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    RunGuarded([this] {
        if (HeadingsMode)
            SelectCell(1, 1);
        else if (Button)
            SelectCell(CurrentCol, CurrentRow);
    });
}

bool TfrmRepBtnProperties::eventFilter(QObject *watched, QEvent *event)
{
    // Keys typed into the grid itself do nothing: the editor takes the typing.
    if (watched == SG && event->type() == QEvent::KeyPress)
        return true;
    return QDialog::eventFilter(watched, event);
}

// Escape and closing the window end up here as well as the Cancel button, so each of them restores
// the target.
void TfrmRepBtnProperties::reject()
{
    // The editor sets the button's target as an option value is chosen; a cancelled dialog puts it back.
    if (!HeadingsMode && Button)
        Button->LoadTransId = m_shownTarget;
    QDialog::reject();
}

// ---- The editor

void TfrmRepBtnProperties::placeEditor(int col, int row)
{
    const QModelIndex at = SG->model()->index(row - 1, col);
    // Scrolling must come first, since it changes the rectangle that visualRect answers.
    SG->scrollTo(at);
    cbo->setGeometry(SG->visualRect(at));
    cbo->show();
}

// Makes a cell current, lays the editor over it and loads it with the cell's text. Positions
// outside the grid are ignored. In headings mode each row has its label, so the check for an empty
// row matters just for button options.
void TfrmRepBtnProperties::SelectCell(int col, int row)
{
    if (row < 1 || row > DataRows() || col < 0 || col >= SG->columnCount())
        return;
    CurrentRow = row;
    CurrentCol = col;
    // Rows are filled in order: below the first empty row the editor stays where it is.
    const int empty = firstEmptyRow();
    if (empty > 0 && empty < row) {
        CurrentRow = empty;
        return;
    }
    if (!HeadingsMode || col == 1)
        placeEditor(col, row);
    // The grid holds the focus while the editor changes kind, then the editor takes it.
    SG->setFocus();
    PrepareEditor(col);
    // PrepareEditor has cleared the flag on return. It is set again so that loading the cell's
    // text is not taken for an edit by editorChanged.
    m_preparing = true;
    // Text missing from a fixed list gives index -1: the editor shows no choice, and the cell
    // keeps its text until an item is picked.
    if (cbo->isEditable())
        cbo->setEditText(Cell(col, row).left(textLimit(row)));
    else
        cbo->setCurrentIndex(cbo->findText(Cell(col, row), Qt::MatchExactly));
    m_preparing = false;
    cbo->setFocus();
}

void TfrmRepBtnProperties::PrepareEditor(int col)
{
    // Filling the combo box emits its change signals, which editorChanged must ignore. The guard's
    // destructor lowers the flag on every way out, including a lookup that throws.
    m_preparing = true;
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_preparing};
    // The free-text editor keeps its line edit while it stays one, so the focus stays in it.
    if (cbo->isEditable() != (col == 1))
        cbo->setEditable(col == 1);
    cbo->clear();
    switch (col) {
    case 0:
        cbo->addItems(ColumnChoices);
        break;
    case 1:
        // lineEdit() is null for a combo box that is not editable; column 1 has just been made
        // editable above. 32767 is the normal limit of a line edit and lifts a shorter one.
        cbo->lineEdit()->setMaxLength(HeadingsMode ? textLimit(CurrentRow) : 32767);
        break;
    case 2: {
        // The empty item lets the user take a type back, which ValidateOptions needs for a row
        // that is to be blank.
        cbo->addItem(QString());
        const QString caption = Button ? Button->Caption : QString();
        if (caption == LoadTransaction)
            cbo->addItem(QStringLiteral("Entry"));
        else if (caption == NextIView)
            cbo->addItems({QStringLiteral("Query"), QStringLiteral("TreeQuery")});
        else
            cbo->addItems({QStringLiteral("Query"), QStringLiteral("TreeQuery"), QStringLiteral("Entry")});
        break;
    }
    case 3: {
        // The type in column 2 decides what column 3 may offer. Without a type the list stays
        // empty and a leftover value is wiped from the cell.
        const QString type = Cell(2, CurrentRow).trimmed();
        if (type.isEmpty()) {
            setCell(3, CurrentRow, QString());
            break;
        }
        // Both query lists leave out the name equal to the report's lower-cased caption, so a
        // report is not offered itself under that name.
        const QString name = Report ? Report->Caption.toLower() : QString();
        if (type == QLatin1String("Entry")) {
            // Descriptions and ids are appended in pairs, so the combo box index also finds the id
            // in EntryIds; an extra item in the list would break this.
            for (const QStringList &row : lookup(QStringLiteral("Select TransDesc,TransId from TRANSDEFMASTER"))) {
                cbo->addItem(row.value(0));
                EntryIds << row.value(1);
            }
        } else if (type == QLatin1String("Query")) {
            for (const QStringList &row : lookup(QStringLiteral(
                     "SELECT DISTINCT Q.QUERYNAME FROM QUERYMASTER Q,QUERYSQL S WHERE  Q.QUERYMASTERID=S.QUERYMASTERID "
                     "AND (S.TREEQUERY IS NULL OR  S.TREEQUERY <>'T') AND  Q.QUERYNAME <> :name ORDER BY Q.QUERYNAME"),
                                                 name, true))
                cbo->addItem(row.value(0));
        } else if (type == QLatin1String("TreeQuery")) {
            for (const QStringList &row : lookup(QStringLiteral(
                     "SELECT Q.QUERYNAME FROM QUERYMASTER Q,QUERYSQL S WHERE  Q.QUERYMASTERID=S.QUERYMASTERID AND "
                     "S.TREEQUERY ='T' AND Q.QUERYNAME <> :name ORDER BY Q.QUERYNAME"),
                                                 name, true))
                cbo->addItem(row.value(0));
        }
        break;
    }
    default:
        break;
    }
}

// Runs a query and answers its rows as text, one list per record. The query object is created on
// first use and reused, and it is closed before the rows are handed back.
QList<QStringList> TfrmRepBtnProperties::lookup(const QString &sql, const QString &name, bool bindName)
{
    // Ids of an earlier Entry list must not be matched with the items of a new list.
    EntryIds.clear();
    if (!m_query)
        m_query = std::make_unique<TQuery>(nullptr, m_databaseName);
    m_query->Close();
    m_query->SetSQL(sql);
    if (bindName)
        m_query->ParamByName(QStringLiteral("name")).SetAsString(name);
    m_query->Open();
    QList<QStringList> rows;
    for (; !m_query->Eof(); m_query->Next()) {
        QStringList fields;
        for (int i = 0; i < m_query->FieldCount(); ++i)
            fields << m_query->Fields(i).AsString();
        rows << fields;
    }
    m_query->Close();
    return rows;
}

void TfrmRepBtnProperties::editorChanged()
{
    if (m_preparing)
        return;
    // The cell follows the editor at once, so Save reads the grid and needs nothing from the combo
    // box.
    setCell(CurrentCol, CurrentRow, cbo->currentText());
    if (!Button || CurrentCol != 3)
        return;
    // The target changes as soon as a value is picked, and the row edited last decides it. An
    // Entry is stored by the id at the combo box index, a next query by its name; with no item
    // chosen the index is -1 and the id comes out empty.
    if (OwnerCaption == LoadTransaction)
        Button->LoadTransId = Cell(2, CurrentRow).trimmed() == QLatin1String("Entry")
                                  ? EntryIds.value(cbo->currentIndex())
                                  : QString();
    else if (OwnerCaption == NextIView)
        Button->LoadTransId = Cell(3, CurrentRow);
}

// ---- Save

void TfrmRepBtnProperties::SaveClick()
{
    if (HeadingsMode) {
        StoreHeadings();
    } else {
        // A failed check leaves the dialog open with the grid as typed. Headings are stored
        // without a check.
        if (!ValidateOptions())
            return;
        StoreOptions();
    }
    accept();
}

// A row is valid when it is wholly blank, or when it has both a type and a value; column name and
// column value are optional. A row with just a column name is reported as invalid, one with just
// the type Query as lacking its value. The first bad row ends the check.
bool TfrmRepBtnProperties::ValidateOptions()
{
    for (int r = 1; r <= DataRows(); ++r) {
        const bool typed = !Cell(2, r).trimmed().isEmpty();
        const bool other = !Cell(0, r).trimmed().isEmpty() || !Cell(1, r).trimmed().isEmpty()
                           || !Cell(3, r).trimmed().isEmpty();
        if (!typed && other) {
            MessageDlg(QStringLiteral("Data at row ") + QString::number(r) + QStringLiteral(" is invalid"),
                       TMsgDlgType::mtWarning, mbOK);
            return false;
        }
        if (typed && Cell(3, r).trimmed().isEmpty()) {
            MessageDlg(QStringLiteral("Specify Option Value at row ") + QString::number(r) + QStringLiteral("."),
                       TMsgDlgType::mtWarning, mbOK);
            return false;
        }
    }
    return true;
}

void TfrmRepBtnProperties::StoreOptions()
{
    if (!Button)
        return;
    // The four lists are rebuilt together, so entry i of each comes from the same grid row.
    Button->OptionColumns.clear();
    Button->OptionColumnValues.clear();
    Button->OptionTypes.clear();
    Button->OptionValues.clear();
    const bool load = Button->Caption == LoadTransaction;
    const bool next = Button->Caption == NextIView;
    // Cleared before the rows are read, so saving without any option also removes the report's
    // link to its former target.
    if (Report && load) {
        Report->TransId.clear();
        Report->RecordIdColumn.clear();
    } else if (Report && next) {
        Report->NextQueryName.clear();
    }
    bool stored = false;
    // Reading stops at the first empty row, matching the way SelectCell has the rows filled in
    // order.
    for (int r = 1; r <= DataRows() && !rowEmpty(r); ++r) {
        Button->OptionColumns << Cell(0, r).trimmed();
        Button->OptionColumnValues << Cell(1, r).trimmed();
        Button->OptionTypes << Cell(2, r).trimmed();
        Button->OptionValues << Cell(3, r).trimmed();
        stored = true;
    }
    if (!stored || !Report)
        return;
    // The target is the one editorChanged set, or the button's earlier one if no option value was
    // changed.
    const QString target = Button->LoadTransId;
    if (load && !target.isEmpty()) {
        Report->TransId = target;
        QString table;
        if (!m_query)
            m_query = std::make_unique<TQuery>(nullptr, m_databaseName);
        m_query->Close();
        // Both sides are put in upper case, so the id matches whatever its case in the table.
        m_query->SetSQL(QStringLiteral("SELECT TABLENAME FROM TRANSDEFMASTER WHERE UCASE(TRANSID)=:id"));
        m_query->ParamByName(QStringLiteral("id")).SetAsString(target.toUpper());
        m_query->Open();
        // TABLENAME may list several tables separated by commas, and the first one counts:
        // "ORDERS,LINES" gives the record id column "ORDERSID".
        if (!m_query->Eof())
            table = m_query->Fields(0).AsString().section(u',', 0, 0);
        m_query->Close();
        Report->RecordIdColumn = table + QStringLiteral("ID");
    } else if (next) {
        Report->NextQueryName = target;
    }
}

// Writes column 1 back in the row order of ReportTexts. The three headings go through the report's
// setters, while the footers are assigned directly; rows 7 to 9, labelled as report footers,
// belong to the QueryFooter fields.
void TfrmRepBtnProperties::StoreHeadings()
{
    if (!Report)
        return;
    Report->SetHeading1(Cell(1, 1));
    Report->SetHeading2(Cell(1, 2));
    Report->SetHeading3(Cell(1, 3));
    Report->PageFooter1 = Cell(1, 4);
    Report->PageFooter2 = Cell(1, 5);
    Report->PageFooter3 = Cell(1, 6);
    Report->QueryFooter1 = Cell(1, 7);
    Report->QueryFooter2 = Cell(1, 8);
    Report->QueryFooter3 = Cell(1, 9);
}
