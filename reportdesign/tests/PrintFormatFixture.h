#pragma once
// The print-format designer's data on a company holding the "Sales Docket" document of testing/docs, a second
// document type "XD" with one field, and an IView "Party List" (QUERYMASTERID 501) with three columns. The working
// folder is the installation's BIN, where layout files are written.
#include "platform/ScriptedDialogs.h"
#include "reportdesign/PrintFormat.h"
#include "reportdesign/TPrintDocSaveForm.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

class PrintFormatTest : public ::testing::Test
{
protected:
    static inline const QString Db = DocumentTypeFixture::DatabaseName;

    void SetUp() override
    {
        dialogs.installAsService();
        fx = std::make_unique<DocumentTypeFixture>();
        fx->Install();
        fx->Exec(QStringLiteral("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) values "
                                "(900, 'XD', 'Extra Docket')"));
        fx->Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, Width, "
                                "Decimals, FrameNo, AsGrid, Orders) values (901, 'XD', 'Ref', 'Reference', 'C', 12, 0, "
                                "1, 'F', 1)"));
        fx->Exec(QStringLiteral("insert into QUERYMASTER (QueryMasterid, QueryName) values (501, 'Party List')"));
        fx->Exec(QStringLiteral(
            "insert into QUERYCOLS (QueryColsid, QueryMasterid, ColumnName, ColumnNo, DataType, ColumnHeading, "
            "Width, Decimals) values (511, 501, 'PARTYNAME', 1, 'c', 'Party Name', 40, 0), "
            "(512, 501, 'BALANCE', 2, 'n', 'Balance', 12, 2), (513, 501, 'SINCE', 3, 'd', 'Since', 10, 0)"));
    }

    void TearDown() override { fx.reset(); }

    // A new format of the owner with its fields loaded, as File | New makes it.
    std::unique_ptr<PrintFormat> NewFormat(const QString &mode, const QString &ownerId, const QString &description)
    {
        auto f = std::make_unique<PrintFormat>(Db, mode);
        f->OwnerId = ownerId;
        f->OwnerDescription = description;
        f->ResetForNew();
        f->LoadFieldListsForNew();
        return f;
    }

    // An SQL field with its columns, as the SQL fields dialog hands it over.
    static TSqls &AddSql(PrintFormat &f, const QString &sql, const QStringList &columns, const QStringList &params = {})
    {
        auto field = std::make_unique<TSqls>();
        field->SQLText = sql;
        const QString frame = QString::number(f.NewSqlFrameNo());
        for (const QString &c : columns) {
            field->ColumnNames << c;
            field->DataTypes << QStringLiteral("Character");
            field->Widths << QStringLiteral("15");
            field->Decimals << QStringLiteral("0");
            field->FrameNos << frame;
        }
        field->ParamFields = params;
        f.SqlFields.push_back(std::move(field));
        return *f.SqlFields.back();
    }

    void Save(PrintFormat &f)
    {
        QString fileError;
        ASSERT_TRUE(f.SaveInTransaction(fx->Db(), &fileError));
        EXPECT_EQ(fileError, QString());
    }

    std::unique_ptr<PrintFormat> Open(const QString &mode, const QString &name, const QString &description)
    {
        auto f = std::make_unique<PrintFormat>(Db, mode);
        EXPECT_TRUE(f->LoadPrintFormat(name, description));
        f->LoadFieldLists();
        return f;
    }

    void DeleteFormat(qint64 docTableId, const QString &name, const QString &ownerId, bool formReport = false)
    {
        StoredFormat stored;
        stored.DocTableId = docTableId;
        stored.Name = name;
        stored.OwnerId = ownerId;
        TPrintDocSaveForm::DeleteFormat(Db, formReport, stored);
    }

    // Every stored row of the three tables, keys included.
    QStringList Dump()
    {
        return fx->Rows(QStringLiteral("select 'D', DOCTABLEID, DOCNAME, DOCTYPE, QUERYMASTERID from DOCTABLE "
                                       "order by DOCTABLEID"))
               + fx->Rows(QStringLiteral("select 'C', DOCCOLDEFID, DOCTABLEID, INPUTSQLID, COLUMNNAME from DOCCOLDEF "
                                         "order by DOCCOLDEFID"))
               + fx->Rows(QStringLiteral("select 'S', INPUTSQLID, TRANSID, QUERYMASTERID, FIELDNAME, SQLTEXT from INPUTSQL "
                                         "order by INPUTSQLID"));
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<DocumentTypeFixture> fx;
};
