#pragma once
// TfrmMatchForm: the bill-wise match form of a document line. Its grid (AdjustGrid) lists the open items of the
// group map's IView, run inside the document with the groups the document adjusts already; Add, Adjust and Delete
// change the line's adjustment entries in the TMatchDoc through TMatchFormRules, OK checks them and Cancel puts
// them back. The entry window creates it through EntryHooks::PrepareMatchForm, shows it modally and frees it.
#include "accounting/uMatchFormRules.h"

#include <QDialog>

#include <memory>

class QLabel;
class QTableWidget;
class TICManager;
class TICManagerFields;
class TMatchDoc;

class TfrmMatchForm : public QDialog
{
    Q_OBJECT
public:
    TfrmMatchForm(TICManager *manager, TMatchDoc *match, QWidget *parent = nullptr);
    ~TfrmMatchForm() override;

    // Before showing: false when the row's control field does not ask for matching; raises "Query Name Not found",
    // "Error in SQL  - ' ...'", "Error : Loading Query" or "Error in searchfield".
    bool PrepareMatch(int row);
    // A heading with each "{name}" replaced once, left to right, by " " + the row's value + " "; a "{" without
    // "}" stays.
    QString ExpandHeading(const QString &text) const;

    TMatchFormRules &Rules() { return m_rules; }
    QTableWidget *AdjustGrid() const { return m_table; }

    void AddRow();
    void AdjustRow();
    void DeleteRow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void guarded(const std::function<void()> &work);
    void refresh(int currentRow = -1, int currentCol = -1);
    void cellEdited(int row, int col);
    void finish(bool ok);

    TICManager *m_manager;
    TMatchDoc *m_match;
    std::unique_ptr<TICManagerFields> m_fields;
    TMatchGridRows m_rows;
    TMatchFormRules m_rules;
    int m_docRow = 1;
    bool m_filling = false;
    QString m_before;
    QList<bool> m_hidden;                // per grid column: hidden in the IView
    QLabel *m_head1 = nullptr, *m_head2 = nullptr, *m_balance = nullptr;
    QTableWidget *m_table = nullptr;
};

// EntryHooks::PrepareMatchForm: the form of the row prepared, or none when it declined the row (a failure is
// shown and declines it).
void RegisterMatchForm();
