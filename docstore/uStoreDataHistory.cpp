// The store's history: the rows of a document type's history table, and the as-loaded mark that refuses a save
// over a document another saver changed since it was loaded.
#include "docstore/uStoreData.h"

#include "docstore/uStoreDataParts.h"
#include "foundation/UPDM.h"
#include "platform/Clock.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <cmath>
#include <utility>

using namespace StoreDataParts;

// ---------------------------------------------------------------------------------------------------------------
// History

int TStoreData::MaxModNo(double recordId)
{
    // A query of its own: sharing the history insert's would prepare both texts again at every save.
    TQuery *q = WorkQuery(QStringLiteral("sd_historymodno"));
    // The table name is the document type followed by HISTORY, as in WriteHistory, which adds 1 to
    // the result: a highest modno of 4 makes the next save's rows carry 5.
    q->SetSQL(QStringLiteral("select max(modno) as cnt from ") + SqlDialect::quoteIdent(TransId.toUpper() + QStringLiteral("HISTORY"))
              + QStringLiteral(" where recordid=:r"));
    q->ParamByName(QStringLiteral("r")).SetValue(qint64(std::llround(recordId)));
    q->Open();
    const int m = q->Eof() ? 0 : int(q->Fields(0).AsInteger());
    q->Close();
    return m;
}

// Gives the document's current mark. An empty result means the record's row is gone, which is kept
// apart from a mark of 0, so CheckAsLoaded can refuse a deleted document too.
std::optional<qint64> TStoreData::ReadMark(double recordId)
{
    TQuery *q = WorkQuery(QStringLiteral("sd_mark"));
    q->SetSQL(QStringLiteral("select * from ") + TableText(MainTable) + QStringLiteral(" where ")
              + SqlDialect::quoteIdent(MainTable.toUpper() + QStringLiteral("id")) + QStringLiteral(" = :r"));
    q->ParamByName(QStringLiteral("r")).SetValue(qint64(std::llround(recordId)));
    q->Open();
    if (q->Eof()) {
        q->Close();
        return std::nullopt;
    }
    // The select takes all columns, so a table without the mark column still answers and the lack
    // shows here. Naming the column in the text would make the statement fail instead.
    const bool counted = q->HasField(MarkColumn());
    const qint64 mark = counted ? q->FieldByName(MarkColumn()).AsInteger() : 0;
    q->Close();
    if (counted)
        return mark;
    // Without the column, the highest modno in the history stands in for the counter. With
    // neither, the mark is a constant 0, and only the loss of the row makes a difference to
    // CheckAsLoaded.
    return m_historyOpen && !NoHistory ? MaxModNo(recordId) : 0;
}

// Reads the mark again and compares it with the one Load kept. If the document was loaded at mark
// 3 and another save has moved it to 4, this save is refused.
void TStoreData::CheckAsLoaded()
{
    // Load sets MarkRecordId only when it found data and could read a mark, so 0 means there is
    // nothing to compare.
    if (MarkRecordId == 0)
        return;
    Trace(QStringLiteral("# 2#Checking the stored document is as loaded"));
    const std::optional<qint64> mark = ReadMark(MarkRecordId);
    if (!mark || *mark != LoadedMark)
        Raise(ChangedElsewhereText());
}

// Moves the saved document's mark on and keeps the new value as pending. LoadedMark is left as it
// is here.
void TStoreData::AdvanceMark(double recordId)
{
    if (recordId == 0 || MainTable.isEmpty())
        return;
    // The exchange clears the inserted id whether or not it matches, so an id left by one insert
    // cannot be taken for that of a later record.
    if (recordId == std::exchange(m_markInsertedId, 0)) {
        // Appended by this save with its mark 1 (AppendRecord): no other write of the save touches the row.
        m_markPending = true;
        m_pendingMarkRecordId = recordId;
        m_pendingMark = 1;
        return;
    }
    const QString table = TableText(MainTable);
    // The schema is asked first because the update below names the column and would fail on a
    // table without it.
    bool counted = false;
    for (const SchemaCatalogue::Column &c : TableColumns(MainTable, CurrentSchema()))
        counted = counted || SameName(c.name, MarkColumn());
    if (counted) {
        // The database does the adding, so the step starts from the stored value and not from the
        // one loaded. A NULL counter counts as 0 and becomes 1, the mark an appended row starts
        // with.
        TQuery *q = WorkQuery(QStringLiteral("sd_markadvance"));
        q->SetSQL(QStringLiteral("update ") + table + QStringLiteral(" set ") + SqlDialect::quoteIdent(MarkColumn())
                  + QStringLiteral(" = coalesce(") + SqlDialect::quoteIdent(MarkColumn()) + QStringLiteral(", 0) + 1 where ")
                  + SqlDialect::quoteIdent(MainTable.toUpper() + QStringLiteral("id")) + QStringLiteral(" = :r"));
        q->ParamByName(QStringLiteral("r")).SetValue(qint64(std::llround(recordId)));
        q->ExecSQL();
    }
    std::optional<qint64> mark;
    if (counted) {
        // The table has the mark: only it is read back, not the whole record.
        TQuery *r = WorkQuery(QStringLiteral("sd_markread"));
        const QString sql = QStringLiteral("select ") + SqlDialect::quoteIdent(MarkColumn()) + QStringLiteral(" from ") + table
                            + QStringLiteral(" where ") + SqlDialect::quoteIdent(MainTable.toUpper() + QStringLiteral("id"))
                            + QStringLiteral(" = :r");
        if (r->SQL() != sql)
            r->SetSQL(sql);
        r->ParamByName(QStringLiteral("r")).SetValue(qint64(std::llround(recordId)));
        r->Open();
        if (!r->Eof())
            mark = r->Fields(0).AsInteger();
        r->Close();
    } else {
        // Here the mark may come from the history's highest modno. It counts this save's history
        // rows only if WriteHistory has run before.
        mark = ReadMark(recordId);
    }
    // If the row was not found, the pending id is 0, the value that means no mark, and the pending
    // mark is 0 too.
    m_markPending = true;
    m_pendingMarkRecordId = mark ? recordId : 0;
    m_pendingMark = mark.value_or(0);
}

// Inserts one history row for each changed field, all under one modno. With whole set, unchanged
// fields are written as well and transdeleted is T on every row.
void TStoreData::WriteHistory(bool whole)
{
    if (!m_historyOpen || IsNewDocument || NoHistory)
        return;
    Trace(QStringLiteral("# 2#Saving to history table."));
    // If the document has a TransAmended field, its first row must hold t or yes for history to be
    // written. A document without that field is not held back.
    const int amended = IndexOfField(QStringLiteral("TransAmended"), 1);
    if (amended >= 0) {
        const QString v = Fields[size_t(amended)]->Value.toLower();
        if (v != QLatin1String("t") && v != QLatin1String("yes"))
            return;
    }
    const QString table = TransId.toUpper() + QStringLiteral("HISTORY");
    const int modNo = MaxModNo(SavedMainRecordId) + 1;
    // A tracked field is recorded even if it is derived: taking it out of DerivedFields lets it
    // pass the filter in the loop. Both lists are matched in lower case.
    for (const QString &f : std::as_const(TrackedFields))
        DerivedFields.removeAll(f);

    const QList<SchemaCatalogue::Column> columns = TableColumns(table);
    // A column that is not found gives 0, which fit takes as no limit.
    auto length = [&](const char *c) {
        for (const SchemaCatalogue::Column &col : columns)
            if (SameName(col.name, QLatin1String(c)))
                return col.length;
        return 0;
    };
    const int newLength = length("newvalue"), oldLength = length("oldvalue");
    // A text that is too long is replaced as a whole, not cut, so no partial value looks like a
    // real one. With a length of 50, 50 characters are stored and 51 become the asterisks.
    auto fit = [](const QString &text, int max) { return max > 0 && text.size() > max ? QStringLiteral("******") : text; };
    const QString now = SqlDialect::IsoDateTime(TPDM::Instance() ? TPDM::Instance()->ServerNow() : Clock::now());

    TQuery *q = WorkQuery(QStringLiteral("sd_history"));
    q->SetSQL(QStringLiteral("insert into ") + SqlDialect::quoteIdent(table)
              + QStringLiteral(" (MODIFIEDDATE, recordid, USERNAME, fieldname, modno, frameno, parentrow, tablerecid, "
                               "idvalue, oldidvalue, rowno, newvalue, delflag, oldvalue, transdeleted) values (:md, :rid, "
                               ":un, :fn, :mn, :fr, :pr, :tr, :iv, :oiv, :rn, :nv, :df, :ov, :td)"));
    // The parameters stay while the text does: looked up once. The ones every row shares are set once.
    TParam &fn = q->ParamByName(QStringLiteral("fn")), &fr = q->ParamByName(QStringLiteral("fr")),
           &pr = q->ParamByName(QStringLiteral("pr")), &tr = q->ParamByName(QStringLiteral("tr")),
           &iv = q->ParamByName(QStringLiteral("iv")), &oiv = q->ParamByName(QStringLiteral("oiv")),
           &rn = q->ParamByName(QStringLiteral("rn")), &nv = q->ParamByName(QStringLiteral("nv")),
           &df = q->ParamByName(QStringLiteral("df")), &ov = q->ParamByName(QStringLiteral("ov"));
    q->ParamByName(QStringLiteral("md")).SetAsString(now);
    q->ParamByName(QStringLiteral("rid")).SetValue(qint64(std::llround(SavedMainRecordId)));
    q->ParamByName(QStringLiteral("un")).SetAsString(UserName);
    q->ParamByName(QStringLiteral("mn")).SetAsInteger(modNo);
    q->ParamByName(QStringLiteral("td")).SetAsString(whole ? QStringLiteral("T") : QStringLiteral("F"));
    for (const auto &r : Fields) {
        // A deleted field has row -1. Its former place is kept in DeletedRow and DeletedParentRow,
        // which the insert uses instead.
        const bool deleted = r->Row == -1;
        // The same text is the same value, number or not.
        if (!whole && !deleted && r->Value == r->OldValue)
            continue;
        // These two filters hold for a whole write too: a field without a save table, or a derived
        // one, gets no history row.
        if (r->SaveTable.isEmpty() || DerivedFields.contains(r->FieldName.toLower()))
            continue;
        if (IsRowColumn(r->FieldName, r->SaveTable))
            continue;
        // A deleted field is worth a row only if it held something, so an empty value or a numeric
        // 0 is passed over. Numbers are compared as numbers and the rest as text.
        bool write = whole;
        if (!write && deleted)
            write = !r->OldValue.isEmpty() && !(r->FieldType == u'n' && NumberOf(r->OldValue) == 0);
        else if (!write && r->FieldType == u'n')
            write = !SameNumber(r->Value, r->OldValue);
        else if (!write)
            write = r->Value != r->OldValue;
        if (!write)
            continue;
        fn.SetAsString(r->FieldName);
        fr.SetAsInteger(r->FrameNo);
        pr.SetAsInteger(r->ParentRow == -1 ? r->DeletedParentRow : r->ParentRow);
        tr.SetValue(qint64(std::llround(r->RecordId)));
        iv.SetAsFloat(r->IdValue);
        oiv.SetAsFloat(r->OldIdValue);
        rn.SetAsInteger(deleted ? r->DeletedRow : r->Row);
        // A deletion is written as an empty new value with delflag t, while the old value keeps
        // what was lost.
        nv.SetAsString(deleted ? QString() : fit(r->Value, newLength));
        df.SetAsString(deleted ? QStringLiteral("t") : QStringLiteral("f"));
        ov.SetAsString(fit(r->OldValue, oldLength));
        q->ExecSQL();
    }
}
