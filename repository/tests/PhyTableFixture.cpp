/*
 * Gives the table-building tests a company database, fills the definition tables that describe a
 * document, and runs TCreatePhysicalTable on them. A test first adds containers, fields and, where
 * needed, an approval level, then calls Build, and finally inspects the created tables through the
 * schema catalogue or plain queries. The definition rows draw their keys from one shared counter,
 * so a key is not repeated between those tables. SQL goes through the bound-parameter helpers at
 * the end, on the connection named by DatabaseName.
 */
#include "repository/tests/PhyTableFixture.h"

#include "platform/SchemaCatalogue.h"
#include "platform/TQuery.h"
#include "testing/BoundSql.h"

namespace {
// Definition columns that were left out must be NULL and not an empty text, so an empty string is
// bound as an invalid QVariant, which stands for NULL.
QVariant NullWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}
} // namespace

PhyTableTest::PhyTableTest()
{
    Dialogs.installAsService();
    Db = Installation.Connect(DatabaseName, Installation.CreateCompany(QStringLiteral("ACME")));
}

PhyTableTest::~PhyTableTest() = default;

// Adds one frame. Its name and caption are made from the number (Frame1, Frame2), and the number
// also sets its order. An empty table name is stored as NULL.
void PhyTableTest::AddContainer(const QString &transId, int frameNo, const QString &table, const QString &frameType,
                                const QString &asGrid)
{
    Exec(QStringLiteral("insert into FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, Tablename, ASGrid, "
                        "FrameOrder, SplitID, SplitOrder, Color, System, CanAddFields1, CanAddFields2, CanBeDeleted1, "
                        "CanBeDeleted2, CanAddAutomation, CheckSum, AutoSize) values (:k, :t, :n, :n, :ft, :tn, :g, :fo, 1, "
                        ":fo, 'clBtnFace', 'F', 'T', 'T', 'T', 'T', 'T', 0, 'F')"),
         {{"k", m_nextKey++}, {"t", transId}, {"n", QStringLiteral("Frame%1").arg(frameNo)}, {"ft", frameType},
          {"tn", NullWhenEmpty(table)}, {"g", asGrid}, {"fo", frameNo}});
}

// Adds one field row. Without a source table it is marked "TO BE ENTERED" and has no source field;
// with one it is marked "FROM TABLE" and its source field is always "name".
void PhyTableTest::AddField(const QString &transId, int frameNo, const FieldRow &f)
{
    // Numbers the fields of each frame from 1 in the order of the calls: the first two fields of
    // SO frame 1 get 1 and 2 under the key "SO/1", and frame 2 starts again at 1.
    const int order = ++m_orders[transId + u'/' + QString::number(frameNo)];
    Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, captionLabel, Type, Width, Decimals, "
                        "ModeofEntry, Orders, FrameNo, Hidden, SourceField, LinkField, Empty, KeyField, ReadOnly, SourceKey, "
                        "Exprn, SourceTable, AsGrid, SaveTableName, SetCarry, NoDuplicate, Compnamefield, suggestive, "
                        "ValidateExpr, VisibleExpr, multiline, Color, FontColor, Fontname, fontsize, fontitalic, fontbold, "
                        "fontunderline, fontstrikeout, Ptop, Pleft, Pheight, Pwidth, SGridHeight, SGridWidth, System, "
                        "CanBeDeleted1, CanBeDeleted2, CheckSum, TrackChanges, ApplyRule, UpdateParents, MatchFieldType, "
                        "FldType) values (:k, :t, :n, :n, 0, :ty, :w, :dc, :m, :o, :fn, 'F', :sf, NULL, :e, 'F', 'F', :sk, 0, "
                        ":stb, 'F', :st, 'F', 'T', NULL, 'F', 0, 0, 'F', 'clWindow', 'clBlack', 'Arial', 8, 'False', "
                        "'False', 'False', 'False', 10, 10, 5, 20, 0, 0, 'F', 'T', 'T', 0, 'F', NULL, 'F', NULL, '')"),
         {{"k", m_nextKey++}, {"t", transId}, {"n", f.name}, {"ty", f.type}, {"w", f.width}, {"dc", f.decimals},
          {"m", f.sourceTable.isEmpty() ? QStringLiteral("TO BE ENTERED") : QStringLiteral("FROM TABLE")}, {"o", order},
          {"fn", frameNo}, {"sf", f.sourceTable.isEmpty() ? QVariant() : QVariant(QStringLiteral("name"))},
          {"e", f.empty}, {"sk", f.sourceKey}, {"stb", NullWhenEmpty(f.sourceTable)}, {"st", NullWhenEmpty(f.saveTable)}});
}

void PhyTableTest::AddApprovalLevel(const QString &transId)
{
    Exec(QStringLiteral("insert into APPROVALDEF (APPROVALDEFID, USERINFOID, TRANSID, NAME, LEVELNO, APPROVALCONDITION) "
                        "values (:k, 1, :t, 'Manager', 1, 0)"),
         {{"k", m_nextKey++}, {"t", transId}});
}

// assignments is the text of the SET clause and may hold placeholders filled from params. The
// names t and fieldname are taken: they are inserted last and replace entries of the same name.
void PhyTableTest::UpdateField(const QString &transId, const QString &name, const QString &assignments,
                               const QVariantMap &params)
{
    QVariantMap all = params;
    all.insert(QStringLiteral("t"), transId);
    all.insert(QStringLiteral("fieldname"), name);
    Exec(QStringLiteral("update [PARAMETERS] set ") + assignments + QStringLiteral(" where Transid = :t and Name = :fieldname"), all);
}

// The caller owns the builder, but it points to the fixture's Owner and Progress and so must not
// outlive the fixture.
std::unique_ptr<TCreatePhysicalTable> PhyTableTest::Builder()
{
    auto b = std::make_unique<TCreatePhysicalTable>();
    b->Owner = &Owner;
    b->DatabaseName = DatabaseName;
    b->Progress = &Progress;
    return b;
}

void PhyTableTest::Build(const QString &transId, bool trackChanges)
{
    auto b = Builder();
    b->TrackChanges = trackChanges;
    b->CreateTables(transId);
}

QStringList PhyTableTest::ColumnNames(const QString &table)
{
    QStringList names;
    for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(DatabaseName, table))
        names << c.name;
    return names;
}

// Works on the table SIDTL only. The values come in key order joined by '|', and a NULL shows as
// an empty piece.
QString PhyTableTest::Column(const QString &column)
{
    QStringList values;
    for (const QVariantMap &r : Rows("select " + column + " as v from SIDTL order by SIDTLid"))
        values << r.value("v").toString();
    return values.join(u'|');
}

QString PhyTableTest::ColumnType(const QString &table, const QString &column)
{
    return SchemaCatalogue::ColumnType(DatabaseName, table, column);
}

bool PhyTableTest::TableExists(const QString &table)
{
    return SchemaCatalogue::TableExists(DatabaseName, table);
}

// Returns the name and SQL of each schema object, sorted by name, so that two snapshots can be
// compared as text to see whether a build changed the schema.
QString PhyTableTest::SchemaText()
{
    QStringList lines;
    for (const QVariantMap &r : Rows(QStringLiteral("select name, sql from sqlite_master order by name")))
        lines << r.value("name").toString() + QStringLiteral(": ") + r.value("sql").toString();
    return lines.join(u'\n');
}

void PhyTableTest::Exec(const QString &sql, const QVariantMap &params)
{
    ExecBound(DatabaseName, sql, params);
}

QList<QVariantMap> PhyTableTest::Rows(const QString &sql, const QVariantMap &params)
{
    return BoundRows(DatabaseName, sql, params);
}

QVariant PhyTableTest::Value(const QString &sql, const QVariantMap &params)
{
    return BoundValue(DatabaseName, sql, params);
}
