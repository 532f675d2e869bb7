#pragma once
// TCallSubForm: the sub-forms of a linked target document, which has no entry window. While link posting builds a
// target whose type asks for its sub-forms, the poster hands over the target's validator, store and sub-form
// definitions; ShowSubForms then shows, definition by definition and parent row by parent row, every sub-form whose
// condition answers "t", modally and in store mode: each window reads and writes the target's store and takes its
// expressions from the target's validator, whose evaluator holds the values of the parent row (a selection
// sub-form's view takes its parameters from them).
//
// Errors while a sub-form opens are not caught: they end the run and fail the poster's save. What the user does in
// a sub-form (Cancel included) does not stop the run.
#include <QList>
#include <QString>
#include <QVariantMap>

class TQuery;
class TStoreData;
class TValidate;

class TCallSubForm
{
public:
    // Set before each call.
    TValidate *Validator = nullptr;
    TStoreData *Store = nullptr;
    bool DocumentIsNew = false;
    const QList<QVariantMap> *SubFormRows = nullptr; // SUBFORMDEF rows of frame type "s", lower-case keys

    void ShowSubForms();
    // The look-up hook of each sub-form: the query's parameters from the document's values of the row, then opened.
    void BindLookup(TQuery *query, const QString &fieldName, int row);

private:
    void ShowOne(const QVariantMap &definition, int basedOn, int frame, int parentRow);
};
