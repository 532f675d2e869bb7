#pragma once
// TImport saves the documents of a data packet through the headless document, each in a transaction of its own:
// a document whose main record exists under the packet's id is loaded and updated, any other is created with the
// sending site's ids. The store's guards are off and the packet's user, time, site, approval, source and template
// ids are kept. A document that fails (validation, an error, a line the packet cannot carry) is rolled back alone
// and entered in "Results.txt" in the working folder; the import goes on with the next one.
//
// Grid frames whose save-table id column the packet carries are matched row by row by record id: stored rows the
// packet does not carry are deleted, so the receiver holds the sender's rows. Frames the packet does not carry
// keep their rows. Packet values never reach SQL text: column names only find values, look-ups bind the id.
#include "exchange/DataPacket.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class TDbCall;
struct TFieldDef;

class TImport
{
public:
    static inline const QString ResultFileName = DataPacket::ResultFileName;
    static inline const QString LogFileName = QStringLiteral("ImpLog.txt");

    TImport(QObject *dataModule, const QString &databaseName);
    ~TImport();
    TImport(const TImport &) = delete;
    TImport &operator=(const TImport &) = delete;

    std::function<void(const QString &)> OnStatus;

    // The whole import of the packet; a packet that cannot be read raises EInOutError before anything is written.
    void ImportDataPacket(const QString &fileName);

    // Every block of the IMPEXP definition of that name: the lines of each block's file saved as documents.
    void ImportByDefinition(const QString &name);
    // The n-th value (from 1) of a line of quoted, comma-separated values, with its enclosing quotes; "" for n 0.
    static QString GetQuotedValue(const QString &line, int n);

    // Counts of the last import.
    int Saved = 0, Failed = 0;
    // What stopped the last import by definition (a file not found), as it was shown.
    QStringList Messages;

private:
    void OpenResults();
    void WriteResult(const QStringList &lines);
    // An entry of the error form: "[Message start]", the type, the header values, the message, a blank line.
    void WriteError(const QString &transId, const QString &header, const QString &message);
    void Status(const QString &text);
    // The headless document of the current type.
    void NewDocument();
    void ImportBlock(class TPacketReader &reader);
    // Fills the headless document from the lines of one document; raises for values the packet cannot carry.
    void FillDocument(const QList<QStringList> &lines, double existingId);
    void SaveDocument(double existingId);
    // Saves the document in a transaction of its own; a validation text or an error rolls it back into the results.
    void StoreInTransaction();
    // A tree group's update-parents values put back as loaded (empty for a new group), since the store rolls them
    // up from the leaves; the fields a file had given other values.
    QStringList KeepGroupTotals();
    struct Mapping
    {
        QString key, value;
    };
    void ImportFile(const QString &fileName, const QList<Mapping> &mappings, const QString &groupField,
                    const QString &primaryField, const QString &primaryTable);
    // The record id of the stored document whose primary field holds the value; 0 when none.
    double FindByPrimary(const QString &primaryTable, const QString &primaryField, const QString &value);
    QString MainTableOf(const QString &transId);
    QString Column(const QStringList &values, const QString &name) const;
    bool HasColumn(const QString &name) const { return m_columnIndex.contains(name); }
    QString LookUpSourceText(const TFieldDef &def, double key);

    std::unique_ptr<QObject> m_ownModule; // the queries' owner when the caller gives none
    QObject *m_module;
    QString m_databaseName;
    QFile m_results;
    std::unique_ptr<TDbCall> m_document;
    TPacketSections m_sections;
    QHash<QString, int> m_columnIndex;
    QString m_transId, m_mainTable;
    bool m_cancelled = false;
};
