/*
 * Walks the sub-form definitions and, for each, the rows of the frame it is based on, opening a
 * window where the row's condition holds. ShowSubForms sets the validator's mode and runs the
 * loops. ShowOne loads the row's variables, evaluates the condition with them and only then
 * builds, opens and runs the form. The form borrows the evaluator and the store, and is destroyed
 * before the next row is looked at.
 */
#include "entry/uCallSubForm.h"

#include "docstore/uStoreData.h"
#include "docstore/uValidate.h"
#include "entry/USubformMain.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/TKorvexQueryDM.h"

#include <memory>

namespace {

QVariant Column(const QVariantMap &row, const char *name)
{
    // The maps are keyed in lower case; a missing column reads as 0 or as an empty string.
    return row.value(QString::fromLatin1(name).toLower());
}

} // namespace

void TCallSubForm::ShowSubForms()
{
    if (!Validator || !Store || !SubFormRows)
        return;
    // The validator answers fields the store lacks from its evaluator for the whole run.
    struct Switch
    {
        // Clearing the flag in a destructor also covers an exception thrown out of ShowOne.
        TValidate &v;
        ~Switch() { v.SubFormMode = false; }
    } off{*Validator};
    Validator->SubFormMode = true;
    for (const QVariantMap &definition : *SubFormRows) {
        const int basedOn = Column(definition, "BasedOnFrame").toInt();
        const int frame = Column(definition, "FrameNo").toInt();
        // The count is taken once per definition, so parent rows added by a sub-form during the
        // loop are not visited.
        const int rows = Store->GetFrameRowCount(basedOn);
        for (int r = 1; r <= rows; ++r)
            ShowOne(definition, basedOn, frame, r);
    }
}

void TCallSubForm::ShowOne(const QVariantMap &definition, int basedOn, int frame, int parentRow)
{
    const bool subFrame = Store->SubFrames.contains(QString::number(frame));
    if (subFrame)
        Validator->LoadParentRowVariables(frame, parentRow);
    else
        Validator->LoadRowVariables(basedOn, parentRow);
    // The variables must be loaded by now, since the condition is evaluated against them. An
    // expression number of 0 or less means the sub-form is not shown.
    const double condition = Column(definition, "ControlExprn").toDouble();
    if (condition <= 0)
        return;
    TKorvexEVAL &eval = *Validator->Evaluator;
    if (!eval.Evaluate(Validator->GetRepExpression(condition)) || eval.Result.toString().toLower() != QLatin1String("t"))
        return;

    auto form = std::make_unique<TFrmSubFormMain>();
    auto *dm = new TKorvexQueryDM(Store->DatabaseName(), form.get());
    form->Evaluator = &eval;
    form->DocumentIsNew = DocumentIsNew;
    form->Store = Store;
    form->Manager = nullptr;
    form->TransId = Store->TransId;
    form->ParentRow = parentRow;
    form->QueryDM = dm;
    form->LookupHook = [this](TQuery *q, const QString &f, int r) { BindLookup(q, f, r); };
    form->StoreMode = true;
    // A parent row without a value of the key field leaves the parent id empty.
    if (subFrame) {
        const QString idField = Column(definition, "IdField").toString().trimmed().toLower();
        const int at = idField.isEmpty() ? -1 : Store->IndexOfField(idField, parentRow);
        if (at >= 0) {
            const TFieldRec &rec = *Store->Fields[size_t(at)];
            form->ParentIdType = rec.FieldType;
            form->ParentIdText = rec.Value;
            form->ParentIdValue = rec.IdValue;
            form->ParentIdIsKey = rec.IsKey;
        }
    }
    form->OpenSubForm(Column(definition, "QueryName").toString(), Column(definition, "Name").toString());
    form->exec();
}

void TCallSubForm::BindLookup(TQuery *query, const QString &fieldName, int row)
{
    Q_UNUSED(fieldName);
    if (query && Validator)
        Validator->BindLookupQuery(*query, row);
}
