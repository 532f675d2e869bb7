#pragma once
// A company of a temporary installation with STOCKVALUE rows written as documents write them, a valuation on its
// connection, and a counter of the statements that connection runs.
#include "docstore/uValueStock.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"

#include <QDate>
#include <QObject>
#include <QTime>
#include <QVariant>

#include <sqlite3.h>

#include <memory>

class StockCompany
{
public:
    StockCompany()
        : m_name(QStringLiteral("StockDB%1").arg(++s_instances)), m_file(m_inst.CreateCompany(QStringLiteral("STOCK"))),
          m_db(m_inst.Connect(m_name, m_file))
    {
        sqlite3_trace_v2(m_db->Handle(), SQLITE_TRACE_STMT, &StockCompany::countStatement, this);
    }
    ~StockCompany() { sqlite3_trace_v2(m_db->Handle(), 0, nullptr, nullptr); }

    const QString &DatabaseName() const { return m_name; }
    QObject *Owner() { return &m_owner; }
    TDatabase &Database() { return *m_db; }

    // One movement; answers its STOCKVALUEID (given in the order of writing). The date is a QDate or a QDateTime.
    double Add(double item, const QVariant &date, const QString &kind, double qty, double value = 0,
               double sourceId = 0, const QString &time = QStringLiteral("00:00:00"),
               const QVariant &cancel = QStringLiteral("F"))
    {
        if (!m_insert) {
            m_insert = std::make_unique<TQuery>(nullptr, m_name);
            m_insert->SetSQL(QStringLiteral(
                "insert into STOCKVALUE (STOCKVALUEID, ITEMID, DOCDATE, DOCTIME, PLUSORMINUS, QTY, STOCKVALUE, "
                "T1SourceId, CANCEL) values (:id, :item, :docdate, :doctime, :kind, :qty, :value, :source, :cancel)"));
        }
        const double id = ++m_lastId;
        m_insert->ParamByName(QStringLiteral("id")).SetAsFloat(id);
        m_insert->ParamByName(QStringLiteral("item")).SetAsFloat(item);
        m_insert->ParamByName(QStringLiteral("docdate")).SetValue(date);
        m_insert->ParamByName(QStringLiteral("doctime")).SetAsString(time);
        m_insert->ParamByName(QStringLiteral("kind")).SetAsString(kind);
        m_insert->ParamByName(QStringLiteral("qty")).SetAsFloat(qty);
        m_insert->ParamByName(QStringLiteral("value")).SetAsFloat(value);
        m_insert->ParamByName(QStringLiteral("source")).SetAsFloat(sourceId);
        m_insert->ParamByName(QStringLiteral("cancel")).SetValue(cancel);
        m_insert->ExecSQL();
        return id;
    }
    double Receive(double item, const QDate &date, double qty, double value, double sourceId = 0)
    {
        return Add(item, date, QStringLiteral("p"), qty, value, sourceId);
    }
    double Issue(double item, const QDate &date, double qty, double sourceId = 0)
    {
        return Add(item, date, QStringLiteral("m"), qty, 0, sourceId);
    }

    // Statements the connection started, and those among them that read STOCKVALUE rows.
    int Statements() const { return m_statements; }
    int StockReads() const { return m_stockReads; }

    void Setup(TValueStock &valuer)
    {
        valuer.OwnerComponent = &m_owner;
        valuer.DatabaseName = m_name;
    }

private:
    static int countStatement(unsigned, void *self, void *, void *sql)
    {
        auto *company = static_cast<StockCompany *>(self);
        ++company->m_statements;
        const QString text = QString::fromUtf8(static_cast<const char *>(sql)).simplified();
        if (text.startsWith(QLatin1String("select"), Qt::CaseInsensitive)
            && text.contains(QLatin1String("from STOCKVALUE"), Qt::CaseInsensitive))
            ++company->m_stockReads;
        return 0;
    }

    static inline int s_instances = 0;
    TestInstallation m_inst;
    QString m_name;
    QString m_file;
    std::unique_ptr<TDatabase> m_db;
    QObject m_owner;   // destroyed before the connection: the queries it owns close first
    std::unique_ptr<TQuery> m_insert;
    double m_lastId = 0;
    int m_statements = 0;
    int m_stockReads = 0;
};

// A valuation on its own company, for the contract suite.
class CompanyValuer : public TValueStock
{
public:
    CompanyValuer() { Company.Setup(*this); }
    StockCompany Company;
};
