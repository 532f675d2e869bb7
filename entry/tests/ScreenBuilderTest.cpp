// The screen builder on a document type saved through the definition writer: the definition loads (options,
// rights, shortcuts, popups, script, field properties), the control of each field, the layout in percent of the
// screen's usable area, frame visibility, the errors of a broken definition, and a rendered screen.
#include "entry/tests/EntryFixture.h"

#include "entry/ImageComp.h"
#include "entry/KorvexMemo.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "entry/uICManager.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>

#include <cmath>

namespace {

// Saves a sample document type to a test database, lets TICManager build the entry screen from it,
// and inspects the widgets that result. A test installs the definition through docs, alters it
// with SQL or with the Rights and StructProps helpers, sets user, option or openTransDef where
// needed, and then calls Build, which reads them at that moment. Expected positions come from Area
// and Pct, worked out from the window's fixed size. Tests of focus, keys and clicks call Show
// after Build. ScreenBuilderErrors takes the same path with definitions that make the build throw.
class ScreenBuilder : public ::testing::Test
{
protected:
    static constexpr int FramesTop = 30;

    void SetUp() override
    {
        m_dialogs.installAsService();
        NewWindow();
    }

    // Split from SetUp so that a test can build a second screen on a fresh window. The fixed 800
    // by 600 size keeps the expected pixels the same from run to run.
    void NewWindow()
    {
        window = new QWidget;
        window->setObjectName(QStringLiteral("TFRMGenInputForm"));
        window->setFixedSize(800, 600);
    }

    void TearDown() override
    {
        // The manager goes first because it holds a pointer to the window. Deleting a null manager
        // does nothing, so a test that stops before Build still ends in order.
        delete manager;
        delete window;
    }

    // What the entry window does: the TRANSDEFMASTER row opened on its data module, the manager configured from
    // it, then SetTransId.
    void Build(const QString &transId = DocumentTypeFixture::TransId)
    {
        // The data module and its TransDefMaster query must exist before SetTransId, which looks
        // for the open definition there. Trimming and upper-casing the id lets a call with other
        // case or blanks find the same row.
        tdm = new TTDM(DocumentTypeFixture::DatabaseName, window);
        TQuery *def = tdm->Query(QStringLiteral("TransDefMaster"));
        def->SetSQL(QStringLiteral("Select * from TRANSDEFMASTER where UCase(Transid) = :t"));
        def->ParamByName(QStringLiteral("t")).SetAsString(transId.trimmed().toUpper());
        manager = new TICManager(window);
        manager->DataModule = tdm;
        manager->DatabaseName = DocumentTypeFixture::DatabaseName;
        manager->Window = window;
        manager->UserCategoryId = user;
        manager->FramesTop = FramesTop;
        manager->WorkArea = QRect(QPoint(0, 0), window->size());   // the host window stands for the work area
        manager->OptionName = option;
        // With openTransDef off the query exists but stays closed, which is how the
        // "Transdefmaster not loaded" error is provoked.
        if (openTransDef) {
            def->Open();
            // An id without a row leaves the frame settings at their defaults and the build goes
            // on, so SetTransId is the one to report the trouble: for S'D, that no fields are
            // defined.
            if (!def->Eof()) {
                manager->FrameNames = def->FieldByName(QStringLiteral("FrameNames")).AsString();
                manager->FrameCount = int(def->FieldByName(QStringLiteral("FrameCount")).AsInteger());
                manager->AsGrids = def->FieldByName(QStringLiteral("AsGrids")).AsString();
            }
        }
        // The option's rows are opened on the data module before SetTransId. The name is matched
        // here trimmed and in lower case, more loosely than in the definition queries;
        // AnOptionExcludedFrameInATabIsHiddenAndMovedLast depends on that difference.
        if (!option.isEmpty()) {
            TQuery *map = tdm->Query(QStringLiteral("OptStructMap"));
            map->SetSQL(QStringLiteral("Select * from optstructmap where trim(lower(optionname)) = :optionname"));
            map->ParamByName(QStringLiteral("optionname")).SetAsString(option.trimmed().toLower());
            map->Open();
        }
        // Loads the definition and creates the controls, so each setting above has to be in place
        // by now. Errors in the definition leave Build as exceptions from this call.
        manager->SetTransId(transId);
    }

    // Needed before focus moves, key presses or clicks, which depend on an active window. The
    // assertion returns from this helper alone: after a failure the calling test still runs on.
    void Show()
    {
        ASSERT_TRUE(ShownActive(window));
    }

    template <class T = QWidget>
    T *Find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }

    // Adds one rights row for the category that user holds at the time of the call, so a test can
    // write another category's row by changing user for a moment. A null field name is stored as
    // NULL and makes the row speak for the whole frame frameNo; field rows pass frame number 0.
    void Rights(const QString &field, int frameNo, const QString &visible, const QString &readOnly)
    {
        docs.Exec(QStringLiteral("INSERT INTO ENTRYDOCCONTROL (TransId, UserId, FieldName, FrameNo, Visible, ReadOnly) "
                                 "VALUES ('SD', :u, :f, :n, :v, :r)"),
                  {{QStringLiteral("u"), user}, {QStringLiteral("f"), field.isNull() ? QVariant() : QVariant(field)},
                   {QStringLiteral("n"), frameNo}, {QStringLiteral("v"), visible}, {QStringLiteral("r"), readOnly}});
    }

    // Stores a block of name=value lines for document type SD. The tests use the type tstruct with
    // a null name for the document itself, and Field with a field's name for a single field.
    void StructProps(const QString &propType, const QString &name, const QString &properties)
    {
        docs.Exec(QStringLiteral("INSERT INTO StructProps (Transid, proptype, name, properties) VALUES ('SD', :p, :n, :t)"),
                  {{QStringLiteral("p"), propType}, {QStringLiteral("n"), name}, {QStringLiteral("t"), properties}});
    }

    // The usable area the layout divides: the work area less the main bar and the tool bar.
    QSize Area() const
    {
        // Both sides lose one pixel beyond the bars: the width is 800 - 1 = 799 and the height 600
        // - 30 - 1 = 569 less MainBarHeight.
        return QSize(window->width() - 1, window->height() - MainBarHeight - FramesTop - 1);
    }
    // Rounds as RoundEven does, halves to the even neighbour under the default rounding mode: 50
    // percent of 799 is 399.5 and gives 400, while 10 percent of 25 is 2.5 and gives 2. Plain
    // truncation or rounding halves up would put some expected edges a pixel off.
    static int Pct(double percent, int of) { return int(std::nearbyint(percent * of / 100)); }

    // The labels on the frames, as "name=caption".
    QStringList Labels() const
    {
        // Grid frames are passed over by the cast, and just the direct children of a frame's
        // content are read, so a label inside a compound control is not counted. The sort makes
        // the result independent of creation order. A label without an object name comes out with
        // nothing before the equals sign, as in "=Sales Docket".
        QStringList texts;
        for (QWidget *frame : manager->FrameList())
            if (auto *box = qobject_cast<TScrollFrame *>(frame))
                for (QLabel *l : box->Content()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                    texts << l->objectName() + u'=' + l->text();
        texts.sort();
        return texts;
    }

    DocumentTypeFixture docs;
    ScriptedDialogs m_dialogs;
    QWidget *window = nullptr;
    TTDM *tdm = nullptr;
    TICManager *manager = nullptr;
    // Read by both Rights and Build: the rows of this category are the ones the screen obeys.
    int user = 5;
    QString option;
    bool openTransDef = true;
};

// -- Definition ---------------------------------------------------------------------------------------------------

TEST_F(ScreenBuilder, SameIdInOtherCaseOrWithBlanksKeepsTheScreen)
{
    docs.Install();
    Build();
    QWidget *frame = manager->GetFrame(1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->objectName(), "F_1");
    EXPECT_EQ(manager->FrameIndexOf(frame), 1);
    EXPECT_EQ(manager->FrameIndexOf(window), -1);
    // Comparing the frame's address proves that nothing was rebuilt; a rebuild could give equal
    // names on new widgets and lose what the user had typed. The single DocNo below rules out a
    // second set of controls beside the first.
    manager->SetTransId(QStringLiteral(" sd "));
    EXPECT_EQ(manager->GetFrame(1), frame);
    EXPECT_EQ(window->findChildren<QWidget *>(QStringLiteral("DocNo")).size(), 1);
}

TEST_F(ScreenBuilder, AnOptionExcludesAFieldByNameAndEveryFieldOfAFrameByNumber)
{
    docs.Install();
    // The quote in the name checks that the option reaches the definition queries as a value and
    // not as part of the SQL text.
    option = QStringLiteral("Retail's");
    // Neither the id nor the field name has the case of the definition, and the exclusion must
    // still hold. Frame number 0 here goes with a row that names a field; the next row has no
    // field name and takes out the whole of frame 3.
    docs.Exec(QStringLiteral("INSERT INTO OPTSTRUCTMAP (Transid, OptionName, FieldName, FrameNo) VALUES ('sd', :o, 'PARTY', 0)"),
              {{QStringLiteral("o"), option}});
    docs.Exec(QStringLiteral("INSERT INTO OPTSTRUCTMAP (Transid, OptionName, FieldName, FrameNo) VALUES ('SD', :o, NULL, 3)"),
              {{QStringLiteral("o"), option}});
    docs.Exec(QStringLiteral("INSERT INTO OPTSTRUCTMAP (Transid, OptionName, FieldName, FrameNo) VALUES ('SD', 'Other', 'DocNo', 0)"));
    Build();
    EXPECT_EQ(manager->FieldControl(QStringLiteral("Party")), nullptr);
    EXPECT_EQ(manager->FieldControl(QStringLiteral("Note")), nullptr) << "the frame names it by number only";
    EXPECT_NE(manager->FieldControl(QStringLiteral("DocNo")), nullptr) << "another option's exclusion";
    EXPECT_NE(manager->FieldControl(QStringLiteral("Amount")), nullptr);
    // With Note gone frame 3 has no field left, so the frame itself is hidden as well.
    EXPECT_TRUE(manager->GetFrame(3)->isHidden());
}

TEST_F(ScreenBuilder, RightsRowsHideAndLockFieldsByExactName)
{
    docs.Install();
    Rights(QStringLiteral("DocNo"), 0, QStringLiteral("F"), QStringLiteral(""));
    Rights(QStringLiteral("DocDate"), 0, QStringLiteral("f"), QStringLiteral(""));
    Rights(QStringLiteral("Party"), 0, QStringLiteral(""), QStringLiteral("T"));
    // Differs from the field Amount by one letter's case and must have no effect. Field properties
    // behave the other way round: FieldPropertiesSetOnlyPositive finds Amount through a row named
    // amount.
    Rights(QStringLiteral("amount"), 0, QStringLiteral("F"), QStringLiteral("T"));
    user = 6;
    Rights(QStringLiteral("Unit"), 0, QStringLiteral("F"), QStringLiteral("T"));   // another category's row
    user = 5;
    Build();
    struct Case
    {
        const char *field;
        bool hidden, readOnly;
        const char *why;
    };
    const Case cases[] = {
        {"DocNo", true, false, "Visible F"},
        {"DocDate", true, false, "Visible f"},
        {"Party", false, true, "an empty Visible hides nothing; ReadOnly T locks"},
        {"Amount", false, false, "names compare exactly"},
        {"Unit", false, false, "the row of another user category"},
    };
    for (const Case &c : cases) {
        QWidget *w = manager->FieldControl(QString::fromLatin1(c.field));
        ASSERT_NE(w, nullptr) << c.field;
        EXPECT_EQ(w->isHidden(), c.hidden) << c.field << ": " << c.why;
        // TFieldControl is reached with dynamic_cast, so the check covers the edits and the
        // pick-lists alike. The read-only state has a differently spelled getter in each class,
        // hence the two casts after it.
        auto *field = dynamic_cast<TFieldControl *>(w);
        bool readOnly = false;
        if (auto *e = qobject_cast<TKorvexEdit *>(w))
            readOnly = e->Readonly();
        else if (auto *l = qobject_cast<TFromListEdit *>(w))
            readOnly = l->ReadOnly();
        EXPECT_NE(field, nullptr);
        EXPECT_EQ(readOnly, c.readOnly) << c.field << ": " << c.why;
    }
}

TEST_F(ScreenBuilder, DocumentPropertiesGiveShortcutsAndFramePopups)
{
    docs.Install();
    // The buttons have to exist before Build: the popup entry Calculate Tax takes its code TAX
    // from the button with that text. Refresh All has no button, so the names of its entries carry
    // no code.
    auto *save = new QToolButton(window);
    save->setObjectName(QStringLiteral("SAVButton"));
    save->setText(QStringLiteral("&Save"));
    auto *tax = new QToolButton(window);
    tax->setObjectName(QStringLiteral("TAXButton"));
    tax->setText(QStringLiteral("Calculate Tax"));
    // The key names are matched in any case and with blanks around the equals sign. The ~2 after a
    // popup entry confines it to frame 2, while an entry without it goes to each frame. The last
    // line has no equals sign and adds nothing.
    StructProps(QStringLiteral("tstruct"), QString(),
                QStringLiteral("key_f5 = SAVE\r\nKEY_F11=PRINT\r\npopup=Calculate Tax~2,Refresh All\r\nnote"));
    QObject *clicked = nullptr;
    Build();
    manager->OnButtonClick = [&](QObject *sender) { clicked = sender; };
    // F5 has the Windows virtual-key code 116. The F11 line is kept with code 0, so the lists of
    // codes and captions stay the same length and one index serves both.
    EXPECT_EQ(manager->ShortcutCodes(), (QStringList{"116", "0"}));
    EXPECT_EQ(manager->ShortcutCaptions(), (QStringList{"SAVE", "PRINT"}));
    EXPECT_EQ(manager->ActionCodeOf(QStringLiteral(" save ")), "SAV") << "lower-cased, without & and blanks";
    EXPECT_EQ(manager->ActionCodeOf(QStringLiteral("nothing")), "");

    auto popupNames = [](QWidget *frame) {
        QStringList names;
        for (QAction *a : static_cast<TScrollFrame *>(frame)->PopupMenu->actions())
            names << a->objectName() + u':' + a->text();
        return names;
    };
    // One counter numbers the added entries across the whole screen, popup by popup and then frame
    // by frame: Calculate Tax on frame 2 takes sub1, and Refresh All takes sub2 to sub5 on frames
    // 1 to 4. The first two entries of each menu are there without any property and have no object
    // name.
    EXPECT_EQ(popupNames(manager->GetFrame(1)), (QStringList{":Calculate", ":Refresh", "sub2:Refresh All"}));
    EXPECT_EQ(popupNames(manager->GetFrame(2)),
              (QStringList{":Calculate", ":Refresh", "TAXsub1:Calculate Tax", "sub3:Refresh All"}));
    EXPECT_EQ(popupNames(manager->GetFrame(3)), (QStringList{":Calculate", ":Refresh", "sub4:Refresh All"}));
    const QStringList gridPopup = [&] {
        QStringList names;
        for (QAction *a : Find<TKorvexGrid>(QStringLiteral("F_4"))->PopupMenu()->actions())
            names << a->objectName() + u':' + a->text();
        return names;
    }();
    EXPECT_TRUE(gridPopup.contains("sub5:Refresh All")) << gridPopup.join(u',').toStdString();
    EXPECT_FALSE(gridPopup.contains("TAXsub1:Calculate Tax"));
    // Index 2 is the first entry after the two standard ones. The handler must receive the menu
    // action itself as sender, whose name begins with the button's code.
    QAction *taxAction = static_cast<TScrollFrame *>(manager->GetFrame(2))->PopupMenu->actions().at(2);
    taxAction->trigger();
    EXPECT_EQ(clicked, taxAction);
}

TEST_F(ScreenBuilder, ScriptLabelsAreTrimmedAndLowerCasedOtherLinesKeepTheirCase)
{
    docs.Build();
    // The label lines are given blanks and capitals to be cleaned away. The indented SetValue line
    // loses its blanks too but keeps its case, since lower-casing it would change names and quoted
    // values.
    docs.doc.EXPRESSIONSET = QStringLiteral("  {OnFormLoad}  \r\n  SetValue('DocNo', 'A')\r\n{onSave}");
    docs.Save();
    Build();
    EXPECT_EQ(manager->Script(), (QStringList{"{onformload}", "SetValue('DocNo', 'A')", "{onsave}"}));
    // The evaluator holds the address of the manager's own list, not a copy, so the list must live
    // as long as the evaluator uses it.
    EXPECT_EQ(manager->Evaluator().Script, &manager->Script());
}

TEST_F(ScreenBuilder, FieldPropertiesSetOnlyPositive)
{
    docs.Install();
    // Name, key and value each appear here in a case or spacing of their own; the value counts as
    // on when it is t or T. DocDate has no row at all and stays off.
    StructProps(QStringLiteral("Field"), QStringLiteral("amount"), QStringLiteral("onlypositive=T\ndisplaytotal=t"));
    StructProps(QStringLiteral("Field"), QStringLiteral("Remarks"), QStringLiteral("OnlyPositive = yes"));
    StructProps(QStringLiteral("Field"), QStringLiteral("DocNo"), QStringLiteral("onlypositive = t"));
    Build();
    EXPECT_TRUE(Find<TKorvexEdit>(QStringLiteral("Amount"))->OnlyPositive) << "the field's name in any case";
    EXPECT_FALSE(Find<TKorvexMemo>(QStringLiteral("Remarks"))->OnlyPositive) << "only \"t\" is on";
    EXPECT_TRUE(Find<TKorvexEdit>(QStringLiteral("DocNo"))->OnlyPositive);
    EXPECT_FALSE(Find<TKorvexEdit>(QStringLiteral("DocDate"))->OnlyPositive);
}

// -- Controls -----------------------------------------------------------------------------------------------------

TEST_F(ScreenBuilder, TheModeSourceKeyAndMultiLineChooseTheControl)
{
    struct Case
    {
        const char *name, *mode, *sourceKey, *multiLine, *control;
    };
    // Typed, system and generated modes give an edit, or a memo when multi-line. From List gives a
    // pick-list whatever multi-line says. A look-up on a master table gives a pick-list when it is
    // the source key and otherwise follows multi-line again. The mode is compared trimmed and in
    // any case, and GENERATE makes no control without being an error.
    const Case cases[] = {
        {"c1", "To Be Entered", "False", "False", "TKorvexEdit"},
        {"c2", " to be entered ", "False", "True", "TKorvexMemo"},
        {"c3", "System", "False", "False", "TKorvexEdit"},
        {"c4", "AutoGenerate", "False", "True", "TKorvexMemo"},
        {"c5", "From List", "False", "True", "TFromListEdit"},
        {"c6", "From Party Master", "False", "True", "TKorvexMemo"},
        {"c7", "From Party Master", "False", "False", "TKorvexEdit"},
        {"c8", "From Party Master", "True", "True", "TFromListEdit"},
        {"c9", "GENERATE", "False", "False", ""},
    };
    docs.Build();
    int top = 130;
    for (const Case &c : cases) {
        auto *f = new TDesignerField(QString::fromLatin1(c.name), &docs.doc);
        f->Parent = docs.details;
        f->ModeOfEntry = QString::fromLatin1(c.mode);
        f->SourceKey = QString::fromLatin1(c.sourceKey);
        f->Multiline = QString::fromLatin1(c.multiLine);
        f->SavedTop = top;
        f->SavedHeight = 10;
        f->SavedWidth = 50;
        // The distance from the start of the array is the row's index, so the fields stand side by
        // side: c1 at 10, c2 at 70 and c9 at 490.
        f->SavedLeft = 10 + 60 * int(&c - cases);
        // c7 alone is given a link field, which is why the auto-fill list below must hold exactly
        // one entry although c6 and c8 look up a master table too.
        if (QLatin1String(c.name) == QLatin1String("c7")) {
            f->LinkField = QStringLiteral("Party");
            f->SourceTable = QStringLiteral("PARTY");
            f->SourceField = QStringLiteral("PARTYID");
        }
        docs.objects.emplace_back(f);
        docs.objectList << f;
    }
    docs.Save();
    Build();
    for (const Case &c : cases) {
        QWidget *w = manager->FieldControl(QString::fromLatin1(c.name));
        // The meta-object gives the exact class name. A cast would also accept a derived class,
        // and a null control becomes an empty string, which matches the row for GENERATE.
        const QString made = w ? QString::fromLatin1(w->metaObject()->className()) : QString();
        EXPECT_EQ(made, QString::fromLatin1(c.control)) << c.name << " " << c.mode;
    }
    EXPECT_EQ(Find(QStringLiteral("c9")), nullptr);
    ASSERT_EQ(manager->AutoFill().Count(), 1) << "a look-up field with a link field";
    const TAutoFillList &fill = manager->AutoFill().Item(0);
    EXPECT_EQ(QStringList({fill.LinkField, fill.Name, QString(fill.Type), fill.SourceField, fill.SourceTable}),
              (QStringList{"Party", "c7", "C", "PARTYID", "PARTY"}));
    // The pick-list points at the manager's own list, so an entry added for a field created after
    // Party is still found when Party changes.
    EXPECT_EQ(qobject_cast<TFromListEdit *>(Find(QStringLiteral("Party")))->AutoFillList, &manager->AutoFill());
    EXPECT_EQ(qobject_cast<TFromListEdit *>(Find(QStringLiteral("Unit")))->TransType(), "SD");
    EXPECT_EQ(qobject_cast<TFromListEdit *>(Find(QStringLiteral("Unit")))->FieldName(), "Unit");
}

// A value a link field fills from its look-up's row is typed only when the field is suggestive: otherwise the
// save writes the look-up's value again, so the field takes no typing, in the header and in a grid alike.
TEST_F(ScreenBuilder, AFieldFilledThroughALinkTakesTypingOnlyWhenSuggestive)
{
    struct Case
    {
        const char *name;
        bool grid;
        const char *link, *suggestive;
        bool readOnly;
    };
    // hFree has no link and is not suggestive, yet takes typing: it is the link that locks a
    // field, and being suggestive that releases it. The two grid rows repeat the linked cases as
    // columns of frame 4.
    const Case cases[] = {
        {"hFilled", false, "Party", "False", true},
        {"hOffered", false, "Party", "True", false},
        {"hFree", false, "", "False", false},
        {"gFilled", true, "Party", "False", true},
        {"gOffered", true, "Party", "True", false},
    };
    docs.Build();
    for (const Case &c : cases) {
        TDesignerField *f = docs.AddField(QString::fromLatin1(c.name), c.grid ? docs.lines : docs.details,
                                          QStringLiteral("Character"), 20);
        f->ModeOfEntry = QStringLiteral("From Party Master");
        f->SourceTable = QStringLiteral("PARTY");
        f->SourceField = QStringLiteral("PartyName");
        f->LinkField = QString::fromLatin1(c.link);
        f->Suggestive = QString::fromLatin1(c.suggestive);
        f->SavedTop = 130;
        f->SavedLeft = 10 + 60 * int(&c - cases);
    }
    docs.Save();
    Build();
    auto *grid = qobject_cast<TKorvexGrid *>(manager->GetFrame(4));
    ASSERT_NE(grid, nullptr);
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        if (c.grid) {
            // Stops the test at an unknown column before its negative index could be used to ask
            // for the read-only flag.
            ASSERT_GE(grid->FindColumn(name), 0) << c.name;
            EXPECT_EQ(grid->GetColumnReadOnly(grid->FindColumn(name)), c.readOnly) << c.name;
        } else {
            auto *edit = Find<TKorvexEdit>(name);
            ASSERT_NE(edit, nullptr) << c.name;
            EXPECT_EQ(edit->Readonly(), c.readOnly) << c.name;
        }
    }
}

TEST_F(ScreenBuilder, FieldsAreEvaluatorVariablesBeforeAnyEntry)
{
    docs.Install();
    Build();
    TKorvexEVAL &eval = manager->Evaluator();
    // The starting value follows the data type: 0 for a number, the current date for a date, an
    // empty text otherwise. Expressions can thus refer to a field before anyone has visited it.
    EXPECT_EQ(eval.GetVariable(QStringLiteral("Amount")), "0");
    EXPECT_EQ(eval.GetVariable(QStringLiteral("DocDate")), "01/03/2026") << "today, by the program's clock";
    EXPECT_EQ(eval.VariableIndex(u"DocNo") >= 0, true);
    EXPECT_EQ(eval.GetVariable(QStringLiteral("DocNo")), "");
    EXPECT_EQ(eval.GetVariable(QStringLiteral("Party")), "") << "a pick-list registers its field too";
    EXPECT_LT(eval.VariableIndex(u"Remarks"), 0) << "a memo registers nothing";
    EXPECT_EQ(eval.FrameNames, "Header,Details,Notes,Lines");
    auto *amount = Find<TKorvexEdit>(QStringLiteral("Amount"));
    EXPECT_EQ(amount->Parser, &eval);
    EXPECT_EQ(amount->DataType(), u'n');
    EXPECT_EQ(amount->Decimal(), 2);
    EXPECT_EQ(amount->FrameNo, 2);
    // The control keeps the mode in capitals, whatever the case in the definition.
    EXPECT_EQ(amount->ModeOfEntry, "TO BE ENTERED");
    EXPECT_EQ(amount->PopupMenu, static_cast<TScrollFrame *>(manager->GetFrame(2))->PopupMenu);
}

TEST_F(ScreenBuilder, AGridFrameGetsTheSerialColumnAndOneColumnPerFieldRow)
{
    docs.Install();
    // Hides and locks Qty, which as a grid column has no control of its own; the checks at the end
    // must find both rights on the column instead.
    Rights(QStringLiteral("Qty"), 0, QStringLiteral("F"), QStringLiteral("T"));
    StructProps(QStringLiteral("Field"), QStringLiteral("Item"), QStringLiteral("displaytotal=f\nonlypositive=t"));
    Build();
    auto *grid = qobject_cast<TKorvexGrid *>(manager->GetFrame(4));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->objectName(), "F_4");
    EXPECT_EQ(grid->FrameNo, 4);
    EXPECT_EQ(grid->FrameName, "Lines");
    EXPECT_EQ(grid->Parser, &manager->Evaluator());
    EXPECT_EQ(grid->AutoFillList, nullptr) << "no source-key column";
    ASSERT_EQ(grid->ColCount(), 3) << "the serial column, then one column per row; the rest cut away";
    EXPECT_EQ(grid->Cells(0, 0), "S No");
    EXPECT_TRUE(grid->GetColumnReadOnly(0));
    EXPECT_FALSE(grid->GetColumnTotalFlag(0));
    EXPECT_EQ(grid->GetColumnName(1), "Item");
    // Index 0 is the serial column, so Item is 1 and Qty is 2. Code that walks the data columns
    // starts from FirstDataColumn and not from 0.
    EXPECT_EQ(grid->FindColumn(QStringLiteral("Qty")), 2) << "column indices start after the serial column";
    EXPECT_EQ(grid->FirstDataColumn(), 1);
    EXPECT_FALSE(grid->GetColumnTotalFlag(1)) << "displaytotal f";
    EXPECT_TRUE(grid->GetColumnHidden(2));
    // Hiding works on the drawn width, which becomes -1. The width from the definition is
    // untouched and GetColumnWidth still answers 5.
    EXPECT_EQ(grid->ColWidths(2), -1) << "a hidden column";
    EXPECT_TRUE(grid->GetColumnReadOnly(2));
    EXPECT_EQ(grid->GetColumnDataType(2), u'N');
    EXPECT_EQ(grid->GetColumnWidth(2), 5);
    EXPECT_EQ(grid->ColWidths(1), Pct(25, grid->width())) << "PWidth of the grid's width";
    // The list has one slot per frame, at the frame number less one: the grid of frame 4 sits at
    // index 3, and a frame that is not a grid leaves a null pointer. Readers must test the slot
    // before using it.
    EXPECT_EQ(manager->Evaluator().Frames->size(), 4);
    EXPECT_EQ(manager->Evaluator().Frames->at(3), static_cast<IGridFrame *>(grid));
    EXPECT_EQ(manager->Evaluator().Frames->at(0), nullptr) << "frames that are no grids";
    EXPECT_FALSE(grid->isHidden());
    EXPECT_EQ(grid->parentWidget(), window);
}

TEST_F(ScreenBuilder, AGridWithAHiddenColumnIsShown)
{
    docs.Install();
    // Item is made the sole field of the frame and hidden as well, leaving the serial column and
    // one hidden column. A frame is hidden for having no fields, which this one still has.
    docs.Exec(QStringLiteral("update [PARAMETERS] set Hidden = 'T' where Transid = 'SD' and Name = 'Item'"));
    docs.Exec(QStringLiteral("delete from [PARAMETERS] where Transid = 'SD' and Name = 'Qty'"));
    Build();
    auto *grid = qobject_cast<TKorvexGrid *>(manager->GetFrame(4));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ColCount(), 2);
    EXPECT_FALSE(grid->isHidden()) << "a hidden column is still a column";
}

TEST_F(ScreenBuilder, LeavingTheGridRunsTheWindowsGridExitRoutine)
{
    docs.Install();
    Build();
    QWidget *left = nullptr;
    // Set after Build, since Build creates the manager. The routine receives the TKorvexGrid,
    // although the focus was on the inner grid within it.
    manager->OnGridExit = [&](QWidget *grid) { left = grid; };
    Show();
    auto *grid = qobject_cast<TKorvexGrid *>(manager->GetFrame(4));
    grid->InnerGrid()->setFocus(Qt::MouseFocusReason);
    // Going into the grid must not count as leaving it; the routine runs once the focus moves on
    // to DocNo.
    EXPECT_EQ(left, nullptr);
    Find(QStringLiteral("DocNo"))->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(left, grid);
}

TEST_F(ScreenBuilder, TheWindowsQueriesComeByNameAndOnceEach)
{
    docs.Install();
    Build();
    // Names are matched in any case, and a second request returns the same query. Making a new one
    // each time would lose the rows and position that other code relies on.
    TQuery *parameters = manager->GetNamedQuery(QStringLiteral("Parameters"));
    EXPECT_EQ(parameters, tdm->FindQuery(QStringLiteral("parameters")));
    EXPECT_EQ(manager->GetNamedQuery(QStringLiteral("PARAMETERS")), parameters);
    EXPECT_EQ(tdm->FindQuery(QStringLiteral("DQColWidth"))->DatabaseName(), DocumentTypeFixture::DatabaseName);
    // An unknown but acceptable name creates a query owned by the data module and set to the
    // manager's database. A name with a blank in it is refused with an exception instead.
    TQuery *made = manager->GetNamedQuery(QStringLiteral("ICNewOne"));
    EXPECT_EQ(made->parent(), tdm);
    EXPECT_EQ(made->DatabaseName(), DocumentTypeFixture::DatabaseName);
    EXPECT_THROW(manager->GetNamedQuery(QStringLiteral("no name")), EDatabaseError);
    // An id of 0 and an id without a row both give an empty expression rather than an exception,
    // so a caller that needs one has to test the text.
    EXPECT_EQ(manager->LoadExpression(0), "");
    EXPECT_EQ(manager->LoadExpression(987654), "");
}

// -- Layout -------------------------------------------------------------------------------------------------------

TEST_F(ScreenBuilder, PlacementInPercentOfTheSplitAndOfTheDesignHeight)
{
    docs.Install();
    Build();
    const QSize area = Area();
    // The split's top is read back from the saved row instead of being written as a number here,
    // so the check follows whatever the definition writer stored.
    const QStringList split = docs.Rows(QStringLiteral("select Ptop, Pheight from SPLITMASTER where Transid = 'SD' and Pheight = 50"));
    ASSERT_EQ(split.size(), 1) << "the middle split is half the design";
    const double pTop = split.first().section(u'|', 0, 0).toDouble();
    QWidget *details = manager->GetFrame(2);
    EXPECT_EQ(details->property("DesignHeight").toInt(), 200);
    EXPECT_EQ(details->height(), Pct(50, area.height()));
    EXPECT_EQ(details->width(), Pct(100, area.width()));
    auto *amount = Find<TKorvexEdit>(QStringLiteral("Amount"));
    // Sizes and positions use different bases. The height is 10 percent of the design height 200,
    // so 20 pixels on a window of any size, while the top is 10 percent of the frame's real
    // height. Using one base for both would stretch the controls or misplace them.
    EXPECT_EQ(amount->height(), 20) << "PHeight 10 of the design height";
    EXPECT_EQ(amount->y(), Pct(10, details->height())) << "PTop 10 of the frame's real height";
    EXPECT_EQ(amount->x(), Pct(10, details->width()));
    // Horizontal measures have a single base, the real width: 20 percent of 799 is 159.8 and gives
    // 160.
    EXPECT_EQ(amount->width(), Pct(20, details->width()));
    TPageControl *pages = manager->PageControls().value(0);
    ASSERT_NE(pages, nullptr);
    // The page control takes the split's rectangle moved down by FramesTop; the frames inside it
    // are then placed relative to their page.
    EXPECT_EQ(pages->geometry(), QRect(0, FramesTop + Pct(pTop, area.height()), Pct(100, area.width()), Pct(50, area.height())));
    QWidget *header = manager->GetFrame(1);
    EXPECT_EQ(header->parentWidget(), window);
    EXPECT_EQ(header->geometry(), QRect(0, FramesTop, Pct(100, area.width()), Pct(25, area.height())));
}

TEST_F(ScreenBuilder, WithoutAWorkAreaTheScreensAvailableGeometryIsDivided)
{
    docs.Install();
    // The manager is set up by hand because Build gives it a work area, which is the one setting
    // this test must leave out.
    tdm = new TTDM(DocumentTypeFixture::DatabaseName, window);
    TQuery *def = tdm->Query(QStringLiteral("TransDefMaster"));
    def->SetSQL(QStringLiteral("Select * from TRANSDEFMASTER"));
    def->Open();
    manager = new TICManager(window);
    manager->DataModule = tdm;
    manager->Window = window;
    manager->FramesTop = FramesTop;
    manager->FrameNames = def->FieldByName(QStringLiteral("FrameNames")).AsString();
    manager->FrameCount = 4;
    manager->AsGrids = def->FieldByName(QStringLiteral("AsGrids")).AsString();
    manager->SetTransId(DocumentTypeFixture::TransId);
    // The same reductions apply to the screen's geometry as to a given work area: one pixel and
    // the two bars.
    const QRect work = window->screen()->availableGeometry();
    EXPECT_EQ(manager->GetFrame(1)->geometry(),
              QRect(0, FramesTop, work.width() - 1, Pct(25, work.height() - MainBarHeight - FramesTop - 1)));
}

TEST_F(ScreenBuilder, ALookColumnThatDoesNotConvertSkipsThatSetting)
{
    docs.Install();
    // Three values that cannot convert stand beside one that can. Each is to be skipped by itself,
    // leaving the bold setting and the width in force.
    docs.Exec(QStringLiteral("update [PARAMETERS] set Color = 'clNoSuchColour', fontsize = 'big', fontbold = 'True', "
                             "Pheight = 'tall' where Transid = 'SD' and Name = 'Amount'"));
    docs.Exec(QStringLiteral("update [PARAMETERS] set Color = 'clRed', fontname = NULL where Transid = 'SD' and Name = 'DocNo'"));
    Build();
    auto *amount = Find<TKorvexEdit>(QStringLiteral("Amount"));
    // An untouched control supplies the default colour and font size, which depend on the platform
    // and so cannot be written as constants.
    const TKorvexEdit plain;
    EXPECT_EQ(amount->palette().color(QPalette::Active, QPalette::Base), plain.palette().color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(amount->font().pointSizeF(), plain.font().pointSizeF());
    // Guards the check before it: if the font size were never applied at all, Amount would pass
    // for the wrong reason.
    EXPECT_NE(Find<TKorvexEdit>(QStringLiteral("Note"))->font().pointSizeF(), plain.font().pointSizeF())
        << "a size that converts applies";
    EXPECT_TRUE(amount->font().bold()) << "the settings that convert still apply";
    EXPECT_EQ(amount->width(), Pct(20, manager->GetFrame(2)->width()));
    EXPECT_EQ(Find<TKorvexEdit>(QStringLiteral("DocNo"))->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::red));
}

TEST_F(ScreenBuilder, TwoFramesOfASplitAreTabsThatTheKeyboardCannotTurn)
{
    docs.Install();
    Build();
    Show();
    TPageControl *pages = manager->PageControls().value(0);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), "Details");
    EXPECT_EQ(pages->tabText(1), "Notes");
    EXPECT_EQ(pages->currentIndex(), 0);
    auto *amount = Find<TKorvexEdit>(QStringLiteral("Amount"));
    amount->setFocus(Qt::TabFocusReason);
    // Three ways a Qt tab widget can be turned from the keyboard: Ctrl+Tab, Ctrl+PageDown sent
    // from a field, and an arrow key on the tab bar. None may change the page.
    QTest::keyClick(pages->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(amount, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(pages->tabBar(), Qt::Key_Right);
    EXPECT_EQ(pages->currentIndex(), 0);
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
    EXPECT_EQ(pages->currentIndex(), 1);
    // A mouse click grants permission for a single change. If the flag stayed set, the Left key
    // below would turn the page back.
    EXPECT_FALSE(pages->AllowChange) << "the change consumed the permission";
    QTest::keyClick(pages->tabBar(), Qt::Key_Left);
    EXPECT_EQ(pages->currentIndex(), 1);
}

TEST_F(ScreenBuilder, ADynamicFormFrameIsCentredAndHidden)
{
    docs.Install();
    // Frame 3 leaves its split and floats, so the split keeps a single normal frame and needs no
    // tabs; the last two checks follow from that.
    docs.Exec(QStringLiteral("update FRAMEDETAILS set FrameType = 'DynamicForm' where Transid = 'SD' and FrameOrder = 3"));
    Build();
    const QSize area = Area();
    QWidget *notes = manager->GetFrame(3);
    const int height = Pct(50, area.height());
    const int width = Pct(100, area.width());
    EXPECT_TRUE(notes->isHidden());
    EXPECT_EQ(notes->parentWidget(), window);
    // Centred within the usable area, with FramesTop added to the top. The width is 100 percent of
    // 799, so the left edge comes out at 0 and it is the height that shows the centring.
    EXPECT_EQ(notes->geometry(), QRect(int(std::nearbyint((area.width() - width) / 2.0)),
                                       FramesTop + int(std::nearbyint((area.height() - height) / 2.0)), width, height));
    // Controls on a floating frame move down 25 pixels to clear its title bar. Amount, on an
    // ordinary frame, is checked beside it to show that the shift is not applied everywhere.
    EXPECT_EQ(Find(QStringLiteral("Note"))->y(), Pct(10, height) + 25) << "below a floating frame's title bar";
    EXPECT_EQ(Find(QStringLiteral("Amount"))->y(), Pct(10, height));
    EXPECT_EQ(manager->GetFrame(2)->parentWidget(), window) << "one normal frame left: no page control";
    EXPECT_TRUE(manager->PageControls().isEmpty());
}

TEST_F(ScreenBuilder, CaptionLabelsOnlyForVisibleFieldControls)
{
    docs.Build();
    // Gives the grid field a caption label in the definition, to show that a column does not also
    // get a label on the screen.
    auto *itemLabel = new TDesignerLabel(QStringLiteral("lblItem"), docs.item);
    itemLabel->Parent = docs.lines;
    itemLabel->CAPTION = QStringLiteral("Item No");
    docs.item->Label = itemLabel;
    docs.objects.emplace_back(itemLabel);
    docs.objectList << itemLabel;
    docs.Save();
    Build();
    // The label of a field is named SLB followed by the field's name. The other text is a free
    // label with no field and no object name.
    EXPECT_EQ(Labels(), (QStringList{"=Sales Docket", "SLBDocNo=Docket No"})) << "none for the grid column";
    auto *label = Find<QLabel>(QStringLiteral("SLBDocNo"));
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->geometry(), QRect(0, Pct(10, manager->GetFrame(1)->height()), Pct(10, manager->GetFrame(1)->width()),
                                       Pct(20, manager->GetFrame(1)->property("DesignHeight").toInt())));

    delete manager;
    // Cleared so that TearDown cannot delete the old manager a second time if the new Build stops
    // before assigning another.
    manager = nullptr;
    delete window;
    NewWindow();
    Rights(QStringLiteral("DocNo"), 0, QStringLiteral("F"), QString());
    Build();
    EXPECT_EQ(Labels(), (QStringList{"=Sales Docket"})) << "none for a hidden field";
}

TEST_F(ScreenBuilder, PictureRowsArePlacedInTheirFrame)
{
    docs.Install();
    // Renaming the key inside the stored text makes PWIDTH missing without touching the rest of
    // the row, which is what brings the default of 50 into play.
    docs.Exec(QStringLiteral("update EXPRSET set EXPRESSION = replace(EXPRESSION, 'PWIDTH:=', 'XWIDTH=') "
                             "where Transid = 'SD' and QUERYMASTERID = 12345678"));
    // A second picture row for frame 9, while the definition has four. It must be dropped without
    // stopping the build.
    docs.Exec(QStringLiteral("insert into EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) "
                             "values (77, 'SD', 'NAME:=Stray' || char(13) || 'FRAMENO:=9', 12345678)"));
    Build();
    auto *logo = Find<TImageComp>(QStringLiteral("Logo"));
    ASSERT_NE(logo, nullptr);
    QWidget *header = manager->GetFrame(1);
    EXPECT_EQ(logo->FrameNo, 1);
    EXPECT_EQ(logo->WidthPercent, 50) << "a missing key counts as 50";
    EXPECT_EQ(logo->width(), Pct(50, header->width()));
    EXPECT_EQ(logo->x(), Pct(75, header->width()));
    // Pictures follow the rule of the other controls: position from the frame's real size, height
    // from its design height.
    EXPECT_EQ(logo->y(), Pct(40, header->height()));
    EXPECT_EQ(logo->height(), Pct(50, header->property("DesignHeight").toInt()));
    EXPECT_EQ(Find(QStringLiteral("Stray")), nullptr) << "a row naming no frame is not placed";
    EXPECT_EQ(manager->Pictures().size(), 1);
}

TEST_F(ScreenBuilder, FrameRightsNeedVisibleTAndMoveAHiddenTabLast)
{
    docs.Install();
    // Both rows have a null field name and so speak for frames. A blank Visible hides the frame,
    // where a blank Visible on a field row hides nothing.
    Rights(QString(), 1, QString(), QString());
    Rights(QString(), 2, QStringLiteral("F"), QString());
    Build();
    EXPECT_TRUE(manager->GetFrame(1)->isHidden()) << "an empty Visible hides a frame";
    TPageControl *pages = manager->PageControls().value(0);
    ASSERT_NE(pages, nullptr);
    // Details was the first page. Once hidden it goes to the end, so the visible page comes to
    // stand at index 0.
    EXPECT_EQ(pages->tabText(0), "Notes");
    EXPECT_EQ(pages->tabText(1), "Details") << "moved to the last page";
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_TRUE(pages->isTabVisible(0));
}

TEST_F(ScreenBuilder, AnOptionExcludedFrameInATabIsHiddenAndMovedLast)
{
    docs.Install();
    // The window finds the option by its trimmed name; the definition queries compare it as it stands, so the
    // frame still reaches its tab and is hidden there.
    option = QStringLiteral("Retail");
    // Stored with a trailing blank, against the option Retail without one. The trimmed query in
    // Build finds the row, while the query that selects the fields does not.
    docs.Exec(QStringLiteral("INSERT INTO OPTSTRUCTMAP (Transid, OptionName, FrameNo) VALUES ('SD', 'Retail ', 2)"));
    Build();
    TPageControl *pages = manager->PageControls().value(0);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(1), "Details");
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_TRUE(manager->GetFrame(2)->isHidden());
    EXPECT_FALSE(manager->GetFrame(3)->isHidden());
}

TEST_F(ScreenBuilder, AnEmptyFrameIsHiddenWithItsTab)
{
    docs.Install();
    // Note is the one field of frame 3. Its tab was already the last, so it keeps index 1 and is
    // simply hidden.
    docs.Exec(QStringLiteral("delete from [PARAMETERS] where Transid = 'SD' and Name = 'Note'"));
    Build();
    EXPECT_TRUE(manager->GetFrame(3)->isHidden());
    EXPECT_FALSE(manager->PageControls().value(0)->isTabVisible(1));
    EXPECT_FALSE(manager->GetFrame(2)->isHidden());
}

TEST_F(ScreenBuilder, ShiftClickMarksAFrameAndCtrlClickMovesIt)
{
    docs.Install();
    Build();
    Show();
    auto *header = static_cast<TScrollFrame *>(manager->GetFrame(1));
    // Shift and click marks the frame by setting its Tag to 1, and the next Ctrl and click moves
    // the marked frame and clears the mark again. The point clicked inside the frame becomes its
    // new position as it stands: (40, 30) in the frame gives a frame at (40, 30).
    QTest::mouseClick(header->Content(), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
    EXPECT_EQ(header->Tag, 1);
    QTest::mouseClick(header->Content(), Qt::LeftButton, Qt::ControlModifier, QPoint(40, 30));
    EXPECT_EQ(header->pos(), QPoint(40, 30));
    EXPECT_EQ(header->Tag, 0);
}

TEST(ScreenLayoutRounding, HalvesGoToTheEvenNeighbourAndPictureKeysDefaultTo50)
{
    // The halves tell this rounding from the usual one: 2.5 goes down to 2 and 1.5 up to 2. 2.49
    // shows that other values go to the nearest number.
    const std::pair<double, int> rounding[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {50.5, 50}, {51.5, 52}, {-0.5, 0}, {2.49, 2}};
    for (const auto &[value, rounded] : rounding)
        EXPECT_EQ(RoundEven(value), rounded) << value;
    // Keys are matched in any case and values are trimmed, so ptop gives 12.5. PLEFT=7 lacks the
    // colon of the := separator and counts as missing, like the absent PWIDTH; both give 50.
    const QString row = QStringLiteral("NAME:=Logo\rptop:= 12.5 \rPLEFT=7\rFRAMENO:=2");
    const std::pair<const char *, const char *> keys[] = {
        {"NAME", "Logo"}, {"PTOP", "12.5"}, {"PLEFT", "50"}, {"FRAMENO", "2"}, {"PWIDTH", "50"}};
    for (const auto &[key, value] : keys)
        EXPECT_EQ(PictureRowValue(row, QString::fromLatin1(key)), QString::fromLatin1(value)) << key;
}

// -- Errors -------------------------------------------------------------------------------------------------------

struct BrokenDefinition
{
    const char *breakIt;    // SQL run on the saved definition
    const char *transId;
    bool openTransDef;
    const char *message;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenDefinition. It makes a failing case show its message instead of the bytes of the struct.
void PrintTo(const BrokenDefinition &c, std::ostream *os)
{
    *os << c.message;
}

class ScreenBuilderErrors : public ScreenBuilder, public ::testing::WithParamInterface<BrokenDefinition>
{
};

TEST_P(ScreenBuilderErrors, ABrokenDefinitionFailsWithItsMessage)
{
    const BrokenDefinition &c = GetParam();
    docs.Install();
    // An empty text means the definition stays whole and the case fails through its id or the
    // closed query instead.
    if (*c.breakIt)
        docs.Exec(QString::fromLatin1(c.breakIt));
    openTransDef = c.openTransDef;
    QString message;
    // When nothing is thrown the message stays empty, and the comparison below fails, since each
    // case expects some text. Other kinds of exception are not caught here and reach GoogleTest as
    // failures.
    try {
        Build(QString::fromLatin1(c.transId));
    } catch (const Exception &e) {
        message = e.Message();
    }
    EXPECT_EQ(message, QString::fromLatin1(c.message));
}

// Messages are compared whole, including the blank at the end of some. Cases that expect a row
// number first set the row's id, such as 9001, so that the text is known beforehand. A missing
// expression is worded by place: the header field Amount gives the general component error, the
// grid column Qty is named. NULL is refused for a frame number just like 99, and 1e300 is reported
// as the converted number prints it, 1e+300.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenBuilderErrors,
    ::testing::Values(
        BrokenDefinition{"", "SD", false, "Transdefmaster not loaded"},
        BrokenDefinition{"delete from [PARAMETERS] where Transid = 'SD'", "SD", true,
                         "No fields defined for the Transaction - SD "},
        // The id is bound: a quote in it finds no rows instead of breaking the statement.
        BrokenDefinition{"", "S'D", true, "No fields defined for the Transaction - S'D "},
        BrokenDefinition{"drop table INPUTSQL", "SD", true, "Error in opening the InputSql "},
        BrokenDefinition{"update [PARAMETERS] set ModeofEntry = 'Calculated', Exprn = 0 where Name = 'Amount'", "SD",
                         true, "Error in Creating the Components"},
        BrokenDefinition{"update [PARAMETERS] set ModeofEntry = 'To Be Calculated', Exprn = 0 where Name = 'Qty'",
                         "SD", true, "No expression is assigned to Qty"},
        BrokenDefinition{"delete from SPLITMASTER", "SD", true, "Split Info not found for Transid - SD"},
        BrokenDefinition{"delete from FRAMEDETAILS", "SD", true, "Frames not found in Transid - SD"},
        // Values outside their domains are refused as the designer's loader refuses them.
        BrokenDefinition{"update [PARAMETERS] set Type = 'Z', Parameterid = 9001 where Name = 'Amount'", "SD", true,
                         "PARAMETERS row 9001: Type holds Z, which is not a valid data type."},
        BrokenDefinition{"update [PARAMETERS] set FrameNo = 99, Parameterid = 9002 where Name = 'Qty'", "SD", true,
                         "PARAMETERS row 9002: FrameNo holds 99, which is not a valid frame number."},
        BrokenDefinition{"update [PARAMETERS] set Width = 1e300, Parameterid = 9003 where Name = 'DocNo'", "SD", true,
                         "PARAMETERS row 9003: Width holds 1e+300, which is not a valid field width."},
        BrokenDefinition{"update FRAMEDETAILS set FrameOrder = NULL, FrameDetailsid = 9004 where FrameOrder = 2", "SD",
                         true, "FRAMEDETAILS row 9004: FrameOrder holds NULL, which is not a valid frame number."}));

TEST_F(ScreenBuilder, AGridRowOnAFrameThatIsNoGridIsSkippedWithABox)
{
    docs.Install();
    // Marks a field of the header, which is an ordinary frame, as a grid column. The row gets one
    // message box and no control, and the build continues with DocDate.
    docs.Exec(QStringLiteral("update [PARAMETERS] set AsGrid = 'T' where Transid = 'SD' and Name = 'DocNo'"));
    Build();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"It is not a TKorvexGrid"});
    EXPECT_EQ(manager->FieldControl(QStringLiteral("DocNo")), nullptr);
    EXPECT_NE(manager->FieldControl(QStringLiteral("DocDate")), nullptr) << "the rows after it are built";
}

TEST_F(ScreenBuilder, UnreadableStructPropsAndScriptLeaveNoPropertiesAndAnEmptyScript)
{
    docs.Build();
    docs.doc.EXPRESSIONSET = QStringLiteral("{onformload}");
    docs.Save();
    // The row is written before the table is dropped, so the missing shortcut below is due to the
    // unreadable table and not to missing data.
    StructProps(QStringLiteral("TStruct"), QString(), QStringLiteral("key_f5=SAVE"));
    docs.Exec(QStringLiteral("drop table StructProps"));
    docs.Exec(QStringLiteral("drop table EXPRSET"));
    // Must not throw: properties, script and pictures are optional, and without them the fields
    // are still built. INPUTSQL is treated differently, as dropping it ends the build with an
    // error.
    Build();
    EXPECT_TRUE(manager->ShortcutCodes().isEmpty());
    EXPECT_TRUE(manager->Script().isEmpty());
    EXPECT_NE(manager->FieldControl(QStringLiteral("DocNo")), nullptr);
    EXPECT_TRUE(manager->Pictures().isEmpty());
}

// -- Rendering ----------------------------------------------------------------------------------------------------

TEST_F(ScreenBuilder, TheBuiltScreenRendersToAPicture)
{
    docs.Install();
    Build();
    Show();
    Find<TKorvexEdit>(QStringLiteral("DocNo"))->setText(QStringLiteral("SD/0001"));
    Find<TKorvexEdit>(QStringLiteral("Amount"))->SetDisplayText(QStringLiteral("1234.5"));
    const QImage image = window->grab().toImage();
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/entry-screen-builder.png");
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    EXPECT_EQ(image.size(), window->size() * window->devicePixelRatioF());
    // Looks at every third pixel in both directions and stops at the first that differs from the
    // top left corner. If none differs the window was painted in a single colour, which means that
    // the controls did not draw.
    bool flat = true;
    for (int y = 0; y < image.height() && flat; y += 3)
        for (int x = 0; x < image.width() && flat; x += 3)
            flat = image.pixel(x, y) == image.pixel(0, 0);
    EXPECT_FALSE(flat);
}

} // namespace
