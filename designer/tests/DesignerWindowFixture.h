/*
 * Drives a designer window with simulated mouse input and records what the window asks of its
 * inspector. SetUp prepares the globals, the database and the working folder first, because the
 * window and its helpers depend on them; a test then usually calls NewDocument, AddFrame and
 * AddField in that order. A timer keeps firing inside the event loop of a modal window and takes
 * the queued steps from the front, so a step has to be queued before the action that opens its
 * window. TearDown fails the test if steps are left over, then deletes the windows and restores
 * the shared state.
 */
#pragma once
// The visual designer window on a company made by the system's own code: the connection "FormwrightDB", BIN as
// the working folder, a fixed clock that moves at each reading, a menu folder for documents, the designer's words,
// scripted dialogs and a recording inspector. Modal windows are run by the steps queued in Modal(); any other
// modal window fails the test and is closed.
#include "designer/DesignObjects.h"
#include "designer/DesignerKeys.h"
#include "designer/Terminology.h"
#include "designer/ui/NewDocumentNames.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/uEDocDesigner.h"
#include "platform/Clock.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

// Counts calls instead of showing anything. One inspector serves every window of a test and
// nothing resets the counters, so compare differences when a test opens more than one window.
class RecordingInspector : public NewDocumentNames
{
public:
    using NewDocumentNames::NewDocumentNames;

    int Refreshes = 0;
    QString Typed;
    int Shows = 0;
    int Releases = 0;
    int MatchFormPreparations = 0;
    QRect Placed;
    bool Attached = false;

    // The base class is called first so that Pick can work through m_links. Attached becomes true
    // only if all nine links are set; a single empty one leaves it false.
    void AttachDesigner(const DesignSurfaceLinks &links) override
    {
        NewDocumentNames::AttachDesigner(links);
        Attached = links.AllObjects && links.Selection && links.DataContainers && links.UsedNames && links.Evaluator
                   && links.Document && links.DesignerWindow && links.SelectObject && links.BeforePageChange;
    }
    void RefreshSelection() override { ++Refreshes; }
    void StartTyping(QChar c) override { Typed += c; }
    void PrepareMatchForms() override { ++MatchFormPreparations; }
    // A constant width lets a test work out the expected geometry exactly.
    int InspectorWidth() const override { return 200; }
    void PlaceInspector(const QRect &geometry) override { Placed = geometry; }
    void ShowInspector() override { ++Shows; }
    void Release() override
    {
        ++Releases;
        NewDocumentNames::Release();
    }
    // The object picker of the inspector, as a user would use it.
    void Pick(DesignObject *object) { m_links.SelectObject(object); }
};

class DesignerWindowTest : public ::testing::Test
{
protected:
    // The window, the inspector and the SQL helpers all reach the company database through this
    // one name.
    static inline const QString Db = QStringLiteral("FormwrightDB");

    void SetUp() override
    {
        Clock::setFixed(QDateTime(QDate(2026, 6, 2), QTime(14, 0)));
        // The key generator waits until the clock gives a different key, so a clock that stood
        // still would hang the second key made in a test.
        Clock::setReadingHook([] { Clock::advance(1); });
        LastKey = 0;
        // These words are globals and must be set before a window is used; AddFrame and AddField
        // also pick their tools by them.
        TermEDoc = "Document";
        TermEDocName = "Doc";
        TermEDocDesc = "Document ";
        TermField = "Field";
        TermLabel = "Label";
        TermFrame = "DataContainer";
        TermButton = "Button";
        TermFillGrid = "FillGrid";
        TermMatchForm = "GroupMap";
        TermLED = "GeneratorMap";
        TermUpdateDetails = "MasterDetail";
        dialogs.installAsService();
        // Exec below goes through this connection, so it has to be open before the menu folder is
        // inserted.
        db = inst.Connect(Db, inst.CreateCompany(QStringLiteral("ACME")));
        savedCwd = QDir::currentPath();
        QDir::setCurrent(inst.BinPath());
        Exec("insert into KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, CTreeOrder) "
             "values (7, 0, 'Sales', 'F', 'AB')");
        mainWindow.resize(800, 73);
        QObject::connect(&modalGuard, &QTimer::timeout, [this] { RunModalStep(); });
        modalGuard.start(10);
    }

    void TearDown() override
    {
        // The guard stops first, so that no step can run on a window that is being deleted.
        modalGuard.stop();
        // A step left over means that an expected modal window never appeared.
        EXPECT_TRUE(modalSteps.empty()) << modalSteps.size() << " modal steps not run";
        // A window that has already been destroyed leaves a null QPointer here, and deleting null
        // does nothing.
        for (QPointer<TfrmEDocDesigner> &w : windows)
            delete w.data();
        QDir::setCurrent(savedCwd);
        Clock::reset();
        for (QString *term : {&TermEDoc, &TermEDocName, &TermEDocDesc, &TermField, &TermLabel, &TermFrame,
                              &TermButton, &TermFillGrid, &TermMatchForm, &TermLED, &TermUpdateDetails})
            term->clear();
    }

    // A new designer window, shown active, with a new document whose menu folder is set.
    TfrmEDocDesigner *NewWindow()
    {
        auto *w = new TfrmEDocDesigner(&inspector, Db, &owner);
        windows << w;
        w->MainWindow = &mainWindow;
        arrowTool.setCheckable(true);
        buttonTool.setCheckable(true);
        w->SetTools(&arrowTool, &buttonTool);
        w->OnClosed = [this] { ++closedReports; };
        return w;
    }

    TfrmEDocDesigner *NewDocument()
    {
        TfrmEDocDesigner *w = NewWindow();
        w->StartNewDocument();
        // This is the KorvexFunctionsId of the 'Sales' row that SetUp inserts.
        w->Document.FOLDER = "7";
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // Runs f on the next modal window.
    void Modal(std::function<void(QWidget *)> f) { modalSteps.push_back(std::move(f)); }

    // Runs at each timer tick and does nothing unless a modal window is active. While a step runs,
    // running blocks further ticks, so a second modal window opened by that step does not use up
    // the next step; the step must handle it itself.
    void RunModalStep()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || running)
            return;
        running = true;
        if (modalSteps.empty()) {
            ADD_FAILURE() << "unexpected modal window " << modal->objectName().toStdString();
        } else {
            // The step leaves the queue before it runs, so it is used once and may itself queue
            // more steps.
            auto step = std::move(modalSteps.front());
            modalSteps.pop_front();
            step(modal);
        }
        // A dialog the step left open is rejected, otherwise its event loop would hold up the
        // test. The step may close the window but must not delete it, as the pointer is used again
        // here.
        if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible())
            dialog->reject();
        running = false;
    }

    // A data container placed in the first split panel, and a field dragged out in it.
    TDesignerFrame *AddFrame(TfrmEDocDesigner *w)
    {
        TSelection &s = w->Surface();
        s.Tool = TTool{TermFrame, 0, 0, false, nullptr};
        QWidget *panel = w->Splitter->PanelWidget(w->Document.Layout.Panels.front().get());
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
        // Gives the last container on the surface, and null only if there is none at all.
        return s.DataContainers.isEmpty() ? nullptr : s.DataContainers.last();
    }

    TDesignerField *AddField(TfrmEDocDesigner *w, TDesignerFrame *frame, QPoint at)
    {
        TSelection &s = w->Surface();
        s.Tool = TTool{TermField, 100, 21, false, nullptr};
        QWidget *view = s.ViewOf(frame);
        // The count from before the drag tells whether an object was added; if not, the result is
        // null. The cast is unchecked and relies on the field tool having made the last object.
        const qsizetype before = s.AllObjects.size();
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        QTest::mouseMove(view, at + QPoint(5, 5));
        QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(5, 5));
        return s.AllObjects.size() > before ? static_cast<TDesignerField *>(s.AllObjects.last()) : nullptr;
    }

    void Exec(const QString &sql)
    {
        TQuery q(nullptr, Db);
        q.SetSQL(sql);
        q.ExecSQL();
    }

    // Returns the first column of every row in result order, and an empty list if there are no
    // rows.
    QStringList Column(const QString &sql)
    {
        TQuery q(nullptr, Db);
        q.SetSQL(sql);
        q.Open();
        QStringList values;
        for (; !q.Eof(); q.Next())
            values << q.Fields(0).AsString();
        return values;
    }

    // Members are destroyed in reverse order, so the connection in db goes before the installation
    // whose company file it uses.
    TestInstallation inst;
    ScriptedDialogs dialogs;
    std::unique_ptr<TDatabase> db;
    QString savedCwd;
    QObject owner;
    QWidget mainWindow;
    QToolButton arrowTool;
    QToolButton buttonTool;
    RecordingInspector inspector{Db};
    QList<QPointer<TfrmEDocDesigner>> windows;
    int closedReports = 0;
    QTimer modalGuard;
    std::deque<std::function<void(QWidget *)>> modalSteps;
    bool running = false;
};
