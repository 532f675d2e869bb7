// Designs a new document in the visual designer with the Object Inspector beside it: places a data container and a
// field with the tools, clicks the document's box and picks its menu folder in the inspector, clicks the Save button
// designed on the document (which selects it and saves nothing), then saves with the main tool bar's Save.
#include "designer/tests/BuilderFixture.h"
#include "inspector/tests/DesignSurfaceSteps.h"

#include "designer/DesignObjects.h"
#include "designer/ui/DesignServices.h"
#include "designer/ui/DesignerEditors.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/uEDocDesigner.h"
#include "designer/ui/uMainForm.h"
#include "inspector/uProperties.h"
#include "testing/BoundSql.h"
#include "testing/DataModuleSession.h"

#include <QComboBox>
#include <QTableWidget>
#include <QToolButton>

namespace {

class VisualDesignerRoad : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        TBuilderServices &services = BuilderServices();
        services.PickFromList = PickFromOpenList;
        services.CreateInspector = CreateInspector;
        services.CreateVisualDesigner = CreateVisualDesignerEditor;
        Exec(m_file, QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, TreeOrder, CTreeOrder) "
                                    "VALUES (7, 0, 'Purchase', 'F', 'AB', 'AB')"));
    }
    void TearDown() override
    {
        BuilderFixture::TearDown();
        BuilderServices() = {};
    }

    void Click(const char *tool) { QTest::mouseClick(child<QToolButton>(m_builder, tool), Qt::LeftButton); }

    TfrmBuilder *m_builder = nullptr;
};

} // namespace

TEST_F(VisualDesignerRoad, TheDocumentsFolderIsChosenInTheInspectorAndTheDocumentSaves)
{
    SignInBuilder(m_builder);
    Click("tbnNew");
    auto *w = VisibleTopLevel<TfrmEDocDesigner>();
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join("\n").toStdString();
    auto *p = VisibleTopLevel<TfrmProperties>();
    ASSERT_NE(p, nullptr);
    PlaceContainerAndField(*m_builder, *w);
    ASSERT_FALSE(HasFatalFailure());
    TSelection &s = w->Surface();

    // The document's box: the inspector shows the document, and its folder is picked from the row's list.
    ClickDocumentBox(*w);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(p->GetPropertyValue(QStringLiteral("TRANSID")), w->Document.TRANSID);
    p->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p));
    const int row = p->FindPropertyRow(QStringLiteral("FOLDER"));
    ASSERT_GE(row, 0);
    p->sgdProperties->scrollToItem(p->sgdProperties->item(row, 0));
    QTest::mouseClick(p->sgdProperties->viewport(), Qt::LeftButton, {},
                      p->sgdProperties->visualItemRect(p->sgdProperties->item(row, 0)).center());
    ASSERT_FALSE(p->cmbList->isHidden());
    ASSERT_GE(p->cmbList->findText(QStringLiteral("Purchase"), Qt::MatchEndsWith), 0);
    QTest::keyClick(p->cmbList, Qt::Key_Home);
    while (p->cmbList->currentText().trimmed() != QLatin1String("Purchase") && p->cmbList->currentIndex() < p->cmbList->count() - 1)
        QTest::keyClick(p->cmbList, Qt::Key_Down);
    EXPECT_EQ(w->Document.FOLDER, "7");

    // The document's own Save on its tool bar is a design object: a click selects it and the inspector shows it; it
    // saves nothing and opens no empty drop-down bar over the document. The main tool bar's Save is the one that saves.
    TDesignerButton *designedSave = nullptr;
    for (DesignObject *o : s.AllObjects)
        if (o->Kind() == DesignKind::Button && static_cast<TDesignerButton *>(o)->ControlName == "btnSave")
            designedSave = static_cast<TDesignerButton *>(o);
    ASSERT_NE(designedSave, nullptr);
    m_dialogs.clear();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(s.ViewOf(designedSave), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(s.Selection, QList<DesignObject *>{designedSave});
    EXPECT_EQ(p->GetPropertyValue(QStringLiteral("CAPTION")), "&Save");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join("\n").toStdString();
    ASSERT_NE(designedSave->DropDownBar, nullptr);
    EXPECT_FALSE(s.ViewOf(designedSave->DropDownBar)->isVisible()) << "an empty grey box left over the document";

    m_dialogs.clear();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Click("tbnSave");
    EXPECT_EQ(m_dialogs.texts(), QStringList{"TStruct " + w->Document.TRANSID + " Saved Successfully"});
    auto db = m_inst.Connect(QStringLiteral("RoadRead"), m_file);
    EXPECT_EQ(BoundTexts(QStringLiteral("RoadRead"), QStringLiteral("SELECT ParentId FROM KORVEXFUNCTIONS WHERE Transid = :t AND NodeType = 'E'"),
                         {{QStringLiteral("t"), w->Document.TRANSID}}),
              QStringList{"7"});
    db->Close();
}
