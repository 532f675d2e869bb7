#pragma once
// TExport: the consolidation export. An export definition (DataConsDef joined with dataconsrelationdef, by name)
// names document types; for each, in orderno order, the header query and one query per grid frame select the
// records to send (new since the type's last export, or all, or changed after a given date; limited by site,
// export control and transid where the main table has those columns), and the packet writer merges them into one
// block. The export is recorded in the type's register <TRANSID>EXPORTMAIN, which the document store reads to guard
// exported records.
//
// One run: the server time T0 is read before the first query; a definition whose names are unknown, whose query
// fails or whose values cannot be carried is left out (its message collected in Messages, its register unchanged)
// and the next one goes on. Blocks go to a file beside the packet, which replaces the packet at the end; then the
// run's register rows, all recording T0, are written in one transaction. A run that fails leaves the old packet and
// writes no register row. Only a packet is replaced: another file, or a file in the installation's DATA or BIN
// folder, is refused.
#include "exchange/uMakeDataPacket.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class TQuery;

class TExport
{
public:
    enum class Mode { Export, ExportAll, ExportSpecific };

    TExport(QObject *dataModule, const QString &databaseName);
    ~TExport();
    TExport(const TExport &) = delete;
    TExport &operator=(const TExport &) = delete;

    // The whole export. An empty mode is "export"; a mode that is neither "export" nor "exportall" is read as a date
    // and time ("exportspecific", recording nothing); an empty site is 0; a site above 0 records nothing.
    void ExportDefinition(const QString &definition, const QString &fileName, const QString &mode,
                          const QString &site);

    // The time an incremental export of the current type starts from: its latest recorded export, else the latest
    // modifiedon of its main table (the first export carries nothing), else 01/01/1900. From a recorded export
    // the next one carries the records changed in that export's second too (times are kept in whole seconds: a
    // record saved in the same second may have missed that packet); LastExportRecorded tells which it was.
    QDateTime LastExportTime();
    // Key of a new register row (process-wide step rule); the caller checks it against the register.
    static qint64 GenerateKey();
    // The SQL of the header query (frame 1) or of a grid frame's query; the column list is left in ColumnList and
    // the columns' origins in FrameColumns. Empty when the frame exports no field.
    QString BuildFrameSql(int frame);

    // What the run reported: definitions left out and why.
    QStringList Messages;
    // Tests: runs after each block reached the file beside the packet.
    std::function<void()> AfterBlockWritten;

    // State of the run and of the current type.
    QString DefinitionName, FileName;
    Mode ExportMode = Mode::Export;
    qint64 TargetSite = 0, OwnSite = 0;
    QDateTime SpecificDate;
    QString UserName = QStringLiteral("fnmkuser");
    QString Delimiter = DataPacket::DefaultDelimiter;
    QString TransId, FilterTransId, MainTable;
    bool IsTree = false, HasApprovalStatus = false;
    QSet<QString> ExportFields;     // lower case
    QList<int> SubFrames;
    QString ColumnList;
    std::vector<TPacketColumn> FrameColumns;
    QDateTime LastExport;
    bool LastExportRecorded = false;

private:
    struct FieldRow
    {
        QString Name, Table;
        int FrameNo = 0;
        bool Grid = false;
        QChar Type = u'c';
    };
    // Sets up the type of a definition row and writes its block; raises for a definition that must be left out.
    void ExportType(const QVariantMap &row, const QString &packetFile);
    void ReadFieldRows();
    void OpenFrameQueries();
    void CloseQueries();
    void CheckTarget(const QString &fileName) const;
    QVariant Value(const QString &sql, const QVariantMap &params = {});
    QList<QVariantMap> Rows(const QString &sql, const QVariantMap &params = {});

    std::unique_ptr<QObject> m_ownModule; // the queries' owner when the caller gives none
    QObject *m_module;
    QString m_databaseName;
    TMakeDataPacket m_writer;
    std::vector<FieldRow> m_fields;
    QSet<QString> m_mainColumns;    // lower case
    QList<TQuery *> m_queries;
    std::vector<std::vector<TPacketColumn>> m_queryColumns;
    QVariantMap m_frameParams;      // the parameters of the SQL BuildFrameSql made last
};
