// The visual designer window: a new document, its save with and without table changes, the close question, the
// keys and the window's place.
#include "DesignerWindowFixture.h"

#include "designer/ui/UActionList.h"
#include "designer/ui/UMessage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>

namespace {

QStringList ButtonNames(TSelection &s)
{
    QStringList names;
    for (DesignObject *o : s.AllObjects)
        if (o->Kind() == DesignKind::Button)
            names << static_cast<TDesignerButton *>(o)->ControlName;
    return names;
}

} // namespace

TEST_F(DesignerWindowTest, ANewDocumentIsNamedByTheInspectorAndGetsTheDefaultButtons)
{
    // Names compare in capitals: "DOC1" and "document 1" are taken.
    Exec("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) values (1, 'DOC1', 'document 1')");
    buttonTool.setChecked(true);
    TfrmEDocDesigner *w = NewDocument();
    // The buttons were placed with the button tool; the pointer is pressed again.
    EXPECT_TRUE(arrowTool.isChecked());
    EXPECT_FALSE(buttonTool.isChecked());

    EXPECT_EQ(w->Document.TRANSID, "Doc2");
    EXPECT_EQ(w->Document.Name, "Doc2");
    EXPECT_EQ(w->Document.TRANSDESC, "Document 2");
    EXPECT_EQ(ButtonNames(w->Surface()),
              (QStringList{"btnNew", "btnSave", "btnPrior", "btnNext", "btnDelete", "btnOptions", "btnClose"}));
    EXPECT_TRUE(inspector.Attached);
    ASSERT_EQ(w->Document.Layout.Panels.size(), 1u);
    EXPECT_EQ(w->Splitter->size(), QSize(675, 487));
    EXPECT_EQ(w->Document.Layout.Panels.front()->Bounds.size(), QSize(675, 487));
}

TEST_F(DesignerWindowTest, TheWindowStandsBelowTheMainWindowBesideTheInspector)
{
    TfrmEDocDesigner *w = NewDocument();
    const QRect screen = w->screen()->geometry();
    const int mainHeight = mainWindow.frameGeometry().height();
    EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(0, mainHeight));
    EXPECT_EQ(w->size(), QSize(screen.width() - 200, screen.height() - mainHeight - 25));
    EXPECT_EQ(inspector.Placed, QRect(w->width(), mainHeight, 200, w->height()));
    EXPECT_EQ(w->windowTitle(), "Document Visual Interface");
    EXPECT_EQ(w->stbResize->geometry(), QRect(0, 0, 677, 500));
    EXPECT_EQ(w->Splitter->geometry(), QRect(0, 0, 675, 487));
    EXPECT_FALSE(w->pnlRecycleBin->isVisible());
    EXPECT_EQ(w->pnlTop->height(), 25);
    EXPECT_EQ(w->pnlEDoc->width(), 56);

    // The frame resized: the layout follows it.
    w->stbResize->resize(500, 300);
    EXPECT_EQ(w->Splitter->size(), QSize(498, 287));
    EXPECT_EQ(w->Document.Layout.Panels.front()->Bounds.size(), QSize(498, 287));
}

TEST_F(DesignerWindowTest, SavingWithoutTableChangesAsksNothingAndAChangedFieldIsConfirmed)
{
    TfrmEDocDesigner *w = NewDocument();
    TDesignerFrame *frame = AddFrame(w);
    ASSERT_NE(frame, nullptr);
    TDesignerField *qty = AddField(w, frame, QPoint(20, 20));
    TDesignerField *rate = AddField(w, frame, QPoint(20, 60));
    ASSERT_TRUE(qty && rate);

    // A new document has nothing to confirm; no dialog comes (the guard fails the test on any).
    ASSERT_TRUE(w->SaveDocument());
    EXPECT_EQ(inspector.MatchFormPreparations, 1);
    EXPECT_EQ(Column("select Transid from TRANSDEFMASTER"), QStringList{"Doc1"});
    EXPECT_EQ(Column("select Name from [PARAMETERS] order by Name"), (QStringList{qty->Name, rate->Name}));
    // Positions in percent of the 675 x 487 design area.
    EXPECT_EQ(Column("select Ptop || ' ' || Pleft || ' ' || Pwidth from [PARAMETERS] where Name = '" + qty->Name + "'"),
              QStringList{"4.1068 2.963 14.8148"});

    // Two changes that alter the table; unticking all reverts both before the save.
    qty->DataType = "Numeric";
    rate->DataWidth = 25;
    QStringList shown;
    Modal([&](QWidget *modal) {
        auto *action = qobject_cast<TFrmAction *>(modal);
        ASSERT_NE(action, nullptr);
        for (int i = 0; i < action->ChkFieldsList->count(); ++i)
            shown << action->ChkFieldsList->item(i)->text().left(50).trimmed();
        EXPECT_EQ(action->ChkFieldsList->currentRow(), 0);
        EXPECT_TRUE(action->ActionDescription->toPlainText().startsWith("Data Type Has been changed for \""));
        QTest::mouseClick(action->SBtnUnselectAll, Qt::LeftButton);
        QTest::mouseClick(action->BitBtn1, Qt::LeftButton);
    });
    ASSERT_TRUE(w->SaveDocument());
    EXPECT_EQ(shown, (QStringList{qty->Name, rate->Name}));
    EXPECT_EQ(qty->DataType, "Character");
    EXPECT_EQ(rate->DataWidth, 10);
    EXPECT_EQ(Column("select Type from [PARAMETERS] order by Name"), (QStringList{"C", "C"}));
    EXPECT_EQ(Column("select Width from [PARAMETERS] order by Name"), (QStringList{"10", "10"}));

    // Nothing is left to confirm: the next save shows no dialog.
    ASSERT_TRUE(w->SaveDocument());

    // A ticked change goes through.
    rate->DataWidth = 30;
    Modal([](QWidget *modal) {
        auto *action = qobject_cast<TFrmAction *>(modal);
        ASSERT_NE(action, nullptr);
        ASSERT_EQ(action->ChkFieldsList->count(), 1);
        QTest::mouseClick(action->BitBtn1, Qt::LeftButton);
    });
    ASSERT_TRUE(w->SaveDocument());
    EXPECT_EQ(Column("select Width from [PARAMETERS] where Name = '" + rate->Name + "'"), QStringList{"30"});
}

TEST_F(DesignerWindowTest, AShippedDocumentIsNotSaved)
{
    TfrmEDocDesigner *w = NewDocument();
    w->Document.System = true;
    dialogs.answer(mrOk);
    EXPECT_FALSE(w->SaveDocument());
    EXPECT_EQ(dialogs.texts(), QStringList{"You can not save this Document."});
    EXPECT_TRUE(Column("select Transid from TRANSDEFMASTER").isEmpty());
    EXPECT_TRUE(Column("select Caption from KORVEXFUNCTIONS where KorvexFunctionsId <> 7").isEmpty());
}

TEST_F(DesignerWindowTest, AFailedSaveShowsTheWritersMessagesAndWritesNothing)
{
    Exec("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) values (1, 'Taken', 'Other')");
    TfrmEDocDesigner *w = NewDocument();
    AddField(w, AddFrame(w), QPoint(20, 20));
    w->Document.TRANSID = "Taken";
    QString messages;
    Modal([&](QWidget *modal) {
        auto *message = qobject_cast<TFrmMessage *>(modal);
        ASSERT_NE(message, nullptr);
        messages = message->MessageList->toPlainText();
        QTest::mouseClick(message->Button1, Qt::LeftButton);
    });
    EXPECT_FALSE(w->SaveDocument());
    EXPECT_TRUE(messages.contains("Unique Constraint Vialated.\nTransid , TransDesc should be unique.")) << messages.toStdString();
    EXPECT_EQ(Column("select TransDesc from TRANSDEFMASTER"), QStringList{"Other"});
    EXPECT_TRUE(Column("select Name from [PARAMETERS]").isEmpty());
    EXPECT_TRUE(w->isVisible());

    // The window stays usable: with a free id the same document saves.
    w->Document.TRANSID = "Free";
    EXPECT_TRUE(w->SaveDocument());
    EXPECT_EQ(Column("select Transid from TRANSDEFMASTER order by Transid"), (QStringList{"Free", "Taken"}));
}

TEST_F(DesignerWindowTest, TheCloseQuestion)
{
    TfrmEDocDesigner *w = NewDocument();
    TDesignerFrame *frame = AddFrame(w);
    TDesignerField *field = AddField(w, frame, QPoint(20, 20));
    ASSERT_TRUE(w->SaveDocument());
    w->Surface().SelectControl(field);
    dialogs.answer(mrYes);
    w->Surface().DeleteSelection();
    ASSERT_EQ(w->RemovedFields, QList<TDesignerField *>{field});

    // Cancel keeps the window.
    dialogs.answer(mrCancel);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(dialogs.texts().last(), "Do you want to save Document?");
    EXPECT_TRUE(w->isVisible());

    // Yes with a failing save (no menu folder) keeps the window and the removal list.
    w->Document.FOLDER.clear();
    dialogs.answer(mrYes);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(dialogs.texts().last(), "No ParentFolder has been Selected");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->RemovedFields, QList<TDesignerField *>{field});
    EXPECT_EQ(closedReports, 0);
    EXPECT_EQ(inspector.Releases, 0);

    // No closes without saving: the stored field stays, the editor state is reset, the window frees itself.
    dialogs.answer(mrNo);
    QPointer<TfrmEDocDesigner> guard(w);
    EXPECT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(closedReports, 1);
    EXPECT_EQ(inspector.Releases, 1);
    EXPECT_EQ(Column("select Name from [PARAMETERS]").size(), 1);
}

TEST_F(DesignerWindowTest, YesSavesAndCopyToModeAsksNothing)
{
    TfrmEDocDesigner *w = NewDocument();
    AddField(w, AddFrame(w), QPoint(20, 20));
    dialogs.answer(mrYes);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(Column("select Transid from TRANSDEFMASTER"), QStringList{"Doc1"});

    TfrmEDocDesigner *copy = NewDocument();
    copy->CopyToMode = true;
    const int before = int(dialogs.texts().size());
    EXPECT_TRUE(copy->close());
    EXPECT_EQ(dialogs.texts().size(), before);
    EXPECT_EQ(closedReports, 2);
}

TEST_F(DesignerWindowTest, KeysOfTheWindowAndOfTheMainWindow)
{
    TfrmEDocDesigner *w = NewDocument();
    TDesignerFrame *frame = AddFrame(w);
    TDesignerField *field = AddField(w, frame, QPoint(20, 20));
    inspector.Pick(field);
    ASSERT_EQ(w->Surface().Selection, QList<DesignObject *>{field});
    const QRect at = field->Bounds;

    // From the main window only F11 and F12 count.
    w->FormKeyDown(&mainWindow, Qt::Key_Delete, {});
    w->FormKeyDown(&mainWindow, Qt::Key_Right, Qt::ControlModifier);
    w->FormKeyPress(&mainWindow, u'x');
    EXPECT_EQ(field->Bounds, at);
    EXPECT_TRUE(w->Surface().AllObjects.contains(field));
    EXPECT_EQ(inspector.Typed, "");
    w->FormKeyDown(&mainWindow, Qt::Key_F11, {});
    EXPECT_EQ(inspector.Shows, 1);
    w->hide();
    w->FormKeyDown(&mainWindow, Qt::Key_F12, {});
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));

    // Keys typed into the window reach the surface once each, whichever control has the focus.
    w->pnlTop->setFocus();
    QTest::keyClick(w, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(field->Bounds, at.translated(1, 0));
    QTest::keyClick(w->Surface().FocusBox, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(field->Bounds, at.translated(2, 0));
    QTest::keyClick(w, Qt::Key_A);
    EXPECT_EQ(inspector.Typed, "a");
    QTest::keyClick(w, Qt::Key_F11);
    EXPECT_EQ(inspector.Shows, 2);
    const int refreshes = inspector.Refreshes;
    dialogs.answer(mrYes);
    QTest::keyClick(w, Qt::Key_Delete);
    EXPECT_FALSE(w->Surface().AllObjects.contains(field));
    EXPECT_GT(inspector.Refreshes, refreshes);
}

// What a new designer sees: a field's caption label beside it where there is room, above it where the place on
// its left would leave the container or cover a neighbour; a look-up field's drop-down arrow; the save reported.
TEST_F(DesignerWindowTest, CaptionsArrowsAndTheSaveAsANewDesignerSeesThem)
{
    TfrmEDocDesigner *w = NewDocument();
    TDesignerFrame *frame = AddFrame(w);
    TDesignerField *wide = AddField(w, frame, QPoint(150, 40));
    TDesignerField *atEdge = AddField(w, frame, QPoint(10, 100));
    TDesignerField *beside = AddField(w, frame, QPoint(300, 40));
    ASSERT_TRUE(wide && atEdge && beside);
    EXPECT_EQ(wide->Label->Bounds.topLeft(), QPoint(150 - 100 - 4, 40 + 3));
    for (TDesignerField *f : {atEdge, beside}) {
        EXPECT_EQ(f->Label->Bounds.bottom() + 3, f->Bounds.top()) << f->Name.toStdString();
        EXPECT_EQ(f->Label->Bounds.left(), f->Bounds.left());
        for (DesignObject *o : w->Surface().AllObjects)
            if (o != f->Label && o->Parent == frame)
                EXPECT_FALSE(o->Bounds.intersects(f->Label->Bounds)) << f->Label->Name.toStdString() << " covers " << o->Name.toStdString();
    }
    auto *mark = w->Surface().ViewOf(wide)->findChild<QLabel *>("ListMark");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->text(), QString(QChar(0x25BC)));

    dialogs.clear();
    QTest::keyClick(w->Surface().FocusBox, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs.texts(), QStringList{"Document " + w->Document.TRANSID + " Saved Successfully"});
}
