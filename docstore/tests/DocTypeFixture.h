#pragma once
// A test company with a small document type: the design rows in the shape the definition writer writes them
// (TRANSDEFMASTER, FRAMEDETAILS, RELATIONDETAILS, SUBFORMDEF, [PARAMETERS], TRACKFIELDS) and the physical tables
// in the shape the table builder makes them (main table, frame tables, history table), all through bound SQL on
// the runtime's connection. A stand-in for the writer and the builder in tests; it is replaced by them later.
//
// The standard type "SI":
//   frame 1 "Invoice" (SIMAIN, main): docno c(20), docdate d, party key of PARTY (name), amount n(10,2),
//                                     remarks c(300), oldamount (held in memory only)
//   frame 2 "Lines"   (SIDTL, grid):   item c(30), qty n(5,0), rate n(10,2)
//   frame 3 "Batches" (SIBATCH, sub-grid of frame 2, linked by ParentRecordid only): batch c(20), bqty n(10,2)
//   frame 4 "Serials" (SISERIAL, sub-grid of frame 2, with a parentrow column): serial c(20)
// History on (SIHISTORY); the company also has PARTY rows 501 "Acme" and 502 "O'Brien & Co".
#include "docstore/uStoreData.h"
#include "foundation/CurrentValues.h"
#include "foundation/UPDM.h"
#include "platform/ScriptedDialogs.h"
#include "testing/TestInstallation.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class DocTypeFixture
{
public:
    struct Field
    {
        QString name;
        QChar type = u'c';
        int width = 20;
        int decimals = 0;
        bool save = true;
        QString sourceTable, sourceField; // with sourceKey: a key field of that table
        bool sourceKey = false;
        bool track = false;               // a TRACKFIELDS row
        // How the value is obtained and checked ("TO BE ENTERED", or "FROM TABLE" for a key field, when empty).
        QString mode;
        double exprn = 0, validateExpr = 0; // REPEXPR keys (AddExpression)
        bool mayBeEmpty = true;
        bool noDuplicate = false;
        QString caption;                    // the name when empty
        QString linkField;
        bool suggestive = false;
    };
    struct Frame
    {
        QString name;
        QString table;
        bool grid = false;
        int subOf = 0;                    // sub-grid of that frame number; 0 for a normal frame
        bool parentRowColumn = true;      // the table gets the standard parentrow column
        QList<Field> fields;
    };
    struct Type
    {
        QString transId;
        QList<Frame> frames;
        bool trackChanges = true;
        QString saveControlField, deleteControlField, noChange = QStringLiteral("F");
    };

    DocTypeFixture();
    ~DocTypeFixture();

    static Type StandardType();
    // The design rows and the tables of a type.
    void WriteType(const Type &type);
    void CreateTables(const Type &type);
    void Install(const Type &type)
    {
        WriteType(type);
        CreateTables(type);
    }

    // Side rows of fields in the writer's shapes: an INPUTSQL row, a REPEXPR row (answers its key), value-list
    // rows and numbering-sequence rows.
    void AddInputSql(const QString &transId, const QString &field, const QString &sql, bool autoSelect = false,
                     bool refreshOnSave = false);
    double AddExpression(const QString &transId, const QString &text);
    void AddListValues(const QString &transType, const QString &field, const QStringList &values);
    void AddSequence(const QString &transType, const QString &field, const QString &prefix, qint64 lastNo,
                     bool active);

    // Another company of the installation, in the company list, with the statements run on it.
    void CreateOtherCompany(const QString &id, const QStringList &statements);

    // Carries the company, as made so far, to a database of the server and connects the runtime there.
    void MoveToServer(const TDatabase::ServerSource &source);
    bool OnServer() { return Db().IsServer(); }

    // A store set up as its owner sets one up, on the runtime's connection.
    std::unique_ptr<TStoreData> MakeStore(const QString &transId, const QString &optionName = QString());

    // Saves the store in a transaction of its own, commits and accepts the changes; answers the record id.
    double SaveCommitted(TStoreData &store);

    // Bound statements and reads on the company.
    void Exec(const QString &sql, const QVariantMap &params = {});
    QVariant Value(const QString &sql, const QVariantMap &params = {});
    QList<QVariantMap> Rows(const QString &sql, const QVariantMap &params = {});
    int Count(const QString &table);

    TDatabase &Db() { return m_pdm->KorvexDB; }
    const QString DatabaseName = QStringLiteral("KorvexPDM");

private:
    CurrentValuesRestore m_restore;
    TestInstallation m_inst;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TPDM> m_pdm;
    double m_nextKey = 9000001;
};
