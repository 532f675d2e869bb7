// The "Conversion Map" window as the implementer uses it: the designer signed in, a document open in the text
// interface, "Map Fields" from the main window, rows and list items clicked, OK; the DOS screen definitions of a
// real SQLite stand-in for the DOS source.
#include "inspector/tests/TextInterfaceFixture.h"

#include "admin/DsnSettings.h"
#include "admin/tests/DosTablesFile.h"
#include "admin/ui/uDosToKorvexMap.h"
#include "entry/tests/RenderCheck.h"
#include "designer/OpenDosMaster.h"
#include "platform/DosConnection.h"
#include "testing/BoundSql.h"

#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

class DosToKorvexMapTest : public TextInterfaceTest
{
public:
    void SetUp() override
    {
        TextInterfaceTest::SetUp();
        ASSERT_TRUE(m_dosDir.isValid());
        CreateDosTables(m_dosDir.filePath(QStringLiteral("DOS.db")));
        const QString key = QString::fromLatin1(DosDataSourceKey);
        WriteDsnSetting(m_inst.BinPath(), key, QString::fromLatin1(DsnKey::DefaultDir), m_dosDir.path());
        WriteDsnSetting(m_inst.BinPath(), key, QString::fromLatin1(DsnKey::DosDatabase), QStringLiteral("DOS.db"));
        // Reserved words, in the designer's folder under another spelling.
        QFile words(m_inst.BinPath() + QStringLiteral("keywords.TXT"));
        ASSERT_TRUE(words.open(QIODevice::WriteOnly));
        words.write("class\r\nCLASS1\r\ngross\r\n");
        words.close();
        BuilderServices().ShowDosToKorvexMap = ShowDosToKorvexMap;
        OpenDosMaster.Clear();
        Exec(m_file, QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, "
                                    "CTreeOrder) VALUES (7, 0, 'Sales', 'F', 'AB')"));
        SignIn();
    }
    void TearDown() override
    {
        OpenDosMaster.Clear();
        TextInterfaceTest::TearDown();
    }

    TDesignerField *Field(const char *name) { return dynamic_cast<TDesignerField *>(Object(QString::fromLatin1(name))); }
    TDesignerFrame *Frame(const char *name) { return ti->FindFrame(QString::fromLatin1(name)); }

    // A new document in the text interface: container DC1 with InputField1..3, then DC2 holding InputField4.
    void Document()
    {
        ASSERT_NE(Start(), nullptr);
        ClickCell(2, 1);
        Key(Qt::Key_R, Qt::ControlModifier);
        for (int i = 0; i < 3; ++i)
            Key(Qt::Key_F, Qt::ControlModifier);
        ClickCell(2, 6);
        Key(Qt::Key_R, Qt::ControlModifier);
        Key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(Rows(2, 7), (QStringList{"DC|DC1|DC1|", "InputField|InputField1|InputField1|",
                                           "InputField|InputField2|InputField2|", "InputField|InputField3|InputField3|",
                                           "DC|DC2|DC2|", "InputField|InputField4|InputField4|"}))
            << Messages().join("\n").toStdString();
        Messages();
    }

    // The master chosen in the migration dialog.
    void Choose(const DosMasterInfo &master)
    {
        OpenDosMaster = master;
        m_builder->DosContext = {master.DosKind, master.MasterSaveTable, master.MasterGridTable,
                                 master.DosTable, master.DosGridTable, master.ScreenTable};
    }
    static DosMasterInfo Party() { return {"PM", "PartyMast", "", "PrtMast1", "", "Prt_Mast"}; }
    static DosMasterInfo Item() { return {"IM", "ItemMaster", "LocInvDetail", "ItMast1", "ItMast2", "Master"}; }

    // "Map Fields"; the window, once up, is handed to the steps.
    void MapFields(const std::function<void(TfrmDosToKorvexMap &)> &steps)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<TfrmDosToKorvexMap *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr) << Messages().join("\n").toStdString();
            ran = true;
            steps(*w);
            if (w->isVisible())
                w->reject();
        });
        child<QAction>(m_builder, "MapFields1")->trigger();
        EXPECT_TRUE(ran);
    }

    static void ClickRow(TfrmDosToKorvexMap &w, int row)
    {
        QTableWidget *g = w.sgFields;
        g->scrollToItem(g->item(row, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, 1)).center());
        ASSERT_EQ(g->currentRow(), row);
    }
    static void ClickItem(QTreeWidget *list, const char *text)
    {
        QTreeWidgetItem *item = list->findItems(QString::fromLatin1(text), Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr) << text;
        ASSERT_TRUE(list->isVisible()) << list->objectName().toStdString();
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    static QStringList Items(QTreeWidget *list)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c)
                cells << list->topLevelItem(i)->text(c);
            texts << cells.join(u'|');
        }
        return texts;
    }
    static QString Checked(TfrmDosToKorvexMap &w)
    {
        QStringList on;
        for (QRadioButton *b : {w.oIgnore, w.oNewField, w.oExistingField})
            if (b->isChecked())
                on << b->objectName();
        return on.join(u',');
    }
    static QString Attributes(const TDesignerField &f)
    {
        return QStringList{f.DataType, QString::number(f.DataWidth), QString::number(f.Decimals), f.ModeOfEntry,
                           f.AllowEmpty, f.Hidden(), f.Expression}
            .join(u'|');
    }

    QTemporaryDir m_dosDir;
};

TEST_F(DosToKorvexMapTest, FieldsAreIgnoredMappedOrMadeAndOkRecordsTheMapping)
{
    Document();
    // InputField1 is mapped to P_CODE already; InputField3 holds the fixed mapping of DISC; InputField2 is named
    // like the first free name of a reserved word; DC2 is a grid of another table.
    TDesignerField *code = Field("InputField1");
    code->DosFieldName = QStringLiteral("P_CODE");
    code->DataWidth = 99;
    TDesignerField *disc = Field("InputField3");
    disc->DosFieldName = QStringLiteral("DISC");
    disc->DosPhyfieldName = QStringLiteral("D_DISC");
    disc->SystemMap = QStringLiteral("t");
    TDesignerField *named = Field("InputField2");
    ti->UsedNames.replace(ti->UsedNames.indexOf(named->Name), QStringLiteral("CLASS2"));
    named->Name = QStringLiteral("CLASS2");
    Frame("DC2")->SetAsGrid(TrueText);
    Frame("DC2")->TABLENAME = QStringLiteral("PARTYCONTACT");
    ti->RefreshGrid();
    const QString codeBefore = Attributes(*code);
    const QString discBefore = Attributes(*disc);
    Choose(Party());

    MapFields([&](TfrmDosToKorvexMap &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Conversion Map"));
        QStringList names;
        for (int r = 0; r < w.sgFields->rowCount(); ++r)
            names << w.sgFields->item(r, 1)->text();
        EXPECT_EQ(names, (QStringList{"P_CODE", "P_NAME", "CLASS", "NET", "GROSS", "DISC", "AREA", "NOTE-1"}));
        EXPECT_EQ(w.sgFields->item(2, 6)->text(), QStringLiteral("From List"));
        EXPECT_EQ(w.sgFields->item(3, 7)->text(), QStringLiteral("GROSS-F6"));
        EXPECT_EQ(w.sgFields->item(6, 6)->text(), QStringLiteral("From Party Master"));
        // Only the master's containers and fields; the grid of another table is in neither list.
        EXPECT_EQ(Items(w.lvwNonGridFrames), QStringList{"DC1|DC1"});
        EXPECT_EQ(Items(w.lvwGridFrames), QStringList());
        EXPECT_EQ(Items(w.lvwNonGridFields),
                  (QStringList{"InputField1|InputField1|P_CODE", "CLASS2|InputField2|", "InputField3|InputField3|DISC"}));
        EXPECT_EQ(Items(w.lvwGridFields), QStringList());

        // Row 1 shows its field mapped at load.
        EXPECT_EQ(Checked(w), QStringLiteral("oExistingField"));
        EXPECT_EQ(w.lvwNonGridFields->currentItem()->text(0), QStringLiteral("InputField1"));
        EXPECT_EQ(w.sgFields->item(0, 1)->background().color(), QColor(192, 220, 192));
        // P_NAME: the field of P_CODE is offered only with the question; No keeps both as they were.
        ClickRow(w, 1);
        EXPECT_EQ(Checked(w), QStringLiteral("oIgnore"));
        m_dialogs.answer(mrNo);
        ClickItem(w.lvwNonGridFields, "InputField1");
        EXPECT_EQ(Messages(), QStringList{"This field is already mapped to P_CODE.  Do you want to remove that mapping?"});
        EXPECT_EQ(Checked(w), QStringLiteral("oIgnore"));
        EXPECT_EQ(w.Records[0]->Field, code);
        EXPECT_EQ(Items(w.lvwNonGridFields).value(0), QStringLiteral("InputField1|InputField1|P_CODE"));
        // P_NAME onto the free field; CLASS, NET and GROSS as new fields of DC1.
        ClickItem(w.lvwNonGridFields, "CLASS2");
        EXPECT_EQ(Checked(w), QStringLiteral("oExistingField"));
        EXPECT_EQ(Items(w.lvwNonGridFields).value(1), QStringLiteral("CLASS2|InputField2|P_NAME"));
        for (int row : {2, 3, 4, 7}) {
            ClickRow(w, row);
            ClickItem(w.lvwNonGridFrames, "DC1");
            EXPECT_EQ(Checked(w), QStringLiteral("oNewField")) << row;
            EXPECT_EQ(w.sgFields->item(row, 2)->background().color(), QColor(238, 237, 215)) << row;
        }
        // DISC holds a fixed mapping: its options are locked.
        ClickRow(w, 5);
        EXPECT_FALSE(w.pnlOptions->isEnabled());
        EXPECT_EQ(w.sgFields->item(5, 1)->background().color(), QColor(237, 143, 146));
        ClickRow(w, 6);
        EXPECT_TRUE(w.pnlOptions->isEnabled());
        SaveAndCheck(&w, QStringLiteral("DosToKorvexMap.png"));
        QTest::mouseClick(w.bbtnOk, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(Messages(), QStringList());

    // The reserved word's first free number, then a further one as that name is in use; GROSS is reserved too.
    TDesignerField *cls = Field("CLASS21");
    TDesignerField *net = Field("NET");
    TDesignerField *gross = Field("GROSS1");
    TDesignerField *note = Field("NOTE_1");
    ASSERT_TRUE(cls && net && gross && note);
    EXPECT_EQ(Attributes(*cls), QStringLiteral("Character|5|0|From List|True|False|"));
    EXPECT_EQ(cls->FromListValues, QStringList{"FIFO"});
    // The formula names a later row by its name and another by its Fix_Id: both take the new names.
    EXPECT_EQ(Attributes(*net), QStringLiteral("Numeric|12|2|To Be Calculated|False|False|GROSS1-InputField3"));
    EXPECT_EQ(net->LabelCaption(), QStringLiteral("Net amount"));
    for (TDesignerField *f : {cls, net, gross, note}) {
        EXPECT_EQ(f->Parent, Frame("DC1")) << f->Name.toStdString();
        EXPECT_EQ(f->ParentFrameNo, 1);
        EXPECT_TRUE(f->IsNew);
        ASSERT_NE(f->Label, nullptr);
        EXPECT_EQ(f->Label->Name, QStringLiteral("lbl") + f->Name);
        EXPECT_EQ(f->Label->CAPTION, f->LabelCaption());
        EXPECT_EQ(f->DosTableName, QStringLiteral("PrtMast1"));
    }
    // Re-mapped: the DOS attributes; mapped as before: untouched.
    EXPECT_EQ(Attributes(*named), QStringLiteral("Character|40|0|To Be Entered|True|False|"));
    EXPECT_EQ(Attributes(*code), codeBefore);
    EXPECT_EQ(Attributes(*disc), discBefore);
    const QStringList mapping{code->DosFieldName + u'/' + code->DosPhyfieldName + u'/' + code->DosTableName,
                              named->DosFieldName + u'/' + named->DosPhyfieldName, disc->DosFieldName + u'/' + disc->DosPhyfieldName,
                              gross->DosFieldName + u'/' + gross->PreviousDosFieldName};
    EXPECT_EQ(mapping, (QStringList{"P_CODE/P_CODE/PrtMast1", "P_NAME/P_NAME", "DISC/D_DISC", "GROSS/"}));
    EXPECT_EQ(Field("InputField4")->DosFieldName, QString());
    // The text interface shows the new fields.
    QStringList rows;
    for (int r = 2; r < ti->Grid->RowCount(); ++r)
        rows << ti->Cell(2, r);
    for (const char *name : {"CLASS21", "NET", "GROSS1", "NOTE_1"})
        EXPECT_TRUE(rows.contains(QString::fromLatin1(name))) << name << ": " << rows.join(u',').toStdString();

    // Saving the document writes the conversion map rows of the mapped fields.
    ti->RowDocument()->FOLDER = QStringLiteral("7");
    Activate(ti);
    Key(Qt::Key_S, Qt::ControlModifier);
    const QStringList stored = BoundTexts(m_dm->DatabaseName,
                                          QStringLiteral("select DosTransType, KorvexTransId, DosFieldName, DosPhyfieldName, "
                                                         "DosTableName, KorvexFieldName, SystemMap from DOSTOKORVEXMAP "
                                                         "order by DosFieldName"));
    EXPECT_EQ(stored, (QStringList{"PM|Doc1|CLASS|CLASS|PrtMast1|CLASS21|", "PM|Doc1|DISC|D_DISC|PrtMast1|InputField3|t",
                                   "PM|Doc1|GROSS|GROSS|PrtMast1|GROSS1|", "PM|Doc1|NET|NET|PrtMast1|NET|",
                                   "PM|Doc1|NOTE-1|NOTE-1|PrtMast1|NOTE_1|",
                                   "PM|Doc1|P_CODE|P_CODE|PrtMast1|InputField1|", "PM|Doc1|P_NAME|P_NAME|PrtMast1|CLASS2|"}))
        << Messages().join(u'\n').toStdString();
}

TEST_F(DosToKorvexMapTest, RemappingAFormulaFieldAfterTheQuestionAndCancelChangesNothing)
{
    Document();
    TDesignerField *code = Field("InputField1");
    code->DosFieldName = QStringLiteral("P_CODE");
    ti->RefreshGrid();
    Choose(Party());

    // Closed without OK: no design object changes.
    const int objects = int(ti->AllObjects.size());
    MapFields([&](TfrmDosToKorvexMap &w) {
        ClickRow(w, 2);
        ClickItem(w.lvwNonGridFrames, "DC1");
        w.reject();
    });
    EXPECT_EQ(int(ti->AllObjects.size()), objects);
    EXPECT_EQ(code->DosFieldName, QStringLiteral("P_CODE"));

    // NET onto the field of P_CODE, Yes to the question: P_CODE goes back to ignored, the field takes NET's type,
    // width, decimals, mode, empty flag, visibility and translated formula.
    MapFields([&](TfrmDosToKorvexMap &w) {
        ClickRow(w, 3);
        m_dialogs.answer(mrYes);
        ClickItem(w.lvwNonGridFields, "InputField1");
        EXPECT_EQ(Messages().size(), 1);
        EXPECT_EQ(w.Records[0]->MapState, int(DosFieldInfo::Ignore));
        EXPECT_EQ(Items(w.lvwNonGridFields).value(0), QStringLiteral("InputField1|InputField1|NET"));
        // DISC, hidden on the DOS screen, onto InputField2.
        ClickRow(w, 5);
        ClickItem(w.lvwNonGridFields, "InputField2");
        // Back to row 1: ignored now.
        ClickRow(w, 0);
        EXPECT_EQ(Checked(w), QStringLiteral("oIgnore"));
        QTest::mouseClick(w.bbtnOk, Qt::LeftButton);
    });
    EXPECT_EQ(Attributes(*code), QStringLiteral("Numeric|12|2|To Be Calculated|False|False|GROSS-InputField2"));
    EXPECT_EQ(code->DosFieldName, QStringLiteral("NET"));
    EXPECT_EQ(code->PreviousDosFieldName, QStringLiteral("P_CODE"));
    EXPECT_EQ(Attributes(*Field("InputField2")), QStringLiteral("Numeric|12|2|To Be Entered|True|True|"));
}

TEST_F(DosToKorvexMapTest, TheItemMastersGridFieldsAndAMissingScreenTable)
{
    Document();
    // DC2 is the master's grid; a third container is a grid of another table.
    Frame("DC2")->SetAsGrid(TrueText);
    Frame("DC2")->TABLENAME = QStringLiteral("LocInvDetail");
    ClickCell(2, 8);
    Key(Qt::Key_R, Qt::ControlModifier);
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(Frame("DC3"), nullptr) << Rows(2, 10).join(u'\n').toStdString() << Messages().join(u'\n').toStdString();
    Frame("DC3")->SetAsGrid(TrueText);
    Frame("DC3")->TABLENAME = QStringLiteral("OTHERGRID");
    ti->RefreshGrid();
    Choose(Item());
    MapFields([&](TfrmDosToKorvexMap &w) {
        QStringList names;
        for (int r = 0; r < w.sgFields->rowCount(); ++r)
            names << w.sgFields->item(r, 1)->text().trimmed();
        EXPECT_EQ(names, (QStringList{"IT_CODE", "QTY", "v_meth"}));
        EXPECT_EQ(Items(w.lvwGridFrames), QStringList{"DC2|DC2"});
        EXPECT_EQ(Items(w.lvwGridFields), QStringList{"InputField4|InputField4|"});
        ClickRow(w, 1);
        EXPECT_TRUE(w.lvwGridFrames->isVisible());
        EXPECT_FALSE(w.lvwNonGridFrames->isVisible());
        ClickItem(w.lvwGridFields, "InputField4");
        // V_METH of the item master stays a non-grid row.
        ClickRow(w, 2);
        EXPECT_FALSE(w.lvwGridFrames->isVisible());
        EXPECT_TRUE(w.lvwNonGridFields->isVisible());
        QTest::mouseClick(w.bbtnOk, Qt::LeftButton);
    });
    TDesignerField *qty = Field("InputField4");
    EXPECT_EQ(qty->DosFieldName + u'/' + qty->DosTableName, QStringLiteral("QTY/ItMast2"));
    EXPECT_EQ(Attributes(*qty), QStringLiteral("Numeric|10|3|From Item Master|True|False|"));

    // A screen table the DOS source lacks is named and opens nothing.
    DosMasterInfo missing = Item();
    missing.ScreenTable = QStringLiteral("NoScreen");
    Choose(missing);
    child<QAction>(m_builder, "MapFields1")->trigger();
    EXPECT_EQ(Messages(), QStringList{"The DOS screen table NoScreen does not exist"});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
