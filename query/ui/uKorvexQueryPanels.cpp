// The result window's panels over its grid: the factor entry, the column to group by and the progress of a long
// command.
#include "query/ui/uKorvexQueryMain.h"

#include "foundation/TKorvexQueryDM.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"
#include "query/uKorvexQuery.h"
#include "query/uPQSortAndGroup.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uQueryParamsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Runs a handler for the events of one widget; the handler answers whether it took the event.
class EventHandler : public QObject
{
public:
    EventHandler(QObject *watched, std::function<bool(QEvent *)> handler)
        : QObject(watched), m_handler(std::move(handler))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override { return m_handler(event); }

private:
    std::function<bool(QEvent *)> m_handler;
};

QFrame *Panel(QWidget *parent, const char *name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->hide();
    return panel;
}

QPushButton *PanelButton(QWidget *panel, QHBoxLayout *row, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, panel);
    b->setObjectName(QString::fromLatin1(name));
    // Enter in the panel's entry must not reach the window's default button.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// Enter runs ok and Escape cancel in the entry; neither reaches the window, which would close on Escape.
void PanelKeys(QWidget *entry, std::function<void()> ok, std::function<void()> cancel)
{
    new EventHandler(entry, [ok = std::move(ok), cancel = std::move(cancel)](QEvent *event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ok();
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
        return false;
    });
}

// A panel of the window: a caption, the entry below it and the Ok and Cancel buttons, which (and Enter and Escape
// in the entry) run ok and cancel.
QFrame *EntryPanel(QWidget *window, const char *name, const QString &caption, QWidget *entry, const char *okName,
                   const char *cancelName, const std::function<void()> &ok, const std::function<void()> &cancel)
{
    QFrame *panel = Panel(window, name);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(caption, panel));
    entry->setParent(panel);
    layout->addWidget(entry);
    auto *row = new QHBoxLayout;
    QObject::connect(PanelButton(panel, row, okName, QStringLiteral("Ok")), &QPushButton::clicked, panel, ok);
    QObject::connect(PanelButton(panel, row, cancelName, QStringLiteral("Cancel")), &QPushButton::clicked, panel, cancel);
    layout->addLayout(row);
    PanelKeys(entry, ok, cancel);
    return panel;
}

} // namespace

void TfrmKorvexQuery::buildPanels()
{
    m_factorEdit = new QLineEdit;
    m_factorEdit->setObjectName(QStringLiteral("EdFactor"));
    // Digits only: no sign, no point; nine of them still make an integer.
    m_factorEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_factorEdit));
    m_factorPanel = EntryPanel(this, "PnlFactorBase", QStringLiteral("Factor"), m_factorEdit, "BtnFactorOk", "BtnFacorCancel",
                               [this] { guarded([this] { BtnFactorOkClick(); }); }, [this] { BtnFacorCancelClick(); });

    m_groupCombo = new QComboBox;
    m_groupCombo->setObjectName(QStringLiteral("combo_columnname"));
    m_groupCombo->setEditable(true);
    m_groupCombo->setInsertPolicy(QComboBox::NoInsert);
    m_groupCombo->setMinimumWidth(180);
    m_groupPanel = EntryPanel(this, "pnlgroup", QStringLiteral("Group By"), m_groupCombo, "btn_GroupOk", "btn_GroupCancel",
                              [this] { guarded([this] { btn_GroupOkClick(); }); }, [this] { btn_GroupCancelClick(); });

    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("pnlProgress"));
    m_progress->setFrameShape(QFrame::Panel);
    m_progress->setFrameShadow(QFrame::Raised);
    m_progress->setAutoFillBackground(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setMinimumSize(200, 40);
    m_progress->hide();

    // A double click in the grid starts the all-marked state afresh.
    new EventHandler(m_view->viewport(), [this](QEvent *event) {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_allMarked = false;
        return false;
    });
}

namespace {

// The panel shown in the middle of the grid, above it, with the focus on its entry.
void ShowOver(QWidget *panel, QWidget *grid, QWidget *entry)
{
    panel->adjustSize();
    panel->move(grid->geometry().center() - QPoint(panel->width() / 2, panel->height() / 2));
    panel->show();
    panel->raise();
    if (entry)
        entry->setFocus(Qt::OtherFocusReason);
}

} // namespace

void TfrmKorvexQuery::SetFactor1Click()
{
    m_params->AskForParameters = false;
    m_factorEdit->setText(QString::number(m_engine->Factor));
    m_factorEdit->selectAll();
    ShowOver(m_factorPanel, m_view, m_factorEdit);
}

void TfrmKorvexQuery::BtnFactorOkClick()
{
    const int entered = m_factorEdit->text().trimmed().toInt();
    // An empty entry, like a stored 0, means the amounts as they are.
    const int factor = entered == 0 ? 1 : entered;
    m_factorPanel->hide();
    m_view->setFocus(Qt::OtherFocusReason);
    TQuery &q = *m_dm->Query(QStringLiteral("PQ__Work"));
    q.Close();
    q.SetSQL(QStringLiteral("Update QueryMaster set Factor = :f where QueryMasterId = :Q"));
    // A whole number: the column is text, and the engine reads it back as an integer ("10", never "10.0").
    q.ParamByName(QStringLiteral("f")).SetAsInteger(factor);
    q.ParamByName(QStringLiteral("Q")).SetAsFloat(double(m_engine->QueryMasterId()));
    struct ClearText
    {
        TQuery &q;
        ~ClearText() { q.SetSQL(QString()); }
    } clear{q};
    q.ExecSQL();
    // The engine divides by the factor only once it is stored; the definition row is read again so that a later
    // run of the query takes it too.
    m_engine->Factor = factor;
    TQuery &master = *m_engine->DefinitionQuery(QStringLiteral("QueryMaster"));
    if (master.Active()) {
        master.Close();
        master.Open();
    }
    m_engine->Refresh();
    ShowResult();
}

void TfrmKorvexQuery::BtnFacorCancelClick()
{
    m_factorPanel->hide();
    m_view->setFocus(Qt::OtherFocusReason);
}

void TfrmKorvexQuery::MIGroupIVClick()
{
    if (engineIsTree())
        return;
    m_groupCombo->clear();
    m_groupColumns.clear();
    TQuery &cols = *m_engine->DefinitionQuery(QStringLiteral("QueryCols"));
    if (cols.Active()) {
        for (cols.First(); !cols.Eof(); cols.Next()) {
            if (IsYesFlag(cols.FieldByName(QStringLiteral("Hidden")).AsString()))
                continue;
            QString heading = cols.FieldByName(QStringLiteral("ColumnHeading")).AsString();
            heading.replace(u'~', u' ');
            m_groupCombo->addItem(heading);
            m_groupColumns << cols.FieldByName(QStringLiteral("ColumnName")).AsString();
        }
        cols.First();
    }
    ShowOver(m_groupPanel, m_view, m_groupCombo);
}

void TfrmKorvexQuery::btn_GroupOkClick()
{
    m_groupPanel->hide();
    m_view->setFocus(Qt::OtherFocusReason);
    const QString text = m_groupCombo->currentText();
    for (int i = 0; i < m_groupCombo->count(); ++i)
        if (m_groupCombo->itemText(i) == text) {
            TQuery &master = *m_engine->DefinitionQuery(QStringLiteral("QueryMaster"));
            m_sorter->LineSpacing = master.Active() && IsYesFlag(master.FieldByName(QStringLiteral("LINESPACE")).AsString());
            GroupByColumn(m_groupColumns.value(i));
            return;
        }
}

void TfrmKorvexQuery::btn_GroupCancelClick()
{
    m_groupPanel->hide();
    m_view->setFocus(Qt::OtherFocusReason);
}

void TfrmKorvexQuery::ShowProgress(const QString &text)
{
    if (text.isEmpty()) {
        m_progress->hide();
        return;
    }
    m_progress->setText(text);
    ShowOver(m_progress, m_view, nullptr);
    m_progress->repaint();
}
