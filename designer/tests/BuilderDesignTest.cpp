// A project as this system creates it, with no terminology words, designed through the main window's tools and
// the visual designer: a data container and a field placed, saved, and the document opened again.
#include "BuilderFixture.h"

#include "designer/DesignObjects.h"
#include "designer/ui/DesignServices.h"
#include "designer/ui/DesignerEditors.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/uEDocDesigner.h"
#include "designer/ui/uMainForm.h"
#include "designer/ui/uOpen.h"

#include <QTimer>
#include <QToolButton>

namespace {

// Takes a document through its whole life by way of the main window: created, given a container
// and a field with the mouse, saved, and loaded into a second editor. The base fixture supplies
// the project and the login; this class adds the two services that the main window calls, the pick
// list and the editor factory, and one menu folder row. The services are shared by the whole
// process, so they are cleared after each test.
class BuilderDesignTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        // Comes first because it creates the project file that the insert below writes to.
        BuilderFixture::SetUp();
        BuilderServices().PickFromList = PickFromOpenList;
        BuilderServices().CreateVisualDesigner = CreateVisualDesignerEditor;
        // Row 7 is the folder that the test later assigns to the document's FOLDER.
        Exec(m_file, QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, CTreeOrder) "
                                    "VALUES (7, 0, 'Sales', 'F', 'AB')"));
    }

    void TearDown() override
    {
        // Deletes the windows while the services are still set; only then are they cleared for the
        // next test.
        BuilderFixture::TearDown();
        BuilderServices() = {};
    }

    void Click(const char *tool) { QTest::mouseClick(child<QToolButton>(m_builder, tool), Qt::LeftButton); }

    // Finds the first visible editor among the top-level windows, or null; hidden editors are
    // passed over.
    TfrmEDocDesigner *Designer() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfrmEDocDesigner *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    // Set by SignInBuilder; the base fixture's TearDown deletes the window.
    TfrmBuilder *m_builder = nullptr;
};

} // namespace

TEST_F(BuilderDesignTest, AProjectWithoutTerminologyIsDesignedSavedAndOpenedAgain)
{
    SignInBuilder(m_builder);

    Click("tbnNew");
    TfrmEDocDesigner *w = Designer();
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join("\n").toStdString();
    EXPECT_EQ(w->Document.TRANSID, "TStr1");
    Click("tbnFrame");
    QTest::mouseClick(w->Splitter->PanelWidget(w->Document.Layout.Panels.front().get()), Qt::LeftButton, {}, QPoint(5, 5));
    TSelection &s = w->Surface();
    ASSERT_EQ(s.DataContainers.size(), 1) << m_dialogs.texts().join("\n").toStdString();
    TDesignerFrame *frame = s.DataContainers.first();
    EXPECT_EQ(frame->Name, "DC1");
    Click("tbnField1");
    QWidget *view = s.ViewOf(frame);
    // The field is placed by a short drag on the container's view, after its tool was chosen.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(150, 30));
    QTest::mouseMove(view, QPoint(160, 40));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(160, 40));
    QStringList fields;
    for (DesignObject *o : s.AllObjects)
        if (o->Kind() == DesignKind::Field)
            fields << o->Name;
    EXPECT_EQ(fields, QStringList{"InputField1"});

    // The menu folder is chosen in the object inspector, which this program does not hold yet.
    w->Document.FOLDER = "7";
    // Drops earlier messages, so that the comparison after saving sees the save message alone.
    m_dialogs.clear();
    Click("tbnSave");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"TStruct TStr1 Saved Successfully"});

    m_dialogs.answer(mrNo);
    // Queued before the click, because the open list is modal: the timer fires inside its event
    // loop, while Click is still waiting.
    QTimer::singleShot(0, [] {
        auto *list = qobject_cast<TfrmOpen *>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        QTest::keyClicks(list->edtFind, QStringLiteral("TStructDesc"));
        QTest::mouseClick(list->btnOK, Qt::LeftButton);
    });
    Click("tbnOpenTStructD");
    // The first editor may still be showing, so the wait lasts until a different one is found.
    ASSERT_TRUE(Until([&] { return Designer() && Designer() != w; }));
    TfrmEDocDesigner *again = Designer();
    EXPECT_EQ(again->Document.TRANSID, "TStr1");
    QStringList shape;
    for (DesignObject *o : again->Surface().AllObjects)
        if (o->Kind() == DesignKind::Field || o->Kind() == DesignKind::Label)
            shape << KindWord(o->Kind()) + " " + o->Name + " in " + (o->Parent ? o->Parent->Name : QStringLiteral("-"));
    // Sorted because the order in which objects are loaded is not what is checked, only their
    // kinds, names and parents.
    shape.sort();
    EXPECT_EQ(shape, (QStringList{"InputField InputField1 in DC1", "Label Label1 in DC1"}));
    ASSERT_EQ(again->Surface().DataContainers.size(), 1);
    EXPECT_EQ(again->Surface().DataContainers.first()->Name, "DC1");
}
