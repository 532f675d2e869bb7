#pragma once
// TfrmAmend: the amendments of a stored document, read from the type's history table. Showing one writes the
// values the document had before that modification into the screen (and the store); DeleteLastAmendment undoes
// the last modification inside the entry window's save: changed values go back, deleted rows come back (as new
// records), added rows go, and the modification's history rows are removed.
#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class TICManager;
class TQuery;
class TStoreData;

class TfrmAmend : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAmend(QWidget *parent = nullptr);
    ~TfrmAmend() override;

    // Set by the opener
    TICManager *Manager = nullptr;
    double RecordId = 0;
    QString TransId;
    TStoreData *Store = nullptr;
    // The screen now shows an amendment.
    bool AmendmentShown = false;

    // Lists the amendments, newest first; "Database Error" without a store.
    void LoadAmendments();
    // Lists the amendments and shows the dialog modally.
    int exec() override;
    void btnOkClick();
    void btnCancelClick();

    // Raises "Unable to find field <name>" for a field of an added row that the document does not hold, and
    // any database error; the caller's transaction then rolls back.
    void DeleteLastAmendment();

private:
    QString HistoryTable() const;
    void ShowAmendment(int modNo);
    void OpenGap(int frame, int row);
    void RemoveRow(int frame, int row);
    void RestoreSubFormIds();

    QLabel *lblAmendNo;
    QComboBox *cboAmendNo;
    QPushButton *btnOk, *btnCancel;
    std::unique_ptr<TQuery> m_work;
};
