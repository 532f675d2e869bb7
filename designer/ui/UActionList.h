#pragma once
// The confirmation of a save's pending table changes: one ticked line per change, as the definition writer lists
// them (the field's name in the first 50 characters, the kind word from character 176 on). OK reverts, in list
// order, every change left without a tick through RevertCallback; Cancel leaves everything and saves nothing. A field
// moved to another table cannot be taken back here, so its line keeps its tick.
#include <QDialog>

#include <functional>

class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TStoreProperty;

class TFrmAction : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAction(QWidget *parent = nullptr);

    QListWidget *ChkFieldsList = nullptr;
    QPlainTextEdit *ActionDescription = nullptr;
    QToolButton *SBtnSelect = nullptr;
    QToolButton *SBtnUnselect = nullptr;
    QToolButton *SBtnSelectAll = nullptr;
    QToolButton *SBtnUnselectAll = nullptr;
    QMenu *PopupMenu = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *btnCancel = nullptr;

    // Undoes the change of one item (its index).
    std::function<void(int index)> RevertCallback;

    // Appends a change line, ticked.
    void AddItem(const QString &text);
    void Clear();

    // The description of the current item.
    void ChkFieldsListClick();
    void SBtnSelectClick();
    void SBtnUnselectClick();
    void SBtnSelectAllClick();
    void SBtnUnselectAllClick();
    // Reverts the unticked items and closes; without a callback raises "Error while reverting the values".
    void BitBtn1Click();
    void RevertUnticked();

private:
    void TickCurrent(bool on);
    void TickAll(bool on);
};

// A document's save through its store: the schema changes listed in the dialog, which is shown when there are any
// (its unticked lines reverted) and the changes listed again, then the store's save. A failure raised on the way is
// shown. Cancel in the dialog saves nothing. True when saved.
bool SaveWithConfirmedChanges(TStoreProperty &store, QWidget *parent);
