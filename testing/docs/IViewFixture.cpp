/*
 * Signs a test company in and lets a test build IViews from design objects and write them through
 * the definition writer. NewIView returns an IView that the fixture keeps, its Add methods append
 * objects with running numbers, and Save passes the pointers gathered by Objects to a
 * TStoreProperty. The constructor installs the data module as the process-wide TPDM instance and
 * takes a connection number; the destructor gives both back.
 */
#include "testing/docs/IViewFixture.h"

#include "designer/DesignerKeys.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "repository/UStoreProperty.h"
#include "testing/BoundSql.h"
#include "testing/RecordingSaveProgress.h"
#include "testing/TestServer.h"

#include <QDir>

// The number is taken before the object is appended, so the first text becomes SQL1 with order 1.
// A Result text is one with all three flags "False". The returned reference stays valid when more
// are added, because the vector moves its pointers and not the objects.
TSQL &IViewFixture::IView::AddSql(const QString &name, const QString &text, SqlKind kind)
{
    auto sql = std::make_unique<TSQL>();
    sql->Name = QStringLiteral("SQL") + QString::number(Sqls.size() + 1);
    sql->QueryName = name;
    sql->SQLText = text;
    sql->SQLOrder = qint32(Sqls.size() + 1);
    sql->ForParams = kind == SqlKind::Parameter ? QStringLiteral("True") : QStringLiteral("False");
    sql->UtilSQL = kind == SqlKind::Utility ? QStringLiteral("True") : QStringLiteral("False");
    sql->FunctionSQL = kind == SqlKind::Function ? QStringLiteral("True") : QStringLiteral("False");
    Sqls.push_back(std::move(sql));
    return *Sqls.back();
}

TReportCol &IViewFixture::IView::AddColumn(const QString &name, const QString &type, TSQL *source, int width)
{
    auto col = std::make_unique<TReportCol>();
    col->Name = QStringLiteral("Col") + QString::number(Columns.size() + 1);
    col->ColumnName = name;
    col->ColumnHeading = name;
    col->DataType = type;
    // The column refers to the TSQL without owning it; Sqls keeps the ownership.
    col->OwnerSQL = source;
    col->ColumnWidth = width;
    col->ColumnNo = qint32(Columns.size() + 1);
    Columns.push_back(std::move(col));
    return *Columns.back();
}

TPrmField &IViewFixture::IView::AddParameter(const QString &name, const QString &type)
{
    auto p = std::make_unique<TPrmField>();
    p->Name = name;
    p->Caption = name;
    p->DataType = type;
    p->PrmOrder = qint32(Parameters.size() + 1);
    Parameters.push_back(std::move(p));
    return *Parameters.back();
}

TReportBlock &IViewFixture::IView::AddBlock(const QString &column, const QString &heading, const QString &footer)
{
    auto b = std::make_unique<TReportBlock>();
    b->Name = QStringLiteral("Block") + QString::number(Blocks.size() + 1);
    b->Caption = b->Name;
    b->TotalOrder = qint32(Blocks.size() + 1);
    // The block refers to its column by name, so this has to be the ColumnName given to AddColumn.
    b->BlockedColumn = column;
    b->HeaderCaption = heading;
    b->FooterCaption = footer;
    b->PrintBalance = QStringLiteral("False");
    Blocks.push_back(std::move(b));
    return *Blocks.back();
}

QList<TReportComponent *> IViewFixture::IView::Objects() const
{
    // The report comes first, then its parts group by group. The cast is needed because the list
    // holds non-const pointers while this method is const; nothing is changed here.
    QList<TReportComponent *> all{const_cast<TReport *>(&Report)};
    for (const auto &s : Sqls)
        all << s.get();
    for (const auto &c : Columns)
        all << c.get();
    for (const auto &p : Parameters)
        all << p.get();
    for (const auto &b : Blocks)
        all << b.get();
    return all;
}

IViewFixture::IViewFixture()
{
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    Clock::setReadingHook([] { Clock::advance(1); });
    LastKey = 0;
    const QString file = m_inst.CreateCompany(QStringLiteral("DEMO"));
    m_savedCwd = QDir::currentPath();
    QDir::setCurrent(m_inst.BinPath());
    m_pdm = std::make_unique<TPDM>();
    TPDM::SetInstance(m_pdm.get());
    if (!m_pdm->Connect(QStringLiteral("DEMO"), file))
        throw Exception(QStringLiteral("the test company does not connect"));
    // Takes no argument and so relies on the data module installed and connected above.
    if (!RegisterConnection())
        throw Exception(QStringLiteral("no connection number"));
    // Id 7 is FolderId, which NewIView gives to its IViews.
    Exec(QStringLiteral("insert into KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, CTreeOrder) "
                        "values (7, 0, 'Reports', 'F', 'AB')"));
}

IViewFixture::~IViewFixture()
{
    // The number is given back while the database is still connected, so before the data module is
    // destroyed. A module that is not connected skips this.
    if (m_pdm && m_pdm->KorvexDB.Connected())
        ReleaseConnection();
    // Cleared before the reset so that no pointer to a destroyed module remains; an instance set
    // by someone else is left alone.
    if (TPDM::Instance() == m_pdm.get())
        TPDM::SetInstance(nullptr);
    m_pdm.reset();
    QDir::setCurrent(m_savedCwd);
    Clock::reset();
}

IViewFixture::IView &IViewFixture::NewIView(const QString &name)
{
    auto view = std::make_unique<IView>();
    view->Report.Name = QStringLiteral("Report");
    view->Report.Caption = name;
    view->Report.Folder = FolderId;
    view->Report.Factor = QStringLiteral("1");
    m_views.push_back(std::move(view));
    return *m_views.back();
}

void IViewFixture::Save(IView &view)
{
    RecordingSaveProgress progress;
    TStoreProperty store;
    store.DatabaseName = DatabaseName;
    store.Owner = &m_owner;
    store.Progress = &progress;
    store.IViewObjects = view.Objects();
    if (!store.SaveQuery(view.Report.StoredName, view.Report.Folder))
        throw Exception(QStringLiteral("The IView was not saved: ") + progress.Messages.join(u'\n'));
    // Remembers the name now in the store. If an IView saved as "A" gets the caption "B", the next
    // save still passes "A" as the stored name, and "B" from then on.
    view.Report.StoredName = view.Report.Caption;
}

void IViewFixture::MoveToServer(const TDatabase::ServerSource &source)
{
    // The same TPDM object is kept, so Db, Exec and Rows go on working against the server.
    TestServer::CarryCompany(*m_pdm, QStringLiteral("DEMO"), source);
}

TDatabase &IViewFixture::Db()
{
    return m_pdm->KorvexDB;
}

void IViewFixture::Exec(const QString &sql, const QVariantMap &params)
{
    ExecBound(DatabaseName, sql, params);
}

QStringList IViewFixture::Rows(const QString &sql, const QVariantMap &params)
{
    return BoundTexts(DatabaseName, sql, params);
}
