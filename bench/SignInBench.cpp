// The sign-in as a person meets it: on a demo installation whose password is stored with the program's own
// iteration count, the runtime's main bar is shown, the login form filled in and its Login button clicked; the time
// runs from the click to the shown menu explorer. The reference is the check of the same typed password against the
// same stored hash alone, the one part of a sign-in that is slow by design: no sign-in can be faster than it, so it
// is a fair floor.
//
// Each of the runs starts a new data module and main bar on the same company, as a new start of the program does.
// The lines give every run's time, the best and the median, and `Ours / Reference = x` of the medians.
#include "BenchHome.h"
#include "RunTimes.h"
#include "foundation/CurrentValues.h"
#include "foundation/DemoInstallation.h"
#include "foundation/OpenWindows.h"
#include "foundation/PasswordHash.h"
#include "foundation/UPDM.h"
#include "foundation/uDispatch.h"
#include "platform/RecordingLauncher.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "shell/ShellGlobals.h"
#include "shell/UPassWordWindow.h"
#include "shell/pMain.h"
#include "shell/uBackground.h"
#include "testing/DataModuleSession.h"
#include "testing/TestInstallation.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr const char *Password = "Secret1";
constexpr int Runs = 7;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the event loop until the condition holds, checking it whenever the loop has nothing else to do; false when
// it does not hold within the time.
bool RunUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(0);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return done();
}

QLineEdit *Field(QWidget *login, const char *name)
{
    auto *edit = login->findChild<QLineEdit *>(QString::fromLatin1(name));
    if (!edit)
        throw std::runtime_error(std::string("the login form has no ") + name);
    return edit;
}

// One start of the program to the login form, the login typed, and the time from the click on Login to the shown
// menu explorer.
double SignIn(const TDemoInstallation &demo)
{
    ClearOptionHandlers();
    auto pdm = std::make_unique<TPDM>();
    double ms = -1;
    {
        TKorvexForm form;
        form.show();
        if (!RunUntil([&form] { return form.LoginForm() && form.LoginForm()->isVisible(); }, 10000))
            throw std::runtime_error("no login form");
        TFPassWord *login = form.LoginForm();
        // Filled in as the window tests' login driver fills it; the project box may hold the last login already.
        Field(login, "editProject")->setText(demo.Company);
        Field(login, "EditUserName")->setText(demo.UserName);
        Field(login, "EditUserPassword")->setText(QString::fromLatin1(Password));
        auto *ok = login->findChild<QPushButton *>(QStringLiteral("PassWordOkBtn"));
        if (!ok)
            throw std::runtime_error("the login form has no Login button");
        const auto start = Clock::now();
        QTest::mouseClick(ok, Qt::LeftButton);
        if (!RunUntil([&form] { return form.Explorer() && form.Explorer()->isVisible(); }, 30000))
            throw std::runtime_error("the sign-in did not reach the menu explorer");
        ms = Milliseconds(start);
        DeleteTopLevelWindows([&form](QWidget *w) { return w != &form && w->isWindow() && !w->parentWidget(); });
    }
    DeleteTopLevelWindows([](QWidget *w) { return w->isWindow() && !w->parentWidget(); });
    EndDataModule(pdm);
    OpenWindows::Instance().Clear();
    ClearOptionHandlers();
    return ms;
}

// The typed password checked against the stored hash of the company's top user, nothing else.
double HashCheck(const TDemoInstallation &demo)
{
    TDatabase db(QStringLiteral("SignInBenchHash"));
    db.Open(demo.CompanyFile);
    TQuery q(nullptr, QStringLiteral("SignInBenchHash"));
    q.SetSQL(QStringLiteral("SELECT UserPassword FROM KORVEXUSERS WHERE UPPER(UserName) = UPPER(:u)"));
    q.ParamByName(QStringLiteral("u")).SetAsString(demo.UserName);
    q.Open();
    if (q.Eof() || q.Fields(0).IsNull())
        throw std::runtime_error("the top user has no stored password");
    const QString stored = q.Fields(0).AsString();
    q.Close();
    db.Close();
    if (!IsPasswordHash(stored) || !stored.startsWith(QStringLiteral("$pbkdf2$%1$").arg(DefaultPasswordIterations)))
        throw std::runtime_error("the stored password is not a hash of the program's own count");
    const auto start = Clock::now();
    const PasswordCheck check = VerifyStoredPassword(std::optional<QString>(stored), QString::fromLatin1(Password));
    const double ms = Milliseconds(start);
    if (!check.Matches)
        throw std::runtime_error("the stored hash does not match the password");
    return ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Print(const char *what, const std::vector<double> &ms)
{
    std::printf("%s:", what);
    for (double m : ms)
        std::printf(" %.1f", m);
    std::printf(" ms; best %.1f ms, median %.1f ms\n", *std::min_element(ms.begin(), ms.end()), Median(ms));
}

} // namespace

int main(int argc, char **argv)
{
    BenchHome home;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const CurrentValues saved = Current();
    const QString folder = QDir::currentPath();
    std::vector<double> ours, reference;
    {
        TestInstallation inst;
        StoredPasswordIterations() = DefaultPasswordIterations;
        const TDemoInstallation demo = MakeDemoInstallation(inst.Root(), QStringLiteral(KORVEX_TEMPLATE_DB),
                                                            QString::fromLatin1(Password), DefaultPasswordIterations);
        QDir::setCurrent(inst.BinPath());
        ScriptedDialogs dialogs;
        dialogs.installAsService();
        RecordingLauncher launcher;
        launcher.installAsService();
        int terminated = 0;
        SetTerminateHook([&terminated] { ++terminated; });
        for (int i = 0; i < Runs; ++i) {
            benchmark::RegisterBenchmark("Ours/SignIn", [&](benchmark::State &state) {
                for (auto _ : state)
                    ours.push_back(SignIn(demo));
            })->Iterations(1)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("Reference/HashCheck", [&](benchmark::State &state) {
                for (auto _ : state)
                    reference.push_back(HashCheck(demo));
            })->Iterations(1)->Unit(benchmark::kMillisecond);
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        SetTerminateHook({});
        if (terminated)
            std::fprintf(stderr, "the program asked to end %d times\n", terminated);
        QDir::setCurrent(folder);
    }
    SetCurrent(saved);

    if (ours.empty() || reference.empty())
        return 0;
    std::printf("\nSign-in, %zu runs on a company whose password hash takes %d iterations (goal under 150 ms)\n", ours.size(),
                DefaultPasswordIterations);
    Print("Login click to the shown menu explorer", ours);
    Print("Password check against the stored hash alone", reference);
    PrintRatio("Sign-in against the password check alone", Median(ours), Median(reference), int(ours.size()));
    std::fflush(stdout);
    return 0;
}
