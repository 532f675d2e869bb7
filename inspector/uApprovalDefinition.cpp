/*
 * Edits a document's approval levels in a modal grid and rebuilds the document's list from it when
 * Ok accepts. Run loads the operations before the levels, because a row's marks are stored by
 * position in the operation list. One check list serves all the rows: its ticks belong to
 * m_shownRow and are copied into m_marks before another row is shown, so the stored marks of that
 * row can be out of date until storeTicks runs. Marks are indexed by grid row with the heading as
 * row 0, so level i of the document sits in row i + 1.
 */
#include "inspector/uApprovalDefinition.h"

#include "designer/DesignObjects.h"
#include "designer/ui/KorvexStringGrid.h"
#include "designer/ui/MyKorvexGrid.h"
#include "inspector/uExpWindow.h"
#include "inspector/uProperties.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "shell/GridTotalsBar.h"

#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace {

// Run reads both columns by name into parallel lists, and OkClick accepts only user names found
// there.
const QString UsersSql =
    QStringLiteral("SELECT KORVEXUSERSID,USERNAME FROM KORVEXUSERS WHERE NODELEVEL=2 ORDER BY USERNAME");

// Used both to fill the check list and to find the ticked objects again on Ok. OkClick casts what
// passes here to OwnedDesignObject without a run-time check, so a kind added here must be of that
// class.
bool IsOperation(const DesignObject *o)
{
    return o->Kind() == DesignKind::UpdateDetails || o->Kind() == DesignKind::LED || o->Kind() == DesignKind::MatchForm;
}

} // namespace

// m_window owns the dialog although it also has owner as its Qt parent, so this editor has to be
// destroyed before owner; otherwise the dialog would be deleted twice.
TApprovalDefinition::TApprovalDefinition(TfrmProperties *owner) : m_owner(owner), m_window(new QDialog(owner))
{
    Window = m_window.get();
    Window->setObjectName(QStringLiteral("ApprovalDefinition"));
    Window->setWindowTitle(QStringLiteral("Approval Definition"));
    // The editor that owns the window, for whoever works the shown window.
    Window->setProperty("editor", QVariant::fromValue(static_cast<void *>(this)));
    Window->resize(696, 480);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        Window->move(screen->geometry().center() - Window->rect().center());

    Grid = new TMyKorvexGrid(Window);
    Grid->setObjectName(QStringLiteral("sgdApproval"));
    Grid->setGeometry(10, 10, Window->width() - 200, Window->height() - 80);
    Grid->setFrameShape(QFrame::NoFrame);
    QPalette face = Grid->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    Grid->setPalette(face);
    Grid->NumberRows = false;
    Grid->SetColCount(6);
    Grid->SetFixedCols(0);
    Grid->SetFixedRows(1);
    Grid->SetRowCount(2);
    // Four columns are visible: in a grid 496 wide each gets 124 - 10 = 114 pixels.
    const int width = int(std::ceil(Grid->width() / 4.0)) - 10;
    const char *headings[] = {"", "", "KorvexUser", "Approval Name", "LevelNo", "Approval Condition"};
    for (int c = 0; c < 6; ++c) {
        Grid->SetColumnDataType(c, u'C');
        Grid->SetColumnAllowEmpty(c, true);
        Grid->Grid->SetCells(c, 0, QString::fromLatin1(headings[c]));
        Grid->Grid->SetColWidths(c, c < UserCol ? 0 : width);
    }
    Grid->SetColumnReadOnly(0, true);
    Grid->SetColumnReadOnly(UserIdCol, true);
    Grid->SetColumnLinkButton(ConditionCol, true);
    Grid->KorvexBar()->hide();

    // In the 696 wide window, with the grid at x 10, left is 20 + 496 = 516 and side is 696 - 496
    // - 35 = 165.
    const int left = 2 * Grid->x() + Grid->width();
    const int side = int(std::ceil(Window->width() - Grid->width() - 3.5 * Grid->x()));
    lblOperations = new QLabel(QStringLiteral("Operations"), Window);
    lblOperations->setObjectName(QStringLiteral("lblOperations"));
    QFont bold = lblOperations->font();
    bold.setBold(true);
    lblOperations->setFont(bold);
    lblOperations->setAlignment(Qt::AlignCenter);
    lblOperations->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblOperations->setGeometry(left, Grid->y(), side, 20);
    lstOperations = new QListWidget(Window);
    lstOperations->setObjectName(QStringLiteral("lstOperations"));
    // QRect::bottom() is y + height - 1, so the label ends at 29, the list starts at 35, and its
    // height of 409 - 29 - 5 = 375 makes it end at 409, level with the grid.
    lstOperations->setGeometry(left, lblOperations->geometry().bottom() + 6, side,
                               Grid->geometry().bottom() - lblOperations->geometry().bottom() - 5);

    btnCancel = new QPushButton(QStringLiteral("&Cancel"), Window);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->resize(75, 25);
    btnCancel->move(Window->width() - 20 - btnCancel->width(), Grid->geometry().bottom() + 11);
    btnOk = new QPushButton(QStringLiteral("&Ok"), Window);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->resize(75, 25);
    // Cancel sits at x 696 - 20 - 75 = 601, which puts Ok at 516, in line with the left edge of
    // the list.
    btnOk->move(btnCancel->x() - 10 - btnOk->width(), btnCancel->y());
    QObject::connect(btnOk, &QPushButton::clicked, Window, Guarded([this] { OkClick(); }));
    QObject::connect(btnCancel, &QPushButton::clicked, Window, &QDialog::reject);

    Grid->OnSelectCell = [this](QObject *, int, int row, bool &) { RunGuarded([&] { SwitchOperationRow(row); }); };
    Grid->OnSelectElement = [this](QObject *, QString &, int &col, int &row) {
        if (col == UserCol)
            RunGuarded([&] { UserChosen(row); });
    };
    Grid->OnKeyPress = [this](QObject *, QChar &key) { FilterLevelKey(key); };
    Grid->OnLinkButtonClick = [this](QObject *, int &col, int &row) {
        if (col == ConditionCol)
            RunGuarded([&] { EditCondition(row); });
    };
    Grid->OnDeleteElement = [this](QObject *, int &row) { rowDeleted(row); };
}

// Defined here because unique_ptr needs the complete QDialog type to delete it, and the header
// only declares that class.
TApprovalDefinition::~TApprovalDefinition() = default;

QString TApprovalDefinition::cell(int col, int row) const
{
    return Grid->Grid->Cells(col, row);
}

// The reference holds only until m_marks is resized, so don't keep one across a call for another
// row. The row must not be negative.
QVector<bool> &TApprovalDefinition::marks(int row)
{
    // Grows to the whole grid at once: with no marks yet, row 1 of a grid of 4 rows gives max(2,
    // 4) = 4 entries, the heading's included.
    if (m_marks.size() <= row)
        m_marks.resize(std::max<qsizetype>(row + 1, Grid->RowCount()));
    QVector<bool> &m = m_marks[row];
    // Marks added here start as false, so a row seen for the first time has nothing ticked.
    if (m.size() != lstOperations->count())
        m.resize(lstOperations->count());
    return m;
}

void TApprovalDefinition::Run()
{
    // With no row shown, storeTicks does nothing, so ticks left from an earlier run can't be
    // stored into the new marks.
    m_shownRow = -1;
    lstOperations->clear();
    m_operations.clear();
    for (DesignObject *o : std::as_const(AllObjects))
        if (IsOperation(o)) {
            // The item adds itself to the list, in step with m_operations, so item i always stands
            // for m_operations[i]. Qt draws a check box only once a check state has been set,
            // hence the explicit Unchecked.
            auto *item = new QListWidgetItem(o->Name, lstOperations);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            m_operations << o;
        }
    m_marks.clear();
    m_userIds.clear();
    m_userNames.clear();
    // Without its users (the query failed and said so) the editor still opens.
    try {
        // If opening the query throws, m_userNames stays empty, and OkClick then refuses every row
        // that names a user.
        m_users = new TQuery(Window, DatabaseName);
        m_users->SetSQL(UsersSql);
        m_users->Open();
        for (m_users->First(); !m_users->Eof(); m_users->Next()) {
            m_userIds << m_users->FieldByName(QStringLiteral("KORVEXUSERSID")).AsString();
            m_userNames << m_users->FieldByName(QStringLiteral("USERNAME")).AsString();
        }
        // The loop left the query at its end; it goes back to the first user before the column
        // takes it as its look-up.
        m_users->First();
        Grid->SetColumnQuery(UserCol, m_users);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    loadLevels();
    // Row 1 exists even without levels, as loadLevels keeps at least two rows.
    Grid->Grid->FocusCell(UserCol, 1);
    Window->exec();
}

// Needs the operations to be listed already, since marks() takes its size from the check list. A
// level's operation whose name is not listed gets no mark, so Ok rebuilds the level without it.
void TApprovalDefinition::loadLevels()
{
    const int levels = Document ? int(Document->ApprovalLevels.size()) : 0;
    // The heading takes one row: 3 levels give 4 rows, while no levels or no document give 2,
    // leaving one row for entry.
    Grid->SetRowCount(std::max(2, levels + 1));
    for (int i = 0; i < levels; ++i) {
        const AList &level = *Document->ApprovalLevels[size_t(i)];
        const int row = i + 1;
        Grid->Grid->SetCells(UserIdCol, row, level.UserId);
        Grid->Grid->SetCells(UserCol, row, level.UserName);
        Grid->Grid->SetCells(NameCol, row, level.ApprovalName);
        Grid->Grid->SetCells(LevelCol, row, level.LevelNo);
        Grid->Grid->SetCells(ConditionCol, row, level.Condition);
        // An operation is marked by its name among the listed ones.
        for (const OwnedDesignObject *o : level.Operations)
            for (int at = 0; o && at < m_operations.size(); ++at)
                if (m_operations[at]->Name.compare(o->Name, Qt::CaseInsensitive) == 0)
                    marks(row)[at] = true;
    }
}

// Takes two passes, so that a number further down counts before any is given out: the levels 2,
// blank, 5, blank become 2, 6, 5, 7. Text that is not a number counts as 0, existing numbers are
// kept, and rows without a user stay unnumbered.
void TApprovalDefinition::NumberLevels()
{
    int highest = 0;
    for (int row = 1; row < Grid->RowCount(); ++row)
        highest = std::max(highest, cell(LevelCol, row).trimmed().toInt());
    for (int row = 1; row < Grid->RowCount(); ++row)
        if (!cell(UserCol, row).trimmed().isEmpty() && cell(LevelCol, row).trimmed().isEmpty())
            Grid->Grid->SetCells(LevelCol, row, QString::number(++highest));
}

void TApprovalDefinition::storeTicks()
{
    // marks() can't take the -1 that stands for no shown row.
    if (m_shownRow < 0)
        return;
    QVector<bool> &m = marks(m_shownRow);
    for (int i = 0; i < lstOperations->count(); ++i)
        m[i] = lstOperations->item(i)->checkState() == Qt::Checked;
}

// Also serves to flush the list: called with the row already shown, it stores the ticks and shows
// them again.
void TApprovalDefinition::SwitchOperationRow(int row)
{
    NumberLevels();
    // Has to come before m_shownRow changes, or the old row's ticks would be stored under the new
    // row.
    storeTicks();
    const bool user = row > 0 && !cell(UserCol, row).trimmed().isEmpty();
    // For the heading or a row without a user this is empty, and value(i) then returns false,
    // which clears every tick.
    const QVector<bool> shown = user ? marks(row) : QVector<bool>();
    for (int i = 0; i < lstOperations->count(); ++i)
        lstOperations->item(i)->setCheckState(user && shown.value(i) ? Qt::Checked : Qt::Unchecked);
    m_shownRow = row;
}

void TApprovalDefinition::rowDeleted(int row)
{
    // The marks go with their row; the row that is current after the deletion (the same place, now holding the
    // next row, or the one above a deleted last row) shows its own ticks.
    storeTicks();
    // m_marks grows on demand and can be shorter than the grid; then there is nothing to remove.
    if (row < m_marks.size())
        m_marks.remove(row);
    // The grid is taken to hold the deleted row still. With rows 1 to 3, deleting 1 while 3 is
    // current gives 2, deleting the current 3 gives 2, and deleting the current 2 stays at 2,
    // which now has the marks of the former row 3. A sole row 1 stays 1.
    int current = Grid->Grid->Row();
    if (current > row || (current == row && row == Grid->RowCount() - 1 && row > Grid->FixedRows()))
        --current;
    // Set directly, because SwitchOperationRow would first store the old ticks under an index that
    // the removal has shifted.
    m_shownRow = current;
    const QVector<bool> shown = marks(current);
    for (int i = 0; i < lstOperations->count(); ++i)
        lstOperations->item(i)->setCheckState(shown.value(i) ? Qt::Checked : Qt::Unchecked);
}

void TApprovalDefinition::FilterLevelKey(QChar &key)
{
    // The level number takes the digits 0 to 9, Backspace and Enter only.
    const bool digit = key >= u'0' && key <= u'9';
    // Looks at the grid's current column, so keys typed in the other columns pass unchanged.
    if (Grid->Grid->Col() == LevelCol && !digit && key != QChar(8) && key != QChar(13))
        key = QChar();
}

// Names are compared trimmed and without regard to case. A duplicate is emptied again and returns
// before NumberLevels, so that choice gives the row no number.
void TApprovalDefinition::UserChosen(int row)
{
    const QString name = cell(UserCol, row).trimmed();
    for (int other = 1; other < Grid->RowCount(); ++other)
        if (other != row && !name.isEmpty() && cell(UserCol, other).trimmed().toUpper() == name.toUpper()) {
            ShowMessage(QStringLiteral("User ") + name + QStringLiteral(" already selected."));
            Grid->Grid->SetCells(UserCol, row, QString());
            return;
        }
    NumberLevels();
}

void TApprovalDefinition::EditCondition(int row)
{
    TfrmExpWindow window(m_owner, Window);
    window.CallContext = QStringLiteral("APPROVALDEF");
    window.memExpression->setPlainText(cell(ConditionCol, row));
    window.exec();
    // The result of exec is not looked at: the cell takes ResultExpression however the window was
    // closed.
    Grid->Grid->SetCells(ConditionCol, row, window.ResultExpression);
}

void TApprovalDefinition::OkClick()
{
    // Stores the ticks still only on the check list and numbers any new row before the rows are
    // read.
    SwitchOperationRow(Grid->Grid->Row());
    // Every row is checked before the document's levels are touched.
    QList<int> userAt;
    for (int row = 1; row < Grid->RowCount(); ++row) {
        const QString name = cell(UserCol, row).trimmed();
        if (name.isEmpty()) {
            userAt << -1;
            continue;
        }
        // An exact match wins; only without one does the loop look for the first name equal apart
        // from case and outer blanks.
        int at = int(m_userNames.indexOf(name));
        for (int i = 0; at < 0 && i < m_userNames.size(); ++i)
            if (m_userNames[i].trimmed().compare(name, Qt::CaseInsensitive) == 0)
                at = i;
        // Returning here keeps the window open and the document unchanged.
        if (at < 0) {
            ShowMessage(QStringLiteral("User %1 of row %2 is not a second-level user.").arg(name).arg(row));
            return;
        }
        userAt << at;
    }
    if (Document) {
        // Frees the old levels. The new ones follow in grid order, not sorted by number, and rows
        // without a user are dropped.
        Document->ApprovalLevels.clear();
        for (int row = 1; row < Grid->RowCount(); ++row) {
            // userAt has one entry per row from row 1 on, skipped rows included, so row 3 reads
            // entry 2.
            const int at = userAt[row - 1];
            if (at < 0)
                continue;
            auto level = std::make_unique<AList>();
            level->UserName = cell(UserCol, row).trimmed();
            level->UserId = m_userIds[at];
            level->ApprovalName = cell(NameCol, row);
            level->LevelNo = cell(LevelCol, row);
            level->Condition = cell(ConditionCol, row);
            const QVector<bool> &m = marks(row);
            for (int i = 0; i < m_operations.size(); ++i)
                if (m.value(i))
                    for (DesignObject *o : std::as_const(AllObjects))
                        if (IsOperation(o) && o->Name.compare(m_operations[i]->Name, Qt::CaseInsensitive) == 0) {
                            // The cast relies on IsOperation having passed; the break keeps a name
                            // shared by several objects from adding more than one for this mark.
                            level->Operations << static_cast<OwnedDesignObject *>(o);
                            break;
                        }
            Document->ApprovalLevels.push_back(std::move(level));
        }
    }
    Window->accept();
}
