/*
 * Runs a modal dialog that takes a name, a parent and a category and stores them as a new account.
 * ShowAddAccount calls Prepare, which opens the two pick lists and the base currency and creates
 * the document in DocCall, and then enters the modal loop. OK leads through BtnOkClick to
 * SaveAccount, which puts the entries into the document's store and saves them. SaveAccount
 * depends on the queries and the document made by Prepare, and on the Database pointer set by the
 * caller.
 */
#include "entry/uAddAccount.h"

#include "docstore/uDbCall.h"
#include "docstore/uStoreData.h"
#include "entry/EntryGuard.h"
#include "entry/UFromListEdit.h"
#include "expr/UKorvexEVAL.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TFrmAddAccount::TFrmAddAccount(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmAddAccount"));
    setWindowTitle(QStringLiteral("Add Account"));
    resize(360, 150);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    MNAME = new QLineEdit(this);
    MNAME->setObjectName(QStringLiteral("MNAME"));
    MNAME->installEventFilter(this);
    MPARENT = new TFromListEdit(this);
    MPARENT->setObjectName(QStringLiteral("MPARENT"));
    Category = new TFromListEdit(this);
    Category->setObjectName(QStringLiteral("Category"));
    MPARENT->setMinimumHeight(24);
    Category->setMinimumHeight(24);
    form->addRow(QStringLiteral("Account Name"), MNAME);
    form->addRow(QStringLiteral("Parent Name"), MPARENT);
    form->addRow(QStringLiteral("Category"), Category);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("&OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // BtnOkClick can throw, and an exception must not pass through Qt's signal delivery, hence the
    // wrapper.
    connect(BtnOk, &QPushButton::clicked, this, Guarded([this] { BtnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ScaleFormToSkin(this);
}

// Defined here, where TDbCall is complete; the header just declares it, and unique_ptr needs the
// full type to delete it.
TFrmAddAccount::~TFrmAddAccount() = default;

bool TFrmAddAccount::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MNAME && event->type() == QEvent::FocusOut) {
        // Opening a popup or switching windows does not count as leaving the field. When FocusOut
        // arrives, Qt has already set the new focus widget, so focusWidget tells where the focus
        // is going.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // OK makes the same check itself.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && MNAME->text().trimmed().isEmpty()
            && QApplication::focusWidget() != BtnOk) {
            ShowMessage(QStringLiteral("Account Name cannot be left empty."));
            MNAME->setFocus();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmAddAccount::ShowAddAccount()
{
    Prepare();
    // Calling an empty std::function would throw, so this test is what makes the hook optional.
    if (OnPrepared)
        OnPrepared();
    exec();
}

void TFrmAddAccount::Prepare()
{
    if (!DataModule || DatabaseName.isEmpty())
        throw Exception(QStringLiteral("Database Error"));
    Qparent = TQuery::GetQuery(QStringLiteral("Qparent"), DatabaseName, this);
    // A null CANADD is read as 't', so that group is offered; 'f' and 'F' both become 'f' and are
    // left out.
    Qparent->SetSQL(QStringLiteral("SELECT MASTERID,MNAME FROM MASTER WHERE MSTATUS='g'  and "
                                   "LCASE(IIF(ISNULL(CANADD),'t',CANADD))<>'f' order by LCASE(MNAME)"));
    Qparent->Open();
    MPARENT->SetSearchQuery(Qparent);
    QCategory = TQuery::GetQuery(QStringLiteral("QCategory"), DatabaseName, this);
    QCategory->SetSQL(QStringLiteral("select fromlistvalueid,fromlistvalue FROM FROMLISTVALUES WHERE "
                                     "LCASE(NAME)='category' and LCASE(transtype)='mast'"));
    QCategory->Open();
    Category->SetSearchQuery(QCategory);
    Currency = TQuery::GetQuery(QStringLiteral("Currency"), DatabaseName, this);
    // Without a base currency in CONTROL the comparison finds no row, and SaveAccount then
    // refuses.
    Currency->SetSQL(QStringLiteral("SELECT CURRENCYid,MainCurr,Symbol FROM CURRENCY WHERE CURRENCYID = "
                                    "(SELECT BASECURRENCYID FROM CONTROL)"));
    Currency->Open();
    DocCall = std::make_unique<TDbCall>();
    DocCall->DataModule = DataModule;
    DocCall->DatabaseName = DatabaseName;
    DocCall->SetTransId(QStringLiteral("Mast"));
    DocCall->Evaluator->RegisterVariable(QStringLiteral("recordid"), u'n', QStringLiteral("0"));
    MNAME->setFocus();
}

// Once a name is given, the Close object accepts the dialog on the way out, also when SaveAccount
// throws. The result Accepted therefore does not tell that an account was stored.
void TFrmAddAccount::BtnOkClick()
{
    // An account without a name is refused as leaving the name field refuses it; the dialog stays open.
    if (MNAME->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Account Name cannot be left empty."));
        MNAME->setFocus();
        return;
    }
    // The dialog closes in any case; an error is passed on to the error box.
    struct Close
    {
        TFrmAddAccount *dialog;
        ~Close()
        {
            // DocCall is null if Prepare has not run; SaveAccount then throws, and this destructor
            // still runs.
            if (dialog->DocCall)
                dialog->DocCall->ResetDocument();
            dialog->accept();
        }
    } close{this};
    SaveAccount();
}

void TFrmAddAccount::SaveAccount()
{
    // The checks come before the store is touched, so a refusal leaves no half-filled document.
    if (!Currency || !Currency->Active() || Currency->Eof())
        throw Exception(QStringLiteral("Invalid Base currency, Unable to create an account"));
    if (MPARENT->Text().trimmed().isEmpty())
        throw Exception(QStringLiteral("Parent Name cannot be left empty"));
    if (!DocCall || !Database)
        throw Exception(QStringLiteral("Database Error"));
    TStoreData &store = *DocCall->Store;
    const QString name = MNAME->text().trimmed();
    const QString master = QStringLiteral("MASTER");
    // Each entry goes into row 1 of frame 1 as type 'c'. The parent and the currency are keys and
    // carry an id; the others pass 0.
    auto put = [&](const char *field, const QString &table, const QString &value, double id, bool isKey) {
        store.StoreField(QString::fromLatin1(field), u'c', table, value, QString(), 1, id, 0, 1, 0, isKey);
    };
    put("MPARENT", master, MPARENT->Text().trimmed(), MPARENT->SelectedId(), true);
    put("MNAME", master, name, 0, false);
    put("dispname", master, name, 0, false);
    put("GroupOrAccount", master, QStringLiteral("ACCOUNT"), 0, false);
    put("Category", master, Category->Text().trimmed(), 0, false);
    put("Nativecurrency", master, Currency->FieldByName(QStringLiteral("MainCurr")).AsString(),
        Currency->FieldByName(QStringLiteral("CURRENCYid")).AsFloat(), true);
    put("dbcr", QString(), QStringLiteral("Db"), 0, false);
    put("dbcrNative", QString(), QStringLiteral("Db"), 0, false);
    // Covers both ways to fail: a throw from SaveDocument and a validation text each leave before
    // Commit. The guard ends with SaveAccount, so the rollback comes before Close resets the
    // document.
    TransactionGuard transaction(*Database);
    DocCall->SaveDocument();
    if (!DocCall->ValidationText.isEmpty()) {
        const QString text = DocCall->ValidationText;
        // The guard rolls the transaction back.
        ShowMessage(QStringLiteral("Transaction not saved. ") + text);
        return;
    }
    transaction.Commit();
}

#include "moc_uAddAccount.cpp"
