/*
 * Builds the design of the group structure Bills and fits a voucher's design with the parts that
 * open and fill its match form. BillsDesign returns a new design, while AddBillMatching changes
 * one that already has its frames and its ordinary buttons. The two are tied together by
 * BillsTransId and by field names written as text, so a field renamed in one of them has to be
 * renamed in the other and in the query as well.
 */
#include "demo/DemoBillMatching.h"

namespace {

// One text for the type's description, the name of its group map and the caption of the voucher's
// button.
const QString Bills = QStringLiteral("Bills");

// The open items of the voucher's customer: each of the customer's invoices as the first row of the group of its
// record id, its amount the invoice's total on the side a receipt takes off, and below it the records that adjusted
// it.
const QString OpenInvoices = QStringLiteral(
    "select groupno, grouporder, Amount, T1VchDt, InvoiceNo, BILLSid from ("
    "select m.SINVMAINid as groupno, 1 as grouporder, -(select sum(l.Amount) from SINVLINES l where l.SINVMAINId = "
    "m.SINVMAINid) as Amount, m.InvoiceDate as T1VchDt, m.InvoiceNo as InvoiceNo, 0 as BILLSid from SINVMAIN m "
    "join CUSTOMERS c on c.CUSTOMERSid = m.Customer where c.CustomerName = {Customer} "
    "union all select b.groupno, b.grouporder, b.Amount, b.T1VchDt, m.InvoiceNo, b.BILLSid from BILLS b join "
    "SINVMAIN m on m.SINVMAINid = b.groupno join CUSTOMERS c on c.CUSTOMERSid = m.Customer where b.grouporder > 1 "
    "and c.CustomerName = {Customer}) order by groupno, grouporder");

} // namespace

std::unique_ptr<DemoDesign> BillsDesign()
{
    auto d = std::make_unique<DemoDesign>(BillsTransId, Bills, QString::number(TransactionsFolderId));
    d->GroupStructure = true;
    TDesignerFrame *frame = d->AddFrame(QStringLiteral("Bill"), QStringLiteral("BILLS"), 400);
    const struct
    {
        const char *name, *caption, *type;
        int width, decimals;
    } fields[] = {{"parentdocid", "Document", "Numeric", 15, 0}, {"groupno", "Group", "Numeric", 15, 0},
                  {"grouporder", "Order", "Numeric", 10, 0},     {"T1VchDt", "Date", "Date", 10, 0},
                  {"Customer", "Customer", "Character", 50, 0},  {"Amount", "Amount", "Numeric", 12, 2}};
    // The fields stand in one column, 30 pixels apart: the first at 20, the sixth at 170.
    int top = 20;
    for (const auto &f : fields) {
        d->AddField(frame, QString::fromLatin1(f.name), QString::fromLatin1(f.caption), QString::fromLatin1(f.type), f.width,
                    f.decimals, QRect(130, top, 160, 20));
        top += 30;
    }
    return d;
}

void AddBillMatching(DemoDesign &voucher)
{
    // The first frame has to be the header and the second the grid of lines. On a design without
    // frames value() gives null, which AddField would dereference.
    TDesignerFrame *head = voucher.Frames.value(0);
    TDesignerFrame *lines = voucher.Frames.value(1);
    TDesignerField *customer = voucher.AddField(head, QStringLiteral("Customer"), QStringLiteral("Customer"),
                                                QStringLiteral("Character"), 50, 0, QRect(560, 15, 200, 20));
    customer->ModeOfEntry = QStringLiteral("From Customers");
    customer->SourceTable = QStringLiteral("CUSTOMERS");
    customer->SourceField = QStringLiteral("CustomerName");
    customer->SourceKey = TrueText;

    TDesignerMatchForm *map = voucher.AddGroupMap(Bills, lines);
    map->MATCHTRANSID = BillsTransId;
    map->FRAMENAME = lines;
    map->VALIDATEFIELD = QStringLiteral("Amount");
    map->IDFIELD = QStringLiteral("Customer");
    // The records' date is the voucher's: a field of both.
    map->DATEFIELDNAME = QStringLiteral("T1VchDt");
    map->HEADING1 = QStringLiteral("Bills of {Customer}");
    map->AUTOSHOW = FalseText;
    map->KORVEXQUERY = OpenInvoices;
    // A line's credit adjusts the customer's invoices, dated as the voucher.
    map->SourceFields = {QStringLiteral("T1VchDt"), QStringLiteral("Customer"), QStringLiteral("NCrAmount")};
    // Pairs with SourceFields by position: the third entry puts the line's NCrAmount into the
    // record's Amount.
    map->TargetFields = {QStringLiteral("T1VchDt"), QStringLiteral("Customer"), QStringLiteral("Amount")};
    // The six columns of the query by their aliases, in the order of its select; QueryColumnTypes
    // runs parallel to this list, so a column added here needs its type there. An invoice with
    // lines of 250.00 and 490.00 arrives with Amount -740.00 and BILLSid 0.
    map->QueryColumns = {QStringLiteral("groupno"), QStringLiteral("grouporder"), QStringLiteral("Amount"),
                         QStringLiteral("T1VchDt"), QStringLiteral("InvoiceNo"), QStringLiteral("BILLSid")};
    map->QueryColumnTypes = {QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("D"),
                             QStringLiteral("C"), QStringLiteral("N")};
    // AddOptionButton places the button after those already on the tool bar, so the default
    // buttons must be there first.
    voucher.AddOptionButton(QStringLiteral("btnBills"), Bills, QStringLiteral("Match"));
}
