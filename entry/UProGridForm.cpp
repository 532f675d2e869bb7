/*
 * Passes the list's field name, document id and database name to one shared dialog, opens the list
 * and runs it modally.
 */
#include "entry/UProGridForm.h"

#include <QPointer>

TProGridForm::TProGridForm(QWidget *parent) : TValueListDialog(false, parent)
{
    setObjectName(QStringLiteral("TProGridForm"));
}

TProGridForm &TProGridForm::Instance()
{
    // QPointer turns null when the dialog is deleted, so the next call makes a new one.
    static QPointer<TProGridForm> form;
    if (!form)
        form = new TProGridForm;
    return *form;
}

void TProGridForm::ShowValues(const QString &fieldName, const QString &documentId, const QString &databaseName)
{
    FieldName = fieldName;
    DocumentId = documentId;
    DatabaseName = databaseName;
    OpenValueList();
    exec();
}

#include "moc_UProGridForm.cpp"
