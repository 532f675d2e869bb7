// Moving between documents of the entry window and removing them: a new document, loading and copying a stored
// one, browsing the stored documents of the type (rebuilding the window for a document of another type), the
// search, copy-from and data-seek dialogs, the title and the document currency, delete, cancel and amendments.
#include "entry/uGenInputForm.h"

#include "docstore/ImageDB.h"
#include "docstore/UApprovalManager.h"
#include "docstore/uMDMap.h"
#include "docstore/uProvideLink.h"
#include "docstore/uStoreData.h"
#include "entry/KorvexEdit.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/UTDM.h"
#include "entry/UTprovidedata.h"
#include "entry/uAmend.h"
#include "entry/uICManager.h"
#include "entry/uSearchDoc.h"
#include "foundation/UPDM.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>

#include <memory>

namespace {

// The record-id column of the main save table.
QString MainIdField(const TStoreData *store)
{
    // The id column is the main table's name with "id" appended, so a main table "sales" gives
    // "salesid". Without a store the name is empty.
    return store ? store->MainTable + QStringLiteral("id") : QString();
}

// The id of the dataset's current row (the row stays current also when the dataset has moved past its end).
double CurrentRowId(TQuery *set, const QString &idField)
{
    // A missing, closed or empty set, or one without the column, answers 0, which the callers read
    // as "no document".
    if (!set || !set->Active() || set->RecordCount() == 0 || !set->HasField(idField))
        return 0;
    return set->FieldByName(idField).AsFloat();
}

// A field control of the screen by name, the spelling of its case aside.
QWidget *ScreenControl(TICManager *manager, QWidget *window, const QString &name)
{
    if (!manager)
        return nullptr;
    if (QWidget *c = manager->FieldControl(name))
        return c;
    // The manager did not know the name as spelled, so the children are compared without case. A
    // widget counts only if the manager answers that same widget for its own name, which passes
    // over widgets that merely share the name. ApplyChosenCurrency, for one, asks for "Currencyid"
    // where the other methods ask for "currencyid".
    for (QWidget *c : window->findChildren<QWidget *>())
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0 && manager->FieldControl(c->objectName()) == c)
            return c;
    return nullptr;
}

// The refusal of removing a generated document, or a stored one its type keeps unchanged; shown, true.
bool RefuseRemoval(const TStoreData &store, const QString &noChange, bool isNew, const QString &generated,
                   const QString &kept)
{
    // noChange is searched for single lower-case letters: 't' blocks documents whose ChildDoc is
    // "T", 'n' blocks stored ones. With "t" and a ChildDoc of "F" neither test applies and the
    // removal may go on.
    if (store.ChildDoc == QLatin1String("T") && noChange.contains(u't')) {
        ShowMessage(generated);
        return true;
    }
    if (!isNew && noChange.contains(u'n')) {
        ShowMessage(kept);
        return true;
    }
    return false;
}

} // namespace

void TFRMGenInputForm::GoNext() { NextRecord(); }
void TFRMGenInputForm::GoPrior() { PriorRecord(); }

// ---------------------------------------------------------------------------------------------------------------
// New, load and copy

void TFRMGenInputForm::NewDocument()
{
    Trace(QStringLiteral("# 1#Preparing for new transaction"));
    AmendmentView = false;
    TemplateName.clear();
    // RecordId is not reset here, so IsNew, not RecordId, tells whether the document on the screen
    // is stored.
    IsNew = true;
    m_gatheredUnsaved = false;
    if (!m_manager || !m_store)
        return;
    // Validation stays off while the fields are emptied and given their defaults, and is on again
    // before the "new" event fires.
    m_manager->SetValidation(false);
    m_store->Clear();
    DropGatheredMasters();
    ClearMatches();
    m_manager->ClearEntry(true);
    m_manager->ClearPictures();
    if (m_transfer)
        m_transfer->ForgetFilledNumbers();
    m_manager->ShowNextNumbers(QString(), true);
    for (QWidget *frame : m_manager->FrameList())
        if (auto *grid = qobject_cast<TKorvexGrid *>(frame))
            grid->ClearCellIds();
    UpdateTitle();
    TKorvexEVAL &eval = m_manager->Evaluator();
    // Scripts read these two from the evaluator, so they are registered again for each document. A
    // new one has "F" and 0; the load methods register the stored values.
    eval.RegisterVariable(QStringLiteral("ChildDoc"), u'c', QStringLiteral("F"));
    eval.RegisterVariable(QStringLiteral("recordid"), u'n', QStringLiteral("0"));
    m_manager->ResetRefreshOnSaveQueries();
    ShowDateDefaults();
    m_manager->FocusFirstField();
    m_manager->SetValidation(true);
    // The event runs before the default currency is set, so a currency or rate it puts into those
    // edits is overwritten when SetDefaultCurrency goes on to fill them.
    m_manager->FireEvent(QStringLiteral("new"), QStringLiteral("onclick"));
    SetDefaultCurrency();
}

void TFRMGenInputForm::ShowDateDefaults()
{
    for (TKorvexEdit *edit : findChildren<TKorvexEdit *>())
        edit->ShowDefaultDate();
}

void TFRMGenInputForm::DropGatheredMasters()
{
    // What a deleted row gathered for the masters belongs to the document shown; another one never takes it.
    if (m_mdmap)
        m_mdmap->ClearTargets();
}

void TFRMGenInputForm::BeginDocumentLoad()
{
    // These resets come before the check for a manager and store, so an earlier amendment view or
    // template name is forgotten even if the load then stops.
    AmendmentView = false;
    TemplateName.clear();
    m_gatheredUnsaved = false;
    if (m_manager && m_store)
        DropGatheredMasters();
}

void TFRMGenInputForm::LoadDocument()
{
    Trace(QStringLiteral("# 1#Loading data"));
    BeginDocumentLoad();
    if (!m_manager || !m_store)
        return;
    // The caller must have set RecordId, and IsNew to false, before this: the load reads the first
    // and leaves the second alone, while UpdateTitle below depends on it.
    m_store->Load(RecordId);
    m_images->Load(RecordId);
    TKorvexEVAL &eval = m_manager->Evaluator();
    eval.RegisterVariable(QStringLiteral("ChildDoc"), u'c', m_store->ChildDoc);
    eval.RegisterVariable(QStringLiteral("recordid"), u'n', QString::number(RecordId, 'f', 0));
    m_transfer->FillControls();
    LoadSubFormIds();
    RefreshMatchData();
    // The currency name is looked up from the value in the currency control, so this must follow
    // FillControls, and the title, which shows the name, must follow this.
    CurrencyName = DocumentCurrencyName();
    UpdateTitle();
    m_manager->FireEvent(QString(), QStringLiteral("afterloaddata"));
    m_manager->FocusFirstField();
}

void TFRMGenInputForm::LoadDocumentAsCopy()
{
    if (!m_manager || !m_store)
        return;
    DropGatheredMasters();
    // The source is loaded under its own id first; only after the controls are filled is the copy
    // cut loose from it. The currency name and title are left to the caller, as CopyFromDocument
    // does.
    m_store->Load(RecordId);
    TKorvexEVAL &eval = m_manager->Evaluator();
    eval.RegisterVariable(QStringLiteral("ChildDoc"), u'c', m_store->ChildDoc);
    eval.RegisterVariable(QStringLiteral("recordid"), u'n', QString::number(RecordId, 'f', 0));
    m_transfer->FillControls();
    LoadSubFormIds();
    // Without record ids the next save stores a new document.
    m_store->ResetRecordIds();
    m_transfer->ForgetFilledNumbers();
    m_manager->ShowNextNumbers(QString(), true);
    m_manager->TouchFirstCells();
    // From here on the document counts as new, so the next UpdateTitle asks the manager for
    // unlocked numbers and drops the [Modification] mark.
    IsNew = true;
    m_manager->FireEvent(QString(), QStringLiteral("afterloaddata"));
}

bool TFRMGenInputForm::LoadDataFromScript(double recordId)
{
    // An id of 0 means no document: the window stays as it is and the answer is false. True says
    // only that a load was run, not that a row was found.
    if (recordId == 0)
        return false;
    RecordId = recordId;
    IsNew = false;
    LoadDocument();
    return true;
}

void TFRMGenInputForm::SetBrowseRecord(TQuery *dataset, double recordId)
{
    RecordId = recordId;
    IsNew = false;
    // FromQuery marks the browse set as handed over by another window. At its end NextRecord then
    // starts no new document after a removal, and MoveAfterRemoval closes the window instead.
    FromQuery = true;
    // Only the pointer is kept, so the dataset must stay alive while this window browses it.
    // Nothing is loaded here; PrepareShownDocument loads the record.
    BrowseSet = dataset;
    BrowseOpen = dataset && dataset->Active();
}

void TFRMGenInputForm::PrepareShownDocument()
{
    // The currency list has its own try block, so a failure there is shown but does not keep the
    // document from loading.
    try {
        LoadCurrencyList();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    // SetDefaultCurrency returns before its own title update when there is no document date field,
    // so for such a new document this call is what sets the title.
    UpdateTitle();
    // A new document gets the company's currency; a stored one (the record a query window handed over) is loaded.
    try {
        if (IsNew)
            SetDefaultCurrency();
        else
            LoadDocument();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

void TFRMGenInputForm::UpdateTitle()
{
    // With the caption "Invoice" and the currency "USD", a stored document reads "Invoice - Amount
    // in USD [Modification]", or "[Cancelled]" at the end if it was cancelled. A new one from
    // template "A" ends in "Using Template A".
    QString title = Caption;
    if (!CurrencyName.isEmpty())
        title += QStringLiteral(" - Amount in ") + CurrencyName;
    if (!IsNew) {
        if (m_store && m_store->IsCancelled)
            title += QStringLiteral(" [Cancelled]");
        else
            title += QStringLiteral(" [Modification]");
    } else if (!TemplateName.isEmpty()) {
        title += QStringLiteral(" Using Template ") + TemplateName;
    }
    SLBTransaction->setText(title);
    // The window system's title (task bar, window switcher) names the document too.
    setWindowTitle(title);
    // The title follows whether the document is stored, and so do its autogenerated numbers: a stored number is
    // the document's key for whoever refers to it, so it is not retyped.
    if (m_manager)
        m_manager->LockStoredNumbers(!IsNew);
}

// ---------------------------------------------------------------------------------------------------------------
// Browsing

void TFRMGenInputForm::OpenBrowseQuery()
{
    if (!m_manager || !m_store)
        return;
    TQuery *set = m_manager->GetNamedQuery(QStringLiteral("QQueryOrder"));
    set->Close();
    BrowseSet = set;
    TQuery *work = TQuery::GetQuery(QStringLiteral("workquery"), m_tdm->DatabaseName(), m_tdm);
    work->Close();
    // A type can bring its own browse statement, stored under the field name "browseorder". The
    // column is compared in lower case, so the parameter is trimmed and lowered to match.
    work->SetSQL(QStringLiteral("select sqltext from inputsql where lcase(transid) = :t and trim(lcase(fieldname)) = 'browseorder'"));
    work->ParamByName(QStringLiteral("t")).SetAsString(TransId.trimmed().toLower());
    work->Open();
    // Both the text and whether a row exists are taken before Close, as the row cannot be read
    // afterwards.
    const QString order = work->Eof() ? QString() : work->FieldByName(QStringLiteral("sqltext")).AsString();
    const bool defined = !work->Eof();
    work->Close();
    if (defined) {
        // A stored statement has to return the main table's id column, because CurrentRowId
        // answers 0 without it and browsing cannot tell the rows apart. Without a transid column
        // SwitchDocumentType keeps the present type.
        set->SetSQL(order);
        m_manager->TypeQueryParams(set);
        m_manager->BindQueryParams(set, QStringLiteral("browseorder"), 1);
    } else {
        // For a main table "sales" with both type columns and no option, this builds, names
        // quoted: select salesid, transid, opttransid from SALES, where lcase(transid) = :tid and
        // the option is null or equals :otid, order by salesid.
        const QString main = m_store->MainTable;
        QString sql = QStringLiteral("Select ") + SqlDialect::quoteIdent(main + QStringLiteral("id"));
        QStringList where;
        if (m_store->HasTransIdColumn) {
            // The type is selected as well as filtered on, since SwitchDocumentType reads it from
            // the current row.
            sql += QStringLiteral(", transid");
            where << QStringLiteral(" lcase(transid) = :tid");
        }
        if (m_store->HasOptTransIdColumn) {
            sql += QStringLiteral(", opttransid");
            // A document saved under no option holds no opttransid: it belongs to the window of no option.
            where << (OptTransId.isEmpty() ? QStringLiteral(" (opttransid is null or lcase(opttransid) = :otid)")
                                           : QStringLiteral(" lcase(opttransid) = :otid"));
        }
        sql += QStringLiteral(" from ") + SqlDialect::quoteIdent(main.toUpper()) + u' ';
        if (!where.isEmpty())
            sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
        // The rows in the order of their ids, which the database would not promise otherwise.
        sql += QStringLiteral(" order by ") + SqlDialect::quoteIdent(main + QStringLiteral("id"));
        set->SetSQL(sql);
        // The parameters are bound under the same conditions that added them to the statement
        // above; the two places must change together. The values are lowered because the statement
        // compares lcase of the columns.
        if (m_store->HasTransIdColumn)
            set->ParamByName(QStringLiteral("tid")).SetAsString(m_store->TransId.toLower());
        if (m_store->HasOptTransIdColumn)
            set->ParamByName(QStringLiteral("otid")).SetAsString(OptTransId.toLower());
    }
    if (!set->Active())
        set->Open();
    BrowseOpen = true;
}

void TFRMGenInputForm::NextRecord()
{
    // Unlike PriorRecord, this never opens a browse query itself: without a set, or with RecordId
    // 0, it does nothing.
    if (!BrowseSet || RecordId == 0 || !m_store)
        return;
    TQuery &set = *BrowseSet;
    if (!set.Active())
        set.Open();
    const QString idField = MainIdField(m_store.get());
    // The set may stand on another row than the document shown, since a data seek changes RecordId
    // without moving it. With rows 3, 5, 7, the set on 3 and document 5 shown, 5 is located and
    // the step leads to 7. If 5 is not in the set, browsing starts at row 3. Eof is tested too
    // because the last row stays current after the end is passed.
    if (CurrentRowId(&set, idField) != RecordId || set.Eof()) {
        if (LocateFloat(set, idField, RecordId))
            set.Next();
        else
            set.First();
    } else {
        set.Next();
    }
    if (set.Eof()) {
        if (!m_movingAfterRemoval) {
            // The document on the screen stays: the person asked for the next one, not for a new one.
            ShowMessage(QStringLiteral("This is the last transaction."));
            // Passing the end left the set at Eof, so it is put back on the row of the document
            // still shown.
            LocateFloat(set, idField, RecordId);
            // Changes the person chose to give up go: the stored document is shown again.
            if (HasUnsavedChanges())
                LoadDocument();
            return;
        }
        // This is reached only after a removal. The window's own browse set ends in an empty new
        // document; for a set handed over by another window, MoveAfterRemoval closes this one.
        if (!FromQuery) {
            RecordId = 0;
            NewDocument();
        }
        return;
    }
    RecordId = CurrentRowId(&set, idField);
    if (RecordId != 0) {
        IsNew = false;
        // The window must be rebuilt for the row's type before loading, because LoadDocument fills
        // the controls of the type the window has now. RecordId is already taken from the row, as
        // the switch reopens the set.
        SwitchDocumentType();
        LoadDocument();
    }
}

void TFRMGenInputForm::PriorRecord()
{
    if (!m_store)
        return;
    const QString idField = MainIdField(m_store.get());
    // A new document has no row of its own, so going back from it means the last stored document
    // of a freshly opened browse query.
    if (IsNew) {
        OpenBrowseQuery();
        BrowseSet->Last();
    } else {
        if (!BrowseSet) {
            OpenBrowseQuery();
            LocateFloat(*BrowseSet, idField, RecordId);
        }
        if (!BrowseSet->Active())
            BrowseSet->Open();
        // Stepping back must start from the document shown, so the set is realigned first if it
        // stands elsewhere.
        if (CurrentRowId(BrowseSet, idField) != RecordId)
            LocateFloat(*BrowseSet, idField, RecordId);
        BrowseSet->Prior();
    }
    // RecordId and IsNew have not been changed yet, so the document on the screen stays as it was.
    if (BrowseSet->Bof()) {
        ShowMessage(QStringLiteral("This is the first transaction."));
        return;
    }
    RecordId = CurrentRowId(BrowseSet, idField);
    IsNew = false;
    SwitchDocumentType();
    LoadDocument();
}

void TFRMGenInputForm::SwitchDocumentType()
{
    if (!BrowseSet || !BrowseSet->Active() || !BrowseSet->HasField(QStringLiteral("transid")) || BrowseSet->RecordCount() == 0)
        return;
    const QString rowType = BrowseSet->FieldByName(QStringLiteral("transid")).AsString();
    // Blanks around the row's type and differences of case do not count, so "sal " in the row and
    // "SAL" in the window need no rebuild.
    if (rowType.trimmed().compare(TransId, Qt::CaseInsensitive) == 0)
        return;
    setUpdatesEnabled(false);
    // The destructor turns painting on again however the method is left, also by the exception for
    // an unknown type below; otherwise the window would stay frozen.
    struct ResumeUpdates
    {
        QWidget *w;
        ~ResumeUpdates() { w->setUpdatesEnabled(true); }
    } resume{this};
    Trace(QStringLiteral("# 1#Switching to document type ") + rowType);
    TransId = rowType;
    // The old type's objects go before InitManager sets up the new ones. After that the tool bar,
    // the definition values, the definition and the match definitions follow in this order, and
    // only then does "onformload" fire.
    FreeDocumentObjects(true);
    // The rebuilt tool bar names its menus and entries as the first build did.
    for (QMenu *menu : findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly)) {
        menu->setObjectName(QString());
        for (QAction *a : menu->actions())
            a->setObjectName(QString());
    }
    InitManager();
    TQuery *def = m_tdm->Query(QStringLiteral("TransDefMaster"));
    def->Close();
    def->SetSQL(QStringLiteral("Select * from TRANSDEFMASTER where LCase(Trim(transid)) = Trim(:pt)"));
    def->ParamByName(QStringLiteral("pt")).SetAsString(TransId.toLower());
    def->Open();
    if (def->Eof())
        throw Exception(QStringLiteral("Unable to find document type ") + TransId);
    const QString description = def->FieldByName(QStringLiteral("transdesc")).AsString();
    // The SubTypeField column is optional in the definition table; where it is absent the value is
    // emptied, so the previous type's value does not linger.
    SubTypeField = def->HasField(QStringLiteral("SubTypeField")) ? def->FieldByName(QStringLiteral("SubTypeField")).AsString()
                                                                 : QString();
    BuildToolBar();
    IsNew = false;
    LoadDefinitionValues();
    m_manager->SetTransId(TransId);
    LoadDefinition();
    LoadMatchDefinitions();
    // Reopening gives up the position in the set. NextRecord and PriorRecord compare the row with
    // RecordId before they step, so browsing finds its place again.
    BrowseSet->Close();
    BrowseSet->Open();
    m_manager->FireEvent(QString(), QStringLiteral("onformload"));
    // A window opened under an option keeps the option's name; any other takes the new type's description.
    if (!m_store->HasOptTransIdColumn || OptTransId.isEmpty())
        Caption = description;
    UpdateTitle();
}

// ---------------------------------------------------------------------------------------------------------------
// Search, copy-from and data seek

namespace {

// Runs the search dialog for the caption over the window's browse set; answers whether it found a document.
bool RunSearch(TFRMGenInputForm *window, const QString &caption)
{
    auto dialog = std::make_unique<TfrmSearchDoc>(window);
    double previous = 0;
    if (window->BrowseSet) {
        // The dialog searches in the window's own browse set and moves its row, so the row it
        // stood on is remembered and located again when nothing is found.
        previous = CurrentRowId(window->BrowseSet, MainIdField(window->Store()));
    } else {
        window->OpenBrowseQuery();
    }
    dialog->BrowseSet = window->BrowseSet;
    dialog->Manager = window->Manager();
    dialog->TransId = window->TransId;
    dialog->setWindowTitle(caption);
    // Where the document's "placeform" calls put this dialog.
    window->PlaceDialog(dialog.get());
    dialog->Execute(caption);
    if (dialog->Found) {
        // The found row is the set's current one. Only RecordId and IsNew are changed here; the
        // caller decides whether to load the document or copy it.
        window->RecordId = CurrentRowId(window->BrowseSet, MainIdField(window->Store()));
        window->IsNew = false;
        return true;
    }
    if (previous != 0 && window->BrowseSet)
        LocateFloat(*window->BrowseSet, MainIdField(window->Store()), previous);
    return false;
}

} // namespace

void TFRMGenInputForm::SearchDocument()
{
    try {
        if (RunSearch(this, m_searchCaption))
            LoadDocument();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

void TFRMGenInputForm::CopyFromDocument()
{
    try {
        if (RunSearch(this, m_searchCaption)) {
            LoadDocumentAsCopy();
            CurrencyName = DocumentCurrencyName();
            UpdateTitle();
        }
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

void TFRMGenInputForm::SearchDocument(const QString &caption)
{
    // The caption is kept, so a later call without one shows the dialog under the same title.
    m_searchCaption = caption;
    SearchDocument();
}

void TFRMGenInputForm::CopyFromDocument(const QString &caption)
{
    m_searchCaption = caption;
    CopyFromDocument();
}

void TFRMGenInputForm::DataSeekDocument(const std::function<void(const std::function<void(double)> &)> &showDialog)
{
    // The flag is cleared first, as showDialog may return without choosing anything. The callback
    // only records the id, so if it is called twice the last id counts, and the load waits until
    // showDialog has returned. The callback must run before that return to have an effect.
    m_seekChosen = false;
    showDialog([this](double id) {
        RecordId = id;
        IsNew = false;
        m_seekChosen = true;
    });
    if (m_seekChosen)
        LoadDocument();
}

// ---------------------------------------------------------------------------------------------------------------
// The document currency

void TFRMGenInputForm::LoadCurrencyList()
{
    CurrencyList.clear();
    TQuery *work = TQuery::GetQuery(QStringLiteral("WorkQuery"), m_tdm->DatabaseName(), m_tdm);
    try {
        work->Close();
        work->SetSQL(QStringLiteral("select currencyid,maincurr from \"currency\" "));
        work->Open();
    } catch (const Exception &) {
        work->Close();
        // Whatever made the query fail, the caller sees this one message in place of the
        // database's own.
        throw Exception(QStringLiteral("Unable to find table : Currency"));
    }
    // Each entry is id, tilde, name, such as "1~USD"; DocumentCurrencyName searches it in either
    // direction. The name is everything after the first tilde.
    for (; !work->Eof(); work->Next())
        CurrencyList << work->FieldByName(QStringLiteral("currencyid")).AsString() + u'~'
                            + work->FieldByName(QStringLiteral("maincurr")).AsString();
    work->Close();
}

void TFRMGenInputForm::SetDefaultCurrency()
{
    // Without a document date field the currency, the rate and the title are all left alone.
    if (DocDateField.isEmpty())
        return;
    TQuery *work = TQuery::GetQuery(QStringLiteral("WorkQuery"), m_tdm->DatabaseName(), m_tdm);
    work->Close();
    work->SetSQL(QStringLiteral("select Basecurrencyid from CONTROL"));
    work->Open();
    // If CONTROL has no row the id is empty, and the currency edit is emptied with it.
    CurrencyId = work->Eof() ? QString() : work->FieldByName(QStringLiteral("Basecurrencyid")).AsString();
    work->Close();
    if (auto *edit = qobject_cast<TKorvexEdit *>(ScreenControl(m_manager, this, QStringLiteral("currencyid"))))
        edit->setText(CurrencyId);
    // The document starts in the base currency, whose rate against itself is 1.
    if (auto *edit = qobject_cast<TKorvexEdit *>(ScreenControl(m_manager, this, QStringLiteral("exchangerate"))))
        edit->setText(QStringLiteral("1"));
    // The name is looked up from the text of the currency control, so this has to follow the
    // filling above.
    CurrencyName = DocumentCurrencyName();
    UpdateTitle();
}

QString TFRMGenInputForm::DocumentCurrencyName()
{
    QWidget *control = ScreenControl(m_manager, this, QStringLiteral("currencyid"));
    if (auto *edit = qobject_cast<TKorvexEdit *>(control)) {
        // Digit-group commas are taken out before the comparison, so "1,001" on the screen finds
        // the entry that begins with "1001~".
        const QString id = edit->text().remove(u',').trimmed();
        // The entry of exactly that id: "1~" must not match "11~".
        for (qsizetype i = CurrencyList.size() - 1; i >= 0; --i)
            if (CurrencyList.at(i).startsWith(id + u'~')) {
                // Besides answering the name, a match updates CurrencyId. An id not in the list
                // gives an empty name, which leaves the currency out of the title, and CurrencyId
                // keeps its value.
                CurrencyId = id;
                return CurrencyList.at(i).section(u'~', 1);
            }
        return QString();
    }
    if (auto *list = qobject_cast<TFromListEdit *>(control)) {
        // This kind of control shows the name, so the lookup runs the other way: "USD" finds
        // "1~USD" and sets CurrencyId to "1". The name is answered even if the list lacks it.
        const QString name = list->Text();
        for (qsizetype i = CurrencyList.size() - 1; i >= 0; --i)
            if (CurrencyList.at(i).section(u'~', 1) == name) {
                CurrencyId = CurrencyList.at(i).section(u'~', 0, 0);
                break;
            }
        return name;
    }
    return QString();
}

void TFRMGenInputForm::ApplyChosenCurrency(const QString &name, double rate, const QString &id)
{
    // A stored document keeps the currency it was saved with; a choice counts only for a new one.
    if (!IsNew)
        return;
    if (auto *edit = qobject_cast<TKorvexEdit *>(ScreenControl(m_manager, this, QStringLiteral("Currencyid"))))
        edit->setText(id);
    // Fifteen significant digits keep a rate such as 0.1 readable as "0.1", without the trailing
    // digits of its binary form.
    if (auto *edit = qobject_cast<TKorvexEdit *>(ScreenControl(m_manager, this, QStringLiteral("exchangerate"))))
        edit->setText(QString::number(rate, 'g', 15));
    ExchangeRate = rate;
    CurrencyId = id;
    CurrencyName = name;
    UpdateTitle();
}

// ---------------------------------------------------------------------------------------------------------------
// Delete and cancel

void TFRMGenInputForm::ApplyEventStatus(const QString &event)
{
    m_manager->FireEvent(QString(), event);
    // The script answers in a variable named after the event, such as "afterdeletestatus". Empty,
    // "t" or "T" lets the removal go on; "_Done" shows "Done" and goes on; other text is thrown as
    // an error, which makes RemoveInTransaction give up the whole removal.
    const QString status = m_manager->Evaluator().GetVariable(event + QStringLiteral("status"));
    if (status.startsWith(u'_'))
        ShowMessage(status.mid(1));
    else if (!status.isEmpty() && status.toLower() != QLatin1String("t"))
        throw EDatabaseError(status);
}

bool TFRMGenInputForm::CollectForRemoval()
{
    // The store takes the values on the screen, which the delete-control check and the reversals read; the
    // field checks of a save do not apply.
    m_transfer->ValidateOnSave = false;
    try {
        m_transfer->CollectControls();
    } catch (const Exception &e) {
        // Checking is switched on again on this path as well as after success, or the next save
        // would skip its field checks.
        m_transfer->ValidateOnSave = true;
        ShowMessage(e.Message());
        return false;
    }
    m_transfer->ValidateOnSave = true;
    return true;
}

bool TFRMGenInputForm::RemoveInTransaction(const std::function<void()> &storePart, const QString &event,
                                           const std::function<void()> &last)
{
    m_removalError.clear();
    TDatabase *db = TDatabase::Find(m_tdm->DatabaseName());
    if (!db)
        return false;
    try {
        // The order matters: the store's part, then the masters, then the event, which can still
        // refuse, then the last step, then the commit. An Exception from one of them skips the
        // commit, so the database keeps the document.
        TransactionGuard transaction(*db);
        storePart();
        if (m_store->MDMap)
            m_store->MDMap->UpdateMasters();
        ApplyEventStatus(event);
        if (last)
            last();
        transaction.Commit();
        return true;
    } catch (const Exception &e) {
        // The totals gathered for the masters belong to the failed removal, and would otherwise be
        // there for a later update to apply.
        if (m_store->MDMap)
            m_store->MDMap->ClearTargets();
        // The store's open tables hold what the rolled-back statements did; they are read again when needed.
        m_store->CloseTables();
        // The message is kept rather than shown, so the caller can first bring the screen back in
        // order.
        m_removalError = e.Message();
        return false;
    }
}

TProvideLink *TFRMGenInputForm::LinkPoster()
{
    return m_links.get();
}

void TFRMGenInputForm::RemoveLinkedDocuments(bool cancel)
{
    TProvideLink *links = LinkPoster();
    if (!links || links->Targets.empty())
        return;
    // The flag is raised for this one call and lowered before the result is tested, so the throw
    // below does not leave it set.
    links->CancelTargets = cancel;
    const bool removed = links->UnpostLinks(RecordId);
    links->CancelTargets = false;
    // The throw happens inside RemoveInTransaction, so a link that cannot be undone also undoes
    // the document's own removal.
    if (!removed)
        throw EDatabaseError(QStringLiteral("Unable to delete link transaction"));
}

bool TFRMGenInputForm::DecideRemoval()
{
    // The window's own manager: it reads the operations the document was granted, which the removal of its
    // linked documents and group maps then takes back.
    try {
        if (m_approvals) {
            // The mode has to be set before ProcessSave. This runs before RemoveInTransaction
            // starts its transaction, and an exception here stops the removal before the store is
            // touched.
            m_approvals->Mode = 5;
            m_approvals->ProcessSave();
        }
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return false;
    }
    return true;
}

void TFRMGenInputForm::DeleteDocument()
{
    if (!m_store)
        return;
    if (m_store->IsCancelled) {
        ShowMessage(QStringLiteral("Can not Delete the Cancelled Document"));
        return;
    }
    if (RefuseRemoval(*m_store, NoChange, IsNew, QStringLiteral("This is a generated transaction. Cannot delete"),
                      QStringLiteral("This transaction cannot be deleted.")))
        return;
    // A new document has nothing stored: RecordId may still name the document shown before, which stays.
    if (IsNew)
        return;
    // The approvals come after the refusals, so they are not processed for a document that may not
    // be deleted anyway.
    if (!DecideRemoval())
        return;
    DeleteStoredDocument();
    Trace(QStringLiteral("#level=1#"));
}

bool TFRMGenInputForm::DeleteStoredDocument()
{
    if (!m_store || IsNew)
        return false;
    Trace(QStringLiteral("# 1#Deleting transaction"));
    Trace(QStringLiteral("# 2#Validating"));
    if (!CollectForRemoval())
        return false;
    // The check comes after CollectForRemoval because it reads the values just collected, and
    // before the question, so nobody confirms a delete that is then refused.
    const QString refusal = m_store->CheckDeleteAllowed();
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return false;
    }
    if (MessageDlg(QStringLiteral("Deleted entries cannot be recovered proceed ?"), TMsgDlgType::mtWarning, mbYes | mbNo) != mrYes)
        return false;
    // Cancelling has already removed the matches of a cancelled document, so they are not removed
    // a second time. The state is read before Delete works on the store.
    const bool cancelled = m_store->IsCancelled;
    const bool deleted = RemoveInTransaction(
        [this, cancelled] {
            m_store->Delete(RecordId);
            if (!cancelled)
                RemoveMatches();
            RemoveLinkedDocuments(false);
        },
        QStringLiteral("afterdelete"), [this] { m_images->Delete(RecordId); });
    Trace(QStringLiteral("#level=1#"));
    if (!deleted) {
        try {
            // The rollback left the document stored while the store's tables were closed, so it is
            // read again to make screen and store agree.
            LoadDocument();
        } catch (const Exception &) {
            // The delete's own message, shown next, says what went wrong.
        }
        ShowMessage(m_removalError);
        return false;
    }
    DocumentChanged = true;
    // With no browse set there is no neighbour to show, and true asks for an empty document in
    // place of the deleted one.
    MoveAfterRemoval(true);
    return true;
}

void TFRMGenInputForm::CancelDocument()
{
    if (!m_store)
        return;
    if (RefuseRemoval(*m_store, NoChange, IsNew, QStringLiteral("This is a generated transaction. Cannot cancel"),
                      QStringLiteral("This transaction cannot be cancelled.")))
        return;
    if (!IsNew && !DecideRemoval())
        return;
    if (MessageDlg(QStringLiteral("Cancelled entries cannot be recovered proceed ?"), TMsgDlgType::mtWarning, mbYes | mbNo) == mrYes)
        CancelStoredDocument();
}

bool TFRMGenInputForm::CancelStoredDocument()
{
    if (!m_store || IsNew)
        return false;
    if (m_store->IsCancelled) {
        ShowMessage(QStringLiteral("Can not cancel the Cancelled Document"));
        return false;
    }
    Trace(QStringLiteral("# 1#Cancelling transaction"));
    Trace(QStringLiteral("# 2#Validating"));
    if (!CollectForRemoval())
        return false;
    if (!RemoveInTransaction(
            [this] {
                // The document itself stays stored as cancelled, so unlike a delete its images are
                // left alone, and the linked documents are undone with CancelTargets set.
                m_store->Cancel();
                RemoveMatches();
                RemoveLinkedDocuments(true);
            },
            QStringLiteral("aftercancel"), {})) {
        Trace(QStringLiteral("#level=1#"));
        ShowMessage(m_removalError);
        return false;
    }
    DocumentChanged = true;
    // Set only once the transaction has been committed, so a failed cancel does not show as
    // [Cancelled].
    m_store->IsCancelled = true;
    UpdateTitle();
    Trace(QStringLiteral("#level=1#"));
    // False keeps the cancelled document on the screen when there is no browse set, since it can
    // still be viewed.
    MoveAfterRemoval(false);
    return true;
}

void TFRMGenInputForm::MoveAfterRemoval(bool newWhenNoBrowseSet)
{
    const bool hadBrowseSet = BrowseSet != nullptr;
    {
        // The flag tells NextRecord that the shown document is gone, so the end of the set brings
        // no "last transaction" message. It is restored when the block ends, also on an exception.
        const QScopedValueRollback<bool> moving(m_movingAfterRemoval, true);
        NextRecord();
    }
    if (!hadBrowseSet || !BrowseSet) {
        if (newWhenNoBrowseSet)
            NewDocument();
        return;
    }
    if (BrowseSet->Eof() && FromQuery) {
        close();
        return;
    }
    // The browse set read again without the removed row, on the row it stood on.
    const double id = CurrentRowId(BrowseSet, MainIdField(m_store.get()));
    // With rows 3, 5, 7 and 5 removed, NextRecord has moved to 7; reading again gives 3 and 7, and
    // the set is put back on 7.
    BrowseSet->Close();
    BrowseSet->Open();
    LocateFloat(*BrowseSet, MainIdField(m_store.get()), id);
}

// ---------------------------------------------------------------------------------------------------------------
// Amendments

void TFRMGenInputForm::ViewAmendment()
{
    if (!m_store || !m_manager)
        return;
    auto viewer = std::make_unique<TfrmAmend>(this);
    viewer->Manager = m_manager;
    viewer->RecordId = RecordId;
    viewer->TransId = TransId;
    viewer->Store = m_store.get();
    try {
        viewer->exec();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    // Remembered after the dialog closes, because DeleteAmendment refuses to work while an older
    // amendment is on the screen. Loading or starting a document clears it.
    AmendmentView = viewer->AmendmentShown;
}

void TFRMGenInputForm::DeleteAmendment()
{
    if (AmendmentView) {
        ShowMessage(QStringLiteral("Deleting amendment is not Allowed"));
        return;
    }
    if (!m_store || !m_manager || IsNew)
        return;
    m_manager->FireEvent(QStringLiteral("delete amendment"), QStringLiteral("onclick"));
    if (m_approvals)
        m_approvals->Mode = 4;
    // This viewer is not shown. It exists for the length of the save below, so that
    // RemoveLastAmendment can use it; the pointer and DeleteAmendmentFlag are set and cleared
    // together around that save.
    m_amendViewer = new TfrmAmend(this);
    m_amendViewer->Manager = m_manager;
    m_amendViewer->RecordId = RecordId;
    m_amendViewer->TransId = TransId;
    m_amendViewer->Store = m_store.get();
    DeleteAmendmentFlag = true;
    // Undoing a modification writes no history of its own.
    m_store->NoHistory = true;
    SaveCurrentDocument();
    // The store is tested again after the save, as is the manager below, since neither is taken
    // for granted once the save has run.
    if (m_store)
        m_store->NoHistory = false;
    delete m_amendViewer;
    m_amendViewer = nullptr;
    DeleteAmendmentFlag = false;
    if (!m_manager)
        return;
    // Frames are counted from 1 here, so three frames are refreshed as 1, 2 and 3.
    for (int frame = 1; frame <= m_manager->FrameList().size(); ++frame)
        m_manager->EvalRefreshFrame(frame);
}

void TFRMGenInputForm::RemoveLastAmendment()
{
    // Outside DeleteAmendment the flag is false and the viewer null, so a call during an ordinary
    // save does nothing.
    if (DeleteAmendmentFlag && m_amendViewer)
        m_amendViewer->DeleteLastAmendment();
}
