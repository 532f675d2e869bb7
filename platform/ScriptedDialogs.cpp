/*
 * Stands in for real dialogs by pairing two lists: what was shown goes to m_shown, and the replies
 * a test has prepared wait in m_answers. A call that asks a question records itself first and then
 * draws on the queue through take(), so a question that fails is still found in texts(). The
 * script has to be queued in the order the questions will come, because take() looks at the front
 * answer alone. File and folder choices share fileDialog(), where an empty path means cancelled.
 */
#include "platform/ScriptedDialogs.h"

#include "platform/Exception.h"

namespace {

// The button that gives each answer of a confirmation.
int buttonOf(int result)
{
    // Results and button flags are separate sets of values, so MessageDlg needs this table to test
    // an answer against the buttons shown. An unlisted result gives 0, which matches no button
    // mask and so counts as unexpected.
    switch (result) {
    case mrOk: return mbOK;
    case mrCancel: return mbCancel;
    case mrAbort: return mbAbort;
    case mrRetry: return mbRetry;
    case mrIgnore: return mbIgnore;
    case mrYes: return mbYes;
    case mrNo: return mbNo;
    case mrAll: return mbAll;
    case mrNoToAll: return mbNoToAll;
    case mrYesToAll: return mbYesToAll;
    default: return 0;
    }
}

} // namespace

ScriptedDialogs::ScriptedDialogs()
    : onUnexpected([](const QString &text) { throw Exception(QStringLiteral("Unexpected dialog: ") + text); })
{
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Puts back what installAsService() replaced, or null when there was nothing. An object that
    // was not installed leaves the service alone.
    if (m_installed)
        Dialogs::install(m_previous);
}

void ScriptedDialogs::installAsService()
{
    // A second call must stop here: it would record this object as its own predecessor, and the
    // destructor would then reinstall an object that is going away.
    if (m_installed)
        return;
    m_previous = Dialogs::installed() ? &Dialogs::instance() : nullptr;
    Dialogs::install(this);
    m_installed = true;
}

void ScriptedDialogs::answer(TModalResult result)
{
    m_answers.push_back({Kind::Confirmation, result, QString(), true});
}

void ScriptedDialogs::answerInput(const QString &value)
{
    m_answers.push_back({Kind::Input, mrOk, value, true});
}

void ScriptedDialogs::cancelInput()
{
    m_answers.push_back({Kind::Input, mrCancel, QString(), false});
}

void ScriptedDialogs::answerFile(const QString &path)
{
    m_answers.push_back({Kind::OpenFile, mrOk, path, !path.isEmpty()});
}

void ScriptedDialogs::answerFolder(const QString &path)
{
    m_answers.push_back({Kind::Folder, mrOk, path, !path.isEmpty()});
}

QStringList ScriptedDialogs::texts() const
{
    QStringList list;
    for (const Shown &s : m_shown)
        list << s.text;
    return list;
}

QStringList ScriptedDialogs::messages() const
{
    QStringList list;
    for (const Shown &s : m_shown)
        if (s.kind == Kind::Message)
            list << s.text;
    return list;
}

void ScriptedDialogs::clear()
{
    // Unused answers go too; the handler and the installed state stay.
    m_shown.clear();
    m_answers.clear();
    m_beeps = 0;
}

bool ScriptedDialogs::take(Kind kind, const QString &text, Answer &out)
{
    // Open and save dialogs share one kind of answer.
    const Kind wanted = kind == Kind::SaveFile ? Kind::OpenFile : kind;
    // A mismatch leaves the answer in the queue, so with a handler that does not throw, a later
    // dialog of the right kind can still use it.
    if (m_answers.empty() || m_answers.front().kind != wanted) {
        onUnexpected(text);
        return false;
    }
    out = m_answers.front();
    m_answers.pop_front();
    return true;
}

void ScriptedDialogs::ShowMessage(const QString &text)
{
    m_shown.push_back({Kind::Message, text});
}

int ScriptedDialogs::MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    m_shown.push_back({Kind::Confirmation, text, type, buttons});
    Answer a;
    if (!take(Kind::Confirmation, text, a))
        return mrCancel;
    // The answer is already used up at this point: mrYes scripted for a dialog with mbOK and
    // mbCancel is gone, and the call gives mrCancel.
    if (!(buttonOf(a.result) & buttons)) {
        onUnexpected(QStringLiteral("%1 (the scripted answer %2 is not one of its buttons)").arg(text).arg(a.result));
        return mrCancel;
    }
    return a.result;
}

bool ScriptedDialogs::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    m_shown.push_back({Kind::Input, prompt, TMsgDlgType::mtCustom, 0, caption});
    Answer a;
    if (!take(Kind::Input, prompt, a) || !a.accepted)
        return false;
    // A cancelled box does not get here, so the caller's value stays as it was passed.
    value = a.value;
    return true;
}

QString ScriptedDialogs::fileDialog(Kind kind, const QString &title, const QString &folder, const QString &filter)
{
    m_shown.push_back({kind, title, TMsgDlgType::mtCustom, 0, QString(), folder, filter});
    Answer a;
    return take(kind, title, a) ? a.value : QString();
}

QString ScriptedDialogs::OpenFileName(const QString &title, const QString &folder, const QString &filter)
{
    return fileDialog(Kind::OpenFile, title, folder, filter);
}

QString ScriptedDialogs::SaveFileName(const QString &title, const QString &folder, const QString &filter)
{
    return fileDialog(Kind::SaveFile, title, folder, filter);
}

QString ScriptedDialogs::SelectDirectory(const QString &title, const QString &startFolder)
{
    return fileDialog(Kind::Folder, title, startFolder, QString());
}
