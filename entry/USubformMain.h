#pragma once
// TFrmSubFormMain: the modal window in which the detail rows of one parent row are entered or picked. Its rows
// live in the document store as the sub-form frame's records tagged with their parent row; the window reads them
// into its grid, checks the validate column against the definition's total, and writes the rows back on OK. The
// only thing it writes to the database is its own size.
//
// Entry mode (no query name): the stored rows under the parent row are shown and typed. Selection mode: the rows
// come from an IView run into the grid through EntryHooks::RunDocumentQuery and are matched with stored rows by
// their link value. Screen mode reads field values through the screen manager; store mode (no manager) from the
// store, and fires no script events.
//
// The opener sets the state fields, calls OpenSubForm (whose errors it shows, and then does not show the window),
// shows the window modally and frees it together with its QueryDM.
#include "entry/FieldControl.h"
#include "foundation/TAutoFill.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;
class TICManager;
class TKorvexEVAL;
class TKorvexGrid;
class TKorvexQueryDM;
class TQuery;
class TStoreData;

class TFrmSubFormMain : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmSubFormMain(QWidget *parent = nullptr);
    ~TFrmSubFormMain() override;

    // State of one showing, set by the opener.
    QString TransId;
    TStoreData *Store = nullptr;
    TICManager *Manager = nullptr;
    TKorvexEVAL *Evaluator = nullptr;
    int ParentRow = 1;
    TKorvexQueryDM *QueryDM = nullptr;
    QString InvokeFieldName;
    bool DocumentIsNew = false;
    QChar ParentIdType = u'c';
    QString ParentIdText;
    double ParentIdValue = 0;
    bool ParentIdIsKey = false;
    bool StoreMode = false;
    TBindQueryHook LookupHook;

    // Loads the definition, builds the columns and headings, fills the rows. Raises the definition's errors.
    void OpenSubForm(const QString &queryName, const QString &name);

    TKorvexGrid *KorvexGrid() const { return m_grid; }
    int FrameNo() const { return m_frameNo; }
    // The store row of a grid row in entry mode: after the highest rows of the earlier parent rows.
    int StoreRowOf(int gridRow) const;
    // Entry mode: what the empty validate cell of that row takes.
    QString RemainingAmount(int row);

    // Form handlers
    void BtnOkClick();
    void BtncancelClick();
    void KorvexGridSelectCell(int col, int row);
    void KorvexGridDblClick();
    void KorvexGridKeyDown(QKeyEvent *event);

    // The expansion of a heading: each "{field}" becomes the field's value in the parent row.
    QString ExpandHeading(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

private:
    struct FieldRow
    {
        QString Name, Caption, Type, ModeOfEntry, SourceField, LinkField, SourceTable, SaveTableName;
        int Orders = 0, Width = 0, Decimals = 0;
        double PWidth = 0, SGridWidth = 0, SGridHeight = 0;
        qint64 Exprn = 0, ValidateExpr = 0;
        bool Hidden = false, ReadOnly = false, Empty = true, NoDuplicate = false, Suggestive = false, SourceKey = false;
        bool HasSGridWidth = false, HasSGridHeight = false;
    };

    void RunDefinitionQuery(TQuery *q, const QString &sql, const QVariantMap &params);
    void LoadDefinition(const QString &name);
    void BuildColumns();
    void SetLookup(int col, const FieldRow &f);
    TQuery *InputSqlLookup(const FieldRow &f);
    QString RepExpr(qint64 id);
    QString ReadExpression(const QString &queryName, const QString &sql, qint64 id);
    void ShowHeadings();
    void FillRows();
    void LoadFromStore();
    void RunAllCells();
    bool CheckTotals();
    qint64 ApportionedTotal();
    qint64 TotalAmount();
    void WriteBack();
    QString StoredValidateValue(const QString &link) const;
    int StoredRowOfLink(const QString &link) const;
    int OrdersOf(const QString &name) const;
    const FieldRow *FieldOfCaption(const QString &caption) const;
    QString FieldValue(const QString &name, int row);
    bool IsBlankRow(int row) const;
    int TagCol() const;
    double LetterWidth() const;
    bool SelectionMode() const { return !m_queryName.isEmpty(); }
    bool InvokeOnChange() const;

    QLabel *STHead1, *STHead2, *Image1;
    TKorvexGrid *m_grid;
    QPushButton *btnOk, *btnCancel;

    QString m_queryName;
    std::vector<FieldRow> m_fields;
    double m_definitionId = 0;
    QString m_name, m_linkField, m_idField, m_copyColumn, m_validateColumn, m_groupField;
    QString m_allowPartial, m_invokeOnChange, m_heading1, m_heading2;
    qint64 m_validateExprn = 0;
    double m_storedWidth = 0, m_storedHeight = 0;
    int m_frameNo = 0;
    int m_linkCol = -1, m_copyCol = -1, m_validateCol = -1, m_groupCol = -1;
    int m_createdWidth = 0;
    TAutoFill m_autoFill;
    QStringList m_groupNames, m_groupSums;
    bool m_opened = false, m_closed = false;
};
