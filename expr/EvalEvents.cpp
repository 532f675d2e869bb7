/*
 * Finds an event's block by its label line, runs it in the evaluator, and turns the status text
 * left there into go on, note or exception. The evaluator carries the result, so the status must
 * be read from the same one after the run. The check for unclosed literals reads only the script
 * text and has to come before the run to prevent anything.
 */
#include "expr/EvalEvents.h"

#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

QString EventLabel(const QString &name, const QString &argument)
{
    const QString event = name.trimmed().toLower();
    const QString arg = argument.trimmed().toLower();
    return arg.isEmpty() ? u'{' + event + u'}' : u'{' + event + u' ' + arg + u'}';
}

bool FireEvent(TEVAL &eval, const QStringList &script, const QString &name, const QString &argument,
               const TEVAL::TTraceHook &trace)
{
    const QString label = EventLabel(name, argument);
    // The match is exact and case-sensitive, so a label with capitals or outer spaces in the
    // script is not found; of duplicates the first runs.
    const qsizetype line = script.indexOf(label);
    if (line < 0)
        return false;
    // Read once, so that both level marks depend on the same answer even if tracing is switched
    // during the run.
    const bool tracing = trace && TraceOn();
    if (tracing) {
        trace(QStringLiteral("#savelevel#"));
        trace(QStringLiteral("# 1#Executing ") + label);
    }
    // The caller's list is the evaluator's script only while its block runs.
    struct Restore
    {
        TEVAL &eval;
        const QStringList *previous;
        // Runs on an exception too, and puts back the outer script when events nest.
        ~Restore() { eval.Script = previous; }
    } restore{eval, eval.Script};
    eval.Script = &script;
    eval.RunScript(int(line) + 1);
    if (tracing)
        trace(QStringLiteral("#resetlevel#"));
    return true;
}

bool IsStatusEvent(const QString &name)
{
    const QString event = name.trimmed().toLower();
    return event == u"aftersave" || event == u"afterdelete" || event == u"aftercancel" || event == u"aftermove";
}

void CheckStatusBlock(const QStringList &script, qsizetype labelLine, const QString &event, const QString &scriptName)
{
    if (!IsStatusEvent(event))
        return;
    for (qsizetype i = labelLine + 1; i < script.size(); ++i) {
        const QString &line = script.at(i);
        if (line.startsWith(u'{'))
            break;
        if (line.startsWith(u"//"))
            continue;
        // A stray "}" at depth 0 is ignored: "}{" ends at depth 1 and is refused, not balanced out
        // to 0.
        int depth = 0;
        for (const QChar c : line) {
            if (c == u'{')
                ++depth;
            else if (c == u'}' && depth > 0)
                --depth;
        }
        if (depth > 0)
            throw Exception(QStringLiteral("The %1 event of the script of %2 cannot run: line %3 holds a literal that is "
                                           "never closed: %4")
                                .arg(event.trimmed().toLower(), scriptName.trimmed())
                                .arg(i + 1)
                                .arg(line.trimmed()));
    }
}

QString CheckEventStatus(TEVAL &eval, const QString &name, bool showNote)
{
    const QString status = eval.GetVariable(name.trimmed() + QStringLiteral("status"));
    if (status.isEmpty() || IsTFlag(status))
        return {};
    if (status.startsWith(u'_')) {
        // "_Saved" gives "Saved"; a lone "_" gives an empty note, which the caller cannot tell
        // from no note.
        const QString note = status.mid(1);
        if (showNote)
            ShowMessage(note);
        return note;
    }
    throw EDatabaseError(status);
}
