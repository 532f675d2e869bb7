#pragma once
// TfrmInputSQL: the designer's editor of one long text property of the selected design object (the SQL of a
// field or fill grid, the query SQL of a group map, a purpose text). SetEditMode chooses the mode; showing the
// dialog reads the inspector's current property, "&Ok" tests SQL texts (TSQLTester) and writes the text and the
// three SQL flags back through the inspector; "&Cancel" changes nothing. The caller owns the dialog.
#include <QDialog>
#include <QStringList>

class IInspector;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TQuery;

class TfrmInputSQL : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInputSQL(IInspector *inspector, QWidget *parent = nullptr);
    ~TfrmInputSQL() override;

    QPlainTextEdit *memInputSQL = nullptr;
    QWidget *pnlCheckBoxes = nullptr;
    QCheckBox *chkRefreshOnSave = nullptr;
    QCheckBox *chkBuildSQL = nullptr;
    QCheckBox *chkAutoSelect = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *btnSQLBuilder = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    TQuery *qryTemp = nullptr;

    int Tag = 1;                // 1 plain text, 2 SQL, 3 SQL with build option, 4 query SQL of a group map
    bool ReturnText = false;    // the text goes back to the caller instead of into the inspector's current row
    QString ResultText;
    QStringList ParamTypes;     // type letter and name of each parameter found by the last test

    // Modes: 0 SQL ("Enter SQL !"), 1 and any other number plain text ("Enter  <name> !"), 2 SQL with the build
    // option ("View SQL !"), 3 query SQL of a group map ("View SQL !").
    void SetEditMode(int mode, const QString &name);
    void LayoutButtons();
    // Empty: passes; "P": the problem was shown; else the database's message or the refusal.
    QString TestSQL(const QString &sql);

    void BuildOrAutoSelectClicked();
    void OpenSQLBuilder();
    void OkClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowSteps();
    QString CurrentKey() const;
    QString BuiltSourceKeySQL() const;

    IInspector *m_inspector;
    int m_keyColumn = 0;
    bool m_shown = false;
};
