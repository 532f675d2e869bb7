/*
 * Builds a small company for tests, with its design rows and physical tables, and hands out stores
 * that work on it. The constructor opens the connection, and Exec, Rows and Value then reach it by
 * DatabaseName. WriteType and CreateTables read the same Type, so the design rows and the columns
 * agree as long as both get the same value. MakeStore sets a store up from the rows that WriteType
 * left in TRANSDEFMASTER and SUBFORMDEF, so a type has to be written before a store is made for
 * it. The keys of the design and side rows come from one counter, m_nextKey, which rises with each
 * row.
 */
#include "docstore/tests/DocTypeFixture.h"

#include "foundation/uConnection.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "testing/BoundSql.h"
#include "testing/TestServer.h"

#include <gtest/gtest.h>

namespace {
// The design tables hold booleans as the letters T and F; MakeStore compares against T when it
// reads TrackChanges back.
QString Flag(bool on)
{
    return on ? QStringLiteral("T") : QStringLiteral("F");
}

// An empty text is bound as an invalid QVariant, so an unset field name goes in as no value
// instead of as a text of length zero.
QVariant NullWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

// A constructor cannot use gtest's fatal assertions, so a failed set-up is thrown. The destructor
// does not run in that case, but the members made so far are still destroyed, m_pdm before the
// dialogs and the installation.
DocTypeFixture::DocTypeFixture()
{
    // The scripted dialogs are in service before the company is made and connected, so that a
    // message raised during those steps already finds them.
    m_dialogs.installAsService();
    const QString file = m_inst.CreateCompany(QStringLiteral("ACME"));
    m_pdm = std::make_unique<TPDM>();
    if (!m_pdm->Connect(QStringLiteral("ACME"), file))
        throw std::runtime_error("the test company does not connect");
    if (!RegisterConnection())
        throw std::runtime_error("no connection number");
    // PARTY belongs to no frame, so CreateTables does not make it. It has to exist because the
    // party field of the standard type takes its key from there.
    Exec(QStringLiteral("Create Table [PARTY] (PARTYid Double, name Text(50), Constraint QPKPARTYid Primary Key(PARTYid))"));
    Exec(QStringLiteral("insert into PARTY (PARTYid, name) values (501, 'Acme')"));
    // Bound, unlike the row before it: the apostrophe in the name would end a quoted SQL literal.
    Exec(QStringLiteral("insert into PARTY (PARTYid, name) values (:id, :n)"),
         {{QStringLiteral("id"), 502}, {QStringLiteral("n"), QStringLiteral("O'Brien & Co")}});
}

void DocTypeFixture::MoveToServer(const TDatabase::ServerSource &source)
{
    TestServer::CarryCompany(*m_pdm, QStringLiteral("ACME"), source);
}

DocTypeFixture::~DocTypeFixture()
{
    // The connection goes first, while the installation, the dialogs and the saved current values
    // still exist. Reverse declaration order would give the same result; the reset keeps it so if
    // the members are reordered.
    m_pdm.reset();
}

DocTypeFixture::Type DocTypeFixture::StandardType()
{
    Type t;
    t.transId = QStringLiteral("SI");
    // The braces fill Frame by position: name, table, grid, subOf, parentRowColumn, fields. A
    // member added in the middle of the struct would shift the values here.
    Frame header{QStringLiteral("Invoice"), QStringLiteral("SIMAIN"), false, 0, true, {}};
    // Positional as well: name, type, width, decimals, save, source table, source field,
    // sourceKey, track; the later members keep their defaults. The fields cover different column
    // kinds: party becomes a Double key in spite of its type c, remarks with width 300 becomes a
    // Memo, and oldamount gets no column because save is false.
    header.fields = {
        {QStringLiteral("docno"), u'c', 20, 0, true, {}, {}, false, true},
        {QStringLiteral("docdate"), u'd', 10, 0, true, {}, {}, false, false},
        {QStringLiteral("party"), u'c', 50, 0, true, QStringLiteral("PARTY"), QStringLiteral("name"), true, false},
        {QStringLiteral("amount"), u'n', 10, 2, true, {}, {}, false, true},
        {QStringLiteral("remarks"), u'c', 300, 0, true, {}, {}, false, true},
        {QStringLiteral("oldamount"), u'n', 10, 2, false, {}, {}, false, false},
    };
    Frame lines{QStringLiteral("Lines"), QStringLiteral("SIDTL"), true, 0, true, {}};
    lines.fields = {
        {QStringLiteral("item"), u'c', 30, 0, true, {}, {}, false, true},
        {QStringLiteral("qty"), u'n', 5, 0, true, {}, {}, false, true},
        {QStringLiteral("rate"), u'n', 10, 2, true, {}, {}, false, true},
    };
    // The two sub-grids hang on frame 2 and differ in parentRowColumn, false here and true for
    // Serials, so that a store meets a sub-grid table with the ParentRow column and one without
    // it.
    Frame batches{QStringLiteral("Batches"), QStringLiteral("SIBATCH"), true, 2, false, {}};
    batches.fields = {
        {QStringLiteral("batch"), u'c', 20, 0, true, {}, {}, false, true},
        {QStringLiteral("bqty"), u'n', 10, 2, true, {}, {}, false, true},
    };
    Frame serials{QStringLiteral("Serials"), QStringLiteral("SISERIAL"), true, 2, true, {}};
    serials.fields = {{QStringLiteral("serial"), u'c', 20, 0, true, {}, {}, false, true}};
    t.frames = {header, lines, batches, serials};
    return t;
}


void DocTypeFixture::Exec(const QString &sql, const QVariantMap &params)
{
    ExecBound(DatabaseName, sql, params);
}

QList<QVariantMap> DocTypeFixture::Rows(const QString &sql, const QVariantMap &params)
{
    return BoundRows(DatabaseName, sql, params);
}

QVariant DocTypeFixture::Value(const QString &sql, const QVariantMap &params)
{
    return BoundValue(DatabaseName, sql, params);
}

// The table name is joined into the text because SQL cannot bind a name as a parameter; pass a
// plain table name.
int DocTypeFixture::Count(const QString &table)
{
    return Value(QStringLiteral("select count(*) from ") + table).toInt();
}

// The rows in the writer's shape: one TRANSDEFMASTER row, per container FRAMEDETAILS, RELATIONDETAILS and (for
// sub-grids) SUBFORMDEF, then one [PARAMETERS] row per field with its TRACKFIELDS row.
void DocTypeFixture::WriteType(const Type &type)
{
    // Three lists in step, one entry per frame. The standard type gives
    // "Invoice,Lines,Batches,Serials", "SIMAIN,SIDTL,SIBATCH,SISERIAL" and "F,T,T,T". The main
    // frame has to come first, since MakeStore takes the first table name as the main table.
    QStringList captions, tables, grids;
    for (const Frame &f : type.frames) {
        captions << f.name;
        tables << f.table;
        grids << Flag(f.grid);
    }
    Exec(QStringLiteral("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TrackChanges, FrameNames, "
                        "TableName, AsGrids, FrameCount, StoreClass, NoChange, SubTypeField, SaveControlField, "
                        "DeleteControlField, EdocType, CanAddFrames1, CanAddFrames2, System, CheckSum, UserDefined) "
                        "values (:k, :t, :d, :tc, :fn, :tn, :ag, :fc, NULL, :nc, NULL, :sc, :dc, 'E', 'T', 'T', 'F', 0, 'F')"),
         {{"k", m_nextKey++}, {"t", type.transId}, {"d", type.transId + QStringLiteral(" document")},
          {"tc", Flag(type.trackChanges)}, {"fn", captions.join(u',')}, {"tn", tables.join(u',')},
          {"ag", grids.join(u',')}, {"fc", int(type.frames.size())}, {"nc", type.noChange},
          {"sc", NullWhenEmpty(type.saveControlField)}, {"dc", NullWhenEmpty(type.deleteControlField)}});
    for (int i = 0; i < type.frames.size(); ++i) {
        const Frame &f = type.frames[i];
        // Frame numbers count from 1, which leaves 0 free in subOf to mean a normal frame. The
        // same number goes into FRAMEDETAILS, SUBFORMDEF and [PARAMETERS] and ties their rows
        // together.
        const int frameNo = i + 1;
        Exec(QStringLiteral("insert into FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, Tablename, ASGrid, "
                            "FrameOrder, SplitID, SplitOrder, Color, System, CanAddFields1, CanAddFields2, CanBeDeleted1, "
                            "CanBeDeleted2, CanAddAutomation, CheckSum, AutoSize) values (:k, :t, :n, :c, :ft, :tn, :g, "
                            ":fo, 1, :fo, 'clBtnFace', 'F', 'T', 'T', 'T', 'T', 'T', 0, 'F')"),
             {{"k", m_nextKey++}, {"t", type.transId}, {"n", f.name}, {"c", f.name},
              {"ft", f.subOf ? QStringLiteral("SubForm") : QStringLiteral("Normal")}, {"tn", f.table},
              {"g", Flag(f.grid)}, {"fo", frameNo}});
        // The first frame has no master. The others are related to the main table, sub-grids
        // included: SIBATCH gets SIMAIN and SIMAINid here, and its tie to frame 2 is written in
        // SUBFORMDEF.
        Exec(QStringLiteral("insert into RELATIONDETAILS (Transid, DetailTable, MasterTable, MasterFieldname) "
                            "values (:t, :d, :m, :mf)"),
             {{"t", type.transId}, {"d", f.table},
              {"m", i == 0 ? QVariant() : QVariant(type.frames[0].table)},
              {"mf", i == 0 ? QVariant() : QVariant(type.frames[0].table + QStringLiteral("id"))}});
        // FrameType 'S' is what MakeStore filters on, and Basedonframe carries the parent's
        // number: Batches is written with FrameNo 3 and Basedonframe 2.
        if (f.subOf)
            Exec(QStringLiteral("insert into SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, InvokeField, InvokeFrame, "
                                "Width, Height, [Top], GroupField, [Left], FrameType, QueryName, SaveTableName, CopyColumn, "
                                "AllowPartial, InvokeOnChange, Basedonframe, SaveAllRows, LinkField, idField, "
                                "ValidateColumn1, ValidateExprn1, Heading1, Heading2, ControlExprn, Alwayspop) values "
                                "(:k, :t, :n, :fn, '', 0, 400, 200, 10, '', 10, 'S', '', :st, '', 'F', 'F', :b, 'F', '', "
                                "'', '', 0, '', '', 0, 'F')"),
                 {{"k", m_nextKey++}, {"t", type.transId}, {"n", f.name}, {"fn", frameNo}, {"st", f.table},
                  {"b", f.subOf}});
        // The order starts again in each frame and is raised before use, so the first field of a
        // frame has order 1.
        int order = 0;
        for (const Field &d : f.fields) {
            // An explicit mode wins; without one a source key gets FROM TABLE and another field TO
            // BE ENTERED. SaveTableName stays NULL for a field that is not saved, matching the
            // column that CreateTables leaves out.
            Exec(QStringLiteral("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, captionLabel, Type, Width, "
                                "Decimals, ModeofEntry, Orders, FrameNo, Hidden, SourceField, LinkField, Empty, KeyField, "
                                "ReadOnly, SourceKey, Exprn, SourceTable, AsGrid, SaveTableName, SetCarry, NoDuplicate, "
                                "Compnamefield, suggestive, ValidateExpr, VisibleExpr, multiline, TrackChanges, ApplyRule, "
                                "UpdateParents) values (:k, :t, :n, :cap, 0, :ty, :w, :dc, :m, :o, :fn, 'F', :sf, :lf, :em, "
                                "'F', 'F', :sk, :ex, :stb, :g, :st, 'F', :nd, NULL, :sg, :ve, 0, 'F', :tc, NULL, 'F')"),
                 {{"k", m_nextKey++}, {"t", type.transId}, {"n", d.name},
                  {"cap", d.caption.isEmpty() ? d.name : d.caption}, {"ty", QString(d.type.toUpper())},
                  {"w", d.width}, {"dc", d.decimals},
                  {"m", !d.mode.isEmpty() ? d.mode : d.sourceKey ? QStringLiteral("FROM TABLE") : QStringLiteral("TO BE ENTERED")},
                  {"o", ++order}, {"fn", frameNo}, {"sf", NullWhenEmpty(d.sourceField)},
                  {"lf", NullWhenEmpty(d.linkField)}, {"em", Flag(d.mayBeEmpty)}, {"sk", Flag(d.sourceKey)},
                  {"ex", d.exprn}, {"stb", NullWhenEmpty(d.sourceTable)}, {"g", Flag(f.grid)},
                  {"st", d.save ? QVariant(f.table) : QVariant()}, {"nd", Flag(d.noDuplicate)},
                  {"sg", Flag(d.suggestive)}, {"ve", d.validateExpr}, {"tc", Flag(d.track)}});
            if (d.track)
                Exec(QStringLiteral("insert into TRACKFIELDS (Transid, FieldName) values (:t, :n)"),
                     {{"t", type.transId}, {"n", d.name}});
        }
    }
}

// The tables in the builder's shape: the main table with its fixed columns, a frame table per further table
// (ParentRecordid for sub-grids, <t>Row for grids), the standard columns the store writes (UserName,
// ModifiedOn, SiteNo, ParentRow, and opttransid and ModCount on the main table), one column per saved field, and the history
// table with a key of its own so that one record has many rows.
void DocTypeFixture::CreateTables(const Type &type)
{
    // Table names are compared in upper case here, so two frames that spell one table differently
    // still share it.
    const QString main = type.frames[0].table.toUpper();
    QStringList made;
    for (const Frame &f : type.frames) {
        const QString t = f.table.toUpper();
        // A table used by several frames is made once, with the grid, sub-grid and ParentRow
        // settings of the first frame that names it.
        if (made.contains(t))
            continue;
        made << t;
        if (t == main) {
            Exec(QStringLiteral("Create Table [%1] (%1id Double, KorvexDoc Text(1),Approval Double,ApprovalStatus  Text(1),"
                                "MaxApproved Double,Cancel Text(1),T1Sourceid Double,LaTemplateid Double, Constraint "
                                "QPK%1id Primary Key(%1id))").arg(t));
            Exec(QStringLiteral("Alter table [%1] add opttransid Text(5)").arg(t));
            Exec(QStringLiteral("Alter table [%1] add ModCount Integer").arg(t));
        } else {
            // The optional parts bring their own commas, so leaving one out does not break the
            // column list. SIDTL gets SIDTLRow alone, while SIBATCH gets ParentRecordid and
            // SIBATCHRow. The four texts go into one arg call, which does not search the inserted
            // text for further place markers.
            Exec(QStringLiteral("Create Table [%1] (%1id Double , %2Id Double , %3%4 Constraint QPK%1id Primary Key(%1id))")
                     .arg(t, main, f.subOf ? QStringLiteral(" ParentRecordid Number ,") : QString(),
                          f.grid ? t + QStringLiteral("Row Double, ") : QString()));
            // Indexes the column that leads from a detail row to its main record, for example
            // IX_SIDTL_SIMAINId on SIDTL.
            Exec(QStringLiteral("Create Index [IX_%1_%2Id] ON [%1] (%2Id)").arg(t, main));
        }
        Exec(QStringLiteral("Alter table [%1] add UserName Text(30)").arg(t));
        Exec(QStringLiteral("Alter table [%1] add ModifiedOn Date").arg(t));
        Exec(QStringLiteral("Alter table [%1] add SiteNo Integer").arg(t));
        if (f.parentRowColumn)
            Exec(QStringLiteral("Alter table [%1] add ParentRow Integer").arg(t));
    }
    // A second pass over all the frames, without the check for tables already made, so that a
    // shared table receives the fields of every frame that uses it. Saved fields of such frames
    // need different names, or the second one adds a column that exists.
    for (const Frame &f : type.frames) {
        for (const Field &d : f.fields) {
            if (!d.save)
                continue;
            QString def;
            // The source key is tested before the type because such a field stores the key and not
            // the text shown: party is c(50) but becomes a Double. For the others type and size
            // decide: n(5,0) gives INTEGER, n(10,2) DOUBLE, c(20) Text(20), and a text wider than
            // 254 a Memo. The key column is written without brackets, so its name must be valid as
            // it stands.
            if (d.sourceKey)
                def = d.name.toLower() + QStringLiteral("  Double ");
            else if (d.type == u'n')
                def = QStringLiteral("[%1]%2").arg(d.name.toLower(), d.width <= 5 && d.decimals == 0 ? QStringLiteral("  INTEGER")
                                                                                                   : QStringLiteral("  DOUBLE"));
            else if (d.type == u'd')
                def = QStringLiteral("[%1]  DATE").arg(d.name.toLower());
            else if (d.width <= 254)
                def = QStringLiteral("[%1]  Text(%2)").arg(d.name.toLower()).arg(d.width);
            else
                def = QStringLiteral("[%1] Memo").arg(d.name.toLower());
            Exec(QStringLiteral("Alter table [%1] add %2").arg(f.table.toUpper(), def));
        }
    }
    // Named after the type and not after a table: SI gives SIHISTORY. A type with trackChanges off
    // gets no history table.
    if (type.trackChanges)
        Exec(QStringLiteral("Create Table [%1HISTORY] (HISTORYID Integer Primary Key, RecordID Double, ModifiedDate Date, "
                            "ModifiedTime Varchar(10), UserName Varchar(30), FieldName Varchar(30), OldValue Memo, "
                            "NewValue Memo, RowNo Integer, DelFlag Char(1), modno Integer, frameno Integer, parentrow Integer, "
                            "tablerecid Double, idvalue Double, oldidvalue Double, transdeleted Text(1))")
                 .arg(type.transId.toUpper()));
}

void DocTypeFixture::AddInputSql(const QString &transId, const QString &field, const QString &sql, bool autoSelect,
                                 bool refreshOnSave)
{
    Exec(QStringLiteral("insert into INPUTSQL (InputSqlId, TransId, FieldName, SqlText, BuildSQL, RefreshOnSave, "
                        "AutoSelect) values (:k, :t, :f, :s, 'F', :r, :a)"),
         {{"k", m_nextKey++}, {"t", transId}, {"f", field}, {"s", sql}, {"r", Flag(refreshOnSave)},
          {"a", Flag(autoSelect)}});
}

double DocTypeFixture::AddExpression(const QString &transId, const QString &text)
{
    // The key is kept before the counter moves on, as the caller needs it for Field::exprn or
    // validateExpr. That makes this a call to place before WriteType, which writes those keys into
    // [PARAMETERS].
    const double key = m_nextKey++;
    Exec(QStringLiteral("insert into REPEXPR (Exprid, Transid, Expression) values (:k, :t, :e)"),
         {{"k", key}, {"t", transId}, {"e", text}});
    return key;
}

void DocTypeFixture::AddListValues(const QString &transType, const QString &field, const QStringList &values)
{
    // Keys rise in list order, so sorting by key gives the values as passed. A repeated value gets
    // a second row, and an empty list writes nothing.
    for (const QString &v : values)
        Exec(QStringLiteral("insert into FROMLISTVALUES (FromListValueid, TransType, Name, FromListValue) values "
                            "(:k, :t, :n, :v)"),
             {{"k", m_nextKey++}, {"t", transType}, {"n", field}, {"v", v}});
}

void DocTypeFixture::AddSequence(const QString &transType, const QString &field, const QString &prefix, qint64 lastNo,
                                 bool active)
{
    Exec(QStringLiteral("insert into SEQUENCE (Sequenceid, TransType, Prefix, FieldName, ActiveSequence, Description, "
                        "LastNo) values (:k, :t, :p, :f, :a, :d, :l)"),
         {{"k", m_nextKey++}, {"t", transType}, {"p", prefix}, {"f", field}, {"a", Flag(active)},
          {"d", prefix + QStringLiteral(" numbers")}, {"l", lastNo}});
}

void DocTypeFixture::CreateOtherCompany(const QString &id, const QStringList &statements)
{
    const QString file = m_inst.CreateCompany(id);
    // The company list is written through the first company's connection, while the statements
    // below run, in the order given, on the second one, named OtherCompany.
    Exec(QStringLiteral("insert into TARNSOURCE.COMPANY (COMPANYID, COMPANYNAME) values (:i, :n)"),
         {{"i", id}, {"n", id + QStringLiteral(" Ltd")}});
    auto db = m_inst.Connect(QStringLiteral("OtherCompany"), file);
    for (const QString &sql : statements)
        ExecBound(QStringLiteral("OtherCompany"), sql);
}

double DocTypeFixture::SaveCommitted(TStoreData &store)
{
    // If Save throws, neither Commit nor AcceptChanges is reached. The record id is read before
    // AcceptChanges, so it is the id that this save left.
    TransactionGuard tx(Db());
    store.Save();
    tx.Commit();
    const double id = store.SavedMainRecordId;
    store.AcceptChanges();
    return id;
}

std::unique_ptr<TStoreData> DocTypeFixture::MakeStore(const QString &transId, const QString &optionName)
{
    auto store = std::make_unique<TStoreData>();
    store->SetDatabaseName(DatabaseName);
    const QList<QVariantMap> def = Rows(QStringLiteral("select * from TRANSDEFMASTER where transid = :t"), {{"t", transId}});
    if (def.isEmpty())
        throw std::runtime_error("no such type");
    // Columns are looked up by lower-case names. A NULL SaveControlField reads back as an empty
    // text, which undoes what NullWhenEmpty did on writing.
    store->TrackChanges = def[0].value("trackchanges").toString().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    store->SaveControlField = def[0].value("savecontrolfield").toString();
    store->OptionName = optionName;
    store->UserName = QStringLiteral("tester");
    store->SetTransId(transId);
    // SubFrames and ParentFrames are filled in step, ordered by frame number: the standard type
    // gives 3, 4 and 2, 2. Entries at the same index belong together.
    for (const QVariantMap &s : Rows(QStringLiteral("select * from SUBFORMDEF where transid = :t and LCase(frametype) = 's' "
                                                    "order by frameno"),
                                     {{"t", transId}})) {
        store->SubFrames << s.value("frameno").toString();
        store->ParentFrames << s.value("basedonframe").toString();
        store->CheckParentRowColumn(s.value("savetablename").toString());
    }
    // Takes the part before the first comma: "SIMAIN,SIDTL,SIBATCH,SISERIAL" gives SIMAIN.
    store->SetMainTable(def[0].value("tablename").toString().section(u',', 0, 0));
    store->SetSiteNo(1);
    return store;
}
