/*
 * Gives tests a working TSelection that they operate as a user would, with mouse and key events
 * sent to real widgets. SetUp wires the surface to its window, tool bar, splitter and document,
 * and the helpers then choose a tool, drag or click on a view and read the new object back from
 * the surface's own lists. FramedSurface goes one step further and starts with a container in
 * place. Terminology, clock and key state are global, so they are set before each test, and
 * TearDown resets the clock and clears the words.
 */
#pragma once
// A design surface as the designer window sets it up: a window with the document's tool bar on top, the screen-area
// layout below it, a hidden recycle panel and the two deleted-object lists, shown in an active window.
#include "designer/DesignObjects.h"
#include "designer/DesignerKeys.h"
#include "designer/Terminology.h"
#include "designer/ui/DesignView.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/THandle.h"
#include "designer/ui/TSelection.h"
#include "platform/Clock.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

class SurfaceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LastKey = 0;
        KeyBatchMode = false;
        Clock::setFixed(QDateTime(QDate(2026, 6, 2), QTime(14, 0)));
        // Moves the clock on with each reading, so that successive readings differ and yet come
        // out the same in every run.
        Clock::setReadingHook([] { Clock::advance(1); });
        // The helpers choose a tool by these words, so they have to be filled in, and differ from
        // each other, before any tool is chosen.
        TermField = "Field";
        TermLabel = "Label";
        TermFrame = "DataContainer";
        TermButton = "Button";
        TermFillGrid = "FillGrid";
        TermMatchForm = "GroupMap";
        TermLED = "GeneratorMap";
        TermUpdateDetails = "MasterDetail";
        dialogs.installAsService();

        window.setObjectName("TfrmDesigner");
        // The extra 30 rows hold the tool bar, so the document panel below it keeps the full
        // DocSize: 200 rows starting at 30 in a window of 230.
        window.resize(DocSize.width(), DocSize.height() + 30);
        toolBarView = new QFrame(&window);
        toolBarView->setObjectName("ToolBar");
        toolBarView->setGeometry(0, 0, DocSize.width(), 30);
        docPanel = new QWidget(&window);
        docPanel->setObjectName("DocPanel");
        docPanel->setGeometry(0, 30, DocSize.width(), DocSize.height());
        recycle = new QWidget(&window);
        recycle->setObjectName("pnlRecycleBin");
        recycle->hide();

        surface.AttachSurface(&window);
        surface.RecyclePanel = recycle;
        surface.DeletedFields = &deletedFields;
        surface.DeletedGroupMaps = &deletedGroupMaps;
        surface.HookToolBar(&toolBar, toolBarView);
        splitter = new TEdocSplitter(doc.Layout, docPanel);
        surface.SetSplitter(splitter);
        surface.SetDocument(&doc, docPanel);
        // Set after the wiring, so selection changes announced by the calls above are not counted.
        surface.OnSelectionChanged = [this] { ++notifications; };
        window.show();
        window.activateWindow();
        // Key events and focus depend on an active window, so the test does not start until there
        // is one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void TearDown() override
    {
        Clock::reset();
        // googletest runs TearDown even when SetUp failed, so the words are cleared in that case
        // too.
        for (QString *term : {&TermField, &TermLabel, &TermFrame, &TermButton, &TermFillGrid, &TermMatchForm, &TermLED,
                              &TermUpdateDetails})
            term->clear();
    }

    void Choose(const QString &word, int width, int height, bool fixed)
    {
        surface.Tool = TTool{word, width, height, fixed, nullptr};
    }

    QWidget *View(DesignObject *o) { return surface.ViewOf(o); }
    DesignView *DView(DesignObject *o) { return surface.DesignViewOf(o); }

    // Drags the rubber band out on a container view from one corner to the other; the object placed, if any.
    DesignObject *DragOut(QWidget *on, QPoint from, QPoint to)
    {
        // A new object is recognised by the list having grown, and is then its last entry. A drag
        // that places nothing returns nullptr. Both points are in the coordinates of the widget
        // dragged on.
        const qsizetype before = surface.AllObjects.size();
        QTest::mousePress(on, Qt::LeftButton, {}, from);
        QTest::mouseMove(on, to);
        QTest::mouseRelease(on, Qt::LeftButton, {}, to);
        return surface.AllObjects.size() > before ? surface.AllObjects.last() : nullptr;
    }

    // A data container placed by a click into the root split panel with the container tool.
    TDesignerFrame *AddFrame()
    {
        Choose(TermFrame, 0, 0, false);
        // Needs a root panel, since front() on an empty list is undefined: CreateRootPanel has to
        // be called first.
        QWidget *panel = splitter->PanelWidget(doc.Layout.Panels.front().get());
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
        return surface.DataContainers.isEmpty() ? nullptr : surface.DataContainers.last();
    }

    TDesignerField *PlaceField(TDesignerFrame *frame, QPoint at)
    {
        Choose(TermField, 100, 21, false);
        // The cast is not checked at run time; it holds because the tool chosen just before places
        // fields.
        return static_cast<TDesignerField *>(DragOut(View(frame), at, at + QPoint(5, 5)));
    }

    TDesignerLabel *PlaceLabel(TDesignerFrame *frame, QRect r)
    {
        Choose(TermLabel, 10, 10, false);
        auto *label = static_cast<TDesignerLabel *>(DragOut(View(frame), r.topLeft(), r.topLeft() + QPoint(5, 5)));
        // The short drag just creates the label. The exact rectangle is then set on the object,
        // and SyncView carries it over to the widget, which would otherwise keep its old place.
        label->SetBounds(r);
        surface.SyncView(label);
        return label;
    }

    TDesignerButton *PlaceButtonOnBar()
    {
        Choose(TermButton, 65, 20, false);
        return static_cast<TDesignerButton *>(DragOut(toolBarView, QPoint(300, 5), QPoint(302, 7)));
    }

    void ShiftClick(DesignObject *o)
    {
        QTest::mouseClick(View(o), Qt::LeftButton, Qt::ShiftModifier, QPoint(2, 2));
    }

    void Click(DesignObject *o)
    {
        QTest::mouseClick(View(o), Qt::LeftButton, {}, QPoint(2, 2));
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys go to the surface's focus box and not to the view of the selected object.
        QTest::keyClick(surface.FocusBox, Qt::Key(key), modifiers);
    }

    // Runs the function on the modal dialog once it is shown.
    template<typename F>
    void OnModal(F f)
    {
        // Has to be called before the step that opens the dialog, because that step blocks until
        // the dialog closes. The timer then fires inside the dialog's own event loop. f is
        // captured by value, as this function has returned by that time; what f itself refers to
        // must still exist.
        QTimer::singleShot(0, [f] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal) {
                ADD_FAILURE() << "no modal dialog";
                return;
            }
            f(modal);
            // A failed step must not leave the dialog waiting for ever.
            if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible())
                dialog->reject();
        });
    }

    // Read in SetUp, so a derived fixture that wants another size has to set it before calling the
    // base SetUp.
    QSize DocSize{400, 200};
    ScriptedDialogs dialogs;
    TDesignerEDoc doc;
    TDesignerToolBar toolBar{true};
    QList<TDesignerField *> deletedFields;
    QList<TDesignerMatchForm *> deletedGroupMaps;
    QWidget window;
    QFrame *toolBarView = nullptr;
    QWidget *docPanel = nullptr;
    QWidget *recycle = nullptr;
    TEdocSplitter *splitter = nullptr;
    // Declared after the window, the document and the deleted-object lists, so it is destroyed
    // before the things it points to.
    TSelection surface;
    int notifications = 0;
};

// The surface with its root split panel and one data container placed in it.
class FramedSurface : public SurfaceFixture
{
protected:
    void SetUp() override
    {
        SurfaceFixture::SetUp();
        // The root panel comes before AddFrame, which clicks into it. It is made here and not in
        // the base, so tests on SurfaceFixture can begin with a layout that has no root panel yet.
        splitter->CreateRootPanel();
        frame = AddFrame();
        ASSERT_NE(frame, nullptr);
    }

    TDesignerFrame *frame = nullptr;
};
