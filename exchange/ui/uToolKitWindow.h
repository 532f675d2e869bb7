#pragma once
// TfmToolKit, the "Tool Kit" window: the utilities of the design table `utilities`, the selected one's
// description, its parameter controls (the "{start parameters}" block of its script, built by the parameter-control
// builder), and the run of its script's execute event. To the script's evaluator it adds the maintenance functions:
// fixtree (tree repair), postmdmap (master totals rebuilt), repost (documents re-saved), regenerate and postgenmap
// (linked documents re-posted). Documents that fail are written to "Results.txt" in the working folder and the
// run goes on; a run with failures says so instead of "Completed.". An error of the script ends the run and is
// shown with its line.
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTableWidget;
class QWidget;
class TCManager;
class TCManagerWindow;
class TRunUtil;

class TfmToolKit : public QDialog
{
    Q_OBJECT
public:
    // With a utility name the window is for that utility alone: the list is hidden.
    explicit TfmToolKit(QWidget *parent = nullptr, const QString &utility = QString());
    ~TfmToolKit() override;

    // Reads the utility's row ("Utility not defined" without one) and makes its runner with the tool kit's functions.
    void LoadUtility(const QString &utilDesc);
    void ShowStatus(const QString &text);
    // "Results.txt" of the working folder (its name in any case) into the results memo, shown when it has lines.
    void ShowResults();

    const QString &SelectedUtility() const { return m_selected; }
    TRunUtil *Runner() const { return m_runner.get(); }

    QWidget *pnlBase = nullptr;
    QTableWidget *sg = nullptr;
    QGroupBox *GBox = nullptr;
    QPlainTextEdit *mmDescription = nullptr;
    QPushButton *btnPrior = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnRun = nullptr;
    QStatusBar *sbar = nullptr;
    QScrollArea *sbx = nullptr;
    QPlainTextEdit *Results = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Work { Resave, Repost };
    void FillList();
    void SelectRow(int row);
    void NewParameterArea();
    void FreeRun();
    void btnNextClick();
    void btnRunClick();
    void btnPriorClick();
    void DoubleClicked(int row);
    void AddHostFunctions();
    // The document type: the stored transid, the main table (upper-cased) and its key column.
    void SelectType(const QString &transId, bool lowerCased = false);
    void RepostSelected(const QString &condition, Work work);
    void OpenResults();
    void WriteResult(const QStringList &lines);
    void CloseResults();
    void FixTree(const QString &transId);
    void PostMdMap(const QString &transId);
    void Repost(const QString &transId, const QString &condition);
    void Regenerate(const QString &targetTransId);
    void PostGenMap(const QString &transId, const QString &linkMapIds, const QString &condition);

    QString m_databaseName;
    QObject *m_module = nullptr;
    QString m_fixedUtility;           // the utility the window was opened for
    bool m_filled = false;
    QString m_selected;
    QStringList m_descriptions;
    QString m_flags;                  // "t" or "f" per utility
    QStringList m_paramLines;
    std::unique_ptr<TRunUtil> m_runner;
    std::unique_ptr<TCManager> m_builder;
    std::unique_ptr<TCManagerWindow> m_builderWindow;
    QString m_transId, m_mainTable, m_keyColumn;
    std::optional<QStringList> m_linkMapIds;
    QFile m_results;
    int m_failures = 0;               // documents written to the results during the run
};

// The option handlers: "ShowToolKit" opens the list, "RunUtility" one utility by name.
void ShowToolKit();
void RunUtility(const QString &utility);
void RegisterToolKitHandlers();
