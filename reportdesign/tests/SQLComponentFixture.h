#pragma once
// An IView's SQL components on a company with an ITEM table (three rows), the designer's data module connected to it,
// and a component list holding typed parameters:
//   qty "Numeric" 2, nm "Character" Bolt, since "Date/Time" 08/04/1978, cust "Character" ITEM, lim "Character" 2,
//   bad "Character" x, loop "Character" "{loop}".
#include "designer/PrmField.h"
#include "designer/SQL.h"
#include "designer/UFormwrightDM.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "testing/TestInstallation.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

class SQLComponentTest : public ::testing::Test
{
protected:
    static inline const QString Db = QString::fromLatin1(TFormwrightDM::FormwrightDBName);

    void SetUp() override
    {
        dialogs.installAsService();
        dm = std::make_unique<TFormwrightDM>();
        dm->FormwrightDB.SetTemplateFile(inst.TemplateFile());
        dm->FormwrightDB.Open(inst.CreateCompany(QStringLiteral("DEMO")));
        Exec("CREATE TABLE ITEM (ITEMID Integer, NAME Text(50), RATE Double, SINCE Date, PRICE Text(20))");
        Exec("INSERT INTO ITEM VALUES (1, 'Bolt', 2.5, '1978-04-08', '12.50')");
        Exec("INSERT INTO ITEM VALUES (2, 'Nut', 0.75, '2001-01-01', '0.75')");
        Exec("INSERT INTO ITEM VALUES (3, 'O''Ring', 1, '2020-02-02', '1.00')");
        AddParameter("qty", "Numeric", "2");
        AddParameter("nm", "Character", "Bolt");
        AddParameter("since", "Date/Time", "08/04/1978");
        AddParameter("cust", "Character", "ITEM");
        AddParameter("lim", "Character", "2");
        AddParameter("bad", "Character", "x");
        AddParameter("loop", "Character", "{loop}");
    }

    void TearDown() override
    {
        sqls.clear();
        dm.reset();
    }

    void Exec(const char *sql) { dm->FormwrightDB.ExecSQL(QString::fromUtf8(sql)); }

    QString Value(const QString &sql)
    {
        TQuery q(nullptr, Db);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    }

    TPrmField &AddParameter(const char *name, const char *type, const char *value)
    {
        auto p = std::make_unique<TPrmField>();
        p->Name = QString::fromLatin1(name);
        p->DataType = QString::fromLatin1(type);
        p->ParamValue = QString::fromUtf8(value);
        components << p.get();
        parameters.push_back(std::move(p));
        return *parameters.back();
    }

    // A SQL of the IView on the company, as the designer window makes one.
    TSQL &NewSQL(const QString &name, const QString &text)
    {
        auto sql = std::make_unique<TSQL>();
        sql->Components = &components;
        sql->DesignerData = dm.get();
        sql->SetDatabaseName(Db);
        sql->SetQueryName(name);
        sql->SetSQLText(text);
        components << sql.get();
        sqls.push_back(std::move(sql));
        return *sqls.back();
    }

    static QStringList FieldNames(const TSQL &sql)
    {
        QStringList names;
        for (const TSelectedFields &f : sql.OutputFields)
            names << f.Name;
        return names;
    }

    // The first column of every row of the query.
    static QStringList Column(TQuery &q)
    {
        QStringList values;
        if (!q.Active())
            return values;
        for (q.First(); !q.Eof(); q.Next())
            values << q.Fields(0).AsString();
        return values;
    }

    ScriptedDialogs dialogs;
    TestInstallation inst;
    std::unique_ptr<TFormwrightDM> dm;
    QList<TReportComponent *> components;
    std::vector<std::unique_ptr<TPrmField>> parameters;
    std::vector<std::unique_ptr<TSQL>> sqls;
};
