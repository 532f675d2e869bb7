/*
 * Runs a value-list dialog modally, one at a time, with a shared QPointer as the record of which
 * one is open. A second call ends the first dialog's exec, and the first call then reopens its own
 * query.
 */
#include "entry/UProEditForm.h"

#include "platform/TQuery.h"

#include <QApplication>
#include <QPointer>

namespace {
QPointer<TProEditForm> &TheForm()
{
    static QPointer<TProEditForm> form;
    return form;
}
} // namespace

TProEditForm::TProEditForm(QWidget *parent) : TValueListDialog(true, parent)
{
    setObjectName(QStringLiteral("TProEditForm"));
    m_trimHeaderName = true;
}

void TProEditForm::SetAllow(bool add, bool edit, bool remove)
{
    m_allowAdd = add;
    m_allowEdit = edit;
    m_allowDelete = remove;
}

TProEditForm *TProEditForm::Instance()
{
    return TheForm();
}

bool ShowFromListValues(const QString &fieldName, const QString &documentId, const QString &databaseName,
                        TQuery *searchQuery, bool allowDelete, bool allowEdit, bool allowAdd)
{
    if (TheForm()) {
        TheForm()->reject();
        return false;
    }
    std::unique_ptr<TProEditForm> form = std::make_unique<TProEditForm>(QApplication::activeWindow());
    // The pointer clears itself when the form is destroyed, so the early return below leaves no
    // dialog recorded.
    TheForm() = form.get();
    form->FieldName = fieldName;
    form->DocumentId = documentId;
    form->DatabaseName = databaseName;
    form->SetAllow(allowAdd, allowEdit, allowDelete);
    form->SearchQuery = searchQuery;
    if (!form->OpenValueList())
        return false;
    form->exec();
    // Destroyed before the query reopens, so Instance already answers null by then.
    form.reset();
    if (searchQuery) {
        searchQuery->Close();
        searchQuery->Open();
    }
    return true;
}

#include "moc_UProEditForm.cpp"
