#pragma once
// The demo's Tool Kit: utilities under "Utilities" that export the sales invoices as a data packet, import a packet,
// import customers from a delimited file in the working folder, repair the account tree and recompute the accounts'
// totals of the journal vouchers. Each utility is saved by the tool kit's utility writer, its menu row added as
// Access Control's "Add Option" > "Utility" adds one; the export and import definitions they name are written with
// bound parameters (no designer writes them). What the company holds already is kept as it is.
#include "demo/DemoDocuments.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// The export definition of the invoices, the delimited-file definition of the customers and its file's name.
inline const QString InvoicesExportDefinition = QStringLiteral("Invoices");
inline const QString CustomersImportDefinition = QStringLiteral("Customers");
inline const QString CustomersImportFile = QStringLiteral("customers.csv");

// The utilities' names as the list and the menu show them.
QStringList DemoToolKitUtilities();

// The accounts' debit and credit totals of the journal vouchers: two fields of the account master, fed by two
// master-detail maps of the voucher's lines that also roll the totals up to the groups.
void AddAccountTotals(std::vector<std::unique_ptr<DemoDesign>> &designs);

// Whether the company lacks a utility, its menu row or a definition it names.
bool LacksDemoToolKit(const QString &databaseName);

// Writes what the company lacks of the tool kit, in the caller's transaction.
void MakeDemoToolKit(const QString &databaseName);
