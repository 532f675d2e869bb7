#pragma once
// The demo company's printed statements and the accounts' statement lines:
// - "Bank Accounts" (folder "Masters", table BANKMASTER): the company's bank account with its two cheque books and
//   the cheque template, and "Payment Advice" (folder "Transactions", table PAYADNH): payments to be made by cheque
//   from a bank account against an account of the tree; both made by the definition writer, a few rows entered
//   through the headless document;
// - "Cheque Writing" (folder "Accounts"): the IView of the payment advices not printed yet, with its "Print &Cheque"
//   button, saved by the query writer; its menu row opens the cheque-writing window;
// - "Customer Statement" (folder "Reports"): an IView of the invoices per customer whose option type is the form
//   report's, and the form report of that name printing one form per customer, saved as the print-format
//   designer saves a form report;
// - the lines of the vertical balance sheet and the vertical profit and loss statement, which the line picker of
//   the vertical marking offers.
// What the company holds already is kept as it is.
#include "demo/DemoDocuments.h"

#include <QString>

#include <memory>
#include <vector>

inline const QString BankAccountsTransId = QStringLiteral("BANK");
inline const QString PaymentAdviceTransId = QStringLiteral("PADV");
// The cheque template the bank account names, in the company's folder.
inline const QString ChequeTemplateFile = QStringLiteral("Cheque.rtf");

// The designs of "Bank Accounts" and "Payment Advice", in the order they must be saved.
std::vector<std::unique_ptr<DemoDesign>> DemoStatementDesigns();

// Whether the company lacks one of these.
bool LacksDemoStatements(const QString &databaseName);

// Makes what the company lacks on an open connection, inside the caller's transaction; the cheque template file is
// written beside the company file when the bank account is made. A failed save raises Exception with the writer's
// messages.
void MakeDemoStatements(const QString &databaseName);
