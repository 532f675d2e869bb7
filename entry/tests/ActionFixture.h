/*
 * Stands in for the entry window's operations with overrides that append a text to a list, so that
 * a test can see which operation was reached, with which arguments and in which order, without it
 * being carried out. Saving can be passed on to the real window, and the answer of the approval
 * step is set by a flag. The fixture builds an installation and a TPDM of its own, writes scripts
 * and tool-bar rows straight to the database and opens the window on it. Process-wide state is
 * restored or reset after the test, so the next one starts from the same point.
 */
#pragma once
// An entry window of the fixture document "SD" whose operations of other parts record what ran, with the
// value of the variable "clicked" at that moment: each "onclick" block of the test's script sets it to its
// caption, so a record shows whether the "onclick" event ran before the operation.
#include "entry/tests/EntryFixture.h"

#include "entry/EntryHooks.h"
#include "entry/UTDM.h"
#include "entry/uGenInputForm.h"
#include "entry/uICManager.h"
#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QApplication>

class RecordingWindow : public TFRMGenInputForm
{
public:
    using TFRMGenInputForm::TFRMGenInputForm;

    QStringList ran;
    // When false, a save is recorded and reported as successful without anything being stored; set
    // it when the test needs the stored document.
    bool realSave = false;
    // The answer ProcessApproval returns after recording, so a test can take either branch of its
    // caller.
    bool levels = false;

    // The variable is read at the moment of the call. If the block for "Next" sets clicked to
    // "Next" first, the record is "GoNext/Next"; had the operation run first, the part after the
    // slash would be the earlier value.
    void Record(const QString &what) { ran << what + u'/' + Manager()->Evaluator().GetVariable(QStringLiteral("clicked")); }

    void NewDocument() override { Record("NewDocument"); }
    void GoNext() override { Record("GoNext"); }
    void GoPrior() override { Record("GoPrior"); }
    void DeleteDocument() override { Record("DeleteDocument"); }
    void CancelDocument() override { Record("CancelDocument"); }
    void CloseWindow() override { Record("CloseWindow"); }
    void PrintCurrentDocument() override { Record("Print:" + PrintMode); }
    void ShowSequences() override { Record("ShowSequences"); }
    void ShowMatchForm() override { Record("ShowMatchForm"); }
    // The argument is dropped, so both overloads leave the same record and a test cannot tell them
    // apart.
    void ShowMatchForm(const QString &) override { Record("ShowMatchForm"); }
    void SearchDocument() override { Record("SearchDocument"); }
    void CopyFromDocument() override { Record("CopyFromDocument"); }
    bool SaveCurrentDocument() override
    {
        Record("Save");
        return realSave ? TFRMGenInputForm::SaveCurrentDocument() : true;
    }
    void ShowFillGridAction(const QString &caption, int mode) override { Record("FillGrid:" + caption + ':' + QString::number(mode)); }
    bool ProcessApproval(int operation) override
    {
        Record("Approval:" + QString::number(operation));
        return levels;
    }
    void RunSubFormAction(const QString &caption) override { Record("SubForm:" + caption); }
    void ShowDynamicFrame(const QString &caption) override { Record("DynamicFrame:" + caption); }
    void BulkPostAction(const QString &caption) override { Record("BulkPost:" + caption); }
    void ShowDataSeek(const QString &caption) override { Record("DataSeek:" + caption); }
    void ViewAmendment() override { Record("ViewAmendment"); }
    void DeleteAmendment() override { Record("DeleteAmendment"); }
    void ShowTemplateList() override { Record("ShowTemplateList"); }
    void DefineEntryTemplate() override { Record("DefineEntryTemplate"); }
    void SaveDraft() override { Record("SaveDraft"); }
    void LoadDraft() override { Record("LoadDraft"); }
    void EditPrintSettings() override { Record("EditPrintSettings"); }
    void ShowHistory(const QString &, const QString &table, double id) override
    {
        // QString::number writes a double with six significant digits: id 42 gives "42", but
        // 1234567 gives "1.23457e+06". Keep test ids short so that the expected text stays plain.
        Record("ShowHistory:" + table + ':' + QString::number(id));
    }
    void ShowAddAccount() override { Record("AddAccount"); }
    void SetCurrency() override { Record("SetCurrency"); }
    void MatchInsertRow(int frame, int row) override { Record(QStringLiteral("MatchInsert:%1:%2").arg(frame).arg(row)); }
    void MatchDeleteRow(int frame, int row) override { Record(QStringLiteral("MatchDelete:%1:%2").arg(frame).arg(row)); }
};

class ActionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the steps that follow, so that a message shown by one of them already
        // goes to m_dialogs.
        m_dialogs.installAsService();
        docs.Install();
        // Taken before the test's own TPDM connects, so that TearDown can put back the values that
        // held before the test.
        m_saved = Current();
        m_pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("EntryActionsPDM"));
        TPDM::SetInstance(m_pdm.get());
        ASSERT_TRUE(m_pdm->Connect(QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))));
        ASSERT_TRUE(RegisterConnection());
        m_pdm->UserName = QStringLiteral("ann");
        m_pdm->UserCategory = QStringLiteral("Sales");
    }

    // GoogleTest runs this even when an ASSERT in SetUp has failed, so it must cope with a TPDM
    // that is missing or not connected.
    void TearDown() override
    {
        // Windows go first, while the TPDM whose database they were opened on still exists.
        DeleteTopLevelWindows();
        OpenWindows::Instance().Clear();
        EntryHooks::Instance() = {};
        ConnectionLimits() = TConnectionLimits();
        if (m_pdm && m_pdm->KorvexDB.Connected())
            ReleaseConnection();
        // The instance pointer is cleared before the object is destroyed, so it never points at a
        // deleted TPDM.
        TPDM::SetInstance(nullptr);
        m_pdm.reset();
        SetCurrent(m_saved);
    }

    // The document's script, lines joined with line ends.
    void Script(const QStringList &lines)
    {
        // COALESCE makes a NULL QUERYMASTERID count as 0, so such rows are deleted too; rows with
        // 12345678 stay. The row inserted below has 0, so a second call replaces the script of the
        // first.
        docs.Exec("DELETE FROM EXPRSET WHERE TRANSID = 'SD' AND COALESCE(QUERYMASTERID, 0) <> 12345678");
        docs.Exec("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) VALUES (78, 'SD', :e, 0)",
                  {{"e", lines.join(QStringLiteral("\r\n"))}});
    }

    // A tool-bar row under the document's function row (its tree order after the row's own), or under a button.
    void AddToolRow(int id, const QString &caption, const QString &optionType, const QString &order, int parentId = 0)
    {
        // Both branches copy TreeOrder from the function row, also for a row under a button. With
        // function row "01" and order "02" the result is "0102"; a child of that button needs
        // order "0201" to sort after it as "010201". If no function row exists, the SELECT is
        // empty and nothing is inserted, without an error.
        if (parentId == 0)
            docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                      "SELECT :id, KorvexFunctionsId, :c, :t, TreeOrder || :o, 'SD' FROM KORVEXFUNCTIONS "
                      "WHERE Transid = 'SD' AND NodeType = 'E'",
                      {{"id", id}, {"c", caption}, {"t", optionType}, {"o", order}});
        else
            docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                      "SELECT :id, :p, :c, :t, TreeOrder || :o, 'SD' FROM KORVEXFUNCTIONS "
                      "WHERE Transid = 'SD' AND NodeType = 'E'",
                      {{"id", id}, {"p", parentId}, {"c", caption}, {"t", optionType}, {"o", order}});
    }

    // Returns nullptr when the option does not open, so callers check the result. Pass false for
    // show when the test needs neither focus nor an active window.
    RecordingWindow *Open(bool show = true)
    {
        auto *w = new RecordingWindow(new TTDM(m_pdm->DatabaseName));
        if (!w->OpenOption(QStringLiteral("Sales Docket"))) {
            delete w;
            return nullptr;
        }
        if (show) {
            w->show();
            w->activateWindow();
            // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be
            // used in a function that returns a pointer. Key and focus events need the active
            // window, hence the wait.
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        }
        return w;
    }

    // Members are destroyed in reverse order, so the installation outlives the TPDM that is
    // connected to its company file.
    DocumentTypeFixture docs;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
};
