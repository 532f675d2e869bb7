// The field-SQL and text dialog on an active window with a recording inspector: the four modes, what showing
// the dialog reads, what "&Ok" tests and writes, that "&Cancel" and every failure write nothing, the built SQL of
// a source-key field, the dialog's size and the SQL builder it opens.
#include "repository/tests/SQLBuilderTestFixture.h"

#include "designer/DesignObjects.h"
#include "designer/ui/DesignServices.h"
#include "entry/UFromListEdit.h"
#include "repository/uInputSQL.h"
#include "repository/ui/uInputSQLWindow.h"
#include "repository/ui/uSQLBuilderWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// An inspector whose grid has one row per key, recording what the dialog writes.
class RecordingInspector : public IInspector
{
public:
    QMap<QString, QString> Properties;   // by upper-cased key
    // A row number is an index into this list, so Row 1 is SQL, 2 is PURPOSE and 3 is KORVEXQUERY.
    // Tests that open another property than SQL set Row to match it when they expect the label to
    // be written.
    QStringList Keys{"NAME", "SQL", "PURPOSE", "KORVEXQUERY"};
    int Row = 1;
    QList<DesignObject *> All;
    QList<DesignObject *> Selected;
    QString BuiltSQL;
    QString Editor;
    QWidget *Designer = nullptr;
    QWidget *TextInterface = nullptr;
    // Holds writes, label texts, builds and map refreshes in the order they happen; plain reads
    // leave no entry. Most tests compare the whole list, so the order of the dialog's calls is
    // part of what they pin down.
    QStringList Calls;

    QString DatabaseName() const override { return TSQLBuilder::DesignDatabase(); }
    // Looks the key up exactly as passed, while SetPropertyValue stores under the upper-cased key.
    // Seeded keys must therefore be upper case, and a property that was never set reads as an
    // empty string.
    QString GetObjectProperty(const QString &key) override { return Properties.value(key); }
    void SetPropertyValue(const QString &key, const QString &value) override
    {
        Calls << "Set " + key + "=" + value;
        Properties[key.toUpper()] = value;
    }
    // Only logs: Properties keeps its old value. A dialog opened later in the same test still
    // reads the flag the test seeded, not the one just applied.
    void ApplyPropertyValue(const QString &key, const QString &value) override
    {
        Calls << "Apply " + key + "=" + value;
    }
    void PrepareMatchForms() override { Calls << "PrepareMatchForms"; }
    // Returns BuiltSQL, which is empty unless a test fills it. An empty result stands for a field
    // that builds no SQL.
    QString BuildSourceKeySQL(DesignObject *object) override
    {
        Calls << "Build " + object->Name;
        return BuiltSQL;
    }
    int KeyColumn() const override { return 0; }
    int CurrentRow() const override { return Row; }
    // Text exists only in column 0, the one KeyColumn names. A row outside Keys gives an empty
    // string instead of failing.
    QString CellText(int column, int row) const override { return column == 0 ? Keys.value(row) : QString(); }
    void SetValueLabel(const QString &text) override { Calls << "Label " + text; }
    QList<DesignObject *> Objects() const override { return All; }
    QList<DesignObject *> SelectedObjects() const override { return Selected; }
    QString EditorName() const override { return Editor; }
    QWidget *TextInterfaceWindow() const override { return TextInterface; }
    QWidget *VisualDesignerWindow() const override { return Designer; }
};

// Holds one dialog at a time, wired to the recording inspector and two fields, CODE and QTY. A
// test seeds the inspector, calls Open, drives the widgets with simulated input and then reads the
// dialog and the inspector's log.
class InputSQLWindow : public SQLBuilderFixture
{
protected:
    void SetUp() override
    {
        SQLBuilderFixture::SetUp();
        qty.DataType = QStringLiteral("Numeric");
        // Both fields are known to the dialog, so :QTY and :CODE can be resolved as parameters,
        // while :PARTY cannot. Only CODE is selected, which is why a build is logged as "Build
        // CODE".
        inspector.All = {&field, &qty};
        inspector.Selected = {&field};
    }
    void TearDown() override
    {
        // The dialog goes first, while everything the base fixture set up is still in place.
        dlg.reset();
        SQLBuilderFixture::TearDown();
    }

    // Replaces any earlier dialog; the new one is constructed before the old one is destroyed. The
    // ASSERT inside leaves only this function, so after a failed activation the calling test still
    // runs on with the dialog.
    void Open(int mode, const QString &name)
    {
        dlg = std::make_unique<TfrmInputSQL>(&inspector);
        dlg->SetEditMode(mode, name);
        dlg->show();
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }

    static void Click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    QString Memo() const { return dlg->memInputSQL->toPlainText(); }
    // Qt returns line breaks in selectedText as paragraph separators (U+2029), so comparing with a
    // plain literal works here because the statements are single lines.
    QString Selection() const { return dlg->memInputSQL->textCursor().selectedText(); }

    // Runs work on the SQL builder once it is the modal window (not on the dialog under test, which may be
    // modal before the builder shows) and active, so that focus moves inside it reach its controls. A builder the
    // work leaves open is closed after a while with a failure, so that the test never hangs.
    static void WhenModal(std::function<void(QWidget *)> work)
    {
        // The click that opens the builder does not return until the builder closes, so this poll
        // has to be started before that click. The timer has no parent because it outlives this
        // function; it deletes itself once the builder has been found.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, work] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!modal || modal->objectName() != QLatin1String("TfrmSQLBuilder") || !modal->isVisible())
                return;
            // Stopped before the work runs, since waiting for activation and simulated input
            // process events. A timer still ticking would find the same modal builder again and
            // start the work a second time.
            timer->stop();
            timer->deleteLater();
            EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
            // The work normally closes the builder, which may destroy it. The guarded pointer then
            // turns null, so the check below does not touch a dead widget.
            QPointer<QDialog> builder(modal);
            work(modal);
            if (builder && builder->isVisible())
                QTimer::singleShot(20000, builder, [builder] {
                    // Checked again because the builder may have been closed during the 20
                    // seconds. Rejecting it ends the modal loop, so the click that opened it
                    // returns and the test goes on with the failure recorded.
                    if (builder && builder->isVisible()) {
                        ADD_FAILURE() << "the SQL builder stayed open";
                        builder->reject();
                    }
                });
        });
        timer->start(5);
    }

    // The inspector keeps raw pointers to these two fields and the dialog one to the inspector.
    // Declared in this order, they are destroyed in reverse, each user before what it uses.
    TDesignerField field{QStringLiteral("CODE")};
    TDesignerField qty{QStringLiteral("QTY")};
    RecordingInspector inspector;
    std::unique_ptr<TfrmInputSQL> dlg;
};

TEST_F(InputSQLWindow, EachModeShowsItsCaptionCheckBoxesAndButtons)
{
    // One row per mode: the expected caption and Tag, then which check boxes, buttons and panel
    // are shown. Mode 7 expects the same as mode 1, with only the property name in the caption
    // differing.
    const struct
    {
        int mode;
        const char *name;
        const char *caption;
        int tag;
        bool autoSelect, refresh, build, builder, panel;
    } cases[] = {
        {0, "SQL", "Enter SQL !", 2, true, true, false, true, true},
        {1, "Purpose", "Enter  Purpose !", 1, true, false, false, false, false},
        {7, "Note", "Enter  Note !", 1, true, false, false, false, false},
        {2, "SQL", "View SQL !", 3, true, true, true, true, true},
        {3, "KORVEXQUERY", "View SQL !", 4, false, false, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        Open(c.mode, QString::fromLatin1(c.name));
        EXPECT_EQ(dlg->windowTitle(), c.caption);
        EXPECT_EQ(dlg->Tag, c.tag);
        // isHidden reports the widget's own state, whereas isVisible also depends on its parents.
        // Mode 1 shows the difference: the box counts as not hidden although the check box panel
        // is not visible.
        EXPECT_EQ(!dlg->chkAutoSelect->isHidden(), c.autoSelect);
        EXPECT_EQ(!dlg->chkRefreshOnSave->isHidden(), c.refresh);
        EXPECT_EQ(!dlg->chkBuildSQL->isHidden(), c.build);
        EXPECT_EQ(dlg->btnSQLBuilder->isVisible(), c.builder);
        EXPECT_EQ(dlg->pnlCheckBoxes->isVisible(), c.panel);
        EXPECT_TRUE(dlg->btnOk->isVisible());
        // QRect::right() is the last pixel inside the rectangle. In a panel 400 wide the button
        // ends at 394, which leaves pixels 395 to 399 free, five in all. The same counting makes
        // the gap to Cancel in the next check ten pixels, not eleven.
        EXPECT_EQ(dlg->btnCancel->geometry().right(), dlg->pnlBottom->width() - 6) << "5 pixels from the edge";
        EXPECT_EQ(dlg->btnOk->geometry().right(), dlg->btnCancel->x() - 11) << "10 pixels left of Cancel";
        EXPECT_EQ(dlg->memInputSQL->pos(), QPoint(10, 16));
        dlg->reject();
    }
}

TEST_F(InputSQLWindow, OkTestsTheSqlAndWritesTextAndFlags)
{
    // The flags are seeded as "true" and "False" on purpose of the read: the tick must not depend
    // on the letter case, and the group map test below does the same with "TRUE".
    inspector.Properties = {{"SQL", "SELECT CODE FROM so1 WHERE QTY > :QTY"}, {"AUTOSELECT", "true"},
                            {"REFRESHONSAVE", "False"}};
    Open(0, QStringLiteral("SQL"));
    EXPECT_EQ(Memo(), "SELECT CODE FROM so1 WHERE QTY > :QTY");
    EXPECT_EQ(dlg->ResultText, Memo());
    EXPECT_TRUE(dlg->chkAutoSelect->isChecked());
    EXPECT_FALSE(dlg->chkRefreshOnSave->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), dlg->memInputSQL);
    EXPECT_EQ(dlg->memInputSQL->textCursor().position(), 0) << "the caret at the start";

    Click(dlg->chkRefreshOnSave);
    // The click on the check box may have moved the focus, and key events need the memo. Ctrl+A
    // then selects the old statement so that typing replaces it instead of adding to it.
    dlg->memInputSQL->setFocus();
    QTest::keyClick(dlg->memInputSQL, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dlg->memInputSQL, QStringLiteral("SELECT CODE FROM so1 WHERE QTY > :QTY AND CODE = :code "));
    // Taken from the memo before Ok, trailing blank included. The write below must equal it
    // exactly, so trimming the text on the way to the inspector would fail the test.
    const QString text = Memo();
    Click(dlg->btnOk);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // Each entry is a type letter followed by the upper-cased name, in the order the parameters
    // appear. QTY is Numeric and gives NQTY; CODE keeps its default type and gives CCODE, although
    // the statement spells it :code.
    EXPECT_EQ(dlg->ParamTypes, (QStringList{"NQTY", "CCODE"}));
    // The three flags come before the text, and the label last. BUILDSQL is written too, although
    // mode 0 hides its box.
    EXPECT_EQ(inspector.Calls, (QStringList{"Apply REFRESHONSAVE=True", "Apply BUILDSQL=False",
                                            "Apply AUTOSELECT=True", "Set SQL=" + text, "Label " + text}));
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

// With no properties seeded the memo starts empty and the three flags read as false. Ok accepts
// this and still writes the empty text and every flag.
TEST_F(InputSQLWindow, AnEmptySqlIsWrittenWithTheFlags)
{
    Open(0, QStringLiteral("SQL"));
    Click(dlg->btnOk);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(inspector.Calls, (QStringList{"Apply REFRESHONSAVE=False", "Apply BUILDSQL=False",
                                            "Apply AUTOSELECT=False", "Set SQL=", "Label "}));
}

TEST_F(InputSQLWindow, FailuresKeepTheDialogOpenAndWriteNothing)
{
    // A snapshot of the table, compared after each case to prove that a refused statement, above
    // all the DELETE ones, never reached the data.
    const QStringList before = Dump(QStringLiteral("so1"));
    const struct
    {
        const char *sql;
        const char *message;   // empty: the database's own message
        // Empty means that the selection is not checked, as for the unclosed brace.
        const char *selected;
    } cases[] = {
        {"SELECT NOSUCH FROM so1", "", "SELECT NOSUCH FROM so1"},
        {"DELETE FROM so1", "Only a single SELECT statement can be tested or run.", "DELETE FROM so1"},
        {"SELECT * FROM so1; DELETE FROM so1", "Only a single SELECT statement can be tested or run.",
         "SELECT * FROM so1; DELETE FROM so1"},
        // the name's first occurrence in the text is selected, whatever its case
        {"SELECT * FROM so1 WHERE QTY = :QTY AND PARTY = :party", "Invalid Field Name :PARTY", "PARTY"},
        {"SELECT * FROM so1 WHERE 1=1 {AND CODE = :CODE", "Please check dynamic part of the SQL.", ""},
    };
    Open(2, QStringLiteral("SQL"));
    // Drops whatever opening in mode 2 logged, so that the isEmpty check in the loop speaks only
    // about the clicks on Ok.
    inspector.Calls.clear();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        m_dialogs.clear();
        dlg->memInputSQL->setPlainText(QString::fromLatin1(c.sql));
        Click(dlg->btnOk);
        ASSERT_EQ(m_dialogs.texts().size(), 1);
        // Where the text comes from the database, its wording is not fixed by the dialog, so the
        // test asks only that it names the unknown column.
        if (*c.message)
            EXPECT_EQ(m_dialogs.texts().first(), c.message);
        else
            EXPECT_TRUE(m_dialogs.texts().first().contains("NOSUCH")) << m_dialogs.texts().first().toStdString();
        if (*c.selected)
            EXPECT_EQ(Selection(), c.selected);
        EXPECT_TRUE(dlg->isVisible());
        // 0 is also the value of QDialog::Rejected, so this alone does not prove that the dialog
        // is still open; the visibility check before it does.
        EXPECT_EQ(dlg->result(), 0);
        EXPECT_TRUE(inspector.Calls.isEmpty()) << inspector.Calls.join(u';').toStdString();
        EXPECT_EQ(Dump(QStringLiteral("so1")), before);
    }
}

TEST_F(InputSQLWindow, PlainTextIsNeitherTestedNorFlagged)
{
    inspector.Row = 2;
    inspector.Properties = {{"PURPOSE", "Old note"}};
    Open(1, QStringLiteral("Purpose"));
    EXPECT_EQ(Memo(), "Old note");
    // Contains a DELETE, a semicolon and an unknown parameter, each of which would be refused in
    // an SQL mode. That Ok accepts it shows that mode 1 runs no test at all.
    dlg->memInputSQL->setPlainText(QStringLiteral("DELETE the old rows; then :ask"));
    Click(dlg->btnOk);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(inspector.Calls, (QStringList{"Set PURPOSE=DELETE the old rows; then :ask",
                                            "Label DELETE the old rows; then :ask"}));
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

TEST_F(InputSQLWindow, ReturnTextGoesBackToTheCallerAndCancelChangesNothing)
{
    inspector.Properties = {{"SQL", "SELECT 1 FROM DUAL"}};
    // Does not use Open, because the caller's text and ReturnText must be set after SetEditMode
    // but before the dialog is shown, which is when the property would otherwise be loaded.
    dlg = std::make_unique<TfrmInputSQL>(&inspector);
    dlg->SetEditMode(1, QStringLiteral("Purpose"));
    dlg->memInputSQL->setPlainText(QStringLiteral("From the grid"));
    dlg->ReturnText = true;
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    EXPECT_EQ(Memo(), "From the grid") << "the caller's text is kept";
    QTest::keyClicks(dlg->memInputSQL, QStringLiteral("Now "));
    Click(dlg->btnOk);
    EXPECT_EQ(dlg->ResultText, "Now From the grid");
    // Only the property write is expected, with no label entry. Two things differ from the plain
    // text test above: ReturnText is set, and the current row is still 1, the SQL row.
    EXPECT_EQ(inspector.Calls, QStringList{"Set PURPOSE=Now From the grid"});

    inspector.Calls.clear();
    Open(0, QStringLiteral("SQL"));
    dlg->memInputSQL->setPlainText(QStringLiteral("SELECT CODE FROM so1"));
    Click(dlg->chkAutoSelect);
    Click(dlg->btnCancel);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(inspector.Calls.isEmpty());
    EXPECT_EQ(inspector.Properties.value("SQL"), "SELECT 1 FROM DUAL");
}

// Opens the dialog three times: the flag set but nothing built, the flag set with a built
// statement, and the flag off. The built text lacks the WHERE part of the stored one, so the memo
// shows which of the two was used.
TEST_F(InputSQLWindow, BuildSqlOfASourceKeyField)
{
    inspector.Properties = {{"SQL", "SELECT PARTYID, PARTYNAME FROM PARTY WHERE 1=1"}, {"BUILDSQL", "True"}};
    Open(2, QStringLiteral("SQL"));
    EXPECT_EQ(Memo(), "SELECT PARTYID, PARTYNAME FROM PARTY WHERE 1=1")
        << "a field that builds no SQL keeps its own in the memo";
    EXPECT_FALSE(dlg->chkBuildSQL->isChecked());
    EXPECT_FALSE(dlg->memInputSQL->isReadOnly());
    EXPECT_EQ(inspector.Calls, QStringList{"Build CODE"});

    inspector.Calls.clear();
    inspector.BuiltSQL = QStringLiteral("SELECT PARTYID, PARTYNAME FROM PARTY");
    Open(2, QStringLiteral("SQL"));
    EXPECT_EQ(Memo(), inspector.BuiltSQL);
    EXPECT_TRUE(dlg->chkBuildSQL->isChecked());
    EXPECT_TRUE(dlg->memInputSQL->isReadOnly());
    Click(dlg->chkBuildSQL);
    EXPECT_FALSE(dlg->memInputSQL->isReadOnly()) << "unticked: editable, the text stays";
    EXPECT_EQ(Memo(), inspector.BuiltSQL);
    Click(dlg->btnOk);
    EXPECT_TRUE(inspector.Calls.contains("Apply BUILDSQL=False"));

    inspector.Calls.clear();
    // Ok above stored the built statement under SQL, so the original is put back. BUILDSQL must be
    // set by hand as well, since ApplyPropertyValue only logs. BuiltSQL stays filled, so an
    // unwanted build would show up in the memo and in the log.
    inspector.Properties["SQL"] = QStringLiteral("SELECT PARTYID, PARTYNAME FROM PARTY WHERE 1=1");
    inspector.Properties["BUILDSQL"] = QStringLiteral("False");
    Open(2, QStringLiteral("SQL"));
    EXPECT_EQ(Memo(), "SELECT PARTYID, PARTYNAME FROM PARTY WHERE 1=1");
    EXPECT_FALSE(dlg->chkBuildSQL->isChecked());
    EXPECT_TRUE(inspector.Calls.isEmpty()) << "no SQL is built";
}

TEST_F(InputSQLWindow, GroupMapQueryIsShownAfterTheMapsAreRefreshed)
{
    inspector.Row = 3;
    inspector.Properties = {{"KORVEXQUERY", "SELECT CODE FROM so1"}, {"BUILDSQL", "TRUE"}, {"AUTOSELECT", "True"}};
    Open(3, QStringLiteral("KORVEXQUERY"));
    // The maps are refreshed on opening, and no "Build" entry follows: although the box is ticked,
    // the text comes from the property itself.
    EXPECT_EQ(inspector.Calls, QStringList{"PrepareMatchForms"});
    EXPECT_EQ(Memo(), "SELECT CODE FROM so1");
    EXPECT_TRUE(dlg->chkBuildSQL->isChecked());
    EXPECT_TRUE(dlg->memInputSQL->isReadOnly());
    Click(dlg->btnOk);
    // Skips the refresh logged on opening. AUTOSELECT is written as False although it was seeded
    // as "True": mode 3 hides that box and does not carry the stored value over.
    EXPECT_EQ(inspector.Calls.mid(1), (QStringList{"Apply REFRESHONSAVE=False", "Apply BUILDSQL=True",
                                                   "Apply AUTOSELECT=False", "Set KORVEXQUERY=SELECT CODE FROM so1",
                                                   "Label SELECT CODE FROM so1"}));
}

TEST_F(InputSQLWindow, SizedToTheDesignerWindowInUse)
{
    QWidget designer, textInterface;
    designer.setGeometry(30, 20, 800, 600);
    textInterface.setGeometry(60, 40, 500, 400);
    inspector.Designer = &designer;
    inspector.TextInterface = &textInterface;
    // The dialog is never shown, so the geometry must be set by the constructor. It takes the
    // window's position and width and half its height: 600 gives 300 here, and 400 gives 200 for
    // the text interface.
    TfrmInputSQL forDesigner(&inspector);
    EXPECT_EQ(forDesigner.geometry(), QRect(30, 20, 800, 300));
    // The editor name decides which of the two windows is followed; both are present in both
    // halves of the test.
    inspector.Editor = QStringLiteral("TI");
    TfrmInputSQL forTextInterface(&inspector);
    EXPECT_EQ(forTextInterface.geometry(), QRect(60, 40, 500, 200));
}

TEST_F(InputSQLWindow, SqlBuilderFillsTheMemoOnlyWhenClosedWithOk)
{
    inspector.Properties = {{"SQL", "SELECT 1 FROM DUAL"}};
    Open(0, QStringLiteral("SQL"));
    bool sawBuilder = false;
    // The callback captures local variables by reference, which works because the click below
    // blocks until the builder has closed.
    WhenModal([&](QWidget *modal) {
        sawBuilder = qobject_cast<TfrmSQLBuilder *>(modal) != nullptr;
        QTest::mouseClick(modal->findChild<QToolButton *>("SpClose"), Qt::LeftButton);
    });
    Click(dlg->btnSQLBuilder);
    EXPECT_TRUE(sawBuilder);
    EXPECT_EQ(Memo(), "SELECT 1 FROM DUAL") << "cancelling the builder leaves the memo";

    WhenModal([&](QWidget *modal) {
        auto *builder = qobject_cast<TfrmSQLBuilder *>(modal);
        // A failed ASSERT leaves only this callback. The builder would then stay open until the
        // guard in WhenModal rejects it.
        ASSERT_TRUE(builder);
        QTest::keyClicks(builder->TrandescList->InnerEdit, QStringLiteral("Sales Order"));
        // The document must be entered and the edit left before a row is chosen, as setCurrentRow
        // picks nothing in an empty list.
        builder->AvFieldList->setFocus(Qt::TabFocusReason);
        builder->AvFieldList->setCurrentRow(0);
        QTest::mouseClick(builder->LtoRSingle, Qt::LeftButton);
        QTest::mouseClick(builder->btnGenerateSQL, Qt::LeftButton);
        QTest::mouseClick(builder->btnOk, Qt::LeftButton);
    });
    Click(dlg->btnSQLBuilder);
    // The builder's exact spacing and quoting are expected. One row is moved over, yet the
    // statement has two columns, SO1ID and CODE.
    EXPECT_EQ(Memo(), R"(SELECT A."SO1ID",A."CODE"  FROM  "SO1" A)");
    Click(dlg->btnOk);
    EXPECT_EQ(dlg->result(), QDialog::Accepted) << "the built statement passes the test";
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

} // namespace
