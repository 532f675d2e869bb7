#pragma once
// The option dispatcher: every option chosen in the menu explorer, the option box or a menu goes to DispatchOption,
// which refuses an option whose window is open and otherwise runs the routine of the first rule that matches.
//
// The routines are handlers that the window side registers under the routine's name. Each handler gets one text:
//   OpenVoucher, OpenTreeDocument, ShowChequeWriting, ShowTreeQuery, ShowFormReport, RunReport,
//   OpenEntryDocument, ShowQuery, RunBulkPost, ShowTreeSetup, RunUtility      the option name (lower case)
//   ShowCompanyEditor                                                        "create" or "edit"
//   ShowPrintTree, ShowCompanySelect, ShowDeleteCompany, ShowPrintFile, ShowRenumbering, ShowMRPRun,
//   ShowBalanceSheetMarking, ShowTrialBalanceMarking, ShowPLMarking, ShowVerticalBalanceSheetMarking,
//   ShowToolKit                                                              empty
// and two follow-up steps, run only after the company handlers ran:
//   ShowCompanyCaption      after ShowCompanySelect and after ShowCompanyEditor("edit")
//   LoadSessionDefaults     after ShowCompanyEditor("edit"): reopen CONTROL and reload the session values; without
//                           a handler the dispatcher does this itself on the data module's connection
// A windows handler shows its window itself; RunReport frees the parameter form it made. A matched rule whose
// routine has no handler does nothing, exactly as an option that matches no rule. An error a handler raises is
// shown as a message and ends the option there (its follow-up steps do not run); it never leaves DispatchOption.
#include <QString>
#include <QStringList>
#include <functional>

using TOptionHandler = std::function<void(const QString &argument)>;

// Registers (or replaces) the handler of a routine. An unknown routine name raises an Exception, so a misspelt
// registration fails at once instead of leaving an option that silently does nothing.
void RegisterOptionHandler(const QString &routine, TOptionHandler handler);
void UnregisterOptionHandler(const QString &routine);
void ClearOptionHandlers();
bool HasOptionHandler(const QString &routine);
// Every routine name a handler may be registered under.
QStringList OptionRoutines();

// Opens or runs the option: menuPath is the captions from the top folder down to the option joined by "\".
void DispatchOption(const QString &menuPath, const QString &optionType);
// Whether one of the open windows is a tree query (kind "treequery").
bool IsTreeQueryOpen();
// The part after the last "\", or the whole text.
QString LastSegment(const QString &text);
// The text trimmed and without any "&".
QString StripMenuText(const QString &text);
