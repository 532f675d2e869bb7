#pragma once
// The dependency resolver of the library exchange: from a set of chosen documents and IViews it walks DEPRELATION
// breadth first and answers everything they need: the tree of documents and IViews found (TDepTree), one id list
// per kind of definition met (TDefIdRec) and the data tables of the documents found (GetDependencyList). Each id
// and kind is entered once, so definitions that refer to each other end the walk by themselves.
//
// The library's own tables are read with the group's rows only; with a prefix (the exporter's staging tables
// "TEMP", or an attached user "<alias>.") no group filter applies. Ids are bound (character ids) or taken only
// when they are whole numbers; every table and column the meta tables name is checked against the catalogue and
// quoted. Query errors reach the caller.
#include "designer/ui/DesignServices.h"

using TDepTree = TDependencyRow;

class TKorvexDependencyResolver : public TKorvexDependencies
{
public:
    void BuildDependencies() override;
    // The definitions that the one (id, kind) names; each new one is entered into the walk.
    void CollectDependencies(const QString &id, const QString &kind);

private:
    // The quoted table of the walk: prefixed, or of the attached user.
    QString table(const QString &name) const;
    QString column(const QString &tableName, const QString &name) const;
    // " AND UCase(GroupId) = :g" without a prefix.
    QString groupFilter() const;
    void bindGroup(class TQuery &q) const;
    void addId(const QString &kind, const QString &id, bool character);
    // The id of the document with that description, or of the IView with that name; empty when none.
    QString lookUp(const QString &tableName, const QString &idColumn, const QString &nameColumn, const QString &name) const;

    QString m_schema;          // the attached user of a "<alias>." prefix
    QString m_tablePrefix;     // "TEMP", or empty
    QStringList m_visited;     // "<ID>~<KIND>" of every definition entered
    int m_order = 0;
};
