#pragma once
// TProGridForm: the value-list dialog of a grid column ("New Value"). One dialog serves every grid: the caller
// sets the field name, document id and database name, opens the list and shows it modally; closing only hides
// it. Its filter compares names as written ("Amount" and "amount" are two lists).
#include "entry/ValueListDialog.h"

class TProGridForm : public TValueListDialog
{
    Q_OBJECT
public:
    explicit TProGridForm(QWidget *parent = nullptr);

    // The one dialog of the program, made on first use; owned by no grid.
    static TProGridForm &Instance();

    // Sets the list, opens it and shows the dialog modally; the dialog is shown even when the list failed to
    // open (its message said so). The caller then runs its look-up query again.
    void ShowValues(const QString &fieldName, const QString &documentId, const QString &databaseName);
};
