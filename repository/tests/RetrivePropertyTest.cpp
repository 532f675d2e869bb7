/*
 * Checks the loader from two sides: against documents written by the store, and against rows
 * inserted by hand in the loose shapes a project may hold. The tests save or insert first, then
 * load through the fixture, and compare the loaded objects with tables of expected texts. One test
 * closes the circle by saving the loaded document again and comparing rows, and the last ones look
 * at failures and at values outside their domain. The loaded objects live in the fixture, so tests
 * that load more than once empty its lists where stale objects would count.
 */
#include "repository/tests/RetrivePropertyFixture.h"

#include "designer/Terminology.h"
#include "repository/DefinitionValues.h"

#include <QMap>

namespace {

struct Expect
{
    const char *what;
    QString expected;
    QString actual;
};

// Uses EXPECT, so one run reports each property that differs under its label instead of stopping
// at the first.
void CheckAll(const QList<Expect> &table)
{
    for (const Expect &e : table)
        EXPECT_EQ(e.actual, e.expected) << e.what;
}

// Ten significant digits show a fraction that is off beyond the fourth decimal, while whole
// numbers stay bare: 33.3333 prints as it is and 20.0 as 20.
QString N(double value) { return QString::number(value, 'g', 10); }

} // namespace

// Saves the sample document and compares what comes back with it, property by property. The few
// values changed before the save are ones whose stored form is worth following: a script of two
// lines, a flag set to False, and a map whose place does not divide evenly.
TEST_F(RetriveTest, ASavedDocumentLoadsBackWithEveryProperty)
{
    doc.EXPRESSIONSET = QStringLiteral("onformload\rx := 1");
    lines->SAVEALLROWS = QStringLiteral("False");
    // User 9, at node level 2, owns the per-user record checked below; user 5 supplies the name
    // Managers for the approval level.
    Insert("KORVEXUSERS", {"KorvexUsersid", "UserName", "NodeLevel"}, {9, "Clerks", 2});
    Insert("KORVEXUSERS", {"KorvexUsersid", "UserName", "NodeLevel"}, {5, "Managers", 1});
    // Measured on 600 x 300 these pixels leave fractions: 7 of 300 is 2.3333%, 10 of 600 is
    // 1.6667%, 11 of 300 is 3.6667% and 37 of 600 is 6.1667%.
    updateMap->Bounds = QRect(10, 7, 37, 11);
    auto store = MakeStore();
    ASSERT_TRUE(Save(*store)) << progress.Messages.join(u'\n').toStdString();

    // The id is passed in lower case with blanks around it, yet TRANSID has to come back as SO.
    ASSERT_TRUE(Load(" so "));
    ASSERT_EQ(loader->Frames.size(), 4);
    TDesignerFrame *h = loader->Frames[0], *l = loader->Frames[1], *x = loader->Frames[2], *a = loader->Frames[3];
    auto *dn = Loaded<TDesignerField>("DocNo");
    auto *pt = Loaded<TDesignerField>("Party");
    auto *qt = Loaded<TDesignerField>("Qty");
    auto *lbl = Loaded<TDesignerLabel>("lblDocNo");
    auto *note = Loaded<TDesignerLabel>("lblNote");
    auto *ud = Loaded<TDesignerUpdateDetails>("UD1");
    DesignerPicture *pic = Loaded<DesignerPicture>(picture->Name);
    ASSERT_TRUE(dn && pt && qt && lbl && note && ud && pic);

    // Old and Saved values are checked beside the current ones, because a document that has just
    // been loaded must not look changed. The expression of 2,000 characters shows that a long text
    // comes back whole, and the unlinked label has to keep LabelId 0, the mark that no field
    // refers to it.
    CheckAll({
        {"TRANSID", "SO", loaded.TRANSID},
        {"design name", "SO", loaded.Name},
        {"saved TRANSID", "SO", loaded.SavedTRANSID},
        {"TRANSDESC", "Sales Order", loaded.TRANSDESC},
        {"saved TRANSDESC", "Sales Order", loaded.SavedTRANSDESC},
        {"STORECLASS", "Default", loaded.STORECLASS},
        {"PURPOSE", doc.PURPOSE, loaded.PURPOSE},
        {"TRACKCHANGES", "True", loaded.TRACKCHANGES},
        {"NOCHANGE", "False", loaded.NOCHANGE},
        {"USERDEFINED", "F", loaded.USERDEFINED},
        {"script", doc.EXPRESSIONSET, loaded.EXPRESSIONSET},
        {"frame names", "Header,Lines,Extra,Approve",
         QStringList{h->Name, l->Name, x->Name, a->Name}.join(u',')},
        {"old frame name", "Lines", l->OldName},
        {"captions", "Header,Lines,Extra,Approve",
         QStringList{h->Caption(), l->Caption(), x->Caption(), a->Caption()}.join(u',')},
        {"kinds", "Normal Form,Sub Form,Dynamic Form,Approval Form",
         QStringList{FrameKindWord(h->FRAMETYPE), FrameKindWord(l->FRAMETYPE), FrameKindWord(x->FRAMETYPE),
                     FrameKindWord(a->FRAMETYPE)}.join(u',')},
        {"tables", "SOMAIN,SOLINES,SOEXTRA,SOAPPR",
         QStringList{h->TABLENAME, l->TABLENAME, x->TABLENAME, a->TABLENAME}.join(u',')},
        {"grid flags", "False,True,False,False", QStringList{h->AsGrid(), l->AsGrid(), x->AsGrid(), a->AsGrid()}.join(u',')},
        {"frame numbers", "1234", QString("%1%2%3%4").arg(h->FrameOrder).arg(l->FrameOrder).arg(x->FrameOrder).arg(a->FrameOrder)},
        {"split id", QString::number(header->SPLITID), QString::number(h->SPLITID)},
        {"frame purpose", "The head of the order", h->PURPOSE},
        {"frame colour", header->BACKCOLOR, h->BACKCOLOR},
        {"auto size", "True", h->AUTOSIZE},
        {"sub-form details", "[Sub Form]", l->DETAILS},
        {"dynamic details", "[Dynamic Form]", x->DETAILS},
        {"invoke field", "Party", l->INVOKEFIELD},
        {"invoke frame", "1", QString::number(l->InvokeFrameNo)},
        {"based on", "1", QString::number(l->BasedOnFrameNo)},
        {"sub-form place", "300x200 at 10,20", QString("%1x%2 at %3,%4").arg(l->Bounds.width()).arg(l->Bounds.height()).arg(l->Bounds.left()).arg(l->Bounds.top())},
        {"validate expression", "Qty > 0", l->VALIDATEEXPRESSION},
        {"save all rows", "False", l->SAVEALLROWS},
        {"always on top", "True", l->ALAWAYSTOP},
        {"apply design", "True", x->APPLYDESIGN},
        {"approval type", "Manager", a->APPROVALTYPE},
        {"field order", "DocNo,Party,Qty", QStringList{dn->Name, pt->Name, qt->Name}.join(u',')},
        {"orders", "1,2,1", QString("%1,%2,%3").arg(dn->Order).arg(pt->Order).arg(qt->Order)},
        {"parent frames", "1,1,2", QString("%1,%2,%3").arg(dn->ParentFrameNo).arg(pt->ParentFrameNo).arg(qt->ParentFrameNo)},
        {"data types", "Character,Character,Numeric", QStringList{dn->DataType, pt->DataType, qt->DataType}.join(u',')},
        {"old data type", "Numeric", qt->OldDataType},
        {"old name", "Qty", qt->OldName},
        {"width and old width", "10 10", QString("%1 %2").arg(qt->DataWidth).arg(qt->OldWidth)},
        {"label caption", "O'Brien's qty", qt->LabelCaption()},
        {"expression of 2,000", QString(2000, u'x'), qt->Expression},
        {"allow duplicate", "False,True", QStringList{dn->AllowDuplicate, pt->AllowDuplicate}.join(u',')},
        {"save value", "True,False", QStringList{dn->SaveValue, pt->SaveValue}.join(u',')},
        {"saved save value", "False", pt->SavedSaveValue},
        {"read only", "True", pt->DataReadOnly()},
        {"field purpose", "Who buys", pt->Purpose},
        {"mode of entry", "To Be Entered", dn->ModeOfEntry},
        {"saved mode of entry", "To Be Entered", dn->SavedModeOfEntry},
        {"hide from list", "True", dn->HideFromList()},
        {"font colour", docNo->FORECOLOR + "," + docNo->FORECOLOR, dn->FORECOLOR + "," + dn->FontColor},
        {"font", docNo->FONT(), dn->FONT()},
        {"field place", "33.3333 12.5 6.6667 25", QString("%1 %2 %3 %4").arg(N(dn->PTop), N(dn->PLeft), N(dn->PHeight), N(dn->PWidth))},
        {"new", "false", dn->IsNew ? "true" : "false"},
        {"label number", "true", lbl->LabelId != 0 && lbl->LabelId == dn->LabelNumber ? "true" : "false"},
        {"unlinked label", "0", QString::number(note->LabelId)},
        {"label container", "Extra", note->Parent ? note->Parent->Name : QString()},
        {"label place", "10 10 5 10", QString("%1 %2 %3 %4").arg(N(lbl->PTop), N(lbl->PLeft), N(lbl->PHeight), N(lbl->PWidth))},
        {"label caption", "lblNote", note->CAPTION},
        {"picture place", "10 10 33.3333 16.6667 1",
         QString("%1 %2 %3 %4 %5").arg(N(pic->PTop), N(pic->PLeft), N(pic->PHeight), N(pic->PWidth)).arg(pic->FrameNo)},
        {"map place keeps fractions", "2.3333 1.6667 3.6667 6.1667",
         QString("%1 %2 %3 %4").arg(N(ud->PTop), N(ud->PLeft), N(ud->PHeight), N(ud->PWidth))},
        {"approval level", "5|Managers|Manager|amount > 1000|1",
         loaded.ApprovalLevels.empty() ? QString()
                                       : QStringList{loaded.ApprovalLevels[0]->UserId, loaded.ApprovalLevels[0]->UserName,
                                                     loaded.ApprovalLevels[0]->ApprovalName,
                                                     loaded.ApprovalLevels[0]->Condition,
                                                     loaded.ApprovalLevels[0]->LevelNo}.join(u'|')},
    });
    // The table above turns a missing level into an empty text, so the count is settled here
    // before the first level is read.
    ASSERT_EQ(loaded.ApprovalLevels.size(), 1u);
    EXPECT_EQ(loaded.ApprovalLevels[0]->Operations, QList<OwnedDesignObject *>{ud});
    EXPECT_EQ(loader->UpdateMaps, QList<TDesignerUpdateDetails *>{ud});

    // The per-user record, its objects found by name; the field deleted before the save is gone.
    ASSERT_EQ(loaded.FieldControl.size(), 1u);
    // The stored names have become pointers to the loaded objects, so the comparisons below test
    // identity and not equal names.
    const TFieldControlRec &control = *loaded.FieldControl[0];
    EXPECT_EQ(control.UserId, 9);
    EXPECT_EQ(control.ReadOnlyFields, (QList<TDesignerField *>{dn, pt}));
    EXPECT_EQ(control.HiddenFields, QList<TDesignerField *>{qt});
    EXPECT_EQ(control.HiddenFrames, QList<TDesignerFrame *>{x});

    // The layout: two panels with their split ids, sharing one vertical bar.
    ASSERT_EQ(loaded.Layout.Panels.size(), 2u);
    ASSERT_EQ(loaded.Layout.Bars.size(), 1u);
    const SplitPanelInfo &left = *loaded.Layout.Panels[0], &right = *loaded.Layout.Panels[1];
    EXPECT_EQ(left.SplitId, doc.Layout.Panels[0]->SplitId);
    EXPECT_EQ(right.SplitId, doc.Layout.Panels[1]->SplitId);
    // Both panels have to refer to the same bar object, one by its right edge and the other by its
    // left.
    EXPECT_EQ(left.RightBar, loaded.Layout.Bars[0].get());
    EXPECT_EQ(right.LeftBar, loaded.Layout.Bars[0].get());
    EXPECT_FALSE(loaded.Layout.Bars[0]->Horizontal);
    EXPECT_DOUBLE_EQ(right.PLeft, doc.Layout.Panels[1]->PLeft);
    EXPECT_DOUBLE_EQ(right.PWidth, doc.Layout.Panels[1]->PWidth);
}

// Works as a round trip: save, keep the rows, load, place, save again, compare. A property that is
// not loaded, or is loaded in another form, shows up as a differing row even if no check names it,
// so the document is first filled with buttons, side rows and one map of each kind.
TEST_F(RetriveTest, SavingTheLoadedDocumentAgainWritesTheSameRows)
{
    Insert("KORVEXUSERS", {"KorvexUsersid", "UserName", "NodeLevel"}, {9, "Clerks", 2});
    // An unset text flag is written empty and read as "False"; set, it comes back as written.
    lines->ALLOWPARTIAL = lines->INVOKEONENTER = QStringLiteral("False");
    // The menu row's caption is the description as held; loaded, it is the stored (trimmed) one.
    doc.TRANSDESC = doc.TRANSDESC.trimmed();
    // Two top-level buttons (a quarter and an eighth of the bar) with a drop-down entry each.
    TDesignerToolBar bar(true);
    bar.Bounds = QRect(0, 0, 800, 30);
    // `objects` takes ownership of the button and `objectList` only refers to it. A top-level
    // button is 200 divided by its order wide: 200, 100 and 66 of the bar's 800 pixels, the last
    // by integer division, which gives the 8.25% expected below. An entry takes its button's Order
    // as ParentOrder; a top-level button has 0.
    auto button = [&](const char *name, TDesignerButton *top, int order, const QString &type) {
        auto *b = new TDesignerButton(QLatin1String(name));
        objects.emplace_back(b);
        objectList << b;
        b->PlaceOn(top ? top->EnsureDropDownBar() : &bar);
        b->Bounds = QRect(0, 0, top ? 100 : 200 / order, 25);
        b->Order = order;
        b->ParentOrder = top ? top->Order : 0;
        b->OPTIONTYPE = type;
        return b;
    };
    TDesignerButton *top1 = button("Lines", nullptr, 1, TermSubForm);
    TDesignerButton *top2 = button("Print", nullptr, 2, QStringLiteral("Print"));
    button("Fill", top1, 1, TermFillGrid)->FontStrikeout = QStringLiteral("True");
    button("Copy", top2, 1, QStringLiteral("Copy"));
    TDesignerButton *search = button("Find", nullptr, 3, TermSearch);
    search->SEARCHFIELD = party;
    search->SearchQuery = QStringLiteral("select * from PARTY");
    // Side rows of the fields.
    qty->SQL = QStringLiteral("select Qty from ITEM");
    qty->RefreshOnSave = qty->AUTOSELECT = QStringLiteral("True");
    // Sequences are read back for a field in this mode, so the mode has to be set with them. The
    // four lists run in step: entry 0 is SO/, True, Orders and 10.
    docNo->ModeOfEntry = QStringLiteral("autogenerate");
    docNo->SequencePrefixes = {"SO/", "CS/"};
    docNo->SequenceActive = {"True", "False"};
    docNo->SequenceDescriptions = {"Orders", "Cash sales"};
    docNo->SequenceLastNumbers = {"10", "3"};
    // List values too are read back only together with their mode.
    party->ModeOfEntry = QStringLiteral("From List");
    party->FromListValues = {"Cash", "Credit"};
    party->TRACKCHANGES = QStringLiteral("True");
    party->DosFieldName = QStringLiteral("PCODE");
    party->DosTableName = QStringLiteral("DOSP");
    party->DosTransType = QStringLiteral("PM");
    party->DosPhyfieldName = QStringLiteral("F1");
    party->SystemMap = QStringLiteral("T");
    // One map of each other kind.
    auto *grid = new TDesignerFillGrid(QStringLiteral("FG1"));
    auto *group = new TDesignerMatchForm(QStringLiteral("MF1"));
    auto *generator = new TDesignerLED(QStringLiteral("LD1"));
    // On a 600 x 300 header the left edge 31 is stored as 5.1667% and comes back as 31.0002, which
    // PlaceLoaded rounds to 31, so the second save can write the same percent.
    for (TDesignerMap *map : std::initializer_list<TDesignerMap *>{grid, group, generator}) {
        objects.emplace_back(map);
        objectList << map;
        map->Parent = header;
        map->Bounds = QRect(31, 17, 43, 13);
    }
    grid->SQL = QStringLiteral("select Code, Qty from ITEM");
    grid->TARGETFRAME = lines;
    grid->SOURCEFRAME = header;
    grid->SourceFieldNames = {"ITEM.CODE"};
    grid->TargetFieldNames = {"Qty"};
    grid->CollateTypes = {"C"};
    group->FRAMENAME = lines;
    // Its generated IView, made again at every save from what the map holds.
    group->GENKORVEXQUERY = QStringLiteral("True");
    group->KORVEXQUERY = QStringLiteral("select GroupNo, DocNo, Qty from SOMAIN");
    group->QueryHeading1 = QStringLiteral("Open orders");
    group->QueryGroupField = QStringLiteral("DocNo");
    group->QueryFilter = QStringLiteral("Qty > 0");
    group->QueryColumns = {"GroupNo", "DocNo", "Qty"};
    group->QueryColumnTypes = {"n", "c", "n"};
    group->QueryParameters = {"FromDate"};
    group->HEADING1 = QStringLiteral("Open");
    group->AUTOSHOW = QStringLiteral("True");
    group->SourceFields = {"Qty"};
    group->TargetFields = {"PoQty"};
    generator->TARGETTRANSID = QStringLiteral("INV");
    generator->BASEDONFRAME = lines;
    generator->ACTIVE = QStringLiteral("True");
    // The ten lists from here to RowOrders run in step, one entry for each detail row: entry 0
    // maps Qty to Qty in row 1, entry 1 maps Party to Customer in row 0.
    generator->SourceFieldNames = {"Qty", "Party"};
    generator->SourceRowNos = {"1", "0"};
    generator->TargetFieldNames = {"Qty", "Customer"};
    generator->TargetRownos = {"1", "0"};
    generator->FieldValues = {"", "x"};
    generator->FieldIdValues = {"0", "0"};
    generator->GroupfieldNames = {"", ""};
    generator->ControlFieldnames = {"", ""};
    generator->MatchToIds = {"False", "True"};
    generator->RowOrders = {"1", "2"};
    auto first = MakeStore();
    ASSERT_TRUE(Save(*first)) << progress.Messages.join(u'\n').toStdString();
    // The keys each save makes anew, and the expression keys the rows carry.
    const QStringList keys{"TransDefMasterid", "FrameDetailsid", "SubformDefid", "Parameterid", "LabelDetailId",
                           "EXPRSETID", "Exprid", "Exprn", "ValidateExpr", "VisibleExpr", "ValidateExprn1",
                           "ControlExprn", "APPROVALDEFID", "APPROVALCONDITION", "OPERATIONDEFID",
                           "EntryDocControlId", "PURPOSEID", "DEFID", "KorvexFunctionsId", "ParentId",
                           "InputSqlId", "Sequenceid", "FromListValueid", "SearchDetailsId", "SQLGridmapid",
                           "MatchRelationid", "LinkEntryDocDetailid", "FilterExprn", "QuerySQLid", "QueryColsid",
                           "QueryParamsid"};
    const QStringList tables{"TRANSDEFMASTER", "SPLITMASTER", "RESIZESPLIT", "FRAMEDETAILS", "RELATIONDETAILS",
                             "SUBFORMDEF", "PARAMETERS", "LABELDETAILS", "EXPRSET", "REPEXPR", "PURPOSE",
                             "APPROVALDEF", "OPERATIONDEF", "ENTRYDOCCONTROL", "KORVEXFUNCTIONS", "INPUTSQL",
                             "SEQUENCE", "FROMLISTVALUES", "TRACKFIELDS", "DOSTOKORVEXMAP", "SEARCHDETAILS",
                             "UPDATEDETAILS", "FILLGRID", "SQLGRIDMAP", "MATCHDEF", "MATCHRELATION", "LINKENTRYDOC",
                             "LINKENTRYDOCDETAIL", "QUERYMASTER", "QUERYSQL", "QUERYCOLS", "QUERYPARAMS"};
    QMap<QString, QStringList> before;
    for (const QString &t : tables)
        before[t] = RowsWithout(t, keys);
    // An empty table would compare equal whatever the loader did, so each has to hold a row before
    // the comparison means anything.
    for (const QString &t : tables)
        EXPECT_FALSE(before[t].isEmpty()) << t.toStdString();

    ASSERT_TRUE(Load("SO"));
    EXPECT_EQ(loaded.FOLDER, "7");
    QStringList buttons;
    for (DesignObject *object : loader->Objects)
        if (object->Kind() == DesignKind::Button) {
            auto *b = static_cast<TDesignerButton *>(object);
            buttons << QString("%1 %2.%3 %4 %5 %6%").arg(b->Name).arg(b->ParentOrder).arg(b->Order)
                           .arg(b->OPTIONTYPE, b->FontStrikeout).arg(loader->ButtonNodes.value(b).WidthPercent);
        }
    // Each top-level button is followed by its own entries, so the order is that of the menu and
    // not that in which the buttons were made. The width share belongs to the top-level ones;
    // entries show 0%.
    EXPECT_EQ(buttons, (QStringList{"Lines 0.1 Sub Form False 25%", "Fill 1.1 Fill Grid True 0%",
                                    "Print 0.2 Print False 12.5%", "Copy 2.1 Copy False 0%",
                                    "Find 0.3 Search False 8.25%"}));
    PlaceLoaded();
    // This save takes its objects from the loader and `loaded`, not from the sample document. They
    // are handed over as bare pointers, so both have to stay alive until the save is done.
    TStoreProperty again;
    again.Objects = loader->Objects;
    again.Frames = loader->Frames;
    for (const auto &panel : loaded.Layout.Panels)
        again.SplitPanels << panel.get();
    again.Document = &loaded;
    again.DatabaseName = QStringLiteral("FormwrightDB");
    again.Owner = &owner;
    again.Progress = &progress;
    again.CreatePhysicalTables = nullptr;
    ASSERT_TRUE(Save(again)) << progress.Messages.join(u'\n').toStdString();
    // Nothing of the loaded fields counts as a schema change.
    EXPECT_TRUE(again.ChangeList.isEmpty());

    for (const QString &t : tables)
        EXPECT_EQ(RowsWithout(t, keys), before[t]) << t.toStdString();
}

// Reads maps, menu and search rows from the values InsertAutomationRows stores, so the expected
// texts can be checked against that method line by line. The save before it only supplies the
// frames, fields and document row they refer to.
TEST_F(RetriveTest, MapsMenuButtonsAndSearchRowsLoadFromTheirStoredShapes)
{
    auto store = MakeStore();
    ASSERT_TRUE(Save(*store));
    // With a document node left from the save, InsertAutomationRows would not add its own, and the
    // node values checked below would not be there.
    Exec("delete from KORVEXFUNCTIONS where Transid = 'SO'");   // the menu rows of this test follow
    InsertAutomationRows();
    // Drop-down buttons of a project that has not named its words keep the stored type.
    TermRefQuery.clear();
    // The row has no ParentId, so its place as third entry of the second button comes from
    // TreeOrder alone.
    Insert("KORVEXFUNCTIONS", {"KorvexFunctionsId", "NodeType", "Transid", "TreeOrder", "OptionType", "name"},
           {909, "S", "SO", "AB\x01\x02\x03", "REFQUERY", "Sub5"});
    ASSERT_TRUE(Load());

    auto *ud = Loaded<TDesignerUpdateDetails>("UD1");
    auto *fg = Loaded<TDesignerFillGrid>("FG1");
    auto *mf = Loaded<TDesignerMatchForm>("MF1");
    auto *ld = Loaded<TDesignerLED>("LD1");
    ASSERT_TRUE(ud && fg && mf && ld);
    // Prints top, left, height and width in that order, while the inserted rows list these columns
    // in differing orders.
    auto place = [](const TDesignerMap *m) {
        return QString("%1 %2 %3 %4 in %5").arg(N(m->PTop), N(m->PLeft), N(m->PHeight), N(m->PWidth)).arg(m->FrameNo);
    };
    // Several values are not plain copies of their column. TreeUpdate t becomes True, the headings
    // lose their blanks, and the fill grid takes its SQL and options from INPUTSQL. The
    // generator's BasedonFrame of -1 loads as 0, while the actual frame number 3 is kept beside
    // it. The blanks in DisableParent are kept.
    CheckAll({
        // Master-detail and group maps keep the fractions of their positions like the others.
        {"update place", "7.5 12.3456 2.25 33.3333 in 1", place(ud)},
        {"update", "501|77|ITEM|Balance|Qty|2|Code|ItemCode|Post|True",
         QStringList{QString::number(ud->Id), ud->MASTERID, ud->MASTERTABLE, ud->FIELDTOBEUPDATED, ud->SOURCEUPDATEFIELD,
                     ud->UPDATETYPE, ud->TARGETSEARCHFIELD, ud->SOURCESEARCHFIELD, ud->CONTROLFIELD, ud->TREEUPDATE}.join(u'|')},
        {"update marks", "F T F 4", QString("%1 %2 %3 %4").arg(ud->System ? "T" : "F", ud->CanBeDeleted1 ? "T" : "F",
                                                               ud->CanBeDeleted2 ? "T" : "F").arg(ud->CheckSum)},
        {"fill grid place", "1.5 3.5 2.5 4.5 in 1", place(fg)},
        {"fill grid", "602|select Code from ITEM|2|1|Grp|True|False|Multiselect",
         QStringList{QString::number(fg->Id), fg->SQL, QString::number(fg->TargetFrameNo), QString::number(fg->SourceFrameNo),
                     fg->GROUPFIELD, fg->FROMKORVEXQUERY, fg->AUTOSHOW, fg->OPTIONS}.join(u'|')},
        {"fill grid mapping", "CODE>Qty:C [FillGrid Mapping]",
         fg->SourceFieldNames.join(u',') + ">" + fg->TargetFieldNames.join(u',') + ":" + fg->CollateTypes.join(u',') + " "
             + fg->MAPDETAILS},
        {"group map place", "0.25 10.125 5.5 20.0625 in 1", place(mf)},
        {"group map", "702|Open|Due|Ctl|Val|Id|DocDate|PO|2|701|False|True",
         QStringList{QString::number(mf->Id), mf->HEADING1, mf->HEADING2, mf->CONTROLFIELD, mf->VALIDATEFIELD, mf->IDFIELD,
                     mf->DATEFIELDNAME, mf->MATCHTRANSID, QString::number(mf->FrameNameNo), mf->GeneratedQueryId,
                     mf->AUTOSHOW, mf->GENKORVEXQUERY}.join(u'|')},
        {"group map relation", "Qty>PoQty [MatchForm Mapping]",
         mf->SourceFields.join(u',') + ">" + mf->TargetFields.join(u',') + " " + mf->MAPDETAIL},
        {"generator place", "2.125 1.0625 4.5 3.25 in 1", place(ld)},
        {"generator", "801|INV|Comp|Post|True|0|3",
         QStringList{QString::number(ld->Id), ld->TARGETTRANSID, ld->COMPANYFIELDNAME, ld->POSTCONTROLFIELD, ld->ACTIVE,
                     QString::number(ld->BasedOnFrameNo), QString::number(ld->ActualBasedOnFrame)}.join(u'|')},
        // Detail rows in row order.
        {"generator mapping", "Qty,Party>Qty,Customer rows 1,0>1,0 ids True,False orders 1,2 [LED Mapping]",
         ld->SourceFieldNames.join(u',') + ">" + ld->TargetFieldNames.join(u',') + " rows " + ld->SourceRowNos.join(u',')
             + ">" + ld->TargetRownos.join(u',') + " ids " + ld->MatchToIds.join(u',') + " orders "
             + ld->RowOrders.join(u',') + " " + ld->MAPDETAIL},
        {"generator lists", "G,|C,|0,0|,",
         ld->GroupfieldNames.join(u',') + "|" + ld->ControlFieldnames.join(u',') + "|" + ld->FieldIdValues.join(u',')
             + "|" + ld->FieldValues.join(u',')},
        // The document's own menu row.
        {"folder", "7", loaded.FOLDER},
        {"menu node", "Entry|F|7|AB\x01|TTF|  T",
         QStringList{loader->DocumentNode.OptionType, loader->DocumentNode.Hidden, loader->DocumentNode.LibraryParentId,
                     loader->DocumentNode.TreeOrder, loader->DocumentNode.UserPermissions,
                     loader->DocumentNode.DisableParent}.join(u'|')},
    });
    // Besides the common Objects list each map has to appear once in the list of its own kind.
    EXPECT_EQ(loader->UpdateMaps, QList<TDesignerUpdateDetails *>{ud});
    EXPECT_EQ(loader->GroupMaps, QList<TDesignerMatchForm *>{mf});
    EXPECT_EQ(loader->GeneratorMaps, QList<TDesignerLED *>{ld});

    // Two top-level buttons with two drop-down buttons each (and a third under the second).
    QStringList buttons;
    for (DesignObject *object : loader->Objects)
        if (object->Kind() == DesignKind::Button) {
            auto *b = static_cast<TDesignerButton *>(object);
            buttons << QString("%1 %2 %3.%4 %5").arg(b->Name, b->TopLevel ? "top" : "sub").arg(b->ParentOrder).arg(b->Order)
                           .arg(b->OPTIONTYPE);
        }
    // The numbers follow the last two characters of TreeOrder: AB,1,2,1 is entry 1 of button 2,
    // shown as 2.1, and a top-level button has parent 0. Stored types turn into the project's
    // words, so MATCH becomes Match Form, while Print has no such word and stays.
    EXPECT_EQ(buttons, (QStringList{"Find top 0.1 Search", "Sub1 sub 1.1 Sub Form", "Sub2 sub 1.2 Print",
                                    "Top2 top 0.2 Fill Grid", "Sub3 sub 2.1 Copy From", "Sub4 sub 2.2 Match Form",
                                    "Sub5 sub 2.3 REFQUERY"}));
    EXPECT_EQ(loader->TopLevelCount, 2);
    auto *find = Loaded<TDesignerButton>("Find");
    const TRetriveProperty::ButtonNode node = loader->ButtonNodes.value(find);
    // The search row is found although it says FIND and the button is named Find. In the font
    // flags both t and T read as True.
    CheckAll({
        {"button caption", "FIND", find->CAPTION},
        {"search field", "Party", find->SearchFieldName},
        {"search query", "select * from PARTY", find->SearchQuery},
        {"button row", "L902|TT|  |12.5", QStringList{node.LinkId, node.UserPermissions, node.DisableParent,
                                                      N(node.WidthPercent)}.join(u'|')},
        {"button font", "clRed|Arial|9|False|True|False|True",
         QStringList{find->FontColorText, find->FontName, QString::number(find->FontSize), find->FontStrikeout,
                     find->FontUnderline, find->FontItalic, find->FontBold}.join(u'|')},
        {"button marks", "T F 3", QString("%1 %2 %3").arg(find->CanBeDeleted1 ? "T" : "F", find->CanBeDeleted2 ? "T" : "F")
                                      .arg(find->CheckSum)},
        {"copy-from without search row", "", Loaded<TDesignerButton>("Sub3")->SearchFieldName},
    });
}

// No save is needed here: one TRANSDEFMASTER row makes the load answer true, and the maps come
// from InsertAutomationRows. The levels are stored in the order 2, 1, 3 and have to come back by
// level.
TEST_F(RetriveTest, ApprovalLevelsFindTheirMapsById)
{
    InsertAutomationRows();
    Insert("TRANSDEFMASTER", {"TransDefMasterid", "Transid", "TransDesc"}, {1, "SO", "Sales Order"});
    const QStringList level{"APPROVALDEFID", "USERINFOID", "TRANSID", "NAME", "LEVELNO", "APPROVALCONDITION"};
    Insert("APPROVALDEF", level, {11, 5, "so ", "Second", 2, 0});
    Insert("APPROVALDEF", level, {10, 9, "SO", "First", 1, 77});   // no REPEXPR row 77: an empty condition
    Insert("APPROVALDEF", level, {12, 6, "SO", "Third", 3, 0});    // no such user: an empty name
    // Type letter and id together choose a map: L with 801 is LD1, U with 501 is UD1 and M with
    // 702 is MF1, the letter in either case. Operation 21 is stored before 20, yet UD1 has to come
    // first, which is the order of the ids.
    const QStringList operation{"OPERATIONDEFID", "APPROVALDEFID", "OPERATIONTYPE", "TRANSID", "DEFINITIONID"};
    Insert("OPERATIONDEF", operation, {21, 10, "L", "SO", 801});
    Insert("OPERATIONDEF", operation, {20, 10, "u", "SO", 501});
    Insert("OPERATIONDEF", operation, {22, 11, "M", "SO", 702});
    Insert("OPERATIONDEF", operation, {23, 11, "U", "SO", 999});   // a map that is not loaded adds nothing
    Insert("OPERATIONDEF", operation, {24, 11, "X", "SO", 501});   // nor an unknown type
    ASSERT_TRUE(Load());
    QStringList levels;
    for (const auto &l : loaded.ApprovalLevels) {
        QStringList maps;
        for (OwnedDesignObject *map : l->Operations)
            maps << map->Name;
        levels << QStringList{l->LevelNo, l->UserId, l->UserName, l->ApprovalName, l->Condition, maps.join(u',')}.join(u'|');
    }
    // Empty parts stay visible between the bars: level 3 has user id 6 but no user name, no
    // condition and no maps, which gives 3|6||Third||.
    EXPECT_EQ(levels, (QStringList{"1|9|Clerks|First||UD1,LD1", "2|5|Managers|Second||MF1", "3|6||Third||"}));
    EXPECT_EQ(loader->FindMapById("m", 702), Loaded<TDesignerMatchForm>("MF1"));
    // Id 702 exists but belongs to a group map, so asking for it as an update map must give
    // nothing.
    EXPECT_EQ(loader->FindMapById("u", 702), nullptr);
    EXPECT_EQ(loader->CurrentLevel, nullptr);
}

// The control rows of the save are deleted so that only the seven below count. A row joins the
// record of its user if that user is at node level 2. ReadOnly T puts the object in the read-only
// list and Visible F in the hidden one; FieldName leads to a field, FrameName to a frame.
TEST_F(RetriveTest, FieldControlGroupsBySecondLevelUserAndNamesObjectsThroughTheFinder)
{
    auto store = MakeStore();
    ASSERT_TRUE(Save(*store));
    Exec("delete from ENTRYDOCCONTROL");
    InsertAutomationRows();
    Insert("KORVEXUSERS", {"KorvexUsersid", "UserName", "NodeLevel"}, {4, "Sales", 2});
    const QStringList columns{"TransId", "UserId", "EntryDocControlId", "FieldName", "FrameName", "FrameNo", "ReadOnly", "Visible"};
    // Blanks and case in the stored name must not keep it from finding DocNo; the row for Extra
    // tries the same with a frame.
    Insert("ENTRYDOCCONTROL", columns, {"SO", 9, 1, " docno ", QVariant(), 0, "T", ""});
    Insert("ENTRYDOCCONTROL", columns, {"SO", 4, 2, "Party", QVariant(), 0, "", "F"});
    Insert("ENTRYDOCCONTROL", columns, {"so ", 9, 3, QVariant(), " extra", 3, QVariant(), "F"});
    Insert("ENTRYDOCCONTROL", columns, {"SO", 9, 4, "Qty", QVariant(), 0, "", "F"});
    Insert("ENTRYDOCCONTROL", columns, {"SO", 5, 5, "Qty", QVariant(), 0, "T", ""});   // a first-level user: skipped
    Insert("ENTRYDOCCONTROL", columns, {"SO", 9, 6, "Nowhere", QVariant(), 0, "T", ""}); // no such object
    Insert("ENTRYDOCCONTROL", columns, {"SO", 9, 7, "Party", QVariant(), 0, "", ""});   // neither: nothing
    ASSERT_TRUE(Load());
    ASSERT_EQ(loaded.FieldControl.size(), 2u);
    // Records come by user id, 4 before 9, although the first row stored belongs to user 9.
    const TFieldControlRec &sales = *loaded.FieldControl[0], &clerks = *loaded.FieldControl[1];
    EXPECT_EQ(sales.UserId, 4);
    EXPECT_EQ(sales.HiddenFields, QList<TDesignerField *>{Loaded<TDesignerField>("Party")});
    EXPECT_TRUE(sales.ReadOnlyFields.isEmpty());
    EXPECT_EQ(clerks.UserId, 9);
    EXPECT_EQ(clerks.ReadOnlyFields, QList<TDesignerField *>{Loaded<TDesignerField>("DocNo")});
    EXPECT_EQ(clerks.HiddenFields, QList<TDesignerField *>{Loaded<TDesignerField>("Qty")});
    EXPECT_EQ(clerks.HiddenFrames, QList<TDesignerFrame *>{Loaded<TDesignerFrame>("Extra")});
}

// Rows written by hand give numbers as text, flags in either case and names with blanks. The four
// fields differ so that a rule met by one can be seen not to apply to another. Side rows are found
// by TransId and field name, but expressions and the purpose by number.
TEST_F(RetriveTest, FieldRowsAndTheirSideRowsDecode)
{
    // A flag is set by T or t alone, so NoChange t gives True while TrackChanges with the whole
    // word True gives False.
    Insert("TRANSDEFMASTER", {"TransDefMasterid", "Transid", "TransDesc", "NoChange", "TrackChanges"},
           {1, "SO", "Sales Order", "t", "True"});
    Insert("FRAMEDETAILS", {"FrameDetailsid", "Transid", "Name", "FrameType", "ASGrid", "FrameOrder"},
           {2, "SO", "Header", "normal", "t", 1});
    const QStringList columns{"Parameterid", "Transid", "Name", "Type", "Width", "Decimals", "ModeofEntry", "Orders",
                              "FrameNo", "Hidden", "Empty", "ReadOnly", "SourceKey", "NoDuplicate", "SaveTableName",
                              "Exprn", "ValidateExpr", "Ptop", "SGridWidth"};
    // The extra blanks in the mode shrink to one, and the result still counts as the list mode, so
    // this field gets its list values. Flags are not trimmed: ReadOnly with a blank before the T
    // reads as False. Without a SaveTableName the field counts as not saved.
    Insert("[PARAMETERS]", columns,
           {40, "SO", " A ", "d", "6", "2", "FROM   LIST", 1, 1, "t", "T", " T", "T", "t", QVariant(), 0, 0, "12.3456", QVariant()});
    Insert("[PARAMETERS]", columns,
           {41, "SO", "B", "C", "8", 0, " autogenerate ", 2, 1, "F", "f", "T", "F", "T", "SOMAIN", 0, 0, 0, 1.5});
    // Expression 5 is stored below and 6 is not, so the first text is filled and the second stays
    // empty without a failure.
    Insert("[PARAMETERS]", columns,
           {42, "so", "C", "N", "12", 0, "To Be Entered", 3, 1, "", "", "", "", "F", "SOMAIN", 5, 6, 0, 0});
    // This field has no INPUTSQL row and keeps BUILDSQL at its default True, whereas the empty
    // flag in the row of B gives False.
    Insert("[PARAMETERS]", columns,
           {43, "SO", "D", "c", "1", 0, "From Item", 4, 1, "", "", "", "", "", "SOMAIN", 0, 0, 0, 0});
    // Row 2 goes in before row 1, so Red, Blue follows the ids. The value for B is ignored because
    // B is in another mode.
    Insert("FROMLISTVALUES", {"FromListValueid", "TransType", "Name", "FromListValue"}, {2, "SO", " a", "Blue"});
    Insert("FROMLISTVALUES", {"FromListValueid", "TransType", "Name", "FromListValue"}, {1, "so", "A", "Red"});
    Insert("FROMLISTVALUES", {"FromListValueid", "TransType", "Name", "FromListValue"}, {3, "SO", "B", "Never"});
    const QStringList sequence{"Sequenceid", "TransType", "Prefix", "FieldName", "ActiveSequence", "Description", "LastNo"};
    // B is autogenerate and takes both of its rows; the one for A is ignored because A is not.
    // LastNo fills two lists, the last numbers and the loaded numbers, with the same values.
    Insert("SEQUENCE", sequence, {1, "SO", "INV/", " b ", "T", "Invoices", 41});
    Insert("SEQUENCE", sequence, {2, "SO", "CR/", "B", "F", "Credit", 7});
    Insert("SEQUENCE", sequence, {3, "SO", "X/", "A", "T", "Other field", 1});
    const QString longSql = "select " + QString(4993, u'x');
    const QStringList sql{"InputSqlId", "TransId", "FieldName", "SqlText", "RefreshOnSave", "BuildSQL", "AutoSelect"};
    // NULL, an empty text and a blank are three ways to store an unset flag, and each has to read
    // as False.
    Insert("INPUTSQL", sql, {1, "SO", "b", longSql, QVariant(), "", " "});
    Insert("INPUTSQL", sql, {2, "SO", "C ", "select 1", "T", "t", "F"});
    Insert("DOSTOKORVEXMAP", {"KorvexTransId", "KorvexFieldName", "DosFieldName", "DosTableName", "DosTransType",
                              "DosPhyfieldName", "SystemMap"},
           {"SO", "c", "CODE", "DOSITEM", "IM", "F_CODE", "T"});
    Insert("REPEXPR", {"Exprid", "Transid", "Expression"}, {5, "SO", QString(2000, u'e')});
    // DEFID 42 is the Parameterid of field C.
    Insert("PURPOSE", {"PURPOSEID", "TRANSID", "DEFID", "PURPOSE"}, {9, "SO", 42, "Price"});
    ASSERT_TRUE(Load());

    auto *a = Loaded<TDesignerField>("A");
    auto *b = Loaded<TDesignerField>("B");
    auto *c = Loaded<TDesignerField>("C");
    auto *d = Loaded<TDesignerField>("D");
    ASSERT_TRUE(a && b && c && d);
    // AllowDuplicate is NoDuplicate turned round: T or t gives False, F or empty gives True.
    // HideFromList goes with the mode, False for From List and From Item, True for autogenerate
    // and To Be Entered. The Old and Saved values have to repeat what was just loaded.
    CheckAll({
        {"NoChange t", "True", loaded.NOCHANGE},
        {"TrackChanges True is not t", "False", loaded.TRACKCHANGES},
        {"grid flag t", "True", loader->Frames.value(0) ? loader->Frames[0]->AsGrid() : QString()},
        {"stored type in any case", "Normal Form", loader->Frames.value(0) ? FrameKindWord(loader->Frames[0]->FRAMETYPE) : QString()},
        {"name trimmed", "A", a->Name},
        {"data types", "Date/Time,Character,Numeric,Character",
         QStringList{a->DataType, b->DataType, c->DataType, d->DataType}.join(u',')},
        {"width", "6", QString::number(a->DataWidth)},
        {"decimals", "2", QString::number(a->Decimals)},
        {"mode of entry", "FROM LIST", a->ModeOfEntry},
        {"trimmed mode", "autogenerate", b->ModeOfEntry},
        {"hide from list", "False,True,True,False",
         QStringList{a->HideFromList(), b->HideFromList(), c->HideFromList(), d->HideFromList()}.join(u',')},
        {"from list values in row order", "Red,Blue", a->FromListValues.join(u',')},
        {"no list values out of that mode", "", b->FromListValues.join(u',')},
        {"hidden", "True,False", a->Hidden() + "," + b->Hidden()},
        {"allow empty", "True,False", a->AllowEmpty + "," + b->AllowEmpty},
        {"read only untrimmed", "False,True", a->DataReadOnly() + "," + b->DataReadOnly()},
        {"source key", "True", a->SourceKey},
        {"allow duplicate", "False,False,True,True",
         QStringList{a->AllowDuplicate, b->AllowDuplicate, c->AllowDuplicate, d->AllowDuplicate}.join(u',')},
        {"save value", "False,True", a->SaveValue + "," + b->SaveValue},
        {"place with fractions", "12.3456", N(a->PTop)},
        {"empty real", "0", N(a->SGRIDWIDTH)},
        {"real", "1.5", N(b->SGRIDWIDTH)},
        {"sequences", "INV/,CR/|True,False|Invoices,Credit|41,7|41,7",
         QStringList{b->SequencePrefixes.join(u','), b->SequenceActive.join(u','), b->SequenceDescriptions.join(u','),
                     b->SequenceLastNumbers.join(u','), b->SequenceLoadedNumbers.join(u',')}.join(u'|')},
        {"no sequences out of that mode", "", a->SequencePrefixes.join(u',')},
        // Empty flags still leave the SQL from the fourth character, whole.
        {"SQL of 5,000", QString::number(longSql.size()), QString::number(b->SQL.size())},
        {"SQL whole", "true", b->SQL == longSql ? "true" : "false"},
        {"empty flags", "False,False,False", QStringList{b->RefreshOnSave, b->BUILDSQL, b->AUTOSELECT}.join(u',')},
        {"SQL", "select 1", c->SQL},
        {"flags", "True,True,False", QStringList{c->RefreshOnSave, c->BUILDSQL, c->AUTOSELECT}.join(u',')},
        {"no SQL row keeps the default", "True", d->BUILDSQL},
        {"DOS map", "CODE|DOSITEM|IM|F_CODE|T",
         QStringList{c->DosFieldName, c->DosTableName, c->DosTransType, c->DosPhyfieldName, c->SystemMap}.join(u'|')},
        {"expression of 2,000", QString(2000, u'e'), c->Expression},
        {"missing expression row", "", c->ValidateExpression},
        {"purpose", "Price", c->Purpose},
        {"loaded values", "A|Date/Time|6|2|True|FROM LIST|False",
         QStringList{a->OldName, a->OldDataType, QString::number(a->OldWidth), QString::number(a->OldDecimals),
                     a->OldSourceKey, a->SavedModeOfEntry, a->SavedSaveValue}.join(u'|')},
    });
}

// Document script and pictures share EXPRSET and are told apart by QUERYMASTERID: the row with
// NULL is the document's script, the one with 12345678 becomes a picture, and those with 555 are
// left out even under TransId SO. There is no TRANSDEFMASTER row, so the load answers false but
// still reads these rows.
TEST_F(RetriveTest, PicturesReadTheirScript)
{
    const QStringList columns{"EXPRSETID", "TRANSID", "EXPRESSION", "QUERYMASTERID"};
    Insert("EXPRSET", columns, {1, "SO", "onformload", QVariant()});
    Insert("EXPRSET", columns, {2, "SO", "NAME:=image7\rPLEFT:=12.3456\rPTOP:=1.5\rPHEIGHT:=20\rFRAMENO:=2", "12345678"});
    Insert("EXPRSET", columns, {3, "", "iview script", "555"});   // an IView's script is none of the document's
    Insert("EXPRSET", columns, {4, "SO", "IView of the document", "555"});
    ASSERT_FALSE(Load());
    EXPECT_EQ(loaded.EXPRESSIONSET, "onformload");
    QList<DesignerPicture *> pictures;
    for (DesignObject *object : loader->Objects)
        if (object->Kind() == DesignKind::Image)
            pictures << static_cast<DesignerPicture *>(object);
    ASSERT_EQ(pictures.size(), 1);
    const DesignerPicture &p = *pictures[0];
    EXPECT_EQ(p.Name, "IMAGE7");
    EXPECT_DOUBLE_EQ(p.PLeft, 12.3456);
    EXPECT_DOUBLE_EQ(p.PTop, 1.5);
    EXPECT_DOUBLE_EQ(p.PHeight, 20);
    EXPECT_DOUBLE_EQ(p.PWidth, 100);   // no PWIDTH line
    EXPECT_EQ(p.FrameNo, 2);

    // PictureValue takes one key out of a script whose lines end in a carriage return. The key
    // matches in any case, blanks around the value go, and a name comes back in upper case. A key
    // that is absent, or whose line has no ":=", gives 100.
    const struct
    {
        const char *script, *key, *expected;
    } cases[] = {
        {"name:=Pic\rPTOP:= 5 ", "PTOP", "5"},
        {"name:=Pic\rPTOP:= 5 ", "name", "PIC"},
        {"PTOP 5\rPLEFT:=3", "PTOP", "100"},   // a line without ":="
        {"PLEFT:=3", "PWIDTH", "100"},
        {"PLEFT:=3", "pleft", "3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TRetriveProperty::PictureValue(c.script, c.key), c.expected) << c.script << " / " << c.key;
}

// Each failure has to stop the load with its exact text, including quotes, case and the blank at
// the end. InsertAutomationRows is needed because a refusal shows only when a row of that kind is
// reached.
TEST_F(RetriveTest, FailuresStopTheLoadWithTheirMessage)
{
    auto store = MakeStore();
    ASSERT_TRUE(Save(*store));
    InsertAutomationRows();
    Insert("EXPRSET", {"EXPRSETID", "TRANSID", "EXPRESSION", "QUERYMASTERID"}, {99, "SO", "NAME:=P", "12345678"});
    const struct
    {
        DesignKind kind;
        const char *message;
    } refused[] = {
        {DesignKind::Field, "Error While Creating \"FIELD\" Component "},
        {DesignKind::Label, "Error While Creating \"LABEL\" Component "},
        {DesignKind::UpdateDetails, "Error While Creating \"UPDATE\" Component "},
        {DesignKind::FillGrid, "Error While Creating \"FILLGRID\" Component "},
        {DesignKind::MatchForm, "Error While Creating \"MATCH\" Component "},
        {DesignKind::LED, "Error While Creating LED Component "},
        {DesignKind::Button, "Error While Creating \"BUTTON\" Component "},
        {DesignKind::Image, "Error While Creating \"Image\" Component "},
    };
    // Objects of earlier passes stay in `made`; that has no effect here, as only the message is
    // compared.
    for (const auto &c : refused) {
        refusedKind = c.kind;
        try {
            Load();
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // With the Image refusal still in force, the loads below could fail for that reason instead of
    // their own.
    refusedKind.reset();

    // A non-normal container without its SUBFORMDEF row.
    Exec("delete from SUBFORMDEF where Name = 'Extra'");
    try {
        Load();
        ADD_FAILURE() << "no failure without the sub-form row";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "No Subform or dynamic form available");
    }
    // A project without the migration map.
    Raw("drop table DOSTOKORVEXMAP");
    // The sub-form row is still gone, so getting this message also shows that the table is looked
    // for before that container is read.
    try {
        Load();
        ADD_FAILURE() << "no failure without DOSTOKORVEXMAP";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "\"DosToKorvexMap\" Table not found.");
    }
}

// First shows that a full load leaves the database text as it was, then takes away the document
// row, the menu rows, the levels and the control table. The load has to answer false, reset the
// document and still read the remaining rows, such as the four frames.
TEST_F(RetriveTest, AMissingDocumentRowGivesAnEmptyDocumentAndTheLoadChangesNothing)
{
    auto store = MakeStore();
    ASSERT_TRUE(Save(*store));
    InsertAutomationRows();
    const QString before = Dump();
    ASSERT_TRUE(Load());
    EXPECT_EQ(Dump(), before);

    Exec("delete from TRANSDEFMASTER");
    Exec("delete from KORVEXFUNCTIONS where Transid is not null");
    Exec("delete from APPROVALDEF");
    Exec("drop table ENTRYDOCCONTROL");   // a project without the control table: no per-user records
    // The old loader still refers to these objects, so it is replaced before it is used again.
    made.clear();
    // Load would tie the loader to `loaded`, which is already filled, so this loader is set up by
    // hand on a new document.
    TDesignerEDoc fresh;
    loader = std::make_unique<TRetriveProperty>();
    loader->TransId = "SO";
    loader->DatabaseName = "FormwrightDB";
    loader->Document = &fresh;
    loader->Owner = &owner;
    loader->OnCreateObject = [this](const QString &word) { return Make(word); };
    // These values differ from those of an empty document, so a property that was reset can be
    // told from one that was never touched.
    fresh.TRANSDESC = "before";
    fresh.System = true;
    fresh.CheckSum = 5;
    EXPECT_FALSE(loader->LoadDocument());
    CheckAll({
        {"TRANSID", "", fresh.TRANSID},
        {"TRANSDESC", "", fresh.TRANSDESC},
        {"STORECLASS", "", fresh.STORECLASS},
        {"TRACKCHANGES", "False", fresh.TRACKCHANGES},
        {"System", "false", fresh.System ? "true" : "false"},
        {"CheckSum", "0", QString::number(fresh.CheckSum)},
        {"folder without a menu row", "0", fresh.FOLDER},
        {"tree order without a menu row", "0|0", loader->DocumentNode.LibraryParentId + "|" + loader->DocumentNode.TreeOrder},
    });
    // The other rows of the TransId still load.
    EXPECT_EQ(loader->Frames.size(), 4);
    // The level rows were deleted and the control table dropped, so both lists have to be empty; a
    // missing control table is no failure, unlike a missing DOSTOKORVEXMAP.
    EXPECT_TRUE(fresh.ApprovalLevels.empty());
    EXPECT_TRUE(fresh.FieldControl.empty());
}

// Corrupt definition rows are refused with the table, the row's key and the column, never read as defaults that
// the next save would write back; the runtime's check of the rows it builds from refuses the same rows alike.
TEST_F(RetriveTest, ValuesOutsideTheirDomainsAreRefusedNamingTableKeyAndColumn)
{
    auto store = MakeStore();
    ASSERT_TRUE(Save(*store)) << progress.Messages.join(u'\n').toStdString();
    struct Case
    {
        // `stored` is SQL text for the update and `shown` is the form the message gives it: 1e308
        // appears as 1e+308, an empty text as two quotes and '1e999' as inf.
        const char *table, *keyColumn, *column, *stored, *shown, *what;
        const char *where;
        bool runtime;   // the runtime builds from the column too (it skips a look setting that does not convert)
    };
    // The rows marked false are places and the grid width: the load refuses them, while the
    // runtime's check has to let them pass.
    const Case cases[] = {
        {"FRAMEDETAILS", "FrameDetailsid", "FrameOrder", "NULL", "NULL", "frame number", "Name = 'Lines'", true},
        {"PARAMETERS", "Parameterid", "FrameNo", "99", "99", "frame number", "Name = 'Qty'", true},
        {"PARAMETERS", "Parameterid", "FrameNo", "-1", "-1", "frame number", "Name = 'Qty'", true},
        {"PARAMETERS", "Parameterid", "Type", "'Z'", "Z", "data type", "Name = 'Party'", true},
        {"PARAMETERS", "Parameterid", "Type", "''", "\"\"", "data type", "Name = 'Party'", true},
        {"PARAMETERS", "Parameterid", "Type", "NULL", "NULL", "data type", "Name = 'Party'", true},
        {"PARAMETERS", "Parameterid", "Ptop", "1e308", "1e+308", "position", "Name = 'Qty'", false},
        {"LABELDETAILS", "LabelDetailId", "pwidth", "-1e6", "-1000000", "position", "Name = 'lblNote'", false},
        {"PARAMETERS", "Parameterid", "Width", "1e300", "1e+300", "field width", "Name = 'DocNo'", true},
        {"PARAMETERS", "Parameterid", "Decimals", "99999999999", "99999999999", "number of decimals", "Name = 'Qty'", true},
        {"PARAMETERS", "Parameterid", "Width", "'wide'", "wide", "field width", "Name = 'DocNo'", true},
        {"FRAMEDETAILS", "FrameDetailsid", "FrameType", "'Bogus'", "Bogus", "frame type", "Name = 'Extra'", true},
        {"PARAMETERS", "Parameterid", "SGridWidth", "'x'", "x", "number", "Name = 'Qty'", false},
        {"LABELDETAILS", "LabelDetailId", "pleft", "'1e999'", "inf", "number", "Name = 'lblNote'", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column + " = " + c.stored);
        const QString table = c.table == QLatin1String("PARAMETERS") ? QStringLiteral("[PARAMETERS]") : QString(c.table);
        // Key and old value are read before the row is spoiled, the key for the expected message
        // and the old value to restore the row afterwards.
        const QString key = Value(QStringLiteral("select %1 from %2 where %3").arg(c.keyColumn, table, c.where));
        const QString old = Rows(QStringLiteral("select %1 from %2 where %3").arg(c.column, table, c.where)).value(0);
        Raw(QStringLiteral("update %1 set %2 = %3 where %4").arg(table, c.column, c.stored, c.where).toUtf8().constData());
        // One call puts in all five parts, so a percent sign in a value is not taken for a
        // placeholder. With key 12 the text reads: PARAMETERS row 12: Type holds Z, which is not a
        // valid data type.
        const QString expected = QStringLiteral("%1 row %2: %3 holds %4, which is not a valid %5.")
                                     .arg(c.table, key, c.column, c.shown, c.what);
        // Taken after the row was spoiled, so the later comparison shows only what the refused
        // load did.
        const QString before = Dump();
        // The finder would list objects of the last pass beside the new ones, and old levels and
        // records would still refer to them, so all three lists are emptied before the load.
        made.clear();
        loaded.ApprovalLevels.clear();
        loaded.FieldControl.clear();
        try {
            Load();
            ADD_FAILURE() << "the load took the row";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), expected);
        }
        EXPECT_EQ(Dump(), before);
        if (c.runtime) {
            try {
                // The id is in lower case here and still has to find the same row and give the
                // same text as the load.
                CheckDefinitionRows(QStringLiteral("FormwrightDB"), QStringLiteral("so"));
                ADD_FAILURE() << "the runtime's check took the row";
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), expected);
            }
        } else {
            EXPECT_NO_THROW(CheckDefinitionRows(QStringLiteral("FormwrightDB"), QStringLiteral("so")));
        }
        // Puts the old value back, NULL as an empty QVariant. Without this the next load could
        // stop at the row of an earlier case and report that one.
        Exec(QStringLiteral("update %1 set %2 = :v where %3").arg(table, c.column, c.where),
             {{"v", old == "NULL" ? QVariant() : QVariant(old)}});
    }
    // Back as saved, the document loads and passes the check.
    made.clear();
    loaded.ApprovalLevels.clear();
    loaded.FieldControl.clear();
    // Passing now shows that each case was undone, so the refusals above came from the spoiled
    // values and not from the saved document.
    EXPECT_TRUE(Load());
    EXPECT_NO_THROW(CheckDefinitionRows(QStringLiteral("FormwrightDB"), QStringLiteral("SO")));
}
