// The text interface as a person uses it: the designer signed in on a company of this system, a new document or
// match document started from the main window, rows added with the window's keys and the main window's tools, cells
// typed into, rows deleted, and the grid and the Object Inspector following each other.
#include "TextInterfaceFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QSet>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>

#include <functional>

namespace {

QStringList ButtonsOf(const TfrmKorvexTI &ti)
{
    QStringList buttons;
    for (DesignObject *o : ti.AllObjects)
        if (o->Kind() == DesignKind::Button) {
            auto *b = static_cast<TDesignerButton *>(o);
            buttons << b->ControlName + u' ' + b->CAPTION + u' ' + QString::number(b->Order);
        }
    return buttons;
}

} // namespace

TEST_F(TextInterfaceTest, TheWindowStandsBesideTheInspectorBelowTheMainWindow)
{
    EXPECT_EQ(TextInterfacePlace(QRect(0, 0, 1024, 768), 266, 100), QRect(0, 100, 758, 638));
    EXPECT_EQ(TextInterfacePlace(QRect(0, 0, 1920, 1080), 300, 0), QRect(0, 0, 1620, 1050));
}

TEST_F(TextInterfaceTest, ANewDocumentShowsItsRowAndButtonsAndClosesBackToNothing)
{
    SignIn();
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(m_builder->EditMode, "NEW");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join("\n").toStdString();
    EXPECT_EQ(Row(1), "TStruct|Doc1|TStructDesc1|");
    for (int r = 2; r < ti->Grid->RowCount(); ++r)
        EXPECT_EQ(Row(r), "|||") << r;
    EXPECT_EQ(ti->windowTitle(), "Text Interface            TStructDesc1  ( Doc1 )");
    EXPECT_EQ(ButtonsOf(*ti), (QStringList{"btnNew &New 1", "btnSave &Save 2", "btnPrior &Prior 3", "btnNext Nex&t 4",
                                           "btnDelete &Delete 5", "btnOptions &Options 6", "btnClose &Close 7"}));
    ASSERT_EQ(ti->AllObjects.first()->Kind(), DesignKind::EDoc);
    EXPECT_EQ(ti->AllObjects.first()->Name, "Doc1");
    EXPECT_EQ(ti->Doc.TRANSID, "Doc1");
    // The inspector shows the document row's object.
    EXPECT_EQ(ti->SelectedObjects, QList<DesignObject *>{ti->AllObjects.first()});
    EXPECT_EQ(Inspector().GetPropertyValue("TRANSID"), "Doc1");
    EXPECT_EQ(ti->SaveEntryDoc1->text(), "Save TStruct");
    EXPECT_EQ(ti->mnuNewField->text(), "InputField");

    QPointer<TfrmKorvexTI> window = ti;
    m_dialogs.answer(mrNo);
    ti->mnuClose->trigger();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to save TStruct ?"});
    EXPECT_EQ(m_builder->EditMode, "NOTHING");
    EXPECT_FALSE(child<QAction>(m_builder, "mnuViewPropertyBox")->isChecked());
    EXPECT_TRUE(Until([&] { return window.isNull(); }));
    EXPECT_EQ(m_builder->InspectorWindow(), nullptr);
}

TEST_F(TextInterfaceTest, ANewMatchDocumentHasItsTemplateWhoseSystemRowsStay)
{
    SignIn();
    ASSERT_NE(Start(true), nullptr);
    EXPECT_EQ(Rows(1, 10), (QStringList{"TStruct|Doc1|TStructDesc1|", "DC|DC1|DC1|",
                                        "InputField|GroupNo|GroupNo|", "InputField|GroupOrder|GroupOrder|",
                                        "InputField|MatchDate|MatchDate|", "InputField|ParentDocID|ParentDocID|",
                                        "InputField|DocID|DocID|", "InputField|DocDate|DocDate|",
                                        "InputField|IDField|IDField|", "InputField|ValidateField|ValidateField|"}));
    QStringList fields;
    for (DesignObject *o : ti->AllObjects)
        if (o->Kind() == DesignKind::Field) {
            auto *f = static_cast<TDesignerField *>(o);
            fields << QStringList{f->Name, f->DataType, QString::number(f->DataWidth), f->Expression,
                                  f->System ? "system" : "-", f->Hidden(), f->MATCHFIELDTYPE,
                                  f->Parent ? f->Parent->Name : "none", QString::number(f->ParentFrameNo)}
                          .join(u' ');
        }
    EXPECT_EQ(fields, (QStringList{"GroupNo Numeric 38 Gen_id({},1) system TRUE  DC1 1",
                                   "GroupOrder Numeric 3 1 system TRUE  DC1 1",
                                   "MatchDate Date/Time 10  system TRUE  DC1 1",
                                   "ParentDocID Numeric 38  system TRUE  DC1 1",
                                   "DocID Character 10  - False DocID DC1 1",
                                   "DocDate Date/Time 10  - False DocDate DC1 1",
                                   "IDField Character 10  - False IDField DC1 1",
                                   "ValidateField Numeric 10  - False ValidateField DC1 1"}));
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE(ti->UsedNames.contains("InputField" + QString::number(n), Qt::CaseInsensitive)) << n;
    EXPECT_TRUE(ti->UsedNames.contains("GroupNo"));
    // The Type look-up offers the field word only.
    QStringList kinds;
    for (ti->KindsQuery->First(); !ti->KindsQuery->Eof(); ti->KindsQuery->Next())
        kinds << ti->KindsQuery->Fields(1).AsString();
    EXPECT_EQ(kinds, QStringList{"InputField"});

    // No key changes a system row: names, captions, purpose, Delete; and no row of them is deleted.
    const QStringList before = Rows(1, 10);
    for (int col : {2, 3, 4}) {
        ClickCell(col, 4);
        Type("Xy");
        Key(Qt::Key_Delete);
    }
    ClickCell(2, 7);
    EXPECT_EQ(Rows(1, 10), before);
    const struct
    {
        int row;
        const char *message;
    } refusals[] = {{1, "You can not delete a TGroupMap."},
                    {2, "You can not delete this DC."},
                    {3, "You can not delete a system InputField."},
                    {6, "You can not delete a system InputField."}};
    Messages();
    for (const auto &r : refusals) {
        ClickCell(2, r.row);
        Confirm({r.message});
        Key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(Messages(), QStringList{r.message}) << r.row;
    }
    EXPECT_EQ(Rows(1, 10), before);
    EXPECT_NE(Object("GroupNo"), nullptr);
}

TEST_F(TextInterfaceTest, RowsAreAddedOnlyWhereTheirKindMayStand)
{
    SignIn();
    ASSERT_NE(Start(), nullptr);
    // Each step on the same document, in order: where the cursor is, how the row is added, what follows.
    const struct
    {
        int row;
        std::function<void(TextInterfaceTest &)> add;
        QStringList messages;
        QStringList rows;   // rows 1 to 4 afterwards
    } steps[] = {
        {1, [](TextInterfaceTest &t) { t.Tool("tbnField1"); }, {"Invalid place to selected control. "},
         {"TStruct|Doc1|TStructDesc1|", "|||", "|||", "|||"}},
        {3, [](TextInterfaceTest &t) { t.Tool("tbnField1"); }, {"Without DC you can not add any other control."},
         {"TStruct|Doc1|TStructDesc1|", "|||", "|||", "|||"}},
        {1, [](TextInterfaceTest &t) { t.Key(Qt::Key_R, Qt::ControlModifier); }, {},
         {"TStruct|Doc1|TStructDesc1|", "DC|DC1|DC1|", "|||", "|||"}},
        {1, [](TextInterfaceTest &t) { t.Key(Qt::Key_F, Qt::ControlModifier); }, {"Invalid place to selected control. "},
         {"TStruct|Doc1|TStructDesc1|", "DC|DC1|DC1|", "|||", "|||"}},
        {2, [](TextInterfaceTest &t) { t.Key(Qt::Key_F, Qt::ControlModifier); }, {},
         {"TStruct|Doc1|TStructDesc1|", "DC|DC1|DC1|", "InputField|InputField1|InputField1|", "|||"}},
        {3, [](TextInterfaceTest &t) { t.Key(Qt::Key_R, Qt::ControlModifier); }, {"Invalid place to add DC."},
         {"TStruct|Doc1|TStructDesc1|", "DC|DC1|DC1|", "InputField|InputField1|InputField1|", "|||"}},
        {3, [](TextInterfaceTest &t) { t.Key(Qt::Key_M, Qt::ControlModifier); }, {},
         {"TStruct|Doc1|TStructDesc1|", "DC|DC1|DC1|", "InputField|InputField1|InputField1|",
          "TGroupMap|tgroupmap1||"}},
    };
    int step = 0;
    for (const auto &s : steps) {
        ++step;
        ClickCell(2, s.row);
        Activate(ti);
        Messages();
        Confirm(s.messages);
        s.add(*this);
        EXPECT_EQ(Messages(), s.messages) << "step " << step;
        EXPECT_EQ(Rows(1, 4), s.rows) << "step " << step;
    }
    // The objects behind the rows, on their container.
    auto *field = dynamic_cast<TDesignerField *>(Object("InputField1"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Parent, Object("DC1"));
    EXPECT_EQ(field->ParentFrameNo, 1);
    EXPECT_TRUE(field->IsNew);
    ASSERT_NE(field->Label, nullptr);
    EXPECT_EQ(field->Label->Name, "Label1");
    EXPECT_EQ(field->Label->Parent, Object("DC1"));
    EXPECT_EQ(field->DeletedTableName, "Doc1DC1");
    EXPECT_EQ(static_cast<TDesignerMap *>(Object("tgroupmap1"))->FrameNo, 1);
}

TEST_F(TextInterfaceTest, GeneratedNamesTakeTheFirstFreeNumberAndNewContainersTakeTheRowsBelow)
{
    SignIn();
    ASSERT_NE(Start(), nullptr);
    TwoContainers();
    // A name taken in other letter case is taken.
    ClickCell(2, 3);
    Type("INPUTFIELD3");
    ClickCell(2, 4);
    EXPECT_EQ(Row(3), "InputField|INPUTFIELD3|INPUTFIELD3|");
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Row(5), "InputField|InputField1|InputField1|");
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Row(6), "InputField|InputField4|InputField4|");
    // With every number up to 999 taken the count goes on.
    for (int n = 1; n <= 999; ++n)
        ti->UsedNames << QStringLiteral("inputfield%1").arg(n);
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Row(7), "InputField|InputField1000|InputField1000|");

    // "Insert Row" on the document row does nothing; above a field it makes an empty row, and a container added
    // there takes the fields below it, up to the next container.
    const int rows = ti->Grid->RowCount();
    ClickCell(2, 1);
    Key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(ti->Grid->RowCount(), rows);
    ClickCell(2, 4);
    Key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(Row(4), "|||");
    EXPECT_EQ(Row(5), "InputField|InputField2|InputField2|");
    Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Row(4), "DC|DC3|DC3|");
    EXPECT_TRUE(Messages().isEmpty());
    for (const char *name : {"InputField2", "InputField1", "InputField4", "InputField1000"}) {
        auto *f = static_cast<TDesignerField *>(Object(name));
        EXPECT_EQ(f->Parent, Object("DC3")) << name;
        EXPECT_EQ(f->ParentFrameNo, 3) << name;
        EXPECT_EQ(f->Label->Parent, Object("DC3")) << name;
    }
    EXPECT_EQ(static_cast<TDesignerField *>(Object("INPUTFIELD3"))->Parent, Object("DC1"));
    EXPECT_EQ(Row(9), "DC|DC2|DC2|");
    EXPECT_EQ(ti->DocumentFrames.size(), 3);

    // Rebuilt from the lists (as the conversion map does after adding fields): the containers in frame order, each
    // followed by its controls in the order of all objects.
    ti->RefreshGrid();
    EXPECT_EQ(Rows(2, 9), (QStringList{"DC|DC1|DC1|", "InputField|INPUTFIELD3|INPUTFIELD3|", "DC|DC2|DC2|",
                                       "DC|DC3|DC3|", "InputField|InputField2|InputField2|",
                                       "InputField|InputField1|InputField1|", "InputField|InputField4|InputField4|",
                                       "InputField|InputField1000|InputField1000|"}));
    EXPECT_EQ(ti->Grid->RowCount(), 10);
}

// A renamed container keeps its table: the next new container passes over the name whose table it holds.
TEST_F(TextInterfaceTest, ANewContainerAfterARenameTakesATableOfItsOwn)
{
    SignIn();
    ASSERT_NE(Start(), nullptr);
    TwoContainers();
    ClickCell(2, 2);
    Type("Header");
    ClickCell(2, 3);
    ASSERT_EQ(Row(2), "DC|Header|Header|") << Messages().join("\n").toStdString();
    ClickCell(2, 6);
    Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Row(6), "DC|DC3|DC3|");
    QStringList tables;
    for (const TDesignerFrame *f : ti->DocumentFrames)
        tables << f->TABLENAME.toUpper();
    EXPECT_EQ(tables.size(), 3);
    EXPECT_EQ(tables.size(), QSet<QString>(tables.begin(), tables.end()).size()) << tables.join(u' ').toStdString();
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(TextInterfaceTest, ARestrictedDesignerIsOfferedItsKindsOnly)
{
    DesignerLevel() = QStringLiteral("U");
    SignIn();
    ASSERT_NE(Start(), nullptr);
    QStringList kinds;
    for (ti->KindsQuery->First(); !ti->KindsQuery->Eof(); ti->KindsQuery->Next())
        kinds << ti->KindsQuery->Fields(1).AsString();
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"DC", "MDMap"}));
    // The group-map item is disabled at this level: its key adds nothing.
    ClickCell(2, 1);
    Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(Row(2), "DC|DC1|DC1|");
    Key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(Row(3), "|||");
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(TextInterfaceTest, CellsTakeTheirCharactersAndTheRowLeftIsChecked)
{
    SignIn();
    ASSERT_NE(Start(), nullptr);
    TwoContainers();
    // In order on one document; each cell is left by a click on row 6.
    const struct
    {
        int row, col;
        std::function<void(TextInterfaceTest &)> keys;
        QString cell;          // the cell once left
        QStringList messages;
    } cases[] = {
        {3, 2, [](TextInterfaceTest &t) { t.Type("Amount"); }, "Amount", {}},
        {3, 3, [](TextInterfaceTest &) {}, "Amount", {}},   // the generated caption followed the name
        {3, 2, [](TextInterfaceTest &t) { t.Type("amount"); }, "amount", {}},
        {3, 2, [](TextInterfaceTest &t) { t.Type("InputField2"); }, "amount", {"Name already exists."}},
        {1, 2, [](TextInterfaceTest &t) { t.Type("ABCDEF"); }, "ABCDE", {}},
        {4, 2, [](TextInterfaceTest &t) { t.Type("B2345678901234567890X"); }, "B2345678901234567890", {}},
        {4, 2, [](TextInterfaceTest &t) { t.Type("Q_R S%'T"); }, "Q_RST", {}},
        {5, 2, [](TextInterfaceTest &t) { t.Type("X_Y Z%'"); }, "XY Z", {}},
        {5, 3, [](TextInterfaceTest &t) {
             t.Type("x");
             t.Key(Qt::Key_Backspace);
         }, "XY Z", {"Invalid Property Value."}},
        {3, 2, [](TextInterfaceTest &t) {
             t.Type("Zz");
             t.Key(Qt::Key_Escape);
         }, "amount", {}},
        {3, 3, [](TextInterfaceTest &t) {
             t.Type("Zz");
             t.Key(Qt::Key_Z, Qt::ControlModifier);
         }, "Amount", {}},
        {4, 1, [](TextInterfaceTest &t) { t.Type("Foo"); }, "", {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        ++n;
        ClickCell(c.col, c.row);
        c.keys(*this);
        Confirm(c.messages);
        ClickCell(2, 6);
        EXPECT_EQ(ti->Cell(c.col, c.row), c.cell) << "case " << n;
        EXPECT_EQ(Messages(), c.messages) << "case " << n;
    }
    // What reached the objects.
    auto *amount = dynamic_cast<TDesignerField *>(Object("amount"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->LabelCaption(), "Amount") << "a caption that is no generated one stays";
    EXPECT_EQ(Object("DC2"), nullptr);
    ASSERT_NE(Object("XY Z"), nullptr);
    EXPECT_EQ(static_cast<TDesignerFrame *>(Object("XY Z"))->Caption(), "XY Z");
    EXPECT_EQ(ti->Doc.TRANSID, "ABCDE");
    EXPECT_EQ(ti->windowTitle(), "Text Interface            TStructDesc1  ( ABCDE )");
    // The row typed "Foo" into lost its field; its name is free again.
    EXPECT_EQ(Row(4), "|||");
    EXPECT_EQ(Object("Q_RST"), nullptr);
    EXPECT_FALSE(ti->UsedNames.contains("Q_RST", Qt::CaseInsensitive));
}

TEST_F(TextInterfaceTest, TheGridAndTheInspectorFollowEachOther)
{
    SignIn();
    ASSERT_NE(Start(), nullptr);
    TwoContainers();
    ClickCell(2, 3);
    EXPECT_EQ(Inspector().GetPropertyValue("NAME"), "InputField1");

    // Typed into the grid: the inspector's edit box of the current row follows.
    ClickInspectorRow("NAME");
    Activate(ti);
    ClickCell(2, 3);
    Type("Qty");
    EXPECT_EQ(Inspector().edtValue->text(), "Qty");

    // A caption set in the inspector appears in the grid.
    ClickInspectorRow("LABELCAPTION");
    QLineEdit *edit = Inspector().edtValue;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, "Quantity");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Row(3), "InputField|Qty|Quantity|");
    EXPECT_EQ(static_cast<TDesignerField *>(Object("Qty"))->LabelCaption(), "Quantity");

    // Picking an object in the inspector selects its row.
    TfrmProperties &p = Inspector();
    QTest::mouseClick(p.cmbPropertiesList, Qt::LeftButton);
    if (QWidget *popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    QStringList items;
    for (int i = 0; i < p.cmbPropertiesList->count(); ++i)
        items << p.cmbPropertiesList->itemText(i);
    const int target = int(items.indexOf("DC2  :  DC"));
    ASSERT_GE(target, 0) << items.join(", ").toStdString();
    const int steps = target - p.cmbPropertiesList->currentIndex();
    for (int i = 0; i < qAbs(steps); ++i)
        QTest::keyClick(p.cmbPropertiesList, steps < 0 ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(ti->Grid->Grid->Row(), 5);
    EXPECT_EQ(ti->SelectedObjects, QList<DesignObject *>{Object("DC2")});

    // The purpose memo fills the current row's purpose cell, which the commit hands to the object.
    Activate(ti);
    QTest::mouseClick(ti->memPurpose->viewport(), Qt::LeftButton);
    QTest::keyClicks(ti->memPurpose, "Lines");
    EXPECT_EQ(ti->Cell(4, 5), "Lines");
    ClickCell(2, 2);
    EXPECT_EQ(static_cast<TDesignerFrame *>(Object("DC2"))->PURPOSE, "Lines");
    EXPECT_TRUE(ti->memPurpose->toPlainText().isEmpty());
}

TEST_F(TextInterfaceTest, DeletingRowsKeepsWhatMayNotGo)
{
    SignIn();
    ASSERT_NE(Start(true), nullptr);
    // DocID counts as saved in its container's table.
    auto *docId = static_cast<TDesignerField *>(Object("DocID"));
    docId->IsNew = false;
    // A second container inserted above the template fields takes them all, the system fields among them; the
    // saved field that moved is recorded with the table it was saved in.
    ClickCell(2, 3);
    Key(Qt::Key_Insert, Qt::ControlModifier);
    Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(Row(3), "DC|DC2|DC2|") << Messages().join("\n").toStdString();
    EXPECT_EQ(static_cast<TDesignerField *>(Object("GroupNo"))->Parent, Object("DC2"));
    EXPECT_EQ(ti->MovedFields, QList<TDesignerField *>{docId});
    EXPECT_EQ(docId->DeletedTableName, "Doc1DC1");
    Messages();
    const QStringList before = Rows(1, 11);
    const int objects = int(ti->AllObjects.size());
    ClickCell(2, 3);
    Confirm({"You can not delete the selected control"});
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Messages(), QStringList{"You can not delete the selected control"});
    EXPECT_EQ(Rows(1, 11), before);
    EXPECT_EQ(ti->AllObjects.size(), objects);
    EXPECT_EQ(ti->DocumentFrames.size(), 2);

    // A container of plain fields goes after the question, with its rows, fields and labels; a label of its own
    // that belongs to no field goes with it. No keeps it.
    ClickCell(2, 11);
    Key(Qt::Key_Down);
    ASSERT_EQ(ti->Grid->Grid->Row(), 12);
    Key(Qt::Key_R, Qt::ControlModifier);
    Key(Qt::Key_F, Qt::ControlModifier);
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(Rows(12, 14), (QStringList{"DC|DC3|DC3|", "InputField|InputField1|InputField1|",
                                         "InputField|InputField2|InputField2|"}))
        << Messages().join("\n").toStdString();
    auto looseOwner = std::make_unique<TDesignerLabel>(QStringLiteral("Note1"));
    TDesignerLabel *loose = looseOwner.get();
    loose->Parent = Object("DC3");
    ti->AllObjects << loose;
    Messages();
    m_dialogs.answer(mrNo);
    ClickCell(2, 12);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Messages(), QStringList{"Are you sure you want to delete the selected DC\"DC3\"."});
    EXPECT_EQ(Row(12), "DC|DC3|DC3|");
    m_dialogs.answer(mrYes);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Messages(), QStringList{"Are you sure you want to delete the selected DC\"DC3\"."});
    EXPECT_EQ(ti->Grid->RowCount(), 12);
    EXPECT_EQ(Rows(1, 11), before);
    for (const char *name : {"DC3", "InputField1", "InputField2", "Label9", "Note1"})
        EXPECT_EQ(Object(name), nullptr) << name;
    EXPECT_FALSE(ti->AllObjects.contains(loose));
    EXPECT_EQ(ti->DocumentFrames.size(), 2);

    // The saved field deleted stays recorded once.
    ClickCell(2, 8);
    ASSERT_EQ(Row(8), "InputField|DocID|DocID|");
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(Row(8), "InputField|DocDate|DocDate|");
    EXPECT_EQ(ti->MovedFields, QList<TDesignerField *>{docId});
    EXPECT_EQ(Object("DocID"), nullptr);
    EXPECT_FALSE(ti->UsedNames.contains("DocID"));
}

TEST_F(TextInterfaceTest, TheWindowIsRenderedWithTheKindColours)
{
    SignIn();
    ASSERT_NE(Start(), nullptr);
    TwoContainers();
    ClickCell(2, 6);
    Key(Qt::Key_R, Qt::ControlModifier);
    Key(Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(Row(6), "DC|DC3|DC3|");
    ASSERT_EQ(Row(7).section(u'|', 0, 0), "TGroupMap");
    ClickCell(2, 3);
    const QString file = m_inst.Root() + QStringLiteral("TextInterface.png");
    ASSERT_TRUE(ti->grab().save(file));
    const QImage image(file);
    ASSERT_FALSE(image.isNull());
    KorvexStringGrid *g = ti->Grid->Grid;
    // The Type cell of a row holds pixels of its kind's colour.
    const auto holds = [&](int row, QColor colour) {
        const QRect cell = g->visualRect(g->model()->index(row, 1));
        const QRect inWindow(g->viewport()->mapTo(ti, cell.topLeft()), cell.size());
        for (int y = inWindow.top(); y <= inWindow.bottom(); ++y)
            for (int x = inWindow.left(); x <= inWindow.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40
                    && qAbs(c.blue() - colour.blue()) < 40)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(holds(1, QColor(255, 0, 0))) << "the document in red";
    for (int row : {2, 5, 6})
        EXPECT_TRUE(holds(row, QColor(0, 0, 255))) << "a container in blue, row " << row;
    EXPECT_TRUE(holds(7, QColor(0, 128, 0))) << "a group map in green";
    EXPECT_FALSE(holds(3, QColor(0, 0, 255))) << "a field is not blue";
}
