/*
 * Edits one text property of the object selected in the designer and stores it through the
 * inspector. SetEditMode comes first, since it sets Tag and the visible boxes that the later steps
 * read. The first show then loads the text and flags in ShowSteps, the boxes and the builder
 * dialog may replace the text, and OkClicked tests SQL texts before it writes anything. The key
 * column found in ShowSteps is used again at Ok, so the inspector's current row has to stay the
 * same in between.
 */
#include "repository/ui/uInputSQLWindow.h"

#include "designer/DesignObjects.h"
#include "designer/ui/DesignServices.h"
#include "platform/ui/Guard.h"
#include "platform/Dialogs.h"
#include "platform/TQuery.h"
#include "repository/uInputSQL.h"
#include "repository/ui/uSQLBuilderWindow.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>

namespace {
constexpr int BottomHeight = 40;
constexpr int CheckBoxHeight = 30;

bool IsTrue(const QString &flag)
{
    // Any spelling of true counts; an empty flag does not, and ShowSteps treats that case
    // separately.
    return flag.toUpper() == QLatin1String("TRUE");
}
} // namespace

TfrmInputSQL::TfrmInputSQL(IInspector *inspector, QWidget *parent) : QDialog(parent), m_inspector(inspector)
{
    setObjectName(QStringLiteral("TfrmInputSQL"));
    setWindowTitle(QStringLiteral("InputSQL"));

    memInputSQL = new QPlainTextEdit(this);
    memInputSQL->setObjectName(QStringLiteral("memInputSQL"));
    memInputSQL->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memInputSQL->move(10, 16);

    pnlCheckBoxes = new QWidget(this);
    pnlCheckBoxes->setObjectName(QStringLiteral("pnlCheckBoxes"));
    auto box = [this](const QString &name, const QString &caption, int left) {
        auto *c = new QCheckBox(caption, pnlCheckBoxes);
        c->setObjectName(name);
        c->setGeometry(left, 4, 140, 22);
        return c;
    };
    chkRefreshOnSave = box(QStringLiteral("chkRefreshOnSave"), QStringLiteral("&Refresh On Save"), 10);
    chkBuildSQL = box(QStringLiteral("chkBuildSQL"), QStringLiteral("&Build SQL"), 160);
    chkAutoSelect = box(QStringLiteral("chkAutoSelect"), QStringLiteral("&Auto Select"), 310);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, pnlBottom);
        b->setObjectName(name);
        // Otherwise Enter in the dialog could press one of these buttons.
        b->setAutoDefault(false);
        b->resize(100, 28);
        return b;
    };
    btnSQLBuilder = button(QStringLiteral("btnSQLBuilder"), QStringLiteral("&SQL Builder"));
    btnSQLBuilder->move(10, 6);
    btnOk = button(QStringLiteral("btnOk"), QStringLiteral("&Ok"));
    btnCancel = button(QStringLiteral("btnCancel"), QStringLiteral("&Cancel"));

    qryTemp = new TQuery(this, m_inspector->DatabaseName());
    qryTemp->setObjectName(QStringLiteral("qryTemp"));

    // Both boxes share one handler. It hangs on clicked, which setChecked does not emit, so
    // ticking a box from code does not rebuild the text.
    connect(chkBuildSQL, &QCheckBox::clicked, this, Guarded([this] { BuildOrAutoSelectClicked(); }));
    connect(chkAutoSelect, &QCheckBox::clicked, this, Guarded([this] { BuildOrAutoSelectClicked(); }));
    connect(btnSQLBuilder, &QPushButton::clicked, this, Guarded([this] { OpenSQLBuilder(); }));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { OkClicked(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Half the height and the full width of the designer window in use, at its place.
    QWidget *editor = m_inspector->EditorName() == QLatin1String("TI") ? m_inspector->TextInterfaceWindow()
                                                                       : m_inspector->VisualDesignerWindow();
    // Sizing comes last because resizeEvent lays out the memo and both panels, which must exist by
    // then.
    if (editor) {
        const QRect at = editor->window()->geometry();
        setGeometry(at.left(), at.top(), at.width(), at.height() / 2);
    } else {
        resize(640, 400);
    }
}

TfrmInputSQL::~TfrmInputSQL() = default;

void TfrmInputSQL::SetEditMode(int mode, const QString &name)
{
    // The boxes start hidden and each mode shows its own. Mode 0 becomes Tag 2, mode 2 Tag 3 and
    // mode 3 Tag 4; any other mode keeps Tag 1 and the caption with the name.
    chkBuildSQL->hide();
    chkRefreshOnSave->hide();
    btnSQLBuilder->hide();
    setWindowTitle(QStringLiteral("Enter  ") + name + QStringLiteral(" !"));
    Tag = 1;
    switch (mode) {
    case 0:
        Tag = 2;
        setWindowTitle(QStringLiteral("Enter SQL !"));
        chkAutoSelect->show();
        chkRefreshOnSave->show();
        btnSQLBuilder->show();
        break;
    case 2:
        Tag = 3;
        setWindowTitle(QStringLiteral("View SQL !"));
        chkAutoSelect->show();
        chkRefreshOnSave->show();
        chkBuildSQL->show();
        btnSQLBuilder->show();
        break;
    case 3:
        Tag = 4;
        setWindowTitle(QStringLiteral("View SQL !"));
        chkAutoSelect->hide();
        chkBuildSQL->show();
        break;
    default:
        break;
    }
    LayoutButtons();
}

void TfrmInputSQL::LayoutButtons()
{
    // isHidden reads the box's own flag, which is already right before the dialog appears, while
    // isVisible would still be false then. Auto Select is not asked because SetEditMode shows it
    // only together with Refresh On Save.
    pnlCheckBoxes->setVisible(!(chkRefreshOnSave->isHidden() && chkBuildSQL->isHidden()));
    // Placed from the right edge: Cancel first, then Ok 10 pixels to its left, so the order of the
    // two lines matters.
    btnCancel->move(pnlBottom->width() - btnCancel->width() - 5, 6);
    btnOk->move(btnCancel->x() - 10 - btnOk->width(), 6);
}

void TfrmInputSQL::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    pnlBottom->setGeometry(0, height() - BottomHeight, width(), BottomHeight);
    pnlCheckBoxes->setGeometry(0, height() - BottomHeight - CheckBoxHeight, width(), CheckBoxHeight);
    // At a height of 400 the memo gets 400 - 16 - 40 - 30 - 4 = 310 and ends at 326, the boxes
    // start at 330 and the buttons at 360. The minimum of 40 keeps the size positive in a very
    // small window.
    memInputSQL->resize(qMax(40, width() - 20), qMax(40, height() - 16 - BottomHeight - CheckBoxHeight - 4));
    LayoutButtons();
}

void TfrmInputSQL::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loading happens on the first show only, so showing the dialog again does not overwrite what
    // was typed.
    if (!m_shown) {
        m_shown = true;
        RunGuarded([this] { ShowSteps(); });
    }
    memInputSQL->moveCursor(QTextCursor::Start);
    memInputSQL->setFocus(Qt::ActiveWindowFocusReason);
}

QString TfrmInputSQL::CurrentKey() const
{
    // Read afresh on each call, and valid only after ShowSteps has set m_keyColumn.
    return m_inspector->CellText(m_keyColumn, m_inspector->CurrentRow());
}

QString TfrmInputSQL::BuiltSourceKeySQL() const
{
    const QList<DesignObject *> selected = m_inspector->SelectedObjects();
    // With several objects selected the first one decides; with none the result is empty, which
    // callers take as nothing to build.
    return selected.isEmpty() ? QString() : m_inspector->BuildSourceKeySQL(selected.first());
}

void TfrmInputSQL::ShowSteps()
{
    m_keyColumn = m_inspector->KeyColumn();
    const QSignalBlocker blockBuild(chkBuildSQL);
    const QSignalBlocker blockAuto(chkAutoSelect);
    const QSignalBlocker blockRefresh(chkRefreshOnSave);
    // A group map's query is read after PrepareMatchForms, both here and when the box is clicked.
    // The memo is locked while Build SQL is ticked.
    if (Tag == 4) {
        m_inspector->PrepareMatchForms();
        chkAutoSelect->hide();
        chkRefreshOnSave->hide();
        chkBuildSQL->show();
        memInputSQL->setPlainText(m_inspector->GetObjectProperty(QStringLiteral("KORVEXQUERY")));
        chkBuildSQL->setChecked(IsTrue(m_inspector->GetObjectProperty(QStringLiteral("BUILDSQL"))));
        memInputSQL->setReadOnly(chkBuildSQL->isChecked());
        LayoutButtons();
        return;
    }
    // With ReturnText set, the text already placed in the memo is kept.
    if (!ReturnText)
        memInputSQL->setPlainText(m_inspector->GetObjectProperty(CurrentKey().toUpper()));
    if (!chkAutoSelect->isHidden())
        chkAutoSelect->setChecked(IsTrue(m_inspector->GetObjectProperty(QStringLiteral("AUTOSELECT"))));
    if (!chkRefreshOnSave->isHidden())
        chkRefreshOnSave->setChecked(IsTrue(m_inspector->GetObjectProperty(QStringLiteral("REFRESHONSAVE"))));
    if (!chkBuildSQL->isHidden()) {
        const QString build = m_inspector->GetObjectProperty(QStringLiteral("BUILDSQL"));
        // The flag has three cases: a value other than true unticks the box, while true and empty
        // both try to build the SQL.
        if (!IsTrue(build) && !build.isEmpty()) {
            chkBuildSQL->setChecked(false);
        } else {
            // A field that gives no built SQL keeps its own text in the memo, unticked.
            const QString built = BuiltSourceKeySQL();
            chkBuildSQL->setChecked(!built.isEmpty());
            if (!built.isEmpty())
                memInputSQL->setPlainText(built);
        }
        memInputSQL->setReadOnly(chkBuildSQL->isChecked());
    }
    // Set before any editing, so a caller that reads ResultText after Cancel gets the text as it
    // was first shown.
    ResultText = memInputSQL->toPlainText();
    LayoutButtons();
}

void TfrmInputSQL::BuildOrAutoSelectClicked()
{
    // Only Build SQL is asked, even when Auto Select was clicked. Unticking leaves the text in
    // place and makes it editable.
    if (!chkBuildSQL->isChecked()) {
        memInputSQL->setReadOnly(false);
        return;
    }
    if (Tag == 4) {
        m_inspector->PrepareMatchForms();
        memInputSQL->setPlainText(m_inspector->GetObjectProperty(QStringLiteral("KORVEXQUERY")));
    } else {
        const QString built = BuiltSourceKeySQL();
        if (built.isEmpty()) {
            // Nothing to build from: the text stays and stays editable.
            const QSignalBlocker block(chkBuildSQL);
            chkBuildSQL->setChecked(false);
            memInputSQL->setReadOnly(false);
            return;
        }
        memInputSQL->setPlainText(built);
    }
    memInputSQL->setReadOnly(true);
}

void TfrmInputSQL::OpenSQLBuilder()
{
    TfrmSQLBuilder builder(this);
    // Read-only stops typing, not setPlainText, so an accepted statement replaces the text in
    // either state.
    if (builder.exec() == QDialog::Accepted)
        memInputSQL->setPlainText(builder.ResultSQL);
}

QString TfrmInputSQL::TestSQL(const QString &sql)
{
    TSQLTester tester;
    tester.Objects = m_inspector->Objects();
    tester.Query = qryTemp;
    tester.OnInvalidField = [this](const QString &name) {
        // The name is looked for in the memo, not in the sql argument, and its first occurrence in
        // any case is selected. For a name of 3 characters found at 10, the anchor is 10 and the
        // cursor goes to 13.
        const qsizetype at = memInputSQL->toPlainText().toUpper().indexOf(name.toUpper());
        if (at >= 0) {
            QTextCursor cursor = memInputSQL->textCursor();
            cursor.setPosition(int(at));
            cursor.setPosition(int(at + name.size()), QTextCursor::KeepAnchor);
            memInputSQL->setTextCursor(cursor);
        }
        memInputSQL->setFocus(Qt::OtherFocusReason);
    };
    const QString answer = tester.TestSQL(sql);
    // Copied out because the tester ends with this call.
    ParamTypes = tester.ParamTypes;
    return answer;
}

void TfrmInputSQL::OkClicked()
{
    const QString text = memInputSQL->toPlainText();
    // A text that fails the test leaves here with the dialog open and no property written. "P"
    // means the user has already been told, so no second message follows.
    if (Tag >= 2 && Tag <= 4) {
        const QString answer = TestSQL(text);
        if (answer == QLatin1String("P"))
            return;
        if (!answer.isEmpty()) {
            ShowMessage(answer);
            memInputSQL->selectAll();
            memInputSQL->setFocus(Qt::OtherFocusReason);
            return;
        }
        m_inspector->ApplyPropertyValue(QStringLiteral("REFRESHONSAVE"), FlagText(chkRefreshOnSave->isChecked()));
        m_inspector->ApplyPropertyValue(QStringLiteral("BUILDSQL"), FlagText(chkBuildSQL->isChecked()));
        m_inspector->ApplyPropertyValue(QStringLiteral("AUTOSELECT"), FlagText(chkAutoSelect->isChecked()));
    }
    // With ReturnText the text is stored under PURPOSE whatever row is current; otherwise it goes
    // to the current row's key and the value label follows.
    if (ReturnText) {
        m_inspector->SetPropertyValue(QStringLiteral("PURPOSE"), text);
    } else {
        m_inspector->SetPropertyValue(CurrentKey(), text);
        m_inspector->SetValueLabel(text);
    }
    ResultText = text;
    // Closing comes last, so an exception from one of the writes above leaves the dialog open with
    // the text intact.
    accept();
}

#include "moc_uInputSQLWindow.cpp"
