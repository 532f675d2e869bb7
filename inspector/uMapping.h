#pragma once
// "Mapping !": the field mappings of a document's group maps (Tag 1), fill grids (Tag 2) and generator maps (Tag 3).
// One grid row per mapping; "&Ok" checks the rows and rebuilds the mapping lists of every selected map of the kind,
// with the map's mark; "&Cancel" writes nothing.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

#include <utility>

class DesignObject;
class QPushButton;
class TDesignerField;
class TDesignerFillGrid;
class TDesignerLED;
class TDesignerMatchForm;
class TMyKorvexGrid;
class TfrmProperties;

using LookupList = QList<std::pair<QString, QString>>;

class TfrmMapping : public QDialog
{
    Q_OBJECT

public:
    TfrmMapping(TfrmProperties *inspector, QWidget *parent = nullptr);
    ~TfrmMapping() override;

    int Tag = 0;

    TMyKorvexGrid *sgdMapping = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnSimplify = nullptr;

    // The look-up list of a grid column, as set on showing.
    const LookupList &ColumnList(int column) const;

    void OkClick();
    void SimplifyClick();

    // The generator map's columns.
    enum GenColumn { GenSource = 1, GenTarget, GenTargetRow, GenFieldValue, GenFieldIdValue, GenGroupField,
                     GenRowControl };

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct TargetField
    {
        QString Name;
        bool InGrid = false;
        bool SourceKey = false;
        qint64 FrameNo = 0;
    };

    void prepareGrid(const QStringList &headings);
    void setList(int column, const LookupList &list);
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);
    int dataRows() const;
    void selectRow(int row);
    QList<TDesignerField *> documentFields() const;
    TDesignerField *documentField(const QString &name) const;
    template <class Map> QList<Map *> selectedMaps() const;
    void arrange();

    // Group maps
    void showGroupMap();
    bool okGroupMap();
    // Fill grids
    void showFillGrid();
    QStringList fillGridSources();
    QStringList sqlSourceNames(const QString &sql);
    void fillGridTargetChosen(int row);
    bool okFillGrid();
    // Generator maps
    void showGeneratorMap();
    void generatorChosen(int column, int row);
    void generatorCellSelected(int column, int row);
    const TargetField *targetField(const QString &name) const;
    bool sameContainer(const QString &a, const QString &b) const;
    bool allowsGroupField(int row) const;
    void ruleP1(int row);
    void ruleP2(int row);
    void ruleP3(int row);
    void ruleP4(int row);
    void ruleC(int row);
    void okGeneratorMap();

    TfrmProperties *m_inspector;
    QHash<int, LookupList> m_lists;
    bool m_closing = false;
    // Group maps: the match document's fields and their match-field types, upper-cased.
    QHash<QString, QString> m_matchFieldTypes;
    // Generator maps: the target document's fields and the row selected last with its values then.
    QList<TargetField> m_targets;
    int m_lastRow = -1;
    int m_lastColumn = -1;
    QString m_lastTarget, m_lastTargetRow;
    bool m_lookupChosen = false;
    bool m_interactive = true;
};
