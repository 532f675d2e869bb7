// The value-list dialogs on a company database: the filter of each dialog, adding, editing and removing values
// through the grid, keys that stay distinct across connections, the switches of the pick-list dialog, and the
// pick-list field seeing its new values after the dialog closes.
#include "entry/tests/EntryFixture.h"
#include "entry/tests/ModalDriver.h"

#include "entry/UFromListEdit.h"
#include "entry/UProEditForm.h"
#include "entry/UProGridForm.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// Fixture whose helpers work the dialogs with real mouse clicks and key presses, while
// StoredValues checks the outcome in the table. The order of the helper calls matters, since
// EnterValue types into whatever has the focus.
class ValueList : public CompanyFixture
{
protected:
    // Reads with a query of its own, so the result shows what was posted and not what a dialog
    // displays. Rows come in key order, which is the order of adding as long as new keys grow. The
    // document type is not part of the filter.
    QStringList StoredValues(const QString &name)
    {
        TQuery q(nullptr, QString::fromLatin1(DbName));
        q.SetSQL(QStringLiteral("SELECT FromListValue FROM FROMLISTVALUES WHERE Name = :n ORDER BY FromListValueid"));
        q.ParamByName(QStringLiteral("n")).SetAsString(name);
        q.Open();
        QStringList values;
        for (; !q.Eof(); q.Next())
            values << q.Fields(0).AsString();
        return values;
    }

    // Types a value into the row editor that "&Add" or "&Edit" opened and ends it with the key.
    static void EnterValue(const QString &value, Qt::Key end = Qt::Key_Return)
    {
        // The editor is found by focus alone, so a click on btnAdd or btnEdit in an active window
        // has to come directly before.
        QWidget *editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && editor->inherits("QLineEdit")) << "the row editor has the focus";
        // Selecting the old text makes the typed value replace it, so Box becomes Crate and not a
        // mix of both.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        // Typing an empty string sends no key, so the selected text has to be deleted explicitly.
        if (value.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            QTest::keyClicks(editor, value);
        QTest::keyClick(editor, end);
        QCoreApplication::processEvents(); // the delegate ends an edit by a queued call
    }

    static void Click(QWidget *dialog, const char *button)
    {
        auto *b = dialog->findChild<QPushButton *>(QString::fromLatin1(button));
        // A failed ASSERT leaves just this helper, and the test itself runs on.
        ASSERT_TRUE(b) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Drives the modal dialog that the next call opens, once it is active.
    void WhenModal(std::function<void(QDialog *)> drive) { m_modal.When(std::move(drive)); }

    // A shown grid dialog of the "unit" list of "SO" on that connection.
    std::unique_ptr<TProGridForm> GridForm(const QString &database = QString::fromLatin1(DbName))
    {
        auto form = std::make_unique<TProGridForm>();
        form->FieldName = QStringLiteral("unit");
        form->DocumentId = QStringLiteral("SO");
        form->DatabaseName = database;
        // The three names above must be set before the list is opened, since the filter, the
        // header and the connection depend on them.
        EXPECT_TRUE(form->OpenValueList());
        form->show();
        form->activateWindow();
        // Keyboard focus needs an active window, and EnterValue depends on that focus, so the form
        // is returned after this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }

    ModalDriver m_modal;
};

TEST_F(ValueList, EachDialogFiltersItsOwnWay)
{
    // Rows 1 and 2 differ in case besides their values, row 3 in the document type. The grid
    // dialog must find row 1, the pick-list dialog rows 1 and 2, and neither may find row 3.
    AddListValue(1, QStringLiteral("SO"), QStringLiteral("Amount"), QStringLiteral("Big"));
    AddListValue(2, QStringLiteral("so"), QStringLiteral("amount"), QStringLiteral("small"));
    AddListValue(3, QStringLiteral("PO"), QStringLiteral("Amount"), QStringLiteral("other document"));

    TProGridForm grid;
    grid.FieldName = QStringLiteral("Amount");
    grid.DocumentId = QStringLiteral("SO");
    grid.DatabaseName = QString::fromLatin1(DbName);
    ASSERT_TRUE(grid.OpenValueList());
    EXPECT_EQ(grid.Values(), QStringList{"Big"}) << "the grid dialog compares names as written";
    EXPECT_EQ(grid.Header()->text(), "Values For \"Amount\"");

    TProEditForm pick;
    pick.FieldName = QStringLiteral("amount");
    pick.DocumentId = QStringLiteral("SO");
    pick.DatabaseName = QString::fromLatin1(DbName);
    ASSERT_TRUE(pick.OpenValueList());
    EXPECT_EQ(pick.Values(), (QStringList{"Big", "small"})) << "the pick-list dialog ignores case";
    EXPECT_EQ(pick.Header()->text(), "Values For \"amount\"");
    pick.FieldName = QStringLiteral(" amount ");
    pick.OpenValueList();
    EXPECT_EQ(pick.Header()->text(), "Values For \"amount\"") << "with the field name trimmed";
    pick.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pick));
    // A layout that needed more room would have enlarged the dialog when it was shown, so this
    // exact size proves the fit.
    EXPECT_EQ(pick.size(), QSize(310, 215)) << "the buttons fit the dialog's width";
}

TEST_F(ValueList, AddedValuesArePostedAndEmptyOnesGo)
{
    auto form = GridForm();
    Click(form.get(), "btnAdd");
    EnterValue(QString());
    EXPECT_TRUE(form->Values().isEmpty()) << "an empty value goes when it is posted";
    Click(form.get(), "btnAdd");
    EnterValue(QStringLiteral("half typed"), Qt::Key_Escape);
    EXPECT_TRUE(form->Values().isEmpty()) << "a cancelled new value goes";
    EXPECT_TRUE(StoredValues(QStringLiteral("unit")).isEmpty());

    Click(form.get(), "btnAdd");
    EnterValue(QStringLiteral("Box"));
    Click(form.get(), "btnAdd");
    EnterValue(QStringLiteral("Bag"));
    EXPECT_EQ(StoredValues(QStringLiteral("unit")), (QStringList{"Box", "Bag"}));

    // The buttons act on the current row, and row 0 holds Box.
    form->Grid()->setCurrentIndex(form->Grid()->model()->index(0, 0));
    Click(form.get(), "btnEdit");
    EnterValue(QStringLiteral("Crate"));
    EXPECT_EQ(StoredValues(QStringLiteral("unit")), (QStringList{"Crate", "Bag"}));
    // No row is selected again, as Crate is still the current one; emptying it leaves Bag.
    Click(form.get(), "btnEdit");
    EnterValue(QString());
    EXPECT_EQ(StoredValues(QStringLiteral("unit")), QStringList{"Bag"}) << "a value edited to nothing is removed";

    form->Grid()->setCurrentIndex(form->Grid()->model()->index(0, 0));
    Click(form.get(), "btnDelete");
    EXPECT_TRUE(StoredValues(QStringLiteral("unit")).isEmpty());
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}

TEST_F(ValueList, KeysStayDistinctAcrossConnections)
{
    // Key 7 belongs to another document and field, so the dialogs below do not list it, yet new
    // keys must still avoid it.
    AddListValue(7, QStringLiteral("PO"), QStringLiteral("size"), QStringLiteral("L"));
    auto first = GridForm();
    Click(first.get(), "btnAdd");
    EnterValue(QStringLiteral("Box"));
    Click(first.get(), "btnAdd");
    EnterValue(QStringLiteral("Bag"));

    // Declared before the second form, so the connection outlives the dialog that uses it.
    std::unique_ptr<TDatabase> second = m_inst.Connect(QStringLiteral("SecondDB"), m_file);
    auto other = GridForm(QStringLiteral("SecondDB"));
    EXPECT_EQ(other->Values(), (QStringList{"Box", "Bag"})) << "the other workstation sees the rows";
    Click(other.get(), "btnAdd");
    EnterValue(QStringLiteral("Case"));
    other.reset();

    TQuery q(nullptr, QString::fromLatin1(DbName));
    q.SetSQL(QStringLiteral("SELECT COUNT(*) AS n, COUNT(DISTINCT FromListValueid) AS d, MIN(FromListValueid) AS lo FROM FROMLISTVALUES"));
    q.Open();
    // The row with key 7 plus Box, Bag and Case make 4.
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), 4);
    EXPECT_EQ(q.FieldByName(QStringLiteral("d")).AsInteger(), 4) << "every key is new";
    // With 4 distinct keys and 7 as the lowest, the three new keys must lie above 7.
    EXPECT_EQ(q.FieldByName(QStringLiteral("lo")).AsInteger(), 7);
}

TEST_F(ValueList, PickListSwitchesAndTheFieldSeesNewValues)
{
    AddListValue(1, QStringLiteral("SO"), QStringLiteral("unit"), QStringLiteral("Nos"));
    auto *unit = Add<TFromListEdit>(QStringLiteral("unit"), 10, 10);
    unit->ModeOfEntry = QStringLiteral("FROM LIST");
    unit->SetFieldName(QStringLiteral("unit"));
    unit->SetTransType(QStringLiteral("SO"));
    unit->DatabaseName = QString::fromLatin1(DbName);
    unit->AllowDelete = false;
    unit->SetSearchQuery(Query(QStringLiteral("SELECT FromListValueid, FromListValue FROM FROMLISTVALUES WHERE Name = 'unit' AND TransType = 'SO'")));
    unit->SetShowListButton(true);
    ShowWindow();
    Enter(unit);
    ASSERT_TRUE(unit->ListButton->isVisible());

    // Set before the click on ListButton, because that click returns after the modal dialog has
    // closed; the checks in here run while it is open.
    WhenModal([this](QDialog *d) {
        auto *form = qobject_cast<TProEditForm *>(d);
        ASSERT_TRUE(form);
        EXPECT_EQ(TProEditForm::Instance(), form);
        // Delete needs a current row here, or the unchanged list would say nothing about
        // AllowDelete.
        form->Grid()->setCurrentIndex(form->Grid()->model()->index(0, 0));
        Click(d, "btnDelete");
        EXPECT_EQ(form->Values(), QStringList{"Nos"}) << "AllowDelete is off";
        Click(d, "btnAdd");
        EnterValue(QStringLiteral("Dozen"));
        EXPECT_FALSE(ShowFromListValues(QStringLiteral("unit"), QStringLiteral("SO"), QString::fromLatin1(DbName), nullptr,
                                        true, true, true))
            << "a second request closes the open dialog instead";
        // Hiding the dialog also ends its modal loop, which lets the mouse click below return.
        EXPECT_FALSE(d->isVisible());
    });
    QTest::mouseClick(unit->ListButton, Qt::LeftButton);
    EXPECT_FALSE(TProEditForm::Instance()) << "the dialog is gone";
    EXPECT_EQ(StoredValues(QStringLiteral("unit")), (QStringList{"Nos", "Dozen"}));
    EXPECT_EQ(unit->DropGrid->model()->rowCount(), 2) << "the field's list shows the new value";
    // The field's own query must hold the new row too, not just the drop-down grid.
    EXPECT_TRUE(unit->SearchQuery()->Locate(QStringLiteral("FromListValue"), QStringLiteral("Dozen")));
}

TEST_F(ValueList, ListThatCannotOpen)
{
    // No drive is set, as the call must fail before a dialog opens.
    EXPECT_FALSE(ShowFromListValues(QStringLiteral("unit"), QStringLiteral("SO"), QStringLiteral("NoSuchDB"), nullptr, true, true, true));
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Error : Failed During Initialisation"});
    EXPECT_FALSE(TProEditForm::Instance());

    // Emptied so that the next check sees just the grid dialog's message.
    m_dialogs.clear();
    TProGridForm grid;
    grid.DatabaseName = QStringLiteral("NoSuchDB");
    EXPECT_FALSE(grid.OpenValueList());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Error : Failed During Initialisation"});
}

TEST_F(ValueList, OneGridDialogServesEveryGrid)
{
    AddListValue(1, QStringLiteral("SO"), QStringLiteral("unit"), QStringLiteral("Nos"));
    TProGridForm &form = TProGridForm::Instance();
    EXPECT_EQ(&form, &TProGridForm::Instance());
    WhenModal([](QDialog *d) {
        EXPECT_EQ(qobject_cast<TProGridForm *>(d)->Values(), QStringList{"Nos"});
        Click(d, "btnClose");
    });
    form.ShowValues(QStringLiteral("unit"), QStringLiteral("SO"), QString::fromLatin1(DbName));
    EXPECT_FALSE(form.isVisible()) << "closing hides it for the next request";
    // The same object survives closing, so a caller may keep the reference but must not delete it.
    EXPECT_EQ(&form, &TProGridForm::Instance());
}

} // namespace
