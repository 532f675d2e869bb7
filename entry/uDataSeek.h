#pragma once
// TfrmDataSeek: the look-up dialog of a data seek. Its whole definition is a "{dataseek <name>}" block of the
// document type's script: the look-up SQL, the search fields offered, the fields shown, and an optional map of
// screen fields to fill from the chosen row. Without a map the chosen row's main-table id names the stored
// document that the entry window then loads. The last search field used is remembered in the configuration file.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;
class TFromListEdit;
class TICManager;
class TKorvexEVAL;
class TQuery;

class TfrmDataSeek : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDataSeek(QWidget *parent = nullptr);
    ~TfrmDataSeek() override;

    // Set by the entry window before it shows the dialog.
    QString DatabaseName;
    TICManager *Manager = nullptr;
    TKorvexEVAL *Evaluator = nullptr;
    int TargetRow = 1;
    QString SeekName;
    QString MainTableName;
    QString TransId;                            // the document type, part of the remembered search field's key
    std::function<void(double recordId)> RecordChosen;

    // Reads the block of the seek and prepares the look-up; nothing without a block. Raises "Invalid map string"
    // for a map item without "=".
    void ConfigureSeek(const QString &name);
    // Applies the combo's search field: orders the look-up by it, shows it first and remembers it.
    void cbSearchForExit();
    // GO: fills the mapped fields from the chosen row, or hands its main-table id to RecordChosen.
    void ApplySeek();
    void btnGoClick();

    QComboBox *cbSearchFor = nullptr;
    QPushButton *btnGo = nullptr;
    TFromListEdit *flValue = nullptr;
    TQuery *LookupQuery() const { return m_query; }
    // The fields shown in the look-up list, in their shown order.
    QStringList ShownFields() const;
    const QList<QPair<QString, QString>> &Map() const { return m_map; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetupLookup();
    void GoChecked();
    // Enter and Escape as the dialog handles them; true when handled.
    bool PreviewKey(int key);
    void ParseMapString();
    QString IniKey() const;

    QString m_sql, m_mapString, m_searchFields, m_displayFields, m_hideColumns;
    QString m_gridLeft, m_gridTop, m_gridHeight, m_gridWidth;
    QStringList m_searchOrder;                  // field numbers of the search fields
    QList<QPair<QString, QString>> m_map;       // (target, source)
    QStringList m_order;                        // the query's fields in shown order
    QStringList m_hidden;
    TQuery *m_query = nullptr;
    bool m_configured = false;
};
