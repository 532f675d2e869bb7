#pragma once
// How workstations sharing one company database coordinate, through tables of that database only:
// - each claims a connection number in CONNECTINFO at login, under a gate that is one exclusive write
//   transaction (BEGIN IMMEDIATE), so two workstations never hold one number;
// - record identifiers are built from the site number, the connection number and a counter kept in the
//   workstation's own CONNECTINFO row; the claim carries a token of the run, and every write of the row checks
//   it, so a run whose number another workstation took over never writes that row or hands out its identifiers;
// - a running workstation rewrites its claim time regularly, so that it is never taken for a dead one;
// - whole tables are locked by inserting a row into RECORDLOCKS, whose tablerecord key is unique.
// Everything runs on the connection of the process's TPDM.
#include "foundation/CurrentValues.h"

#include <QString>
#include <functional>

// Attempt counts and pauses. Tests shorten them; the program keeps these values.
struct TConnectionLimits
{
    int GateAttempts = 100;          // tries to start the gate transaction
    int SaveCounterAttempts = 99;    // tries to write the own row's counter
    int LockAttempts = 500;          // tries to insert a lock row
    int LockPauseMs = 5;             // pause between two lock tries
    int UnlockAttempts = 500;        // tries to delete the lock rows of a number
    qint64 StaleLockSeconds = 3600;  // lock rows older than this are removed at every claim
    int ReleaseRetryMs = 2000;       // how long a release is tried again while the database is busy
    int ReleasePauseMs = 20;         // pause between two release tries
    int ClaimRefreshMs = 3600 * 1000; // how often a running workstation rewrites its claim time
    // Test hook: called after a failed release attempt that is tried again, with the attempt's number.
    std::function<void(int attempt)> OnReleaseRetry;
    // Test hook: called after each failed lock attempt, with the attempt's number.
    std::function<void(int attempt)> OnLockRetry;
};
TConnectionLimits &ConnectionLimits();

// The highest counter of a connection number; a number whose counter is used up is retired, never restarted.
inline constexpr RecordId MaxIdCounter = 999999999;

// Claims a connection number for this run: a released one (active "F"), one not written for more than a day,
// else the next new number. Answers false after "Connections exhausted" or "Unable to connect in GateClose.".
// Database errors while claiming are raised.
bool RegisterConnection();
// Marks the own number released, trying again for ReleaseRetryMs while the database is busy (however short the
// connection's busy timeout), with a pause between tries; a release that still failed is traced. Never fails; does nothing while no number is held or when another workstation holds it by now.
void ReleaseConnection();
// Rewrites the own row's claim time (the program does it every ClaimRefreshMs while a number is held).
// Answers false when nothing was written: no number held, a busy database, or the number taken over.
bool RefreshConnectionClaim();

// mode 1: a temporary identifier (connection number in 3 digits, run counter in 5), nothing written.
// Other modes: a permanent identifier (site, connection number in 4 digits, counter in 9 digits, or without
// leading zeros when NewGen is set); the counter is saved in the own row before the identifier is answered.
// Inside a transaction begun by TDatabase::StartTransaction it is saved at the first identifier and then once
// more just before the commit (a commit step), not at every identifier; a claim lost by then fails the commit.
// When another workstation has taken the number over, a new number is claimed first and the identifier comes
// from it; when none can be claimed, Exception is raised.
RecordId GenerateRecordId(const QString &ignored, int mode);
// Writes IdCounter and the server time into the own row, when the row still carries this run's claim.
// Answers false when it does not (the number was taken over: nothing is written); the last failure is raised.
bool SaveConnectionCounter();

// Locks the table (or any name) for this workstation: the lock number, or 0 when it stayed locked for all
// attempts.
RecordId LockRecord(const QString &lockName);
// Removes this workstation's lock rows of the number. Answers true.
bool UnlockRecord(RecordId lockNo);

// The gate around a claim: starts the exclusive transaction (false after "Unable to connect in GateClose.")
// and commits it. Inside a transaction of the caller, which holds the write lock already, the gate is a
// savepoint of that transaction.
bool CloseConnectGate();
void OpenConnectGate();
