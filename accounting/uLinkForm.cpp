/*
 * Builds, loads and stores the list of tables and columns that carry a document's number. Load
 * fills Rows from renumdef and falls back to Generate when nothing is stored; Generate works from
 * the design tables and passes its candidates through AddRow, which drops repeated tables and
 * hands out the order. Save writes Rows back under keys from GenerateKey. TransId and FieldName
 * must be set before Load or Save, since both select the stored rows by them.
 */
#include "accounting/uLinkForm.h"

#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QThread>
#include <QTime>

namespace {

// Shared by every instance in the process: GenerateKey compares with it, and Save moves it on
// after stepping past a stored key.
qint64 g_lastKey = 0;

} // namespace

TRenumberLinkDef::TRenumberLinkDef(const QString &databaseName) : m_databaseName(databaseName)
{
}

std::function<qint64()> &TRenumberLinkDef::KeyClock()
{
    static std::function<qint64()> clock = [] { return qint64(QTime::currentTime().msecsSinceStartOfDay()); };
    return clock;
}

// Polls the clock until its key differs from the last one, so a second call within the same
// millisecond waits. One second after midnight gives 1000 + 693594000 = 693595000. The values
// repeat from day to day, so a caller that stores keys must check them against the table, as Save
// does.
qint64 TRenumberLinkDef::GenerateKey()
{
    qint64 key = 0;
    for (;;) {
        key = KeyClock()() + qint64(1000) * 693594;
        if (key != g_lastKey)
            break;
        QThread::usleep(200);
    }
    g_lastKey = key;
    return key;
}

void TRenumberLinkDef::Load()
{
    Rows.clear();
    Messages.clear();
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select * from renumdef where lcase(transid)=:transid and lcase(fieldname)=:fieldname"));
    q.ParamByName(QStringLiteral("transid")).SetValue(TransId.toLower());
    q.ParamByName(QStringLiteral("fieldname")).SetValue(FieldName.toLower());
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TRenumLink r;
        auto text = [&](const char *c) { return q.FieldByName(QString::fromLatin1(c)).AsString(); };
        r.TransId = text("transid");
        r.FieldName = text("fieldname");
        r.TableName = text("tablename");
        r.TableField = text("tablefield");
        r.Orders = text("orders");
        r.SearchField = text("searchfield");
        r.SearchValue = text("searchvalue");
        r.ReadOnly = text("userdefined").trimmed().toUpper() == u"T";
        Rows << r;
    }
    q.Close();
    if (Rows.isEmpty())
        Generate();
}

// Splits the comma-separated table list of a document type. Position matters: entry 0 is the main
// table, and frame n is looked up at n - 1. A type without a row gives an empty list, and so does
// a failed open, which also leaves a message.
QStringList TRenumberLinkDef::TablesOf(const QString &transId)
{
    TQuery q(nullptr, m_databaseName);
    const QString sql = QStringLiteral("select tablename  from transdefmaster where lcase(transid)=:transid");
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("transid")).SetValue(transId.toLower());
    try {
        q.Open();
    } catch (const Exception &) {
        Messages << QStringLiteral("Invalid sql: ") + sql;
        return {};
    }
    QStringList tables;
    if (!q.Eof())
        for (const QString &t : q.Fields(0).AsString().split(u','))
            tables << t.trimmed();
    return tables;
}

QString TRenumberLinkDef::SaveTableOf(const QString &transId, const QString &fieldName)
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select savetablename from [parameters] where lcase(transid)=:t and lcase(name)=:n"));
    q.ParamByName(QStringLiteral("t")).SetValue(transId.toLower());
    q.ParamByName(QStringLiteral("n")).SetValue(fieldName.toLower());
    q.Open();
    return q.Eof() ? QString() : q.Fields(0).AsString().trimmed();
}

// The first row for a table wins, ignoring case and outer blanks, so the order of the calls in
// Generate decides which link is kept. The row is stamped with the definition's own TransId and
// FieldName, also when it came from a linked document, and takes the next place: the third row
// gets order 3.
void TRenumberLinkDef::AddRow(TRenumLink row)
{
    for (const TRenumLink &r : std::as_const(Rows))
        if (r.TableName.trimmed().toUpper() == row.TableName.trimmed().toUpper())
            return;
    row.TransId = TransId;
    row.FieldName = FieldName;
    row.Orders = QString::number(Rows.size() + 1);
    row.ReadOnly = true;
    Rows << row;
}

void TRenumberLinkDef::Generate()
{
    const QStringList tables = TablesOf(TransId);
    const QString main = tables.value(0);
    const QString save = SaveTableOf(TransId, FieldName);
    // With main table sales and save table vouch this adds vouch, searched by salesid with the
    // value vouch.salesid.
    AddRow({{}, {}, save.isEmpty() ? main : save, FieldName, {}, main + QStringLiteral("id"),
            (save.isEmpty() ? main : save) + u'.' + main + QStringLiteral("id")});
    QStringList pending;
    AddLinkedDocuments(TransId, FieldName, pending);
    AddGroupMaps();
    // Targets that are sources in turn, each pair once.
    QStringList done;
    // Follows chains of documents: AddLinkedDocuments appends new targets to pending, and done
    // ends the walk when documents lead back to one another.
    while (!pending.isEmpty()) {
        const QString next = pending.takeFirst();
        if (done.contains(next, Qt::CaseInsensitive))
            continue;
        done << next;
        const QString transId = next.section(u'~', 0, 0), field = next.section(u'~', 1);
        AddLinkedDocuments(transId, field, pending);
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("select count(*) from matchdef where lcase(transid)=:t"));
        q.ParamByName(QStringLiteral("t")).SetValue(transId.toLower());
        q.Open();
        if (q.Fields(0).AsInteger() > 0)
            AddGroupMaps();
    }
}

void TRenumberLinkDef::AddLinkedDocuments(const QString &transId, const QString &fieldName, QStringList &pending)
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select a.sourcetransid,a.targettransid,a.basedonframe,b.sourcefieldname,b.targetfieldname "
                            "from linkentrydoc a, linkentrydocdetail b where a.linkentrydocid=b.linkentrydocid and "
                            "lcase(a.sourcetransid)=:transid and lcase(b.sourcefieldname)=:fieldname and "
                            "lcase(a.selected)='t'"));
    q.ParamByName(QStringLiteral("transid")).SetValue(transId.toLower());
    q.ParamByName(QStringLiteral("fieldname")).SetValue(fieldName.toLower());
    q.Open();
    const QStringList source = TablesOf(transId);
    for (; !q.Eof(); q.Next()) {
        const QString target = q.FieldByName(QStringLiteral("targettransid")).AsString().trimmed();
        const QString targetField = q.FieldByName(QStringLiteral("targetfieldname")).AsString().trimmed();
        const int frame = int(q.FieldByName(QStringLiteral("basedonframe")).AsInteger());
        pending << target + u'~' + targetField;
        const QString sourceMain = source.value(0);
        const QString frameTable = frame > 1 ? source.value(frame - 1) : sourceMain;
        if (frame > 1)
            AddRow({{}, {}, frameTable, {}, {}, sourceMain + QStringLiteral("id"),
                    sourceMain + u'.' + sourceMain + QStringLiteral("id")});
        const QString save = SaveTableOf(target, targetField);
        AddRow({{}, {}, save.isEmpty() ? sourceMain : save, targetField, {}, QStringLiteral("T1SOURCEID"),
                frameTable + u'.' + frameTable + QStringLiteral("id")});
    }
}

// Adds nothing unless the definition's own type has matchdef rows. The rpdetails link takes its
// value from trans2, so TRANS2 is placed ahead of it. A repeated call changes nothing, as AddRow
// drops both tables.
void TRenumberLinkDef::AddGroupMaps()
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("select count(*) from matchdef where lcase(transid)=:t"));
    q.ParamByName(QStringLiteral("t")).SetValue(TransId.toLower());
    q.Open();
    if (q.Fields(0).AsInteger() == 0)
        return;
    AddRow({{}, {}, QStringLiteral("TRANS2"), {}, {}, QStringLiteral("trans1id"), QStringLiteral("trans1.trans1id")});
    AddRow({{}, {}, QStringLiteral("rpdetails"), QStringLiteral("docid"), {}, QStringLiteral("parentdocid"),
            QStringLiteral("trans2.trans2id")});
}

void TRenumberLinkDef::Save()
{
    // Cleared first so that a throw leaves it false; it turns true after the commit.
    Saved = false;
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("Database not found: ") + m_databaseName);
    TransactionGuard tx(*db);
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(QStringLiteral("delete from renumdef where lcase(transid)=:transid and lcase(fieldname)=:fieldname"));
    q.ParamByName(QStringLiteral("transid")).SetValue(TransId.toLower());
    q.ParamByName(QStringLiteral("fieldname")).SetValue(FieldName.toLower());
    q.ExecSQL();
    TQuery clash(nullptr, m_databaseName);
    clash.SetSQL(QStringLiteral("select count(*) from renumdef where renumdefid = :k"));
    q.SetSQL(QStringLiteral("insert into renumdef (renumdefid, transid, fieldname, tablename, tablefield, orders, "
                            "searchfield, searchvalue, userdefined) values (:k, :t, :f, :tn, :tf, :o, :sf, :sv, :u)"));
    for (const TRenumLink &r : std::as_const(Rows)) {
        if (r.Empty())
            continue;
        // A key of another day's row is stepped past.
        qint64 key = GenerateKey();
        for (;;) {
            clash.ParamByName(QStringLiteral("k")).SetValue(key);
            clash.Open();
            const bool taken = clash.Fields(0).AsInteger() > 0;
            clash.Close();
            if (!taken)
                break;
            ++key;
        }
        // A stepped key becomes the last one, so GenerateKey will not answer it next: with
        // 693595000 and 693595001 taken, 693595002 is stored and remembered.
        g_lastKey = std::max(g_lastKey, key);
        q.ParamByName(QStringLiteral("k")).SetValue(key);
        // The pair comes from the definition and not from the row, so rows added to the list need
        // not carry it.
        q.ParamByName(QStringLiteral("t")).SetValue(TransId);
        q.ParamByName(QStringLiteral("f")).SetValue(FieldName);
        q.ParamByName(QStringLiteral("tn")).SetValue(r.TableName);
        q.ParamByName(QStringLiteral("tf")).SetValue(r.TableField);
        q.ParamByName(QStringLiteral("o")).SetValue(r.Orders);
        q.ParamByName(QStringLiteral("sf")).SetValue(r.SearchField);
        q.ParamByName(QStringLiteral("sv")).SetValue(r.SearchValue);
        q.ParamByName(QStringLiteral("u")).SetValue(r.ReadOnly ? QStringLiteral("T") : QString());
        q.ExecSQL();
    }
    tx.Commit();
    Saved = true;
}
