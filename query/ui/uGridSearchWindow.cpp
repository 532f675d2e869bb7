/*
 * Searches table views for a text through a modeless dialog that keeps its text and options
 * between searches. RegisterGridSearch connects it to the entry hooks: one hook shows it for a
 * grid, the other searches again. ShowSearch records the grid and whether the control given was a
 * plain one, and SearchNext needs that before it searches. Both OK and the hook reach searchIn,
 * which collects the options and hands SearchGrid a small adapter over the view.
 */
#include "query/ui/uGridSearchWindow.h"

#include "entry/EntryHooks.h"
#include "platform/Dialogs.h"
#include "query/uGridSearch.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString UseCtrlF = QStringLiteral("Use CTRL-F to search & then F3 to continue search.");

// A table view as the searches see it: the model's cells, the view's widths (a hidden column is width 0) and its
// current index.
class TViewSearchGrid : public ISearchGrid
{
public:
    // The adapter only refers to the view and is made afresh for each search, so it must not
    // outlive the call.
    explicit TViewSearchGrid(QTableView &view) : m_view(view) {}
    int RowCount() const override { return m_view.model() ? m_view.model()->rowCount() : 0; }
    int ColCount() const override { return m_view.model() ? m_view.model()->columnCount() : 0; }
    // Needs a model. Without one both counts are 0, so there is no valid cell to ask for.
    QString CellText(int row, int col) const override
    {
        return m_view.model()->index(row, col).data(Qt::DisplayRole).toString();
    }
    int ColumnWidth(int col) const override { return m_view.isColumnHidden(col) ? 0 : m_view.columnWidth(col); }
    // A view without a current index reports -1, which becomes 0 so that the search starts at the
    // first cell.
    int CurrentRow() const override { return std::max(m_view.currentIndex().row(), 0); }
    int CurrentCol() const override { return std::max(m_view.currentIndex().column(), 0); }
    void MoveTo(int row, int col) override
    {
        const QModelIndex at = m_view.model()->index(row, col);
        m_view.setCurrentIndex(at);
        m_view.scrollTo(at);
    }

private:
    QTableView &m_view;
};

// The id given here is what checkedId returns later. The button is made without a parent and gets
// one from the layout, which already belongs to its group box.
QRadioButton *Choice(QButtonGroup *group, QBoxLayout *layout, const QString &caption, int id)
{
    auto *b = new QRadioButton(caption);
    group->addButton(b, id);
    layout->addWidget(b);
    return b;
}

} // namespace

TfrmGridSearch::TfrmGridSearch(Variant variant, QWidget *parent)
    : QDialog(parent)
    , m_variant(variant)
{
    setObjectName(QStringLiteral("frmGridSearch"));
    setWindowTitle(QStringLiteral("Search"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    auto *textRow = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Text to find:"), this);
    m_text = new QComboBox(this);
    m_text->setObjectName(QStringLiteral("EdSearchText"));
    m_text->setEditable(true);
    // The combo doesn't add typed text by itself; ok keeps the history, trimmed and sorted.
    m_text->setInsertPolicy(QComboBox::NoInsert);
    m_text->setMinimumWidth(220);
    label->setBuddy(m_text);
    textRow->addWidget(label);
    textRow->addWidget(m_text, 1);
    layout->addLayout(textRow);

    auto *middle = new QHBoxLayout;
    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    m_case = new QCheckBox(QStringLiteral("&Case sensitive"), options);
    m_case->setObjectName(QStringLiteral("cbcase"));
    m_whole = new QCheckBox(QStringLiteral("&Whole words only"), options);
    m_whole->setObjectName(QStringLiteral("cbpartial"));
    m_backward = new QCheckBox(QStringLiteral("Bac&k ward"), options);
    m_backward->setObjectName(QStringLiteral("cbbackWard"));
    for (QCheckBox *c : {m_case, m_whole, m_backward})
        optionsLayout->addWidget(c);
    middle->addWidget(options);

    auto *direction = new QGroupBox(QStringLiteral("Search Direction"), this);
    direction->setObjectName(QStringLiteral("RgDirection"));
    auto *directionLayout = new QVBoxLayout(direction);
    m_direction = new QButtonGroup(this);
    // The ids are the enum's own values, because searchIn casts the checked id straight back to a
    // direction. A new direction needs both a button and an enum value.
    Choice(m_direction, directionLayout, QStringLiteral("&Row"), TGridSearchOptions::Row);
    Choice(m_direction, directionLayout, QStringLiteral("C&olumn"), TGridSearchOptions::Column);
    Choice(m_direction, directionLayout, QStringLiteral("&Entire Grid"), TGridSearchOptions::EntireGrid)->setChecked(true);
    middle->addWidget(direction);
    layout->addLayout(middle);

    // Scope and origin are offered as the dialog always had them; every search starts from the grid's cursor.
    auto *lower = new QHBoxLayout;
    auto *scope = new QGroupBox(QStringLiteral("Scope"), this);
    scope->setObjectName(QStringLiteral("RadioGroup1"));
    auto *scopeLayout = new QVBoxLayout(scope);
    m_scope = new QButtonGroup(this);
    Choice(m_scope, scopeLayout, QStringLiteral("&Global"), 0);
    Choice(m_scope, scopeLayout, QStringLiteral("&Selected text"), 1);
    lower->addWidget(scope);
    auto *origin = new QGroupBox(QStringLiteral("Origin"), this);
    origin->setObjectName(QStringLiteral("RGorigin"));
    auto *originLayout = new QVBoxLayout(origin);
    m_origin = new QButtonGroup(this);
    Choice(m_origin, originLayout, QStringLiteral("&From Cursor"), 0);
    Choice(m_origin, originLayout, QStringLiteral("Entire sco&pe"), 1)->setChecked(true);
    lower->addWidget(origin);
    layout->addLayout(lower);

    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);     // the dialog cannot be resized

    connect(m_ok, &QPushButton::clicked, this, &TfrmGridSearch::ok);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::hide);
}

TfrmGridSearch::~TfrmGridSearch() = default;

// The cast gives null for a null control as well as for one of another class, so callers need no
// separate test.
QTableView *TfrmGridSearch::plainGrid(QWidget *control)
{
    return qobject_cast<QTableView *>(control);
}

void TfrmGridSearch::ShowSearch(QWidget *control)
{
    // A control that is no table view clears the flag but leaves m_target as it was. The flag, not
    // the pointer, tells SearchNext that the last showing was for a plain grid.
    m_plainGiven = plainGrid(control) != nullptr;
    if (m_plainGiven)
        m_target = plainGrid(control);
    // show does nothing to a dialog that is already visible, so raise and activateWindow bring it
    // to the front in that case.
    show();
    raise();
    activateWindow();
}

void TfrmGridSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_variant == Variant::Runtime) {
        m_text->setFocus();
        // Setting the focus here may be undone by the activation that follows, so the flag asks
        // event to set it once more.
        m_focusText = true;
    }
}

bool TfrmGridSearch::event(QEvent *event)
{
    // The base class handles the activation first, including its own focus change; setting the
    // focus before that would be overridden. The flag is dropped at once, so a later return to the
    // open dialog keeps the focus where the user left it.
    const bool done = QDialog::event(event);
    // Activation gives the focus back to the control that last had it; the text box takes it at every showing.
    if (event->type() == QEvent::WindowActivate && m_focusText) {
        m_focusText = false;
        m_text->setFocus();
    }
    return done;
}

// The designer's variant ignores the control and uses the remembered grid, whose QPointer is null
// once the grid is destroyed. The runtime variant needs both a plain grid at the last showing and
// a plain grid now, which may be a different one.
void TfrmGridSearch::SearchNext(QWidget *control)
{
    if (m_variant == Variant::Designer) {
        if (!m_plainGiven || !m_target) {
            ShowMessage(QStringLiteral("Invalid component selection"));
            return;
        }
        searchIn(m_target);
        return;
    }
    // The grid is remembered even when the test below then refuses the search.
    if (QTableView *grid = plainGrid(control))
        m_target = grid;
    if (!m_plainGiven || !plainGrid(control)) {
        ShowMessage(UseCtrlF);
        return;
    }
    searchIn(m_target);
}

void TfrmGridSearch::searchIn(QTableView *grid)
{
    TGridSearchOptions options;
    // The text goes in as typed, with any spaces around it, although ok trims it for the history.
    options.Text = m_text->currentText();
    options.CaseSensitive = m_case->isChecked();
    options.WholeWords = m_whole->isChecked();
    options.Backward = m_backward->isChecked();
    options.Mode = TGridSearchOptions::Direction(m_direction->checkedId());
    TViewSearchGrid view(*grid);
    SearchGrid(view, options);
}

void TfrmGridSearch::ok()
{
    const QString typed = m_text->currentText();
    // The comparison is of the whole text and respects case, so "Abc" and "abc" are separate
    // entries. Blank text is never added.
    if (m_text->findText(typed.trimmed(), Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0 && !typed.trimmed().isEmpty()) {
        QStringList history;
        for (int i = 0; i < m_text->count(); ++i)
            history << m_text->itemText(i);
        history << typed.trimmed();
        history.sort(Qt::CaseInsensitive);
        m_text->clear();
        m_text->addItems(history);
        // Clearing and refilling the combo changes its edit text, so the typed text is put back
        // untrimmed. For " beta " the history gets "beta" while the search still looks for " beta
        // ".
        m_text->setEditText(typed);
    }
    // The runtime variant passes the remembered grid as the control. If that grid has been
    // destroyed this is null, and the user gets the message instead of a search.
    SearchNext(m_variant == Variant::Designer ? nullptr : m_target.data());
    hide();
}

void RegisterGridSearch(TfrmGridSearch *search)
{
    EntryHooks &hooks = EntryHooks::Instance();
    if (!search) {
        hooks.ShowGridSearch = nullptr;
        hooks.GridSearchNext = nullptr;
        return;
    }
    // The hooks hold a QPointer, so they do nothing once the dialog is destroyed.
    QPointer<TfrmGridSearch> dialog(search);
    hooks.ShowGridSearch = [dialog](QWidget *grid) {
        if (dialog)
            dialog->ShowSearch(grid);
    };
    hooks.GridSearchNext = [dialog](QWidget *grid) {
        if (dialog)
            dialog->SearchNext(grid);
    };
}
