#pragma once
// The journal voucher's bill-wise matching against the sales invoices' customers: the group structure "Bills" (the
// records that adjust an invoice, on the table BILLS) and, on the voucher, the customer a voucher is for, the group
// map "Bills" over its lines and the tool-bar button "Bills" that opens the match form of the line the cursor is on.
// The form lists the customer's invoices, each the first row of its group with its amount as an open item, and the
// amounts adjusted against it since; a line's credit adjusts them, and what it leaves unadjusted stays open as the
// customer's on account.
#include "demo/DemoDocuments.h"

#include <memory>

inline const QString BillsTransId = QStringLiteral("BILL");

// The group structure "Bills" (folder "Transactions"), saved before the voucher that names it; its buttons and its
// layout come with the demo's other designs.
std::unique_ptr<DemoDesign> BillsDesign();

// The voucher's customer field, its group map and its "Bills" button, added to the journal voucher's design.
void AddBillMatching(DemoDesign &voucher);
