#pragma once
// TfrmCurrency: the document's currency and exchange rate. The rate shown is the one last modified among the
// rates of the currency dated on or before the date; OK records a rate not yet recorded for that currency and
// date in CRATE (under the "CRATE" record lock) and hands name, rate and currency id to OnCurrencySelected.
#include <QDate>
#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmCurrency : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCurrency(const QString &databaseName, QWidget *parent = nullptr);

    QDate DocumentDate;
    double CurrencyId = 0;
    std::function<void(const QString &currency, double rate, double currencyId)> OnCurrencySelected;

    // Sets the date, fills the dialog and shows it modally.
    void ShowCurrencySelection(const QDate &date);
    // Fills the currency list, the date and the rate (what showing does).
    void Prepare();
    // The rate of the chosen currency at the date in the date field, rounded to 4 decimals; 0 when none.
    double CurrentRate();
    // Looks the typed or chosen name up; false after "Invalid currency selection".
    bool CurrencyExit();
    // Adds the rate to CRATE unless the currency has it already for the date.
    void RecordRate();
    void BtnOkClick();

    QComboBox *CbCurrency;
    QLineEdit *edDocDate;
    QLineEdit *erate;
    QPushButton *BtnOk, *BtnCancel;

private:
    QDate EnteredDate() const;
    void ShowRate();

    struct Currency
    {
        double id;
        QString name;
    };
    QString m_databaseName;
    QList<Currency> m_currencies;
};
