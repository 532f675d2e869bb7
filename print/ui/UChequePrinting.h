#pragma once
// Cheque writing: the result window of the IView "cheque writing" whose marked rows are printed as cheques of the
// bank account of its first row, on that account's rich-text cheque template, through the graphic print engine.
// Each cheque's payment advice and the cheque book's counter are written in one transaction, the counter moved
// on in SQL only while it still holds the number printed, so two workstations never print the same number.
#include "query/ui/uKorvexQueryMain.h"

#include <utility>

class TFrmChequePrinting : public TfrmKorvexQuery
{
    Q_OBJECT
public:
    explicit TFrmChequePrinting(QWidget *parent = nullptr);

    // The amount in figures from the amount as shown: a zero fraction dropped and "/-" appended, a non-zero
    // fraction kept without "/-", padded on the left with "*" to 12 characters.
    static QString Figures(const QString &shown);
    static QString PadWithStars(const QString &text, int width);
    // The words in two lines: cut after the last blank at or before the line length (the first line keeps it).
    static std::pair<QString, QString> SplitWords(const QString &words, int lineLength);

    void CreateQuery() override;
    void DispatchCommand(QObject *control) override;
    // Prints the marked rows, then runs the IView again.
    void SMPrintchequeClick();
    void PrintCheques();

    // Opens the window on the option's IView; none when its parameters were cancelled.
    static TFrmChequePrinting *Open(const QString &option);

private:
    struct Cheque
    {
        QString date, payee, figures, words1, words2;
        int lineLength = 50;
    };
    struct Bank
    {
        qint64 id = 0;
        qint64 lastNo = 0, endNo = 0, lastNo2 = 0, endNo2 = 0;
        int lineLength = 50;
        QString templatePath;
    };
    Bank OpenBankAccount();
    int ChooseSequence(const Bank &bank);
    // The values of the row's cheque; false, after its message, when the row cannot be printed.
    bool ReadCheque(int row, const Bank &bank, Cheque &cheque);
    void PrintCheque(const Cheque &cheque, const QString &templateText);

    bool m_choosePrinter = true;
};

// The menu option "cheque writing".
void ShowChequeWriting(const QString &option);
