// The numbering-sequence dialog on the fixture company: its messages, saving the rows under the lock, deleting
// rows whose prefix is (not) in use, read-only users, and the SEQUENCE action of the entry window.
#include "entry/tests/ActionFixture.h"

#include "docstore/uStoreData.h"
#include "entry/USequence.h"
#include "platform/Exception.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTimer>

namespace {

// Drives the dialog on a real window and compares three outcomes: the messages recorded in
// m_dialogs, the grid cells and the SEQUENCE rows read back. SetUp stores one prefix in use and
// one not; Show opens an editable dialog whose accepted choices land in m_accepted; Type and
// DoubleClick act as the user, and Stored tells what a save wrote. Rows load by description, so
// grid row 0 is AB01 and row 1 is A_01, while Stored lists A_01 first. The dialog's properties
// must be set before it is shown, because rows and read-only mode follow from them.
class SequenceDialog : public ActionFixture
{
protected:
    // Both prefixes belong to the same type and field, AB01 active with last number 5 and A_01
    // inactive with 1. The stored number AB01000004 puts AB01 in use. It would also match A_01 if
    // the underscore were read as the SQL one-character wildcard, so A_01 tells a literal
    // comparison from a LIKE one.
    void SetUp() override
    {
        ActionFixture::SetUp();
        docs.Exec("INSERT INTO SEQUENCE (Sequenceid, TransType, FieldName, Prefix, Description, LastNo, ActiveSequence) "
                  "VALUES (11, 'SD', 'DocNo', 'AB01', 'Counter', 5, 'T')");
        docs.Exec("INSERT INTO SEQUENCE (Sequenceid, TransType, FieldName, Prefix, Description, LastNo, ActiveSequence) "
                  "VALUES (12, 'SD', 'DocNo', 'A_01', 'Depot', 1, 'F')");
        docs.Exec("INSERT INTO SDMAIN (SDMAINid, DocNo) VALUES (1, 'AB01000004')");
    }

    // OnAccept keeps a pointer to the fixture, so the dialog must not outlive the test. The wait
    // is an EXPECT because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<TfrmSequence> Show(const QStringList &fields = {"DocNo"})
    {
        auto d = std::make_unique<TfrmSequence>(m_pdm->DatabaseName);
        d->FieldNames = fields;
        d->TransId = "SD";
        d->UserName = "ann";
        d->UserCategory = "Sales";
        d->OnAccept = [this](const QString &prefix, const QString &field) { m_accepted << prefix + u'@' + field; };
        d->show();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }

    static QString Cell(TfrmSequence &d, int r, int c)
    {
        return d.sgdSequence->item(r, c) ? d.sgdSequence->item(r, c)->text() : QString();
    }
    // Writes the item directly with no editor open, so limits kept by the editor do not apply
    // here; the dialog still reacts to the changed cell.
    static void Type(TfrmSequence &d, int r, int c, const QString &text)
    {
        if (d.sgdSequence->rowCount() <= r)
            d.sgdSequence->setRowCount(r + 1);
        if (!d.sgdSequence->item(r, c))
            d.sgdSequence->setItem(r, c, new QTableWidgetItem);
        d.sgdSequence->item(r, c)->setText(text);
    }
    // The expected lists have A_01 before AB01. Plain ASCII order would reverse them (the
    // underscore is 95, B is 66), while comparing without case keeps them so (b is 98); the lists
    // depend on the collation of Prefix.
    QStringList Stored()
    {
        return docs.Rows("SELECT Prefix, Description, LastNo, ActiveSequence FROM SEQUENCE WHERE FieldName = 'DocNo' "
                         "ORDER BY Prefix");
    }

    // A double-click as the mouse makes one: a press and release, then the second press.
    static void DoubleClick(QWidget *w, QPoint at)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    }

    QStringList m_accepted;
};

} // namespace

// Each case opens a fresh dialog and does one wrong thing. SetUp runs once for the whole table of
// cases, so a case that wrote something would also upset those after it.
TEST_F(SequenceDialog, ItsMessagesKeepTheDialogOpenAndWriteNothing)
{
    const QStringList before = Stored();
    struct Case
    {
        const char *message;
        std::function<void(TfrmSequence &)> act;
    };
    const Case cases[] = {
        {"Prefix can not left empty ", [](TfrmSequence &d) { Type(d, 2, 1, "Van"); }},
        {"Can not change the prefix ",
         [](TfrmSequence &d) {
             d.sgdSequence->setCurrentCell(0, 0);
             QTest::keyClick(d.sgdSequence, Qt::Key_X);
         }},
        {"Prefix must be given 4 characters",
         [](TfrmSequence &d) {
             Type(d, 2, 0, "XY");
             // Setting the text does not move the current cell, so these two moves, to another row
             // and then into the new row's description, give the dialog its chance to check the
             // prefix. Together they may report it just once.
             d.sgdSequence->setCurrentCell(0, 2);
             d.sgdSequence->setCurrentCell(2, 1);
         }},
        {"Prefix should not be duplicate",
         [](TfrmSequence &d) {
             // ab01 counts as a duplicate of the loaded AB01, so the comparison ignores case.
             Type(d, 2, 0, "ab01");
             d.sgdSequence->setCurrentCell(0, 2);
             d.sgdSequence->setCurrentCell(2, 1);
         }},
        {"Transaction exist for this Prefix, can not delete",
         [](TfrmSequence &d) {
             d.sgdSequence->setCurrentCell(0, 1);
             d.DeleteSequenceRow();
         }},
        {"Starting Number can not be left empty",
         [](TfrmSequence &d) {
             // CD02 has four characters and is no duplicate, so the save gets as far as the empty
             // starting number.
             Type(d, 2, 0, "CD02");
             d.BtOkClick();
         }},
        {"Change any one of the sequence as active sequence",
         [](TfrmSequence &d) {
             Type(d, 0, 3, "False");
             d.BtOkClick();
         }},
        {"Sequence table should not be empty",
         [](TfrmSequence &d) {
             // The Depot row is dropped and the remaining row blanked: a single blank row counts
             // as an empty table.
             d.sgdSequence->setRowCount(1);
             for (int c = 0; c < 4; ++c)
                 Type(d, 0, c, "");
             d.BtOkClick();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        m_dialogs.clear();
        auto d = Show();
        // Loaded by description: "Counter" (AB01) before "Depot" (A_01).
        ASSERT_EQ(Cell(*d, 0, 0), "AB01") << "ordered by description: Counter, Depot";
        c.act(*d);
        EXPECT_EQ(m_dialogs.texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(Stored(), before);
    }
}

TEST_F(SequenceDialog, ANewActiveRowIsAppendedAndTheOthersWrittenInactive)
{
    auto d = Show();
    ASSERT_EQ(d->sgdSequence->rowCount(), 2);
    EXPECT_EQ(d->LoadedIds, (QList<double>{11, 12}));
    // Tab in the last cell of the last row opens a new row; "T" in its Active column makes it the active one.
    d->sgdSequence->setCurrentCell(1, TfrmSequence::ColActive);
    QTest::keyClick(d->sgdSequence, Qt::Key_Tab);
    ASSERT_EQ(d->sgdSequence->rowCount(), 3);
    Type(*d, 2, 0, "CD02");
    Type(*d, 2, 1, " Branch ");
    Type(*d, 2, 2, "1");
    d->sgdSequence->setCurrentCell(2, TfrmSequence::ColActive);
    QTest::keyClick(d->sgdSequence, Qt::Key_T);
    EXPECT_EQ(Cell(*d, 2, 3), "True");
    EXPECT_EQ(Cell(*d, 0, 3), "False");
    d->BtOkClick();
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(m_accepted, QStringList{"CD02@DocNo"});
    EXPECT_EQ(Stored(), (QStringList{"A_01|Depot|1|F", "AB01|Counter|5|F", "CD02|Branch|1|T"}));
    EXPECT_EQ(docs.Rows("SELECT COUNT(*) FROM SEQUENCE WHERE Prefix = 'CD02' AND Sequenceid NOT IN (11, 12)"), QStringList{"1"});
    EXPECT_EQ(docs.Rows("SELECT COUNT(*) FROM RECORDLOCKS"), QStringList{"0"}) << "the lock is released";
}

TEST_F(SequenceDialog, TypingKeepsPrefixesToFourCharactersAndStartingNumbersToSixDigits)
{
    auto d = Show();
    // Types through a real cell editor, where the limits on length and digits apply, and gives
    // back what the cell holds afterwards; Type would go round them.
    auto type = [&](int r, int c, const QString &keys) {
        d->sgdSequence->setCurrentCell(r, c);
        d->sgdSequence->editItem(d->sgdSequence->item(r, c));
        QWidget *editor = QApplication::focusWidget();
        EXPECT_NE(editor, d->sgdSequence) << "an editor is open";
        QTest::keyClicks(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
        // The cell takes the editor's text once the event loop runs.
        QCoreApplication::processEvents();
        return Cell(*d, r, c);
    };
    d->sgdSequence->setCurrentCell(1, TfrmSequence::ColActive);
    QTest::keyClick(d->sgdSequence, Qt::Key_Tab);
    EXPECT_EQ(type(2, TfrmSequence::ColPrefix, "WXYZ9"), "WXYZ");
    // The letter is dropped and does not count: 1 to 6 fill the six places and 789 is lost.
    EXPECT_EQ(type(2, TfrmSequence::ColStartNo, "12a3456789"), "123456");
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << "Enter in a cell does not press OK";
    EXPECT_TRUE(d->isVisible());
    // Any key but "T" in the Active column marks the row inactive.
    d->sgdSequence->setCurrentCell(0, TfrmSequence::ColActive);
    QTest::keyClick(d->sgdSequence, Qt::Key_N);
    EXPECT_EQ(Cell(*d, 0, 3), "False");
}

TEST_F(SequenceDialog, APrefixIsDeletableOnlyWhenNoStoredNumberBeginsWithIt)
{
    // "A_01" is not taken as a pattern: the stored number "AB01000004" does not begin with it.
    auto d = Show();
    d->sgdSequence->setCurrentCell(1, 1);
    d->DeleteSequenceRow();
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_EQ(d->DeletedIds, QList<double>{12});
    ASSERT_EQ(d->sgdSequence->rowCount(), 1);
    EXPECT_EQ(Cell(*d, 0, 0), "AB01");
    d->BtOkClick();
    EXPECT_EQ(Stored(), QStringList{"AB01|Counter|5|T"});

    // The last row left is emptied rather than removed.
    auto again = Show();
    // The number goes after the dialog has loaded, so AB01 is deletable only if its use is looked
    // up at the moment of deleting.
    docs.Exec("DELETE FROM SDMAIN");
    again->sgdSequence->setCurrentCell(0, 1);
    again->DeleteSequenceRow();
    EXPECT_EQ(again->sgdSequence->rowCount(), 1);
    EXPECT_EQ(Cell(*again, 0, 0), "");
    EXPECT_EQ(again->DeletedIds, QList<double>{11});
}

// Names are compared without case and without the blanks after commas: ann is not on the list,
// carl is. Read-only mode blocks editing and deleting, but the choice of the active row is still
// written to the table. The dialog is built by hand because Show does not set AllowedUserNames,
// which must be known before showing.
TEST_F(SequenceDialog, AUserOutsideTheAllowedNamesCanOnlyChooseTheActiveRow)
{
    auto d = std::make_unique<TfrmSequence>(m_pdm->DatabaseName);
    d->FieldNames = {"DocNo"};
    d->TransId = "SD";
    d->UserName = "ann";
    d->AllowedUserNames = "bob, Carl";
    d->OnAccept = [this](const QString &prefix, const QString &field) { m_accepted << prefix + u'@' + field; };
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    EXPECT_TRUE(d->ReadOnlyMode);
    EXPECT_FALSE(d->sgdSequence->item(0, TfrmSequence::ColDescription)->flags() & Qt::ItemIsEditable);
    d->sgdSequence->setCurrentCell(0, TfrmSequence::ColDescription);
    d->DeleteSequenceRow();
    EXPECT_EQ(d->sgdSequence->rowCount(), 2) << "no deleting either";
    // visualItemRect answers in viewport coordinates, so the clicks go to the viewport and not to
    // the table.
    const QRect cell = d->sgdSequence->visualItemRect(d->sgdSequence->item(1, 1));
    DoubleClick(d->sgdSequence->viewport(), cell.center());
    EXPECT_EQ(m_accepted, QStringList{"A_01@DocNo"});
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(Stored(), (QStringList{"A_01|Depot|1|T", "AB01|Counter|5|F"}));

    // A listed user, in any case and with blanks, edits.
    auto listed = std::make_unique<TfrmSequence>(m_pdm->DatabaseName);
    listed->FieldNames = {"DocNo"};
    listed->TransId = "SD";
    listed->UserName = "carl";
    listed->AllowedUserNames = "bob, Carl";
    listed->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(listed.get()));
    EXPECT_FALSE(listed->ReadOnlyMode);
}

TEST_F(SequenceDialog, TheSaveWaitsForTheLockOfAnotherWorkstationAndWritesNothingWithoutIt)
{
    docs.Exec("INSERT INTO RECORDLOCKS (lockno, tablerecord, connectno, lockedon) VALUES (7, 'sequence0', 99, '2026-03-01')");
    ConnectionLimits().LockAttempts = 3;
    ConnectionLimits().LockPauseMs = 0;
    auto d = Show();
    Type(*d, 1, 1, "Depot two");
    d->BtOkClick();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Unable to lock the table: Sequence"});
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(Stored(), (QStringList{"A_01|Depot|1|F", "AB01|Counter|5|T"}));

    // The other workstation lets go while the save is still trying: it writes then.
    int tries = 0;
    // Removing the foreign row at attempt 2 frees the lock within the limit of 3, so tries stays
    // at 2. The edit refused before is still in the grid and is written now.
    ConnectionLimits().OnLockRetry = [&](int attempt) {
        tries = attempt;
        if (attempt == 2)
            docs.Exec("DELETE FROM RECORDLOCKS WHERE connectno = 99");
    };
    m_dialogs.clear();
    d->BtOkClick();
    EXPECT_EQ(tries, 2);
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_EQ(Stored(), (QStringList{"A_01|Depot two|1|F", "AB01|Counter|5|T"}));
    EXPECT_EQ(docs.Rows("SELECT COUNT(*) FROM RECORDLOCKS"), QStringList{"0"});
}

TEST_F(SequenceDialog, NoAutogeneratedFieldClosesAndAMissingTableIsRaised)
{
    TfrmSequence none(m_pdm->DatabaseName);
    none.TransId = "SD";
    none.show();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Does not exist autogenerated field.  Exit now?"});
    QTRY_VERIFY(!none.isVisible());

    auto d = Show();
    docs.Exec("DROP TABLE SEQUENCE");
    // This proves that the call throws; the try below reads the message and would pass silently if
    // nothing were thrown.
    EXPECT_THROW(d->LoadSequences(), Exception);
    try {
        d->LoadSequences();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Unable to Open Table: Sequence");
    }
}

TEST_F(SequenceDialog, TheSequenceActionMakesTheChosenPrefixActiveOnScreen)
{
    docs.Exec("UPDATE [PARAMETERS] SET MODEOFENTRY = 'AUTOGENERATE' WHERE TRANSID = 'SD' AND NAME = 'DocNo'");
    auto *w = new TFRMGenInputForm(new TTDM(m_pdm->DatabaseName));
    ASSERT_TRUE(w->OpenOption("Sales Docket"));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(w->Manager()->GetFieldValue("DocNo", 1), TStoreData::SequenceText("AB01", "5"));
    bool driven = false;
    // Queued before the action, because RunEntryAction does not return while its dialog is modal;
    // the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TfrmSequence *>(QApplication::activeModalWidget());
        if (!d)
            return;
        driven = true;
        const QRect cell = d->sgdSequence->visualItemRect(d->sgdSequence->item(1, 1));
        DoubleClick(d->sgdSequence->viewport(), cell.center());
        // A dialog left open would keep RunEntryAction waiting.
        if (d->isVisible())
            d->reject();
    });
    w->RunEntryAction("SEQUENCE", "ASBSequence");
    ASSERT_TRUE(driven);
    EXPECT_EQ(w->Manager()->GetFieldValue("DocNo", 1), TStoreData::SequenceText("A_01", "1"));
}
