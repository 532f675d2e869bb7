#pragma once
// TReUpdateObj: rebuilds from every stored document the master fields that the master-detail rules (UPDATEDETAILS)
// keep up to date while documents are saved, then, when a rule asks for it, rolls the totals of tree master tables
// up into their group rows.
//
// The rules are read as the posting engine reads them (TMDMap::LoadUpdateDetails), so both agree on which source
// field feeds which master field and how. For each master table and field fed by a rule of the master type, the
// field is reset in every master row and rebuilt by one grouped query per feeding rule (of any source type) and
// one update per master key. A document counts when it is not cancelled, is dated on or after CONTROL.finyrst when
// its type has a document-date field, carries the rule's transid when its type has a transid field, and has "T" in
// the rule's control field when the rule has one.
//
// The run is one transaction. Every name taken from the rules or the field definitions is checked against the
// schema and quoted; keys, values and dates are bound. Failures are collected: when there is any, the run rolls
// back and raises one error listing them.
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TMDMap;
struct TDef;
class TQuery;

// A document type's document-date field and the table it is saved in.
struct TdocDateFieldRec
{
    QString TransId; // lower case
    QString FieldName;
    QString SaveTable;
};

class TReUpdateObj
{
public:
    // dialect: "access" or "oracle"; both mean the company connection's own dialect.
    TReUpdateObj(const QString &databaseName, QObject *dataModule, const QString &dialect = QStringLiteral("access"));
    ~TReUpdateObj();
    TReUpdateObj(const TReUpdateObj &) = delete;
    TReUpdateObj &operator=(const TReUpdateObj &) = delete;

    std::function<void(const QString &)> OnStatus;

    // Recomputes every master field fed by the rules of the master type, then the tree roll-up when a rule of the
    // type asks for it. Answers 1; a failed run raises and leaves the company as it was.
    int ReUpdate(const QString &masterTransId);

    // The kind of a document field: "N" for a record-id field (sourcekey), else its type letter lower-cased; empty
    // when the type has no such field.
    QString FieldKind(const QString &transId, const QString &fieldName) const;

private:
    struct Rule; // one fed master field of one loaded definition
    struct FieldInfo
    {
        QString Kind, SaveTable;
    };

    void Status(const QString &text) const;
    void LoadDateFields();
    void PrepareQueries(const QStringList &sourceTypes);
    QString MainTableOf(const QString &transId) const;
    FieldInfo OpenRuleFields(const QString &transId, const QString &fieldName) const;
    void RecomputeMasterField(const QString &table, const QString &field, const QString &masterId);
    void ResetMasterField(const QString &table, const QString &field, const QString &masterId);
    void ApplyRule(const Rule &rule);
    // The grouped query of a rule: (key, value) pairs in the order the master rows are written.
    bool BuildAggregate(const Rule &rule, QString *sql, QVariantMap *params) const;
    QString DateCondition(const QString &transId, QVariantMap *params) const;
    QVariant DateLiteral(const QDate &date) const;
    void ApplyAdditive(const Rule &rule, TQuery &aggregate, bool subtract);
    void ApplyReplace(const Rule &rule, TQuery &aggregate);
    void ApplyOverwrite(const Rule &rule, TQuery &aggregate);
    void WriteMaster(const Rule &rule, const QString &setExpression, const QVariant &value, const QVariant &key);

    void RollUpTrees();
    int TreeLevels(const QString &table) const;
    void ResetGroupRows(const QString &table);
    QString ParentSumSQL(const QString &table, int level) const;
    QString ParentUpdateSQL(const QString &table) const;

    // A name from design data, checked against the table and quoted; an unknown one raises by name.
    QString Column(const QString &table, const QString &column) const;
    QString Table(const QString &table) const;

    QString m_databaseName;
    QObject *m_dataModule = nullptr;
    QString m_dialect;
    QDate m_finYrSt;
    std::vector<TdocDateFieldRec> m_dateFields;
    std::unique_ptr<TMDMap> m_map;
    QStringList m_loadedTypes;
    QString m_treeMasterType;
    QStringList m_treeTables, m_treeFields;
    QStringList m_errors;
};
