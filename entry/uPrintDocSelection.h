#pragma once
// TfrmPrintDocSelection: the print formats of a document type (DOCTABLE rows), to be checked for printing. A
// type with one format has it checked and accepted at activation. The selection can be remembered in
// DOCTABLE.SaveSelection. A caller may keep the dialog after OK: loading the same type again keeps the checks.
#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class TQuery;

class TfrmPrintDocSelection : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrintDocSelection(const QString &databaseName, QWidget *parent = nullptr);

    QString DocType;
    QString OptionName;
    bool AllowTextFormats = false;
    QStringList *SelectedFormats = nullptr;     // the caller's list; receives the checked names after OK
    bool Accepted = false;

    // (Re)fills the list for the type; the same type keeps the list and its checks. DocTable stays open on the
    // listed rows.
    void LoadFormats(const QString &docType);
    void SaveSelection();

    QListWidget *Clist;
    QPushButton *cmdOk, *btnCancel, *btnSaveSelection;
    TQuery *DocTable;
    TQuery *qrySaveSelection;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QString m_databaseName;
    bool m_loaded = false;
};
