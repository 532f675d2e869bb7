/*
 * Maps a menu option to a named routine and runs the handler registered for it. DispatchOption
 * reduces the menu path to a lower-case option name, refuses a name that is already an open
 * window's caption, and then walks an ordered table of name and type rules. Run looks the routine
 * up in one process-wide handler table and reports whether it finished without an error, which
 * decides on the follow-up steps of the company options. Handlers therefore have to be registered
 * before an option is chosen.
 */
#include "foundation/uDispatch.h"

#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/uDebugForm.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <QHash>

namespace {

// The names that registration accepts. A routine newly used in DispatchOption must be added here
// too, or its handler can't be registered.
const QStringList &KnownRoutines()
{
    static const QStringList routines = {
        "OpenVoucher", "OpenTreeDocument", "ShowPrintTree", "ShowChequeWriting", "ShowTreeQuery",
        "ShowFormReport", "RunReport", "OpenEntryDocument", "ShowQuery", "ShowCompanySelect",
        "ShowCompanyEditor", "ShowDeleteCompany", "ShowPrintFile", "ShowRenumbering", "ShowMRPRun",
        "ShowBalanceSheetMarking", "ShowTrialBalanceMarking", "ShowPLMarking", "ShowVerticalBalanceSheetMarking",
        "RunBulkPost", "ShowTreeSetup", "ShowToolKit", "RunUtility", "ShowCompanyCaption", "LoadSessionDefaults",
    };
    return routines;
}

// A local static is built at its first use, so handlers can be registered even during static
// initialisation of another source file.
QHash<QString, TOptionHandler> &Handlers()
{
    static QHash<QString, TOptionHandler> handlers;
    return handlers;
}

// Runs the routine's handler; answers whether there was one to run.
bool Run(const QString &routine, const QString &argument = QString())
{
    const auto it = Handlers().constFind(routine);
    // An empty function counts as no handler; calling it would throw std::bad_function_call.
    if (it == Handlers().constEnd() || !*it)
        return false;
    // A copy, so a handler that re-registers itself cannot pull the function from under its own call.
    const TOptionHandler handler = *it;
    // Options run from the event loop, where an escaping exception would end the program: the one place that
    // catches for every option shows the message, and the steps that follow a handler do not run after it.
    try {
        handler(argument);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return false;
    } catch (const std::exception &e) {
        ShowMessage(QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

// The follow-up of an edit of the signed-in company: its CONTROL row is read again into the session values.
void ReloadSessionDefaults()
{
    // Without a data module, a connection or a readable CONTROL row, the session values stay as
    // they are.
    if (TPDM *pdm = TPDM::Instance(); pdm && pdm->KorvexDB.Connected() && pdm->OpenControl())
        pdm->LoadSessionDefaults();
}

} // namespace

void RegisterOptionHandler(const QString &routine, TOptionHandler handler)
{
    // The comparison is case-sensitive, so the name must be spelt exactly as in the list.
    if (!KnownRoutines().contains(routine))
        throw Exception("Unknown option routine " + routine);
    Handlers().insert(routine, std::move(handler));
}

void UnregisterOptionHandler(const QString &routine)
{
    Handlers().remove(routine);
}

void ClearOptionHandlers()
{
    Handlers().clear();
}

bool HasOptionHandler(const QString &routine)
{
    // A missing routine yields a default-constructed, empty function, so it answers false just
    // like a routine registered with an empty one.
    return bool(Handlers().value(routine));
}

QStringList OptionRoutines()
{
    return KnownRoutines();
}

QString LastSegment(const QString &text)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('\\'));
    return at < 0 ? text : text.mid(at + 1);
}

QString StripMenuText(const QString &text)
{
    // Trimming comes before the removal, so "& Voucher" keeps a leading blank; DispatchOption
    // trims the segment again for that reason.
    return text.trimmed().remove(QLatin1Char('&'));
}

bool IsTreeQueryOpen()
{
    for (const TOpenWindow &entry : OpenWindows::Instance().Windows()) {
        if (entry.Window && entry.Kind.compare(QLatin1String("treequery"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Order matters, because type rules and name rules are mixed: an option named "print file" with
// type "report" runs RunReport, as that rule stands earlier. While a tree query is open, a "t_"
// type does not match its own rule and falls through to the later ones, where it may still match
// by name.
void DispatchOption(const QString &menuPath, const QString &optionType)
{
    // For example "Masters\&Print Tree " becomes "masters\print tree", and its last segment "print
    // tree" is the name the rules compare.
    const QString path = StripMenuText(menuPath).toLower();
    const QString name = LastSegment(path).trimmed().toLower();

    if (OpenWindows::Instance().Captions().contains(name, Qt::CaseInsensitive)) {
        ShowMessage("Option already loaded");
        return;
    }

    const QString type = optionType.trimmed().toLower();
    if (TraceOn())
        Trace("# 1#Loading Option " + name + " Type " + type);

    // The first rule that matches ends the table, whether or not its routine has a handler.
    if (name == "voucher" || type == "voucher")
        Run("OpenVoucher", name);
    else if (type == "treedoc")
        Run("OpenTreeDocument", name);
    else if (name == "print tree")
        Run("ShowPrintTree");
    else if (name == "cheque writing")
        Run("ShowChequeWriting", name);
    else if ((type.startsWith("t_") || type == "treequery") && !IsTreeQueryOpen())
        Run("ShowTreeQuery", name);
    else if (type == "formreport")
        Run("ShowFormReport", name);
    else if (type == "report")
        Run("RunReport", name);
    else if (type.startsWith("e_") || type == "entry")
        Run("OpenEntryDocument", name);
    else if (type.startsWith("q_") || type == "query")
        Run("ShowQuery", name);
    else if (name == "select company") {
        // The caption is refreshed only when the selection handler exists and ended without an
        // error.
        if (Run("ShowCompanySelect"))
            Run("ShowCompanyCaption");
    } else if (name == "create company")
        Run("ShowCompanyEditor", "create");
    else if (name == "delete company")
        Run("ShowDeleteCompany");
    else if (name == "edit company") {
        if (Run("ShowCompanyEditor", "edit")) {
            // Run answers false both for a missing handler and for one that raised an error, so
            // the built-in reload follows in either case. The reload comes before the caption
            // step, which can then use the new values.
            if (!Run("LoadSessionDefaults"))
                ReloadSessionDefaults();
            Run("ShowCompanyCaption");
        }
    } else if (name == "print file")
        Run("ShowPrintFile");
    else if (name == "renumbering")
        Run("ShowRenumbering");
    else if (name == "run mrp")
        Run("ShowMRPRun");
    else if (name == "balance sheet marking")
        Run("ShowBalanceSheetMarking");
    else if (name == "trial balance marking")
        Run("ShowTrialBalanceMarking");
    else if (name == "profit and loss marking")
        Run("ShowPLMarking");
    else if (name == "vertical balance sheet marking")
        Run("ShowVerticalBalanceSheetMarking");
    else if (type == "post")
        Run("RunBulkPost", name);
    else if (type == "report setup")
        Run("ShowTreeSetup", name);
    else if (name == "tool kit")
        Run("ShowToolKit");
    else if (type == "util")
        Run("RunUtility", name);
}
