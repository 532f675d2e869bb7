#pragma once
// TProEditForm: the value-list dialog of a pick-from-list edit ("+/-"). Its filter ignores case; the edit's
// switches decide which buttons work. ShowFromListValues opens it modally and, when it closes, runs the edit's
// search query again so the field's list shows the changes.
#include "entry/ValueListDialog.h"

class TQuery;

class TProEditForm : public TValueListDialog
{
    Q_OBJECT
public:
    explicit TProEditForm(QWidget *parent = nullptr);

    bool AllowAdd() const { return m_allowAdd; }
    bool AllowEdit() const { return m_allowEdit; }
    bool AllowDelete() const { return m_allowDelete; }
    void SetAllow(bool add, bool edit, bool remove);
    TQuery *SearchQuery = nullptr;      // the calling edit's, not owned

    // The dialog being shown, or null.
    static TProEditForm *Instance();
};

// Answers whether the dialog was shown. A dialog already open is closed instead (answer false); a list that
// cannot be opened shows its message and answers false.
bool ShowFromListValues(const QString &fieldName, const QString &documentId, const QString &databaseName,
                        TQuery *searchQuery, bool allowDelete, bool allowEdit, bool allowAdd);
