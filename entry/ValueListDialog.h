#pragma once
// The layout and work shared by the two value-list dialogs: the values of one field's list (FROMLISTVALUES rows
// of a field name and document id) in a one-column grid with "&Add", "&Edit", "&Delete" and "&Close". Each row
// is written when its editing ends: a new row gets the next key inside its writing transaction, so workstations
// never share a key; a row whose value is left empty is removed.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTableView;
class TValueGrid;
class TValueListModel;

class TValueListDialog : public QDialog
{
    Q_OBJECT
public:
    QString FieldName;
    QString DocumentId;         // the TransType of the rows
    QString DatabaseName;

    // Loads the list; "Error : Failed During Initialisation" and false when it cannot.
    bool OpenValueList();

    void Add();
    void EditValue();
    void DeleteValue();

    QLabel *Header() const { return m_header; }
    QTableView *Grid() const;
    // The values shown, in order.
    QStringList Values() const;

protected:
    // caseInsensitive: the pick-list dialog's filter ignores case, the grid dialog's does not.
    TValueListDialog(bool caseInsensitive, QWidget *parent);
    ~TValueListDialog() override;

    bool m_allowAdd = true;
    bool m_allowEdit = true;
    bool m_allowDelete = true;
    bool m_trimHeaderName = false;

private:
    void BrowseMode();
    void EditMode();
    void RowEditEnded(int row);
    void ApplySkinColours();

    bool m_caseInsensitive;
    QLabel *m_header = nullptr;
    TValueGrid *m_grid = nullptr;
    TValueListModel *m_model = nullptr;
};
