#pragma once
// A journal voucher of the demo typed into its window's account grid by keys, as a person types one.
#include "accounting/tests/VoucherGridKeys.h"

// Line 1 debits the account with the amount, line 2 credits the other account, whose amount the window offers as
// the balance (the offered text goes to *offered before the cell is left).
inline void TypeTwoLineVoucher(TfrmVoucher *w, const QString &debit, const QString &amount, const QString &credit,
                               QString *offered = nullptr)
{
    using namespace VoucherGrid;
    ClickCell(w, "DbCr", 1);
    Keys(w, QStringLiteral("d"));
    Keys(w, debit);
    Key(w, Qt::Key_Tab);
    Keys(w, amount);
    Key(w, Qt::Key_Tab);
    Keys(w, QStringLiteral("2"));
    Key(w, Qt::Key_Tab);
    Keys(w, QStringLiteral("C"));
    Keys(w, credit);
    Key(w, Qt::Key_Tab);
    if (offered)
        *offered = Cell(w, "NCrAmount", 2);
    Key(w, Qt::Key_Tab);
    Keys(w, QStringLiteral("1"));
    Key(w, Qt::Key_Tab);
}
