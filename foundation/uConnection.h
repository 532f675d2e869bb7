#pragma once
// How workstations sharing one company database coordinate, through tables of that database only:
// - each claims a connection number in CONNECTINFO at login, under a gate that is one exclusive write
//   transaction (BEGIN IMMEDIATE), so two workstations never hold one number;
// - record identifiers are built from the site number, the connection number and a counter kept in the
//   workstation's own CONNECTINFO row;
// - whole tables are locked by inserting a row into RECORDLOCKS, whose tablerecord key is unique.
// Everything runs on the connection of the process's TPDM.
#include "foundation/CurrentValues.h"

#include <QString>

// Attempt counts and pauses. Tests shorten them; the program keeps these values.
struct TConnectionLimits
{
    int GateAttempts = 100;          // tries to start the gate transaction
    int SaveCounterAttempts = 99;    // tries to write the own row's counter
    int LockAttempts = 500;          // tries to insert a lock row
    int LockPauseMs = 5;             // pause between two lock tries
    int UnlockAttempts = 500;        // tries to delete the lock rows of a number
    qint64 StaleLockSeconds = 3600;  // lock rows older than this are removed at every claim
};
TConnectionLimits &ConnectionLimits();

// The highest counter of a connection number; a number whose counter is used up is retired, never restarted.
inline constexpr RecordId MaxIdCounter = 999999999;

// Claims a connection number for this run: a released one (active "F"), one not written for more than a day,
// else the next new number. Answers false after "Connections exhausted" or "Unable to connect in GateClose.".
// Database errors while claiming are raised.
bool RegisterConnection();
// Marks the own number released. Never fails; does nothing while no number is held.
void ReleaseConnection();

// mode 1: a temporary identifier (connection number in 3 digits, run counter in 5), nothing written.
// Other modes: a permanent identifier (site, connection number in 4 digits, counter in 9 digits, or without
// leading zeros when NewGen is set); the counter is saved in the own row before the identifier is answered.
RecordId GenerateRecordId(const QString &ignored, int mode);
// Writes IdCounter and the server time into the own row; the last failure is raised.
void SaveConnectionCounter();

// Locks the table (or any name) for this workstation: the lock number, or 0 when it stayed locked for all
// attempts.
RecordId LockRecord(const QString &lockName);
// Removes this workstation's lock rows of the number. Answers true.
bool UnlockRecord(RecordId lockNo);

// The gate around a claim: starts the exclusive transaction (false after "Unable to connect in GateClose.")
// and commits it.
bool CloseConnectGate();
void OpenConnectGate();
