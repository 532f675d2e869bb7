#include "inspector/uParseAndReplace.h"

#include "platform/Exception.h"

namespace {

int IndexOf(const QStringList *list, const QString &name)
{
    if (!list)
        return -1;
    for (qsizetype i = 0; i < list->size(); ++i)
        if (list->at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

QString TParseAndReplace::Rename(const QString &expression)
{
    m_text = expression.trimmed();
    m_error.clear();
    Evaluate(expression);
    if (!m_error.isEmpty())
        throw Exception(m_error);
    return m_text;
}

bool TParseAndReplace::LookupVariable(const QString &Token)
{
    TEVAL::LookupVariable(Token);
    const QString name = Token.trimmed();
    if (!name.isEmpty()) {
        int index = IndexOf(FirstNames, name);
        if (index < 0)
            index = IndexOf(SecondNames, name);
        if (index >= 0)
            ReplaceToken(Token, index);
    }
    return true;
}

void TParseAndReplace::ReplaceToken(const QString &token, int index)
{
    if (!Replacements || index < 0 || index >= Replacements->size()) {
        // The evaluation swallows what is thrown here; Rename raises it once the run is over.
        m_error = QStringLiteral("List index out of bounds (%1)").arg(index);
        throw Exception(m_error);
    }
    const QString &replacement = Replacements->at(index);
    QString &text = ParseText();
    // The scan position is that of the character that ended the token; the whole text behind it is kept.
    const int at = ScanPosition();
    const int start = at - int(token.size());
    text = text.left(start) + replacement + text.mid(at);
    SetScanPosition(at + int(replacement.size()) - int(token.size()));
    m_text = text;
}
