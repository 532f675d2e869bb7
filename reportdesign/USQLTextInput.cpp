/*
 * Runs the SQL typed in a memo and lists its rows in a grid below. Execute fills the memo and
 * blocks in exec(); showEvent then takes the memo's text as SavedText, the baseline by which
 * CloseQuery detects a change. ExecuteQuery notes the text in History before running it through
 * objects found in DataModule, which must be set beforehand. Back and Forward move HistoryIndex
 * and refill the memo without running anything. Closing goes through reject, which asks CloseQuery
 * first.
 */
#include "reportdesign/USQLTextInput.h"

#include "designer/UFormwrightDM.h"
#include "platform/ui/QueryTableModel.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/RolledBackRun.h"
#include "platform/ui/Guard.h"

#include <QAction>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>


namespace {

QToolButton *NewButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

TFrmSQLTextInput::TFrmSQLTextInput(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmSQLTextInput"));
    setWindowTitle(QStringLiteral("Define Parameters"));
    resize(611, 422);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    tbnExecute = NewButton(QStringLiteral("tbnExecute"), QStringLiteral("&Execute Query"), ToolBar1);
    tbnSave = NewButton(QStringLiteral("tbnSave"), QStringLiteral("&Save"), ToolBar1);
    tbnClose = NewButton(QStringLiteral("tbnClose"), QStringLiteral("&Close"), ToolBar1);
    ToolBar1->addWidget(tbnExecute);
    // A tool bar governs its widgets through the QAction that addWidget returns, so the action is
    // hidden, not the button itself.
    ToolBar1->addWidget(tbnSave)->setVisible(false);
    ToolBar1->addWidget(tbnClose);
    layout->addWidget(ToolBar1);

    lblTitle = new QLabel(QStringLiteral("QueryName"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    layout->addWidget(lblTitle);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    auto *top = new QWidget(Splitter1);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto *memoColumn = new QVBoxLayout;
    memSQL = new QPlainTextEdit(top);
    memSQL->setObjectName(QStringLiteral("memSQL"));
    memoColumn->addWidget(memSQL);
    auto *relation = new QHBoxLayout;
    lblRelationField = new QLabel(QStringLiteral("Relation Field"), top);
    lblRelationField->setObjectName(QStringLiteral("lblRelationField"));
    edtRelationField = new QLineEdit(top);
    edtRelationField->setObjectName(QStringLiteral("edtRelationField"));
    lblRelationField->hide();
    edtRelationField->hide();
    relation->addWidget(lblRelationField);
    relation->addWidget(edtRelationField);
    memoColumn->addLayout(relation);
    topLayout->addLayout(memoColumn, 1);

    pnlSide = new QWidget(top);
    pnlSide->setObjectName(QStringLiteral("pnlSide"));
    auto *side = new QVBoxLayout(pnlSide);
    side->setContentsMargins(2, 0, 2, 0);
    btnExecute = NewButton(QStringLiteral("btnExecute"), QStringLiteral("Execute"), pnlSide);
    btnBack = NewButton(QStringLiteral("btnBack"), QStringLiteral("<"), pnlSide);
    btnForward = NewButton(QStringLiteral("btnForward"), QStringLiteral(">"), pnlSide);
    btnBack->setToolTip(QStringLiteral("Previous query"));
    btnForward->setToolTip(QStringLiteral("Next query"));
    for (QToolButton *b : {btnExecute, btnBack, btnForward})
        side->addWidget(b);
    side->addStretch();
    // The history buttons come with the first text executed.
    btnBack->hide();
    btnForward->hide();
    topLayout->addWidget(pnlSide);

    grdSQL = new QTableView(Splitter1);
    grdSQL->setObjectName(QStringLiteral("grdSQL"));
    grdSQL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows = new TQueryTableModel(this);
    grdSQL->setModel(m_rows);
    Splitter1->addWidget(top);
    Splitter1->addWidget(grdSQL);
    // 422 is the dialog height set above: the grid gets 131 pixels and the editor the other 291,
    // which the splitter scales to the room it really has.
    Splitter1->setSizes({422 - 131, 131});
    layout->addWidget(Splitter1, 1);

    // ExecuteQuery reports its failures by throwing, and Qt does not support exceptions leaving a
    // slot, hence Guarded around each handler.
    connect(tbnExecute, &QToolButton::clicked, this, Guarded([this] { ExecuteQuery(); }));
    connect(btnExecute, &QToolButton::clicked, this, Guarded([this] { ExecuteQuery(); }));
    connect(btnBack, &QToolButton::clicked, this, Guarded([this] { Back(); }));
    connect(btnForward, &QToolButton::clicked, this, Guarded([this] { Forward(); }));
    connect(tbnSave, &QToolButton::clicked, this, Guarded([this] { SavedText = memSQL->toPlainText(); }));
    connect(tbnClose, &QToolButton::clicked, this, Guarded([this] { close(); }));
}

QString TFrmSQLTextInput::Execute(const QString &text)
{
    // The text must be in the memo before exec(), because showEvent copies it to SavedText. A
    // dialog closed without saving therefore returns the text it was given.
    memSQL->setPlainText(text);
    exec();
    return SavedText;
}

void TFrmSQLTextInput::showEvent(QShowEvent *event)
{
    SavedText = memSQL->toPlainText();
    lblTitle->setText(Title);
    // primaryScreen() is null when no screen is attached; the dialog then keeps its position.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
    memSQL->setFocus();
}

void TFrmSQLTextInput::ExecuteQuery()
{
    const QString trimmed = memSQL->toPlainText().trimmed();
    if (!trimmed.isEmpty()) {
        for (QToolButton *b : {btnBack, btnForward}) {
            b->show();
            b->setEnabled(true);
        }
        // Only a direct repeat is left out: running A, A, B, A stores A, B, A. The text is stored
        // before the checks below, so one that fails to run can still be recalled.
        if (History.isEmpty() || History.last() != trimmed) {
            History << trimmed;
            ++HistoryIndex;
        }
    }
    if (!DataModule)
        throw Exception(QStringLiteral("Data Module Not Found"));
    auto *query = DataModule->findChild<TQuery *>(QStringLiteral("GenQuery"), Qt::FindDirectChildrenOnly);
    if (!query)
        throw Exception(QStringLiteral("Data Grid Query Not Found"));
    query->Close();
    // The grid lets go of the query before its SQL is replaced and gets it back only after a
    // successful run, so a failure leaves the grid without a query.
    m_rows->SetQuery(nullptr);
    query->SetSQL(memSQL->toPlainText());
    auto *source = DataModule->findChild<TDataSource *>(QStringLiteral("DSQryGrid"), Qt::FindDirectChildrenOnly);
    if (!source)
        throw Exception(QStringLiteral("DataSource Not Found"));
    // The names are known only once the SQL is set. There is no input for parameter values here,
    // so a text with parameters is refused before it runs.
    if (!query->ParamNames().isEmpty())
        throw Exception(QStringLiteral("Parameters Found."));
    source->DataSet = query;
    // The rows are read inside a transaction that is never committed (or inside the caller's, which decides).
    const RolledBackRun run(query->DatabaseName());
    // The first keyword decides the call: these four are opened as row-returning statements, while
    // an UPDATE, for example, goes to ExecSQL.
    const QString keyword = SqlDialect::FirstKeyword(query->SQL());
    if (keyword == QLatin1String("SELECT") || keyword == QLatin1String("WITH") || keyword == QLatin1String("PRAGMA")
        || keyword == QLatin1String("VALUES"))
        query->Open();
    else
        query->ExecSQL();
    // The run object lives until the function returns, so the model receives the query before its
    // destructor is reached.
    m_rows->SetQuery(source->DataSet);
}

void TFrmSQLTextInput::Back()
{
    // HistoryIndex is one more than the position of the text shown. After running A and B it is 2;
    // Back makes it 1 and shows History[0], A. A further Back makes it 0, leaves the memo as it is
    // and disables the button.
    btnForward->setEnabled(true);
    if (HistoryIndex > 0)
        --HistoryIndex;
    if (HistoryIndex > 0)
        memSQL->setPlainText(History.at(HistoryIndex - 1));
    if (HistoryIndex == 0)
        btnBack->setEnabled(false);
}

void TFrmSQLTextInput::Forward()
{
    btnBack->setEnabled(true);
    if (HistoryIndex >= History.size()) {
        // Past the newest text: an empty memo for a new one.
        memSQL->clear();
        btnForward->setEnabled(false);
        return;
    }
    // The mirror of Back: the text is read at the index before the step. From 0 with A and B
    // stored, Forward shows A and moves to 1, then shows B, reaches 2 and disables itself.
    memSQL->setPlainText(History.at(HistoryIndex));
    ++HistoryIndex;
    if (HistoryIndex == History.size())
        btnForward->setEnabled(false);
}

bool TFrmSQLTextInput::CloseQuery()
{
    if (memSQL->toPlainText() == SavedText)
        return true;
    switch (MessageDlg(QStringLiteral("Do you want to save the query?"), TMsgDlgType::mtConfirmation,
                       mbYes | mbNo | mbCancel)) {
    case mrYes:
        SavedText = memSQL->toPlainText();
        // Calling an empty std::function throws, so the row is updated only when a handler is set.
        if (InspectorRow)
            InspectorRow(QStringLiteral("SQLTEXT"), SavedText);
        return true;
    // SavedText keeps its old value, so Execute returns that and the edit is dropped.
    case mrNo:
        return true;
    default:
        return false;
    }
}

void TFrmSQLTextInput::reject()
{
    // Stays false if CloseQuery throws, so a failure there leaves the dialog open with its text.
    // Escape and the Close button both arrive here, as QDialog turns a close into reject().
    bool close = false;
    RunGuarded([&] { close = CloseQuery(); });
    if (close)
        QDialog::reject();
}
