#include "foundation/UPDM.h"

#include "foundation/IPrintTemplateFiller.h"
#include "foundation/uCompany.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

TPDM *g_instance = nullptr;

const QString AliasCreationFailed = QStringLiteral("Failed During Creation Of New Alias");
const QString AliasException = QStringLiteral("DataBase Error : Exception During Creation Of Alias");
const QString InvalidSiteNo = QStringLiteral("Invalid site number in CONTROL.");

// The highest site number whose identifiers stay below 2^53 (site digits, 4 + 9 more digits).
constexpr RecordId MaxSiteNo = 899;

void trace(const QString &line)
{
    if (TraceOn())
        Trace(line);
}

TQuery *newQuery(TPDM *owner, const QString &name, const QString &sql = QString())
{
    auto *q = new TQuery(owner, owner->DatabaseName);
    q->setObjectName(name);
    if (!sql.isEmpty())
        q->SetSQL(sql);
    return q;
}

// The template database of the installation of a company file (the root above its folders), else of the
// program's root, found without regard to case; "" when there is none.
QString templateFileFor(const QString &databaseFile)
{
    const QString folder = QFileInfo(databaseFile).absolutePath() + u'/';
    for (const QString &root : {InstallRootOf(folder), Current().KorvexPath}) {
        if (root.isEmpty())
            continue;
        const QString file = TemplateFilePath(root);
        if (QFileInfo(file).isFile())
            return QFileInfo(file).absoluteFilePath();
    }
    return QString();
}

// CONTROL.siteno: empty gives 1; anything but a whole number from 0 to MaxSiteNo fails the connect.
RecordId siteNumberOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 1;
    bool ok = false;
    const RecordId site = t.toLongLong(&ok);
    if (!ok || site < 0 || site > MaxSiteNo)
        throw Exception(InvalidSiteNo);
    return site;
}

QString dateText(const QDate &d)
{
    return d.toString(ShortDateFormat);
}

} // namespace

TPDM::TPDM(QObject *parent, const QString &databaseName) : QObject(parent), KorvexDB(databaseName)
{
    setObjectName(QStringLiteral("PDM"));
    if (!g_instance) {
        g_instance = this;
        CurrentValues values = Current();
        QString folder = QDir::currentPath();
        if (!folder.endsWith(u'/'))
            folder += u'/';
        values.ProgramPath = folder;
        values.KorvexPath = folder;
        // Started in the installation's bin folder, the root is the folder above it.
        if (folder.toLower().endsWith(QLatin1String("/fennmark/korvex/bin/")))
            values.KorvexPath.chop(4);
        SetCurrent(values);
    }

    // The database layer reports into the program's trace.
    SqlDialect::SetTraceHooks([] { return TraceOn(); }, [](const QString &line) { Trace(line); });

    DatabaseName = KorvexDB.DatabaseName();
    MenuQuery = newQuery(this, QStringLiteral("MenuQuery"));
    BtnQry = newQuery(this, QStringLiteral("BtnQry"));
    QDateTimeQry = newQuery(this, QStringLiteral("QDateTime"));
    ConnectInfo = newQuery(this, QStringLiteral("ConnectInfo"), QStringLiteral("SELECT * FROM CONNECTINFO ORDER BY CONNECTNO"));
    CreateConnect = newQuery(this, QStringLiteral("CreateConnect"), QStringLiteral("SELECT * FROM CONNECTIONINFO ORDER BY CONNECTNO"));
    LockConnect = newQuery(this, QStringLiteral("LockConnect"), QStringLiteral("SELECT * FROM CONNECTIONINFO ORDER BY CONNECTNO"));
    Control = newQuery(this, QStringLiteral("Control"));
    Qcurrency = newQuery(this, QStringLiteral("Qcurrency"));
}

TPDM::~TPDM()
{
    FreeMenuItems();
    // The queries go before the connection they run on.
    const QList<TQuery *> queries = findChildren<TQuery *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(queries);
    KorvexDB.Close();
    if (g_instance == this)
        g_instance = nullptr;
}

TPDM *TPDM::Instance()
{
    return g_instance;
}

TPDM *TPDM::SetInstance(TPDM *pdm)
{
    TPDM *before = g_instance;
    g_instance = pdm;
    return before;
}

void TPDM::AdoptClaim(TPDM &from)
{
    const QList<QPair<TQuery *, TQuery *>> claimQueries = {
        {ConnectInfo, from.ConnectInfo}, {CreateConnect, from.CreateConnect}, {LockConnect, from.LockConnect}};
    for (const auto &[to, source] : claimQueries) {
        to->SetSQL(source->SQL());
        for (const QString &name : source->ParamNames())
            to->ParamByName(name).SetValue(source->ParamByName(name).Value());
    }
    NumberClaimed = from.NumberClaimed;
    ClaimToken = from.ClaimToken;
    from.NumberClaimed = false;
    from.ClaimToken.clear();
}

void TPDM::FreeMenuItems()
{
    for (auto &item : MenuItems) {
        try {
            delete item.second;
        } catch (...) {
            // A failing entry does not keep the others alive.
        }
    }
    MenuItems.clear();
}

void TPDM::unbindQueries()
{
    m_boundConnectInfo = nullptr;
    m_boundCreateConnect = nullptr;
    m_boundLockConnect = nullptr;
    m_clockQuery = nullptr;
    NumberClaimed = false;
}

bool TPDM::Connect(const QString &projectName, const QString &databaseFile)
{
    const ServerDataSource server = ReadServerDataSource(projectName);
    if (server.Found) {
        if (!server.Error.isEmpty()) {
            ShowMessage(AliasException + u'\n' + server.Error);
            return false;
        }
        return ConnectServer(projectName, server.Source);
    }
    trace(QStringLiteral("# 1#Connecting to project ") + projectName);
    if (!CreateAlias(databaseFile))
        return false;
    return openCompany();
}

bool TPDM::ConnectServer(const QString &projectName, const TDatabase::ServerSource &source)
{
    trace(QStringLiteral("# 1#Connecting to project ") + projectName);
    if (!CreateServerAlias(source))
        return false;
    return openCompany();
}

bool TPDM::CreateServerAlias(const TDatabase::ServerSource &source)
{
    KorvexDB.Close();
    unbindQueries();
    try {
        KorvexDB.SetTemplateFile(templateFileFor(KorvexIniPath(KorvexIniFolder())));
        KorvexDB.OpenServer(source);
        return true;
    } catch (const std::exception &e) {
        // The server's reason follows the message on a line of its own; the password is never in it.
        ShowMessage(AliasException + u'\n' + QString::fromUtf8(e.what()));
        KorvexDB.Close();
        return false;
    }
}

bool TPDM::openCompany()
{
    try {
        if (OpenControl())
            LoadSessionDefaults();
    } catch (...) {
        // No half-connected company: the connection goes with the values that were not loaded.
        Control->Close();
        KorvexDB.Close();
        unbindQueries();
        throw;
    }
    trace(QStringLiteral("# 1#Successfully connected to project."));
    return true;
}

bool TPDM::CreateAlias(const QString &databaseFile)
{
    KorvexDB.Close();
    unbindQueries();

    const QStringList params = {
        QStringLiteral("DATABASE NAME="), QStringLiteral("ODBC DSN=RudazoVovadiZIR"), QStringLiteral("USER NAME="),
        QStringLiteral("PASSWORD="), QStringLiteral("OPEN MODE=READ/WRITE"), QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER="), QStringLiteral("SQLQRYMODE="), QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"), QStringLiteral("MAX ROWS=-1"), QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BATCH COUNT=200"), QStringLiteral("ENABLE SCHEMA CACHE=FALSE"), QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"), QStringLiteral("BLOBS TO CACHE=-1"), QStringLiteral("BLOB SIZE=-1"),
    };
    if (TraceOn()) {
        Trace(QStringLiteral("# 2#Database parameters"));
        for (const QString &p : params)
            if (p.left(8).toLower() != QLatin1String("password"))
                Trace(QStringLiteral("# 3#") + p);
        Trace(QStringLiteral("# 2#Creating session with Microsoft Access Driver (*.mdb)"));
    }

    try {
        // The file just resolved by the login; without one, the file the data source names now.
        QString file = databaseFile;
        if (file.isEmpty())
            file = ReadDataSourceFile();
        if (file.isEmpty() || !QFileInfo(file).isFile()) {
            ShowMessage(AliasCreationFailed);
            return false;
        }
        KorvexDB.SetTemplateFile(templateFileFor(file));
        KorvexDB.Open(file);
        return true;
    } catch (const std::exception &e) {
        // The cause (a busy or damaged database, a lock) follows the message on a line of its own.
        ShowMessage(AliasException + u'\n' + QString::fromUtf8(e.what()));
        KorvexDB.Close();
        return false;
    }
}

bool TPDM::OpenControl()
{
    // SQLite readers always see committed rows only, which is the read-committed isolation the module asks for.
    trace(QStringLiteral("# 2#Opening control table"));
    Control->SetSQL(QStringLiteral("SELECT * FROM control"));
    Control->Open();
    return true;
}

void TPDM::LoadSessionDefaults()
{
    trace(QStringLiteral("# 2#Setting defaults"));
    CurrentValues v = Current();
    v.TempIdCounter = 1;

    v.SiteNo = siteNumberOf(Control->FieldByName(QStringLiteral("siteno")).AsString());
    v.BaseCurrencyId = Control->FieldByName(QStringLiteral("basecurrencyid")).AsInteger();
    v.MainCurr.clear();
    v.SubCurr.clear();
    v.CurDecimal = 0;
    if (v.BaseCurrencyId > 0) {
        Qcurrency->SetSQL(QStringLiteral("select * from \"currency\" where currencyid = :currencyid"));
        Qcurrency->ParamByName(QStringLiteral("currencyid")).SetAsInteger(v.BaseCurrencyId);
        Qcurrency->Open();
        if (!Qcurrency->Eof()) {
            v.MainCurr = Qcurrency->FieldByName(QStringLiteral("maincurr")).AsString();
            v.SubCurr = Qcurrency->FieldByName(QStringLiteral("subcurr")).AsString();
            v.CurDecimal = int(Qcurrency->FieldByName(QStringLiteral("curdecimal")).AsInteger());
        }
        Qcurrency->Close();
    }

    // Dates travel as "dd/MM/yyyy" and numbers with "." in the whole program; nothing to set per connect.
    v.Millions = IsTFlag(Control->FieldByName(QStringLiteral("millions")).AsString());
    v.NewGen = Control->HasField(QStringLiteral("newgen")) && IsYesFlag(Control->FieldByName(QStringLiteral("newgen")).AsString());
    v.FinYrSt = Control->FieldByName(QStringLiteral("finyrst")).AsDate();
    v.FinYrEd = Control->FieldByName(QStringLiteral("finyred")).AsDate();
    v.AFinYrSt = Control->FieldByName(QStringLiteral("afinyrst")).AsDate();
    v.AFinYrEd = Control->FieldByName(QStringLiteral("afinyred")).AsDate();
    v.CompanyName = Control->FieldByName(QStringLiteral("companyname")).AsString();
    v.DbRep = Control->FieldByName(QStringLiteral("dbrep")).AsString();
    v.CrRep = Control->FieldByName(QStringLiteral("crrep")).AsString();

    // Everything was read: bind the connection's queries and publish the values together.
    m_boundConnectInfo = ConnectInfo;
    m_boundCreateConnect = CreateConnect;
    m_boundLockConnect = LockConnect;
    m_clockQuery = QDateTimeQry;
    if (!RecordLockQuery)
        RecordLockQuery = newQuery(this, QStringLiteral("RecordLockQuery"));
    RecordLockQuery->SetSQL(QStringLiteral("SELECT * FROM RECORDLOCKS"));
    SetCurrent(v);

    if (TraceOn()) {
        Trace(QStringLiteral("# 3#Site No = ") + QString::number(v.SiteNo));
        Trace(QStringLiteral("# 3#Millions = ") + (v.Millions ? QStringLiteral("-1") : QStringLiteral("0")));
        Trace(QStringLiteral("# 3#Finyrst = ") + dateText(v.FinYrSt));
        Trace(QStringLiteral("# 3#Finyred = ") + dateText(v.FinYrEd));
        Trace(QStringLiteral("# 3#DbRep = ") + v.DbRep);
        Trace(QStringLiteral("# 3#CrRep = ") + v.CrRep);
    }
}

void TPDM::RegisterSessionPrintFields(IPrintTemplateFiller &filler) const
{
    const CurrentValues &v = Current();
    const auto add = [&](const QString &name, const QString &value, const char *type, int width) {
        filler.AddField(1, name, false, 1, value, 0, width, QLatin1String(type));
    };
    add(QStringLiteral("UserName"), UserName, "c", 30);
    add(QStringLiteral("UserCategory"), UserCategory, "c", 50);
    add(QStringLiteral("UserDepartment"), UserDepartment, "c", 50);
    add(QStringLiteral("finyrst"), dateText(v.FinYrSt), "d", 12);
    add(QStringLiteral("finyred"), dateText(v.FinYrEd), "d", 12);
    add(QStringLiteral("dbrep"), v.DbRep, "c", 50);
    add(QStringLiteral("crrep"), v.CrRep, "c", 50);
    add(QStringLiteral("CompanyName"), v.CompanyName, "c", 50);
}

TQuery *TPDM::GetQuery(const QString &name, const QString &databaseName, QObject *owner)
{
    return TQuery::GetQuery(name, databaseName, owner);
}

QDateTime TPDM::ServerNow()
{
    if (!m_clockQuery)
        throw Exception(QStringLiteral("Date time dataset not assigned"));
    // A company on a server: the server's clock, in the whole seconds its now() answers.
    if (KorvexDB.IsServer()) {
        m_clockQuery->SetSQL(QStringLiteral("select now() as servertime"));
        m_clockQuery->Open();
        const QDateTime server = m_clockQuery->Fields(0).AsDateTime();
        m_clockQuery->Close();
        return server;
    }
    // On SQLite the server's clock is the workstation's: the program's Clock, read without a statement, in the
    // whole seconds the SQL now() answers.
    QDateTime at = Clock::now();
    at.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
    return at;
}
