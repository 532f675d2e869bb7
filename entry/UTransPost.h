#pragma once
// TTransPost turns the rows of one grid of the open entry document into new documents of other types. Each row of
// a bulk-post definition (BULKPOSTDEF rows of one name) names a target type and the grid column whose values
// group the rows into documents, optionally a second column that groups a document's rows into lines; BulkPostMap
// maps grid columns to fields of the target type. Every document is saved headless in a transaction of its own.
// A target that fails its validation or its save is written to "Results.txt" in the working folder and the run goes
// on; a MapToId cell that is no number ends the run with its conversion error.
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QWidget;
class TDatabase;
class TDbCall;
class TKorvexGrid;
class TQuery;
struct TFieldDef;

class TTransPost
{
public:
    TTransPost();
    ~TTransPost();

    QObject *DataModule = nullptr;
    QString DatabaseName;
    TDatabase *Database = nullptr;
    QWidget *ProgressPanel = nullptr;
    std::function<void(const QString &text)> Progress;
    TKorvexGrid *SourceGrid = nullptr;
    QStringList ColumnNames;            // the field name of each grid column
    QString ColumnTypes;                // one type letter per grid column (C, N or D)

    // Opens the definition's rows; an empty name does nothing.
    void SetDefinition(const QString &name);
    // The source frame of the definition (its first row's Frameno), 0 without rows.
    int FrameNo() const { return m_frameNo; }
    void PostToTargets();
    // "Results.txt" in the working folder.
    static QString ResultsPath();

    // One group of rows making a document: its key and rows (with detail groups, the first row of each).
    struct Group
    {
        QString Key;
        QList<int> Rows;
        QList<int> Details;             // its detail groups, as indexes into DetailGroups
    };
    struct DetailGroup
    {
        QString GroupKey, DetailKey;
        QList<int> Rows;
    };
    QList<Group> Groups;
    QList<DetailGroup> DetailGroups;

private:
    struct MapRow
    {
        int Column = -1;                // grid column
        QString TargetField;
        bool MapToId = false;
    };
    enum class Kind { NonGrid, ParentFrame, SubFrame };

    void CreateTargetDocument(const QString &transId);
    void GroupRows();
    void FillGroup(const Group &group);
    void FillGroupWithDetails(const Group &group);
    bool SaveTarget();
    QString CellValue(int row, int column) const;
    QString DetailGroupValue(const DetailGroup &detail, int column, const TFieldDef &def) const;
    const TFieldDef &ReadTargetField(const QString &name, Kind *kind) const;
    void StoreTargetValue(const TFieldDef &def, bool mapToId, const QString &cell, int row, int parentRow);
    void WriteLines(const QStringList &lines);
    void ShowProgress(const QString &text);

    QString m_name;
    int m_frameNo = 0;
    std::unique_ptr<TQuery> m_definition;
    QString m_groupField, m_detailField, m_targetType;
    QList<MapRow> m_mapRows;
    std::unique_ptr<TDbCall> m_target;
    QFile m_results;
};
