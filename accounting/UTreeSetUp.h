#pragma once
// The report tree set-up: which rows of a tree table are the lines of a tree report, and with which type letter.
// Everything comes from data: the TREESETUP row named after the menu option (caption, type letters, the status,
// group and parent-filter fields, order mode) and the TREEDEF row of the tree document whose table is shown.
//
// A row's status field holds its type letter when it is a line of the report, "x" when it reports under a
// marked ancestor or is not marked. Every change takes the record lock on the tree table's name and is one
// transaction; without the lock nothing changes.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One type letter and its description.
struct TTreeSetup
{
    QString Code;
    QString Description;
};

class TTreeSetUp
{
public:
    explicit TTreeSetUp(const QString &databaseName = QStringLiteral("KorvexPDM"));

    // Reads the set-up of the option (compared trimmed and upper-cased) and its tree definition; false when
    // the option has no TREESETUP row. A field that the tree table lacks is refused by name ("Unknown column
    // <table>.<column>") before any query of the tree runs.
    bool Load(const QString &optionName);

    QString Caption, GroupField, OrderSelect, ParentFilterField, CharValues, StringValues, DispFields, TransId;
    QString StatusField;  // the part of DispFields after its first comma
    QString DefaultType;  // the first letter of CharValues
    bool OrderMode = false;
    QList<TTreeSetup> Types;
    bool ShowSetType() const { return CharValues.trimmed().size() >= 2; }

    // The tree definition; HasTree is false without a TREEDEF row (the window then has no tree).
    bool HasTree = false;
    QString TableName, PrimaryField, SecondaryField, FontName, GroupColor, ElementColor, TreeColor,
        SelectedElementColor;
    int FontSize = 0;
    QString IdColumn() const { return TableName + QStringLiteral("id"); }
    QString TreeSql, SearchSql; // the tree and search data sets

    // Builds the type list from CharValues and StringValues.
    static QList<TTreeSetup> TypeList(const QString &charValues, const QString &stringValues);

    // Mark/Unmark of the row: answers a refusal ("Cannot unmark an a/c", the lock message), empty when done.
    // In order mode an element opens the line picker (OrderPick, while the lock is held) and a group does nothing.
    QString MarkUnmark(double rowId);
    // Gives the row the type letter; nothing when it has it already.
    QString SetType(double rowId, const QString &code);

    std::function<void(const QString &side, double rowId)> OrderPick;

    static QString LockRefusal();

private:
    // Runs the change under the lock on the tree table's name, in one transaction.
    QString Locked(const std::function<QString()> &change);
    void SetRow(double id, const QString &status, const QVariant *group);
    QString Quoted(const QString &column) const;

    QString m_databaseName;
};
