/*
 * Imports a list of master-data kinds from a second database connection into the project database,
 * with optional SQL script files executed before and after. The constructor opens the source
 * connection and fills Kinds; Run then walks Kinds by index, takes the SELECT of each kind from
 * one shared generator and gives it to a fresh importer. m_dm is handed as owner to the script
 * query, the generator and the importers. A failing script line is collected and the run goes on,
 * while a failing import is rethrown and ends it. CompletionMessage turns the collected lists into
 * text.
 */
#include "admin/uMigrate.h"

#include "admin/DosSources.h"
#include "admin/DsnSettings.h"
#include "admin/TGenDosToKorvexMapSQL.h"
#include "docstore/UImportFromSql.h"
#include "platform/DosConnection.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/TQuery.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Whether the line holds more than one statement: a ";" outside quotes with anything but blanks or ";" after it.
bool SeveralStatements(const QString &line)
{
    // Holds the closing character being waited for, null outside quotes; "[" waits for "]". A
    // doubled quote as in 'it''s' closes and opens again at once, so it needs no case of its own.
    // "a; ;" gives false, "a; b" gives true and "a = ';'" gives false.
    QChar quote;
    bool ended = false;
    for (const QChar c : line) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u';') {
            ended = true;
            continue;
        }
        if (c.isSpace())
            continue;
        if (ended)
            return true;
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'[')
            quote = u']';
    }
    return false;
}

} // namespace

TMigrate::TMigrate(const QString &projectDatabaseName, const QString &programFolder)
    : m_project(projectDatabaseName), m_programFolder(programFolder), m_dm(std::make_unique<QObject>())
{
    m_dm->setObjectName(QStringLiteral("dm"));
    OpenDosSource(m_programFolder, QString::fromLatin1(DosDbConnection));
    AddKinds();
}

TMigrate::~TMigrate()
{
    // The owned queries go before the connection is closed, so that none of them is left on it.
    m_dm.reset();
    CloseDosConnection(QString::fromLatin1(DosDbConnection));
}

void TMigrate::AddKinds()
{
    Kinds.clear();
    for (const DosMasterKindInfo &k : DosMasterKinds())
        Kinds << k.Kind + u',' + k.TargetDocument;
}

void TMigrate::RunUserScripts(const QString &name)
{
    const QString fileName = QStringLiteral("UserScripts") + name + QStringLiteral(".txt");
    // A project without this script is normal, so a file that is absent or cannot be opened ends
    // the call without a message.
    QFile file(IniFile::resolveFileName(m_programFolder, fileName));
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    bool latin1 = false, bom = false;
    const QStringList lines = IniFile::decode(file.readAll(), &latin1, &bom).split(u'\n');
    TQuery *script = TQuery::GetQuery(QStringLiteral("ScriptQuery"), m_project, m_dm.get());
    for (int i = 0; i < lines.size(); ++i) {
        QString statement = lines[i].trimmed();
        if (statement.isEmpty())
            continue;
        // Blank lines are counted too, so the number matches what an editor shows.
        const QString where = QStringLiteral("%1 line %2: %3").arg(fileName).arg(i + 1).arg(statement);
        if (SeveralStatements(statement)) {
            FailedScriptLines << where + QStringLiteral(": one statement per line");
            continue;
        }
        while (statement.endsWith(u';'))
            statement = statement.chopped(1).trimmed();
        try {
            script->SetSQL(statement);
            script->ExecSQL();
        } catch (const Exception &e) {
            FailedScriptLines << where + QStringLiteral(": ") + e.Message();
        }
    }
    script->Close();
}

void TMigrate::Run()
{
    FailedScriptLines.clear();
    Notes.clear();
    auto progress = [this](int position, int maximum) {
        if (Progress)
            Progress(position, maximum);
    };
    RunUserScripts(QStringLiteral("Before"));
    TGenDosToKorvexMapSQL generator(m_project, m_dm.get());
    for (int i = 0; i < Kinds.size(); ++i) {
        if (KindState)
            KindState(i, 1);
        // The first comma separates the two parts: section(',', 1) returns everything behind it.
        const QString kind = Kinds[i].section(u',', 0, 0);
        const QString document = Kinds[i].section(u',', 1);
        const DosMasterKindInfo *info = FindDosMasterKind(kind);
        const QString caption = info ? info->Caption : kind;
        try {
            TImportFromSql import;
            import.DataModule = m_dm.get();
            import.DatabaseName = m_project;
            import.SourceDatabaseName = QString::fromLatin1(DosDbConnection);
            import.Status = Status;
            import.Progress = [&](int position, int maximum, const QString &) { progress(position, maximum); };
            import.Prepare(document);
            import.SQL = generator.BuildSQL(kind);
            // KeyMapped is asked after BuildSQL because the generator is shared by the kinds. An
            // empty SELECT still goes to Run; a non-empty one without a key mapping becomes a
            // note.
            if (!import.SQL.isEmpty() && !generator.KeyMapped())
                Notes << caption + QStringLiteral(": no key mapping, nothing imported");
            else
                import.Run();
        } catch (const Exception &e) {
            // The throw leaves the loop before state 2 is reported, so the failing kind stays
            // shown as running.
            throw Exception(caption + QStringLiteral(": ") + e.Message());
        }
        progress(0, 100);
        if (KindState)
            KindState(i, 2);
    }
    progress(0, 100);
    RunUserScripts(QStringLiteral("After"));
}

QString TMigrate::CompletionMessage() const
{
    QString text = QStringLiteral("Completed.");
    for (const QString &note : Notes)
        text += u'\n' + note;
    if (!FailedScriptLines.isEmpty())
        text += QStringLiteral("\nScript lines that failed:\n") + FailedScriptLines.join(u'\n');
    return text;
}
