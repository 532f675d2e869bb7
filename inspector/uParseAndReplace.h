#pragma once
// Renames the names an expression refers to: the expression is run through the evaluator's scanner and every token
// the scanner asks about is looked up in two name lists (the first one first, case ignored); a token found is
// replaced in the text by the entry of the same index in the replacement list. Used by the conversion of the
// DOS-era formulas into expressions over the new document's field names, with a fresh instance in which no
// variable is registered.
#include "expr/UParse.h"

#include <QStringList>

class TParseAndReplace : public TEVAL
{
public:
    using TEVAL::TEVAL;

    // Set by the user, not owned. The replacement list must be at least as long as the longer name list.
    const QStringList *FirstNames = nullptr;
    const QStringList *SecondNames = nullptr;
    const QStringList *Replacements = nullptr;

    // The expression with its names replaced (its surrounding blanks gone). A replacement index beyond the
    // replacement list raises the list-index error.
    QString Rename(const QString &expression);
    // The text of the last run as the renaming left it.
    const QString &ExpressionText() const { return m_text; }

    // Every token is taken for a variable, so no name stops the scan and none is taken for a function.
    bool LookupVariable(const QString &Token) override;
    // Replaces the token just scanned by the replacement entry and moves the scan on behind the new name.
    void ReplaceToken(const QString &token, int index);

private:
    QString m_text;
    QString m_error;
};
