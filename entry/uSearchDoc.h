#pragma once
// TfrmSearchDoc: the search and copy-from dialog. A SEARCHDETAILS row named by the button's caption says what to
// search by: a list of values of a table (or of its own SQL), or a typed value looked up in a column of the
// entry window's browse set. OK positions the browse set on the matching document and sets Found; a miss reads
// the browse set again once, so that documents saved meanwhile are found.
#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class TFromListEdit;
class TICManager;
class TKorvexEdit;
class TQuery;

class TfrmSearchDoc : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSearchDoc(QWidget *parent = nullptr);
    ~TfrmSearchDoc() override;

    // Set by the entry window
    QString TransId;
    QPointer<TQuery> BrowseSet;
    TICManager *Manager = nullptr;

    // From the SEARCHDETAILS row
    QString SourceTable, SourceField, FieldName, DataType;
    bool Found = false;
    TQuery *ListQuery() const { return m_listQuery.get(); }
    bool ValueMode() const { return m_valueMode; }

    // Reads the row of the caption and shows the dialog modally; without a row it returns at once, Found false.
    void Execute(const QString &caption);
    // Prepares the dialog for the caption without showing it; false without a SEARCHDETAILS row.
    bool Prepare(const QString &caption);

    void btnOkClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool Search();

    QLabel *lblFieldCaption;
    TFromListEdit *fedtSearchValue;
    TKorvexEdit *pedtSearchValue;
    QPushButton *btnOk, *btnCancel;
    std::unique_ptr<TQuery> m_searchTbl;
    std::unique_ptr<TQuery> m_listQuery;
    bool m_valueMode = false;
};
