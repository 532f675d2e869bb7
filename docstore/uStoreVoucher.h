#pragma once
// The store of vouchers: the generic store that also writes the contra account of every voucher line. A line of
// the table trans2 takes cmid from the header's credit-side master (T1HiCrMid) when its PORM is "1", else from
// the debit-side master (T1HiDbMid).
#include "docstore/uStoreData.h"

class TStoreVoucher : public TStoreData
{
public:
    void BeginRow(int index) override;
};
