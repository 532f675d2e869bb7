#pragma once
// Master-detail posting: keeps master tables (balances, quantities, counters, last dates) in step with saved,
// deleted and cancelled documents. The rules come from UPDATEDETAILS rows and "{mdmap" script blocks. While a
// store writes a document, Post and PostRow gather in memory the change each row makes to one master row (a
// target); UpdateMasters then writes every target once, inside the caller's transaction.
//
// A target's Selection text is only its identity and its trace line: the SQL is built from the (column, letter,
// value) triples behind it, with quoted names checked against the schema and bound values.
#include "docstore/uStoreData.h"

#include <QChar>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>


// Attempts and pause of writing one target; tests shorten the pause.
struct TMDMapLimits
{
    int Attempts = 100; // caught attempts before the last one, whose error reaches the caller
    int PauseMs = 5;
};
TMDMapLimits &MDMapLimits();

// The store's answer to a value request: new and old value, field type, save table, new and old key id.
using TFieldData = TMapFieldValue;

// One definition: a group of UPDATEDETAILS rules, or one "{mdmap" block.
struct TDef
{
    QString TransId;      // lower case
    QString TargetTable;
    QString ControlField;
    QString TypeLetters;  // one of "n", "d", "s" per key
    QString TreeTable, TreeLink;
    QStringList Keys;     // "@column" search keys, "+column" ... updated keys
    QStringList Sources;
    QStringList Decimals;
    int SourceFrame = 1;
    bool Append = false, TreeUpdate = false, InitOnDel = false;
};

// One gathered target: one master row.
struct TData
{
    struct Pair
    {
        QString Column; // upper case
        QChar Letter;
        QString Value;  // as the document holds it: a number, a text, a date "dd/MM/yyyy"
    };
    QString Selection;  // identity: "TABLE where COLUMN=value and ..."
    QList<Pair> Where;  // what the Selection names, for the SQL
    QString TargetTable;
    QString Schema;     // the attached company the target table lives in; empty: the connection's own
    QString TypeLetters;
    QStringList Keys, Sources, Values, Decimals;
    // Per key: the detail table its source field is saved in, as the store that gathered it holds the field.
    QStringList SourceTables;
    bool Append = false;
    bool SkipOverwrite = false;
    bool Forward = true;
    // The extreme values are recomputed ones after a reversal: a maximum is lowered to them, a minimum raised.
    bool Recomputed = false;
    const TDef *Definition = nullptr;
};

class TMDMap
{
public:
    using TValueHook = std::function<void(const QString &field, int row, TFieldData &answer)>;
    using TRowCountHook = std::function<int(int frame)>;

    TMDMap() = default;
    TMDMap(const TMDMap &) = delete;
    TMDMap &operator=(const TMDMap &) = delete;

    QString DatabaseName;
    QObject *DataModule = nullptr; // owner of the work queries; the map's own module until the creator sets one
    std::function<void(const QString &)> TraceHook;
    // Progress of the lock attempts: "Getting lock for <table> : <attempt>".
    std::function<void(const QString &)> StatusHook;
    // After the caught attempts a target still locked raises "<table> is locked. Please retry" instead of being
    // tried once more with its own error.
    bool ReportLockedTable = false;
    TValueHook ValueHook;
    TRowCountHook RowCountHook;

    std::vector<std::unique_ptr<TDef>> Definitions;
    std::vector<std::unique_ptr<TData>> Targets;
    bool Forward = true;
    bool KeyChanged = false;
    bool ControlChanged = false;
    QString MasterTransId;

    // The UPDATEDETAILS rules of a type; definitions is the type's field-definition list (name, frame, grid).
    void LoadUpdateDetails(const QString &transId, const std::vector<TFieldDef> &definitions);
    // The "{mdmap" blocks of a script.
    void LoadScript(const QStringList &lines);
    void TraceDefinitions() const;
    // The store posts through this map. The first store of a document type brings the type's UPDATEDETAILS rules
    // and the "{mdmap" blocks of its script; a later store of the same type adds nothing, so one map gathers the
    // master updates of a document and of all its link targets with each type's rules once.
    void UseForStore(TStoreData &store, const QStringList &script);

    // Gathers every row of every definition of the type: forward for a save, reversed for a delete or cancel.
    void Post(const QString &transId, bool reverse);
    // Gathers the reversal of one row of one frame (a stored grid row being deleted).
    void PostRow(const QString &transId, int frame, int row);

    // Adds tree parents, traces, writes every target (with retries) and clears them.
    void UpdateMasters();
    void ClearTargets() { Targets.clear(); }

    // By letter: numbers by difference, dates by days, else by character codes; negative, 0 or positive.
    static double CompareValues(const QString &a, const QString &b, QChar letter);

private:
    void Trace(const QString &line) const;
    void GatherOneRow(const TDef &def, int row);
    void BuildSelections(const TDef &def, int row, TData &fresh, TData &old);
    void GatherRow(const TDef &def, int row, const TData &selection, bool forward);
    TData *FindTarget(const QString &selection) const;
    void AddTreeParents(size_t index);
    void MergeInto(TData &parent, const TData &child) const;
    void WriteTarget(const TData &target);
    void WriteMinMax(const TData &target, int key, bool max, class TQuery &table);
    QString LetterOf(const QString &table, const QString &column) const;
    int MasterDecimals(const QString &transId, const QString &field) const;
    TDef *AddDefinition();
    QObject *Module();

    std::unique_ptr<QObject> m_ownModule;
    QStringList m_loadedTypes; // lower case
};
