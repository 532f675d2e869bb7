#pragma once
// The runtime's data module TPDM: the one connection KorvexDB to the open company database, the foundation's
// queries on it, the signed-in user's identity, and the connect that fills the process-wide current values.
// One TPDM lives for the whole run; TPDM::Instance() answers it (nullptr before it is created).
//
// Connect(project, file) opens the company database file given (the path the login has just resolved), else
// the one the data source's DBQ names, opens CONTROL and loads the company's defaults into a copy of the
// current values that is assigned whole at the end; a failure leaves the current values as they were and
// KorvexDB disconnected.
#include "foundation/CurrentValues.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>

class IPrintTemplateFiller;

class TPDM : public QObject
{
    Q_OBJECT
public:
    // PDMCreate: the working folder gives ProgramPath and KorvexPath. The first module is the process's; another
    // one (a company switch signing in beside the running session) has a connection of its own name and leaves
    // the folders alone.
    explicit TPDM(QObject *parent = nullptr, const QString &databaseName = QStringLiteral("KorvexPDM"));
    // PDMDestroy: FreeMenuItems, then the queries and the connection.
    ~TPDM() override;
    TPDM(const TPDM &) = delete;
    TPDM &operator=(const TPDM &) = delete;

    static TPDM *Instance();
    // Makes pdm the module Instance() answers (the connection routines work on it); answers the one before.
    static TPDM *SetInstance(TPDM *pdm);

    // Components. The queries are owned by the module and carry their component names as objectName.
    TDatabase KorvexDB;
    TQuery *MenuQuery = nullptr;
    TQuery *BtnQry = nullptr;
    TQuery *QDateTimeQry = nullptr;     // component "QDateTime": the server clock
    TQuery *ConnectInfo = nullptr;      // the workstation's own CONNECTINFO row
    TQuery *CreateConnect = nullptr;    // the connection gate
    TQuery *LockConnect = nullptr;      // highest and reusable connection numbers
    TQuery *Control = nullptr;          // the company's CONTROL row, open while a company is connected
    TQuery *Qcurrency = nullptr;        // the base currency's CURRENCY row, read at each connect
    TQuery *RecordLockQuery = nullptr;  // live "SELECT * FROM RECORDLOCKS", created at every connect

    // Fields set at run time.
    QString DatabaseName;               // KorvexDB's database name, "KorvexPDM"
    QString ProjectName;
    RecordId UserId = 0;
    QString UserName;
    QString UserCategory;
    RecordId CategoryId = 0;
    QString UserDepartment;
    RecordId DepartmentId = 0;
    int Position = 0;
    // Menu items owned by the module: a caption and the object that is freed with it.
    QList<QPair<QString, QObject *>> MenuItems;
    QObject *MenuOwner = nullptr;
    std::function<void(QObject *menuItem)> MenuHandler;
    QObject *MainMenu = nullptr;

    // True while this run holds a connection number claimed on the current connection.
    bool NumberClaimed = false;
    // The token of that claim, written into the claimed row and checked by every later write of it. Each module
    // keeps its own, so a module claiming in another company never disturbs the running module's claim.
    QString ClaimToken;

    // A company that Korvex.INI names as a server's (ReadServerDataSource) is connected on that server;
    // any other through its file.
    bool Connect(const QString &projectName, const QString &databaseFile = QString());
    bool CreateAlias(const QString &databaseFile = QString());
    // Connects to a company database on a server, the installation's template beside it.
    bool ConnectServer(const QString &projectName, const TDatabase::ServerSource &source);
    bool CreateServerAlias(const TDatabase::ServerSource &source);
    bool OpenControl();
    void LoadSessionDefaults();

    // Registers the company's and the user's values as fields of a print-template filler.
    void RegisterSessionPrintFields(IPrintTemplateFiller &filler) const;

    // The query of that name owned by owner; a new one on databaseName when there is none.
    static TQuery *GetQuery(const QString &name, const QString &databaseName, QObject *owner);

    // The database server's date and time. Fails with "Date time dataset not assigned" before the first connect.
    QDateTime ServerNow();

    // Takes over the connection number that from claimed on the same company file, to which this module's
    // connection has been opened: from's claim queries are copied and from no longer holds the number.
    void AdoptClaim(TPDM &from);

    // Frees the object of every menu item and empties the list; an error on one entry does not stop the rest.
    void FreeMenuItems();

    // The queries that the connection routines use, bound by LoadSessionDefaults (nullptr before).
    TQuery *BoundConnectInfo() const { return m_boundConnectInfo; }
    TQuery *BoundCreateConnect() const { return m_boundCreateConnect; }
    TQuery *BoundLockConnect() const { return m_boundLockConnect; }

private:
    void unbindQueries();
    // The connect's steps after the alias: the control row and the session's values.
    bool openCompany();

    TQuery *m_boundConnectInfo = nullptr;
    TQuery *m_boundCreateConnect = nullptr;
    TQuery *m_boundLockConnect = nullptr;
    TQuery *m_clockQuery = nullptr;
};

