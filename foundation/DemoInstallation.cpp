#include "foundation/DemoInstallation.h"

#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "foundation/uReadRes.h"
#include "platform/Clock.h"
#include "platform/CompanyFile.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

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

QString randomPassword()
{
    static const QString chars = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
    QString password;
    for (int i = 0; i < 8; ++i)
        password += chars.at(QRandomGenerator::system()->bounded(int(chars.size())));
    return password;
}

void exec(const QString &sql, const QVariantList &values = {})
{
    TQuery q(nullptr, SetupDb);
    q.SetSQL(sql);
    const QStringList names = q.ParamNames();
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        q.ParamByName(names.at(i)).SetValue(values.at(i));
    q.ExecSQL();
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
    {6, 4, "Day Book", "Q", "query", "BB"},
    {7, 0, "Company", "F", "", "C"},
    {8, 7, "Select Company", "E", "company", "CA"},
    {9, 7, "Edit Company", "E", "company", "CB"},
    {10, 7, "Create Company", "E", "company", "CC"},
    {11, 7, "Delete Company", "E", "company", "CD"},
};

// The demo menu rows the company lacks (an installation made before a row was added gets it).
void addMenuRows()
{
    for (const MenuRow &row : DemoMenu) {
        TQuery present(nullptr, SetupDb);
        present.SetSQL(QStringLiteral("SELECT KorvexFunctionsId FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = :id"));
        present.ParamByName(QStringLiteral("id")).SetAsInteger(row.id);
        present.Open();
        if (!present.Eof())
            continue;
        const QString order = QString::fromLatin1(row.treeOrder);
        exec(QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, OptionType, "
                            "MenuItem, TreeOrder, CTreeOrder, Hidden, FROMLIBRARY) VALUES (:id, :parent, :caption, "
                            ":nodetype, :optiontype, 'T', :treeorder, :ctreeorder, 'F', 'F')"),
             {row.id, row.parent, QString::fromLatin1(row.caption), QString::fromLatin1(row.nodeType),
              QString::fromLatin1(row.optionType), order, order});
    }
}

// How to sign in, in a file only its owner can read.
void writeSignInFile(const TDemoInstallation &demo)
{
    QFile file(demo.SignInFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Exception(QStringLiteral("Cannot write %1").arg(demo.SignInFile));
    file.write(QStringLiteral("Project: %1   User: %2   Password: %3\n").arg(demo.Company, demo.UserName, demo.Password).toUtf8());
    if (!file.flush())
        throw Exception(QStringLiteral("Cannot write %1").arg(demo.SignInFile));
}

void fillCompany(const QDate &yearStart)
{
    exec(QStringLiteral("UPDATE CONTROL SET companyname = :name, companyid = :id, finyrst = :st, finyred = :ed, "
                        "afinyrst = :ast, afinyred = :aed"),
         {QStringLiteral("Demo Company"), QStringLiteral("DEMO"), yearStart, yearStart.addYears(1).addDays(-1), yearStart,
          yearStart.addYears(1).addDays(-1)});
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
    const bool newCompany = !QFileInfo(demo.CompanyFile).isFile();
    QString hash;
    if (newCompany) {
        demo.Password = password.isEmpty() ? randomPassword() : password;
        hash = HashPassword(demo.Password, passwordIterations);
    }
    // With a further step the company is completed on a copy that replaces it only when every step succeeded, so
    // a failure leaves the company as it was (or, for a new one, not there).
    const QString work = completeCompany ? data + demo.Company + QStringLiteral("-making") + QString::fromLatin1(CompanyFileExtension)
                                         : demo.CompanyFile;
    auto dropWork = [&] {
        if (work == demo.CompanyFile && !newCompany)
            return;
        try {
            TDatabase::DeleteDatabaseFile(work);
        } catch (...) {
            // The failure that led here is the one reported.
        }
    };

    // The financial year that holds today, from April to March.
    const QDate today = Clock::today();
    const QDate yearStart(today.month() >= 4 ? today.year() : today.year() - 1, 4, 1);
    try {
        if (newCompany || work != demo.CompanyFile)
            TDatabase::CopyDatabaseFile(newCompany ? binTemplate : demo.CompanyFile, work);
        {
            TDatabase db(SetupDb);
            db.SetTemplateFile(binTemplate);
            db.Open(work);
            db.StartTransaction();
            try {
                if (newCompany) {
                    fillCompany(yearStart);
                    exec(QStringLiteral("UPDATE KORVEXUSERS SET UserPassword = :pwd WHERE LCase(UserName) = 'korvex'"),
                         {hash});
                }
                addMenuRows();
                // The date format company creation writes; Edit Company refuses to save a company without one.
                exec(QStringLiteral("UPDATE CONTROL SET dateformat = :f WHERE dateformat IS NULL OR Trim(dateformat) = ''"),
                     {ShortDateFormat});
                db.Commit();
            } catch (...) {
                db.Rollback();
                throw;
            }
            db.Close();
        }
        if (completeCompany) {
            completeCompany(work);
            TDatabase::CopyDatabaseFile(work, demo.CompanyFile);
            TDatabase::DeleteDatabaseFile(work);
        }
    } catch (...) {
        dropWork();
        throw;
    }

    // The company list row and the template's password come last: a company that failed is not listed.
    if (newCompany) {
        TDatabase db(SetupDb);
        db.SetTemplateFile(binTemplate);
        db.Open(demo.CompanyFile);
        db.StartTransaction();
        try {
            exec(QStringLiteral("INSERT INTO TARNSOURCE.COMPANY (COMPANYID, COMPANYNAME, FINYRST, FINYRED) "
                                "VALUES (:id, :name, :st, :ed)"),
                 {demo.Company, QStringLiteral("Demo Company"), yearStart, yearStart.addYears(1).addDays(-1)});
            // Companies created in the demo start from its template: the same sign-in opens them.
            exec(QStringLiteral("UPDATE TARNSOURCE.KORVEXUSERS SET UserPassword = :pwd WHERE LCase(UserName) = 'korvex'"),
                 {hash});
            db.Commit();
        } catch (...) {
            db.Rollback();
            db.Close();
            TDatabase::DeleteDatabaseFile(demo.CompanyFile);
            throw;
        }
        db.Close();
    }

    if (newCompany) {
        writeSignInFile(demo);
        demo.Made = true;
    }
    Registry::WriteString(QString::fromLatin1(KorvexMakerKey), QString::fromLatin1(ServerPathValue), QDir::toNativeSeparators(data));
    Registry::WriteString(QString::fromLatin1(DataSourceKey), QString::fromLatin1(DataSourceFileValue),
                          QDir::toNativeSeparators(demo.CompanyFile));
    return demo;
}
