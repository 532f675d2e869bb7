/*
 * Creates, edits, lists, switches and deletes companies, each kept in a database file under DATA
 * or in a database on a server. The template in BIN serves twice: it is copied to make a new
 * company, and its COMPANY table is the list of companies. TCompanyEditor and TCompanyDeleter need
 * Load before Save or Delete, since Load sets the root folder and the connection data these use.
 * Both move DBQ, the data source value shared with other programs, to the database at hand and
 * reset it afterwards. A creation that fails part way tries to remove the database it made.
 */
#include "foundation/uCompany.h"

#include "foundation/UPDM.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "platform/Clock.h"
#include "platform/CompanyFile.h"
#include "platform/CompanyLock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/ServerCompany.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

namespace {

const QString TemplateName = QStringLiteral("TARNSOURCE");
// A TQuery finds its connection by one of these names, so connections open at the same time need
// different ones: DB holds the company list while DeleteLogin signs in to the company to be
// deleted.
const QString ImpDBName = QStringLiteral("ImpDB");
const QString DeleteDBName = QStringLiteral("DB");
const QString DeleteLoginDBName = QStringLiteral("DeleteLogin");
const QString ListDBName = QStringLiteral("CompanyList");
const QString ServerAdminDBName = QStringLiteral("CompanyServerAdmin");
// The database of a server that every installation has, where databases are made and dropped.
const QString ServerAdminDatabase = QStringLiteral("postgres");
const QString IndiaCountry = QStringLiteral("INDIA");
const QString OtherCountry = QStringLiteral("Enter Country Name");

const QString MsgInvalidUser = QStringLiteral("Invalid Korvex User.");
const QString MsgCannotCreate = QStringLiteral("Unable to create company database.");
const QString MsgInUse = QStringLiteral("Selected company is currenctly connected.Unable to delete the selected company.");

void trace(const QString &line)
{
    if (TraceOn())
        Trace(QStringLiteral("# 2#") + line);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Puts DBQ back to the value it had when the scope began, whatever way the scope is left.
class DataSourceRestore
{
public:
    // Takes the value to put back instead of reading it, so the caller decides which moment
    // counts: Save passes what Load read.
    explicit DataSourceRestore(QString value) : m_value(std::move(value)) {}
    ~DataSourceRestore()
    {
        try {
            // An exception that left a destructor would end the program, so a failed write is only
            // traced.
            WriteDataSourceFile(m_value);
        } catch (const Exception &e) {
            trace(QStringLiteral("Data source not restored: ") + e.Message());
        }
    }
    DataSourceRestore(const DataSourceRestore &) = delete;
    DataSourceRestore &operator=(const DataSourceRestore &) = delete;

private:
    QString m_value;
};

// Removes a database file this run made, with its companions and its lock file. Never fails.
void removeMadeFile(const QString &file)
{
    try {
        TDatabase::DeleteDatabaseFile(file);
    } catch (const Exception &e) {
        trace(QStringLiteral("Unable to remove %1: %2").arg(file, e.Message()));
    }
    QFile::remove(CompanyLock::LockFileFor(file));
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("T") : QStringLiteral("F");
}

QVariant dateOrNull(const QDate &d)
{
    // An invalid date becomes a null value, so the column is emptied instead of receiving a date
    // that does not exist.
    return d.isValid() ? QVariant(d) : QVariant();
}

// MAINCURR of the currency with that id on the connection, "" when there is none.
QString currencyName(const QString &databaseName, const QVariant &id)
{
    if (id.isNull() || id.toString().trimmed().isEmpty())
        return QString();
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("SELECT MAINCURR FROM [CURRENCY] WHERE CURRENCYID=:id"));
    q.ParamByName(QStringLiteral("id")).SetValue(id);
    q.Open();
    return q.Eof() ? QString() : q.FieldByName(QStringLiteral("MAINCURR")).AsString();
}

QString periodText(TField start, TField end)
{
    // Each side may be missing on its own: without an end the text stops after the dash, and with
    // neither it is just the dash between its blanks.
    auto text = [](TField f) {
        if (f.IsNull() || f.AsString().trimmed().isEmpty())
            return QString();
        return f.AsDate().toString(ShortDateFormat);   // a text that is no date raises
    };
    return text(start) + QStringLiteral(" - ") + text(end);
}

QString reasonOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// A database name the server takes unquoted, as the statements that make and drop it write it.
bool isServerDatabaseName(const QString &name)
{
    // One to 63 characters, the longest name PostgreSQL keeps by default, and lower case only,
    // since the server folds unquoted names to lower case: "sales_1" passes, "1sales" and "Sales"
    // do not. The name becomes part of the statement text, where no parameter can stand for it, so
    // the check has to come before such a statement.
    static const QRegularExpression re(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

// Runs a statement of the server's own (one that no transaction may hold) on its administration database.
void administer(const TDatabase::ServerSource &company, const QString &sql)
{
    TDatabase::ServerSource admin = company;
    // Only the database is exchanged; host, port and user stay those of the company. PostgreSQL
    // cannot drop the database a session is connected to, so the statement has to run from another
    // one.
    admin.database = ServerAdminDatabase;
    TDatabase db(ServerAdminDBName);
    db.OpenServer(admin);
    db.ExecSQL(sql);
}

void dropMadeDatabase(const TDatabase::ServerSource &company)
{
    try {
        // FORCE ends sessions still open on the database, which would otherwise block the drop.
        // The callers use this only on a database that createServerDatabase has just made, and a
        // failure is traced so that their own error still gets through.
        administer(company, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(company.database));
    } catch (const std::exception &e) {
        trace(QStringLiteral("Database %1 not dropped: %2").arg(company.database, reasonOf(e)));
    }
}

void createServerDatabase(const TDatabase::ServerSource &company)
{
    if (!isServerDatabaseName(company.database))
        throw Exception(QStringLiteral("Invalid Database Name."));
    try {
        // template0 accepts an encoding that differs from the server's default, which template1
        // may refuse. CREATE DATABASE fails when the name is taken, so an existing database is not
        // overwritten and the caller learns of it by the exception.
        administer(company, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(company.database));
    } catch (const std::exception &e) {
        throw Exception(MsgCannotCreate + u'\n' + reasonOf(e));
    }
}

// The password file as it was, put back when a creation that changed it fails.
class PasswordFileRestore
{
public:
    explicit PasswordFileRestore(const QString &folder)
        : m_path(IniFile::resolveFileName(folder, QString::fromLatin1(PasswordFileName)))
    {
        // The bytes are taken when the object is made, so it has to stand before the call that may
        // write the password file. A file that was not there is removed again by Restore.
        QFile f(m_path);
        m_existed = f.open(QIODevice::ReadOnly);
        if (m_existed)
            m_bytes = f.readAll();
    }
    void Restore() const
    {
        if (!m_existed) {
            QFile::remove(m_path);
            return;
        }
        QSaveFile f(m_path);   // keeps the owner-only permissions of the file it replaces
        if (f.open(QIODevice::WriteOnly)) {
            f.write(m_bytes);
            f.commit();
        }
    }

private:
    QString m_path;
    bool m_existed = false;
    QByteArray m_bytes;
};

} // namespace

// ---- Installation paths ---------------------------------------------------------------------------------------

QString InstallRootOf(const QString &databaseFile)
{
    // The positions of the separators cut the path into folders. In "C:\App\DATA\ONE.DB" they are
    // 2, 6 and 11; the folder ending at 11 starts at 7 and is DATA, so the result is left(7),
    // "C:\App\", with its closing separator. The part after the last separator is not looked at,
    // so a file named DATA does not count.
    QList<qsizetype> separators;
    for (qsizetype i = 0; i < databaseFile.size(); ++i)
        if (databaseFile[i] == u'/' || databaseFile[i] == u'\\')
            separators.append(i);
    // Folder components only: each one ends at a separator.
    auto lastComponent = [&](QLatin1String name) -> qsizetype {
        // Runs from the end, so the innermost folder of that name wins when the path holds
        // several.
        for (qsizetype k = separators.size() - 1; k >= 0; --k) {
            const qsizetype start = k == 0 ? 0 : separators[k - 1] + 1;
            if (QStringView(databaseFile).mid(start, separators[k] - start).compare(name, Qt::CaseInsensitive) == 0)
                return start;
        }
        return -1;
    };
    qsizetype cut = lastComponent(QLatin1String("DATA"));
    // BIN is tried only when no folder is called DATA, even if a BIN stands further right. With
    // neither, the root is empty.
    if (cut < 0)
        cut = lastComponent(QLatin1String("BIN"));
    return cut < 0 ? QString() : databaseFile.left(cut);
}

QString GetInstallRoot()
{
    return InstallRootOf(ReadDataSourceFile());
}

static QString rootFolder(const QString &root)
{
    QString r = root;
    // Stored paths may carry backslashes, which Qt takes as separators only on Windows, so they
    // are turned into the slash it uses on each platform.
    r.replace(u'\\', u'/');
    return r;
}

QString CompanyFilePath(const QString &root, const QString &id)
{
    // The identifier becomes a file name, so it is checked before the path is built. Callers with
    // unchecked text have to expect the exception or test IsCompanyId first, as CompanyFileExists
    // does.
    if (!IsCompanyId(id))
        throw Exception(QStringLiteral("\"%1\" is not a valid company identifier.").arg(id));
    const QString data = IniFile::resolveFileName(rootFolder(root), QStringLiteral("DATA"));
    return IniFile::resolveFileName(data, id + QString::fromLatin1(CompanyFileExtension));
}

QString TemplateFilePath(const QString &root)
{
    const QString bin = IniFile::resolveFileName(rootFolder(root), QStringLiteral("BIN"));
    return IniFile::resolveFileName(bin, TemplateName + QString::fromLatin1(CompanyFileExtension));
}

bool CompanyFileExists(const QString &id)
{
    return IsCompanyId(id) && QFileInfo::exists(CompanyFilePath(GetInstallRoot(), id));
}

bool CompanyExists(const QString &id)
{
    return CompanyFileExists(id) || ReadServerDataSource(id).Found;
}

TDatabase::ServerSource ServerSourceOf(const TCompanyValues &v)
{
    TDatabase::ServerSource src;
    src.host = v.Host.trimmed();
    // Text that is no number gives port 0, which CheckCompanyValues refuses. An empty database
    // name falls back to the company identifier, and both are put in lower case: company "ABC1"
    // gets "abc1". The password keeps its blanks, as they may belong to it.
    src.port = v.Port.trimmed().toInt();
    src.database = v.Database.trimmed().isEmpty() ? v.CompanyId.trimmed().toLower() : v.Database.trimmed().toLower();
    src.user = v.User.trimmed();
    src.password = v.Password;
    return src;
}

// ---- Periods --------------------------------------------------------------------------------------------------

QDate MonthEndAfter(int n, const QDate &date)
{
    // Steps from the first of the month, because addMonths would shorten a day the target month
    // lacks. For 11 months after 1 April 2024 it reaches 1 March 2025, and the answer is 31 March
    // 2025.
    const QDate first = QDate(date.year(), date.month(), 1).addMonths(n);
    return QDate(first.year(), first.month(), first.daysInMonth());
}

// The last day of a year that begins on dualStart: 1 January 2024 goes to 1 January 2025 and back
// one day to 31 December 2024.
QDate DualYearEnd(const QDate &dualStart)
{
    // QDate::addYears moves 29 February to 28 February in a year without it.
    return dualStart.addYears(1).addDays(-1);
}

bool IsPeriodValid(const QDate &start, const QDate &end)
{
    return end > start;
}

bool IsDualPeriodValid(const QDate &s, const QDate &e, const QDate &ds, const QDate &de)
{
    // Valid when the dual year starts inside the financial year, or starts before it and ends
    // inside it. The defaults for 2024 take the second way: 1 January lies before 1 April 2024,
    // and 31 December 2024 lies between that and 31 March 2025. In the first way the dual end is
    // not looked at.
    return (s <= ds && ds < e) || (ds < s && s < de && de < e);
}

TDefaultPeriods SetDefaultPeriods(int year)
{
    TDefaultPeriods p;
    p.FinYrStart = QDate(year, 4, 1);
    p.FinYrEnd = MonthEndAfter(11, p.FinYrStart);
    p.DualFinYrStart = QDate(year, 1, 1);
    p.DualFinYrEnd = DualYearEnd(p.DualFinYrStart);
    return p;
}

// ---- Checks ---------------------------------------------------------------------------------------------------

bool IsCompanyIdValid(const QString &text)
{
    return IsCompanyId(text.trimmed());
}

QString QtDateFormat(const QString &format)
{
    // In Qt formats "M" is the month and "m" the minute, so either case of m becomes "M", while d
    // and y go to lower case: "DD/mm/YYYY" becomes "dd/MM/yyyy". Other letters are quoted, which
    // makes Qt take them as plain text.
    QString out;
    for (QChar c : format) {
        const QChar l = c.toLower();
        if (l == u'm')
            out += u'M';
        else if (l == u'd' || l == u'y')
            out += l;
        else if (c.isLetter())
            out += QStringLiteral("'") + c + QStringLiteral("'");
        else
            out += c;
    }
    return out;
}

bool IsDateFormatValid(const QString &format)
{
    if (format.trimmed().isEmpty())
        return false;
    // Read back in the format itself, which must give today again (a two-digit year its last two digits): a
    // format without leading zeros ("d/m/yyyy") is as valid on the 5th as on the 15th, one without a day, a
    // month or a year is not.
    const QString qtFormat = QtDateFormat(format.trimmed());
    const QDate today = Clock::today();
    const QDate back = QDate::fromString(today.toString(qtFormat), qtFormat);
    // Qt puts a two-digit year in the 1900s by default, so "dd/mm/yy" reads 2024 back as 1924;
    // only the remainders by 100, here 24 and 24, are compared.
    return back.isValid() && back.day() == today.day() && back.month() == today.month()
        && back.year() % 100 == today.year() % 100;
}

TCompanyRefusal CheckCompanyValues(const TCompanyValues &v)
{
    // The first rule that fails decides the answer, so one refusal is reported at a time. The
    // second text names the input it belongs to and is empty for the financial period; an empty
    // refusal at the end means the values passed.
    if (!IsCompanyIdValid(v.CompanyId))
        return {QStringLiteral("Invalid CompanyID.First character should not be numeric."), QStringLiteral("edtCompanyID")};
    if (!IsDateFormatValid(v.DateFormat))
        return {QStringLiteral("Invalid Date Format."), QStringLiteral("edtDateFormat")};
    if (v.DebitRep.trimmed().isEmpty())
        return {QStringLiteral("Invalid Debit Representation."), QStringLiteral("edtDebitRepresentation")};
    if (v.CreditRep.trimmed().isEmpty())
        return {QStringLiteral("Invalid Credit Representation."), QStringLiteral("edtCreditRepresentation")};
    if (v.BaseCurrency1.isEmpty())
        return {QStringLiteral("Please select Basecurrency1."), QStringLiteral("cmbBaseCurrency1")};
    if (!IsPeriodValid(v.FinYrStart, v.FinYrEnd))
        return {QStringLiteral("Invalid Financial period."), QString()};
    if (v.DualFinYear && !IsDualPeriodValid(v.FinYrStart, v.FinYrEnd, v.DualFinYrStart, v.DualFinYrEnd))
        return {QStringLiteral("Invalid Dual Financial period."), QStringLiteral("dtpDualFinYrStart")};
    if (v.OnServer) {
        // The rules look at the values as the connection will use them, trimmed and in lower case,
        // so "Sales" passes as "sales", and an empty database name is judged by the identifier
        // that replaces it.
        const TDatabase::ServerSource src = ServerSourceOf(v);
        if (src.host.isEmpty())
            return {QStringLiteral("Invalid Server Host."), QStringLiteral("edtServerHost")};
        if (src.port <= 0 || src.port > 65535)
            return {QStringLiteral("Invalid Server Port."), QStringLiteral("edtServerPort")};
        if (!isServerDatabaseName(src.database))
            return {QStringLiteral("Invalid Database Name."), QStringLiteral("edtServerDatabase")};
        if (src.user.isEmpty())
            return {QStringLiteral("Invalid Server User."), QStringLiteral("edtServerUser")};
    }
    return {};
}

TCompanyHooks &CompanyHooks()
{
    // One set of hooks for the whole program, made at the first call. It is handed out by
    // reference, so what the program puts in is seen by later callers; a hook may be unset, and
    // each use here tests for that.
    static TCompanyHooks hooks;
    return hooks;
}

// ---- Creation and editing -------------------------------------------------------------------------------------

TCompanyEditor::TCompanyEditor(int mode, Variant variant)
    : m_mode(mode), m_variant(variant), m_db(std::make_unique<TDatabase>(ImpDBName))
{
}

TCompanyEditor::~TCompanyEditor() = default;

bool TCompanyEditor::reconnect(const QString &file)
{
    // ImpDB is one connection that moves between the company and the template, so the former
    // database is let go first. On failure the message has been shown here, and the caller only
    // has to stop.
    m_db->Close();
    try {
        m_db->Open(file);
        return true;
    } catch (const EDatabaseError &e) {
        trace(QStringLiteral("ImpDB not connected to %1: %2").arg(file, e.Message()));
        ShowMessage(MsgInvalidUser);
        return false;
    }
}

bool TCompanyEditor::reconnectCompany()
{
    if (!m_companyOnServer)
        return reconnect(m_companyFile);
    m_db->Close();
    try {
        m_db->OpenServer(m_companyServer);
        return true;
    } catch (const std::exception &e) {
        ShowMessage(MsgInvalidUser + u'\n' + reasonOf(e));
        return false;
    }
}

bool TCompanyEditor::Load()
{
    // Kept until Save, which puts DBQ back to this value however it ends.
    m_savedDataSourceFile = ReadDataSourceFile();
    // The company the runtime is signed in to is the file its open connection holds; DBQ may name another one
    // by now (another program writes it before each of its connects).
    m_companyFile = m_savedDataSourceFile;
    m_companyOnServer = false;
    TPDM *pdm = TPDM::Instance();
    if (pdm && pdm->KorvexDB.Connected() && pdm->KorvexDB.IsServer()) {
        // A company on a server: the installation is the one of the program's folder.
        const ServerDataSource server = ReadServerDataSource(pdm->ProjectName);
        // The open connection tells only that the company is on a server; how to reach it comes
        // from the stored data source of that project. Without a usable one there is nothing to
        // edit, and Load stops.
        if (!server.Found || !server.Error.isEmpty()) {
            ShowMessage(server.Error.isEmpty() ? MsgInvalidUser : server.Error);
            return false;
        }
        m_companyOnServer = true;
        m_companyServer = server.Source;
        m_companyFile.clear();
        QString folder = KorvexIniFolder();
        // InstallRootOf counts a folder only when a separator follows it, so "C:/App/BIN" needs
        // the closing slash to be cut to "C:/App/".
        if (!folder.endsWith(u'/'))
            folder += u'/';
        m_root = InstallRootOf(folder);
    } else {
        if (pdm && pdm->KorvexDB.Connected())
            m_companyFile = pdm->KorvexDB.FilePath();
        m_root = InstallRootOf(m_companyFile);
    }
    if (!reconnectCompany())
        return false;

    TQuery q(nullptr, ImpDBName);
    q.SetSQL(QStringLiteral("SELECT CURRENCYID,MAINCURR FROM [CURRENCY] ORDER BY CURRENCYID"));
    q.Open();
    m_currencies.clear();
    for (; !q.Eof(); q.Next())
        m_currencies.append(q.FieldByName(QStringLiteral("MAINCURR")).AsString());
    q.Close();

    const bool runtime = m_variant == Variant::Runtime;
    if (runtime) {
        q.SetSQL(QStringLiteral("SELECT DISTINCT COUNTRY FROM PRODCONTROL"));
        q.Open();
        // Code 1 is India; another code or an empty table gives the other text. An update uses
        // this value, while a creation asks the new database through readCountry.
        m_country = !q.Eof() && q.FieldByName(QStringLiteral("country")).AsInteger() == 1 ? IndiaCountry : OtherCountry;
        q.Close();
    }

    // Starts from blank values, so a second Load keeps nothing of the first.
    m_initial = TCompanyValues();
    m_initial.DateFormat = runtime ? ShortDateFormat : QStringLiteral("dd/mm/yyyy");
    m_initial.DebitRep = QStringLiteral("Db");
    m_initial.CreditRep = QStringLiteral("Cr");
    if (runtime && !m_currencies.isEmpty())
        m_initial.BaseCurrency1 = m_currencies.first();
    // Mode 1 takes the stored values over the defaults; another mode proposes periods from the
    // current year, for instance 1 April 2024 to 31 March 2025 during 2024.
    if (m_mode == 1) {
        loadCompanyValues();
    } else {
        const TDefaultPeriods p = SetDefaultPeriods(Clock::today().year());
        m_initial.FinYrStart = p.FinYrStart;
        m_initial.FinYrEnd = p.FinYrEnd;
        m_initial.DualFinYrStart = p.DualFinYrStart;
        m_initial.DualFinYrEnd = p.DualFinYrEnd;
    }
    return true;
}

void TCompanyEditor::loadCompanyValues()
{
    TQuery q(nullptr, ImpDBName);
    q.SetSQL(QStringLiteral("SELECT * FROM CONTROL"));
    q.Open();
    // Without a CONTROL row the defaults set by Load remain.
    if (q.Eof())
        return;
    TCompanyValues &v = m_initial;
    auto s = [&](const char *name) { return q.FieldByName(QLatin1String(name)).AsString(); };
    auto date = [&](const char *name, QDate &to) {
        // An invalid date leaves the target as it was, and the answer tells whether there was one;
        // that answer sets the two Checked flags.
        const QDate d = q.FieldByName(QLatin1String(name)).AsDate();
        if (d.isValid())
            to = d;
        return d.isValid();
    };
    v.CompanyId = s("COMPANYID");
    v.CompanyName = s("COMPANYNAME");
    date("FINYRST", v.FinYrStart);
    date("FINYRED", v.FinYrEnd);
    date("DUALFINYRST", v.DualFinYrStart);
    date("DUALFINYRED", v.DualFinYrEnd);
    v.SSTDateChecked = date("STATEDATE", v.SSTDate);
    v.CSTDateChecked = date("CENTRALDATE", v.CSTDate);
    // The currencies are looked up in the company's own list, the one the boxes were filled from.
    v.BaseCurrency1 = currencyName(ImpDBName, q.FieldByName(QStringLiteral("BASECURRENCYID")).Value());
    v.BaseCurrency2 = currencyName(ImpDBName, q.FieldByName(QStringLiteral("BASECURRENCYID2")).Value());
    // From here on the stored text replaces the default even when it is empty, unlike the dates
    // above.
    v.DateFormat = s("DATEFORMAT");
    v.DebitRep = s("DBREP");
    v.CreditRep = s("CRREP");
    v.Address1 = s("ADDRESS1");
    v.Address2 = s("ADDRESS2");
    v.City = s("CITY");
    v.State = s("STATE");
    v.PhoneNo = s("PHONE1");
    v.FaxNo = s("FAX1");
    v.DBankName = s("DBANKNAME");
    v.Country = s("COUNTRY");
    v.EmailID = s("EMAIL");
    v.WebSite = s("WEBSITE");
    v.SSTNo = s("STATETAXNO");
    v.CSTNo = s("CENTRALTAXNO");
    v.PanNo = s("PANNO");
    v.ExciseNo = s("EXCISENO");
    v.PFNo = s("PFNO");
    v.ESINo = s("ESINO");
    v.PTaxNo = s("PTAXNO");
    v.DualFinYear = IsTFlag(s("DUALFINYEAR"));
    v.ESIApplicable = IsTFlag(s("ESIAPPLICABLE"));
    v.PFApplicable = IsTFlag(s("PFAPPLICABLE"));
    v.PTaxApplicable = IsTFlag(s("PTAXAPPLICABLE"));
}

QString TCompanyEditor::readCountry()
{
    TQuery q(nullptr, ImpDBName);
    q.SetSQL(QStringLiteral("select distinct country from prodcontrol"));
    q.Open();
    // DISTINCT folds the rows to their different codes, so there may be many rows but only one
    // code; none or several raise. Both creations call this outside the block that guards
    // writeDefaults, so the error takes the general way out: the new database is removed and Save
    // shows the text.
    if (q.RecordCount() != 1)
        throw Exception(QStringLiteral("Invalid values"));
    return q.FieldByName(QStringLiteral("country")).AsInteger() == 1 ? IndiaCountry : OtherCountry;
}

void TCompanyEditor::writeDefaults(const TCompanyValues &v, const QString &country)
{
    const bool india = country == IndiaCountry;
    // One transaction covers CONTROL, CURRENCY, crate and MASTER, and the commit is the last step,
    // so the defaults count only when every statement has gone through.
    TransactionGuard tx(*m_db);

    TQuery q(nullptr, ImpDBName);
    q.SetSQL(QStringLiteral("SELECT * FROM CONTROL"));
    q.Open();
    if (q.Eof())
        throw EDatabaseError(QStringLiteral("The company has no CONTROL row"));
    q.Edit();
    // Writes to the current row of q, whatever statement q holds at the time, so the same helper
    // serves the three tables below; each use needs Edit before and Post after.
    auto set = [&](const char *name, const QVariant &value) { q.FieldByName(QLatin1String(name)).SetValue(value); };
    set("companyname", v.CompanyName);
    set("companyid", v.CompanyId.trimmed());
    set("finyrst", v.FinYrStart);
    set("afinyrst", v.FinYrStart);
    set("finyred", v.FinYrEnd);
    set("afinyred", v.FinYrEnd);
    set("dateformat", v.DateFormat);
    set("basecurrencyid", 1);
    set("siteno", 1);
    set("controlid", 1);
    set("yearendvchid", 0);
    set("dbrep", v.DebitRep);
    set("crrep", v.CreditRep);
    set("millions", india ? QStringLiteral("F") : QStringLiteral("T"));
    set("countryh", country);
    q.Post();
    q.Close();

    q.SetSQL(QStringLiteral("SELECT * FROM \"CURRENCY\""));
    q.Open();
    // Only a list of exactly one currency is filled with the country's names. With none or several
    // the table stays as it is, so an update does not rename currencies in a longer list.
    if (q.RecordCount() == 1) {
        q.Edit();
        set("curdecimal", 2);
        set("currid", 1);
        set("siteno", 1);
        set("controlid", 1);
        set("Country", country);
        set("maincurr", india ? QStringLiteral("Rupees") : QStringLiteral("Dollar"));
        set("subcurr", india ? QStringLiteral("Paise") : QStringLiteral("Cent"));
        set("currep", india ? QStringLiteral("Lakhs") : QStringLiteral("Millions"));
        set("symbol", india ? QStringLiteral("Rs.") : QStringLiteral("$"));
        set("subsymbol", india ? QStringLiteral("Ps.") : QStringLiteral("c"));
        q.Post();
    }
    q.Close();

    q.SetSQL(QStringLiteral("select * from crate"));
    q.Open();
    // The same rule for the exchange rates: a single row becomes the base currency at rate 1 from
    // the first day of the year, several rows are left alone.
    if (q.RecordCount() == 1) {
        q.Edit();
        set("currid", 1);
        set("ratedt", v.FinYrStart);
        set("currencyid", 1);
        set("exrate", 1);
        set("Currname", india ? QStringLiteral("Rupees") : QStringLiteral("Dollar"));
        q.Post();
    }
    q.Close();

    // Every master row is dated the day before the financial year begins.
    q.SetSQL(QStringLiteral("UPDATE MASTER SET NATIVECURRENCY=1"));
    q.ExecSQL();
    q.SetSQL(QStringLiteral("UPDATE MASTER SET SLN=1"));
    q.ExecSQL();
    q.SetSQL(QStringLiteral("UPDATE MASTER SET MODIFIEDON=:D"));
    q.ParamByName(QStringLiteral("D")).SetAsDate(v.FinYrStart.addDays(-1));
    q.ExecSQL();
    // Has to follow the update of MODIFIEDON, from which it is worked out: with a year starting on
    // 1 April 2024 the rows are dated 31 March 2024 and MONTHNO becomes 202403. The other way
    // round it would hold the month of the former date.
    q.SetSQL(QStringLiteral("UPDATE MASTER SET MONTHNO=FORMAT(MODIFIEDON, 'YYYYMM')"));
    q.ExecSQL();

    tx.Commit();
}

void TCompanyEditor::writeDesignerControl(const TCompanyValues &v)
{
    TransactionGuard tx(*m_db);
    TQuery q(nullptr, ImpDBName);
    q.SetSQL(QStringLiteral("SELECT CURRENCYID FROM [CURRENCY] WHERE UCASE(MAINCURR)=:name"));
    q.ParamByName(QStringLiteral("name")).SetAsString(v.BaseCurrency1.toUpper());
    q.Open();
    // An unknown name is stored as 0 and raises nothing. The comparison ignores case because both
    // sides are put in upper case.
    const QVariant baseCurrency = q.Eof() ? QVariant(0) : q.FieldByName(QStringLiteral("CURRENCYID")).Value();
    q.Close();

    // The template's row is completed in place, so the settings the runtime needs (site, version) stay.
    q.SetSQL(QStringLiteral("SELECT * FROM CONTROL"));
    q.Open();
    // Append and Edit both leave a row open for the assignments below, and the one Post closes
    // either. A row made here needs its controlid set, an existing one keeps its own.
    if (q.Eof()) {
        q.Append();
        q.FieldByName(QStringLiteral("controlid")).SetValue(1);
    } else {
        q.Edit();
    }
    auto set = [&](const char *name, const QVariant &value) { q.FieldByName(QLatin1String(name)).SetValue(value); };
    set("CID", QStringLiteral("1"));
    set("COMPANYID", v.CompanyId.trimmed());
    set("COMPANYNAME", v.CompanyName);
    set("FINYRST", v.FinYrStart);
    set("FINYRED", v.FinYrEnd);
    set("STATEDATE", dateOrNull(v.SSTDate));
    set("CENTRALDATE", dateOrNull(v.CSTDate));
    set("AFINYRST", v.FinYrStart);
    set("AFINYRED", v.FinYrEnd);
    set("DUALFINYRST", dateOrNull(v.DualFinYrStart));
    set("DUALFINYRED", dateOrNull(v.DualFinYrEnd));
    set("BASECURRENCYID", baseCurrency);
    set("ADDRESS1", v.Address1);
    set("ADDRESS2", v.Address2);
    set("CITY", v.City);
    set("STATE", v.State);
    set("PHONE1", v.PhoneNo);
    set("FAX1", v.FaxNo);
    set("DBANKNAME", v.DBankName);
    set("COUNTRY", v.Country);
    set("EMAIL", v.EmailID);
    set("WEBSITE", v.WebSite);
    set("STATETAXNO", v.SSTNo);
    set("CENTRALTAXNO", v.CSTNo);
    set("PANNO", v.PanNo);
    set("EXCISENO", v.ExciseNo);
    set("PFNO", v.PFNo);
    set("ESINO", v.ESINo);
    set("PTAXNO", v.PTaxNo);
    set("DATEFORMAT", v.DateFormat);
    set("DBREP", v.DebitRep);
    set("CRREP", v.CreditRep);
    set("DUALFINYEAR", yesNo(v.DualFinYear));
    set("ESIAPPLICABLE", yesNo(v.ESIApplicable));
    set("PFAPPLICABLE", yesNo(v.PFApplicable));
    set("PTAXAPPLICABLE", yesNo(v.PTaxApplicable));
    q.Post();
    tx.Commit();
}

void TCompanyEditor::writeCompanyList(const TCompanyValues &v)
{
    const QString templateFile = TemplateFilePath(m_root);
    // DBQ follows the connection to the template, and Save puts it back. From here ImpDB is off
    // the company's database, so writing the list has to come after the work on the company
    // itself.
    WriteDataSourceFile(native(templateFile));
    if (!reconnect(templateFile))
        throw Exception(QStringLiteral("The company list was not written."));
    TransactionGuard tx(*m_db);
    TQuery q(nullptr, ImpDBName);
    // Deleting before inserting serves new and listed companies alike and leaves one row for the
    // identifier, whatever its case: saving "ABC1" also replaces a row "abc1". Both statements
    // share the transaction, so the committed list does not lack the company in between.
    q.SetSQL(QStringLiteral("DELETE FROM [COMPANY] WHERE UCase(COMPANYID)=:id"));
    q.ParamByName(QStringLiteral("id")).SetAsString(v.CompanyId.trimmed().toUpper());
    q.ExecSQL();
    q.SetSQL(QStringLiteral("INSERT INTO [COMPANY] (COMPANYID,COMPANYNAME,FINYRST,FINYRED) VALUES (:id,:name,:st,:ed)"));
    q.ParamByName(QStringLiteral("id")).SetAsString(v.CompanyId.trimmed());
    q.ParamByName(QStringLiteral("name")).SetAsString(v.CompanyName);
    q.ParamByName(QStringLiteral("st")).SetAsDate(v.FinYrStart);
    q.ParamByName(QStringLiteral("ed")).SetAsDate(v.FinYrEnd);
    q.ExecSQL();
    tx.Commit();
}

TCompanyEditor::Outcome TCompanyEditor::createOnServer(const TCompanyValues &v)
{
    const QString id = v.CompanyId.trimmed();
    // Looks for a file as well as a server data source, since both kinds of company share the
    // identifiers.
    if (CompanyExists(id)) {
        ShowMessage(QStringLiteral("Company already exists."));
        return Outcome::Failed;
    }
    const TDatabase::ServerSource src = ServerSourceOf(v);
    // The database is made outside any transaction (the server allows no other way); everything in it after
    // that, and the installation's files, go again with it when a later step fails.
    try {
        // Stands outside the block that calls undo: when this fails, for instance because the name
        // is taken, the database on the server is not this run's and must not be dropped.
        createServerDatabase(src);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return Outcome::Failed;
    }
    const QString folder = KorvexIniFolder();
    const PasswordFileRestore passwords(folder);
    bool sourceWritten = false;
    // Works backwards through what has been done. The own connection is closed first, then the
    // data source and the password file go back, and the database is dropped last; a failed
    // removal is only traced so that the remaining steps still run.
    auto undo = [&] {
        m_db->Close();
        if (sourceWritten) {
            try {
                RemoveServerDataSource(folder, id);
            } catch (const Exception &e) {
                trace(e.Message());
            }
            passwords.Restore();
        }
        dropMadeDatabase(src);
    };
    try {
        m_db->Close();
        m_db->OpenServer(src);
        CopyFileToServer(TemplateFilePath(m_root), *m_db);
        const QString country = readCountry();
        try {
            writeDefaults(v, country);
        } catch (const std::exception &e) {
            trace(QStringLiteral("Company defaults not written: ") + reasonOf(e));
            // This failure has a message of its own and returns at once, so undo is called here
            // and does not run a second time in the outer block.
            undo();
            ShowMessage(QStringLiteral("Unable To Save Control Details."));
            return Outcome::Failed;
        }
        m_db->Close();
        // Set before the write, not after it, so that a write that fails half way is undone too.
        sourceWritten = true;
        WriteServerDataSource(folder, id, src);
        writeCompanyList(v);
    } catch (const std::exception &e) {
        undo();
        throw Exception(MsgCannotCreate + u'\n' + reasonOf(e));
    }
    ShowMessage(QStringLiteral("Company created."));
    return Outcome::Saved;
}

TCompanyEditor::Outcome TCompanyEditor::create(const TCompanyValues &v)
{
    if (v.OnServer)
        return createOnServer(v);
    const QString id = v.CompanyId.trimmed();
    const QString file = CompanyFilePath(m_root, id);
    bool addToListOnly = false;
    // target is where the new database is built. It is the final name for a new identifier and a
    // temporary one in the same folder when an old file is to be replaced.
    QString target = file;
    CompanyLock inUse;
    if (QFileInfo::exists(file)) {
        // A second question follows only a No to the first. Yes to recreating builds a new file,
        // Yes to the list leaves the file alone, and two refusals end with Abandoned and nothing
        // changed.
        if (MessageDlg(QStringLiteral("Company already exists.Do You like to drop and recreate?"), TMsgDlgType::mtConfirmation,
                       mbYes | mbNo) == mrYes) {
            // Never under a connection: the same probe as a deletion, held until the old file is replaced.
            if (!inUse.TryLock(file, CompanyLock::Mode::Exclusive)) {
                ShowMessage(MsgInUse);
                return Outcome::Failed;
            }
            // The new database is built beside the old one, which it replaces only once its defaults are written.
            target = QFileInfo(file).absolutePath() + QStringLiteral("/.new-") + QUuid::createUuid().toString(QUuid::Id128)
                     + QString::fromLatin1(CompanyFileExtension);
        } else if (MessageDlg(QStringLiteral("Do you want to add the existing Company to the list?"), TMsgDlgType::mtConfirmation,
                              mbYes | mbNo) == mrYes) {
            addToListOnly = true;
        } else {
            return Outcome::Abandoned;
        }
    }

    if (addToListOnly) {
        writeCompanyList(v);
        ShowMessage(QStringLiteral("Company Added To List."));
        return Outcome::AddedToList;
    }

    try {
        TDatabase::CopyDatabaseFile(TemplateFilePath(m_root), target);
    } catch (const Exception &e) {
        trace(QStringLiteral("Template not copied to %1: %2").arg(target, e.Message()));
        ShowMessage(MsgCannotCreate);
        return Outcome::Failed;
    }

    try {
        // DBQ already names the final file although the connection opens target, so the temporary
        // name does not get into the shared data source.
        WriteDataSourceFile(native(file));
        if (!reconnect(target)) {
            removeMadeFile(target);
            return Outcome::Failed;
        }
        // Only the runtime's defaults depend on the country, so the designer does without reading
        // it.
        const QString country = m_variant == Variant::Runtime ? readCountry() : QString();
        try {
            if (m_variant == Variant::Runtime)
                writeDefaults(v, country);
            else
                writeDesignerControl(v);
        } catch (const Exception &e) {
            trace(QStringLiteral("Company defaults not written: ") + e.Message());
            // The connection has to let go of the file before it can be removed, as Windows
            // generally refuses to delete an open file.
            m_db->Close();
            removeMadeFile(target);
            ShowMessage(QStringLiteral("Unable To Save Control Details."));
            return Outcome::Failed;
        }
        m_db->Close();
        writeCompanyList(v);
        // Comes after the defaults and the list are written and ImpDB has moved to the template,
        // so that target is closed when it is renamed. The lock file of the temporary name goes
        // first, as nothing uses that name afterwards.
        if (target != file) {
            QFile::remove(CompanyLock::LockFileFor(target));
            TDatabase::DeleteDatabaseFile(file);
            if (!QFile::rename(target, file))
                throw Exception(MsgCannotCreate);
        }
    } catch (...) {
        // Removes just the file this run has copied: where a company file existed, target has
        // another name than file. The exception goes on to Save, which shows it.
        m_db->Close();
        removeMadeFile(target);
        throw;
    }
    ShowMessage(QStringLiteral("Company created."));
    return Outcome::Saved;
}

TCompanyEditor::Outcome TCompanyEditor::update(const TCompanyValues &v)
{
    // A company on a server has no file, so m_companyFile is empty and DBQ is left alone.
    if (!m_companyOnServer)
        WriteDataSourceFile(native(m_companyFile));
    if (!reconnectCompany())
        return Outcome::Failed;
    try {
        // The country is the one Load read from PRODCONTROL; the edited values do not change it.
        writeDefaults(v, m_country);
    } catch (const Exception &e) {
        trace(QStringLiteral("Company defaults not written: ") + e.Message());
        ShowMessage(QStringLiteral("Unable to update Control table."));
        return Outcome::Failed;
    }
    // Renews the row in the list, as the name or the period may have changed.
    writeCompanyList(v);
    ShowMessage(QStringLiteral("Company Updated."));
    return Outcome::Saved;
}

TCompanyEditor::Outcome TCompanyEditor::Save(const TCompanyValues &v)
{
    // Needs a Load before it, which supplies the value to put back. Its destructor runs after the
    // connection has been closed below, on both the saved and the failed way.
    DataSourceRestore restore(m_savedDataSourceFile);
    Outcome outcome = Outcome::Failed;
    try {
        outcome = m_mode == 0 ? create(v) : update(v);
    } catch (const std::exception &e) {
        // The exceptions of create and update end here: the user sees the text and the caller gets
        // Failed.
        ShowMessage(reasonOf(e));
        outcome = Outcome::Failed;
    }
    m_db->Close();
    return outcome;
}

// ---- Selection and switching ----------------------------------------------------------------------------------

TCompanyList ListCompanies()
{
    const QString root = GetInstallRoot();
    const QString bin = IniFile::resolveFileName(rootFolder(root), QStringLiteral("BIN"));
    // Changes the current folder of the whole program, not only for this call; when it fails, the
    // list is read all the same.
    if (!QDir::setCurrent(bin))
        trace(QStringLiteral("Current folder not set to ") + bin);

    TDatabase db(ListDBName);
    db.Open(QFileInfo(TemplateFilePath(root)).absoluteFilePath());
    TQuery q(nullptr, ListDBName);
    q.SetSQL(QStringLiteral("SELECT * FROM COMPANY WHERE COMPANYID IS NOT NULL ORDER BY COMPANYID"));
    q.Open();
    TCompanyList list;
    // The column decides how SwitchCompany picks the name to sign in with, so its presence is kept
    // beside the rows.
    list.HasProjectId = q.HasField(QStringLiteral("projectid"));
    for (; !q.Eof(); q.Next()) {
        TCompanyRow row;
        row.CompanyId = q.FieldByName(QStringLiteral("CompanyID")).AsString();
        row.CompanyName = q.FieldByName(QStringLiteral("CompanyName")).AsString();
        row.Period = periodText(q.FieldByName(QStringLiteral("FinYrSt")), q.FieldByName(QStringLiteral("FinYrEd")));
        if (list.HasProjectId)
            row.ProjectId = q.FieldByName(QStringLiteral("projectid")).AsString();
        list.Rows.append(row);
    }
    return list;
}

int FindCompanyRow(const TCompanyList &list, const QString &text)
{
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty())
        return list.Rows.isEmpty() ? -1 : 0;
    // Compares only as many characters as were typed: with rows "AB1" and "ABC", "ab" finds row 0
    // and "abc" row 1. Text longer than an identifier does not match it. Empty text has taken the
    // first row above, and -1 tells that there is no match.
    for (int i = 0; i < list.Rows.size(); ++i)
        if (list.Rows[i].CompanyId.trimmed().left(t.size()).compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool SwitchCompany(const TCompanyList &list, int row)
{
    // Also takes in the -1 that FindCompanyRow gives for no match.
    if (row < 0 || row >= list.Rows.size())
        return false;
    const TCompanyRow &r = list.Rows[row];
    QString chosen = r.CompanyId.trimmed();
    if (list.HasProjectId) {
        // Written even when the chosen company turns out to be the one signed in, since the test
        // for that comes later.
        WriteIniValue(KorvexIniKey::LastCompany, r.CompanyId.trimmed());
        // Rows written without a project id sign in under their company identifier.
        if (!r.ProjectId.trimmed().isEmpty())
            chosen = r.ProjectId.trimmed();
    }
    const TCompanyHooks &hooks = CompanyHooks();
    const QString signedIn = hooks.SignedInProject ? hooks.SignedInProject() : QString();
    // Choosing the company already signed in counts as success without a new login; LastLogin and
    // the explorer stay as they are.
    if (chosen.toUpper() == signedIn.trimmed().toUpper())
        return true;

    WriteIniValue(KorvexIniKey::LastLogin, chosen);
    if (!hooks.SwitchLogin)
        throw Exception(QStringLiteral("No login is available to switch the company."));
    // Cancelled is answered with false, like an invalid row. Ending and SignedIn both give true,
    // but only after SignedIn is the explorer rebuilt.
    switch (hooks.SwitchLogin(chosen)) {
    case TCompanyLoginResult::Cancelled:
        return false;
    case TCompanyLoginResult::Ending:
        return true;
    case TCompanyLoginResult::SignedIn:
        break;
    }
    if (hooks.RebuildExplorer)
        hooks.RebuildExplorer();
    return true;
}

// ---- Deletion -------------------------------------------------------------------------------------------------

TCompanyDeleter::TCompanyDeleter() : m_db(std::make_unique<TDatabase>(DeleteDBName)) {}

TCompanyDeleter::~TCompanyDeleter() = default;

void TCompanyDeleter::pointDataSourceAtSignedIn()
{
    const QString signedIn = CompanyHooks().SignedInProject ? CompanyHooks().SignedInProject().trimmed() : QString();
    // With nobody signed in, or under a name that is no identifier, DBQ is left where it is. The
    // path is built on m_root, so Load must have set it.
    if (IsCompanyId(signedIn))
        WriteDataSourceFile(native(CompanyFilePath(m_root, signedIn)));
}

QStringList TCompanyDeleter::Load()
{
    m_root = GetInstallRoot();
    const QString templateFile = TemplateFilePath(m_root);
    WriteDataSourceFile(native(templateFile));
    QStringList ids;
    try {
        // Stays open after Load, because deleteCompany removes the row from the list through it.
        m_db->Open(templateFile);
        TQuery q(nullptr, DeleteDBName);
        q.SetSQL(QStringLiteral("SELECT * FROM [COMPANY] ORDER BY COMPANYID"));
        q.Open();
        for (; !q.Eof(); q.Next())
            ids.append(q.FieldByName(QStringLiteral("COMPANYID")).AsString());
    } catch (const EDatabaseError &e) {
        trace(QStringLiteral("Company list not read: ") + e.Message());
        ShowMessage(MsgInvalidUser);
    }
    // Reached after a database error as well, as that has been caught above, so DBQ does not stay
    // on the template while somebody is signed in.
    pointDataSourceAtSignedIn();
    return ids;
}

bool TCompanyDeleter::Delete(const QString &id)
{
    if (id.trimmed().isEmpty())
        return false;
    // A server data source goes before a file of the same identifier; when it is found but has an
    // error, nothing is deleted.
    const ServerDataSource server = ReadServerDataSource(id.trimmed());
    if (server.Found) {
        if (!server.Error.isEmpty()) {
            ShowMessage(server.Error);
            return false;
        }
        bool signedIn = false;
        {
            // The block ends the login connection before the deletion starts, as
            // RemoveServerDatabase counts the sessions on this database and would take it for a
            // user's.
            TDatabase login(DeleteLoginDBName);
            try {
                login.OpenServer(server.Source);
                const CurrentValuesRestore session;
                // Without a CheckLogin hook the answer is false, so this database is not deleted
                // unless a login check has passed.
                signedIn = CompanyHooks().CheckLogin && CompanyHooks().CheckLogin(id, DeleteLoginDBName);
            } catch (const std::exception &e) {
                ShowMessage(reasonOf(e));
                return false;
            }
        }
        if (!signedIn)
            return false;
        if (deleteCompany(id.trimmed(), [&] {
                // The data source goes only after the database; if the database stays, so do the
                // details needed to reach it and try again.
                if (!RemoveServerDatabase(server.Source))
                    return false;
                RemoveServerDataSource(KorvexIniFolder(), id.trimmed());
                return true;
            }))
            ShowMessage(QStringLiteral("Successfully deleted."));
        return true;
    }
    const QString file = CompanyFilePath(m_root, id.trimmed());
    // A company whose file is gone has nothing to sign in to: the check is skipped,
    // RemoveCompanyFile counts a missing file as removed, and after the confirmation only the row
    // in the list is left to delete.
    if (QFileInfo::exists(file)) {
        // The sign-in to the company runs on a connection of this dialog; the runtime's session is not touched.
        bool signedIn = false;
        {
            TDatabase login(DeleteLoginDBName);
            try {
                WriteDataSourceFile(native(file));
                login.Open(file);
                const CurrentValuesRestore session;
                signedIn = CompanyHooks().CheckLogin && CompanyHooks().CheckLogin(id, DeleteLoginDBName);
            } catch (const Exception &e) {
                // DBQ named the company's file during the login, so both the failed and the normal
                // way point it back before they go on.
                pointDataSourceAtSignedIn();
                ShowMessage(e.Message());
                return false;
            }
        }
        pointDataSourceAtSignedIn();
        if (!signedIn)
            return false;
    }
    if (deleteCompany(id.trimmed(), [&] { return RemoveCompanyFile(m_root, id.trimmed()); }))
        ShowMessage(QStringLiteral("Successfully deleted."));
    return true;
}

bool TCompanyDeleter::deleteCompany(const QString &id, const std::function<bool()> &removeDatabase)
{
    if (MessageDlg(QStringLiteral("Do you want to delete the Company %1?").arg(id), TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return false;
    // The second question comes up only when the removal has failed or was refused; with Yes the
    // row leaves the list although the database was not removed.
    if (!removeDatabase()
        && MessageDlg(QStringLiteral("Do you want to delete from the list?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return false;
    TQuery q(nullptr, DeleteDBName);
    q.SetSQL(QStringLiteral("DELETE FROM [COMPANY] WHERE UCASE(COMPANYID)=:id"));
    q.ParamByName(QStringLiteral("id")).SetAsString(id.toUpper());
    q.ExecSQL();
    return true;
}

bool RemoveCompanyFile(const QString &root, const QString &id)
{
    const QString file = CompanyFilePath(root, id);
    if (!QFileInfo::exists(file))
        return true;
    CompanyLock probe;
    // probe lives until the function ends, so the lock is held during the deletion too and not
    // just for the test.
    if (!probe.TryLock(file, CompanyLock::Mode::Exclusive)) {
        ShowMessage(MsgInUse);
        return false;
    }
    try {
        TDatabase::DeleteDatabaseFile(file);
    } catch (const Exception &e) {
        trace(e.Message());
        ShowMessage(QStringLiteral("Unable to delete the company database %1.").arg(native(file)));
        return false;
    }
    QFile::remove(CompanyLock::LockFileFor(file));
    return true;
}

bool RemoveServerDatabase(const TDatabase::ServerSource &source)
{
    // Checked here although the creation checks it too, because this name comes from a stored data
    // source and goes into the DROP statement as text.
    if (!isServerDatabaseName(source.database)) {
        ShowMessage(QStringLiteral("Invalid Database Name."));
        return false;
    }
    TDatabase::ServerSource admin = source;
    admin.database = ServerAdminDatabase;
    try {
        TDatabase db(ServerAdminDBName);
        db.OpenServer(admin);
        TQuery q(nullptr, ServerAdminDBName);
        q.SetSQL(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = :d AND pid <> pg_backend_pid()"));
        q.ParamByName(QStringLiteral("d")).SetAsString(source.database);
        q.Open();
        const bool inUse = q.Fields(0).AsInteger() > 0;
        q.Close();
        if (inUse) {
            ShowMessage(MsgInUse);
            return false;
        }
        // Without FORCE: a workstation that connected since the count keeps the database, and the server says so.
        db.ExecSQL(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(source.database));
    } catch (const std::exception &e) {
        // Errors of the connection, the count and the drop all end here, and the server's reason
        // tells them apart.
        ShowMessage(MsgInUse + u'\n' + reasonOf(e));
        return false;
    }
    return true;
}

bool CarryCompanyToServer(const QString &folder, const QString &id, const QString &file, const TDatabase::ServerSource &source)
{
    // An identifier that already has a server data source is left alone; false says that nothing
    // was done, while failures after this point raise.
    if (ReadServerDataSource(folder, id).Found)
        return false;
    // Outside the block below for the same reason as in createOnServer: a database this call did
    // not make must not be dropped.
    createServerDatabase(source);
    const PasswordFileRestore passwords(folder);
    try {
        {
            TDatabase db(QStringLiteral("CompanyToServer"));
            db.OpenServer(source);
            CopyFileToServer(file, db);
        }
        WriteServerDataSource(folder, id, source);
    } catch (const std::exception &e) {
        // Tried whether or not the data source had been written, so its own failure is only traced
        // and the steps after it still run. The password file is put back after the removal, which
        // may have touched it.
        try {
            RemoveServerDataSource(folder, id);
        } catch (const Exception &removing) {
            trace(removing.Message());
        }
        passwords.Restore();
        dropMadeDatabase(source);
        throw Exception(MsgCannotCreate + u'\n' + reasonOf(e));
    }
    return true;
}
