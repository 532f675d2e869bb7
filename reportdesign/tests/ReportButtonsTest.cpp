// The IView designer's tool bar as the implementer works it: the standard buttons of a new IView, their drop-downs
// opened by a click, buttons added and removed through the header's and the drop-downs' menus, the standard set made
// again, and the numbering and hidden flags the save's ordering gives.
#include "reportdesign/tests/ReportDesignerFixture.h"

#include "designer/ReportButton.h"
#include "reportdesign/ReportButton.h"

#include <QDir>

namespace {

class ReportButtonsTest : public ReportDesignerTest
{
protected:
    static QStringList Captions(const QList<TReportButton *> &buttons)
    {
        QStringList out;
        for (const TReportButton *b : buttons)
            out << b->Caption;
        return out;
    }
    TReportButton *Top(const QString &caption) const
    {
        for (TReportButton *b : d->BarButtons())
            if (b->Caption == caption)
                return b;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    TReportButton *Sub(const QString &top, const QString &caption) const
    {
        for (TReportButton *b : d->DropDownButtons(Top(top)))
            if (b->Caption == caption)
                return b;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    TButtonDropDown *DropDown(TReportButton *top) const { return d->ButtonView(top)->SubPanel(); }
    void ClickButton(TReportButton *b) { Click(d->ButtonView(b)); }
    // A right click on the header row, then the item.
    void HeaderMenu(const QString &caption) { Choose(d->pnlHeader, QPoint(5, 30), d->OptionPop, caption); }
    // The top-level button clicked to open its drop-down when it is closed, then the drop-down's menu below its
    // buttons.
    void DropDownMenu(TReportButton *top, const QString &caption)
    {
        if (!DropDown(top)->isVisible())
            ClickButton(top);
        TButtonDropDown *panel = DropDown(top);
        ASSERT_TRUE(panel->isVisible());
        Choose(panel, QPoint(5, panel->height() - 3), panel->Menu(), caption);
    }
    QList<TReportButton *> Buttons() const { return d->All<TReportButton>(ReportKind::Button); }
};

const QStringList StandardBar{"&Load Transaction", "Printer &Settings", "&Options", "Previe&w", "P&rint", "&Close"};

} // namespace

TEST_F(ReportButtonsTest, ANewIViewHasTheStandardToolBarAndADropDownOpensBesideItsButton)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Captions(d->BarButtons()), StandardBar);
    const QList<std::pair<QString, QStringList>> dropDowns{
        {"&Options",
         {"&Prior", "&Next", "Change Paramvalue", "&Graph", "Mark/Unmark", "Mark All/UnMark All", "Send To Excel",
          "Set Factor"}},
        {"Previe&w", {"Preview Report", "Preview Document"}},
        {"P&rint", {"&Print Report", "Print in Dos Mode", "Print &Document"}},
        {"&Load Transaction", {}},
        {"Printer &Settings", {}},
        {"&Close", {}}};
    for (const auto &[top, subs] : dropDowns)
        EXPECT_EQ(Captions(d->DropDownButtons(Top(top))), subs) << top.toStdString();
    // Only the two marking buttons and "&Load Transaction" take buttons of the implementer's kind.
    QStringList notSystem;
    for (TReportButton *b : Buttons()) {
        if (!b->SystemButton)
            notSystem << b->Caption;
        EXPECT_TRUE(b->OptionTypes.isEmpty() && b->OptionValues.isEmpty() && b->OptionColumns.isEmpty())
            << b->Caption.toStdString();
        EXPECT_EQ(b->IsTopLevel, StandardBar.contains(b->Caption)) << b->Caption.toStdString();
        EXPECT_EQ(b->Hidden, "False");
    }
    EXPECT_EQ(notSystem, (QStringList{"&Load Transaction", "Mark/Unmark", "Mark All/UnMark All"}));

    // Sizes: bar buttons half a default panel wide, drop-downs 123 x 164 at top 49, their buttons 20 high.
    TReportButton *options = Top("&Options");
    EXPECT_EQ(d->ButtonView(options)->width(), 92);
    EXPECT_EQ(DropDown(options)->size(), QSize(123, 164));
    EXPECT_EQ(DropDown(options)->y(), 49);
    EXPECT_EQ(d->ButtonView(Sub("&Options", "&Prior"))->height(), 20);
    EXPECT_FALSE(DropDown(options)->isVisible());

    // A click opens the drop-down beside the button, greys the button and selects it.
    ClickButton(options);
    EXPECT_TRUE(DropDown(options)->isVisible());
    EXPECT_EQ(DropDown(options)->x(), d->ButtonView(options)->mapTo(d, QPoint(0, 0)).x() + 5);
    EXPECT_TRUE(d->ButtonView(options)->Selected());
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{options});
    EXPECT_TRUE(PickerText().startsWith("&Options")) << PickerText().toStdString();

    // The designer with the open drop-down, as a picture in the build folder.
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("IViewToolBar.png"));
    ASSERT_TRUE(d->grab().save(file));
    const QImage picture(file);
    EXPECT_EQ(picture.size(), d->size() * d->devicePixelRatio());
    const QPoint inDropDown = DropDown(options)->geometry().center() * d->devicePixelRatio();
    EXPECT_NE(picture.pixel(inDropDown), picture.pixel(QPoint(1, d->height() - 30) * d->devicePixelRatio()));

    // Into the drop-down: it stays open; a drop-down button only selects itself.
    TReportButton *next = Sub("&Options", "&Next");
    ClickButton(next);
    EXPECT_TRUE(DropDown(options)->isVisible());
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{next});
    EXPECT_TRUE(d->ButtonView(next)->Selected());
    EXPECT_FALSE(d->ButtonView(options)->Selected());
    ClickButton(Sub("&Options", "&Graph"));
    EXPECT_TRUE(DropDown(options)->isVisible());
    EXPECT_FALSE(d->ButtonView(next)->Selected());

    // Another top-level button: the first drop-down closes, the other opens; the header closes it too.
    TReportButton *print = Top("P&rint");
    ClickButton(print);
    EXPECT_FALSE(DropDown(options)->isVisible());
    EXPECT_TRUE(DropDown(print)->isVisible());
    ClickButton(options);
    EXPECT_FALSE(DropDown(print)->isVisible());
    Click(d->ReportName);
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{d->Header});
    EXPECT_FALSE(DropDown(options)->isVisible());
    EXPECT_FALSE(d->ButtonView(options)->Selected());
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(ReportButtonsTest, AddingAndRemovingButtons)
{
    ASSERT_TRUE(Start());
    // "Add Button" of the header: a new button at the right end of the bar, with a drop-down of its own.
    HeaderMenu(QStringLiteral("Add Button"));
    ASSERT_EQ(d->BarButtons().size(), 7);
    TReportButton *own = d->BarButtons().last();
    EXPECT_TRUE(own->Caption.startsWith("Button")) << own->Caption.toStdString();
    EXPECT_TRUE(own->IsTopLevel);
    EXPECT_FALSE(own->SystemButton);
    EXPECT_NE(DropDown(own), nullptr);

    // The drop-downs of "&Load Transaction" and of a standard button other than "&Options" take none.
    for (const QString &caption : {QStringLiteral("&Load Transaction"), QStringLiteral("P&rint")}) {
        const qsizetype before = Buttons().size();
        DropDownMenu(Top(caption), QStringLiteral("Add Button"));
        EXPECT_EQ(Buttons().size(), before) << caption.toStdString();
    }
    EXPECT_EQ(d->DropDownButtons(Top("P&rint")).size(), 3);

    // Into "&Options" and the own button's drop-down: below the buttons there are; a full drop-down grows.
    DropDownMenu(Top("&Options"), QStringLiteral("Add Button"));
    QList<TReportButton *> options = d->DropDownButtons(Top("&Options"));
    ASSERT_EQ(options.size(), 9);
    EXPECT_FALSE(options.last()->IsTopLevel);
    EXPECT_EQ(DropDown(Top("&Options"))->height(), 184);
    DropDownMenu(own, QStringLiteral("Add Button"));
    DropDownMenu(own, QStringLiteral("Add Button"));
    const QList<TReportButton *> ownDropDown = d->DropDownButtons(own);
    ASSERT_EQ(ownDropDown.size(), 2);
    EXPECT_EQ(DropDown(own)->height(), 164);
    EXPECT_EQ(Messages(), QStringList());

    // A caption equal to the IView's name is not taken.
    ownDropDown[0]->SetCaption(d->ReportName->text());
    EXPECT_NE(ownDropDown[0]->Caption, d->ReportName->text());
    ownDropDown[0]->SetCaption(QStringLiteral("Stock"));
    EXPECT_EQ(ownDropDown[0]->Caption, "Stock");

    // A drop-down button goes alone; the header is selected after it. (A click on the top-level button while one
    // of its drop-down buttons is selected closes the drop-down again.)
    ClickButton(ownDropDown[0]);
    ClickButton(own);
    EXPECT_FALSE(DropDown(own)->isVisible());
    ClickButton(own);
    ClickButton(ownDropDown[0]);
    EXPECT_TRUE(DropDown(own)->isVisible());
    DropDownMenu(own, QStringLiteral("Remove Button"));
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{d->Header});
    EXPECT_EQ(d->DropDownButtons(own), QList<TReportButton *>{ownDropDown[1]});
    EXPECT_FALSE(d->Components.contains(ownDropDown[0]));
    EXPECT_TRUE(d->Components.contains(own));
    EXPECT_EQ(d->ButtonView(ownDropDown[0])->parentWidget(), d->PnlRecycle);

    // A top-level button takes the rest of its drop-down with it.
    ClickButton(own);
    HeaderMenu(QStringLiteral("Remove Button"));
    EXPECT_FALSE(d->Components.contains(own));
    EXPECT_FALSE(d->Components.contains(ownDropDown[1]));
    EXPECT_EQ(Captions(d->BarButtons()), StandardBar);
    EXPECT_EQ(Buttons().size(), 20);
    // With no button selected "Remove Button" removes nothing.
    HeaderMenu(QStringLiteral("Remove Button"));
    EXPECT_EQ(Buttons().size(), 20);
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(ReportButtonsTest, TheStandardSetMadeAgainKeepsTheImplementersButtonsAndTakesTheHeadersTargets)
{
    Exec(m_file, QStringLiteral("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) "
                                "VALUES (1, 'sale', 'Sales Invoice')"));
    ASSERT_TRUE(Start());
    HeaderMenu(QStringLiteral("Add Button"));
    TReportButton *own = d->BarButtons().last();
    TReportButton *oldOptions = Top("&Options");
    DropDownMenu(oldOptions, QStringLiteral("Add Button"));
    TReportButton *added = d->DropDownButtons(oldOptions).last();
    // As the inspector sets them.
    d->Header->NextQueryName = QStringLiteral("stock");
    d->Header->TransId = QStringLiteral("SALE");

    HeaderMenu(QStringLiteral("Add Default Buttons"));
    QStringList bar = StandardBar;
    bar.prepend(own->Caption);
    EXPECT_EQ(Captions(d->BarButtons()), bar);
    EXPECT_FALSE(d->Components.contains(oldOptions));
    EXPECT_FALSE(d->Components.contains(added));
    EXPECT_EQ(d->DropDownButtons(Top("&Options")).size(), 8);
    EXPECT_EQ(Buttons().size(), 20);

    const QList<std::tuple<TReportButton *, QStringList, QStringList>> rows{
        {Sub("&Options", "&Next"), {"Query"}, {"stock"}},
        {Top("&Load Transaction"), {"Entry"}, {"Sales Invoice"}},
        {Sub("&Options", "&Prior"), {}, {}},
        {Top("P&rint"), {}, {}}};
    for (const auto &[button, types, values] : rows) {
        EXPECT_EQ(button->OptionTypes, types) << button->Caption.toStdString();
        EXPECT_EQ(button->OptionValues, values) << button->Caption.toStdString();
        EXPECT_EQ(button->OptionColumns, QStringList(types.size(), QString())) << button->Caption.toStdString();
        EXPECT_EQ(button->OptionColumnValues, QStringList(types.size(), QString()));
    }
    EXPECT_EQ(Messages(), QStringList());

    // A System IView refuses every addition once and keeps its buttons.
    d->Header->System = true;
    const QList<TReportButton *> before = Buttons();
    for (const QString &command : {QStringLiteral("Add Button"), QStringLiteral("Add Default Buttons")}) {
        ConfirmNext();
        HeaderMenu(command);
        EXPECT_EQ(Messages(), QStringList{"You can not add a button Component."}) << command.toStdString();
        EXPECT_EQ(Buttons(), before);
    }
    ConfirmNext();
    DropDownMenu(Top("&Options"), QStringLiteral("Add Button"));
    EXPECT_EQ(Messages(), QStringList{"You can not add a button Component."});
    EXPECT_EQ(Buttons(), before);
}

TEST_F(ReportButtonsTest, DocumentDescriptionBindsTheIdAndAnswersItWhenNoDocumentHasIt)
{
    Exec(m_file, QStringLiteral("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) VALUES "
                                "(1, 'sale', 'Sales Invoice'), (2, 'o''k', 'Quoted')"));
    ASSERT_TRUE(Start());
    const QList<std::pair<QString, QString>> cases{{"sale", "Sales Invoice"},
                                                   {"SALE", "Sales Invoice"},
                                                   {"o'k", "Quoted"},
                                                   {"x' OR '1'='1", "x' OR '1'='1"},
                                                   {"none", "none"}};
    for (const auto &[id, description] : cases)
        EXPECT_EQ(d->DocumentDescription(id), description) << id.toStdString();
}

TEST_F(ReportButtonsTest, OrderingNumbersTheButtonsByPlaceAndSpreadsTheHiddenFlags)
{
    struct Case
    {
        const char *what;
        std::function<void()> change;
        QStringList hiddenTops;       // the top-level buttons hidden after ordering
        QStringList hiddenSubs;       // the drop-down buttons hidden after ordering
    };
    const QList<Case> cases{
        {"nothing hidden", [] {}, {}, {}},
        {"a hidden top-level button hides its drop-down",
         [this] { Top("Previe&w")->Hidden = QStringLiteral(" true"); },
         {"True"},
         {"Preview Report", "Preview Document"}},
        {"a drop-down whose buttons are all hidden hides its button",
         [this] {
             for (TReportButton *b : d->DropDownButtons(Top("P&rint")))
                 b->Hidden = QStringLiteral("True");
         },
         {"True"},
         {"&Print Report", "Print in Dos Mode", "Print &Document"}},
        {"one shown drop-down button keeps its button shown",
         [this] {
             for (TReportButton *b : d->DropDownButtons(Top("P&rint")))
                 b->Hidden = QStringLiteral("True");
             Sub("P&rint", "Print in Dos Mode")->Hidden = QStringLiteral("f");
         },
         {},
         {"&Print Report", "Print &Document"}},
    };
    ASSERT_TRUE(Start());
    for (const Case &c : cases) {
        for (TReportButton *b : Buttons())
            b->Hidden = QStringLiteral("False");
        c.change();
        // A shuffled list: the ordering puts the buttons back by their places.
        std::reverse(d->Components.begin(), d->Components.end());
        d->OrderButtons();
        QStringList hiddenTops, hiddenSubs;
        for (TReportButton *top : d->BarButtons()) {
            if (top->Hidden != "False")
                hiddenTops << top->Hidden;
            for (TReportButton *b : d->DropDownButtons(top))
                if (b->Hidden != "False" && b->Hidden != "f")
                    hiddenSubs << b->Caption;
        }
        EXPECT_EQ(hiddenTops, c.hiddenTops) << c.what;
        EXPECT_EQ(hiddenSubs, c.hiddenSubs) << c.what;
        // The header stays first; the bar's buttons follow left to right, then each drop-down top to bottom.
        QList<TReportComponent *> expected{d->Header};
        for (TReportButton *top : d->BarButtons())
            expected << top;
        for (TReportButton *top : d->BarButtons())
            for (TReportButton *b : d->DropDownButtons(top))
                expected << b;
        EXPECT_EQ(d->Components, expected) << c.what;
    }
    QStringList numbers;
    for (TReportButton *top : d->BarButtons()) {
        numbers << top->Caption + u' ' + QString::number(top->ButtonOrder);
        for (TReportButton *b : d->DropDownButtons(top))
            numbers << b->Caption + u' ' + QString::number(b->OwnerOrder) + u'.' + QString::number(b->ButtonOrder);
    }
    EXPECT_EQ(numbers, (QStringList{"&Load Transaction 1", "Printer &Settings 2", "&Options 3", "&Prior 3.1",
                                    "&Next 3.2", "Change Paramvalue 3.3", "&Graph 3.4", "Mark/Unmark 3.5",
                                    "Mark All/UnMark All 3.6", "Send To Excel 3.7", "Set Factor 3.8", "Previe&w 4",
                                    "Preview Report 4.1", "Preview Document 4.2", "P&rint 5", "&Print Report 5.1",
                                    "Print in Dos Mode 5.2", "Print &Document 5.3", "&Close 6"}));

    // Setting the button shown again is undone by the next ordering while its drop-down stays hidden.
    for (TReportButton *b : d->DropDownButtons(Top("Previe&w")))
        b->Hidden = QStringLiteral("True");
    d->OrderButtons();
    EXPECT_EQ(Top("Previe&w")->Hidden, "True");
    Top("Previe&w")->Hidden = QStringLiteral("False");
    d->OrderButtons();
    EXPECT_EQ(Top("Previe&w")->Hidden, "True");
}
