#pragma once
// The Object Inspector on a company holding the "Sales Docket" document of testing/docs, with the catalogue the
// template seeds: the real inspector window, attached to the visual designer that has the document open, and
// scripted dialogs. Objects are selected by clicks on the design surface; rows are changed by keys and clicks.
#include "designer/DesignObjects.h"
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"
#include "designer/Terminology.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/uEDocDesigner.h"
#include "inspector/uProperties.h"
#include "platform/ScriptedDialogs.h"
#include "testing/BoundSql.h"
#include "testing/DropDownPick.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

class InspectorTest : public ::testing::Test
{
protected:
    static inline const QString Db = DocumentTypeFixture::DatabaseName;

    void SetUp() override
    {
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
        TermNormalForm = "Normal";
        TermDynamicForm = "DynamicForm";
        TermSubForm = "SubForm";
        TermApproval = "Approval";
        TermSearch = "Search";
        TermCopyFrom = "CopyFrom";
        dialogs.installAsService();
        fx = std::make_unique<DocumentTypeFixture>();
        fx->Install();
        propertyBox = new QAction(QStringLiteral("Property Box"), &mainWindow);
        propertyBox->setObjectName(QStringLiteral("mnuViewPropertyBox"));
        propertyBox->setCheckable(true);
        propertyBox->setChecked(true);
    }

    void TearDown() override
    {
        delete designer.data();
        inspector.reset();
        fx.reset();
        for (QString *term : {&TermEDoc, &TermEDocName, &TermEDocDesc, &TermField, &TermLabel, &TermFrame,
                              &TermButton, &TermFillGrid, &TermMatchForm, &TermLED, &TermUpdateDetails,
                              &TermNormalForm, &TermDynamicForm, &TermSubForm, &TermApproval, &TermSearch,
                              &TermCopyFrom})
            term->clear();
    }

    // The inspector as the main window makes it for an editor, shown.
    TfrmProperties &Inspector(const QString &mode = QStringLiteral("DESIGNER"))
    {
        inspector = std::make_unique<TfrmProperties>(&mainWindow);
        inspector->OpenLookupQueries(Db);
        inspector->SetEditorKind(mode);
        inspector->SetInspectorVisible(true);
        return *inspector;
    }

    // The inspector and the visual designer with "SD" open, attached to each other.
    TfrmProperties &OpenDesigner()
    {
        TfrmProperties &p = Inspector();
        designer = new TfrmEDocDesigner(&p, Db, &owner);
        EXPECT_TRUE(designer->OpenDocument(DocumentTypeFixture::TransId));
        return p;
    }

    TSelection &Surface() { return designer->Surface(); }

    // The IView designer's lists handed to the inspector, with the hooks links carries.
    void AttachIView(QList<TReportComponent *> &selection, QList<TReportComponent *> &all, TReport &report,
                     ReportDesignerLinks links = {})
    {
        links.Selection = &selection;
        links.AllObjects = &all;
        links.Report = &report;
        inspector->AttachReportDesigner(links);
        inspector->RefreshSelection();
    }

    // A statement on the company, as the fixture's rows are added.
    static void Exec(const QString &sql) { ExecBound(Db, sql, {}); }

    DesignObject *Named(const QString &name)
    {
        for (DesignObject *o : Surface().AllObjects)
            if (o->Name == name)
                return o;
        ADD_FAILURE() << "no object " << name.toStdString();
        return nullptr;
    }

    void Click(DesignObject *o, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *view = Surface().ViewOf(o);
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view, Qt::LeftButton, modifiers, QPoint(2, 2));
    }

    // The grid's column of one cell per row.
    QStringList Column(int column)
    {
        QStringList cells;
        for (int row = 0; row < inspector->sgdProperties->rowCount(); ++row)
            cells << inspector->CellText(column, row);
        return cells;
    }
    QString Key() { return inspector->CellText(TfrmProperties::KeyCol, inspector->CurrentRow()); }
    QString Value(const QString &key) { return inspector->GetPropertyValue(key); }

    // A click on the row's caption cell, as the implementer picks a row.
    void ClickRow(const QString &key)
    {
        const int row = inspector->FindPropertyRow(key);
        ASSERT_GE(row, 0) << key.toStdString();
        QTableWidget *grid = inspector->sgdProperties;
        grid->scrollToItem(grid->item(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
        ASSERT_EQ(inspector->CurrentRow(), row);
    }

    // Opens the shown drop-down with a click and clicks the item (the pointer moved onto it first).
    static void Pick(QComboBox *list, const QString &item) { PickFromDropDown(list, item); }

    // A file of that name in the build folder, beside the test program (the fixture's installation is the
    // current folder while a test runs and goes away after it).
    static QString BuildFile(const QString &name)
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(name);
    }

    // The value editor that is shown, by name.
    QString ShownEditor()
    {
        QStringList shown;
        for (QWidget *w : std::initializer_list<QWidget *>{inspector->edtValue, inspector->cmbList, inspector->clrList,
                                                             inspector->DatePicker, inspector->btnLink})
            if (!w->isHidden())
                shown << w->objectName();
        return shown.join(u'+');
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<DocumentTypeFixture> fx;
    QWidget mainWindow;
    QAction *propertyBox = nullptr;
    QObject owner;
    std::unique_ptr<TfrmProperties> inspector;
    QPointer<TfrmEDocDesigner> designer;
};
