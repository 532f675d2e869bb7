#pragma once
// A company with an order type for the packet tests, on the document store's test type builder:
//   frame 1 "Order"   (ORDMAIN, main):  docno c(20), docdate d, amount n(10,2), remarks c(300)
//   frame 2 "Terms"   (ORDTERMS):       terms c(50)                  a second save table of the header
//   frame 3 "Lines"   (ORDLINE, grid):  item c(30), qty n(5), rate n(10,2)
//   frame 4 "Batches" (ORDBATCH, sub-grid of frame 3): batch c(20)
// The export definition "ORDERS" (id 1) exports the type. Orders are written by bound SQL with the ids and times the
// test gives. The clock stands at 2 March 2026 12:00:00.
#include "docstore/tests/DocTypeFixture.h"
#include "platform/Clock.h"
#include "testing/BoundSql.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>
#include <ostream>

struct OrderLine
{
    qint64 id;
    QString item;
    int qty;
    double rate;
    QList<QPair<qint64, QString>> batches = {}; // ORDBATCH id and batch
};

struct Order
{
    qint64 id;
    QString docno;
    QString docdate;     // ISO
    double amount;
    QString remarks;
    QString modifiedOn;  // ISO date and time
    int siteNo = 1;
    QString terms = {};  // an ORDTERMS row when not empty (id = order id + 50)
    QList<OrderLine> lines = {};
};

class ExchangeFixture
{
public:
    static inline const QString TransId = QStringLiteral("OR");

    ExchangeFixture()
    {
        Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0)));
        docs = std::make_unique<DocTypeFixture>();
        docs->Install(OrderType());
        docs->Exec(QStringLiteral("insert into DataConsDef (DataConsDefId, DefName) values (1, 'ORDERS')"));
        docs->Exec(QStringLiteral("insert into dataconsrelationdef (dataconsrelationdefid, DataConsDefId, TransId, orderno, "
                                  "excludemapids, ValueFields, importtransid) values (11, 1, 'OR', 1, '', '', '')"));
    }
    ~ExchangeFixture()
    {
        docs.reset();
        Clock::reset();
    }

    static DocTypeFixture::Type OrderType()
    {
        using F = DocTypeFixture::Field;
        DocTypeFixture::Type t;
        t.transId = TransId;
        t.trackChanges = false;
        DocTypeFixture::Frame order{QStringLiteral("Order"), QStringLiteral("ORDMAIN"), false, 0, true, {}};
        order.fields = {F{QStringLiteral("docno"), u'c', 20}, F{QStringLiteral("docdate"), u'd', 10},
                        F{QStringLiteral("amount"), u'n', 10, 2}, F{QStringLiteral("remarks"), u'c', 300}};
        DocTypeFixture::Frame terms{QStringLiteral("Terms"), QStringLiteral("ORDTERMS"), false, 0, true, {}};
        terms.fields = {F{QStringLiteral("terms"), u'c', 50}};
        DocTypeFixture::Frame lines{QStringLiteral("Lines"), QStringLiteral("ORDLINE"), true, 0, true, {}};
        lines.fields = {F{QStringLiteral("item"), u'c', 30}, F{QStringLiteral("qty"), u'n', 5},
                        F{QStringLiteral("rate"), u'n', 10, 2}};
        DocTypeFixture::Frame batches{QStringLiteral("Batches"), QStringLiteral("ORDBATCH"), true, 3, false, {}};
        batches.fields = {F{QStringLiteral("batch"), u'c', 20}};
        t.frames = {order, terms, lines, batches};
        return t;
    }

    void AddOrder(const Order &o) { AddOrder(o, docs->DatabaseName); }
    void AddOrder(const Order &o, const QString &databaseName)
    {
        auto exec = [&](const QString &sql, const QVariantMap &params) { ExecBound(databaseName, sql, params); };
        exec(QStringLiteral("insert into ORDMAIN (ordmainid, docno, docdate, amount, remarks, modifiedon, siteno, "
                                  "username, approval, cancel, t1sourceid, latemplateid, approvalstatus) values "
                                  "(:id, :no, :dt, :am, :re, :mo, :si, 'clerk', 0, 'F', 0, 0, 'A')"),
                   {{"id", o.id}, {"no", o.docno}, {"dt", o.docdate}, {"am", o.amount}, {"re", o.remarks},
                    {"mo", o.modifiedOn}, {"si", o.siteNo}});
        if (!o.terms.isEmpty())
            exec(QStringLiteral("insert into ORDTERMS (ordtermsid, ordmainid, terms, modifiedon) values (:k, :id, :t, :mo)"),
                       {{"k", o.id + 50}, {"id", o.id}, {"t", o.terms}, {"mo", o.modifiedOn}});
        int row = 0;
        for (const OrderLine &l : o.lines) {
            exec(QStringLiteral("insert into ORDLINE (ordlineid, ordmainid, ordlinerow, item, qty, rate, modifiedon) "
                                      "values (:k, :id, :r, :it, :q, :ra, :mo)"),
                       {{"k", l.id}, {"id", o.id}, {"r", ++row}, {"it", l.item}, {"q", l.qty}, {"ra", l.rate},
                        {"mo", o.modifiedOn}});
            int brow = 0;
            for (const auto &b : l.batches)
                exec(QStringLiteral("insert into ORDBATCH (ordbatchid, ordmainid, parentrecordid, ordbatchrow, batch, "
                                          "modifiedon) values (:k, :id, :p, :r, :b, :mo)"),
                           {{"k", b.first}, {"id", o.id}, {"p", l.id}, {"r", ++brow}, {"b", b.second},
                            {"mo", o.modifiedOn}});
        }
    }

    // Three orders: two with terms, lines and batches; one with neither.
    void AddThreeOrders(const QString &modifiedOn = QStringLiteral("2026-03-01 09:00:00"))
    {
        AddOrder({100, QStringLiteral("SO/1"), QStringLiteral("2026-02-27"), 1140.5, QStringLiteral("first"), modifiedOn, 1,
                  QStringLiteral("30 days"),
                  {{101, QStringLiteral("Bolt"), 10, 2.5, {{111, QStringLiteral("B-1")}, {112, QStringLiteral("B-2")}}},
                   {102, QStringLiteral("Nut"), 20, 0.75},
                   {103, QStringLiteral("Washer"), 5, 0.1}}});
        AddOrder({200, QStringLiteral("SO/2"), QStringLiteral("2026-02-28"), 80, QString(), modifiedOn});
        AddOrder({300, QStringLiteral("SO/3"), QStringLiteral("2026-03-01"), 12, QStringLiteral("two\r\nlines"), modifiedOn, 1,
                  QStringLiteral("cash"), {{301, QStringLiteral("Pin"), 1, 12}}});
    }

    static QByteArray ReadBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the test file");
    }

    std::unique_ptr<DocTypeFixture> docs;
};

// Texts in test messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
