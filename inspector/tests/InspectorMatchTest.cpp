// The generated query of a group map and the source-key selection of a field.
#include "InspectorFixture.h"

#include "platform/Exception.h"

namespace {

// A field row of a stored document.
QString FieldRow(int id, const char *transId, const char *name, const char *type, int order, const char *extra = "")
{
    // The last marker, %6, stands for five columns, from ModeofEntry to SourceField. The text in
    // extra goes in as it is, so it must hold exactly five quoted values separated by commas; an
    // empty one gives a plain entered field.
    return QStringLiteral("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, Type, FrameNo, Orders, SaveTableName, "
                          "ModeofEntry, System, MatchFieldType, SourceTable, SourceField) VALUES (%1, '%2', '%3', '%4', "
                          "1, %5, 'SALESINV', %6)")
        .arg(id).arg(QLatin1String(transId), QLatin1String(name), QLatin1String(type)).arg(order)
        .arg(*extra ? QString::fromLatin1(extra) : QStringLiteral("'To Be Entered', 'F', '', '', ''"));
}

} // namespace

class InspectorMatchTest : public InspectorTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the Exec calls below need its database.
        InspectorTest::SetUp();
        // TableName holds two tables separated by a comma. The generated query selects from the
        // first and builds its record id column from it: SALESINV gives SALESINVID.
        Exec("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TableName, EdocType) VALUES "
             "(950, 'SI', 'Sales Invoice', 'SALESINV,SALESINVLINES', 'M')");
        Exec(FieldRow(9501, "SI", "DocNo", "C", 1, "'To Be Entered', 'F', 'IDFIELD', '', ''"));
        Exec(FieldRow(9502, "SI", "DocDate", "D", 2, "'To Be Entered', 'F', 'DOCDATE', '', ''"));
        Exec(FieldRow(9503, "SI", "Amount", "N", 3));
    }

    TfrmProperties &Attach()
    {
        TfrmProperties &p = Inspector();
        links.Selection = &selection;
        links.AllObjects = &all;
        links.DataContainers = &frames;
        links.UsedNames = &names;
        p.AttachDesigner(links);
        return p;
    }

    // The links keep the addresses of these members, so a test can fill all after Attach and the
    // inspector still sees it.
    QList<DesignObject *> selection, all;
    QList<TDesignerFrame *> frames;
    QStringList names;
    DesignSurfaceLinks links;
};

TEST_F(InspectorMatchTest, AGroupMapGetsItsFieldsAndQueryFromTheTargetDocument)
{
    TfrmProperties &p = Attach();
    TDesignerMatchForm map(QStringLiteral("Match"));
    map.MATCHTRANSID = "SI";
    // Source and target fields are paired by position: Party goes with Amount and InvNo with
    // DocNo. As DocNo is the target's id field, its partner InvNo becomes the query parameter.
    map.SourceFields = QStringList{"Party", "InvNo"};
    map.TargetFields = QStringList{"Amount", "DocNo"};
    all = {&map};
    p.PrepareMatchForms();
    EXPECT_EQ(map.IDFIELD, "DocNo");
    EXPECT_EQ(map.DATEFIELDNAME, "DocDate");
    EXPECT_EQ(map.IdParameter, "InvNo");
    // DocDate is selected although TargetFields does not name it, so the columns come from the
    // document's own field rows. They do not follow the stored order either, which is DocNo,
    // DocDate, Amount.
    EXPECT_EQ(map.KORVEXQUERY, "SELECT A.SALESINVID,A.Amount,A.DocDate,A.DocNo FROM SALESINV A  WHERE   A.DocNo=:InvNo  "
                               "ORDER BY MATCHDATE,GROUPNO,GROUPORDER");
    EXPECT_EQ(map.QueryColumns, (QStringList{"SALESINVID", "Amount", "DocDate", "DocNo"}));
    // The types run parallel to QueryColumns: N for the record id and Amount, D for DocDate, C for
    // DocNo.
    EXPECT_EQ(map.QueryColumnTypes, (QStringList{"N", "N", "D", "C"}));
    EXPECT_EQ(map.QueryParameters, QStringList{"InvNo"});
    EXPECT_EQ(map.QueryFilter, "IIF(Group#0,{T},{F})");

    // A target field taken from another document joins that document's table.
    Exec(FieldRow(9504, "SI", "Party", "C", 4, "'From Parties', 'F', '', 'PARTY', 'PartyName'"));
    // The look-ups are opened again so that the field row just inserted is among those the
    // preparation uses.
    p.OpenLookupQueries(Db);
    p.PrepareMatchForms();
    EXPECT_EQ(map.KORVEXQUERY, "SELECT A.SALESINVID,A.Amount,A.DocDate,A.DocNo,B.PartyName FROM SALESINV A ,PARTY B  "
                               "WHERE   A.DocNo=B.PARTYID AND A.DocNo=:InvNo  ORDER BY MATCHDATE,GROUPNO,GROUPORDER");

    // A target without a TRANSDEFMASTER row has no record-id column.
    Exec("DELETE FROM TRANSDEFMASTER WHERE Transid = 'SI'");
    // The look-ups are not reopened here and the result still changes, so the TRANSDEFMASTER row
    // is read during the preparation.
    p.PrepareMatchForms();
    EXPECT_EQ(map.QueryColumns.first(), "Amount");
    EXPECT_TRUE(map.KORVEXQUERY.startsWith("SELECT A.Amount,")) << map.KORVEXQUERY.toStdString();

    // A save table that is no identifier stops the preparation and leaves the query as it was.
    const QString before = map.KORVEXQUERY;
    Exec("UPDATE [PARAMETERS] SET SaveTableName = 'a;b' WHERE Transid = 'SI'");
    p.OpenLookupQueries(Db);
    try {
        p.PrepareMatchForms();
        ADD_FAILURE() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid Field Name :a;b");
    }
    // The exception leaves before the new query is stored, so the map still holds the whole of the
    // old one.
    EXPECT_EQ(map.KORVEXQUERY, before);
}

TEST_F(InspectorMatchTest, ASourceKeyFieldSelectsItsTableWithTheSourceFieldsOfItsMode)
{
    TfrmProperties &p = Attach();
    TDesignerField key(QStringLiteral("Party")), name(QStringLiteral("PartyName")), again(QStringLiteral("Name2")),
        other(QStringLiteral("Item"));
    for (TDesignerField *f : {&key, &name, &again})
        f->ModeOfEntry = "From Parties";
    key.SourceKey = "True";
    key.SourceTable = "party";
    key.SourceField = "PartyId";
    name.SourceField = "Name";
    again.SourceField = "name";
    other.ModeOfEntry = "From Items";
    other.SourceField = "ItemName";
    all = {&key, &name, &again, &other};
    // The table name is put in capitals after From, while partyID is SourceTable as written plus
    // ID. PartyId and Name come from the fields sharing the mode From Parties; "name" repeats Name
    // apart from case and is dropped, and ItemName belongs to another mode. The doubled blanks are
    // part of the expected text.
    EXPECT_EQ(p.BuildSourceKeySQL(&key), "Select partyID ,  PartyId, Name From PARTY ");
    key.SourceKey = "False";
    // A field that is not a source key gives an empty text, even with its table and field still
    // set.
    EXPECT_EQ(p.BuildSourceKeySQL(&key), "");
}
