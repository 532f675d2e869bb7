#pragma once
// TApprovalDefinition: the editor of a document's approval levels. One grid row per level: the approving
// second-level user (chosen from a look-up), the level's name, its number and its condition (edited in the
// expression window); beside the grid the document's master-detail, generator and group maps, ticked for the
// operations of the row shown. Rows with a user and no number are numbered after the highest number. "&Ok" checks
// every row, then rebuilds the document's list of levels; "&Cancel" leaves it as it was.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class DesignObject;
class QDialog;
class QLabel;
class QListWidget;
class QPushButton;
class TDesignerEDoc;
class TMyKorvexGrid;
class TQuery;
class TfrmProperties;

class TApprovalDefinition
{
public:
    // The grid's columns: 0 and 1 (the user id) hidden, then the user, the name, the number and the condition.
    enum Column { UserIdCol = 1, UserCol, NameCol, LevelCol, ConditionCol };

    explicit TApprovalDefinition(TfrmProperties *owner);
    ~TApprovalDefinition();
    TApprovalDefinition(const TApprovalDefinition &) = delete;
    TApprovalDefinition &operator=(const TApprovalDefinition &) = delete;

    // Set by the opener before Run.
    QString DatabaseName;
    TDesignerEDoc *Document = nullptr;
    QList<DesignObject *> AllObjects;
    QList<DesignObject *> SelectedObjects;

    // Fills the operations and the users, loads the levels and shows the window modally.
    void Run();

    QDialog *Window = nullptr;
    TMyKorvexGrid *Grid = nullptr;
    QLabel *lblOperations = nullptr;
    QListWidget *lstOperations = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The second-level users, ids and names in the same order.
    const QStringList &UserIds() const { return m_userIds; }
    const QStringList &UserNames() const { return m_userNames; }

    void SwitchOperationRow(int row);
    void UserChosen(int row);
    // Clears a key the level number does not take.
    void FilterLevelKey(QChar &key);
    void EditCondition(int row);
    void NumberLevels();
    void OkClick();

private:
    QString cell(int col, int row) const;
    void loadLevels();
    // The marks of a row, grown with the grid.
    QVector<bool> &marks(int row);
    void storeTicks();
    void rowDeleted(int row);

    TfrmProperties *m_owner;
    std::unique_ptr<QDialog> m_window;
    TQuery *m_users = nullptr;
    QStringList m_userIds, m_userNames;
    QList<DesignObject *> m_operations;   // the objects of the check-list items, in order
    QVector<QVector<bool>> m_marks;       // per grid row, one entry per operation
    int m_shownRow = -1;
};
