#include "foundation/DemoInstallation.h"

#include "foundation/CurrentValues.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "foundation/uReadRes.h"
#include "platform/Clock.h"
#include "platform/CompanyFile.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

namespace {

const QString SetupDb = QStringLiteral("DemoSetup");

QImage logo(int width, int height, const QColor &colour, const QString &text)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(height / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

} // namespace

QString RandomDemoPassword()
{
    static const QString chars = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
    QString password;
    for (int i = 0; i < 8; ++i)
        password += chars.at(QRandomGenerator::system()->bounded(int(chars.size())));
    return password;
}

namespace {

// A statement with its parameters bound in order.
void prepare(TQuery &q, const QString &sql, const QVariantList &values)
{
    q.SetSQL(sql);
    const QStringList names = q.ParamNames();
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        q.ParamByName(names.at(i)).SetValue(values.at(i));
}

void exec(const QString &databaseName, const QString &sql, const QVariantList &values = {})
{
    TQuery q(nullptr, databaseName);
    prepare(q, sql, values);
    q.ExecSQL();
}

bool exists(const QString &databaseName, const QString &sql, const QVariantList &values = {})
{
    TQuery q(nullptr, databaseName);
    prepare(q, sql, values);
    q.Open();
    return !q.Eof();
}

struct MenuRow
{
    int id;
    int parent;
    const char *caption;
    const char *nodeType;
    const char *optionType;
    const char *treeOrder;
};

// A few menu rows: the folders of the masters and reports, and the company functions. The documents' own rows
// are written with their definitions, by the step that makes them.
const MenuRow DemoMenu[] = {
    {1, 0, "Masters", "F", "", "A"},
    {4, 0, "Reports", "F", "", "B"},
    {5, 4, "Trial Balance", "Q", "query", "BA"},
    {7, 0, "Company", "F", "", "C"},
    {8, 7, "Select Company", "E", "company", "CA"},
    {9, 7, "Edit Company", "E", "company", "CB"},
    {10, 7, "Create Company", "E", "company", "CC"},
    {11, 7, "Delete Company", "E", "company", "CD"},
};

const QString CompanyMenu = QStringLiteral("KORVEXFUNCTIONS");
// The installation's template, which companies created from the running program start from.
const QString TemplateMenu = QStringLiteral("TARNSOURCE.KORVEXFUNCTIONS");
constexpr int CompanyFolderId = 7;

// The rows a company created from the template needs too: the company functions, to leave it again.
bool isCompanyRow(const MenuRow &row)
{
    return row.id == CompanyFolderId || row.parent == CompanyFolderId;
}

// A row is present by its id, or by a row of the same caption in its folder that a designer's save wrote in its
// place (an IView's own menu row stands for the demo's row of that caption).
bool hasMenuRow(const QString &databaseName, const QString &table, const MenuRow &row)
{
    return exists(databaseName,
                  QStringLiteral("SELECT KorvexFunctionsId FROM %1 WHERE KorvexFunctionsId = :id OR (ParentId = :parent "
                                 "AND Caption = :caption)").arg(table),
                  {row.id, row.parent, QString::fromLatin1(row.caption)});
}

// The date format company creation writes; Edit Company refuses to save a company without one.
const QString NoDateFormat = QStringLiteral("dateformat IS NULL OR Trim(dateformat) = ''");

// Whether the company lacks a demo menu row or its date format, or the template a company function row.
bool lacksOwnRows(const QString &databaseName)
{
    for (const MenuRow &row : DemoMenu)
        if (!hasMenuRow(databaseName, CompanyMenu, row) || (isCompanyRow(row) && !hasMenuRow(databaseName, TemplateMenu, row)))
            return true;
    return exists(databaseName, QStringLiteral("SELECT dateformat FROM CONTROL WHERE ") + NoDateFormat);
}

// The demo menu rows the company lacks (an installation made before a row was added gets it) and the company
// function rows the template lacks, and the date format.
void addOwnRows(const QString &databaseName)
{
    for (const MenuRow &row : DemoMenu) {
        for (const QString &table : {CompanyMenu, TemplateMenu}) {
            if ((table == TemplateMenu && !isCompanyRow(row)) || hasMenuRow(databaseName, table, row))
                continue;
            const QString order = QString::fromLatin1(row.treeOrder);
            exec(databaseName,
                 QStringLiteral("INSERT INTO %1 (KorvexFunctionsId, ParentId, Caption, NodeType, OptionType, "
                                "MenuItem, TreeOrder, CTreeOrder, Hidden, FROMLIBRARY) VALUES (:id, :parent, :caption, "
                                ":nodetype, :optiontype, 'T', :treeorder, :ctreeorder, 'F', 'F')").arg(table),
                 {row.id, row.parent, QString::fromLatin1(row.caption), QString::fromLatin1(row.nodeType),
                  QString::fromLatin1(row.optionType), order, order});
        }
    }
    exec(databaseName, QStringLiteral("UPDATE CONTROL SET dateformat = :f WHERE ") + NoDateFormat, {ShortDateFormat});
}

// Runs work on a data module of its own connected to the company file, made the instance while it works so that
// the connection number and record ids are this company's; the process's module and values are given back after.
void withDataModule(const QString &company, const QString &file, const std::function<void(TPDM &)> &work)
{
    const CurrentValues saved = Current();
    TPDM *before = TPDM::Instance();
    TPDM pdm(nullptr, QStringLiteral("DemoCompany"));
    TPDM::SetInstance(&pdm);
    struct Restore
    {
        TPDM *before;
        const CurrentValues &saved;
        ~Restore()
        {
            TPDM::SetInstance(before);
            SetCurrent(saved);
        }
    } restore{before, saved};
    if (!pdm.Connect(company, file))
        throw Exception(QStringLiteral("Cannot connect to %1").arg(file));
    work(pdm);
    pdm.KorvexDB.Close();
}

// The further step in a transaction of the module's connection, with a connection number claimed for its record
// ids; the number is given back after the commit, which writes its counter, or after the rollback.
QList<TDemoUser> inTransaction(TPDM &pdm, const DemoCompanyStep &step, int passwordIterations,
                               const std::function<void()> &ownRows)
{
    struct Release
    {
        ~Release() { ReleaseConnection(); }
    } release;
    TransactionGuard transaction(pdm.KorvexDB);
    if (ownRows)
        ownRows();
    QList<TDemoUser> users;
    if (step) {
        if (!RegisterConnection())
            throw Exception(QStringLiteral("No connection number in the company"));
        users = step.Complete(pdm.DatabaseName, passwordIterations);
    }
    transaction.Commit();
    return users;
}

// How to sign in, in a file only its owner can read: the top user of a company this run made, then the further
// users the run made (added after what the file holds when the company was there before).
void writeSignInFile(const TDemoInstallation &demo)
{
    QFile file(demo.SignInFile);
    const QIODevice::OpenMode mode = demo.Made ? QIODevice::Truncate : QIODevice::Append;
    if (!file.open(QIODevice::WriteOnly | mode | QIODevice::Text)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Exception(QStringLiteral("Cannot write %1").arg(demo.SignInFile));
    const QString line = QStringLiteral("Project: %1   User: %2   Password: %3\n");
    if (demo.Made)
        file.write(line.arg(demo.Company, demo.UserName, demo.Password).toUtf8());
    for (const TDemoUser &user : demo.Users)
        file.write(line.arg(demo.Company, user.Name, user.Password).toUtf8());
    if (!file.flush())
        throw Exception(QStringLiteral("Cannot write %1").arg(demo.SignInFile));
}

void fillCompany(const QDate &yearStart)
{
    exec(SetupDb, QStringLiteral("UPDATE CONTROL SET companyname = :name, companyid = :id, finyrst = :st, finyred = :ed, "
                        "afinyrst = :ast, afinyred = :aed"),
         {QStringLiteral("Demo Company"), QStringLiteral("DEMO"), yearStart, yearStart.addYears(1).addDays(-1), yearStart,
          yearStart.addYears(1).addDays(-1)});
}

// A new company is made on a copy of the template that becomes the company only when every step succeeded, so a
// failure leaves no company; its list row and the template's password come last, so a company that failed is
// not listed.
void makeCompany(TDemoInstallation &demo, const QString &binTemplate, const QDate &yearStart, const QString &password,
                 int passwordIterations, const DemoCompanyStep &completeCompany)
{
    demo.Password = password.isEmpty() ? RandomDemoPassword() : password;
    const QString hash = HashPassword(demo.Password, passwordIterations);
    const QString work = QFileInfo(demo.CompanyFile).absolutePath() + u'/' + demo.Company + QStringLiteral("-making")
                         + QString::fromLatin1(CompanyFileExtension);
    try {
        TDatabase::CopyDatabaseFile(binTemplate, work);
        {
            TDatabase db(SetupDb);
            db.SetTemplateFile(binTemplate);
            db.Open(work);
            TransactionGuard transaction(db);
            fillCompany(yearStart);
            exec(SetupDb, QStringLiteral("UPDATE KORVEXUSERS SET UserPassword = :pwd WHERE LCase(UserName) = 'korvex'"), {hash});
            addOwnRows(SetupDb);
            transaction.Commit();
        }
        if (completeCompany)
            withDataModule(demo.Company, work,
                           [&](TPDM &pdm) { demo.Users = inTransaction(pdm, completeCompany, passwordIterations, {}); });
        TDatabase::CopyDatabaseFile(work, demo.CompanyFile);
        TDatabase::DeleteDatabaseFile(work);
    } catch (...) {
        try {
            TDatabase::DeleteDatabaseFile(work);
        } catch (...) {
            // The failure that led here is the one reported.
        }
        throw;
    }

    TDatabase db(SetupDb);
    db.SetTemplateFile(binTemplate);
    db.Open(demo.CompanyFile);
    try {
        TransactionGuard transaction(db);
        exec(SetupDb, QStringLiteral("INSERT INTO TARNSOURCE.COMPANY (COMPANYID, COMPANYNAME, FINYRST, FINYRED) "
                                     "VALUES (:id, :name, :st, :ed)"),
             {demo.Company, QStringLiteral("Demo Company"), yearStart, yearStart.addYears(1).addDays(-1)});
        // Companies created in the demo start from its template: the same sign-in opens them.
        exec(SetupDb, QStringLiteral("UPDATE TARNSOURCE.KORVEXUSERS SET UserPassword = :pwd WHERE LCase(UserName) = 'korvex'"),
             {hash});
        transaction.Commit();
    } catch (...) {
        db.Close();
        TDatabase::DeleteDatabaseFile(demo.CompanyFile);
        throw;
    }
    db.Close();
    demo.Made = true;
    demo.Completed = true;
    writeSignInFile(demo);
}

} // namespace

TDemoInstallation MakeDemoInstallation(const QString &rootFolder, const QString &templateFile, const QString &password,
                                       int passwordIterations, const DemoCompanyStep &completeCompany)
{
    TDemoInstallation demo;
    demo.Root = QDir(rootFolder).absolutePath() + QLatin1Char('/');
    demo.Company = QStringLiteral("DEMO");
    demo.UserName = QStringLiteral("korvex");
    demo.SignInFile = demo.Root + QStringLiteral("demo-signin.txt");
    const QString bin = demo.Root + QStringLiteral("BIN/");
    const QString data = demo.Root + QStringLiteral("DATA/");
    if (!QDir().mkpath(bin) || !QDir().mkpath(data))
        throw Exception(QStringLiteral("Cannot make the folders BIN and DATA under %1").arg(demo.Root));

    const QString binTemplate = bin + QStringLiteral("TARNSOURCE") + QString::fromLatin1(CompanyFileExtension);
    if (!QFileInfo(binTemplate).isFile()) {
        TDatabase::CopyDatabaseFile(templateFile, binTemplate);
        TDatabase::UseRollbackJournal(binTemplate);
    }
    if (ReadIniValue(bin, QString::fromLatin1(KorvexIniKey::LastLogin)).isEmpty())
        WriteIniValue(bin, QString::fromLatin1(KorvexIniKey::LastLogin), demo.Company);
    // Kept once made: a running program may be reading it.
    if (!QFileInfo(bin + QStringLiteral("Korvex.Res")).isFile())
        WriteBrandingFile(bin + QStringLiteral("Korvex.Res"), QStringLiteral("Korvex"),
                          logo(96, 22, QColor(0x2a, 0x4d, 0x7a), QStringLiteral("Korvex")),
                          logo(360, 80, QColor(0x2a, 0x4d, 0x7a), QStringLiteral("Korvex")));

    demo.CompanyFile = data + demo.Company + QString::fromLatin1(CompanyFileExtension);
    // The financial year that holds today, from April to March.
    const QDate today = Clock::today();
    const QDate yearStart(today.month() >= 4 ? today.year() : today.year() - 1, 4, 1);

    if (QFileInfo(demo.CompanyFile).isFile()) {
        // The company is completed in place, in one transaction, as its only holder: a program that has it open
        // would go on writing to a file replaced under it, and would be in the way of the work.
        withDataModule(demo.Company, demo.CompanyFile, [&](TPDM &pdm) {
            if (!pdm.KorvexDB.HoldExclusively()) {
                demo.InUse = true;
                return;
            }
            const QString db = pdm.DatabaseName;
            if (!lacksOwnRows(db) && !(completeCompany && completeCompany.Lacks(db)))
                return;
            demo.Users = inTransaction(pdm, completeCompany, passwordIterations, [&] { addOwnRows(db); });
            demo.Completed = true;
        });
        if (!demo.Users.isEmpty())
            writeSignInFile(demo);
    } else {
        makeCompany(demo, binTemplate, yearStart, password, passwordIterations, completeCompany);
    }
    Registry::WriteString(QString::fromLatin1(KorvexMakerKey), QString::fromLatin1(ServerPathValue), QDir::toNativeSeparators(data));
    Registry::WriteString(QString::fromLatin1(DataSourceKey), QString::fromLatin1(DataSourceFileValue),
                          QDir::toNativeSeparators(demo.CompanyFile));
    return demo;
}
