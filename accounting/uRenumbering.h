#pragma once
// Renumbering the stored documents of one type: the documents whose numbered field begins with the prefix and
// whose date is on or after the from-date get, in date order and then by old number, the numbers new prefix +
// six digits from the starting number on. Every table that RENUMDEF lists for the field changes with them. The
// whole run is one transaction: first every number becomes a temporary "**@@" + six digits, then the final
// numbers are written. Refused before anything is written: a run past 999999, a stored number that already
// begins with "**@@", a table or column of RENUMDEF that the database lacks, a search value naming no table of
// the run. A final number that a document outside the run carries rolls the run back.
#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class TRenumberRun
{
public:
    explicit TRenumberRun(const QString &databaseName = QStringLiteral("KorvexPDM"));

    QString TransId, FieldName, Prefix, NewPrefix, StartNo, DateField;
    QDate FromDate;

    // Progress: documents done of all, and the status text of the one being numbered.
    std::function<void(int done, int total, const QString &status)> Progress;

    // Runs the renumbering; answers "Successfully completed". Errors are raised, with nothing changed.
    QString Run();

    // The starting number: the text as a number, 1 when it is none.
    static int StartNumber(const QString &text);

private:
    QString m_databaseName;
};
