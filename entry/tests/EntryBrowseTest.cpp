// Moving between the stored documents of the entry window: new, next and prior in browse order, a drill-down
// window's dataset, a document of another type, copy-from, the title and the document currency.
#include "entry/tests/DocumentWindowFixture.h"

#include "entry/KorvexEdit.h"
#include "entry/UFromListEdit.h"
#include "entry/uSearchDoc.h"
#include "foundation/uGeneralFunctions.h"
#include "entry/UTDM.h"
#include "platform/TQuery.h"

#include <QPushButton>
#include <QToolButton>

namespace {

// Moves entry windows through three stored documents and checks the number shown, the record id,
// the new-document flag and the messages. SetUp() stores the documents through a real window; a
// test then changes design rows or data, opens a window of its own and steps with GoNext() and
// GoPrior() or loads a record directly. Such changes come before Open() when the window has to be
// built from them. The derived fixture further down adds search definitions and drives the modal
// search dialog, which must be armed before the call that opens it.
class EntryBrowse : public DocumentWindowFixture
{
protected:
    void SetUp() override
    {
        // The base must run first: it builds the company database and signs in, and no window can
        // be opened without that.
        DocumentWindowFixture::SetUp();
        TFRMGenInputForm *w = Open();
        ASSERT_NE(w, nullptr);
        for (const char *no : {"DOC-1", "DOC-2", "DOC-3"})
            SaveNew(w, QString::fromLatin1(no), {QStringLiteral("Bolt")});
        // Tests count on starting without a window, so that their own Open() gives one that has
        // not shown a document.
        delete w;
        // The browse tests rely on the id order matching the number order, so this is settled
        // before they start.
        ASSERT_EQ(Stored(), (QStringList{"DOC-1", "DOC-2", "DOC-3"}));
        // Messages from saving must not show up in a test's own message list.
        m_dialogs.clear();
    }

    // Copies the rows of a table that the condition selects; overrides give columns (any case) SQL values.
    void CopyRows(const QString &table, const QString &condition, const QMap<QString, QString> &overrides)
    {
        // Reads the column names from the database, so the copy covers all columns without listing
        // them here.
        TQuery info(nullptr, DocumentTypeFixture::DatabaseName);
        info.SetSQL(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        info.Open();
        QStringList columns, values;
        for (; !info.Eof(); info.Next()) {
            const QString c = info.FieldByName("name").AsString();
            columns << u'"' + c + u'"';
            // By default a column is copied from itself. An override is put in as SQL text, so a
            // string value has to bring its own quotes, as in "'SE'", and may also be an
            // expression such as "Orders + 50".
            QString value = u'"' + c + u'"';
            // Compares each key because a map lookup would respect case, while the callers write
            // column names in any case.
            for (auto it = overrides.begin(); it != overrides.end(); ++it)
                if (it.key().compare(c, Qt::CaseInsensitive) == 0)
                    value = it.value();
            values << value;
        }
        // All four texts are filled in by one arg() call, so a "%1" inside a value or condition is
        // not replaced again.
        docs.Exec(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%1\" WHERE %4")
                      .arg(table, columns.join(u','), values.join(u','), condition));
    }

    // A second document type on the same save tables: every design row of "SD" copied as "SE", "Sales Estimate".
    void AddSecondType()
    {
        const QStringList tables = docs.Rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        for (const QString &table : tables) {
            // Tables starting with "SD" hold the stored documents, which both types share, so
            // their rows are not copied.
            if (table.startsWith("SD", Qt::CaseInsensitive))
                continue;
            TQuery info(nullptr, DocumentTypeFixture::DatabaseName);
            info.SetSQL(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
            info.Open();
            // Built anew for each table, because the key columns added below belong to that table
            // alone. An override for a column the table lacks has no effect.
            QMap<QString, QString> overrides{{"transid", "'SE'"}, {"transdesc", "'Sales Estimate'"}};
            bool hasTransId = false;
            for (; !info.Eof(); info.Next()) {
                const QString c = info.FieldByName("name").AsString();
                hasTransId = hasTransId || c.compare("transid", Qt::CaseInsensitive) == 0;
                // Key columns are shifted so that a copy does not collide with its source: id 7
                // becomes 100007. A column named after the table plus "id" counts as a key even if
                // it is not declared as one.
                if (info.FieldByName("pk").AsInteger() > 0 || c.compare(table + "id", Qt::CaseInsensitive) == 0)
                    overrides.insert(c, u'"' + c + QStringLiteral("\" + 100000"));
            }
            // Tables without a type column describe no single document type and stay as they are.
            if (hasTransId)
                CopyRows(table, "lower(transid) = 'sd'", overrides);
        }
        // Gives the new type a tool-bar option that the first does not have, which lets a test see
        // that the tool bar was rebuilt. It hangs below the copied entry row, so it can be added
        // only after the loop.
        docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                  "SELECT 201, KorvexFunctionsId, 'Estimate', '', TreeOrder || '01', 'SE' FROM KORVEXFUNCTIONS "
                  "WHERE Transid = 'SE' AND NodeType = 'E'");
    }

    // A field of the header held on the screen only, below the document number.
    void AddHeaderField(const QString &name)
    {
        // Starts from the row of DocNo, so settings not listed here stay those of a working header
        // field. The empty save table keeps the value out of the stored document.
        CopyRows("PARAMETERS", "Transid = 'SD' AND Name = 'DocNo'",
                 {{"Parameterid", "Parameterid + 1000"}, {"Name", "'" + name + "'"}, {"caption", "'" + name + "'"},
                  {"captionLabel", "0"}, {"Orders", "Orders + 50"}, {"SaveTableName", "''"}, {"ModeofEntry", "'To Be Entered'"},
                  {"Ptop", "Ptop + 40"}});
    }

    // Makes the browse order a query of the document type's own.
    void SetBrowseOrder(const QString &sql)
    {
        // The field name is stored with blanks around it, and the tests that call this rely on the
        // query being found all the same. The SQL is bound, so quotes in it need no care.
        docs.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText) VALUES (90, 'SD', ' BrowseOrder ', :s)",
                  {{"s", sql}});
    }
};

} // namespace

// Each case opens a window, brings it to a starting point, runs one command and compares the
// outcome.
TEST_F(EntryBrowse, NextAndPriorFollowTheBrowseOrder)
{
    struct Case
    {
        const char *why;
        // Left empty when the case starts from the window as it opens, on a new document.
        std::function<void(TFRMGenInputForm *)> start;
        std::function<void(TFRMGenInputForm *)> action;
        const char *shown;     // the document number on the screen afterwards, "" for a new document
        bool isNew;
        // The exact list of messages, so a case with an empty list also proves that none was
        // shown.
        QStringList messages;
    };
    auto next = [](TFRMGenInputForm *w) { w->GoNext(); };
    auto prior = [](TFRMGenInputForm *w) { w->GoPrior(); };
    // Gives a step that puts a stored document on the screen. The id and flag are set before
    // LoadDocument(), which reads them, and OpenBrowseQuery() then places the browse set on that
    // record.
    auto show = [this](const char *no) {
        return [this, no](TFRMGenInputForm *w) {
            w->RecordId = IdOf(QString::fromLatin1(no));
            w->IsNew = false;
            w->LoadDocument();
            w->OpenBrowseQuery();
        };
    };
    // The first and sixth cases both press NEXT on a new document. In the first the window has no
    // position yet and stays; in the sixth the browse set still stands on DOC-1, so DOC-2 follows.
    const Case cases[] = {
        {"NEXT in a window that never showed a stored document does nothing", {}, next, "", true, {}},
        {"PRIOR on a new document shows the last one", {}, prior, "DOC-3", false, {}},
        {"PRIOR from the second shows the first", show("DOC-2"), prior, "DOC-1", false, {}},
        {"PRIOR on the first stays", show("DOC-1"), prior, "DOC-1", false, {"This is the first transaction."}},
        {"NEXT from the first shows the second", show("DOC-1"), next, "DOC-2", false, {}},
        {"after NEW following a document NEXT shows the one after it",
         [show](TFRMGenInputForm *w) {
             show("DOC-1")(w);
             w->NewDocument();
         },
         next, "DOC-2", false, {}},
        {"NEXT on the last says so and keeps it", show("DOC-3"), next, "DOC-3", false, {"This is the last transaction."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TFRMGenInputForm *w = Open();
        ASSERT_NE(w, nullptr);
        // Calling an empty std::function throws, so the step is skipped when there is none.
        if (c.start)
            c.start(w);
        // Cleared after the starting step, so only messages of the command itself are compared.
        m_dialogs.clear();
        c.action(w);
        EXPECT_EQ(Shown(w), c.shown);
        EXPECT_EQ(w->IsNew, c.isNew);
        EXPECT_EQ(m_dialogs.texts(), c.messages);
        if (!c.isNew)
            EXPECT_EQ(w->RecordId, IdOf(QString::fromLatin1(c.shown)));
        // The next case needs a window that has not browsed yet. If an assertion leaves the loop
        // early, TearDown() deletes the window.
        delete w;
    }
}

// With no rows, PRIOR gives the same message as on the first document, and the window keeps its
// new document.
TEST_F(EntryBrowse, AnEmptyBrowseSetHasNoFirstTransaction)
{
    docs.Exec("DELETE FROM SDMAIN");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->GoPrior();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"This is the first transaction."});
    EXPECT_TRUE(w->IsNew);
}

TEST_F(EntryBrowse, ADrillDownWindowAtTheEndKeepsItsDocument)
{
    // The query window's own dataset: the last two documents.
    TQuery caller(nullptr, DocumentTypeFixture::DatabaseName);
    // Leaves out DOC-1, so the rows differ from the window's own browse order.
    caller.SetSQL("SELECT SDMAINid, DocNo FROM SDMAIN WHERE DocNo <> 'DOC-1' ORDER BY SDMAINid");
    caller.Open();
    // The caller stands on the same record whose id is passed below, as a query window does when a
    // row is opened from it.
    ASSERT_TRUE(caller.Locate("DocNo", QStringLiteral("DOC-2")));
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    // Only hands over the dataset and the id; the loading waits until show().
    w->SetBrowseRecord(&caller, IdOf("DOC-2"));
    w->show();
    EXPECT_EQ(Shown(w), "DOC-2") << "the record is loaded when the window is shown";
    w->GoNext();
    EXPECT_EQ(Shown(w), "DOC-3");
    m_dialogs.clear();
    // Running off the end of the caller's rows must neither empty the screen nor turn it into a
    // new document.
    w->GoNext();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"This is the last transaction."});
    EXPECT_EQ(Shown(w), "DOC-3");
    EXPECT_FALSE(w->IsNew);
    EXPECT_EQ(w->RecordId, IdOf("DOC-3"));
    EXPECT_TRUE(caller.Active()) << "the caller's dataset is not closed by the window";
}

// Tells id order from the table's natural order by making the two differ.
TEST_F(EntryBrowse, WithoutABrowseOrderTheRowsComeInIdOrder)
{
    // DOC-1 written again last: the table's natural order is now DOC-2, DOC-3, DOC-1, the id order stays DOC-1, DOC-2, DOC-3.
    TQuery row(nullptr, DocumentTypeFixture::DatabaseName);
    row.SetSQL("SELECT * FROM SDMAIN WHERE DocNo = 'DOC-1'");
    row.Open();
    QStringList names;
    QVariantMap values;
    // Parameters are named by position, p0, p1 and so on, so that no column name has to serve as a
    // parameter name.
    for (int c = 0; c < row.FieldCount(); ++c) {
        names << row.FieldNames().at(c);
        values.insert(QStringLiteral("p%1").arg(c), row.Fields(c).Value());
    }
    // The values are already copied, so the query is closed before its row is deleted.
    row.Close();
    docs.Exec("DELETE FROM SDMAIN WHERE DocNo = 'DOC-1'");
    QStringList params;
    for (int c = 0; c < names.size(); ++c)
        params << QStringLiteral(":p%1").arg(c);
    // Binding the values carries them over as they were read, without turning them into SQL text.
    // The row keeps its old id but is written last.
    docs.Exec("INSERT INTO SDMAIN (" + names.join(u',') + ") VALUES (" + params.join(u',') + ")", values);
    // If the natural order had not changed, the test would pass without proving anything.
    ASSERT_EQ(docs.Rows("SELECT DocNo FROM SDMAIN").last(), "DOC-1");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    // In natural order the last document would be DOC-1; DOC-3 shows that the rows are sorted by
    // id.
    w->GoPrior();
    EXPECT_EQ(Shown(w), "DOC-3");
    w->GoPrior();
    EXPECT_EQ(Shown(w), "DOC-2");
}

TEST_F(EntryBrowse, ABrowseOrderQueryDecidesTheOrderAndItsParametersComeFromTheScreen)
{
    // Parameters of the query take the values of the screen's fields of the same names.
    SetBrowseOrder("SELECT SDMAINid, DocNo FROM SDMAIN WHERE Unit = :Unit OR :Unit = '' ORDER BY DocNo DESC");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->GoPrior();
    EXPECT_EQ(Shown(w), "DOC-1") << "the last of the order by number, descending";
    w->GoPrior();
    EXPECT_EQ(Shown(w), "DOC-2");

    docs.Exec("UPDATE SDMAIN SET Unit = 'Box' WHERE DocNo = 'DOC-3'");
    // After NEW, PRIOR has to read the query again with the values now on the screen. The old set
    // of three rows would give DOC-1 once more instead of DOC-3.
    w->NewDocument();
    w->Manager()->SetFieldValue("Unit", 0, "Box");
    w->GoPrior();
    EXPECT_EQ(Shown(w), "DOC-3");
    m_dialogs.clear();
    w->GoPrior();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"This is the first transaction."}) << "only DOC-3 has that unit";
}

// Whether the window is rebuilt depends on the type in the row it moves to, compared without
// regard to case.
TEST_F(EntryBrowse, ARowOfAnotherTypeRebuildsTheWindowForIt)
{
    AddSecondType();
    docs.Exec("ALTER TABLE SDMAIN ADD COLUMN transid TEXT");
    // Written in lower case on purpose, while the window's own type is "SD".
    docs.Exec("UPDATE SDMAIN SET transid = 'sd'");
    docs.Exec("UPDATE SDMAIN SET transid = 'SE' WHERE DocNo = 'DOC-3'");
    // Both types in one order, with their type.
    SetBrowseOrder("SELECT SDMAINid, transid FROM SDMAIN ORDER BY SDMAINid");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    // Makes sure the button looked for later really comes with the second type.
    ASSERT_EQ(w->findChild<QToolButton *>("ESTEstimate"), nullptr);
    w->RecordId = IdOf("DOC-1");
    w->IsNew = false;
    w->LoadDocument();
    w->OpenBrowseQuery();
    // Kept only to be compared as a pointer; once the window has been rebuilt it must not be used
    // to reach the manager.
    TICManager *before = w->Manager();

    w->GoNext();
    EXPECT_EQ(Shown(w), "DOC-2");
    EXPECT_EQ(w->Manager(), before) << "the same type written in another case does not rebuild";
    EXPECT_EQ(w->TransId, "SD");

    w->GoNext();
    EXPECT_EQ(Shown(w), "DOC-3");
    EXPECT_EQ(w->TransId, "SE");
    // The manager and the store keep the type themselves, so both must follow the window, or a
    // later save would go by the old type.
    EXPECT_EQ(w->Manager()->TransId(), "SE");
    EXPECT_EQ(w->Store()->TransId, "SE");
    EXPECT_EQ(w->Caption, "Sales Estimate");
    EXPECT_TRUE(Title(w).startsWith("Sales Estimate")) << Title(w).toStdString();
    QToolButton *estimate = nullptr;
    // isVisibleTo() asks whether the button would show if the window did, which is needed here
    // because the window is never shown.
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (b->isVisibleTo(w) && b->text() == "Estimate")
            estimate = b;
    EXPECT_NE(estimate, nullptr) << "the tool bar of the new type";
    // A rebuild must not leave painting switched off.
    EXPECT_TRUE(w->updatesEnabled());

    w->GoPrior();
    EXPECT_EQ(w->TransId, "sd") << "back to the first type, as its row writes it";
    EXPECT_EQ(Shown(w), "DOC-2");
}

namespace {

// Adds rows to the search definitions and plays the user in the dialog. It inherits the three
// stored documents from EntryBrowse.
class EntrySearch : public EntryBrowse
{
protected:
    // A source field makes the dialog offer a list of values; with that empty and a field name
    // given, the user types the value. A search query, when given, supplies the list in place of
    // the plain table.
    void AddSearch(const QString &caption, const QString &sourceTable, const QString &sourceField,
                   const QString &fieldName, const QString &dataType, const QString &searchQuery = {})
    {
        docs.Exec("INSERT INTO SEARCHDETAILS (SearchDetailsId, TransId, SearchCaption, SourceTable, SourceField, FieldName, "
                  "FieldCaption, DataType, SearchQuery) VALUES (:i, 'SD', :c, :t, :s, :f, 'Docket No', :d, :q)",
                  {{"i", ++m_searchId}, {"c", caption}, {"t", sourceTable}, {"s", sourceField}, {"f", fieldName},
                   {"d", dataType}, {"q", searchQuery}});
    }

    // Picks the list value that typing text selects and presses OK.
    void PickAndOk(QDialog *d, const QString &text)
    {
        // An ASSERT in a helper leaves only the helper; the test that called it goes on.
        auto *list = d->findChild<TFromListEdit *>("fedtSearchValue");
        ASSERT_NE(list, nullptr);
        list->setFocus();
        QTest::keyClicks(list->InnerEdit, text);
        // Return takes the value that the typed text selected, before OK is pressed.
        QTest::keyClick(list->InnerEdit, Qt::Key_Return);
        QTest::mouseClick(d->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    }

    // Types a value into the value field and presses OK.
    void TypeAndOk(QDialog *d, const QString &text)
    {
        auto *edit = d->findChild<TKorvexEdit *>("pedtSearchValue");
        ASSERT_NE(edit, nullptr);
        // Visible only if the dialog came up for typing a value and not for choosing from a list.
        EXPECT_TRUE(edit->isVisible());
        edit->setFocus();
        // Typing adds to the text already there, so a second try in the same dialog needs the
        // field cleared first.
        QTest::keyClicks(edit, text);
        QTest::mouseClick(d->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    }

    // The last id given out, raised before use, so the first row gets 1. Each test has its own
    // fixture object and starts again from 0.
    int m_searchId = 0;
};

} // namespace

// The copy must take its number from the sequence and its lines must become new records, while the
// source stays as it was.
TEST_F(EntrySearch, CopyFromSavesANewDocumentWithNewNumbersAndLeavesTheSource)
{
    docs.Exec("UPDATE [PARAMETERS] SET MODEOFENTRY = 'AUTOGENERATE' WHERE TRANSID = 'SD' AND NAME = 'DocNo'");
    // The stored 7 is itself the next number to hand out. The expected text is built with
    // SequenceText(), so the test does not depend on how the number is padded.
    docs.Exec("INSERT INTO SEQUENCE (Sequenceid, TRANSTYPE, FIELDNAME, PREFIX, LASTNO, ACTIVESEQUENCE) "
              "VALUES (1, 'SD', 'DocNo', 'SD/', 7, 'T')");
    AddSearch("Copy &From", "SDMAIN", "DocNo", "", "c");
    // Columns come back joined by "|", so this row reads "Bolt", quantity 1 and the line id as
    // parts 0, 1 and 2.
    const QStringList sourceLines = docs.Rows("SELECT Item, Qty, SDLINESid FROM SDLINES WHERE SDMAINid = :m", {{"m", IdOf("DOC-2")}});
    ASSERT_EQ(sourceLines.size(), 1);
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    // Armed first, because CopyFromDocument() does not return until its dialog is closed. The
    // lower-case text must find the number all the same.
    WhenModal([this](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Copy &From");
        PickAndOk(d, "doc-2");
    });
    w->CopyFromDocument("Copy &From");
    // The copy is still unsaved at this point; only the save below gives it a record.
    EXPECT_TRUE(w->IsNew);
    EXPECT_EQ(Items(w), QStringList{"Bolt"});
    EXPECT_EQ(Shown(w), TStoreData::SequenceText("SD/", "7")) << "the next number shown in place of the source's";
    EXPECT_TRUE(w->SaveCurrentDocument()) << m_dialogs.texts().join('|').toStdString();
    const QString newNo = TStoreData::SequenceText("SD/", "7");
    EXPECT_EQ(Stored(), (QStringList{"DOC-1", "DOC-2", "DOC-3", newNo}));
    EXPECT_EQ(docs.Rows("SELECT Item, Qty, SDLINESid FROM SDLINES WHERE SDMAINid = :m", {{"m", IdOf("DOC-2")}}), sourceLines);
    const QStringList copied = docs.Rows("SELECT Item, SDLINESid FROM SDLINES WHERE SDMAINid = :m", {{"m", IdOf(newNo)}});
    ASSERT_EQ(copied.size(), 1);
    EXPECT_TRUE(copied[0].startsWith("Bolt|"));
    // The line id is part 1 here but part 2 in the source text, because this query leaves out the
    // quantity.
    EXPECT_NE(copied[0].section('|', 1), sourceLines[0].section('|', 2)) << "new line records";
}

// The title is built from several states, and the steps clear or replace one state before they
// test the next.
TEST_F(EntryBrowse, TheTitleTellsCurrencyCancellationAmendmentAndTemplate)
{
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    EXPECT_EQ(Title(w), "Sales Docket");
    w->ApplyChosenCurrency("INR", 1.5, "2");
    EXPECT_EQ(Title(w), "Sales Docket - Amount in INR");
    EXPECT_EQ(w->ExchangeRate, 1.5);
    w->NewDocument();
    // The currency is cleared by hand and the template set directly, so UpdateTitle() has to be
    // called for the title to follow.
    w->CurrencyName.clear();
    w->TemplateName = "monthly";
    w->UpdateTitle();
    EXPECT_EQ(Title(w), "Sales Docket Using Template monthly");

    w->RecordId = IdOf("DOC-1");
    w->IsNew = false;
    w->LoadDocument();
    EXPECT_EQ(Title(w), "Sales Docket [Modification]") << "loading forgets the template";
    w->ApplyChosenCurrency("USD", 80, "3");
    EXPECT_EQ(Title(w), "Sales Docket [Modification]") << "a stored document keeps its currency";
    // The change is made in the database only, so the title cannot show it until the document is
    // loaded again.
    docs.Exec("UPDATE SDMAIN SET cancel = 'T' WHERE DocNo = 'DOC-1'");
    w->LoadDocument();
    EXPECT_EQ(Title(w), "Sales Docket [Cancelled]");
}

// Both fields exist on the screen only. A new document takes the base currency with rate 1, and a
// later change of the field changes the document's currency.
TEST_F(EntryBrowse, TheDocumentCurrencyComesFromTheCurrencyField)
{
    AddHeaderField("currencyid");
    AddHeaderField("exchangerate");
    docs.Exec("UPDATE TRANSDEFMASTER SET docdatefield = 'DocDate' WHERE transid = 'SD'");
    docs.Exec("UPDATE CURRENCY SET maincurr = 'INR'");
    // The id 11 begins with the base currency's id 1, so a lookup that compared only the start of
    // an entry would mix up "1~INR" and "11~Dollars".
    docs.Exec("INSERT INTO CURRENCY (currencyid, maincurr) VALUES (11, 'Dollars')");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    EXPECT_EQ(w->CurrencyList, (QStringList{"1~INR", "11~Dollars"}));
    auto *currency = qobject_cast<TKorvexEdit *>(w->Manager()->FieldControl("currencyid"));
    ASSERT_NE(currency, nullptr);
    w->NewDocument();
    EXPECT_EQ(currency->text(), "1") << "the company's base currency";
    EXPECT_EQ(qobject_cast<TKorvexEdit *>(w->Manager()->FieldControl("exchangerate"))->text(), "1");
    EXPECT_EQ(Title(w), "Sales Docket - Amount in INR") << "the id 1 is not taken for 11";
    // Setting the control's text is enough; both the name and CurrencyId must follow from it.
    currency->setText("11");
    EXPECT_EQ(w->DocumentCurrencyName(), "Dollars");
    EXPECT_EQ(w->CurrencyId, "11");
}

// The missing table is reported once and does not keep the window from opening.
TEST_F(EntryBrowse, ACompanyWithoutCurrencySaysSoWhenTheWindowIsShown)
{
    docs.Exec("DROP TABLE CURRENCY");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Unable to find table : Currency"});
    EXPECT_TRUE(w->isVisible());
}

TEST_F(EntryBrowse, TheScriptsLoadDataLoadsAStoredDocument)
{
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    TKorvexEVAL &eval = w->Manager()->Evaluator();
    // Written with no decimals and no exponent. The default format keeps six digits and would turn
    // an id such as 1234567 into 1.23457e+06.
    eval.RegisterVariable("target", u'n', QString::number(IdOf("DOC-2"), 'f', 0));
    // The return value says that the expression could be evaluated; whether a document was loaded
    // is told by Result, "t" or "f".
    ASSERT_TRUE(eval.Evaluate("loaddata(target)"));
    EXPECT_EQ(eval.Result.toString(), "t");
    EXPECT_EQ(Shown(w), "DOC-2");
    EXPECT_FALSE(w->IsNew);
    EXPECT_EQ(eval.GetVariable("recordid"), QString::number(IdOf("DOC-2"), 'f', 0));
    // A call for id 0 still evaluates, but gives "f" and leaves the document on the screen
    // untouched.
    ASSERT_TRUE(eval.Evaluate("loaddata(0)"));
    EXPECT_EQ(eval.Result.toString(), "f");
    EXPECT_EQ(Shown(w), "DOC-2");
}

// The function passed in plays the seek window: it receives a callback and calls it with the
// chosen id, or not at all when the user chooses nothing.
TEST_F(EntryBrowse, DataSeekLoadsTheChosenRecordOnly)
{
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->DataSeekDocument([](const std::function<void(double)> &) {});
    EXPECT_TRUE(w->IsNew) << "nothing chosen, nothing loaded";
    const double id = IdOf("DOC-3");
    w->DataSeekDocument([id](const std::function<void(double)> &chosen) { chosen(id); });
    EXPECT_EQ(Shown(w), "DOC-3");
    EXPECT_EQ(w->RecordId, id);
}

// One window goes through an unknown search, a list search, a typed search and a cancelled one,
// and each step starts from the document the last one left.
TEST_F(EntrySearch, TheSearchDialogListsOrTakesAValueAndPositionsTheBrowseSet)
{
    SetBrowseOrder("SELECT SDMAINid, DocNo FROM SDMAIN ORDER BY SDMAINid");
    AddSearch("By Number", "SDMAIN", "DocNo", "", "c");
    AddSearch("By Typed Number", "SDMAIN", "", "DocNo", "c");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->show();

    // No SEARCHDETAILS row: nothing happens, no dialog.
    w->SearchDocument("Unknown");
    EXPECT_TRUE(w->IsNew);
    EXPECT_TRUE(m_dialogs.texts().isEmpty());

    // List mode lists the numbers upper-cased and positions the browse set by id.
    QStringList listed;
    // Runs while SearchDocument() is waiting, so the locals it refers to are still alive.
    WhenModal([&](QDialog *d) {
        auto *search = qobject_cast<TfrmSearchDoc *>(d);
        ASSERT_NE(search, nullptr);
        TQuery *list = search->ListQuery();
        // Walks all rows of the dialog's own list. Column 1 is the number, as the list starts with
        // the id.
        for (list->First(); !list->Eof(); list->Next())
            listed << list->Fields(1).AsString();
        PickAndOk(d, "doc-2");
    });
    // The search is found although its caption is written here in another case.
    w->SearchDocument("by number");
    EXPECT_EQ(listed, (QStringList{"DOC-1", "DOC-2", "DOC-3"}));
    EXPECT_EQ(Shown(w), "DOC-2");
    EXPECT_FALSE(w->IsNew);
    EXPECT_EQ(w->BrowseSet->FieldByName("DocNo").AsString(), "DOC-2");
    // Shows that browsing goes on from the document found and not from where the window stood
    // before.
    w->GoNext();
    EXPECT_EQ(Shown(w), "DOC-3");

    // Value mode finds a document another workstation saved after the browse set was read; a miss keeps the dialog.
    TQuery other(nullptr, DocumentTypeFixture::DatabaseName);
    {
        // Inserts over a connection of its own, so the window's browse set knows nothing of the
        // row. The doubled quote in the SQL stands for one, so the number stored is b'9.
        auto second = docs.Installation().Connect("SecondStation", docs.Installation().CompanyFile("DEMO"));
        TQuery insert(nullptr, "SecondStation");
        insert.SetSQL("INSERT INTO SDMAIN (SDMAINid, DocNo) VALUES (999, 'b''9')");
        insert.ExecSQL();
    }
    bool keptOpen = false;
    // The first value has no match and must leave the dialog open. The second differs from the
    // stored number in case and contains a quote, and must still be found.
    WhenModal([&](QDialog *d) {
        TypeAndOk(d, "nothing");
        keptOpen = d->isVisible();
        auto *edit = d->findChild<TKorvexEdit *>("pedtSearchValue");
        edit->clear();
        TypeAndOk(d, "B'9");
    });
    m_dialogs.clear();
    w->SearchDocument("By Typed Number");
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Given value not found"});
    EXPECT_EQ(w->RecordId, 999);

    // Cancel returns the browse set to the document shown before.
    w->RecordId = IdOf("DOC-1");
    w->LoadDocument();
    // LoadDocument() is called directly here, so the browse set is placed by hand to stand on the
    // same document before the cancel is tested.
    ASSERT_TRUE(LocateFloat(*w->BrowseSet, "SDMAINid", IdOf("DOC-1")));
    WhenModal([](QDialog *d) { QTest::mouseClick(d->findChild<QPushButton *>("btnCancel"), Qt::LeftButton); });
    w->SearchDocument("By Number");
    EXPECT_EQ(Shown(w), "DOC-1");
    // The screen alone would not show a browse set left on another row; NEXT would then start from
    // the wrong place.
    EXPECT_EQ(w->BrowseSet->FieldByName("DocNo").AsString(), "DOC-1");
}

TEST_F(EntrySearch, ASearchQueryTakesTheScreensValuesAndDesignNamesAreChecked)
{
    // The parameter takes its value from the screen field of the same name, as in a browse order
    // query.
    AddSearch("Same Unit", "SDMAIN", "DocNo", "", "n",
              "SELECT SDMAINid, DocNo FROM SDMAIN WHERE Unit = :Unit ORDER BY DocNo");
    AddSearch("Broken", "SD\"MAIN", "DocNo", "", "c");
    // Leaves DOC-1 and DOC-3 with the unit that is put on the screen below, so the list must skip
    // DOC-2.
    docs.Exec("UPDATE SDMAIN SET Unit = 'Box' WHERE DocNo <> 'DOC-2'");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    w->Manager()->SetFieldValue("Unit", 0, "Box");
    QStringList listed;
    WhenModal([&](QDialog *d) {
        TQuery *list = qobject_cast<TfrmSearchDoc *>(d)->ListQuery();
        for (list->First(); !list->Eof(); list->Next())
            listed << list->Fields(1).AsString();
        PickAndOk(d, "DOC-3");
    });
    w->SearchDocument("Same Unit");
    EXPECT_EQ(listed, (QStringList{"DOC-1", "DOC-3"}));
    EXPECT_EQ(Shown(w), "DOC-3");

    // A table name with a quote is refused by name; no list is built from it.
    m_dialogs.clear();
    // No WhenModal() is armed for this call, because a message must come instead of a dialog.
    w->SearchDocument("Broken");
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    EXPECT_TRUE(m_dialogs.texts()[0].contains("SD\"MAIN")) << m_dialogs.texts()[0].toStdString();
    EXPECT_EQ(Shown(w), "DOC-3");
}
