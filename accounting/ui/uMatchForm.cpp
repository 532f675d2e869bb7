/*
 * Shows the lines of a match query in a table where the user adds, adjusts, deletes or edits
 * amounts against them. PrepareMatch must run before the dialog is shown: it checks whether
 * matching applies, reads the headings and copies the query result into m_rows. The rules object
 * works directly on m_rows, and the table is just a view that refresh() redraws after an
 * operation. User actions pass through guarded(), which turns exceptions into messages and then
 * redraws. OK closes the dialog if the rules agree; Cancel lets the rules undo first.
 */
#include "accounting/ui/uMatchForm.h"

#include "docstore/uMatchDoc.h"
#include "entry/EntryHooks.h"
#include "entry/uICManager.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "query/ResultGrid.h"
#include "query/uIKorvexQuery.h"
#include "query/ui/ICManagerFields.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The amount cells take only digits, "-" and ".".
class AmountDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The pattern limits the characters, not the form of the number; the finished text is still
    // put to CheckEdit by cellEdited.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), line));
        return editor;
    }
};

} // namespace

// The manager and the match are kept as plain pointers and must outlive the dialog. The manager
// may be null, in which case field lookups give empty texts; the match may not, since PrepareMatch
// dereferences it.
TfrmMatchForm::TfrmMatchForm(TICManager *manager, TMatchDoc *match, QWidget *parent)
    : QDialog(parent), m_manager(manager), m_match(match)
{
    setObjectName(QStringLiteral("TfrmMatchForm"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    // Each toolbar button runs its work through guarded(), so the work itself needs neither error
    // handling nor a redraw.
    auto button = [this, bar](const char *name, const QString &caption, const std::function<void()> &work) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setAutoRaise(true);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, work] { guarded(work); });
        return b;
    };
    button("SBInsert", QStringLiteral("&Add"), [this] { AddRow(); });
    button("SBAdjust", QStringLiteral("Ad&just"), [this] { AdjustRow(); });
    button("SBDelete", QStringLiteral("&Delete"), [this] { DeleteRow(); });
    button("SpeedButton2", QStringLiteral("X"), [this] { finish(false); })->setToolTip(QStringLiteral("Close"));
    layout->addWidget(bar);
    m_head1 = new QLabel(this);
    m_head1->setObjectName(QStringLiteral("STHead1"));
    m_head2 = new QLabel(this);
    m_head2->setObjectName(QStringLiteral("STHead2"));
    layout->addWidget(m_head1);
    layout->addWidget(m_head2);
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("AdjustGrid"));
    m_table->verticalHeader()->setDefaultSectionSize(18);
    m_table->verticalHeader()->hide();
    m_table->setFont(QFont(QStringLiteral("Arial"), 8));
    // The table's own actions, added below, make up its pop-up menu.
    m_table->setContextMenuPolicy(Qt::ActionsContextMenu);
    // A double click adjusts; a typed key edits.
    m_table->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    auto *add = new QAction(QStringLiteral("&Add"), m_table);
    auto *adjust = new QAction(QStringLiteral("Ad&just "), m_table);
    connect(add, &QAction::triggered, this, [this] { guarded([this] { AddRow(); }); });
    connect(adjust, &QAction::triggered, this, [this] { guarded([this] { AdjustRow(); }); });
    m_table->addAction(add);
    m_table->addAction(adjust);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { guarded([this] { AdjustRow(); }); });
    // This signal also fires while refresh() fills the table; cellEdited tells the two apart by
    // m_filling.
    connect(m_table, &QTableWidget::cellChanged, this, [this](int r, int c) { cellEdited(r, c); });
    // Remembers the text of the cell being entered, so that cellEdited can pass the old value to
    // the rules. Table row r is row r + 1 of m_rows, because row 0 there holds the column names.
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int r, int c) {
        m_before = r >= 0 && c >= 0 ? m_rows.Cell(c, r + 1) : QString();
    });
    // The shortcuts of the table work while the focus is in it or in one of its cell editors.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), m_table, this, [this] { guarded([this] { AdjustRow(); }); },
                  Qt::WidgetWithChildrenShortcut);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), m_table, this, [this] {
        // The hook may be unset, and then the key does nothing.
        if (const auto &search = EntryHooks::Instance().ShowGridSearch)
            search(m_table);
    }, Qt::WidgetWithChildrenShortcut);
    new QShortcut(QKeySequence(Qt::Key_F3), m_table, this, [this] {
        if (const auto &next = EntryHooks::Instance().GridSearchNext)
            next(m_table);
    }, Qt::WidgetWithChildrenShortcut);
    layout->addWidget(m_table, 1);
    auto *bottom = new QHBoxLayout;
    m_balance = new QLabel(this);
    m_balance->setObjectName(QStringLiteral("PanBalance"));
    bottom->addWidget(m_balance, 1);
    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("SBOK"));
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("SBCancel"));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { finish(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    // The rules get a pointer to m_rows itself, so what they change there appears at the next
    // refresh().
    m_rules.Match = match;
    m_rules.Grid = &m_rows;
    m_rules.Evaluator = manager ? &manager->Evaluator() : nullptr;
    m_rules.DocumentValue = [this](const QString &field, int row) {
        return m_manager ? m_manager->GetFieldValue(field, row) : QString();
    };
    m_rules.NewGroupNo = [] { return double(GenerateRecordId(QString(), 0)); };
    ScaleFormToSkin(this);
}

TfrmMatchForm::~TfrmMatchForm() = default;

// Runs the work and redraws the table even if it failed, since the rows may have been partly
// changed. The current cell is read after the work, so a move made by the work is kept.
void TfrmMatchForm::guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        ShowMessage(QString::fromUtf8(e.what()));
    }
    refresh(m_table->currentRow(), m_table->currentColumn());
}

// Replaces each {name} with the field's value for m_docRow, with a space on either side: with a
// value of 12, "Bill{vno}due" becomes "Bill 12 due". A brace that is not closed ends the search
// and the rest is copied unchanged. m_docRow must be set beforehand.
QString TfrmMatchForm::ExpandHeading(const QString &text) const
{
    QString out;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'{', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open + 1);
        if (open < 0 || close < 0) {
            out += text.mid(at);
            break;
        }
        const QString name = text.mid(open + 1, close - open - 1).trimmed();
        out += text.mid(at, open - at) + u' ' + (m_manager ? m_manager->GetFieldValue(name, m_docRow) : QString()) + u' ';
        at = close + 1;
    }
    return out;
}

// Answers false when the control field says that the document row needs no matching, and throws
// when the match cannot be prepared. The row is stored first because the headings and the rules
// look up fields by it.
bool TfrmMatchForm::PrepareMatch(int row)
{
    m_docRow = row;
    m_rules.DocRow = row;
    TMatchDoc &match = *m_match;
    // The value is trimmed and compared without regard to case, so " T" counts as set. Without a
    // control field or a manager the check is skipped.
    if (!match.ControlField.trimmed().isEmpty() && m_manager
        && m_manager->GetFieldValue(match.ControlField.trimmed(), row).trimmed().toLower() != QLatin1String("t"))
        return false;
    if (match.MatchName.trimmed().isEmpty())
        throw Exception(QStringLiteral("Query Name Not found"));
    // The groups the document adjusts already, each a whole number.
    QStringList groups;
    // Entries of other fields are passed over. Each number is parsed and written out again, so
    // "007" becomes "7", and a value such as "1.5" stops the preparation.
    for (const TMatchSaveFields &e : match.Entries) {
        if (e.FieldName.compare(QLatin1String("groupno"), Qt::CaseInsensitive) != 0)
            continue;
        const QString v = StripSeparators(e.Value).trimmed();
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid group number: ") + e.Value);
        groups << QString::number(n);
    }
    const QString database = match.DatabaseName.isEmpty() ? QStringLiteral("KorvexPDM") : match.DatabaseName;
    TQuery def(nullptr, database);
    const QString sql = QStringLiteral("SELECT * FROM MATCHDEF WHERE MATCHDEFID = :id");
    def.SetSQL(sql);
    def.ParamByName(QStringLiteral("id")).SetAsFloat(match.MatchDefId);
    try {
        def.Open();
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("Error in SQL  - ' ") + sql + u'\'');
    }
    // A definition that does not exist is reported with the same message as a failing statement.
    if (def.Eof())
        throw Exception(QStringLiteral("Error in SQL  - ' ") + sql + u'\'');
    m_head1->setText(ExpandHeading(def.FieldByName(QStringLiteral("Heading1")).AsString()));
    m_head2->setText(ExpandHeading(def.FieldByName(QStringLiteral("Heading2")).AsString()).toUpper());
    def.Close();

    // Declared ahead of the engine that writes into it, so it outlives the engine.
    ResultGrid result;
    if (m_manager)
        m_fields = std::make_unique<TICManagerFields>(*m_manager);
    try {
        TIKorvexQuery engine;
        engine.DatabaseName = database;
        engine.WrapMode = false;
        engine.SetGrid(&result);
        engine.SetQueryName(match.MatchName);
        engine.DocManager = m_fields.get();
        engine.DocRow = row;
        // Groups 12 and 15 give "12, 15". With no groups the text is "0", so the query is not
        // handed an empty list.
        engine.GroupNoList = groups.isEmpty() ? QStringLiteral("0") : groups.join(QLatin1String(", "));
        engine.RunQuery();
        m_rows.Rows.clear();
        // A blank name is put before and after the query's columns, so three query columns give
        // five entries. The last column is the place where refresh() looks for row markers.
        QStringList names{QString()};
        names += engine.ColumnNames();
        names << QString();
        m_hidden.clear();
        // Hides the tag column and any column of negative width; column 0 is exempt from the width
        // test.
        for (int c = 0; c < result.ColCount(); ++c)
            m_hidden << (c == result.TagColumn() || (c > 0 && result.ColWidth(c) < 0));
        m_rows.Rows << names;
        // Copies the rows whose tag contains "[v]" and leaves out the others. The tag's text is
        // not carried over: its cell starts empty.
        for (int r = result.FixedRows(); r < result.RowCount(); ++r) {
            if (!result.Tag(r).contains(QLatin1String("[v]")))
                continue;
            QStringList cells;
            for (int c = 0; c < result.ColCount(); ++c)
                cells << (c == result.TagColumn() ? QString() : result.Cell(c, r));
            m_rows.Rows << cells;
        }
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("Error : Loading Query"));
    }
    // The column names must be in row 0 of m_rows by now. A column the query does not have is
    // negative and gets no delegate.
    m_rules.FindColumns();
    for (const int c : {m_rules.AmountCol, m_rules.Amount2Col})
        if (c >= 0)
            m_table->setItemDelegateForColumn(c, new AmountDelegate(m_table));
    // Takes three quarters of the work area and centres it: on 1600 by 800 the window is 1200 by
    // 600, placed 200 and 100 in from the corner.
    const QRect work = WorkArea();
    setGeometry(work.x() + work.width() / 8, work.y() + work.height() / 8, work.width() * 3 / 4, work.height() * 3 / 4);
    return true;
}

// The table is still empty until guarded() has redrawn it, so the current cell can be set after
// that call and not before. Without an amount column the cursor goes to column 1.
void TfrmMatchForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    guarded([this] {
        m_rules.FindColumns();
        m_rules.Show();
    });
    if (m_table->rowCount() > 0)
        m_table->setCurrentCell(0, std::max(m_rules.AmountCol, 1));
    m_table->setFocus();
}

// Rebuilds the table from m_rows: four rows there give a header and three table rows. m_filling
// stays set throughout, or each new item would be taken for a user's edit.
void TfrmMatchForm::refresh(int currentRow, int currentCol)
{
    m_filling = true;
    const int cols = m_rows.ColCount();
    m_table->setColumnCount(std::max(cols, 0));
    m_table->setRowCount(std::max(m_rows.RowCount() - 1, 0));
    for (int c = 0; c < cols; ++c) {
        m_table->setHorizontalHeaderItem(c, new QTableWidgetItem(m_rows.Cell(c, 0)));
        // The last column holds row markers, so it is hidden whatever the width test said.
        m_table->setColumnHidden(c, c == cols - 1 || m_hidden.value(c));
    }
    for (int r = 1; r < m_rows.RowCount(); ++r) {
        // A cell can be edited when the rules call its row an own row and its column editable;
        // other cells can still be selected and copied into the current position.
        const bool own = m_rules.IsOwnRow(r);
        const bool bold = m_rows.Cell(cols - 1, r).contains(QLatin1String("[b]"));
        for (int c = 0; c < cols; ++c) {
            auto *item = new QTableWidgetItem(m_rows.Cell(c, r));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (own && m_rules.IsEditable(c))
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            if (bold) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            m_table->setItem(r - 1, c, item);
        }
    }
    // Negative or zero columns become column 1. If the row no longer exists, no cell is set here.
    if (currentRow >= 0 && currentRow < m_table->rowCount())
        m_table->setCurrentCell(currentRow, std::max(currentCol, 1));
    m_balance->setText(m_rules.Balance());
    m_filling = false;
}

// The new text is written to m_rows before the check, and the old text is passed along for
// CheckEdit to use. RecordRow runs if the check accepts the edit. The redraw in guarded() then
// shows whatever the rules left in the cell.
void TfrmMatchForm::cellEdited(int row, int col)
{
    if (m_filling)
        return;
    const int gridRow = row + 1;
    const QString before = m_before;
    m_rows.SetCell(col, gridRow, m_table->item(row, col)->text());
    guarded([this, gridRow, col, before] {
        if (m_rules.CheckEdit(gridRow, col, before))
            m_rules.RecordRow(gridRow);
    });
    // The next edit of the cell goes back to what it holds now.
    m_before = m_rows.Cell(col, gridRow);
}

// Table rows count from 0 and m_rows from 1 after its header: with table row 2 current, Adjust
// gets 3, and an answer of 5 selects table row 4. An answer of 0 or less leaves the cursor alone.
// With no current row, Adjust gets 0.
void TfrmMatchForm::AdjustRow()
{
    const int at = m_rules.Adjust(m_table->currentRow() + 1);
    if (at > 0)
        m_table->setCurrentCell(at - 1, std::max(m_rules.AmountCol, 1));
}

// Changes m_rows through the rules; the new line reaches the table by the redraw in the calling
// guarded().
void TfrmMatchForm::AddRow()
{
    m_rules.Add();
}

void TfrmMatchForm::DeleteRow()
{
    m_rules.Delete(m_table->currentRow() + 1);
}

// If the rules refuse the OK, the dialog stays open for correction. On the other path the rules
// cancel before the dialog closes.
void TfrmMatchForm::finish(bool ok)
{
    if (ok) {
        if (!m_rules.Ok())
            return;
        accept();
        return;
    }
    m_rules.Cancel();
    reject();
}

void RegisterMatchForm()
{
    // Answers null when there is no match, when the control field rules it out, or after showing
    // an error; the form is then freed here. Otherwise the dialog is returned prepared but not
    // shown. It has no parent, so the caller takes over ownership.
    EntryHooks::Instance().PrepareMatchForm = [](TICManager *manager, QObject *, TMatchDoc *match, int row) -> QDialog * {
        if (!match)
            return nullptr;
        auto form = std::make_unique<TfrmMatchForm>(manager, match);
        try {
            if (!form->PrepareMatch(row))
                return nullptr;
        } catch (const std::exception &e) {
            ShowMessage(QString::fromUtf8(e.what()));
            return nullptr;
        }
        return form.release();
    };
}
