#pragma once
// TfrmNewBOM: the modal dialog that chooses the bill of materials a tree document window shows ("Open BOM"): an
// item (a look-up edit on the document's INPUTSQL row "OPENBOM") and one of that item's BOMIDs from BOMMASTER.
// OK hands the BOM and the item text to the caller's callback, Cancel two empty texts.
#include <QDialog>
#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class TFromListEdit;
class TTDM;

class TfrmNewBOM : public QDialog
{
    Q_OBJECT
public:
    using Result = std::function<void(const QString &bomId, const QString &itemText)>;
    TfrmNewBOM(const QString &mode, const QString &transId, const QString &databaseName, TTDM *dataModule,
               Result result, QWidget *parent = nullptr);

    QString Mode;
    QLabel *lblItem = nullptr, *lblBom = nullptr;
    QComboBox *cboItem = nullptr; // the item list, replaced by the look-up when the document defines one
    QComboBox *cboBom = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;
    QPointer<TFromListEdit> ItemLookup;

    // The item's BOMIDs (by its ITEMMASTERID) into the BOM list, the first one selected.
    void FillBomList(double itemId);
    void CreateItemLookup(const QString &fieldName, const QString &sql);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Ok();
    void Cancel();
    QString ItemText() const;
    double ItemId() const;

    QString m_transId, m_databaseName;
    TTDM *m_tdm;
    Result m_result;
    bool m_prepared = false;
    bool m_bomPicked = false; // a BOM the user picked stays picked
};
