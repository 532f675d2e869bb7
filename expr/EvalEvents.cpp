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
    const qsizetype line = script.indexOf(label);
    if (line < 0)
        return false;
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

QString CheckEventStatus(TEVAL &eval, const QString &name, bool showNote)
{
    const QString status = eval.GetVariable(name.trimmed() + QStringLiteral("status"));
    if (status.isEmpty() || IsTFlag(status))
        return {};
    if (status.startsWith(u'_')) {
        const QString note = status.mid(1);
        if (showNote)
            ShowMessage(note);
        return note;
    }
    throw EDatabaseError(status);
}
