// The design objects: their defaults, the setters that keep per-user lists and sub-controls in step, grid columns
// and the font summary.
#include "designer/DesignObjects.h"
#include "designer/DesignerKeys.h"
#include "designer/Terminology.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

// One row of the defaults table. Both values are held as text, so strings, numbers and flags go
// through the same comparison; the class and property names serve only to label a failure.
struct DefaultCase
{
    const char *cls;
    const char *property;
    // Filled when the table is built, so it is a snapshot of the property at that moment rather
    // than a live view of the object.
    QString got;
    QString expected;
};

// QString::number on a double keeps six significant digits. That is just enough for 143143, the
// largest number in the table; 1234567 would come out as 1.23457e+06 and could not be compared
// this way.
QString Num(double v) { return QString::number(v); }
// Pointers passed here convert to bool, so a null link reads as "no" and a set one as "yes".
QString Yes(bool v) { return v ? "yes" : "no"; }

// Builds one object of each class with nothing but constructor arguments, then reads the
// properties before any setter has run. A changed default has to be changed in this table too.
TEST(DesignObjectsTest, DefaultsOfEveryClass)
{
    // Declared first because the frame and the field keep using its address; locals are destroyed
    // in reverse order, so the document outlives both.
    TDesignerEDoc doc;
    // The document also shapes a default: TABLENAME joins the document's name and the frame's, so
    // EDoc1 and DC1 give EDoc1DC1.
    TDesignerFrame frame("DC1", &doc);
    TDesignerField field("InputField1", &doc);
    TDesignerLabel label("Label1");
    // Given a field, a label starts with that field's caption, InputField1, instead of its own
    // name, Label2. The label above has no field and falls back to Label1.
    TDesignerLabel fieldLabel("Label2", &field);
    TDesignerToolBar bar(true);
    TDesignerButton button("Button1");
    TDesignerUpdateDetails update("MDMap1");
    TDesignerFillGrid fill("FillGrid1");
    TDesignerMatchForm match("TGroupMap1");
    TDesignerLED led("TGenMap1");
    DesignerPicture picture("Image1");

    // The comparison is exact, so the case of "True" and "False" matters here even though FlagOn
    // ignores it. Some rows check several members at once: the five sequence list sizes add up to
    // 0 only if each list is empty, and the four font styles of the button are joined into one
    // text.
    const std::vector<DefaultCase> cases{
        {"EDoc", "TRANSID", doc.TRANSID, "EDoc1"},
        {"EDoc", "TRANSDESC", doc.TRANSDESC, "EDoc1"},
        {"EDoc", "design name", doc.Name, "EDoc1"},
        {"EDoc", "STORECLASS", doc.STORECLASS, "Default"},
        {"EDoc", "SUBTYPEFIELD", doc.SUBTYPEFIELD, ""},
        {"EDoc", "SAVECONTROLFIELD", doc.SAVECONTROLFIELD, ""},
        {"EDoc", "DELETECONTROLFIELD", doc.DELETECONTROLFIELD, ""},
        {"EDoc", "COMPNAMEFIELD", doc.COMPNAMEFIELD, ""},
        {"EDoc", "FOLDER", doc.FOLDER, ""},
        {"EDoc", "PURPOSE", doc.PURPOSE, ""},
        {"EDoc", "TRACKCHANGES", doc.TRACKCHANGES, ""},
        {"EDoc", "EXPRESSIONSET", doc.EXPRESSIONSET, ""},
        {"EDoc", "NOCHANGE", doc.NOCHANGE, ""},
        {"EDoc", "USERDEFINED", doc.USERDEFINED, ""},
        {"EDoc", "System", Yes(doc.System), "no"},
        {"EDoc", "CanAddFrames1", Yes(doc.CanAddFrames1), "no"},
        {"EDoc", "CanAddFrames2", Yes(doc.CanAddFrames2), "no"},
        {"EDoc", "CheckSum", Num(doc.CheckSum), "0"},
        {"EDoc", "marker", Num(doc.Tag), "143143"},

        {"Frame", "Caption", frame.Caption(), "DC1"},
        {"Frame", "AsGrid", frame.AsGrid(), "False"},
        {"Frame", "FRAMETYPE", Yes(frame.FRAMETYPE == FrameKind::Normal), "yes"},
        {"Frame", "TABLENAME", frame.TABLENAME, "EDoc1DC1"},
        {"Frame", "frame order", Num(frame.FrameOrder), "0"},
        {"Frame", "AUTOSIZE", frame.AUTOSIZE, "True"},
        {"Frame", "BACKCOLOR", frame.BACKCOLOR, "$00E6ECF0"},
        {"Frame", "ALAWAYSTOP", frame.ALAWAYSTOP, "True"},
        {"Frame", "SAVEALLROWS", frame.SAVEALLROWS, "True"},
        {"Frame", "INVOKEFIELD", frame.INVOKEFIELD, ""},
        {"Frame", "INVOKEFRAME", Yes(frame.INVOKEFRAME), "no"},
        {"Frame", "BASEDONFRAME", Yes(frame.BASEDONFRAME), "no"},
        {"Frame", "APPROVALTYPE", frame.APPROVALTYPE, ""},
        {"Frame", "field count", Num(frame.FieldCount), "0"},
        {"Frame", "System", Yes(frame.System), "no"},
        {"Frame", "CanAddFields1", Yes(frame.CanAddFields1), "yes"},
        {"Frame", "CanAddFields2", Yes(frame.CanAddFields2), "yes"},
        {"Frame", "CanAddAutomation", Yes(frame.CanAddAutomation), "yes"},
        {"Frame", "CanBeDeleted1", Yes(frame.CanBeDeleted1), "yes"},
        {"Frame", "CanBeDeleted2", Yes(frame.CanBeDeleted2), "yes"},
        {"Frame", "CheckSum", Num(frame.CheckSum), "0"},
        {"Frame", "IsNew", Yes(frame.IsNew), "no"},
        {"Frame", "marker", Num(frame.Tag), "143143"},

        {"Field", "HideFromList", field.HideFromList(), "True"},
        {"Field", "list mark", Yes(field.ListMarkVisible), "no"},
        {"Field", "DataType", field.DataType, "Character"},
        {"Field", "DataWidth", Num(field.DataWidth), "10"},
        {"Field", "Decimals", Num(field.Decimals), "0"},
        {"Field", "ModeOfEntry", field.ModeOfEntry, "To Be Entered"},
        {"Field", "Hidden", field.Hidden(), "False"},
        {"Field", "AllowEmpty", field.AllowEmpty, "True"},
        {"Field", "KeyField", field.KeyField, "False"},
        {"Field", "DataReadOnly", field.DataReadOnly(), "False"},
        {"Field", "Expression", field.Expression, ""},
        {"Field", "SaveValue", field.SaveValue, "True"},
        {"Field", "SetCarry", field.SetCarry, "False"},
        {"Field", "AllowDuplicate", field.AllowDuplicate, "True"},
        {"Field", "Suggestive", field.Suggestive, "False"},
        {"Field", "Multiline", field.Multiline, "False"},
        {"Field", "SourceKey", field.SourceKey, "False"},
        {"Field", "BackColor", field.BackColor, "$00FDFDFD"},
        {"Field", "FontColor", field.FontColor, "clBlack"},
        {"Field", "FORECOLOR", field.FORECOLOR, "clBlack"},
        {"Field", "Fontname", field.Fontname, "Verdana"},
        {"Field", "Fontsize", Num(field.Fontsize), "8"},
        {"Field", "Fontbold", field.Fontbold, "False"},
        {"Field", "Fontitalic", field.Fontitalic, "False"},
        {"Field", "Fontunderline", field.Fontunderline, "False"},
        {"Field", "Fontstrikeout", field.Fontstrikeout, "False"},
        {"Field", "LabelCaption", field.LabelCaption(), "InputField1"},
        {"Field", "RefreshOnSave", field.RefreshOnSave, "False"},
        {"Field", "APPLYRULE", field.APPLYRULE, ""},
        {"Field", "UPDATEPARENTS", field.UPDATEPARENTS, "False"},
        {"Field", "AUTOSELECT", field.AUTOSELECT, ""},
        {"Field", "BUILDSQL", field.BUILDSQL, "True"},
        {"Field", "MATCHFIELDTYPE", field.MATCHFIELDTYPE, ""},
        {"Field", "TRACKCHANGES", field.TRACKCHANGES, "False"},
        {"Field", "SGRIDHEIGHT", Num(field.SGRIDHEIGHT), "0"},
        {"Field", "SGRIDWIDTH", Num(field.SGRIDWIDTH), "0"},
        {"Field", "FLDTYPE", field.FLDTYPE, ""},
        {"Field", "DosFieldName", field.DosFieldName, ""},
        {"Field", "System", Yes(field.System), "no"},
        {"Field", "CanBeDeleted1", Yes(field.CanBeDeleted1), "yes"},
        {"Field", "CanBeDeleted2", Yes(field.CanBeDeleted2), "yes"},
        {"Field", "CheckSum", Num(field.CheckSum), "0"},
        {"Field", "IsNew", Yes(field.IsNew), "yes"},
        {"Field", "owning document", Yes(field.Document == &doc), "yes"},
        {"Field", "sequence lists", Num(field.SequencePrefixes.size() + field.SequenceDescriptions.size()
                                        + field.SequenceLastNumbers.size() + field.SequenceActive.size()
                                        + field.FromListValues.size()), "0"},

        {"Label", "CAPTION", label.CAPTION, "Label1"},
        {"Label", "CAPTION of a field's label", fieldLabel.CAPTION, "InputField1"},
        {"Label", "FONTNAME", label.FONTNAME, "Verdana"},
        {"Label", "FONTSIZE", Num(label.FONTSIZE), "8"},
        {"Label", "FONTBOLD", label.FONTBOLD, "False"},
        {"Label", "FONTITALIC", label.FONTITALIC, "False"},
        {"Label", "FONTUNDERLINE", label.FONTUNDERLINE, "False"},
        {"Label", "FONTSTRIKEOUT", label.FONTSTRIKEOUT, "False"},
        {"Label", "FORECOLOR", label.FORECOLOR, "clBlack"},
        {"Label", "font colour text", label.FontColorText, "clBlack"},
        {"Label", "linked field", Yes(label.LinkedField), "no"},
        {"Label", "CanBeDeleted1", Yes(label.CanBeDeleted1), "yes"},
        {"Label", "IsNew", Yes(label.IsNew), "no"},

        {"ToolBar", "drop-down size", Num(TDesignerToolBar(false).Bounds.width()) + "x"
                                          + Num(TDesignerToolBar(false).Bounds.height()), "200x250"},
        {"ToolBar", "not selectable", Num(bar.Tag), "0"},

        {"Button", "CAPTION", button.CAPTION, "Button1"},
        {"Button", "OPTIONTYPE", button.OPTIONTYPE, ""},
        {"Button", "BACKGROUNDCOLOR", button.BACKGROUNDCOLOR, ""},
        {"Button", "SEARCHFIELD", Yes(button.SEARCHFIELD), "no"},
        {"Button", "font styles", button.FontBold + button.FontItalic + button.FontUnderline + button.FontStrikeout,
         "FalseFalseFalseFalse"},
        {"Button", "drop-down bar", Yes(button.DropDownBar), "no"},
        {"Button", "CanBeDeleted2", Yes(button.CanBeDeleted2), "yes"},
        {"Button", "IsNew", Yes(button.IsNew), "no"},

        {"UpdateDetails", "CAPTION", update.CAPTION, "MDMap1"},
        {"UpdateDetails", "UPDATETYPE", update.UPDATETYPE, "0"},
        {"UpdateDetails", "TREEUPDATE", update.TREEUPDATE, "False"},
        {"UpdateDetails", "MASTERID", update.MASTERID, ""},
        {"UpdateDetails", "IsNew", Yes(update.IsNew), "yes"},
        {"UpdateDetails", "CanBeDeleted1", Yes(update.CanBeDeleted1), "yes"},

        {"FillGrid", "CAPTION", fill.CAPTION, "FG"},
        {"FillGrid", "OPTIONS", fill.OPTIONS, "Multiselect"},
        {"FillGrid", "AUTOSHOW", fill.AUTOSHOW, "False"},
        {"FillGrid", "AUTOSELECT", fill.AUTOSELECT, ""},
        {"FillGrid", "FROMKORVEXQUERY", fill.FROMKORVEXQUERY, "False"},
        {"FillGrid", "REFRESHONSAVE", fill.REFRESHONSAVE, ""},
        {"FillGrid", "TARGETFRAME", Yes(fill.TARGETFRAME), "no"},
        {"FillGrid", "IsNew", Yes(fill.IsNew), "yes"},

        {"MatchForm", "CAPTION", match.CAPTION, "TGroupMap1"},
        {"MatchForm", "AUTOSHOW", match.AUTOSHOW, ""},
        {"MatchForm", "GENKORVEXQUERY", match.GENKORVEXQUERY, "True"},
        {"MatchForm", "FRAMENAME", Yes(match.FRAMENAME), "no"},
        {"MatchForm", "IsNew", Yes(match.IsNew), "yes"},

        {"LED", "CAPTION", led.CAPTION, "TGenMap1"},
        {"LED", "ACTIVE", led.ACTIVE, ""},
        {"LED", "BASEDONFRAME", Yes(led.BASEDONFRAME), "no"},
        {"LED", "IsNew", Yes(led.IsNew), "yes"},
        {"LED", "CheckSum", Num(led.CheckSum), "0"},

        {"Picture", "size", Num(picture.Bounds.width()) + "x" + Num(picture.Bounds.height()), "100x100"},
        {"Picture", "marker", Num(picture.Tag), "143143"},
        {"Picture", "container number", Num(picture.FrameNo), "0"},
    };
    // EXPECT rather than ASSERT lets the loop run on after a mismatch, so one run reports all the
    // defaults that differ.
    for (const DefaultCase &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.cls << "." << c.property;
}

// Covers the rule for flag texts, then two setters that act on it: one switches a field's list
// mark, the other a frame's grid state.
TEST(DesignObjectsTest, FlagTextsReadInAnyCase)
{
    for (const char *on : {"True", "TRUE", "true", "tRuE"})
        EXPECT_TRUE(FlagOn(on)) << on;
    // Only the whole word counts as on. There is no trimming, so " true" is off, and neither the
    // abbreviation "T" nor "1" is accepted.
    for (const char *off : {"False", "", "T", "yes", " true", "1"})
        EXPECT_FALSE(FlagOn(off)) << off;

    TDesignerField field("F1");
    for (const char *hides : {"True", "true", "TRUE"}) {
        // A new field starts with its mark hidden, and so does each later round. Showing it first
        // proves that the next call is what hides it.
        field.SetHideFromList("False");
        ASSERT_TRUE(field.ListMarkVisible);
        field.SetHideFromList(hides);
        EXPECT_FALSE(field.ListMarkVisible) << hides;
        // The text is kept as it was passed, so "TRUE" reads back as "TRUE" although it means the
        // same as "True".
        EXPECT_EQ(field.HideFromList(), hides);
    }
    // Whatever FlagOn does not read as on shows the mark, including an empty text and "yes".
    for (const char *shows : {"False", "", "yes"}) {
        field.SetHideFromList(shows);
        EXPECT_TRUE(field.ListMarkVisible) << shows;
    }

    TDesignerFrame frame("DC1");
    // The callback counts its runs here and checks that it receives the very frame that was
    // changed, not a copy.
    int arranged = 0;
    frame.OnArrange = [&](TDesignerFrame &f) {
        ++arranged;
        EXPECT_EQ(&f, &frame);
    };
    frame.SetAsGrid("true");
    EXPECT_TRUE(frame.IsGrid());
    frame.SetAsGrid("False");
    EXPECT_FALSE(frame.IsGrid());
    // The frame starts at "False", so both calls change the value, and each must ask for exactly
    // one new arrangement.
    EXPECT_EQ(arranged, 2);
}

// Real changes to Hidden or DataReadOnly take the field out of the matching list of every user's
// record, while a call that changes nothing must leave those lists alone. Each setter touches its
// own list only.
TEST(DesignObjectsTest, HiddenAndReadOnlyLeaveThePerUserListsOnlyWhenChanged)
{
    TDesignerEDoc doc;
    TDesignerField field("F1", &doc);
    TDesignerField other("F2", &doc);
    TDesignerFrame frame("DC1", &doc);
    // Two users are needed to show that a setter goes through all the records and does not stop at
    // the first.
    for (qint32 user : {7, 9}) {
        TFieldControlRec &rec = doc.FieldControlFor(user);
        rec.AddHiddenField(&field);
        rec.AddHiddenField(&other);
        rec.AddReadOnlyField(&field);
        rec.AddHiddenFrame(&frame);
    }
    // Guards the loops below: with no records they would run zero times and pass without checking
    // anything.
    ASSERT_EQ(doc.FieldControl.size(), 2u);

    field.SetHidden("false");   // same value in another case
    field.SetDataReadOnly("FALSE");
    // The stored text is still "False", not "false", so a value equal except for case is not even
    // written back.
    EXPECT_EQ(field.Hidden(), "False");
    for (const auto &rec : doc.FieldControl) {
        EXPECT_TRUE(rec->HiddenFields.contains(&field));
        EXPECT_TRUE(rec->ReadOnlyFields.contains(&field));
    }

    // "False" to "True" is a real change, so the field leaves HiddenFields for users 7 and 9
    // alike.
    field.SetHidden("True");
    for (const auto &rec : doc.FieldControl) {
        EXPECT_FALSE(rec->HiddenFields.contains(&field));
        EXPECT_TRUE(rec->HiddenFields.contains(&other)) << "another field stays";
        EXPECT_TRUE(rec->ReadOnlyFields.contains(&field)) << "the read-only list is another list";
    }
    EXPECT_EQ(field.Hidden(), "True");

    field.SetDataReadOnly("True");
    for (const auto &rec : doc.FieldControl) {
        EXPECT_FALSE(rec->ReadOnlyFields.contains(&field));
        // The frame was hidden for each user at the start, and neither field setter may disturb
        // that list.
        EXPECT_EQ(rec->HiddenFrames.size(), 1);
    }
}

// Adding is idempotent: a second round with the same objects leaves each list at one entry.
TEST(DesignObjectsTest, PerUserListsNeverHoldAnObjectTwice)
{
    TDesignerEDoc doc;
    TDesignerField field("F1", &doc);
    TDesignerFrame frame("DC1", &doc);
    TFieldControlRec &rec = doc.FieldControlFor(5);
    for (int i = 0; i < 2; ++i) {
        rec.AddHiddenField(&field);
        rec.AddReadOnlyField(&field);
        rec.AddHiddenFrame(&frame);
        // Null is ignored. Were it stored, HiddenFields would hold two entries after the loop
        // instead of one.
        rec.AddHiddenField(nullptr);
    }
    EXPECT_EQ(rec.HiddenFields.size(), 1);
    EXPECT_EQ(rec.ReadOnlyFields.size(), 1);
    EXPECT_EQ(rec.HiddenFrames.size(), 1);
    // Comparing addresses shows that a second request for user 5 returns the existing record; an
    // equal but separate record would split that user's lists.
    EXPECT_EQ(&doc.FieldControlFor(5), &rec) << "one record per user";
    EXPECT_EQ(doc.FieldControl.size(), 1u);
}

// One setter keeps three places in step: the field's own caption, the attached label and the
// header used when the field is a grid column.
TEST(DesignObjectsTest, LabelCaptionReachesLabelAndGridHeader)
{
    TDesignerField field("F1");
    TDesignerLabel label("L1", &field);
    // The constructor above told the label about its field. This sets the link in the other
    // direction, so the field has a label to pass its caption to.
    field.Label = &label;
    field.SetLabelCaption("Amount");
    EXPECT_EQ(field.LabelCaption(), "Amount");
    EXPECT_EQ(label.CAPTION, "Amount");
    EXPECT_EQ(field.GridColumnHeader, "Amount");

    TDesignerField alone("F2");
    alone.SetLabelCaption("Qty");   // no label: nothing else to reach
    EXPECT_EQ(alone.GridColumnHeader, "Qty");
}

// Follows a field from its free place into a grid column and back. The saved place is in
// unscrolled coordinates, so it stays right however far the frame is scrolled at the time.
TEST(DesignObjectsTest, GridColumnAndBackAtTheUnscrolledPlace)
{
    TDesignerFrame frame("DC1");
    TDesignerField field("F1");
    TDesignerLabel label("L1", &field);
    field.Label = &label;
    // Parent and scroll offsets are set before SetBounds, because the saved place is worked out
    // from them when the bounds change.
    field.Parent = &frame;
    frame.ScrollX = 5;
    frame.ScrollY = 40;
    // Left is saved as 30 + 5 = 35 and top as 60 + 40 = 100. The list mark keeps to the right
    // edge: it is 20 wide and starts at 76, which leaves 4 of the 100 free.
    field.SetBounds(QRect(30, 60, 100, 21));
    EXPECT_EQ(field.ListMarkBounds(), QRect(76, 0, 20, 20)) << "list mark follows the resize";
    EXPECT_EQ(QRect(field.SavedLeft, field.SavedTop, field.SavedWidth, field.SavedHeight), QRect(35, 100, 100, 21));

    field.ShowAsGridColumn(true);
    EXPECT_TRUE(field.GridColumnShown);
    EXPECT_TRUE(field.AlignedLeft);
    EXPECT_FALSE(label.Visible);
    // As a column the field is moved far to the right and its label is hidden. This position must
    // never end up in the saved place, or the way back would be lost.
    EXPECT_EQ(field.Bounds.left(), 10000);

    // While a grid column, a resize records only the width.
    field.SetBounds(QRect(10000, 0, 80, 300));
    // Of the new bounds only the width, 80, is taken over. The height of 300 and the position
    // 10000, 0 are dropped, so the saved height remains 21.
    EXPECT_EQ(field.SavedWidth, 80);
    EXPECT_EQ(field.SavedHeight, 21);
    field.ShowAsGridColumn(true);   // again: the recorded place stays
    // Saving the place again on the repeated call would have stored the column position, giving a
    // top other than 100.
    EXPECT_EQ(field.SavedTop, 100);

    field.ShowAsGridColumn(false);
    EXPECT_FALSE(field.GridColumnShown);
    EXPECT_FALSE(field.AlignedLeft);
    EXPECT_TRUE(label.Visible);
    // The saved 35, 100 is used as it stands, without taking off the scroll offsets that are still
    // 5 and 40; doing so would have given 30, 60.
    EXPECT_EQ(field.Bounds, QRect(35, 100, 80, 21)) << "the unscrolled place, the grid column's width";

    // With scrolling this place is saved as 6, 42, which differs from the bounds themselves. A
    // needless restore in the next call would therefore show up as a move.
    field.SetBounds(QRect(1, 2, 100, 21));
    field.ShowAsGridColumn(false);   // not a grid column: nothing moves
    EXPECT_EQ(field.Bounds, QRect(1, 2, 100, 21));
}

// The summary lists name, size, style, optional effects and colour. Bold and italic merge into one
// word, with "Regular" when both are off, while underline and strikeout each add a part of their
// own.
TEST(DesignObjectsTest, FontSummary)
{
    struct Case
    {
        // Passed as flag texts in mixed case, since the summary has to read them by the same rule
        // as FlagOn: "true" and "TRUE" both count as on.
        const char *bold, *italic, *underline, *strikeout;
        QString expected;
    };
    for (const Case &c : std::vector<Case>{
             {"False", "False", "False", "False", "[Verdana,8,Regular,clBlack]"},
             {"True", "False", "False", "False", "[Verdana,8,Bold,clBlack]"},
             {"False", "true", "False", "False", "[Verdana,8,Italic,clBlack]"},
             {"TRUE", "True", "False", "False", "[Verdana,8,BoldItalic,clBlack]"},
             {"False", "False", "True", "False", "[Verdana,8,Regular,Underline,clBlack]"},
             {"True", "True", "True", "True", "[Verdana,8,BoldItalic,Underline,StrikeOut,clBlack]"},
             {"False", "False", "False", "true", "[Verdana,8,Regular,StrikeOut,clBlack]"},
         }) {
        // New objects for each row keep the styles of one case out of the next and leave name,
        // size and colour at their defaults: Verdana, 8 and clBlack.
        TDesignerField field("F1");
        field.Fontbold = c.bold;
        field.Fontitalic = c.italic;
        field.Fontunderline = c.underline;
        field.Fontstrikeout = c.strikeout;
        EXPECT_EQ(field.FONT(), c.expected);
        // Labels spell these properties differently from fields, yet the same flags must give the
        // same text, so each row is checked against both.
        TDesignerLabel label("L1");
        label.FONTBOLD = c.bold;
        label.FONTITALIC = c.italic;
        label.FONTUNDERLINE = c.underline;
        label.FONTSTRIKEOUT = c.strikeout;
        EXPECT_EQ(label.FONT(), c.expected);
    }
}

// Reading a kind from text and showing its word are separate directions: several spellings lead to
// one kind, whereas the word shown comes from the Term variables.
TEST(DesignObjectsTest, FrameKindsAreCanonicalAndWordsOnlyForDisplay)
{
    TermNormalForm = "Normal";
    TermDynamicForm = "Dynamic";
    TermSubForm = "SubGrid";
    // Left empty on purpose for two checks: the word for Approval must stay empty, and an empty
    // text must not be taken for Approval just because the two match.
    TermApproval.clear();
    struct Case
    {
        QString text;
        // Holds no value when the text names no kind, which keeps unknown input apart from Normal.
        std::optional<FrameKind> expected;
    };
    // Case is ignored, and both "SUBFORM" and "subgrid" lead to SubGrid. Unknown text such as
    // "Tabular" gives no kind rather than a fallback.
    for (const Case &c : std::vector<Case>{{"SUBFORM", FrameKind::SubGrid},
                                           {"SubForm", FrameKind::SubGrid},
                                           {"dynamicform", FrameKind::Dynamic},
                                           {"Normal", FrameKind::Normal},
                                           {"APPROVAL", FrameKind::Approval},
                                           {"subgrid", FrameKind::SubGrid},
                                           {"Dynamic", FrameKind::Dynamic},
                                           {"", std::nullopt},
                                           {"Tabular", std::nullopt}})
        EXPECT_EQ(FrameKindFromText(c.text), c.expected) << c.text.toStdString();
    EXPECT_EQ(FrameKindWord(FrameKind::SubGrid), "SubGrid");
    EXPECT_EQ(FrameKindWord(FrameKind::Approval), "") << "an empty word stays empty";
    // The words are shared variables that outlive this test, so they are emptied again to keep
    // them from leaking into later ones.
    TermNormalForm.clear();
    TermDynamicForm.clear();
    TermSubForm.clear();
}

// Where a button is placed decides its level, and only a top-level button can have a drop-down
// bar, so menus go one level deep.
TEST(DesignObjectsTest, ButtonsOnBarsAndDropDowns)
{
    TDesignerToolBar bar(true);
    TDesignerButton top("Button1");
    // This bar belongs to no button, which makes the button top-level and leaves its parent null.
    top.PlaceOn(&bar);
    EXPECT_TRUE(top.TopLevel);
    EXPECT_EQ(top.ParentButton, nullptr);
    // A new button has no drop-down bar; the first call creates one that is not horizontal and
    // names this button as its owner. Later calls return the same bar.
    TDesignerToolBar *dropDown = top.EnsureDropDownBar();
    ASSERT_NE(dropDown, nullptr);
    EXPECT_EQ(top.EnsureDropDownBar(), dropDown) << "made once";
    EXPECT_FALSE(dropDown->HorizontalBar);
    EXPECT_EQ(dropDown->OwnerButton, &top);

    TDesignerButton child("Button2");
    // The parent is found through the bar: the drop-down's OwnerButton is top, so top becomes the
    // child's ParentButton.
    child.PlaceOn(dropDown);
    EXPECT_FALSE(child.TopLevel);
    EXPECT_EQ(child.ParentButton, &top);
    // A button on a drop-down gets null instead of a bar, so callers have to check the result
    // before using it.
    EXPECT_EQ(child.EnsureDropDownBar(), nullptr);
    EXPECT_EQ(child.DropDownBar, nullptr);
}

// Update, match and LED maps take keys of their own, a match form takes a second one for its
// generated query, and a fill grid takes none.
TEST(DesignObjectsTest, MapsTakeFreshKeysExceptFillGrids)
{
    // The key state is shared by the whole process, so it is set to a known start that does not
    // depend on tests run earlier.
    LastKey = 0;
    KeyBatchMode = false;
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    // The hook moves the otherwise fixed clock on at each reading, so time passes in the same way
    // on every run.
    Clock::setReadingHook([] { Clock::advance(1); });
    TDesignerUpdateDetails update("MDMap1");
    TDesignerFillGrid fill("FillGrid1");
    TDesignerMatchForm match("TGroupMap1");
    TDesignerLED led("TGenMap1");
    for (TDesignerMap *map : std::initializer_list<TDesignerMap *>{&update, &fill, &match, &led})
        map->TakeNewKeys();
    // Ends the fixed time once the keys are taken; the checks below only read stored values.
    Clock::reset();

    EXPECT_EQ(fill.Id, 0);
    // GeneratedQueryId is text. If it were empty or not a number, toInt would give 0 and the lower
    // bound below would catch it.
    QList<qint32> keys{update.Id, match.Id, match.GeneratedQueryId.toInt(), led.Id};
    for (qint32 key : keys)
        EXPECT_GE(key, 693594000);
    // adjacent_find compares neighbours only, so the keys are sorted first to bring equal ones
    // together. Reaching the end means that all four differ.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "every key fresh";
}

} // namespace
