#pragma once
// Field controls on a real, active window: controls placed by hand, the screen's evaluator, scripted dialogs,
// and (for the list tests) a company database made by the system's own code.
#include "entry/KorvexEdit.h"
#include "entry/tests/RenderCheck.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/CurrentValues.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "testing/DataModuleSession.h"
#include "testing/TestInstallation.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(" | ")).toStdString() << '}';
}

// Shows the window and waits until it is the active one, as the user meets it.
inline ::testing::AssertionResult ShownActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return ::testing::AssertionFailure() << window->objectName().toStdString() << " did not become active";
    return ::testing::AssertionSuccess();
}

class EntryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialogs.installAsService();
        m_window = new QWidget;
        m_window->setObjectName(QStringLiteral("EntryWindow"));
        m_window->resize(480, 320);
        // The first control of the window takes the focus when it opens; the fields are entered by the tests.
        auto *start = new QLineEdit(m_window);
        start->setObjectName(QStringLiteral("start"));
        start->setGeometry(300, 280, 60, 24);
    }

    void TearDown() override { DeleteTopLevelWindows(); }

    template <class T>
    T *Add(const QString &name, int x, int y, int w = 140, int h = 24)
    {
        T *c = new T(m_window);
        c->setObjectName(name);
        c->setGeometry(x, y, w, h);
        return c;
    }

    // An edit the user moves to and from.
    TKorvexEdit *AddEdit(const QString &name, int y)
    {
        TKorvexEdit *e = Add<TKorvexEdit>(name, 10, y);
        e->FieldCaption = name.left(1).toUpper() + name.mid(1);
        e->Parser = &m_eval;
        e->OnFireEvent = [this](const QString &field, const QString &event) { m_events << field + u':' + event; };
        return e;
    }

    void ShowWindow()
    {
        ASSERT_TRUE(ShownActive(m_window));
    }

    // Focus moves the way the user moves it.
    static void Enter(QWidget *w) { w->setFocus(Qt::TabFocusReason); }
    static void Type(QWidget *w, const QString &keys) { QTest::keyClicks(w, keys); }
    static void Paste(QWidget *w, const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    }

    ScriptedDialogs m_dialogs;
    TKorvexEVAL m_eval;
    QWidget *m_window = nullptr;
    QStringList m_events;
};

// A company with a customer table: CustomerId, CustName, City, Phone.
class CompanyFixture : public EntryFixture
{
protected:
    static constexpr const char *DbName = "KorvexPDM";

    void SetUp() override
    {
        EntryFixture::SetUp();
        m_file = m_inst.CreateCompany(QStringLiteral("DEMO"));
        m_db = m_inst.Connect(QString::fromLatin1(DbName), m_file);
        m_db->ExecSQL(QStringLiteral("CREATE TABLE CUSTOMER (CustomerId Double, CustName Text(50), City Text(30), Phone Text(20))"));
        m_db->ExecSQL(QStringLiteral("INSERT INTO CUSTOMER VALUES (1, 'Abacus', 'Agra', '111')"));
        m_db->ExecSQL(QStringLiteral("INSERT INTO CUSTOMER VALUES (2, 'Abbey', 'Bhopal', '222')"));
        m_db->ExecSQL(QStringLiteral("INSERT INTO CUSTOMER VALUES (3, 'Baker', 'Chennai', '333')"));
    }

    void TearDown() override
    {
        EntryFixture::TearDown();
        m_queries.clear();
        m_db.reset();
    }

    TQuery *Query(const QString &sql)
    {
        m_queries.push_back(std::make_unique<TQuery>(nullptr, QString::fromLatin1(DbName)));
        m_queries.back()->SetSQL(sql);
        return m_queries.back().get();
    }

    void AddListValue(qint64 id, const QString &transType, const QString &name, const QString &value)
    {
        TQuery q(nullptr, QString::fromLatin1(DbName));
        q.SetSQL(QStringLiteral("INSERT INTO FROMLISTVALUES (FromListValueid, TransType, Name, FromListValue) VALUES (:i, :t, :n, :v)"));
        q.ParamByName(QStringLiteral("i")).SetAsFloat(double(id));
        q.ParamByName(QStringLiteral("t")).SetAsString(transType);
        q.ParamByName(QStringLiteral("n")).SetAsString(name);
        q.ParamByName(QStringLiteral("v")).SetAsString(value);
        q.ExecSQL();
    }

    TestInstallation m_inst;
    QString m_file;
    std::unique_ptr<TDatabase> m_db;
    std::vector<std::unique_ptr<TQuery>> m_queries;
};
