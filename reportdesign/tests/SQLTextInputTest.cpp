// The SQL text dialog and the SQL icon, used as an implementer uses them: running texts in the dialog (always
// rolled back), its history, its close question, and the icon's places, click and double click editing the text.
#include "reportdesign/tests/SQLComponentFixture.h"

#include "platform/ui/QueryTableModel.h"
#include "reportdesign/ComponentIcon.h"
#include "reportdesign/SQLWindow.h"
#include "reportdesign/USQLTextInput.h"
#include "testing/TryVerify.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Runs work once on the SQL text dialog when it is the active modal window; a dialog the work leaves open is
// closed after a while with a failure, so that the test never hangs.
void WhenDialog(std::function<void(TFrmSQLTextInput *)> work)
{
    // The timer polls because the dialog is modal: the call that opens it does not return until it
    // closes, so the work has to run from the dialog's own event loop. Call this before the step
    // that opens the dialog.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, work] {
        auto *dlg = qobject_cast<TFrmSQLTextInput *>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        // Stopped before the work starts, because waiting and clicking process events, and a timer
        // still firing every 5 ms would run the work a second time on the same dialog.
        timer->stop();
        timer->deleteLater();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
        // The work may close the dialog and let it be destroyed, so it is looked at afterwards
        // only through a guarded pointer.
        QPointer<TFrmSQLTextInput> open(dlg);
        work(dlg);
        // The closing timer has the dialog as its context object and is dropped with it, so it
        // cannot fire on a dialog that is gone.
        if (open && open->isVisible())
            QTimer::singleShot(20000, open, [open] {
                if (open && open->isVisible()) {
                    ADD_FAILURE() << "the SQL text dialog stayed open";
                    open->done(0);
                }
            });
    });
    timer->start(5);
}

// Replaces the memo's text as a person does: everything selected, the new text typed over it.
void TypeSQL(TFrmSQLTextInput *dlg, const QString &text)
{
    dlg->memSQL->setFocus();
    // Selecting everything first makes the first typed character replace the old text; the
    // remaining ones are appended to it.
    QTest::keyClick(dlg->memSQL, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dlg->memSQL, text);
}

void Click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// Reads the model and not the painted cells, so rows scrolled out of sight count too. Columns are
// numbered from zero.
QStringList GridColumn(QTableView *grid, int column)
{
    QStringList values;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        values << grid->model()->index(r, column).data().toString();
    return values;
}

} // namespace

// The work on the dialog is prepared first and runs inside the Execute call near the end; what can
// only be judged after the dialog has closed is kept in locals and checked there.
TEST_F(SQLComponentTest, TheDialogRunsTextsRolledBackWalksItsHistoryAndAsksBeforeClosing)
{
    const QString given = QStringLiteral("select ITEMID, NAME from ITEM order by ITEMID");
    QTemporaryDir pictures;
    QString answer;
    // Starts true so that the later check fails if the work leaves early: an ASSERT inside the
    // lambda ends only the lambda, not the test.
    bool closedOnCancel = true;
    WhenDialog([&](TFrmSQLTextInput *dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Define Parameters");
        EXPECT_EQ(dlg->lblTitle->text(), "Items");
        // Nothing has been run yet, so there is no history to go back to.
        EXPECT_FALSE(dlg->btnBack->isVisible());
        Click(dlg->tbnExecute);
        EXPECT_EQ(GridColumn(dlg->grdSQL, 1), (QStringList{"Bolt", "Nut", "O'Ring"}));

        TypeSQL(dlg, QStringLiteral("delete from ITEM"));
        Click(dlg->btnExecute);
        // The delete did run, yet all three rows are still counted, which shows the rollback. It
        // yields no result rows, so the grid is emptied.
        EXPECT_EQ(Value("select count(*) from ITEM"), "3");
        EXPECT_EQ(dlg->grdSQL->model()->rowCount(), 0);

        TypeSQL(dlg, QStringLiteral("select * from ITEM where ITEMID = :p"));
        Click(dlg->tbnExecute);
        // The full list is compared, so this also shows that the two earlier runs raised no
        // message.
        EXPECT_EQ(dialogs.texts(), QStringList{"Parameters Found."});

        // Back from the newest text shows the one before it, down to the first; forward walks up again.
        ASSERT_TRUE(dlg->btnBack->isVisible());
        // Both execute buttons feed one history, and the text with a parameter enters it as well.
        const QStringList history{given, "delete from ITEM", "select * from ITEM where ITEMID = :p"};
        EXPECT_EQ(dlg->History, history);
        Click(dlg->btnBack);
        EXPECT_EQ(dlg->memSQL->toPlainText(), history[1]);
        Click(dlg->btnBack);
        EXPECT_EQ(dlg->memSQL->toPlainText(), history[0]);
        // A third Back at the oldest text leaves the memo as it is and disables the button.
        Click(dlg->btnBack);
        EXPECT_EQ(dlg->memSQL->toPlainText(), history[0]);
        EXPECT_FALSE(dlg->btnBack->isEnabled());
        QStringList forward;
        for (int i = 0; i < 3; ++i) {
            Click(dlg->btnForward);
            forward << dlg->memSQL->toPlainText();
        }
        // The first Forward shows the oldest text again and the third the newest, so three steps
        // forward undo three steps back.
        EXPECT_EQ(forward, history);
        EXPECT_FALSE(dlg->btnForward->isEnabled());

        const QImage picture = dlg->grab().toImage();
        EXPECT_GE(picture.width(), 611);
        EXPECT_GE(picture.height(), 422);
        // A corner pixel and the middle one must differ, which catches a picture painted in a
        // single colour.
        EXPECT_NE(picture.pixel(5, 5), picture.pixel(picture.width() / 2, picture.height() / 2));
        EXPECT_TRUE(picture.save(pictures.filePath(QStringLiteral("SQLTextInput.png"))));

        // The text differs from the one given: Cancel keeps the dialog, No closes it with the text given.
        dialogs.clear();
        // The answer is set before the click because the question is asked while the click is
        // being handled.
        dialogs.answer(mrCancel);
        Click(dlg->tbnClose);
        closedOnCancel = !dlg->isVisible();
        dialogs.answer(mrNo);
        Click(dlg->tbnClose);
    });
    TFrmSQLTextInput dlg;
    dlg.DataModule = dm.get();
    dlg.Title = QStringLiteral("Items");
    answer = dlg.Execute(given);
    EXPECT_FALSE(closedOnCancel);
    // Cancel and No each had their own question.
    EXPECT_EQ(dialogs.texts(), (QStringList{"Do you want to save the query?", "Do you want to save the query?"}));
    // No gives back the text passed in, although the memo held another one at the time.
    EXPECT_EQ(answer, given);
    EXPECT_FALSE(dm->FormwrightDB.InTransaction());
}

// Follows one SQL object from its place and name on the container to the events of a click and of
// an edit. The events go into one list, so their order is checked as well.
TEST_F(SQLComponentTest, TheIconFollowsTheSqlAndADoubleClickEditsItsText)
{
    TSQL &names = NewSQL("Names", "select ITEMID, NAME from ITEM");
    names.ForParams = QStringLiteral("True");
    QWidget container;
    container.resize(300, 200);
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    // Declared after the container, so the view is destroyed before the widget it draws on.
    TSQLView view(names, &container);
    QStringList events;
    QMap<QString, QString> inspector;
    names.OnPictureRequest = [&](QObject *image, const QString &kind) {
        events << "picture " + kind;
        EXPECT_EQ(image, view.Icon().Image());
    };
    names.OnSelect = [&](TReportComponent *sender) { events << "select " + sender->Name + names.QueryName; };
    names.OnParamSQLChanged = [&](TSQL *sql) { events << "param sql " + sql->QueryName; };
    names.OnParametersChanged = [&](QObject *sender) { events << "parameters " + sender->objectName(); };
    names.InspectorRow = [&](const QString &key, const QString &value) { inspector[key] = value; };

    names.SetContainer(&container);
    names.SetIconLeft(30);
    names.SetIconTop(20);
    QLabel *label = view.Icon().NameLabel();
    EXPECT_EQ(view.Icon().Icon()->parentWidget(), &container);
    EXPECT_EQ(view.Icon().Icon()->pos(), QPoint(30, 20));
    // The label keeps a fixed offset from the icon: 30 - 5 = 25 across and 20 + 18 = 38 down.
    EXPECT_EQ(label->pos(), QPoint(25, 38));
    EXPECT_EQ(label->text(), "Names");
    names.SetIconLeft(30);           // assigned again even when unchanged
    EXPECT_EQ(label->x(), 25);
    names.SetQueryName(QStringLiteral("PartyNames"));
    EXPECT_EQ(label->text(), "PartyNames");

    Click(view.Icon().Icon());
    // Comparing the full list also shows that placing and renaming the icon fired none of the
    // logged events.
    EXPECT_EQ(events, (QStringList{"picture TPrmField", "select PartyNames"}));

    events.clear();
    const QString edited = QStringLiteral("select ITEMID, NAME from ITEM where NAME <> :nm");
    WhenDialog([&](TFrmSQLTextInput *dlg) {
        EXPECT_EQ(dlg->lblTitle->text(), "PartyNames");
        TypeSQL(dlg, edited);
        dialogs.answer(mrYes);
        Click(dlg->tbnClose);
    });
    QTest::mouseDClick(label, Qt::LeftButton);
    KORVEX_TRY_VERIFY(!QApplication::activeModalWidget());
    EXPECT_EQ(names.SQLText, edited);
    EXPECT_EQ(inspector.value("SQLTEXT"), edited);
    // Only the events from the text change onwards are compared; those the mouse press logged
    // earlier are skipped. The parameters event names the label because that was the widget double
    // clicked.
    EXPECT_EQ(events.mid(events.indexOf("param sql PartyNames")),
              (QStringList{"param sql PartyNames", "parameters NameLabel", "select PartyNames"}));

    // An unchanged text fires neither change.
    events.clear();
    // No answer is set here, since the text is closed just as it was opened.
    WhenDialog([&](TFrmSQLTextInput *dlg) { Click(dlg->tbnClose); });
    QTest::mouseDClick(view.Icon().Icon(), Qt::LeftButton);
    EXPECT_EQ(events.filter("param sql").size() + events.filter("parameters").size(), 0) << events.join(", ").toStdString();
    // The selection is still reported when the edit changed nothing.
    EXPECT_TRUE(events.contains("select PartyNames"));
}
