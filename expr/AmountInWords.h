#pragma once
// Amounts in words, as cheques and documents print them: Indian grouping (Hundred, Thousand, Lakh, Crore) or,
// when the company's Millions flag is set, international grouping (Thousand, Million, Billion, Trillion).
// The words keep the blanks of the printed layout: every word is followed by a blank, and " and " before the
// last two digits after a hundreds digit (Indian grouping only) gives two blanks before "and".
// A negative amount is written as the words of its absolute value after "Minus "; a whole part beyond the
// largest group fails with "Amount too large to write in words".
#include <QString>
#include <QStringView>

// The words of a whole number of up to 9 digits in Indian grouping (empty for 0). The " and " before the last
// two digits follows the Millions flag of the current values.
QString NumberToWords(QStringView digits);
// The words of a whole number below 10^15 in international grouping.
QString NumberToWordsIntl(qint64 value);

// "Rupees <words> and Paise <words> only"; empty for an amount that rounds to 0.
QString AmountInWords(double amount);
// "<currency> <words> and <sub-currency> <words> only", with the fraction written to the given number of
// decimals (0 to 9; 0 writes no sub-currency part).
QString CurrencyAmountInWords(double amount, const QString &currency, const QString &subCurrency,
                              bool international, int decimals);
