/*
 * Lets the generic store prepare the row, then, for lines of trans2, sets cmid on the same table
 * as a whole-number id; a missing field stops the line with an error.
 */
#include "docstore/uStoreVoucher.h"

#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <cmath>

void TStoreVoucher::BeginRow(int index)
{
    TStoreData::BeginRow(index);
    if (CurrentTable.toLower() != u"trans2")
        return;
    const int row = Fields[size_t(index)]->Row;
    const int porm = IndexOfField(QStringLiteral("porm"), row);
    if (porm < 0)
        throw EDatabaseError(QStringLiteral("Field PORM not found"));
    // Both master fields are looked up in row 1, while PORM comes from the line's own row.
    const int debit = IndexOfField(QStringLiteral("T1HiDbMid"), 1);
    if (debit < 0)
        throw EDatabaseError(QStringLiteral("Field T1HiDbMid not found"));
    const int credit = IndexOfField(QStringLiteral("T1HiCrMid"), 1);
    if (credit < 0)
        throw EDatabaseError(QStringLiteral("Field T1HiCrMid not found"));
    const TFieldRec &contra = *Fields[size_t(Fields[size_t(porm)]->Value.trimmed() == u"1" ? credit : debit)];
    // A master field chosen from its table holds the master's id beside its name.
    const double id = contra.IsKey ? contra.IdValue : QString(contra.Value).remove(u',').trimmed().toDouble();
    // Typed text loses its commas first, so 1,204 gives 1204.
    m_table->FieldByName(QStringLiteral("cmid")).SetValue(qint64(std::llround(id)));
}
