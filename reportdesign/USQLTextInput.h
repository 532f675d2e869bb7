#pragma once
// TFrmSQLTextInput ("Define Parameters"): edits the text of an IView SQL. "&Execute Query" runs the text in the
// designer data module's GenQuery and shows its rows in the grid; the run is inside a transaction that is always
// rolled back, so a DELETE or UPDATE tried here changes nothing. The texts executed form a history walked with the
// back and forward buttons. Closing a changed text asks whether to save it.
#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTableView;
class QToolBar;
class QToolButton;
class QWidget;
class TFormwrightDM;
class TQueryTableModel;

class TFrmSQLTextInput : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmSQLTextInput(QWidget *parent = nullptr);

    // Shows the text modally; answers the saved text (the text given unless it was saved).
    QString Execute(const QString &text);

    TFormwrightDM *DataModule = nullptr;
    QString Title;
    // The object inspector's row of a key gets a value; unset while there is no inspector.
    std::function<void(const QString &key, const QString &value)> InspectorRow;

    QStringList History;
    int HistoryIndex = 0;
    QString SavedText;

    QToolBar *ToolBar1 = nullptr;
    QToolButton *tbnExecute = nullptr, *tbnSave = nullptr, *tbnClose = nullptr;
    QLabel *lblTitle = nullptr;
    QPlainTextEdit *memSQL = nullptr;
    QLabel *lblRelationField = nullptr;
    QLineEdit *edtRelationField = nullptr;
    QSplitter *Splitter1 = nullptr;
    QTableView *grdSQL = nullptr;
    QWidget *pnlSide = nullptr;
    QToolButton *btnExecute = nullptr, *btnBack = nullptr, *btnForward = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ExecuteQuery();
    void Back();
    void Forward();
    // The close question of a changed text; false keeps the dialog open.
    bool CloseQuery();

    TQueryTableModel *m_rows = nullptr;
};
