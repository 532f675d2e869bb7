// The dialog service: the scripted responder of tests and the Qt windows of the programs.
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ui/DialogsWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Scopes stand in for service lifetimes. The inner responder takes over from the outer one while
// it lives, the outer one answers again once the inner is destroyed, and after both are gone no
// service is installed.
TEST(DialogsService, UninstalledServiceThrowsAndScriptedOneRestoresThePrevious)
{
    // An assertion rather than an expectation, because the next check only means something if no
    // earlier test in this process left a service behind.
    ASSERT_FALSE(Dialogs::installed());
    EXPECT_THROW(ShowMessage("x"), Exception);
    {
        ScriptedDialogs outer;
        outer.installAsService();
        {
            ScriptedDialogs inner;
            inner.installAsService();
            ShowMessage("to inner");
            EXPECT_EQ(inner.texts(), QStringList{"to inner"});
        }
        ShowMessage("to outer");
        EXPECT_EQ(outer.texts(), QStringList{"to outer"});
    }
    EXPECT_FALSE(Dialogs::installed());
}

TEST(ScriptedDialogs, RecordsEveryDialogAndAnswersInOrder)
{
    // All answers are queued before the first dialog. The two file answers and two input answers
    // serve calls of their own kind, and an empty file answer stands for a cancelled choice.
    ScriptedDialogs dialogs;
    dialogs.installAsService();
    dialogs.answer(mrNo);
    dialogs.answerInput("ACME");
    dialogs.cancelInput();
    dialogs.answerFile("/data/ACME.mdb");
    dialogs.answerFile("");

    // A plain message uses up no answer: six dialogs follow but only five answers were queued, and
    // none is left pending at the end.
    ShowMessage("Unable to connect.");
    EXPECT_EQ(MessageDlg("Save changes?", TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel), mrNo);
    QString value = "default";
    EXPECT_TRUE(dialogs.InputQuery("Company", "Name", value));
    EXPECT_EQ(value, "ACME");
    // Set to something other than the earlier answer, so the check below shows that a cancelled
    // input leaves the caller's string untouched.
    value = "kept";
    EXPECT_FALSE(dialogs.InputQuery("Company", "Again", value));
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(dialogs.OpenFileName("Open", "/data", "Access Database|*.mdb"), "/data/ACME.mdb");
    EXPECT_EQ(dialogs.SaveFileName("Save", "/out", "Text|*.txt"), "");
    dialogs.Beep();

    // The recorded text is the message for questions, the prompt for inputs (the caption is kept
    // separately) and the title for file dialogs.
    EXPECT_EQ(dialogs.texts(), QStringList({"Unable to connect.", "Save changes?", "Name", "Again", "Open", "Save"}));
    const auto &shown = dialogs.shown();
    EXPECT_EQ(shown[1].kind, ScriptedDialogs::Kind::Confirmation);
    EXPECT_EQ(shown[1].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(shown[1].buttons, mbYes | mbNo | mbCancel);
    EXPECT_EQ(shown[2].caption, "Company");
    EXPECT_EQ(shown[4].kind, ScriptedDialogs::Kind::OpenFile);
    EXPECT_EQ(shown[4].filter, "Access Database|*.mdb");
    EXPECT_EQ(shown[5].kind, ScriptedDialogs::Kind::SaveFile);
    EXPECT_EQ(shown[5].folder, "/out");
    EXPECT_EQ(dialogs.pendingAnswers(), 0);
    EXPECT_EQ(dialogs.beeps(), 1);
}

TEST(ScriptedDialogs, UnscriptedOrMismatchedDialogsAreReported)
{
    // Not installed as the service; the dialogs are called directly on this object. With no
    // onUnexpected handler set, an unanswered question throws.
    ScriptedDialogs dialogs;
    try {
        dialogs.MessageDlg("Delete company?", TMsgDlgType::mtConfirmation, mbYes | mbNo);
        FAIL() << "an unscripted question must throw";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Unexpected dialog: Delete company?");
    }

    QStringList unexpected;
    // With a handler set, the dialog reports its text here instead of throwing and returns its
    // cancelled result, mrCancel or an empty file name.
    dialogs.onUnexpected = [&](const QString &text) { unexpected << text; };
    dialogs.answerInput("x");   // an input answer does not answer a question
    EXPECT_EQ(dialogs.MessageDlg("Q1", TMsgDlgType::mtConfirmation, mbYes | mbNo), mrCancel);
    // An answer of the wrong kind is not consumed; the input answer is still in the queue.
    EXPECT_EQ(dialogs.pendingAnswers(), 1);
    // Drops the leftover input answer so that Q2 meets only mrYes. The handler stays in place, as
    // the later reports show.
    dialogs.clear();
    dialogs.answer(mrYes);      // a button the dialog does not have
    EXPECT_EQ(dialogs.MessageDlg("Q2", TMsgDlgType::mtInformation, mbOK), mrCancel);
    EXPECT_EQ(dialogs.OpenFileName("Open", "", ""), "");
    EXPECT_EQ(unexpected.size(), 3);
    EXPECT_EQ(unexpected[0], "Q1");
    // Only the start of the report is checked, since a mismatched button may add details after the
    // question.
    EXPECT_TRUE(unexpected[1].startsWith("Q2"));
    EXPECT_EQ(unexpected[2], "Open");
}

TEST(DialogsWindow, ConvertsFiltersToQtForm)
{
    struct Case { const char *filter, *expected; };
    // Filters are description and pattern pairs split by bars. Pairs are joined with ;; and
    // semicolons between patterns become spaces, so "Documents|*.rtf;*.wri" gives "Documents
    // (*.rtf *.wri)". A description that already ends in its pattern is not given it twice, an
    // empty one is replaced by the pattern, and a pair without a pattern yields nothing.
    const Case cases[] = {
        {"Text|*.txt", "Text (*.txt)"},
        {"Access Database|*.mdb|All files|*.*", "Access Database (*.mdb);;All files (*)"},
        {"Documents|*.rtf;*.wri", "Documents (*.rtf *.wri)"},
        {"Access Database (*.mdb)|*.mdb", "Access Database (*.mdb)"},
        {"|*.csv", "*.csv (*.csv)"},
        {"Broken|", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DialogsWindow::QtFilter(c.filter), QString::fromUtf8(c.expected)) << c.filter;
}

// Runs action on the next modal window as soon as it is shown. The polling timer belongs to the application
// and deletes itself once it has acted or given up.
void onModal(std::function<void(QWidget *)> action)
{
    // Call this before opening the dialog: the dialog call blocks in its own event loop, and the
    // timer fires inside that loop.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    // After ten seconds without a modal window the timer stops and the action never runs.
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action), deadline] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && !deadline.hasExpired())
            return;
        // Stopped before the action, which may process events itself; otherwise another tick could
        // run the action twice on the same window.
        timer->stop();
        if (modal)
            action(modal);
        // Deletion is deferred because this lambda is still running from the timer's own signal.
        timer->deleteLater();
    });
    timer->start();
}

TEST(DialogsWindow, MessageDlgShowsTheButtonsAndAnswersTheClickedOne)
{
    DialogsWindow dialogs;
    QStringList seen;
    onModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        // ASSERT_NE returns from this lambda only, not from the test around it.
        ASSERT_NE(box, nullptr);
        seen << box->windowTitle() << box->text();
        // Customised: the window manager shows only the hints named, never its own minimise and maximise.
        EXPECT_EQ(box->windowFlags() & (Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                        | Qt::WindowCloseButtonHint),
                  Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint) << "above the trace window, which stays on top";
        for (QAbstractButton *b : box->buttons())
            seen << QString::number(box->standardButton(b), 16);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(dialogs.MessageDlg("Save changes?", TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel), mrNo);
    // Title and text plus one entry per button: 2 + 3 = 5. The size is asserted first so that the
    // indexing below stays in range.
    ASSERT_GE(seen.size(), 5);
    EXPECT_EQ(seen[0], "Confirm");
    EXPECT_EQ(seen[1], "Save changes?");
    EXPECT_EQ(seen.size(), 5);   // exactly three buttons

    onModal([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        // The button is found by its label, where the ampersand marks the shortcut key; the result
        // must still come back as mrAll.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == "&All")
                b->click();
    });
    EXPECT_EQ(dialogs.MessageDlg("Replace?", TMsgDlgType::mtWarning, mbYes | mbAll), mrAll);
}

TEST(DialogsWindow, InputQueryKeepsTheValueWhenCancelled)
{
    DialogsWindow dialogs;
    onModal([](QWidget *w) {
        auto *input = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowFlags() & (Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
                  Qt::CustomizeWindowHint);
        EXPECT_TRUE(input->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(input->textValue(), "old");
        input->setTextValue("new");
        // Accepting ends the blocked InputQuery call, which then writes the edited text back to
        // the caller's variable.
        input->accept();
    });
    QString value = "old";
    EXPECT_TRUE(dialogs.InputQuery("Company", "Name", value));
    EXPECT_EQ(value, "new");

    onModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    // The first half left "new" here, so the value is reset before the cancelled run.
    value = "old";
    EXPECT_FALSE(dialogs.InputQuery("Company", "Name", value));
    EXPECT_EQ(value, "old");
}

} // namespace

namespace {

TEST(DialogsService, ScriptedFolderChoiceAnswersInOrderAndRecordsTheStartFolder)
{
    ScriptedDialogs dialogs;
    dialogs.answerFolder("/save");
    // An empty folder answer is a scripted cancel: it is consumed and returns an empty path,
    // whereas a missing answer would throw.
    dialogs.answerFolder("");
    EXPECT_EQ(dialogs.SelectDirectory("Directory ", "/start"), "/save");
    EXPECT_EQ(dialogs.SelectDirectory("Directory ", ""), "");
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Kind::Folder);
    EXPECT_EQ(dialogs.shown()[0].folder, "/start");
    // A folder answer is no file answer, and the other way round.
    dialogs.answerFile("/a.zip");
    EXPECT_THROW(dialogs.SelectDirectory("Directory ", ""), Exception);
}

TEST(DialogsWindow, FolderPickerStartsAtTheFolderAndAnswersTheOneChosenWithOk)
{
    QTemporaryDir tmp;
    // The folder must exist on disk, as the picker is to return it as a chosen directory.
    ASSERT_TRUE(QDir(tmp.path()).mkpath("Save"));
    DialogsWindow dialogs;
    QString start, name;
    onModal([&](QWidget *w) {
        auto *form = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(form, nullptr);
        name = form->objectName();
        start = form->directory().absolutePath();
        // The folder name typed into the dialog's name box, then Enter.
        auto *box = form->findChild<QLineEdit *>("fileNameEdit");
        // The name box is a child of Qt's own file dialog; a native system dialog would offer no
        // such widget to type into.
        ASSERT_NE(box, nullptr);
        // The relative name is resolved against the start folder, so "Save" comes back as the full
        // path below the temporary directory.
        QTest::keyClicks(box, "Save");
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.SelectDirectory("Directory ", tmp.path()), tmp.filePath("Save"));
    EXPECT_EQ(name, "TFrmDirectrySelectForm");
    EXPECT_EQ(start, tmp.path());

    // Closed without OK: no folder; with no start folder it starts at home.
    onModal([&](QWidget *w) {
        start = qobject_cast<QFileDialog *>(w)->directory().absolutePath();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.SelectDirectory("Directory ", ""), "");
    EXPECT_EQ(start, QDir::homePath());
}

} // namespace
