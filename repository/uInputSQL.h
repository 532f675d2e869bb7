#pragma once
// The checks behind the field-SQL dialog: a text's dynamic parts ("{...}", filled in at run time) are set aside,
// every ":name" parameter must name a field of the open document, and the statement must open with sample
// values. Statements that are opened "to test them" are only ever a single SELECT, run inside a transaction that
// is always rolled back, so a test can never change the company's data.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DesignObject;
class TQuery;

// Every dynamic part, from a "{" to the next "}", becomes " AND 1=1 ". A "{" without a "}" after it sets *ok to
// false (the text is then returned as far as it was handled).
QString StripDynamicParts(const QString &sql, bool *ok);
// Trimmed, braces removed, line ends turned into blanks; upper-cased on request.
QString CleanSQL(const QString &sql, bool upperCase);
// The ":name" parameters of a cleaned text, in order of appearance (a name ends before a blank, ",", ")", "/",
// "*", "+" or "-"); two parameters separated only by a delimiter are both found.
QStringList ScanParameters(const QString &cleanedSql);

// Gives each parameter of the query the sample value of the entry naming it (type letter, then name): "C" the text
// "1", "D" today, "N" 200010. A name used twice gets its value at every use; a parameter no entry names stays empty.
void BindSampleValues(TQuery &query, const QStringList &paramTypes);

// Empty when the text is one SELECT statement (a trailing ";" allowed); otherwise the refusal message.
QString CheckSelectOnly(const QString &sql);
inline const QString SelectOnlyMessage = QStringLiteral("Only a single SELECT statement can be tested or run.");
// Opens the query's SELECT inside a transaction that is rolled back whatever happens; the fetched rows stay in the
// query. Raises the refusal of CheckSelectOnly, or the database's message.
void OpenRolledBack(TQuery &query);

// TestSQL of the field-SQL dialog over the open document's design objects.
class TSQLTester
{
public:
    QList<DesignObject *> Objects;  // the open document's design objects, not owned
    TQuery *Query = nullptr;        // the test query (its database is the project's), not owned
    // For each parameter found, its type letter ("C", "N", "D") followed by its name.
    QStringList ParamTypes;
    // Called after "Invalid Field Name :" was shown, with the name, so the window can select it.
    std::function<void(const QString &name)> OnInvalidField;

    // Empty: the text passes (an empty text passes at once). "P": a problem was already shown. Anything else:
    // the message of the refusal or of the database, for the caller to show.
    QString TestSQL(const QString &sql);
};
