#pragma once
// The tool kit's utilities as an implementer defines them: the row of the design table `utilities` (the name shown,
// its description, its place in the list and whether it has parameters) and its script, the EXPRSET row of the
// utility's name that the utility runner loads.
#include <QString>
#include <QStringList>

struct TUtilityDefinition
{
    QString Desc;          // the name shown in the list and on the menu
    QString Description;
    QString UtilName;      // the script's name
    int Order = 0;
    QStringList Script;    // the lines, with its event labels and an optional parameter block
};

// Whether the company has a utility of that name shown (compared without regard to case).
bool HasUtility(const QString &databaseName, const QString &desc);

// Writes the utility, replacing one of the same name shown and the script of the same name, in one transaction (a
// savepoint inside an open one). HasParam follows the script: "T" when it holds a "{start parameters}" line. A
// utility without a name or a script name raises Exception and writes nothing.
void SaveUtility(const QString &databaseName, const TUtilityDefinition &utility);
