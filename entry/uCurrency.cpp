/*
 * Lets the user pick a currency, a date and a rate, and stores the rate when it is new. Prepare
 * loads the currencies and shows the first one's rate; leaving the currency or date field looks
 * the rate up again through CurrentRate. CurrencyExit brings CurrencyId in step with the name in
 * the combo box, so it has to succeed before the id is used. OK runs CurrencyExit, RecordRate and
 * the callback in that order, and an invalid name or an exception keeps the dialog from closing.
 */
#include "entry/uCurrency.h"

#include "entry/EntryGuard.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <cmath>

namespace {

// Calls work when the field loses the focus to another control of the dialog.
class ExitFilter : public QObject
{
public:
    ExitFilter(QObject *parent, std::function<void()> work) : QObject(parent), m_work(std::move(work)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Opening the combo box's own list or switching to another window also takes the
            // focus, but the user has not left the field then.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                RunGuarded(m_work);
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

// 1.23456 becomes 12345.6, then 12346, then 1.2346. RecordRate can compare rates with == because
// both sides have gone through this rounding.
double Round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

} // namespace

TfrmCurrency::TfrmCurrency(const QString &databaseName, QWidget *parent) : QDialog(parent), m_databaseName(databaseName)
{
    setObjectName(QStringLiteral("TfrmCurrency"));
    setWindowTitle(QStringLiteral("Select Currency"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    CbCurrency = new QComboBox(this);
    CbCurrency->setObjectName(QStringLiteral("CbCurrency"));
    CbCurrency->setEditable(true);
    CbCurrency->setInsertPolicy(QComboBox::NoInsert);
    edDocDate = new QLineEdit(this);
    edDocDate->setObjectName(QStringLiteral("edDocDate"));
    edDocDate->setInputMask(QStringLiteral("99/99/9999;_"));
    erate = new QLineEdit(this);
    erate->setObjectName(QStringLiteral("erate"));
    erate->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), erate));
    form->addRow(QStringLiteral("Currency Name "), CbCurrency);
    form->addRow(QStringLiteral("Date"), edDocDate);
    form->addRow(QStringLiteral("Rate"), erate);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("&OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    connect(BtnOk, &QPushButton::clicked, this, Guarded([this] { BtnOkClick(); }));
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The rate is looked up only for a known name; otherwise the rate field keeps its text.
    CbCurrency->installEventFilter(new ExitFilter(this, [this] {
        if (CurrencyExit())
            ShowRate();
    }));
    edDocDate->installEventFilter(new ExitFilter(this, [this] { ShowRate(); }));
}

void TfrmCurrency::ShowCurrencySelection(const QDate &date)
{
    DocumentDate = date;
    Prepare();
    exec();
}

void TfrmCurrency::Prepare()
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("SELECT CURRENCYID,MAINCURR,SYMBOL,SUBCURR,SUBSYMBOL FROM CURRENCY ORDER BY MAINCURR"));
    q.Open();
    m_currencies.clear();
    CbCurrency->clear();
    for (q.First(); !q.Eof(); q.Next()) {
        m_currencies.append({q.FieldByName(QStringLiteral("CURRENCYID")).AsFloat(),
                             q.FieldByName(QStringLiteral("MAINCURR")).AsString()});
        CbCurrency->addItem(m_currencies.last().name);
    }
    if (!m_currencies.isEmpty()) {
        CbCurrency->setCurrentIndex(0);
        CurrencyId = m_currencies.first().id;
    }
    // The date goes in before ShowRate, which reads both the combo box and this field. An invalid
    // DocumentDate leaves the field empty.
    edDocDate->setText(DocumentDate.isValid() ? DocumentDate.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    ShowRate();
}

QDate TfrmCurrency::EnteredDate() const
{
    // A date that does not parse counts as day 0.
    const QDate d = QDate::fromString(edDocDate->text(), QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? d : QDate(1899, 12, 30);
}

void TfrmCurrency::ShowRate()
{
    erate->setText(QString::number(CurrentRate(), 'f', 4));
}

double TfrmCurrency::CurrentRate()
{
    TQuery q(nullptr, m_databaseName);
    // The name is compared in lower case on both sides. Rows come in order of modification, so
    // Last gives the latest change and not the latest date: a rate for 1 March changed on 10 March
    // wins over one for 5 March changed on 5 March.
    q.SetSQL(QStringLiteral("SELECT CURRID,RATEDT,CURRNAME,EXRATE  FROM CRATE WHERE Lcase(CURRNAME)=:CURNAME AND "
                            "datevalue(RATEDT)<=:RATEDT ORDER BY MODIFIEDON"));
    q.ParamByName(QStringLiteral("CURNAME")).SetAsString(CbCurrency->currentText().toLower());
    q.ParamByName(QStringLiteral("RATEDT")).SetAsDate(EnteredDate());
    q.Open();
    if (q.Eof())
        return 0;
    q.Last();
    return Round4(q.FieldByName(QStringLiteral("EXRATE")).AsFloat());
}

bool TfrmCurrency::CurrencyExit()
{
    const QString typed = CbCurrency->currentText().trimmed();
    // Case and outer blanks are ignored. When no name matches, CurrencyId stays as it was and the
    // focus returns to the box.
    for (const Currency &c : std::as_const(m_currencies))
        if (c.name.trimmed().compare(typed, Qt::CaseInsensitive) == 0) {
            CurrencyId = c.id;
            return true;
        }
    ShowMessage(QStringLiteral("Invalid currency selection"));
    CbCurrency->setFocus();
    return false;
}

void TfrmCurrency::RecordRate()
{
    // The lock is taken before the stored rates are read, so that the search for a duplicate and
    // the append happen under the same lock.
    const RecordId lock = LockRecord(QStringLiteral("CRATE"));
    // Releases the lock on every way out, early returns and exceptions included. It is declared
    // before the transaction guard and so destroyed after it, which holds the lock until the
    // transaction has ended. A lock number of 0 means there is nothing to release.
    struct Unlock
    {
        RecordId no;
        ~Unlock()
        {
            if (no)
                UnlockRecord(no);
        }
    } unlock{lock};
    if (lock == 0)
        throw Exception(QStringLiteral("Unable to lock the table: CRATE"));
    const QString sql = QStringLiteral("SELECT *FROM CRATE where CURRNAME=:CURNAME ORDER BY RATEDT");
    TQuery rates(nullptr, m_databaseName);
    rates.SetSQL(sql);
    rates.ParamByName(QStringLiteral("CURNAME")).SetAsString(CbCurrency->currentText());
    try {
        rates.Open();
    } catch (const Exception &) {
        ShowMessage(QStringLiteral("Invalid sql: ") + sql);
        return;
    }
    const QDate date = EnteredDate();
    const double rate = Round4(erate->text().toDouble());
    // Date and rate must both match for the rate to count as recorded. With 1.2345 stored for the
    // date, an entry of 1.23451 rounds to it and adds nothing, while 1.2346 is added as a further
    // row for that date.
    for (rates.First(); !rates.Eof(); rates.Next())
        if (rates.FieldByName(QStringLiteral("ratedt")).AsDate() == date
            && Round4(rates.FieldByName(QStringLiteral("exrate")).AsFloat()) == rate)
            return;
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("Invalid sql: ") + sql);
    TransactionGuard transaction(*db);
    rates.Append();
    rates.FieldByName(QStringLiteral("crateid")).SetAsFloat(double(GenerateRecordId(QStringLiteral("crate"), 0)));
    rates.FieldByName(QStringLiteral("currid")).SetAsFloat(CurrencyId);
    rates.FieldByName(QStringLiteral("currname")).SetAsString(CbCurrency->currentText());
    rates.FieldByName(QStringLiteral("exrate")).SetAsFloat(rate);
    rates.FieldByName(QStringLiteral("ratedt")).SetAsDate(date);
    // CurrentRate sorts by this time, so it decides which of several rates applies. The local
    // clock is used only when there is no TPDM instance.
    rates.FieldByName(QStringLiteral("modifiedon")).SetAsDateTime(TPDM::Instance() ? TPDM::Instance()->ServerNow() : QDateTime::currentDateTime());
    rates.Post();
    transaction.Commit();
}

void TfrmCurrency::BtnOkClick()
{
    // A name still being typed is resolved first.
    if (!CurrencyExit())
        return;
    // An exception here, such as the one for a refused lock, skips the callback and accept.
    RecordRate();
    if (OnCurrencySelected)
        OnCurrencySelected(CbCurrency->currentText(), erate->text().toDouble(), CurrencyId);
    accept();
}

#include "moc_uCurrency.cpp"
