// The currency, add-account, draft-file and print-format dialogs on the fixture company, and the five dialogs
// rendered to pictures beside the test binary.
#include "entry/tests/ActionFixture.h"

#include "entry/UFileSelection.h"
#include "entry/UFromListEdit.h"
#include "entry/USequence.h"
#include "entry/uAddAccount.h"
#include "entry/uCurrency.h"
#include "entry/uPrintDocSelection.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

// Runs the side dialogs against the fixture's database and compares their messages, their state
// and the rows they store. SetUp adds the currencies and rates for the currency tests; tests of
// the account dialog first call InstallAccountType for its columns, field definitions and groups,
// then PrepareAccount for what Prepare needs. Dialogs that must be visible go through ShowDialog,
// while the one opened by the entry window is modal and is driven by a timer. New records are told
// from the fixture's by their id: above 13 in CRATE, above 103 in MASTER.
class SideDialogs : public ActionFixture
{
protected:
    // Rate 12 was modified later than rate 13 on the same day, so the highest id is not the latest
    // change: 83.5 must win over 82. The doubled quote stores Pa'anga, a name that breaks SQL
    // pasted together without escaping.
    void SetUp() override
    {
        ActionFixture::SetUp();
        docs.Exec("INSERT INTO CURRENCY (currencyid, maincurr, symbol) VALUES (2, 'Dollar', '$')");
        docs.Exec("INSERT INTO CURRENCY (currencyid, maincurr, symbol) VALUES (3, 'Pa''anga', 'T$')");
        const char *rates[] = {
            "(11, 2, '2026-02-01', 80, 'Dollar', '2026-02-01T10:00:00')",
            "(12, 2, '2026-03-01', 83.5, 'Dollar', '2026-03-01T11:00:00')",
            "(13, 2, '2026-03-01', 82, 'Dollar', '2026-03-01T09:00:00')",
        };
        for (const char *r : rates)
            docs.Exec(QStringLiteral("INSERT INTO CRATE (crateid, currid, ratedt, exrate, currname, modifiedon) VALUES ")
                      + QString::fromLatin1(r));
    }

    // ASSERT leaves just this helper when the window does not become active; the calling test goes
    // on.
    template <class D>
    void ShowDialog(D &d)
    {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }

    QStringList Rates()
    {
        return docs.Rows("SELECT currid, currname, exrate, substr(ratedt, 1, 10) FROM CRATE WHERE crateid > 13 "
                         "ORDER BY exrate");
    }

    // The account document "Mast" over MASTER, as the designer would write it, with groups and a category.
    void InstallAccountType(bool categoryRequired = false)
    {
        for (const char *column : {"dispname Text(100)", "GroupOrAccount Text(20)", "Category Text(50)"})
            docs.Exec(QStringLiteral("ALTER TABLE MASTER ADD ") + QString::fromLatin1(column));
        docs.Exec("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TrackChanges, FrameNames, TableName, "
                  "AsGrids, FrameCount, NoChange, EdocType) VALUES (901, 'Mast', 'Account Master', 'F', 'Account', "
                  "'MASTER', 'F', 1, 'F', 'E')");
        docs.Exec("INSERT INTO FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, Tablename, ASGrid, FrameOrder, "
                  "SplitID, SplitOrder) VALUES (902, 'Mast', 'Account', 'Account', 'Normal', 'MASTER', 'F', 1, 1, 1)");
        docs.Exec("INSERT INTO RELATIONDETAILS (Transid, DetailTable) VALUES ('Mast', 'MASTER')");
        struct Field
        {
            const char *name, *table, *sourceTable, *sourceField;
            bool key, mayBeEmpty;
        };
        // MPARENT and Nativecurrency are keys, stored as the id of a record in their source table,
        // which is MASTER itself for the parent. dbcr and dbcrNative name no table, so their
        // SaveTableName is null.
        const Field fields[] = {
            {"MPARENT", "MASTER", "MASTER", "MNAME", true, false},
            {"MNAME", "MASTER", nullptr, nullptr, false, false},
            {"dispname", "MASTER", nullptr, nullptr, false, true},
            {"GroupOrAccount", "MASTER", nullptr, nullptr, false, true},
            {"Category", "MASTER", nullptr, nullptr, false, !categoryRequired},
            {"Nativecurrency", "MASTER", "CURRENCY", "MAINCURR", true, true},
            {"dbcr", nullptr, nullptr, nullptr, false, true},
            {"dbcrNative", nullptr, nullptr, nullptr, false, true},
        };
        int order = 0;
        for (const Field &f : fields) {
            ++order;
            docs.Exec("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, caption, captionLabel, Type, Width, Decimals, "
                      "ModeofEntry, Orders, FrameNo, Hidden, SourceField, Empty, KeyField, ReadOnly, SourceKey, Exprn, "
                      "SourceTable, AsGrid, SaveTableName, SetCarry, NoDuplicate, suggestive, ValidateExpr, VisibleExpr, "
                      "multiline, TrackChanges, UpdateParents) VALUES (:k, 'Mast', :n, :n, 0, 'C', 100, 0, :m, :o, 1, 'F', "
                      ":sf, :e, 'F', 'F', :sk, 0, :st, 'F', :t, 'F', 'F', 'F', 0, 0, 'F', 'F', 'F')",
                      {{"k", 910 + order}, {"n", f.name}, {"m", f.key ? "FROM TABLE" : "TO BE ENTERED"}, {"o", order},
                       {"sf", f.sourceField ? QVariant(f.sourceField) : QVariant()}, {"e", f.mayBeEmpty ? "T" : "F"},
                       {"sk", f.key ? "T" : "F"}, {"st", f.sourceTable ? QVariant(f.sourceTable) : QVariant()},
                       {"t", f.table ? QVariant(f.table) : QVariant()}});
        }
        docs.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText, BuildSQL, RefreshOnSave, AutoSelect) "
                  "VALUES (931, 'Mast', 'MPARENT', 'SELECT MASTERID, MNAME FROM MASTER WHERE MSTATUS = ''g''', 'F', 'F', 'F')");
        docs.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText, BuildSQL, RefreshOnSave, AutoSelect) "
                  "VALUES (932, 'Mast', 'Nativecurrency', 'SELECT CURRENCYID, MAINCURR FROM CURRENCY', 'F', 'F', 'F')");
        // Of these four, two may take accounts: Sundry Debtors, whose CANADD is null, and Bank,
        // whose status G is in upper case. Capital is a group that refuses them with f, and Cash
        // has status a and is no group.
        docs.Exec("INSERT INTO MASTER (MASTERID, MNAME, MSTATUS, CANADD) VALUES (100, 'Sundry Debtors', 'g', NULL)");
        docs.Exec("INSERT INTO MASTER (MASTERID, MNAME, MSTATUS, CANADD) VALUES (101, 'Capital', 'g', 'f')");
        docs.Exec("INSERT INTO MASTER (MASTERID, MNAME, MSTATUS, CANADD) VALUES (102, 'Bank', 'G', 'T')");
        docs.Exec("INSERT INTO MASTER (MASTERID, MNAME, MSTATUS) VALUES (103, 'Cash', 'a')");
        docs.Exec("INSERT INTO FROMLISTVALUES (FromListValueid, TransType, Name, FromListValue) VALUES (1, 'Mast', 'Category', 'Trade')");
    }

    static QStringList Column(TQuery *q, int column)
    {
        QStringList values;
        for (q->First(); !q->Eof(); q->Next())
            values << q->Fields(column).AsString();
        return values;
    }

    // The data module, the database name and the database are set before Prepare, which throws
    // when no data module is given. A plain QObject in the fixture serves as the module and
    // outlives the dialog.
    void PrepareAccount(TFrmAddAccount &d)
    {
        d.DataModule = &m_module;
        d.DatabaseName = m_pdm->DatabaseName;
        d.Database = &m_pdm->KorvexDB;
        d.Prepare();
    }

    QObject m_module;
};

} // namespace

TEST_F(SideDialogs, TheRateShownIsTheLastModifiedOnOrBeforeTheDate)
{
    TfrmCurrency d(m_pdm->DatabaseName);
    d.DocumentDate = QDate(2026, 3, 1);
    d.Prepare();
    EXPECT_EQ(d.CbCurrency->currentText(), "Dollar") << "the first of the list by name";
    EXPECT_EQ(d.CurrencyId, 2);
    EXPECT_EQ(d.edDocDate->text(), "01/03/2026");
    EXPECT_EQ(d.erate->text(), "83.5000") << "of the two rates of that date the one modified last";
    // On 15/02 the rates of March do not count yet and the 80 of 1 February holds. 31/01 lies
    // before the first rate and the blank mask holds no date; both give 0 instead of an error.
    const std::pair<const char *, double> dates[] = {{"15/02/2026", 80}, {"31/01/2026", 0}, {"  /  /    ", 0}};
    for (const auto &[date, rate] : dates) {
        SCOPED_TRACE(date);
        d.edDocDate->setText(QString::fromLatin1(date));
        EXPECT_EQ(d.CurrentRate(), rate);
    }
}

TEST_F(SideDialogs, OkRecordsOnlyARateNotYetRecordedForTheCurrencyAndDate)
{
    QStringList chosen;
    // Each call uses a dialog of its own that is never shown; Prepare and the click on OK work
    // without a visible window. OnCurrencySelected logs name, rate and id, so chosen tells what a
    // caller would receive.
    auto run = [&](const QString &currency, const QString &date, const QString &rate) {
        TfrmCurrency d(m_pdm->DatabaseName);
        d.OnCurrencySelected = [&](const QString &name, double r, double id) {
            chosen << name + u'|' + QString::number(r) + u'|' + QString::number(id);
        };
        d.DocumentDate = QDate(2026, 3, 1);
        d.Prepare();
        d.CbCurrency->setCurrentText(currency);
        d.edDocDate->setText(date);
        d.erate->setText(rate);
        d.BtnOk->click();
        return d.result();
    };
    // 82 is rate 13, not the 83.5 shown for that date, so OK has to look among the stored rates of
    // the date and not just compare with the one on display. The lower-case name still resolves to
    // currency 2.
    EXPECT_EQ(run("dollar", "01/03/2026", "82"), QDialog::Accepted);
    EXPECT_TRUE(Rates().isEmpty()) << "82 is recorded for that date already";
    // Typed, not chosen: the name is resolved at OK.
    EXPECT_EQ(chosen, QStringList{"dollar|82|2"});
    run("Dollar", "01/03/2026", "84.25");
    run("Pa'anga", "02/03/2026", "2.5");
    // Ordered by rate, so 2.5 comes before 84.25 although it was recorded second. The typed
    // 02/03/2026 is stored as 2 March.
    EXPECT_EQ(Rates(), (QStringList{"3|Pa'anga|2.5|2026-03-02", "2|Dollar|84.25|2026-03-01"}));
    EXPECT_EQ(docs.Rows("SELECT COUNT(*) FROM CRATE WHERE crateid > 13 AND modifiedon IS NOT NULL"), QStringList{"2"});
    EXPECT_EQ(docs.Rows("SELECT COUNT(*) FROM RECORDLOCKS"), QStringList{"0"});

    // An unknown name keeps the dialog open and records nothing.
    chosen.clear();
    TfrmCurrency d(m_pdm->DatabaseName);
    d.OnCurrencySelected = [&](const QString &name, double, double) { chosen << name; };
    d.Prepare();
    ShowDialog(d);
    d.CbCurrency->setCurrentText("Yen");
    d.BtnOk->click();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Invalid currency selection"});
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(Rates().size(), 2);
}

TEST_F(SideDialogs, AnAccountIsSavedUnderAGroupThatAllowsAccounts)
{
    InstallAccountType();
    TFrmAddAccount d;
    PrepareAccount(d);
    EXPECT_EQ(Column(d.Qparent, 1), (QStringList{"Bank", "Sundry Debtors"})) << "Capital does not allow accounts";
    EXPECT_EQ(Column(d.QCategory, 1), QStringList{"Trade"});
    ShowDialog(d);
    d.MNAME->setText("O'Hara & Sons");
    d.MPARENT->SetText("Sundry Debtors");
    d.MPARENT->SetSelectedId(100);
    d.Category->SetText("Trade");
    d.BtnOk->click();
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    EXPECT_FALSE(d.isVisible());
    // The display name is filled from the account name, GroupOrAccount with ACCOUNT and the
    // currency with 1, none of which the test entered. The parent is stored as its id 100.
    EXPECT_EQ(docs.Rows("SELECT MNAME, MPARENT, dispname, GroupOrAccount, Category, NATIVECURRENCY FROM MASTER "
                        "WHERE MASTERID > 103"),
              QStringList{"O'Hara & Sons|100|O'Hara & Sons|ACCOUNT|Trade|1"});
}

// Each case starts from a complete entry and spoils one thing in it, so the message can have one
// cause. Only the missing account name keeps the dialog open; the other failures close it. No case
// may leave a record in MASTER.
TEST_F(SideDialogs, TheAddAccountMessages)
{
    struct Case
    {
        const char *message;
        bool staysOpen;
        std::function<void(SideDialogs &, TFrmAddAccount &)> arrange;
    };
    const Case cases[] = {
        {"Account Name cannot be left empty.", true, [](SideDialogs &, TFrmAddAccount &d) { d.MNAME->clear(); }},
        {"Parent Name cannot be left empty", false, [](SideDialogs &, TFrmAddAccount &d) { d.MPARENT->SetText(""); }},
        {"Invalid Base currency, Unable to create an account", false,
         [this](SideDialogs &, TFrmAddAccount &d) {
             // Currency 99 does not exist. Prepare has already run, so the Currency query is
             // closed and opened again to read the changed base currency.
             docs.Exec("UPDATE CONTROL SET basecurrencyid = 99");
             d.Currency->Close();
             d.Currency->Open();
         }},
        {"Transaction not saved. ", false, [](SideDialogs &, TFrmAddAccount &d) { d.Category->SetText(""); }},
    };
    InstallAccountType(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        m_dialogs.clear();
        // Undoes the base currency 99 left by the third case before the next dialog is prepared.
        docs.Exec("UPDATE CONTROL SET basecurrencyid = 1");
        TFrmAddAccount d;
        PrepareAccount(d);
        ShowDialog(d);
        d.MNAME->setText("Petty");
        d.MPARENT->SetText("Bank");
        d.MPARENT->SetSelectedId(102);
        d.Category->SetText("Trade");
        c.arrange(*this, d);
        d.BtnOk->click();
        ASSERT_EQ(m_dialogs.texts().size(), 1) << m_dialogs.texts().join('|').toStdString();
        EXPECT_TRUE(m_dialogs.texts().first().startsWith(QString::fromLatin1(c.message)));
        EXPECT_EQ(d.isVisible(), c.staysOpen);
        EXPECT_EQ(docs.Rows("SELECT COUNT(*) FROM MASTER WHERE MASTERID > 103"), QStringList{"0"});
    }
    // The validation text follows the prefix.
    EXPECT_GT(m_dialogs.texts().first().size(), QString("Transaction not saved. ").size());

    TFrmAddAccount none;
    EXPECT_THROW(none.Prepare(), Exception) << "no data module";
}

TEST_F(SideDialogs, TheAddAccountActionFiresOnclickOnceTheDialogIsPrepared)
{
    InstallAccountType();
    Script({"{onclick add account}", "clicked := 1"});
    auto *w = new TFRMGenInputForm(new TTDM(m_pdm->DatabaseName));
    ASSERT_TRUE(w->OpenOption("Sales Docket"));
    // Starts at 0 in the evaluator that the script writes to. The timer reads it while the dialog
    // is open, so 1 proves that onclick ran before the dialog was answered, not after it closed.
    w->Manager()->Evaluator().RegisterVariable("clicked", u'n', "0");
    QString seen;
    // Set up before RunEntryAction, which blocks while the dialog is modal. Rejecting the dialog
    // lets the action return; if no such dialog opens, seen stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<TFrmAddAccount *>(QApplication::activeModalWidget())) {
            seen = w->Manager()->Evaluator().GetVariable("clicked");
            d->reject();
        }
    });
    w->RunEntryAction("ADD ACCOUNT", "ASBAddAccount");
    EXPECT_EQ(seen, "1");
}

TEST_F(SideDialogs, TheDraftFileDialogAnswersTheChosenOrTypedName)
{
    for (const char *name : {"weekly", "a new one"}) {
        SCOPED_TRACE(name);
        TfrmFileselection d;
        d.FileNames = {"daily", "weekly"};
        ShowDialog(d);
        EXPECT_EQ(d.cbfilename->count(), 2);
        d.cbfilename->setCurrentText(QString::fromLatin1(name));
        d.btnOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.FileName, name);
    }
}

TEST_F(SideDialogs, PrintFormatsByTypeOptionAndTextModeAndTheRememberedSelection)
{
    // Format 3 is the one with a text layout, and its option of two blanks counts as none. Format
    // 4 has its type in lower case and still belongs to SD. Format 1 alone is stored as selected,
    // which checks it when the list loads.
    const char *formats[] = {
        "(1, 'SD', 'Invoice', NULL, NULL, 'T')",
        "(2, 'SD', 'Invoice O''Neil', 'Counter Sale', '', 'f')",
        "(3, 'SD', 'Dos Slip', '  ', 'TEXT LAYOUT', 'F')",
        "(4, 'sd', 'Branch copy', 'Branch', NULL, 'F')",
        "(5, 'XX', 'Other', NULL, NULL, 'F')",
    };
    for (const char *f : formats)
        docs.Exec(QStringLiteral("INSERT INTO DOCTABLE (DocTableid, DocType, DocName, OptionName, PrintDocFormatText, "
                                 "SaveSelection) VALUES ")
                  + QString::fromLatin1(f));
    auto names = [](TfrmPrintDocSelection &d) {
        QStringList l;
        for (int i = 0; i < d.Clist->count(); ++i)
            l << d.Clist->item(i)->text() + (d.Clist->item(i)->checkState() == Qt::Checked ? "*" : "");
        return l;
    };
    struct Case
    {
        const char *option;
        bool text;
        QStringList listed;
    };
    // A format without an option is listed under each option, one with an option if it matches
    // without regard to case and outer blanks, and a text format needs text mode as well. An empty
    // option does not narrow the list. The last option holds quotes, which must stay part of the
    // value: it matches no format, so just those without an option remain.
    const Case cases[] = {
        {"", false, {"Invoice*", "Invoice O'Neil", "Branch copy"}},
        {"", true, {"Invoice*", "Invoice O'Neil", "Dos Slip", "Branch copy"}},
        {" Counter SALE ", false, {"Invoice*", "Invoice O'Neil"}},
        {"Counter' or '1'='1", true, {"Invoice*", "Dos Slip"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        TfrmPrintDocSelection d(m_pdm->DatabaseName);
        d.OptionName = QString::fromLatin1(c.option);
        d.AllowTextFormats = c.text;
        d.LoadFormats("SD");
        EXPECT_EQ(names(d), c.listed);
        EXPECT_EQ(d.DocTable->RecordCount(), c.listed.size());
    }

    // OK answers the checked names in list order; the same type again keeps the checks; Cancel answers none.
    QStringList selected{"stale"};
    TfrmPrintDocSelection d(m_pdm->DatabaseName);
    d.SelectedFormats = &selected;
    d.LoadFormats("SD");
    d.Clist->item(2)->setCheckState(Qt::Checked);
    ShowDialog(d);
    EXPECT_FALSE(d.Accepted);
    d.cmdOk->click();
    EXPECT_EQ(selected, (QStringList{"Invoice", "Branch copy"}));
    // Invoice is unchecked here but still stored as selected; loading SD again must keep the
    // checks on screen and not read SaveSelection anew.
    d.Clist->item(0)->setCheckState(Qt::Unchecked);
    d.LoadFormats("SD");
    EXPECT_EQ(names(d), (QStringList{"Invoice", "Invoice O'Neil", "Branch copy*"}));
    ShowDialog(d);
    d.btnCancel->click();
    EXPECT_TRUE(selected.isEmpty());

    // One format is checked and taken at activation.
    TfrmPrintDocSelection one(m_pdm->DatabaseName);
    // Other is stored with SaveSelection F, yet it ends up checked as the one format of its type,
    // and Accepted is set without a click on OK. The type xx finds XX.
    one.SelectedFormats = &selected;
    one.LoadFormats("xx");
    ShowDialog(one);
    EXPECT_TRUE(one.Accepted);
    one.cmdOk->click();
    EXPECT_EQ(selected, QStringList{"Other"});
}

TEST_F(SideDialogs, SaveSelectionWritesTheCheckedNamesOnly)
{
    for (const char *f : {"(1, 'SD', 'Invoice', 'T')", "(2, 'SD', 'Invoice O''Neil', 'F')", "(3, 'SD', 'Slip', 'T')",
                          "(4, 'XX', 'Other', 'T')"})
        docs.Exec(QStringLiteral("INSERT INTO DOCTABLE (DocTableid, DocType, DocName, SaveSelection) VALUES ") + QString::fromLatin1(f));
    auto saved = [this] { return docs.Rows("SELECT DocName || '=' || SaveSelection FROM DOCTABLE ORDER BY DocTableid"); };
    TfrmPrintDocSelection d(m_pdm->DatabaseName);
    d.LoadFormats("sd");
    ShowDialog(d);
    // Item 0 is Invoice, 1 is Invoice O'Neil and 2 is Slip. Format 4 belongs to another type and
    // must keep its T through both saves.
    d.Clist->item(0)->setCheckState(Qt::Unchecked);
    d.Clist->item(1)->setCheckState(Qt::Checked);
    d.btnSaveSelection->click();
    EXPECT_EQ(saved(), (QStringList{"Invoice=F", "Invoice O'Neil=T", "Slip=T", "Other=T"}));
    EXPECT_TRUE(d.isVisible());
    // With nothing checked the save must still run and clear the marks.
    for (int i = 0; i < d.Clist->count(); ++i)
        d.Clist->item(i)->setCheckState(Qt::Unchecked);
    d.btnSaveSelection->click();
    EXPECT_EQ(saved(), (QStringList{"Invoice=F", "Invoice O'Neil=F", "Slip=F", "Other=T"}));

    // Without its table the save fails and answers with a message. The list compared holds that
    // message alone, so the two saves before it gave none.
    docs.Exec("DROP TABLE DOCTABLE");
    d.btnSaveSelection->click();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Error while saving the selection."});
}

TEST_F(SideDialogs, TheFiveDialogsRender)
{
    InstallAccountType();
    TfrmSequence sequence(m_pdm->DatabaseName);
    sequence.FieldNames = {"DocNo"};
    sequence.TransId = "SD";
    TfrmCurrency currency(m_pdm->DatabaseName);
    currency.DocumentDate = QDate(2026, 3, 1);
    currency.Prepare();
    TFrmAddAccount account;
    PrepareAccount(account);
    TfrmFileselection file;
    file.FileNames = {"daily"};
    docs.Exec("INSERT INTO DOCTABLE (DocTableid, DocType, DocName) VALUES (1, 'SD', 'Invoice')");
    TfrmPrintDocSelection print(m_pdm->DatabaseName);
    print.LoadFormats("SD");
    // The dialogs live on the stack and the list just points to them. They are waited for until
    // exposed, not active, since a picture needs the window drawn but not focused.
    const std::pair<QWidget *, const char *> dialogs[] = {{&sequence, "SequenceDialog.png"},
                                                          {&currency, "CurrencyDialog.png"},
                                                          {&account, "AddAccountDialog.png"},
                                                          {&file, "DraftFileDialog.png"},
                                                          {&print, "PrintFormatDialog.png"}};
    for (const auto &[dialog, name] : dialogs) {
        SCOPED_TRACE(name);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        SaveAndCheck(dialog, QString::fromLatin1(name));
    }
}
