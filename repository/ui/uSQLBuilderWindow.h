#pragma once
// TfrmSQLBuilder: the "SQL Builder" dialog. The implementer picks a document by its description, moves its
// fields into the chosen list, may mark fields for ORDER BY and ask for GROUP BY, and the dialog writes the
// SELECT (TSQLBuilder) into its memo; "&Run.." shows the statement's rows in a grid. After "&OK" the caller
// reads ResultSQL; any other close leaves it empty. The caller owns the dialog.
#include "repository/uSQLBuilder.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TListPicker;
class TQuery;
class TQueryTableModel;

class TfrmSQLBuilder : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSQLBuilder(QWidget *parent = nullptr, const QString &databaseName = TSQLBuilder::DesignDatabase());
    ~TfrmSQLBuilder() override;

    TListPicker *TrandescList = nullptr;
    QListWidget *AvFieldList = nullptr;
    QListWidget *SelectedList = nullptr;
    QToolButton *LtoRSingle = nullptr;
    QToolButton *LtoRmulti = nullptr;
    QToolButton *RtoLSingle = nullptr;
    QToolButton *RtoLMulti = nullptr;
    QToolButton *BtnMoveUp = nullptr;
    QToolButton *BtnMoveDown = nullptr;
    QCheckBox *Chkorder = nullptr;
    QCheckBox *ChkGroup = nullptr;
    QLineEdit *H_EdOrder = nullptr;
    QPlainTextEdit *mmSQL = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *BtnRun = nullptr;
    QPushButton *btnGenerateSQL = nullptr;
    QPushButton *btClear = nullptr;
    QFrame *DbGridPanel = nullptr;
    QTableView *DBGrid = nullptr;
    QPushButton *Button2 = nullptr;
    QToolButton *SpClose = nullptr;

    QString TransId;
    QStringList SelectedIds;   // the [PARAMETERS] ids of the chosen items, in list order
    QStringList OrderFields;   // chosen items picked for ORDER BY
    QString ResultSQL;
    int RunCount = 0;          // builds since the document was chosen

    // The events, as the controls fire them.
    void ChooseDocument();
    void MoveRight();
    void MoveAllRight();
    void MoveLeft();
    void MoveAllLeft();
    void MoveItem(int step);
    void SelectedClicked();
    void GenerateSQL();
    void Run();
    void CloseGrid();
    void Clear();
    void MemoChanged();
    void Accept();
    void CloseWithoutResult();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void SetActions(bool on);
    void UpdateActionsForChosen();
    void UpdateMoveButtons();
    void AddChosen(const QString &fieldName);
    void CloseQueries();

    TSQLBuilder m_builder;
    QString m_databaseName;
    TQuery *m_trandescQuery = nullptr;
    TQuery *m_genQuery = nullptr;
    TQueryTableModel *m_gridModel = nullptr;
};
