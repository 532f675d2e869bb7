#include "foundation/uConnection.h"

#include "foundation/UPDM.h"
#include "foundation/uDebugForm.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace {

// The module whose connection the routines use; raises when there is none or it is not connected.
TPDM &connectedPDM()
{
    TPDM *pdm = TPDM::Instance();
    if (!pdm || !pdm->BoundConnectInfo() || !pdm->KorvexDB.Connected())
        throw EDatabaseError(QStringLiteral("Not connected to a company database"));
    return *pdm;
}

QString padded(RecordId value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

// The identifier whose digits are the site number, the connection number (four digits at least) and the counter
// (nine digits at least, or as it is in the new numbering).
RecordId IdentifierDigits(RecordId site, RecordId connectNo, RecordId counter, bool newGen)
{
    // Small parts (every real identifier) are put together by arithmetic; others as the text they make.
    if (site < 0 || site > 999 || connectNo < 0 || connectNo > 9999 || counter < 0 || counter > MaxIdCounter)
        return (QString::number(site) + padded(connectNo, 4) + (newGen ? QString::number(counter) : padded(counter, 9)))
            .toLongLong();
    RecordId scale = 1000000000;
    if (newGen)
        for (scale = 10; scale <= counter; scale *= 10) {
        }
    return (site * 10000 + connectNo) * scale + counter;
}

void trace(const QString &line)
{
    if (TraceOn())
        Trace(line);
}

// The token of the current module's claim (see TPDM::ClaimToken).
QString &claimToken()
{
    static QString none;
    TPDM *pdm = TPDM::Instance();
    return pdm ? pdm->ClaimToken : none;
}

// Whether the gate is a savepoint inside a transaction of the caller rather than a transaction of its own.
bool g_gateNested = false;

// Ends a gate whose claim failed: only the claim's own changes are undone.
void abandonGate(TDatabase &db)
{
    if (!g_gateNested) {
        db.Rollback();
        return;
    }
    g_gateNested = false;
    db.ExecSQL(QStringLiteral("ROLLBACK TO connectgate"));
    db.ExecSQL(QStringLiteral("RELEASE connectgate"));
}

// The commit step that writes the counter of the identifiers a transaction drew. The write lock is held since
// the transaction began, so the claim checked at its first identifier still holds; if it does not (a savepoint
// rolled back to undid it), nothing may be committed with identifiers of a number this run no longer holds.
const QString CounterCommitStep = QStringLiteral("IdCounter");

void saveCounterAtCommit()
{
    if (!SaveConnectionCounter())
        throw Exception(QStringLiteral("Connection number %1 was taken over by another workstation; the save is not committed.")
                            .arg(Current().ConnectNo));
}

// Rewrites the claim time every ClaimRefreshMs while a number is held; the timer belongs to the data module.
QTimer *refreshTimer(TPDM &pdm)
{
    const QString name = QStringLiteral("ClaimRefreshTimer");
    auto *timer = pdm.findChild<QTimer *>(name, Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(&pdm);
        timer->setObjectName(name);
        QObject::connect(timer, &QTimer::timeout, &pdm, [] { RefreshConnectionClaim(); });
    }
    return timer;
}

} // namespace

TConnectionLimits &ConnectionLimits()
{
    static TConnectionLimits limits;
    return limits;
}

bool CloseConnectGate()
{
    TDatabase &db = connectedPDM().KorvexDB;
    // A save that draws an identifier holds the write lock already (every write transaction starts immediate).
    g_gateNested = db.InTransaction();
    if (g_gateNested) {
        db.ExecSQL(QStringLiteral("SAVEPOINT connectgate"));
        return true;
    }
    for (int attempt = 0; attempt < ConnectionLimits().GateAttempts; ++attempt) {
        try {
            db.StartTransaction();
            return true;
        } catch (const EDatabaseBusy &) {
            // Another workstation holds the write lock for longer than the busy timeout: try again.
        }
    }
    ShowMessage(QStringLiteral("Unable to connect in GateClose."));
    return false;
}

void OpenConnectGate()
{
    TDatabase &db = connectedPDM().KorvexDB;
    if (g_gateNested) {
        g_gateNested = false;
        db.ExecSQL(QStringLiteral("RELEASE connectgate"));
        return;
    }
    db.Commit();
}

// Company files made before the claim columns existed get them, so they can still be signed in to.
static void addClaimColumns(TDatabase &db)
{
    const QString name = db.DatabaseName();
    if (!SchemaCatalogue::ColumnExists(name, QStringLiteral("CONNECTINFO"), QStringLiteral("retired")))
        db.ExecSQL(QStringLiteral("ALTER TABLE CONNECTINFO ADD retired Text(1)"));
    if (!SchemaCatalogue::ColumnExists(name, QStringLiteral("CONNECTINFO"), QStringLiteral("claimtoken")))
        db.ExecSQL(QStringLiteral("ALTER TABLE CONNECTINFO ADD claimtoken Text(40)"));
}

bool RegisterConnection()
{
    TPDM &pdm = connectedPDM();
    if (!pdm.KorvexDB.InTransaction())
        addClaimColumns(pdm.KorvexDB);
    TQuery &own = *pdm.BoundConnectInfo();
    TQuery &numbers = *pdm.BoundLockConnect();
    pdm.NumberClaimed = false;
    own.SetSQL(QStringLiteral("SELECT * FROM CONNECTINFO WHERE CONNECTNO = :cno"));

    // The whole claim is one exclusive transaction: no other workstation reads or claims in between.
    if (!CloseConnectGate())
        return false;
    RecordId connectNo = 0;
    RecordId counter = 0;
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        numbers.SetSQL(QStringLiteral("select max(connectno) from CONNECTINFO"));
        numbers.Open();
        const RecordId highest = numbers.Fields(0).AsInteger();
        numbers.Close();

        // Released numbers and numbers not written for more than a day, except retired ones.
        numbers.SetSQL(QStringLiteral("select * from connectinfo where ((active = 'F') OR (now()-LASTUPDATED > 1)) "
                                      "AND (retired IS NULL OR retired <> 'T') ORDER BY connectno"));
        numbers.Open();
        RecordId reuse = 0;
        for (; !numbers.Eof(); numbers.Next()) {
            const RecordId candidate = numbers.FieldByName(QStringLiteral("connectno")).AsInteger();
            if (numbers.FieldByName(QStringLiteral("LastNumber")).AsInteger() <= MaxIdCounter) {
                reuse = candidate;
                break;
            }
            // Its counter is used up: restarting it would issue its identifiers again.
            own.ParamByName(QStringLiteral("cno")).SetAsInteger(candidate);
            own.Open();
            own.Edit();
            own.FieldByName(QStringLiteral("retired")).SetAsString(QStringLiteral("T"));
            own.Post();
            own.Close();
        }
        numbers.Close();

        own.ParamByName(QStringLiteral("cno")).SetAsInteger(reuse);
        own.Open();
        if (own.Eof()) {
            if (highest >= 9999) {
                own.Close();
                abandonGate(pdm.KorvexDB);
                ShowMessage(QStringLiteral("Connections exhausted"));
                return false;
            }
            own.Append();
            own.FieldByName(QStringLiteral("connectno")).SetAsInteger(highest + 1);
            own.FieldByName(QStringLiteral("LastNumber")).SetAsInteger(0);
        } else {
            own.Edit();
        }
        own.FieldByName(QStringLiteral("LastUpdated")).SetAsDateTime(pdm.ServerNow());
        own.FieldByName(QStringLiteral("active")).SetAsString(QStringLiteral("T"));
        own.FieldByName(QStringLiteral("claimtoken")).SetAsString(token);
        own.Post();
        counter = own.FieldByName(QStringLiteral("LastNumber")).AsInteger();
        connectNo = own.FieldByName(QStringLiteral("ConnectNo")).AsInteger();
        own.Close();

        // Lock rows of an earlier holder of this number, and rows left behind too long ago, lock nothing now.
        TQuery *clear = TPDM::GetQuery(QStringLiteral("ClearLocksQuery"), pdm.DatabaseName, &pdm);
        clear->SetSQL(QStringLiteral("delete from RECORDLOCKS where connectno = :cno or lockedon < :before"));
        clear->ParamByName(QStringLiteral("cno")).SetAsInteger(connectNo);
        clear->ParamByName(QStringLiteral("before")).SetAsDateTime(pdm.ServerNow().addSecs(-ConnectionLimits().StaleLockSeconds));
        clear->ExecSQL();

        OpenConnectGate();
    } catch (...) {
        own.Close();
        numbers.Close();
        abandonGate(pdm.KorvexDB);
        throw;
    }

    CurrentValues &current = Current();
    current.IdCounter = counter;
    current.ConnectNo = connectNo;
    claimToken() = token;
    pdm.NumberClaimed = true;
    refreshTimer(pdm)->start(qMax(1, ConnectionLimits().ClaimRefreshMs));
    own.SetSQL(QStringLiteral("Select * from CONNECTINFO where CONNECTNO = :c"));
    own.ParamByName(QStringLiteral("c")).SetAsInteger(connectNo);
    return true;
}

void ReleaseConnection()
{
    TPDM *pdm = TPDM::Instance();
    if (!pdm || !pdm->NumberClaimed || !pdm->BoundConnectInfo())
        return;
    pdm->NumberClaimed = false;
    refreshTimer(*pdm)->stop();
    TQuery *release = TPDM::GetQuery(QStringLiteral("ReleaseQuery"), pdm->DatabaseName, pdm);
    // No row changes when another workstation has taken the number over: it is not ours to give back.
    release->SetSQL(QStringLiteral("UPDATE CONNECTINFO SET active = 'F' WHERE CONNECTNO = :c AND claimtoken = :token"));
    release->ParamByName(QStringLiteral("c")).SetAsInteger(Current().ConnectNo);
    release->ParamByName(QStringLiteral("token")).SetAsString(claimToken());
    // Tried for a time rather than a number of times: under a short busy timeout the tries of a count would all
    // fall inside one burst of another workstation's writes.
    QElapsedTimer elapsed;
    elapsed.start();
    for (int attempt = 1;; ++attempt) {
        try {
            release->ExecSQL();
            return;
        } catch (const Exception &e) {
            // Releasing never fails: a number left active becomes reusable a day after its last write.
            if (elapsed.elapsed() >= ConnectionLimits().ReleaseRetryMs) {
                trace(QStringLiteral("# 1#Connection number %1 could not be released: %2").arg(Current().ConnectNo).arg(e.Message()));
                return;
            }
            if (ConnectionLimits().OnReleaseRetry)
                ConnectionLimits().OnReleaseRetry(attempt);
            QThread::msleep(qMax(0, ConnectionLimits().ReleasePauseMs));
        }
    }
}

bool RefreshConnectionClaim()
{
    TPDM *pdm = TPDM::Instance();
    if (!pdm || !pdm->NumberClaimed || !pdm->KorvexDB.Connected())
        return false;
    try {
        TQuery *refresh = TPDM::GetQuery(QStringLiteral("RefreshClaimQuery"), pdm->DatabaseName, pdm);
        refresh->SetSQL(QStringLiteral("UPDATE CONNECTINFO SET LastUpdated = :updated WHERE CONNECTNO = :c AND claimtoken = :token"));
        refresh->ParamByName(QStringLiteral("updated")).SetAsDateTime(pdm->ServerNow());
        refresh->ParamByName(QStringLiteral("c")).SetAsInteger(Current().ConnectNo);
        refresh->ParamByName(QStringLiteral("token")).SetAsString(claimToken());
        refresh->ExecSQL();
        if (refresh->RowsAffected() == 1)
            return true;
        // The next permanent identifier claims a new number.
        trace(QStringLiteral("# 1#Connection number %1 is held by another workstation now").arg(Current().ConnectNo));
    } catch (const Exception &e) {
        // Tried again at the next refresh, well within the day after which a number counts as abandoned.
        trace(QStringLiteral("# 3#Connection claim not refreshed: %1").arg(e.Message()));
    }
    return false;
}

RecordId GenerateRecordId(const QString &ignored, int mode)
{
    Q_UNUSED(ignored);
    CurrentValues &v = Current();
    if (mode == 1) {
        v.TempIdCounter += 1;
        return (padded(v.ConnectNo, 3) + padded(v.TempIdCounter, 5)).toLongLong();
    }
    for (bool claimedAgain = false;; claimedAgain = true) {
        if (v.IdCounter > MaxIdCounter)
            throw Exception(QStringLiteral("The identifiers of connection number %1 are used up. Please log in again.").arg(v.ConnectNo));
        const RecordId id = IdentifierDigits(v.SiteNo, v.ConnectNo, v.IdCounter, v.NewGen);
        v.IdCounter += 1;
        // Inside a save the counter is written once more just before the commit: the identifiers drawn since
        // are seen by no one before it, and a rollback drops them together with the counter.
        TDatabase &db = connectedPDM().KorvexDB;
        if (db.HasCommitStep(CounterCommitStep))
            return id;
        if (SaveConnectionCounter()) {
            db.AddCommitStep(CounterCommitStep, saveCounterAtCommit);
            return id;
        }
        // Another workstation took the number over as abandoned and draws its identifiers now: none of them
        // may be handed out here, so this run goes on with a number of its own.
        const RecordId lost = v.ConnectNo;
        const RecordId lostCounter = v.IdCounter - 1;   // the identifier just built was not handed out
        trace(QStringLiteral("# 1#Connection number %1 was taken over by another workstation; claiming a new one").arg(lost));
        if (claimedAgain || !RegisterConnection())
            throw Exception(QStringLiteral("Connection number %1 was taken over by another workstation and no other could be claimed.").arg(lost));
        // The same number again means its row lost this run's claim with a rolled-back transaction of the
        // caller: the counter goes on after the identifiers this run handed out, never back.
        if (v.ConnectNo == lost && v.IdCounter < lostCounter)
            v.IdCounter = lostCounter;
    }
}

bool SaveConnectionCounter()
{
    TPDM &pdm = connectedPDM();
    if (!pdm.NumberClaimed)
        throw EDatabaseError(QStringLiteral("No connection number is claimed"));
    // One bound update of the own row, only while it carries this run's claim: the shortest write, since every
    // permanent identifier costs one. The query found before is taken while it is still the module's query of
    // that name (finding it walks all the module's children).
    static QPointer<TQuery> kept;
    const QString name = QStringLiteral("SaveCounterQuery");
    if (!kept || kept->parent() != &pdm || kept->objectName().compare(name, Qt::CaseInsensitive) != 0)
        kept = TPDM::GetQuery(name, pdm.DatabaseName, &pdm);
    TQuery *save = kept;
    if (save->SQL().isEmpty())
        save->SetSQL(QStringLiteral("UPDATE CONNECTINFO SET LastUpdated = :updated, LastNumber = :counter "
                                    "WHERE CONNECTNO = :c AND claimtoken = :token"));
    const int attempts = qMax(1, ConnectionLimits().SaveCounterAttempts);
    for (int attempt = 1;; ++attempt) {
        try {
            save->ParamByName(QStringLiteral("updated")).SetAsDateTime(pdm.ServerNow());
            save->ParamByName(QStringLiteral("counter")).SetAsInteger(Current().IdCounter);
            save->ParamByName(QStringLiteral("c")).SetAsInteger(Current().ConnectNo);
            save->ParamByName(QStringLiteral("token")).SetAsString(claimToken());
            save->ExecSQL();
            return save->RowsAffected() == 1;
        } catch (const Exception &) {
            if (attempt >= attempts)
                throw;
        }
    }
}

RecordId LockRecord(const QString &lockName)
{
    const RecordId lockNo = GenerateRecordId(QString(), 1);
    TPDM *pdm = TPDM::Instance();
    if (!pdm || !pdm->RecordLockQuery || !pdm->KorvexDB.Connected())
        return 0;
    TQuery &locks = *pdm->RecordLockQuery;
    const QString key = lockName.toLower() + QLatin1Char('0');
    for (int attempt = 0; attempt < ConnectionLimits().LockAttempts; ++attempt) {
        if (attempt > 0 && ConnectionLimits().LockPauseMs > 0)
            QThread::msleep(ConnectionLimits().LockPauseMs);
        try {
            locks.Close();
            locks.Open();
            locks.Append();
            locks.FieldByName(QStringLiteral("lockno")).SetAsInteger(lockNo);
            locks.FieldByName(QStringLiteral("tablerecord")).SetAsString(key);
            locks.FieldByName(QStringLiteral("connectno")).SetAsInteger(Current().ConnectNo);
            locks.FieldByName(QStringLiteral("lockedon")).SetAsDateTime(pdm->ServerNow());
            locks.Post();
            locks.Close();
            return lockNo;
        } catch (const Exception &) {
            // As a rule another workstation holds the key.
            locks.Close();
            if (ConnectionLimits().OnLockRetry)
                ConnectionLimits().OnLockRetry(attempt + 1);
        }
    }
    return 0;
}

bool UnlockRecord(RecordId lockNo)
{
    TPDM *pdm = TPDM::Instance();
    if (!pdm || !pdm->RecordLockQuery)
        return true;
    // Two workstations can draw the same lock number; the connection number tells their rows apart.
    TQuery *unlock = TPDM::GetQuery(QStringLiteral("UnlockQuery"), pdm->DatabaseName, pdm);
    unlock->SetSQL(QStringLiteral("delete from RECORDLOCKS where lockno = :lockno and connectno = :cno"));
    unlock->ParamByName(QStringLiteral("lockno")).SetAsInteger(lockNo);
    unlock->ParamByName(QStringLiteral("cno")).SetAsInteger(Current().ConnectNo);
    for (int attempt = 0; attempt < ConnectionLimits().UnlockAttempts; ++attempt) {
        try {
            unlock->ExecSQL();
            break;
        } catch (const Exception &) {
            // Tried again at once.
        }
    }
    return true;
}
