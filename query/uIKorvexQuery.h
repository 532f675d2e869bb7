#pragma once
// TIKorvexQuery: the IView engine run inside an open document. Its SQL parameters and the "{name}" parts of its
// SQL texts take their values from the document's fields (IDocumentFields) instead of a parameter form, and it
// leaves the clicks and keys of its grid to the calling window (no drill-down).
//
// Values never become SQL text: a brace part becomes a bound parameter typed by the IView parameter of its name
// (else by the document field's type), and the group list of a matching window goes in only as the list of an
// "in (:groupno)" or "in (:gno)", each item read as a number and bound. A group number that is not a number is
// refused before anything runs.
#include "query/uKorvexQuery.h"

class IDocumentFields;
struct TExpandedSql;

class TIKorvexQuery : public TKorvexQuery
{
public:
    TIKorvexQuery() = default;

    IDocumentFields *DocManager = nullptr;   // the open document's fields (not owned)
    // The document row whose values are read: 0 the current row of the field's grid, -1 all rows joined, n row n.
    int DocRow = 0;
    // The selected group numbers, comma separated; empty reads as "0".
    QString GroupNoList;
    double ParentDocId = 0;                  // bound to a parameter named "parentdocid"
    bool GroupSelected = false;              // the current record's groupno is in GroupNoList

    // Whether the number is one of GroupNoList's items (an empty item counts as 0).
    bool IsSelectedGroupNo(double number) const;
    // GroupNoList's items as numbers ("0" for an empty list); "Invalid group number: " + item for one that is not.
    QList<double> GroupNumbers() const;

    void BindParameters() override;
    void PrepareGroup() override;
    void PrepareUtilSQL(TQuery &query) override;
    // The calling window owns the clicks on its grid: nothing drills down, nothing is marked here.
    void GridDblClick() override {}

protected:
    void GroupRecordRead() override;
    bool GroupEndsHere() const override { return GroupSelected; }

private:
    // The text with its brace parts as bound parameters and its group list as one bound parameter per number.
    TExpandedSql expand(const QString &text);
    // The QUERYPARAMS row of that name: its type letter (lower case) and its declared name; false when none.
    bool findParameter(const QString &name, QChar &type, QString &declared);
};
