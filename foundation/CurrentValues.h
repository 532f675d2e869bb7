#pragma once
// The process-wide current values: the connected company's settings, the connection's counters, the installation's
// folders and the signed-in user. The connect and the login each fill a copy and assign it whole with SetCurrent, so a
// failed step never leaves half of a company's values behind.
#include <QDate>
#include <QString>

// Record identifiers and identifier counters inside the program (REAL only in database columns).
using RecordId = qint64;

struct CurrentValues
{
    // Connection and identifiers
    RecordId SiteNo = 0;
    RecordId ConnectNo = 0;
    RecordId IdCounter = 0;
    RecordId TempIdCounter = 0;
    bool NewGen = false;

    // Company settings from CONTROL and its base currency
    bool Millions = false;          // digit groups of three instead of the Indian grouping
    RecordId BaseCurrencyId = 0;
    QString MainCurr;
    QString SubCurr;
    int CurDecimal = 0;
    QDate FinYrSt;
    QDate FinYrEd;
    QDate AFinYrSt;
    QDate AFinYrEd;
    QString CompanyName;
    QString DbRep;
    QString CrRep;

    // Folders and branding
    QString KorvexPath;             // installation root, with a trailing separator
    QString ProgramPath;            // working folder, with a trailing separator
    QString TitleText;

    // Signed-in user
    QString CurUserName;
    QString CurCategory;
    QString CurDepartment;
    RecordId CurCategoryId = 0;
    RecordId CurUserId = 0;

    // Callers compose trace lines only while this is set.
    bool TraceOn = false;

    bool operator==(const CurrentValues &) const = default;
};

// The one instance of the process. Single fields (TraceOn) may be changed in place; a connect or login assigns a
// filled copy with SetCurrent.
CurrentValues &Current();
void SetCurrent(const CurrentValues &values);

// Puts the current values back as they were when the scope began, whatever way the scope is left: for a check that
// signs in on a connection of its own without changing the running session.
class CurrentValuesRestore
{
public:
    CurrentValuesRestore() : m_saved(Current()) {}
    ~CurrentValuesRestore() { SetCurrent(m_saved); }
    CurrentValuesRestore(const CurrentValuesRestore &) = delete;
    CurrentValuesRestore &operator=(const CurrentValuesRestore &) = delete;

private:
    CurrentValues m_saved;
};
