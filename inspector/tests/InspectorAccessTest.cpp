// Reading properties from the objects of every kind and writing the IView kinds: the conversions both ways, the
// row operations other windows use, and bad values.
#include "InspectorFixture.h"

#include "platform/Exception.h"
#include "platform/ui/Guard.h"

#include <functional>

namespace {

// Reads one property straight through GetValue, without rows or a selection, so a conversion can
// be checked on an object that was never placed on the surface.
QString Get(TfrmProperties &p, DesignObject *o, const QString &key)
{
    // GetValue leaves its output alone when it doesn't know the key, so this text surviving means
    // "no such key". A known key whose stored value has no display form gives an empty string
    // instead, as APPLYRULE does with "XX".
    QString value = QStringLiteral("<unknown>");
    p.GetValue(InspectedObject{o, nullptr}, key, value);
    return value;
}

QString Get(TfrmProperties &p, TReportComponent *c, const QString &key)
{
    QString value = QStringLiteral("<unknown>");
    p.GetValue(InspectedObject{nullptr, c}, key, value);
    return value;
}

} // namespace

// Each case puts one stored value into an object and compares the text the inspector would show
// for it: codes become words, object pointers become names, and a code or id that can't be
// resolved becomes blank. The second half covers a getter that depends on the neighbours of the
// object it reads.
TEST_F(InspectorTest, GettersOfTheDocumentKindsConvertTheStoredValues)
{
    TfrmProperties &p = OpenDesigner();
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    TDesignerUpdateDetails master(QStringLiteral("Post"));
    TDesignerLED generator(QStringLiteral("Gen"));
    TDesignerButton button(QStringLiteral("Find"));
    // The state function runs just before the read and changes objects that the cases share, so
    // whatever a case doesn't set is inherited from the cases above it.
    struct Case { DesignObject *object; std::function<void()> state; const char *key; const char *shown; };
    // The order matters: the second font case sets flags alone and still expects Verdana, 8 and
    // clBlack from the first. The two also show that "TRUE" and "true" both count as set and that
    // a key may be in lower case. In the colour case the low byte is red, so "$000000FF" reads as
    // clRed.
    const Case cases[] = {
        {amount, [&] { amount->Fontbold = amount->Fontitalic = amount->Fontunderline = "TRUE";
                       amount->Fontname = "Verdana"; amount->Fontsize = 8; amount->FORECOLOR = "clBlack"; },
         "FONT", "[Verdana,8,BoldItalic,Underline,clBlack]"},
        {amount, [&] { amount->Fontbold = "False"; amount->Fontitalic = "TRUE"; amount->Fontunderline = "False";
                       amount->Fontstrikeout = "true"; },
         "font", "[Verdana,8,Italic,StrikeOut,clBlack]"},
        {amount, [&] { amount->APPLYRULE = "PC"; }, "APPLYRULE", "Parent Copy"},
        {amount, [&] { amount->APPLYRULE = "XX"; }, "APPLYRULE", ""},
        {amount, [&] { amount->BackColor = "$000000FF"; }, "COLOR", "clRed"},
        {amount, [] {}, "NOSUCHKEY", "<unknown>"},
        {&master, [&] { master.UPDATETYPE = "4"; }, "UPDATETYPE", "Inc"},
        {&master, [&] { master.UPDATETYPE = "6"; }, "UPDATETYPE", "Replace"},
        {&master, [&] { master.MASTERID = "sd"; }, "MASTERID", "Sales Docket"},
        {&master, [&] { master.MASTERID = "ZZ"; }, "MASTERID", ""},
        {&generator, [&] { generator.POSTCONTROLFIELD = "Posted"; }, "CONTROLFIELDNAME", "Posted"},
        {&button, [&] { button.SEARCHFIELD = amount; }, "SEARCHFIELD", "Amount"},
        {&button, [&] { button.SEARCHFIELD = nullptr; }, "SEARCHFIELD", ""},
        {&designer->Document, [&] { designer->Document.FOLDER = "7"; }, "FOLDER", "    Sales"},
        {&designer->Document, [&] { designer->Document.FOLDER = "99"; }, "FOLDER", ""},
        {&designer->Document, [] {}, "COMPFIELDNAME", ""},
    };
    // (The folder "Sales" has the tree order "AB": one level, four blanks.)
    for (const Case &c : cases) {
        c.state();
        EXPECT_EQ(Get(p, c.object, QString::fromLatin1(c.key)), QString::fromLatin1(c.shown)) << c.key;
    }

    // The frame order rule while "Show Valid Frame Type" is checked: a normal container after a dynamic one is
    // turned into a dynamic one.
    QList<TDesignerFrame *> frames = Surface().DataContainers;
    // Indexes 0 to 2 are used below, so a shorter list has to stop the test here.
    ASSERT_GE(frames.size(), 3);
    frames[1]->FRAMETYPE = FrameKind::Dynamic;
    frames[2]->FRAMETYPE = FrameKind::Normal;
    EXPECT_EQ(Get(p, frames[2], "FRAMETYPE"), "Normal") << "unchecked: shown as it is";
    // Triggering the menu item switches the rule on; the read just above was taken while it was
    // off and showed the stored type.
    p.mnuShowValidFrameType->trigger();
    ASSERT_TRUE(p.ShowValidFrameTypes);
    EXPECT_EQ(Get(p, frames[0], "FRAMETYPE"), "Normal");
    // The third container follows a dynamic one, so its normal type isn't valid. The stored type
    // and the grid flag are checked after this read because they change along with the shown text.
    EXPECT_EQ(Get(p, frames[2], "FRAMETYPE"), "DynamicForm");
    EXPECT_EQ(frames[2]->FRAMETYPE, FrameKind::Dynamic);
    EXPECT_EQ(frames[2]->AsGrid(), "False");
}

TEST_F(InspectorTest, RowOperationsFindKeysAndReadTheSelection)
{
    TfrmProperties &p = OpenDesigner();
    Click(Named("Amount"));
    // GetPropertyValue trims the key before the lookup, while FindPropertyRow takes it literally
    // and answers -1 for no row. A caller that uses FindPropertyRow itself must pass a trimmed
    // key.
    EXPECT_EQ(p.GetPropertyValue(" name "), "Amount");
    EXPECT_EQ(p.FindPropertyRow(" name "), -1) << "FindPropertyRow does not trim";
    EXPECT_EQ(p.FindPropertyRow("datawidth"), p.FindPropertyRow("DATAWIDTH"));

    auto *docNo = static_cast<TDesignerField *>(Named("DocNo"));
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    // The widths differ so that the result tells which of the two fields was read.
    docNo->DataWidth = 10;
    amount->DataWidth = 20;
    Click(docNo);
    // Shift adds to the selection, which makes Amount the last object in it. GetObjectProperty
    // therefore gives 20 and not DocNo's 10, although the rows themselves show no value for a
    // selection of two.
    Click(amount, Qt::ShiftModifier);
    EXPECT_EQ(p.GetObjectProperty("DATAWIDTH"), "20") << "the last selected object decides";
    EXPECT_EQ(Column(1).join(QString()), "") << "the value column stays empty";
    EXPECT_EQ(p.edtValue->text(), "");

    // The design dialogs write through SetPropertyValue: a key without a row applies nothing.
    p.SetEditorKind("REPORT");
    TReport report;
    report.Caption = "Sales Register";
    QList<TReportComponent *> selection{&report}, all{&report};
    // The links carry the addresses of these local lists. The inspector reads the lists through
    // them, so they have to live as long as the inspector uses them.
    ReportDesignerLinks links;
    links.Selection = &selection;
    links.AllObjects = &all;
    links.Report = &report;
    p.AttachReportDesigner(links);
    p.RefreshSelection();
    // Without this the unchanged field below would prove nothing: the write must meet a key that
    // has no row.
    ASSERT_EQ(p.FindPropertyRow("NEXTQUERYNAME"), -1) << "left out in the IView designer";
    p.SetPropertyValue("NEXTQUERYNAME", "Other");
    EXPECT_EQ(report.NextQueryName, "");
    p.SetPropertyValue("HEADING1", "Monthly");
    EXPECT_EQ(report.Heading1, "Monthly");
    EXPECT_EQ(p.GetPropertyValue("HEADING1"), "Monthly");
    EXPECT_EQ(p.cmbPropertiesList->currentText(), "Sales Register  :  Report");
}

// Each case selects one component, writes a text to one row and tests the component's fields.
// Several of the fields hold a number, a code or a pointer, so the conversion is what is under
// test. The end of the test reads some of the results back as display text.
TEST_F(InspectorTest, TheIViewSettersConvertWhatIsWritten)
{
    TfrmProperties &p = Inspector("REPORT");
    TReport report;
    report.Caption = "Stock";
    TSQL sql;
    sql.QueryName = "Main";
    // A parameter's pick list runs the SQL's text on its inner query.
    sql.SetDatabaseName(Db);
    sql.SQLText = "Select PARTYID, Name from PARTY order by Name";
    TReportCol amount;
    amount.FullName = amount.ColumnName = "AMOUNT";
    amount.ColumnWidth = 80;
    TPrmField prm;
    prm.Name = "FromDate";
    TReportButton next, other;
    next.Caption = "&Next";
    // Ties the button to the report, in whose NextQueryName the OPTIONVALUE case expects the
    // button's value as well.
    next.Report = &report;
    other.Caption = "Report";
    // Two entries make a change of OPTIONTYPE ask first, since it would replace the whole list
    // with a single one.
    other.OptionTypes = QStringList{"Query", "TreeQuery"};
    other.OptionValues = QStringList{"A", "B"};
    QList<TReportComponent *> selection, all{&report, &sql, &amount, &prm, &next, &other};
    ReportDesignerLinks links;
    links.Selection = &selection;
    links.AllObjects = &all;
    links.Report = &report;
    p.AttachReportDesigner(links);
    // The LOADTSTRUCT case takes what stands before the first comma and appends "ID", so a row of
    // "A,B" would give the record column "AID". The size is asserted because that case reads the
    // first row without looking.
    const QStringList tables = fx->Rows("SELECT TABLENAME FROM TRANSDEFMASTER WHERE TRANSID = 'SD'");
    ASSERT_EQ(tables.size(), 1);

    struct Case
    {
        TReportComponent *object;
        const char *key;
        const char *text;
        std::function<bool()> holds;
        std::function<void()> answers;
    };
    // Rows differ in how strictly they compare: ABSOLUTECHECK takes "True" and treats "true" as
    // false, while TOTALSEPERATOR accepts " TRUE". The two OPTIONTYPE cases belong together in
    // this order, as the answer No must leave both entries in place for the answer Yes to replace.
    const Case cases[] = {
        {&sql, "SQLTYPE", "ParamSQL", [&] { return sql.ForParams == "True" && sql.UtilSQL == "False"; }, {}},
        {&sql, "SQLTYPE", "utilsql ", [&] { return sql.ForParams == "False" && sql.UtilSQL == "True"; }, {}},
        {&sql, "SQLTYPE", "ReportSQL",
         [&] { return sql.ForParams == "False" && sql.UtilSQL == "False" && sql.FunctionSQL == "False"; }, {}},
        {&report, "ONDOUBLECLICK", "load query", [&] { return report.OnDoubleClick == 1; }, {}},
        {&report, "ONDOUBLECLICK", "Open it", [&] { return report.OnDoubleClick == 1; }, {}},
        {&report, "ABSOLUTECHECK", "true", [&] { return !report.AbsoluteCheck; }, {}},
        {&report, "ABSOLUTECHECK", "True", [&] { return report.AbsoluteCheck; }, {}},
        {&report, "DOSGRAPHICMODE", "Enabled", [&] { return report.DosGraphicMode; }, {}},
        {&report, "FACTOR", "lacks", [&] { return report.Factor == "100000"; }, {}},
        {&report, "ORIENTATION", "portraite", [&] { return report.Orientation == 1; }, {}},
        {&report, "PAPERSIZE", "132 COLUMN", [&] { return report.PaperSize == 3; }, {}},
        {&report, "LOADTSTRUCT", "sales docket",
         [&] { return report.TransId == "SD" && report.RecordIdColumn == tables[0].section(u',', 0, 0) + "ID"; },
         {}},
        {&report, "LOADTSTRUCT", "No Such Document",
         [&] { return report.TransId.isEmpty() && report.RecordIdColumn == "ID"; }, {}},
        {&report, "GROUPFIELD", "amount ", [&] { return report.GroupColumn == &amount; }, {}},
        {&report, "GROUPFIELD", "Nothing", [&] { return report.GroupColumn == nullptr; }, {}},
        {&report, "TOTALSEPERATOR", " TRUE", [&] { return report.TotalSeparator; }, {}},
        {&other, "OPTIONTYPE", "Report", [&] { return other.OptionTypes == QStringList{"Query", "TreeQuery"}; },
         [&] { dialogs.answer(mrNo); }},
        {&other, "OPTIONTYPE", "Report",
         [&] { return other.OptionTypes == QStringList{"Report"} && other.OptionValues == QStringList{""}; },
         [&] { dialogs.answer(mrYes); }},
        {&next, "OPTIONVALUE", "Day Book",
         [&] { return next.OptionValues == QStringList{"Day Book"} && report.NextQueryName == "Day Book"; }, {}},
        {&amount, "BALANCECOLUMNNAME", "OPENING",
         [&] { return amount.BalanceColumnName == "OPENING" && amount.ColumnName == "AMOUNT"; }, {}},
        {&amount, "COLOR", "clRed", [&] { return amount.Color == "clRed" && amount.ColumnWidth == 80; }, {}},
        {&amount, "FONTSIZE", "12pt", [&] { return amount.FontSize == 12; }, {}},
        {&amount, "APPLYCOMMA", " True ", [&] { return amount.ApplyComma; }, {}},
        {&prm, "PARAMORDER", "3", [&] { return prm.PrmOrder == 3; }, {}},
        {&prm, "PARAMSQLNAME", "main", [&] { return prm.ParamSQL == &sql; }, {}},
    };
    for (const Case &c : cases) {
        // The linked list is changed in place, and the refresh then builds the rows of this
        // component. Without the refresh the key might have no row, and the write would be dropped
        // silently.
        selection = {c.object};
        p.RefreshSelection();
        // Answers are queued before the write because the question comes up while the write is
        // running. An empty function means that the case expects no question.
        if (c.answers)
            c.answers();
        p.SetPropertyValue(QString::fromLatin1(c.key), QString::fromLatin1(c.text));
        EXPECT_TRUE(c.holds()) << c.key << " " << c.text;
        // An answer left over means the question was never asked, and it would also be taken by
        // the next case that asks one.
        EXPECT_EQ(dialogs.pendingAnswers(), 0) << c.key;
    }
    // One question for each of the two OPTIONTYPE cases, and none from the other cases.
    EXPECT_EQ(dialogs.texts().count("Do you want to clear multiple entries && set single entry?"), 2);

    // What the rows show afterwards.
    selection = {&report};
    // Now the conversions run the other way: the stored "100000" shows as "Lacks", orientation 1
    // as "Portraite", and a null group column as blank.
    p.RefreshSelection();
    EXPECT_EQ(p.GetPropertyValue("FACTOR"), "Lacks");
    EXPECT_EQ(p.GetPropertyValue("ORIENTATION"), "Portraite");
    EXPECT_EQ(p.GetPropertyValue("ONDOUBLECLICK"), "Load Query");
    EXPECT_EQ(p.GetPropertyValue("GROUPFIELD"), "");
    selection = {&sql};
    // With both flags set, the parameter flag decides which type is shown.
    sql.ForParams = sql.TreeQuery = "True";
    p.RefreshSelection();
    EXPECT_EQ(p.GetPropertyValue("SQLTYPE"), "ParamSQL");
    selection = {&amount};
    p.RefreshSelection();
    EXPECT_EQ(p.GetPropertyValue("FONTSIZE"), "12") << "a column's font size reads back";
    EXPECT_EQ(p.GetPropertyValue("WIDTH"), "");
    EXPECT_EQ(p.FindPropertyRow("APPLYSUM"), -1) << "left out of a column in the IView designer";
}

TEST_F(InspectorTest, AnIntegerThatIsNoNumberIsReportedAndKeepsTheValue)
{
    TfrmProperties &p = Inspector("REPORT");
    TReport report;
    // The starting values are mostly not zero, so a failed conversion that stored 0 would be
    // noticed.
    report.LinesPerPage = 60;
    report.FontSize = 8;
    report.TrailingSpace = 2;
    TPrmField prm;
    prm.PrmOrder = 4;
    QList<TReportComponent *> selection, all{&report, &prm};
    ReportDesignerLinks links;
    links.Selection = &selection;
    links.AllObjects = &all;
    p.AttachReportDesigner(links);
    struct Case { TReportComponent *object; const char *key; std::function<qint32()> value; qint32 kept; };
    const Case cases[] = {
        {&report, "LINESPERPAGE", [&] { return report.LinesPerPage; }, 60},
        {&report, "FONTSIZE", [&] { return report.FontSize; }, 8},
        {&report, "TRAILINGSPACE", [&] { return report.TrailingSpace; }, 2},
        {&prm, "PARAMORDER", [&] { return prm.PrmOrder; }, 4},
        {&prm, "DECIMALS", [&] { return prm.Decimals; }, 0},
    };
    for (const Case &c : cases) {
        selection = {c.object};
        p.RefreshSelection();
        // The message list is compared as a whole below, so messages of the case before must be
        // gone.
        dialogs.clear();
        // A dialog's write runs inside the window's guard, which shows the message.
        EXPECT_FALSE(RunGuarded([&] { p.SetPropertyValue(QString::fromLatin1(c.key), "abc"); })) << c.key;
        EXPECT_EQ(dialogs.texts(), QStringList{"'abc' is not a valid integer value"}) << c.key;
        // The conversion fails before anything is assigned, which leaves the field as it was.
        EXPECT_EQ(c.value(), c.kept) << c.key;
    }
}

TEST_F(InspectorTest, AColourRowShowsItsColourInTheColourBox)
{
    TfrmProperties &p = OpenDesigner();
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    amount->BackColor = "clYellow";
    Click(amount);
    ClickRow("COLOR");
    EXPECT_EQ(ShownEditor(), "clrList");
    EXPECT_EQ(p.clrList->currentText(), "clYellow");

    // A colour the box does not list becomes its custom entry; an unreadable text leaves the box as it was.
    amount->BackColor = "$00123456";
    // The field was changed behind the inspector's back, so another object is selected and then
    // this one again to make the rows read it anew.
    Click(Named("DocNo"));
    Click(amount);
    // The custom colour occupies index 0 of the box. AddCustomColour replaces it when the text can
    // be read as a colour and otherwise leaves it alone.
    EXPECT_EQ(p.clrList->currentIndex(), 0);
    EXPECT_EQ(p.clrList->itemText(0), "$00123456");
    p.AddCustomColour("no colour");
    EXPECT_EQ(p.clrList->itemText(0), "$00123456");

    // Choosing a colour writes the row at once.
    const int red = p.clrList->findText("clRed");
    // Above 0 rules out both -1 for "not found" and the custom entry at index 0.
    ASSERT_GT(red, 0);
    // No Enter and no change of row follows, so the row can have its new value from the choice
    // itself alone.
    QTest::keyClicks(p.clrList, "clRed");
    EXPECT_EQ(p.clrList->currentText(), "clRed");
    EXPECT_EQ(Value("COLOR"), "clRed");
}
