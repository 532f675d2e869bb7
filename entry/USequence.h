#pragma once
// TfrmSequence: the numbering sequences of one auto-generated field of a document type. The user keeps the
// SEQUENCE rows of the field (prefix, description, starting number) and marks the active one; OK writes the rows
// under the "SEQUENCE" record lock, in one transaction, and hands the active prefix and the field to OnAccept.
//
// A user outside a non-empty AllowedUserNames or AllowedUserCategories sees the rows read-only, but may still
// double-click a row to make it active and press OK.
#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;
class QTableWidget;

class TfrmSequence : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSequence(const QString &databaseName, QWidget *parent = nullptr);

    // Set by the entry window before showing.
    QStringList FieldNames;
    QString TransId;
    QString AllowedUserNames;
    QString AllowedUserCategories;
    QString UserName, UserCategory;
    std::function<void(const QString &prefix, const QString &fieldName)> OnAccept;

    QString ChosenPrefix;
    bool ReadOnlyMode = false;
    QList<double> LoadedIds;
    QList<double> DeletedIds;

    // Grid columns.
    enum Column { ColPrefix = 0, ColDescription = 1, ColStartNo = 2, ColActive = 3 };

    // The rows of the field in the field box; raises "Unable to Open Table: Sequence".
    void LoadSequences();
    void DeleteSequenceRow();
    void BtOkClick();
    // Writes the rows; false when the lock could not be taken (nothing written then).
    bool SaveSequences();
    // The row becomes active and every other row with a prefix inactive.
    void MakeActive(int row);

    QComboBox *FldCombo;
    QTableWidget *sgdSequence;
    QPushButton *BtOk, *btCancel;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString Cell(int row, int col) const;
    void SetCell(int row, int col, const QString &text);
    bool PrefixInUse(const QString &prefix);
    void CellChanged(int row, int col);
    void CurrentCellChanged(int row, int col, int previousRow, int previousCol);
    void CellDoubleClicked();

    QString m_databaseName;
    bool m_shown = false;
    bool m_reverting = false;
};
