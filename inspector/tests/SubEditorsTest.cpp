// The "...." rows of the inspector: which dialog each key opens for the last selected object, the rows a map needs
// first, the column question, the expression set and the font editor.
#include "InspectorFixture.h"
#include "ModalDriver.h"

#include "inspector/uApprovalType.h"
#include "inspector/uDefineExpressionSet.h"
#include "inspector/uFontChooser.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFontComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

// Presses the inspector's link rows for chosen design objects, then checks which modal windows
// opened and what was written back. Designer tests set the selection through Select and go through
// Opened, which runs Press under the modal driver; report tests attach their own lists and call
// the dispatcher directly. Windows are compared as text, object name and caption joined by a bar,
// with two more parts for the expression window. Messages are answered and recorded through the
// fixture's dialogs, so an expected answer has to be set before the key is pressed.
class SubEditorsTest : public InspectorTest
{
protected:
    // The refresh has to follow the assignment: the inspector is told of the new selection here,
    // before a key is looked up among its rows.
    void Select(const QList<DesignObject *> &objects)
    {
        Surface().Selection = objects;
        inspector->RefreshSelection();
    }

    // The "...." of the key's row, clicked. A key without a row or whose button the rules disable is asked of the
    // dispatcher directly, as the sub-form details dialog asks it.
    void Press(const QString &key)
    {
        if (inspector->FindPropertyRow(key) >= 0) {
            ClickRow(key);
            if (!inspector->btnLink->isHidden() && inspector->btnLink->isEnabled()) {
                QTest::mouseClick(inspector->btnLink, Qt::LeftButton);
                // Without this return the key would be served a second time by the direct call
                // below.
                return;
            }
        }
        inspector->EditLinkedProperty(key);
    }

    // Returns one entry for each window the press brought up, empty when none did. Without a drive
    // the window is cancelled, so nothing is confirmed.
    QStringList Opened(const QString &key, const std::function<void(QDialog &)> &drive = {})
    {
        return WhileModal([&] { Press(key); }, drive);
    }

    // The cast is unchecked, so the name has to be that of a field.
    TDesignerField *FieldNamed(const char *name) { return static_cast<TDesignerField *>(Named(name)); }
};

TEST_F(SubEditorsTest, EachKeyOpensTheDialogOfItsKindOrNothing)
{
    TfrmProperties &p = OpenDesigner();
    TDesignerField *docNo = FieldNamed("DocNo"), *party = FieldNamed("Party"), *unit = FieldNamed("Unit");
    TDesignerField *amount = FieldNamed("Amount");
    amount->ModeOfEntry = "Autogenerate";
    TDesignerFrame *details = Surface().DataContainers.at(1);
    TDesignerFillGrid fill(QStringLiteral("Fill"));
    TDesignerMatchForm group(QStringLiteral("Match"));
    struct Case { QList<DesignObject *> objects; const char *key; QStringList opened; };
    const QString expression = "TfrmExpWindow|Expression Window";
    // The same key depends on the object: SQL views for Party, edits for DocNo and opens nothing
    // for the document. Captions are compared to the letter, double blanks included. The "||"
    // after the expression window stands for an empty context and an empty property.
    const Case cases[] = {
        {{&designer->Document}, "EXPRESSIONSET", {"TfrmDefineExpressionSet|Define Expresion Set"}},
        {{amount}, "PURPOSE", {"TfrmInputSQL|Enter  Purpose !"}},
        {{party}, "SQL", {"TfrmInputSQL|View SQL !"}},
        {{docNo}, "SQL", {"TfrmInputSQL|Enter SQL !"}},
        {{&fill}, "SQL", {"TfrmInputSQL|Enter SQL !"}},
        {{&group}, "KORVEXQUERY", {"TfrmInputSQL|View SQL !"}},
        {{amount}, "FONT", {"FontChooser|Font"}},
        {{amount}, "SEQUENCE", {"TfrmDefineSequence|Define Sequence"}},
        {{unit}, "FROMLISTVALUES", {"TfrmFromList|From List Values !"}},
        {{&designer->Document}, "USERCONTROL", {"TfrmEdocControl|Form Control"}},
        {{amount}, "EXPRESSION", {expression + "||"}},
        {{amount}, "VALIDATEEXPRESSION", {expression + "||"}},
        {{docNo}, "VISIBLEEXPRESSION", {}},
        {{details}, "DETAILS", {}},
        {{amount}, "NAME", {}},
        {{&designer->Document}, "MAPDETAIL", {}},
        {{&fill}, "KORVEXQUERY", {}},
        {{&designer->Document}, "SQL", {}},
    };
    for (const Case &c : cases) {
        Select(c.objects);
        EXPECT_EQ(Opened(QString::fromLatin1(c.key)), c.opened) << c.key;
    }
    // Keys that open nothing must also stay silent, so no message may have come up during the
    // whole table.
    EXPECT_EQ(dialogs.texts(), QStringList{});

    // A field of a dynamic container has a visible expression.
    details->FRAMETYPE = FrameKind::Dynamic;
    // Selected again after the frame type changed, so that the inspector works from the new type.
    Select({amount});
    EXPECT_EQ(Opened("VISIBLEEXPRESSION"), QStringList{expression + "||"});

    // Once the sub-form details dialog asked, the window serves the container's key in the sub-grid context.
    p.SubFormExpressionMode = true;
    Select({details});
    // Asked of the window directly. The entry ends in the context SUBFORM followed by the key
    // itself, where the earlier expression entries had two empty parts.
    EXPECT_EQ(WhileModal([&] { p.EditLinkedProperty("CONTROLEXPRESSION"); }),
              QStringList{expression + "|SUBFORM|CONTROLEXPRESSION"});
}

// Report objects are served in two ways: by a modal window, recorded by the driver, or by a
// callback in the links, which notes its call in a list. The table checks both for each key, so an
// unwanted second route fails too.
TEST_F(SubEditorsTest, TheIViewKeysOpenTheirContextOrTheDesignersDialog)
{
    TfrmProperties &p = Inspector("REPORT");
    TReport report;
    TReportCol column;
    column.ColumnName = column.FullName = "amount";
    TPrmField parameter;
    parameter.Name = "Party";
    TReportButton save, load, own;
    save.Caption = "&Save";
    save.SystemButton = true;
    load.Caption = "&Load Transaction";
    load.SystemButton = true;
    own.Caption = "Print";
    report.Name = report.Caption = "Sales";
    column.Name = "amount";
    save.Name = "btnSave";
    load.Name = "btnLoad";
    own.Name = "btnPrint";
    QList<TReportComponent *> selection, all{&report, &column, &parameter, &save, &load, &own};
    QStringList asked;
    ReportDesignerLinks links;
    // The button's dialog gets its caption and the column names after an empty one.
    links.ShowButtonProperties = [&](TReportButton *b, const QString &owner, const QStringList &columns, TReport *r) {
        // For the load button the column names are an empty one and "amount", joined to ",amount",
        // which gives "buttons &Load Transaction|&Load Transaction|,amount|header".
        asked << "buttons " + b->Caption + "|" + owner + "|" + columns.join(',') + "|" + (r == &report ? "header" : "");
    };
    links.EditReportTexts = [&](TReport *r) { asked << (r == &report ? "headings" : "other"); };
    links.ShowSubTotals = [&](int tag) { asked << "subtotals " + QString::number(tag); };
    // The list is attached once and reassigned afterwards, so it has to live as long as the
    // inspector uses it, and each reassignment is followed by a refresh.
    AttachIView(selection, all, report, links);
    const QString expression = "TfrmExpWindow|Expression Window|";
    struct Case { TReportComponent *object; const char *key; QStringList opened; QStringList asked; };
    // Being a system button does not decide alone: "&Save" gets no dialog while "&Load
    // Transaction" does. Subtotals carry tag 1 when asked from the header and 2 when asked from a
    // button.
    const Case cases[] = {
        {&report, "EXPRESSIONSET", {"TfrmDefineExpressionSet|Define Expresion Set"}, {}},
        {&report, "FILTEREXPRESSION", {expression + "REPORT|"}, {}},
        {&report, "HEADINGDETAILS", {}, {"headings"}},
        {&report, "SUBTOTALDETAILS", {}, {"subtotals 1"}},
        {&report, "FONT", {"FontChooser|Font"}, {}},
        {&parameter, "EXPRESSION", {expression + "PARAMFIELD|"}, {}},
        {&parameter, "VALIDATEEXPRESSION", {expression + "PARAMFIELDVALIDATE|"}, {}},
        {&column, "EXPRESSION", {expression + "REPORTCOL|"}, {}},
        {&column, "DISPLAYEXPRESSION", {expression + "REPORTCOLDISPLAY|"}, {}},
        {&column, "COLUMNCONDITION", {}, {}},
        {&save, "DETAILS", {}, {}},
        {&load, "DETAILS", {}, {"buttons &Load Transaction|&Load Transaction|,amount|header"}},
        {&own, "DETAILS", {}, {"buttons Print|Print|,amount|header"}},
        {&own, "BALANCEDETAILS", {}, {"subtotals 2"}},
    };
    for (const Case &c : cases) {
        selection = {c.object};
        p.RefreshSelection();
        // Emptied before each key, so that the comparison sees the calls of this case alone.
        asked.clear();
        EXPECT_EQ(WhileModal([&] { p.EditLinkedProperty(QString::fromLatin1(c.key)); }), c.opened) << c.key;
        EXPECT_EQ(asked, c.asked) << c.key;
    }
    // Several selected: the last one is served.
    selection = {&column, &parameter};
    p.RefreshSelection();
    EXPECT_EQ(WhileModal([&] { p.EditLinkedProperty("EXPRESSION"); }), QStringList{expression + "PARAMFIELD|"});

    // A column with a condition asks first: No opens nothing and keeps it, Yes clears it.
    const QString question = "Condition expression set for this column. Do you want to overwrite it with normal "
                             "Expression?";
    selection = {&column};
    p.RefreshSelection();
    column.ConditionExpression = "amount>0";
    // The answer is set beforehand because the question comes up inside the call below and has to
    // be answered there.
    dialogs.answer(mrNo);
    EXPECT_EQ(WhileModal([&] { p.EditLinkedProperty("EXPRESSION"); }), QStringList{});
    EXPECT_EQ(column.ConditionExpression, "amount>0");
    dialogs.answer(mrYes);
    EXPECT_EQ(WhileModal([&] { p.EditLinkedProperty("EXPRESSION"); }), QStringList{expression + "REPORTCOL|"});
    // The driver cancelled the expression window, yet the condition is gone: Yes to the question
    // clears it, without waiting for an OK.
    EXPECT_EQ(column.ConditionExpression, "");
    EXPECT_EQ(dialogs.texts(), (QStringList{question, question}));
    // Stops the test here if the count is wrong, since first() must not be called on an empty
    // list.
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown().first().type, TMsgDlgType::mtWarning);
}

// Both halves use the same objects and keys: first with the targets unset, where a message
// replaces the window, then with them set, where the mapping editor opens.
TEST_F(SubEditorsTest, AMapWithoutItsTargetAsksForItAndMovesToItsRow)
{
    OpenDesigner();
    TDesignerLED generator(QStringLiteral("Gen"));
    TDesignerFillGrid fill(QStringLiteral("Fill"));
    struct Case { DesignObject *object; const char *key; const char *message; const char *row; };
    const Case cases[] = {
        {&generator, "MAPDETAIL", "Please Select TargetTransID from the property box.", "TARGETTRANSID"},
        {&generator, "MAPFIELDS", "Please Select TargetTransID from the property box.", "TARGETTRANSID"},
        {&fill, "MAPDETAILS", "Please select Target Data Container Name throught property TargetFrame.",
         "TARGETFRAME"},
    };
    for (const Case &c : cases) {
        Select({c.object});
        EXPECT_EQ(Opened(QString::fromLatin1(c.key)), QStringList{}) << c.key;
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromLatin1(c.message)}) << c.key;
        // After the message the current row is the one that takes the missing target, so the user
        // can fill it in at once.
        EXPECT_EQ(Key(), QString::fromLatin1(c.row)) << c.key;
        // Without clearing, the next case would find this message in front of its own and fail.
        dialogs.clear();
    }
    // With the target set the mapping editor of the kind opens.
    generator.TARGETTRANSID = "SD";
    fill.TARGETFRAME = Surface().DataContainers.last();
    fill.SOURCEFRAME = Surface().DataContainers.first();
    // Matched to the cases by index, so the two arrays and the loop's bound of 3 have to be
    // changed together. MAPDETAIL and MAPFIELDS lead to the same editor.
    const char *editors[] = {"TfrmMapping|GeneratorMap Mapping !", "TfrmMapping|GeneratorMap Mapping !",
                             "TfrmMapping|FillGrid Mapping !"};
    for (int i = 0; i < 3; ++i) {
        Select({cases[i].object});
        EXPECT_EQ(Opened(QString::fromLatin1(cases[i].key)), QStringList{QString::fromLatin1(editors[i])});
        EXPECT_EQ(dialogs.texts(), QStringList{}) << cases[i].key;
    }
}

TEST_F(SubEditorsTest, TheExpressionSetIsWrittenOnlyOnOk)
{
    OpenDesigner();
    TDesignerEDoc &doc = designer->Document;
    doc.EXPRESSIONSET = "OnSave:x";
    Select({&doc});
    // Opens the editor, appends the text and leaves by OK or Cancel. The click closes the window
    // within the drive, so the driver has nothing left to cancel.
    auto edit = [&](const char *typed, bool ok) {
        return Opened("EXPRESSIONSET", [&](QDialog &d) {
            auto &set = static_cast<TfrmDefineExpressionSet &>(d);
            EXPECT_EQ(set.memExpressionSet->toPlainText(), doc.EXPRESSIONSET);
            // Moves the cursor behind the existing text, so that "+1" turns "OnSave:x" into
            // "OnSave:x+1" rather than landing in front.
            QTest::keyClick(set.memExpressionSet, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(set.memExpressionSet, typed);
            QTest::mouseClick(ok ? set.btnOk : set.btnCancel, Qt::LeftButton);
        });
    };
    // Cancel goes first: the following edit then also proves, by comparing the opening text with
    // the document, that the dropped "+1" is not offered again.
    edit("+1", false);
    EXPECT_EQ(doc.EXPRESSIONSET, "OnSave:x");
    // The row's value is checked besides the document, as both have to agree after either way out.
    EXPECT_EQ(Value("EXPRESSIONSET"), "OnSave:x");
    edit("+1", true);
    EXPECT_EQ(doc.EXPRESSIONSET, "OnSave:x+1");
    EXPECT_EQ(Value("EXPRESSIONSET"), "OnSave:x+1");
    // Closed by its border: the text it was given stays.
    Opened("EXPRESSIONSET", [&](QDialog &d) {
        QTest::keyClicks(static_cast<TfrmDefineExpressionSet &>(d).memExpressionSet, "zz");
        // Closing without a button has to count as Cancel, so "zz" is lost.
        d.close();
    });
    EXPECT_EQ(doc.EXPRESSIONSET, "OnSave:x+1");
}

// The dialog as a person works it: another family picked in its list, a size typed, bold ticked, a colour chosen.
static void ChooseFont(FontChooser &d, const QString &family, bool effectsShown, const QString &colour)
{
    // Asks whether the group was hidden explicitly, which does not depend on the window being on
    // screen.
    EXPECT_EQ(!d.grpEffects->isHidden(), effectsShown);
    const int at = d.cmbFontName->findText(family);
    // A family missing from the list gives -1, an index the Up key would never reach, so the loop
    // below would not end. The assertion leaves this helper but not the calling test.
    ASSERT_GE(at, 0) << family.toStdString();
    d.cmbFontName->setFocus();
    while (d.cmbFontName->currentIndex() != at)
        QTest::keyClick(d.cmbFontName, d.cmbFontName->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
    // Selecting the old size first makes the typed 14 replace it instead of adding digits to it.
    d.spnFontSize->selectAll();
    QTest::keyClicks(d.spnFontSize, "14");
    // Clicks near the left edge, on the box itself, as the middle of a wide check box can lie
    // beyond its label. The click toggles: a font that was already bold becomes not bold.
    QTest::mouseClick(d.chkBold, Qt::LeftButton, {}, QPoint(4, d.chkBold->height() / 2));
    if (effectsShown) {
        QTest::mouseClick(d.chkUnderline, Qt::LeftButton, {}, QPoint(4, d.chkUnderline->height() / 2));
        const int c = d.cmbColour->findText(colour);
        ASSERT_GE(c, 0);
        while (d.cmbColour->currentIndex() != c)
            QTest::keyClick(d.cmbColour, d.cmbColour->currentIndex() < c ? Qt::Key_Down : Qt::Key_Up);
    }
}

TEST_F(SubEditorsTest, TheFontEditorWritesTheChosenFontAndColourOnlyOnOk)
{
    OpenDesigner();
    TDesignerField *amount = FieldNamed("Amount");
    auto *label = static_cast<TDesignerLabel *>(Named("lblDocNo"));
    amount->Fontname = "DejaVu Serif";
    amount->Fontsize = 9;
    amount->FontColor = "clGreen";
    label->FONTNAME = "DejaVu Sans";
    label->FONTSIZE = 11;
    label->FONTITALIC = "TRUE";
    label->FontColorText = "clNavy";
    // The label comes last, so its font, DejaVu Sans 11 italic, is the one the dialog starts with.
    Select({amount, label});
    // Cancel leaves both as they were.
    Opened("FONT", [&](QDialog &d) {
        auto &chooser = static_cast<FontChooser &>(d);
        EXPECT_EQ(chooser.SelectedFont().family(), "DejaVu Sans") << "the last selected object's font";
        EXPECT_EQ(chooser.spnFontSize->value(), 11);
        EXPECT_TRUE(chooser.chkItalic->isChecked());
        ChooseFont(chooser, "DejaVu Sans Mono", false, {});
        QTest::mouseClick(chooser.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(amount->Fontname, "DejaVu Serif");
    EXPECT_EQ(label->FONTSIZE, 11);
    EXPECT_EQ(label->FONTITALIC, "TRUE");

    Opened("FONT", [&](QDialog &d) {
        ChooseFont(static_cast<FontChooser &>(d), "DejaVu Sans Mono", false, {});
        QTest::mouseClick(static_cast<FontChooser &>(d).btnOk, Qt::LeftButton);
    });
    // Fields and labels name their font members differently, so both are brought into tuples of
    // one type and checked by the same lines.
    for (auto [name, size, bold, italic] :
         {std::tuple{amount->Fontname, amount->Fontsize, amount->Fontbold, amount->Fontitalic},
          std::tuple{label->FONTNAME, label->FONTSIZE, label->FONTBOLD, label->FONTITALIC}}) {
        EXPECT_EQ(name, "DejaVu Sans Mono");
        EXPECT_EQ(size, 14);
        EXPECT_EQ(bold, "True");
        // The helper never touches italic: it was taken from the label's "TRUE" and written to the
        // field as well.
        EXPECT_EQ(italic, "True");
    }
    EXPECT_EQ(amount->FontColor, "clGreen") << "a field keeps its colour";
    EXPECT_EQ(label->FontColorText, "clNavy");
    // The row sums up the chosen font and shows clBlack, although the label still holds clNavy:
    // without the effects no colour was chosen.
    EXPECT_EQ(inspector->lblValue->text(), "[DejaVu Sans Mono,14,BoldItalic,clBlack]");

    // A field alone: no effects; the dialog offers the font it kept when the field holds none.
    amount->Fontname.clear();
    amount->Fontsize = 0;
    Select({amount});
    Opened("FONT", [&](QDialog &d) {
        auto &chooser = static_cast<FontChooser &>(d);
        EXPECT_TRUE(chooser.grpEffects->isHidden());
        EXPECT_EQ(chooser.SelectedFont().family(), "DejaVu Sans Mono");
        // The size comes from the last confirmed choice too: 14 rather than the field's 0.
        EXPECT_EQ(chooser.spnFontSize->value(), 14);
    });
}

TEST_F(SubEditorsTest, AnIViewHeaderAndColumnTakeTheColourToo)
{
    TfrmProperties &p = Inspector("REPORT");
    TReport report;
    report.FontName = "DejaVu Serif";
    report.FontSize = 12;
    report.FontColor = "clMaroon";
    report.FontBold = "TRUE";
    TReportCol column;
    column.ColumnName = column.FullName = "amount";
    column.FontName = "DejaVu Sans";
    column.FontSize = 8;
    column.FontColor = "not a colour";
    // The report is last in the selection and so supplies the starting font; the column's unusable
    // colour text is still read without a message.
    QList<TReportComponent *> selection{&column, &report}, all{&report, &column};
    AttachIView(selection, all, report);
    int fontChanges = 0;
    // Counts the column's notifications, to show that one OK raises one of them and not one for
    // every font property changed.
    column.OnFontChange = [&](TReportComponent *) { ++fontChanges; };
    WhileModal([&] { p.EditLinkedProperty("FONT"); }, [&](QDialog &d) {
        auto &chooser = static_cast<FontChooser &>(d);
        EXPECT_EQ(chooser.SelectedFont().family(), "DejaVu Serif") << "the header, selected last";
        EXPECT_TRUE(chooser.chkBold->isChecked());
        EXPECT_EQ(chooser.cmbColour->currentText(), "clMaroon");
        ChooseFont(chooser, "DejaVu Sans Mono", true, "clTeal");
        QTest::mouseClick(chooser.btnOk, Qt::LeftButton);
    });
    // Both objects get the complete choice, whatever they held before: the column, which had no
    // bold set here, also ends with "False".
    for (const auto &[name, size, bold, underline, colour] :
         {std::tuple{report.FontName, report.FontSize, report.FontBold, report.FontUnderline, report.FontColor},
          std::tuple{column.FontName, column.FontSize, column.FontBold, column.FontUnderline, column.FontColor}}) {
        EXPECT_EQ(name, "DejaVu Sans Mono");
        EXPECT_EQ(size, 14);
        EXPECT_EQ(bold, "False") << "bold was on and was clicked off";
        EXPECT_EQ(underline, "True");
        EXPECT_EQ(colour, "clTeal");
    }
    EXPECT_EQ(fontChanges, 1);
    EXPECT_EQ(dialogs.texts(), QStringList{}) << "a colour text that is no colour is passed over";
    // With bold clicked off the style reads Regular, and underline takes a part of its own before
    // the colour.
    EXPECT_EQ(p.lblValue->text(), "[DejaVu Sans Mono,14,Regular,Underline,clTeal]");
}

TEST_F(SubEditorsTest, TheApprovalTypeDialogWritesTheKindLetterAndFlagOnOk)
{
    OpenDesigner();
    TDesignerFrame *details = Surface().DataContainers.at(1);
    // The frame type decides: the DETAILS key opened nothing for this same container in the
    // earlier table and opens the approval dialog now.
    details->FRAMETYPE = FrameKind::Approval;
    Select({details});
    auto checked = [](TfrmApprovalType &d) {
        QAbstractButton *item = d.Kinds->checkedButton();
        // No button is checked when the stored letter is unknown, so the null is turned into an
        // empty text, as the "X" case expects.
        return item ? item->text() : QString();
    };
    struct Case { const char *stored; const char *shown; const char *click; bool tick; bool ok; const char *letter;
                  const char *design; };
    // A stored "a" is recognised and written back as "A"; "X" selects nothing, and OK then stores
    // an empty letter. The order counts, because the design flag is not reset between cases: the
    // last one finds the "True" written by the third and keeps it on Cancel.
    const Case cases[] = {
        {"a", "Approval Form", nullptr, false, true, "A", "False"},
        {"X", "", nullptr, false, true, "", "False"},
        {"R", "Rejection Form", "Send To Form", true, true, "E", "True"},
        {"E", "Send To Form", "Pending Form", true, false, "E", "True"},
    };
    for (const Case &c : cases) {
        details->APPROVALTYPE = QString::fromLatin1(c.stored);
        const QString design = details->APPLYDESIGN;
        const QStringList opened = Opened("DETAILS", [&](QDialog &d) {
            auto &dialog = static_cast<TfrmApprovalType &>(d);
            EXPECT_EQ(checked(dialog), QString::fromLatin1(c.shown)) << c.stored;
            EXPECT_EQ(dialog.chkApplyDesign->isChecked(), design.toUpper() == "TRUE");
            // A null click means that the kind shown is left as it is.
            if (c.click)
                for (QAbstractButton *item : dialog.Kinds->buttons())
                    if (item->text() == QLatin1String(c.click))
                        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
            // A click on a box already ticked would clear it, so the fourth case, which opens with
            // the flag on, does not click.
            if (c.tick && !dialog.chkApplyDesign->isChecked())
                QTest::mouseClick(dialog.chkApplyDesign, Qt::LeftButton, {}, QPoint(6, 12));
            if (c.ok)
                QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
            else
                QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(opened, QStringList{"TfrmApprovalType|Approval"});
        // OK stores the letter of the kind shown at the end, Cancel leaves the stored text
        // untouched: "R" changed to Send To Form gives "E".
        EXPECT_EQ(details->APPROVALTYPE, c.ok ? QString::fromLatin1(c.letter) : QString::fromLatin1(c.stored));
        EXPECT_EQ(details->APPLYDESIGN, QString::fromLatin1(c.design)) << c.stored;
    }
    // Opened once more to save a picture of the dialog; no button is clicked, so the driver
    // cancels it. A failed save leaves the drive alone, not the test function.
    Opened("DETAILS", [&](QDialog &d) {
        const QImage image = d.grab().toImage();
        ASSERT_TRUE(image.save(BuildFile("ApprovalType.png")));
        EXPECT_FALSE(image.isNull());
    });
}
