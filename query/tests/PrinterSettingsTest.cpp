// The page set-up: the paper list and its page sizes, the dialog as a person fills it in, the set-up applied to a
// PDF printer and read back from its page layout; an IView's page set-up read from and written to its QUERYMASTER
// row, from the parameter form's button as well.
#include "QueryFixture.h"

#include "entry/tests/RenderCheck.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ui/ProgramPrinter.h"
#include "query/uTPrinterSettings.h"
#include "query/ui/uQueryParamsWindow.h"
#include "query/ui/uTPrinterSettingsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

// Checks the page set-up in three stages: the settings object alone, the dialog worked with mouse
// and keys, and the set-up applied to a printer or stored in an IView's row. A modal dialog blocks
// its caller, so the steps are queued on a zero timer beforehand and run inside the dialog's own
// event loop. Edited values reach the settings or the row only through Ok, and refusals are read
// from the scripted dialogs. The program's printer is shared between tests, so a test that turns
// it to landscape turns it back.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Runs the steps inside the page set-up dialog once it is the modal window; answers ShowSettings' result.
bool WithDialog(TPrinterSettings &settings, const std::function<void(TPrinterSettingsDialog &)> &steps)
{
    // A dialog that never opened and one that was cancelled could both answer false; this flag
    // tells them apart.
    bool reached = false;
    // The timer has to be set before ShowSettings, which returns only when the dialog has closed.
    // It fires once the dialog's event loop is running, when the dialog is the active modal
    // window.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TPrinterSettingsDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "the page set-up dialog is not the modal window";
            return;
        }
        reached = true;
        dialog->activateWindow();
        // Typed keys go to the application's focus widget, which exists only while one of its
        // windows is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        steps(*dialog);
        // Steps that leave the dialog open are ended here, otherwise ShowSettings would never
        // return and the test would hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    const bool accepted = ShowSettings(settings);
    EXPECT_TRUE(reached);
    return accepted;
}

// The child has to match both the object name and the widget class; if either differs, the failure
// names the one looked for.
template <class W>
W *Find(QWidget &dialog, const char *name)
{
    W *w = dialog.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A click into the edit, its text selected and typed over ("" empties it).
void TypeInto(QWidget &dialog, const char *edit, const QString &text)
{
    // Another window may have become active since the last step, and the keys below would then
    // miss this dialog.
    if (!dialog.isActiveWindow()) {
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    QLineEdit *e = Find<QLineEdit>(dialog, edit);
    QTest::mouseClick(e, Qt::LeftButton);
    // Keys go to whichever widget has the focus, not straight to the edit, so a click that failed
    // to move the focus is noticed. Ctrl+A selects the old text so that typing replaces it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // Typing an empty text sends no key at all and would leave the old entry, so the selection is
    // deleted instead.
    if (text.isEmpty())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    else
        QTest::keyClicks(QApplication::focusWidget(), text);
}

void Press(QWidget &dialog, const char *button)
{
    QTest::mouseClick(Find<QAbstractButton>(dialog, button), Qt::LeftButton);
}

// The size in the paper's name, in millimetres, shorter side first: "8 1/2- by 11-inches", "210- by 297-millimeters".
QSizeF NamedSize(const QString &name)
{
    // A measure is a whole number with an optional fraction after a blank. The third group takes
    // just the start of the unit's name, enough to tell inches from millimetres.
    static const QRegularExpression re(QStringLiteral("(\\d+(?: \\d/\\d)?)- by (\\d+(?: \\d/\\d)?)-(inch|milli)"));
    const QRegularExpressionMatch m = re.match(name);
    // Names without measures, such as the custom papers, give an invalid size.
    if (!m.hasMatch())
        return {};
    // "8 1/2" splits at the blank into 8 and 1/2, and the fraction is divided out: 8 + 1/2 = 8.5.
    auto value = [](const QString &t) {
        const QStringList parts = t.split(u' ');
        double v = parts[0].toDouble();
        if (parts.size() > 1)
            v += parts[1].section(u'/', 0, 0).toDouble() / parts[1].section(u'/', 1, 1).toDouble();
        return v;
    };
    // Letter comes out as 8.5 * 25.4 = 215.9 by 11 * 25.4 = 279.4 millimetres.
    const double unit = m.captured(3) == QLatin1String("inch") ? 25.4 : 1.0;
    const double a = value(m.captured(1)) * unit, b = value(m.captured(2)) * unit;
    return QSizeF(std::min(a, b), std::max(a, b));
}

TEST(PrinterSettingsTest, PaperListSizesAndOrientations)
{
    const TPrinterSettings s;
    // 41 papers carry their size in the name and the three custom ones follow, which is why the
    // loop below stops at 41. Names and codes are parallel lists, so both must have the same
    // length.
    ASSERT_EQ(s.PaperNames().size(), 44);
    ASSERT_EQ(s.PaperCodes().size(), 44);
    EXPECT_EQ(s.PaperNames().first(), QStringLiteral("Letter, 8 1/2- by 11-inches"));
    EXPECT_EQ(s.PaperNames()[28], QStringLiteral("C3 Envelope,  324- by 458-millimeters")) << "two blanks kept";
    EXPECT_EQ(s.PaperNames().mid(41), (QStringList{"Custom 80 Column", "Custom 132 Column", "Custom"}));
    // The codes are not a running count: the fourth paper already has 24. A code therefore has to
    // be looked up by the paper's position, not worked out from it.
    EXPECT_EQ(s.PaperCodes().mid(0, 6), (QStringList{"1", "5", "9", "24", "25", "26"}));
    EXPECT_EQ(s.PaperCodes()[40], QStringLiteral("41"));

    // Every listed paper becomes a page of the size its name gives (within a millimetre).
    for (int i = 0; i < 41; ++i) {
        TPrinterSettings p;
        p.PaperSize = p.PaperNames()[i];
        const std::optional<QPageSize> size = p.PageSize();
        ASSERT_TRUE(size && size->isValid()) << p.PaperSize.toStdString();
        const QSizeF mm = size->size(QPageSize::Millimeter);
        // Both sizes are sorted by side, so an envelope listed with its long side first still
        // compares equal.
        const QSizeF got(std::min(mm.width(), mm.height()), std::max(mm.width(), mm.height()));
        const QSizeF want = NamedSize(p.PaperSize);
        EXPECT_NEAR(got.width(), want.width(), 1.0) << p.PaperSize.toStdString();
        EXPECT_NEAR(got.height(), want.height(), 1.0) << p.PaperSize.toStdString();
    }

    // Only "Custom" takes its size from the custom width and length; the 80 and 132 column papers
    // have fixed sizes, and letter case does not matter. An unknown name gives no size, not a
    // default one.
    struct Case
    {
        const char *paper;
        double width, length;       // the expected size in inches; 0: no size applied
    } papers[] = {
        {"custom 80 column", 9, 12},
        {"Custom 132 Column", 14, 12},
        {"Custom", 11.5, 22},
        {"CUSTOM", 11.5, 22},
        {"Letter, 8 1/2- by 11-inches", 8.5, 11},
        {"No such paper", 0, 0},
    };
    for (const Case &c : papers) {
        TPrinterSettings p;
        p.PaperSize = QString::fromLatin1(c.paper);
        // These are set for every paper, so that one which wrongly used them would come out as
        // 11.5 by 22.
        p.CustomWidth = 11.5;
        p.CustomLength = 22;
        const std::optional<QPageSize> size = p.PageSize();
        if (c.width == 0) {
            EXPECT_FALSE(size) << c.paper;
            continue;
        }
        ASSERT_TRUE(size) << c.paper;
        EXPECT_EQ(size->size(QPageSize::Inch), QSizeF(c.width, c.length)) << c.paper;
    }

    // What is applied and what the dialog shows can differ. "Landscape " with its trailing blank
    // is shown as landscape but applies nothing, and an unknown text is shown as portrait and
    // applies nothing. The spelling "Potrait" counts as portrait in any letter case.
    struct Orientation
    {
        const char *text;
        std::optional<QPageLayout::Orientation> applied;
        bool shownLandscape;
    } orientations[] = {
        {"Landscape", QPageLayout::Landscape, true},
        {"LANDSCAPE", QPageLayout::Landscape, true},
        {"Landscape ", std::nullopt, true},
        {"portrait", QPageLayout::Portrait, false},
        {"Potrait", QPageLayout::Portrait, false},
        {"POTRAIT", QPageLayout::Portrait, false},
        {"Sideways", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const Orientation &o : orientations) {
        TPrinterSettings p;
        p.Orientation = QString::fromLatin1(o.text);
        EXPECT_EQ(p.PageOrientation(), o.applied) << '"' << o.text << '"';
        EXPECT_EQ(p.ShownAsLandscape(), o.shownLandscape) << '"' << o.text << '"';
    }
}

class PrinterSettingsDialogTest : public ::testing::Test
{
protected:
    // Message boxes go to the script from here on, so a refusal is recorded instead of waiting for
    // someone to close it.
    void SetUp() override { dialogs.installAsService(); }
    ScriptedDialogs dialogs;
};

TEST_F(PrinterSettingsDialogTest, ShowsTheSettingsAndAcceptsWhatIsTyped)
{
    TPrinterSettings s;
    s.Caption = QStringLiteral("Print Settings for- ledger");
    // The values here are deliberately untidy: a paper and a source in other letter case, a
    // trailing blank in the orientation, zero copies. The dialog has to show a sensible choice for
    // each, with 1 for the copies.
    s.PaperSize = QStringLiteral("custom");
    s.CustomWidth = 5;
    s.CustomLength = 10;
    s.PaperSource = QStringLiteral("MANUAL FEED");
    s.Orientation = QStringLiteral("Landscape ");
    s.Copies = 0;
    s.LeftMargin = 0.25;
    s.ShowPrinterDialog = true;
    const bool accepted = WithDialog(s, [](TPrinterSettingsDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Print Settings for- ledger"));
        EXPECT_EQ(d.size(), QSize(428, 350));
        QComboBox *paper = Find<QComboBox>(d, "cbPaperSize");
        EXPECT_EQ(paper->currentText(), QStringLiteral("Custom"));
        EXPECT_EQ(Find<QComboBox>(d, "cbSource")->currentText(), QStringLiteral("Manual feed"));
        EXPECT_TRUE(Find<QRadioButton>(d, "rbLandscape")->isChecked()) << "shown as landscape";
        EXPECT_EQ(Find<QLineEdit>(d, "edCopies")->text(), QStringLiteral("1"));
        EXPECT_EQ(Find<QLineEdit>(d, "edLeft")->text(), QStringLiteral("0.25"));
        EXPECT_EQ(Find<QLineEdit>(d, "edWidth")->text(), QStringLiteral("5"));
        EXPECT_TRUE(Find<QLineEdit>(d, "edWidth")->isEnabled());
        EXPECT_EQ(Find<QPushButton>(d, "btnOk")->geometry(), QRect(236, 281, 75, 25));
        // Another paper disables the custom size; "Custom" (the last) enables it again.
        QTest::keyClick(paper, Qt::Key_Home);
        // Home has moved the list to its first entry, Letter, whose size is fixed.
        EXPECT_FALSE(Find<QLineEdit>(d, "edWidth")->isEnabled());
        EXPECT_FALSE(Find<QLineEdit>(d, "edLength")->isEnabled());
        QTest::keyClick(paper, Qt::Key_End);
        EXPECT_TRUE(Find<QLineEdit>(d, "edLength")->isEnabled());
        // 11.5 and 22 are the upper limits named in the refusal messages, so this also shows that
        // the limits themselves are accepted.
        TypeInto(d, "edWidth", QStringLiteral("11.5"));
        TypeInto(d, "edLength", QStringLiteral("22"));
        // Emptied edits are not refused on Ok: copies fall back to 1 and a margin to 0.
        TypeInto(d, "edCopies", QString());
        TypeInto(d, "edTop", QString());
        TypeInto(d, "edBottom", QStringLiteral("0.75"));
        QTest::mouseClick(Find<QRadioButton>(d, "rbPortrait"), Qt::LeftButton);
        // The click is aimed at the box at the left edge, since the middle of a wide check box can
        // lie beyond its label, where a click does not toggle it.
        QTest::mouseClick(Find<QCheckBox>(d, "chkShowDialog"), Qt::LeftButton,
                          {}, QPoint(6, Find<QCheckBox>(d, "chkShowDialog")->height() / 2));
        Press(d, "btnOk");
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(s.PaperSize, QStringLiteral("Custom"));
    EXPECT_EQ(s.CustomWidth, 11.5);
    EXPECT_EQ(s.CustomLength, 22);
    // The source was never touched, yet it comes back in the list's spelling instead of the
    // capitals it was given in.
    EXPECT_EQ(s.PaperSource, QStringLiteral("Manual feed"));
    EXPECT_EQ(s.Orientation, QStringLiteral("Portrait"));
    EXPECT_EQ(s.Copies, 1) << "an empty copies edit";
    EXPECT_EQ(s.TopMargin, 0.0) << "an empty margin";
    EXPECT_EQ(s.BottomMargin, 0.75);
    EXPECT_EQ(s.LeftMargin, 0.25);
    EXPECT_FALSE(s.ShowPrinterDialog);

    // A paper other than "Custom" stores no custom size.
    const bool again = WithDialog(s, [](TPrinterSettingsDialog &d) {
        QTest::keyClick(Find<QComboBox>(d, "cbPaperSize"), Qt::Key_Home);
        Press(d, "btnOk");
    });
    EXPECT_TRUE(again);
    EXPECT_EQ(s.PaperSize, QStringLiteral("Letter, 8 1/2- by 11-inches"));
    // The settings still held 11.5 and 22 from the first round, so the zeros show that accepting
    // another paper clears them.
    EXPECT_EQ(s.CustomWidth, 0);
    EXPECT_EQ(s.CustomLength, 0);
}

TEST_F(PrinterSettingsDialogTest, RefusedEntriesKeepTheDialogAndTheSettings)
{
    // The first two entries lie just outside the limits, 11.6 against 11.5 and 0.4 against 0.5;
    // the others are no numbers at all. For a range refusal the test also demands that the focus
    // is back in the edit; for the rest it makes no demand.
    struct Case
    {
        const char *edit;
        const char *typed;
        const char *message;
        bool focusStays;           // the edit named keeps the focus
    } cases[] = {
        {"edWidth", "11.6", "Value for width should be between 1 and 11.5", true},
        {"edLength", "0.4", "Value for Length should be between 0.5 and 22", true},
        {"edLeft", "abc", "'abc' is not a valid floating point value", false},
        {"edCopies", "two", "'two' is not a valid integer value", false},
        {"edWidth", "1,5x", "'1,5x' is not a valid floating point value", false},
    };
    for (const Case &c : cases) {
        TPrinterSettings s;
        // The size edits are enabled only for this paper, so the width and length cases could not
        // be typed with another one.
        s.PaperSize = QStringLiteral("Custom");
        s.CustomWidth = 2;
        s.CustomLength = 3;
        s.LeftMargin = 0.5;
        s.Copies = 2;
        const TPrinterSettings before = s;
        // Each case expects exactly one message, so those of the case before have to go.
        dialogs.clear();
        const bool accepted = WithDialog(s, [&c](TPrinterSettingsDialog &d) {
            // The other size edit is typed focus-first too, so the refusal is of the case's edit.
            TypeInto(d, c.edit, QString::fromLatin1(c.typed));
            // Ok is refused and the dialog stays, so the entry can be examined before Cancel
            // closes it. The message has already been answered by the scripted dialogs.
            Press(d, "btnOk");
            EXPECT_TRUE(d.isVisible()) << c.edit;
            EXPECT_EQ(Find<QLineEdit>(d, c.edit)->text(), QString::fromLatin1(c.typed)) << "the entry is kept";
            if (c.focusStays)
                EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(d, c.edit)) << c.edit;
            Press(d, "btnCancel");
        });
        EXPECT_FALSE(accepted) << c.edit;
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromLatin1(c.message)}) << c.edit;
        // The copy taken before the dialog is the measure here: a refused Ok followed by Cancel
        // must not leave even the valid entries behind.
        EXPECT_EQ(s.PaperSize, before.PaperSize);
        EXPECT_EQ(s.CustomWidth, before.CustomWidth) << c.edit;
        EXPECT_EQ(s.LeftMargin, before.LeftMargin) << c.edit;
        EXPECT_EQ(s.Copies, before.Copies) << c.edit;
    }
}

TEST_F(PrinterSettingsDialogTest, AppliedToAPdfPrinter)
{
    struct Case
    {
        const char *name;
        const char *paper, *source, *orientation;
        int copies;
        // The size is that of the sheet before turning, so landscape does not swap it: the 132
        // column paper reads 14 by 12 either way.
        QSizeF inches;                 // the page size read back
        QPageLayout::Orientation orientationRead;
        QPrinter::PaperSource sourceRead;
    } cases[] = {
        {"80 columns in small letters", "custom 80 column", "Auto sheet feeder", "Portrait", 1, {9, 12},
         QPageLayout::Portrait, QPrinter::Auto},
        {"132 columns", "Custom 132 Column", "manual feed", "landscape", 2, {14, 12}, QPageLayout::Landscape,
         QPrinter::Manual},
        {"A4", "A4 Sheet, 210- by 297-millimeters", "MANUAL FEED", "PORTRAIT", 3, QSizeF(210, 297) / 25.4,
         QPageLayout::Portrait, QPrinter::Manual},
        {"a trailing blank is not applied", "A4 Sheet, 210- by 297-millimeters", "", "Landscape ", 1,
         QSizeF(210, 297) / 25.4, QPageLayout::Portrait, QPrinter::Auto},
        {"the old spelling", "custom 80 column", "", "Potrait", 1, {9, 12}, QPageLayout::Portrait, QPrinter::Auto},
        {"an unknown paper leaves the paper", "Half a napkin", "", "", 1, {8.5, 11}, QPageLayout::Portrait,
         QPrinter::Auto},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh printer on Letter in portrait, so whatever is not applied
        // can be recognised. "Half a napkin" leaves 8.5 by 11, and "Landscape " leaves portrait.
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Portrait);
        TPrinterSettings s;
        s.PaperSize = QString::fromLatin1(c.paper);
        s.PaperSource = QString::fromLatin1(c.source);
        s.Orientation = QString::fromLatin1(c.orientation);
        s.Copies = c.copies;
        ASSERT_TRUE(ApplyToPrinter(s, printer)) << c.name;
        const QSizeF size = printer.pageLayout().pageSize().size(QPageSize::Inch);
        // Millimetre papers do not come out even in inches, A4 being about 8.268 by 11.693, hence
        // the small tolerance.
        EXPECT_NEAR(size.width(), c.inches.width(), 0.01) << c.name;
        EXPECT_NEAR(size.height(), c.inches.height(), 0.01) << c.name;
        EXPECT_EQ(printer.pageLayout().orientation(), c.orientationRead) << c.name;
        EXPECT_EQ(printer.paperSource(), c.sourceRead) << c.name;
        EXPECT_EQ(printer.copyCount(), c.copies) << c.name;
    }
    EXPECT_TRUE(dialogs.shown().isEmpty()) << "a printer to a file needs no installed printer";
}

TEST_F(PrinterSettingsDialogTest, NoInstalledPrinterStopsOnlyAPrintToThePrinter)
{
    // With a printer installed the refusal cannot be provoked, so the test is skipped there.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this workstation has printers installed";
    QPrinter printer;
    // Four copies on the printer against two in the settings: the count tells whether the set-up
    // was applied.
    printer.setCopyCount(4);
    TPrinterSettings s;
    s.Copies = 2;
    EXPECT_TRUE(ApplyToPrinter(s, printer, false)) << "a preview needs no printer";
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // The preview call may have changed the count, so it is set again before the refused print is
    // checked against it.
    printer.setCopyCount(4);
    EXPECT_FALSE(ApplyToPrinter(s, printer, true));
    EXPECT_EQ(dialogs.texts(), QStringList{"There are no printers installed on your computer."});
    EXPECT_EQ(printer.copyCount(), 4) << "the printer keeps its settings";
}

TEST_F(PrinterSettingsDialogTest, RendersToAPicture)
{
    TPrinterSettings s;
    s.Caption = QStringLiteral("Print Settings - Invoice.rtf");
    s.PaperSize = QStringLiteral("Custom");
    s.CustomWidth = 9;
    s.CustomLength = 12;
    s.TopMargin = 0.5;
    // The step only takes the picture and leaves the dialog open; WithDialog then rejects it, so
    // the answer is of no interest here.
    WithDialog(s, [](TPrinterSettingsDialog &d) { SaveAndCheck(&d, QStringLiteral("PrinterSettingsDialog.png")); });
}

// ---- An IView's page set-up

class IViewPageSetupTest : public QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        Current().TraceOn = false;
        dialogs.installAsService();
        // The IViews below select from this table, so it must exist even though no rows are put
        // into it.
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, CODE Text(10))"));
        // The form answers for whichever IView the engine has current, so the tests change the
        // IView through the engine alone.
        form.Attach(engine);
    }
    void Load(const QString &name)
    {
        IViewFixture::IView &v = fx.NewIView(name);
        TSQL &s = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM"));
        v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &s);
        fx.Save(v);
        // From here on the engine's QueryMasterId names this IView's row, which Stored and Store
        // both rely on; neither is of use before an IView is loaded.
        engine.SetQueryName(name);
    }
    QString Stored()
    {
        // The order of the columns fixes the order in the joined text the tests compare. TOP is an
        // SQL keyword and needs its brackets.
        return fx.Rows(QStringLiteral("SELECT PAPERSIZENEW, OrientationNEW, PWIDTH, PHEIGHT, SHOWDIALOG, SOURCE, "
                                      "[TOP], PLEFT, PRIGHT, BOTTOM, NOOFCOPIES FROM QUERYMASTER WHERE QUERYMASTERID = :id"),
                       {{"id", engine.QueryMasterId()}})
            .value(0);
    }
    void Store(const QString &assignments, const QVariantMap &values = {})
    {
        // The id is put in last, so it replaces an "id" the caller may have passed and the update
        // stays on the current IView's row.
        QVariantMap params = values;
        params.insert(QStringLiteral("id"), engine.QueryMasterId());
        fx.Exec(QStringLiteral("UPDATE QUERYMASTER SET ") + assignments + QStringLiteral(" WHERE QUERYMASTERID = :id"),
                params);
    }

    ScriptedDialogs dialogs;
    TfrmKorvexQueryParams form;
};

TEST_F(IViewPageSetupTest, AppliesTheRowWithItsFallbacks)
{
    Load(QStringLiteral("Ledger"));
    // The cases build on one another, as each changes only the columns it names. The lower-case
    // 't' case therefore still has the 3 copies and the 0.5 margin of the one before. Empty
    // columns fall back to 1 copy, no margin and no printer dialog.
    struct Case
    {
        const char *name;
        QString assignments;
        bool dialog;
        int copies;
        double top;
    } cases[] = {
        {"empty columns", QStringLiteral("NOOFCOPIES = NULL, SHOWDIALOG = NULL, [TOP] = NULL"), false, 1, 0},
        {"SHOWDIALOG T", QStringLiteral("NOOFCOPIES = 3, SHOWDIALOG = 'T', [TOP] = 0.5"), true, 3, 0.5},
        {"SHOWDIALOG t", QStringLiteral("SHOWDIALOG = 't'"), true, 3, 0.5},
        {"SHOWDIALOG F", QStringLiteral("SHOWDIALOG = 'F', PAPERSIZENEW = 'custom 132 column', "
                                        "OrientationNEW = 'Landscape'"), false, 3, 0.5},
    };
    for (const Case &c : cases) {
        Store(c.assignments);
        // With true the row is applied to the program's printer without the dialog being shown,
        // and the answer is its SHOWDIALOG flag, where 't' counts like 'T'.
        EXPECT_EQ(form.QueryPrintSettings(true), c.dialog) << c.name;
        ASSERT_NE(form.PrinterSettings(), nullptr);
        EXPECT_EQ(form.PrinterSettings()->Copies, c.copies) << c.name;
        EXPECT_EQ(form.PrinterSettings()->TopMargin, c.top) << c.name;
        EXPECT_EQ(ProgramPrinter().copyCount(), c.copies) << c.name;
    }
    // This is the state left by the last case, whose paper is the 132 column one.
    EXPECT_EQ(ProgramPrinter().pageLayout().pageSize().size(QPageSize::Inch), QSizeF(14, 12));
    EXPECT_EQ(ProgramPrinter().pageLayout().orientation(), QPageLayout::Landscape);
    // The printer outlives this test, and one left in landscape would carry over into the tests
    // that follow.
    ProgramPrinter().setPageOrientation(QPageLayout::Portrait);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(IViewPageSetupTest, EditedSettingsAreStoredInOneStatement)
{
    // The apostrophes would end an SQL literal early if the name were put into a statement
    // unescaped. The dialog's title shows the name in small letters.
    Load(QStringLiteral("O'Brien's ledger"));
    // The sizes, margins and copies all differ, so a value written to the wrong column shows in
    // the comparison.
    Store(QStringLiteral("PAPERSIZENEW = 'Custom', PWIDTH = 5, PHEIGHT = 6, SOURCE = 'Manual feed', "
                         "OrientationNEW = 'Portrait', NOOFCOPIES = 2, SHOWDIALOG = 'F', [TOP] = 0.1, "
                         "PLEFT = 0.2, PRIGHT = 0.3, BOTTOM = 0.4"));
    const QString before = Stored();

    // Cancel changes nothing.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TPrinterSettingsDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Print Settings for- o'brien's ledger"));
        TypeInto(*d, "edTop", QStringLiteral("9"));
        Press(*d, "btnCancel");
    });
    // With false the dialog is opened for editing. The call returns once the timer's steps have
    // pressed Cancel, so the row can be read straight after.
    EXPECT_FALSE(form.QueryPrintSettings(false));
    EXPECT_EQ(Stored(), before);

    // Accepted: every column from the edited set-up, in one statement.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TPrinterSettingsDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Only some of the fields are edited. Height, source, right and bottom margin are left
        // alone and must be written back as they were read.
        TypeInto(*d, "edTop", QStringLiteral("0.75"));
        TypeInto(*d, "edLeft", QStringLiteral("1.3"));
        TypeInto(*d, "edWidth", QStringLiteral("8"));
        TypeInto(*d, "edCopies", QStringLiteral("4"));
        QTest::mouseClick(Find<QRadioButton>(*d, "rbLandscape"), Qt::LeftButton);
        QCheckBox *check = Find<QCheckBox>(*d, "chkShowDialog");
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
        Press(*d, "btnOk");
    });
    // SHOWDIALOG was F when the row was read, and that is the answer even though the check box has
    // just turned it to T in the table.
    EXPECT_FALSE(form.QueryPrintSettings(false)) << "the answer is the flag as read";
    // In the order of Stored: 8, T, 0.75, 1.3, 4 and Landscape are the edits, while Custom, 6,
    // Manual feed, 0.3 and 0.4 come from the row as it was.
    EXPECT_EQ(Stored(), QStringLiteral("Custom|Landscape|8|6|T|Manual feed|0.75|1.3|0.3|0.4|4"));
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // The next apply reads the row again: the engine's definition was not reloaded.
    EXPECT_TRUE(form.QueryPrintSettings(true));
    EXPECT_EQ(form.PrinterSettings()->TopMargin, 0.75);
    EXPECT_EQ(form.PrinterSettings()->LeftMargin, 1.3);
    EXPECT_EQ(ProgramPrinter().copyCount(), 4);
    ProgramPrinter().setPageOrientation(QPageLayout::Portrait);
}

TEST_F(IViewPageSetupTest, TheFormsButtonEditsAndItsRunApplies)
{
    // Unlike the IViews made by Load, this one has a parameter, so running it brings up the form
    // whose button is tested.
    IViewFixture::IView &v = fx.NewIView(QStringLiteral("Stock asked"));
    TSQL &s = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM where CODE = :p"));
    v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &s);
    v.AddParameter(QStringLiteral("p"), QStringLiteral("Character"));
    fx.Save(v);
    engine.SetQueryName(v.Report.Caption);
    Store(QStringLiteral("NOOFCOPIES = 2"));
    // One copy on the printer against two in the row, so the check at the end can tell that the
    // run applied the set-up.
    ProgramPrinter().setCopyCount(1);

    // Two modal windows are nested here: RunQuery waits in the form, and the form's button waits
    // in the page set-up dialog. Each level needs its own timer, and the flags report one that was
    // never reached.
    bool formShown = false, dialogShown = false;
    QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget() != &form)
            return;
        formShown = true;
        // This has to be queued before the button is clicked, because the click does not return
        // until the page set-up dialog is closed.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TPrinterSettingsDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            dialogShown = true;
            TypeInto(*d, "edBottom", QStringLiteral("1.25"));
            Press(*d, "btnOk");
        });
        auto *button = form.findChild<QToolButton *>(QStringLiteral("sbtnMenu"));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        // The dialog is closed by now, so the click starts the run with the edited set-up already
        // stored.
        QTest::mouseClick(form.findChild<QToolButton *>(QStringLiteral("SBPreview")), Qt::LeftButton);
        // A form still open at this point would keep RunQuery waiting for ever.
        if (form.isVisible())
            form.reject();
    });
    engine.RunQuery();
    EXPECT_TRUE(formShown);
    EXPECT_TRUE(dialogShown);
    // The last two columns are the bottom margin and the copies: 1.25 was typed, and the 2 was
    // stored earlier and not touched in the dialog.
    EXPECT_TRUE(Stored().endsWith(QStringLiteral("|1.25|2"))) << Stored().toStdString();
    EXPECT_EQ(ProgramPrinter().copyCount(), 2) << "the run applies the IView's page set-up";
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace
