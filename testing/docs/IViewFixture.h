#pragma once
// A company with IViews written as the IView designer's save writes them: design objects (TReport, TSQL,
// TReportCol, ...) stored by the definition writer's SaveQuery. The company "DEMO" is signed in on the runtime's
// data module ("KorvexPDM") with a connection number, so permanent record ids can be drawn; the working folder is
// the installation's BIN. The clock stands still at 1 March 2026 and moves one millisecond at each reading.
//
// Build an IView with NewIView, add its SQL texts and columns, then Save it; a test may change the objects and
// save again.
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/SQL.h"
#include "platform/TDatabase.h"
#include "testing/TestInstallation.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

class TPDM;

class IViewFixture
{
public:
    static inline const QString DatabaseName = QStringLiteral("KorvexPDM");
    static inline const QString FolderId = QStringLiteral("7");

    enum class SqlKind { Result, Utility, Function, Parameter };

    // The design objects of one IView, in the designer's order.
    struct IView
    {
        TReport Report;
        std::vector<std::unique_ptr<TSQL>> Sqls;
        std::vector<std::unique_ptr<TReportCol>> Columns;
        std::vector<std::unique_ptr<TPrmField>> Parameters;
        std::vector<std::unique_ptr<TReportBlock>> Blocks;

        // A SQL text in the next SQLORDER place.
        TSQL &AddSql(const QString &name, const QString &text, SqlKind kind = SqlKind::Result);
        // A column in the next COLUMNNO place; type "Character", "Numeric" or "Date/Time".
        TReportCol &AddColumn(const QString &name, const QString &type, TSQL *source, int width = 80);
        TPrmField &AddParameter(const QString &name, const QString &type);
        // A subtotal level in the next TOTALORDER place, broken by the column of that name.
        TReportBlock &AddBlock(const QString &column, const QString &heading, const QString &footer);
        QList<TReportComponent *> Objects() const;
    };

    IViewFixture();
    ~IViewFixture();
    IViewFixture(const IViewFixture &) = delete;
    IViewFixture &operator=(const IViewFixture &) = delete;

    // A new IView of that name (its script empty), kept by the fixture.
    IView &NewIView(const QString &name);
    // Writes it (again) through the definition writer; a failed save raises Exception with the writer's messages.
    void Save(IView &view);

    // Carries the company as written so far to an empty database of a PostgreSQL server and signs in there
    // under the same data module name; the file is closed and not used again.
    void MoveToServer(const TDatabase::ServerSource &source);

    TDatabase &Db();
    TestInstallation &Installation() { return m_inst; }
    // Bound statements and reads on the company; rows as "a|b|c" texts, NULL shown as "NULL".
    void Exec(const QString &sql, const QVariantMap &params = {});
    QStringList Rows(const QString &sql, const QVariantMap &params = {});

private:
    TestInstallation m_inst;
    QString m_savedCwd;
    std::unique_ptr<TPDM> m_pdm;
    QObject m_owner;
    std::vector<std::unique_ptr<IView>> m_views;
};
