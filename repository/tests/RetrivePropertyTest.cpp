#include "repository/tests/RetrivePropertyFixture.h"

#include "designer/Terminology.h"

namespace {

struct Expect
{
    const char *what;
    QString expected;
    QString actual;
};

void CheckAll(const QList<Expect> &table)
{
    for (const Expect &e : table)
        EXPECT_EQ(e.actual, e.expected) << e.what;
}

QString N(double value) { return QString::number(value, 'g', 10); }

} // namespace

TEST_F(RetriveTest, ASavedDocumentLoadsBackWithEveryProperty)
{
    doc.EXPRESSIONSET = QStringLiteral("onformload\rx := 1");
    lines->SAVEALLROWS = QStringLiteral("False");
    Insert("KORVEXUSERS", {"KorvexUsersid", "UserName", "NodeLevel"}, {9, "Clerks", 2});
    Insert("KORVEXUSERS", {"KorvexUsersid", "UserName", "NodeLevel"}, {5, "Managers", 1});
    auto store = MakeStore();
    ASSERT_TRUE(Save(*store)) << progress.Messages.join(u'\n').toStdString();
    // The master-detail map's own row, in its stored shape, so the approval level can find it.
    Insert("UPDATEDETAILS", {"Updatedetailsid", "Transid", "name", "ParentFrameno", "pleft", "ptop", "pheight", "pwidth"},
           {updateMap->Id, "SO", "UD1", 1, 1.25, 2.5, 3.75, 5.0625});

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
        {"map place keeps fractions", "2.5 1.25 3.75 5.0625",
         QString("%1 %2 %3 %4").arg(N(ud->PTop), N(ud->PLeft), N(ud->PHeight), N(ud->PWidth))},
        {"approval level", "5|Managers|Manager|amount > 1000|1",
         loaded.ApprovalLevels.empty() ? QString()
                                       : QStringList{loaded.ApprovalLevels[0]->UserId, loaded.ApprovalLevels[0]->UserName,
                                                     loaded.ApprovalLevels[0]->ApprovalName,
                                                     loaded.ApprovalLevels[0]->Condition,
                                                     loaded.ApprovalLevels[0]->LevelNo}.join(u'|')},
    });
    ASSERT_EQ(loaded.ApprovalLevels.size(), 1u);
    EXPECT_EQ(loaded.ApprovalLevels[0]->Operations, QList<OwnedDesignObject *>{ud});
    EXPECT_EQ(loader->UpdateMaps, QList<TDesignerUpdateDetails *>{ud});

    // The per-user record, its objects found by name; the field deleted before the save is gone.
    ASSERT_EQ(loaded.FieldControl.size(), 1u);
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
    EXPECT_EQ(left.RightBar, loaded.Layout.Bars[0].get());
    EXPECT_EQ(right.LeftBar, loaded.Layout.Bars[0].get());
    EXPECT_FALSE(loaded.Layout.Bars[0]->Horizontal);
    EXPECT_DOUBLE_EQ(right.PLeft, doc.Layout.Panels[1]->PLeft);
    EXPECT_DOUBLE_EQ(right.PWidth, doc.Layout.Panels[1]->PWidth);
}

TEST_F(RetriveTest, SavingTheLoadedDocumentAgainWritesTheSameRows)
{
    Insert("KORVEXUSERS", {"KorvexUsersid", "UserName", "NodeLevel"}, {9, "Clerks", 2});
    // An unset text flag is written empty and read as "False"; set, it comes back as written.
    lines->ALLOWPARTIAL = lines->INVOKEONENTER = QStringLiteral("False");
    auto first = MakeStore();
    ASSERT_TRUE(Save(*first)) << progress.Messages.join(u'\n').toStdString();
    Insert("UPDATEDETAILS", {"Updatedetailsid", "Transid", "name", "ParentFrameno"}, {updateMap->Id, "SO", "UD1", 1});
    // The keys each save makes anew, and the expression keys the rows carry.
    const QStringList keys{"TransDefMasterid", "FrameDetailsid", "SubformDefid", "Parameterid", "LabelDetailId",
                           "EXPRSETID", "Exprid", "Exprn", "ValidateExpr", "VisibleExpr", "ValidateExprn1",
                           "ControlExprn", "APPROVALDEFID", "APPROVALCONDITION", "OPERATIONDEFID",
                           "EntryDocControlId", "PURPOSEID", "DEFID"};
    const QStringList tables{"TRANSDEFMASTER", "SPLITMASTER", "RESIZESPLIT", "FRAMEDETAILS", "RELATIONDETAILS",
                             "SUBFORMDEF", "PARAMETERS", "LABELDETAILS", "EXPRSET", "REPEXPR", "PURPOSE",
                             "APPROVALDEF", "OPERATIONDEF", "ENTRYDOCCONTROL"};
    QStringList before;
    for (const QString &t : tables)
        before << t << RowsWithout(t, keys);

    ASSERT_TRUE(Load("SO"));
    PlaceLoaded();
    TStoreProperty again;
    again.Objects = loader->Objects;
    again.Frames = loader->Frames;
    for (const auto &panel : loaded.Layout.Panels)
        again.SplitPanels << panel.get();
    again.Document = &loaded;
    loaded.FOLDER = QStringLiteral("7");   // the menu row is another writer's
    again.DatabaseName = QStringLiteral("FormwrightDB");
    again.Owner = &owner;
    again.Progress = &progress;
    again.CreatePhysicalTables = nullptr;
    ASSERT_TRUE(Save(again)) << progress.Messages.join(u'\n').toStdString();
    // Nothing of the loaded fields counts as a schema change.
    EXPECT_TRUE(again.ChangeList.isEmpty());

    QStringList after;
    for (const QString &t : tables)
        after << t << RowsWithout(t, keys);
    EXPECT_EQ(after, before);
}
