#pragma once
// Script events. A document, utility or IView script holds label lines "{<event>}" or "{<event> <argument>}" in
// small letters, each followed by the assignment lines of its block. Owners fire an event by name; after
// "aftersave", "afterdelete", "aftercancel" and "aftermove" they read the event's status variable
// ("<event>status"), through which a script can veto the owner's work or pass a note to the user.
#include "expr/UParse.h"
#include "foundation/uDebugForm.h"

#include <QString>
#include <QStringList>

// "{name argument}", or "{name}" without an argument; both trimmed and lower-cased.
QString EventLabel(const QString &name, const QString &argument = QString());

// Runs the block of the event's label when the script has a line that is exactly the label: traces
// "#savelevel#" and "# 1#Executing <label>", gives the evaluator the script and runs the block, then traces
// "#resetlevel#". Answers whether the label was found; a missing label does nothing.
bool FireEvent(TEVAL &eval, const QStringList &script, const QString &name, const QString &argument = QString(),
               const TEVAL::TTraceHook &trace = &Trace);

// True for the events whose status variable decides whether the owner goes on.
bool IsStatusEvent(const QString &name);

// For a status event, refuses a block (the lines after labelLine up to the next label) that holds a line with a
// literal never closed: run, that line would take the rest of its text into the literal and give the owner a
// verdict nobody wrote. Raises Exception naming the event, the script (scriptName) and the line.
void CheckStatusBlock(const QStringList &script, qsizetype labelLine, const QString &event, const QString &scriptName);

// Reads "<event>status": empty or "t" (any case) goes on and answers empty; a text beginning with "_" goes on
// and answers the note without the "_", shown in a message box first when showNote is set; any other text is
// thrown as EDatabaseError with the text as its message, which rolls back the owner's open transaction.
QString CheckEventStatus(TEVAL &eval, const QString &name, bool showNote);
