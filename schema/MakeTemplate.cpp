// Writes the template database from the DDL and seed rows of this folder:
//   MakeTemplate <statements.sql> <output TARNSOURCE.mdb>
// Statements end with ";" at a line end; lines starting with "--" are comments. The file is written whole in
// one transaction and left in the rollback (DELETE) journal mode, so it copies as a single file.
#include "platform/CompanyLock.h"
#include "platform/TDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: MakeTemplate <statements.sql> <output.mdb>\n");
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QStringList statements;
    QString current;
    QTextStream ts(&in);
    while (!ts.atEnd()) {
        const QString line = ts.readLine();
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        current += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            statements << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty()) {
        std::fprintf(stderr, "%s: the last statement has no ';'\n", qPrintable(args[1]));
        return 1;
    }

    const QString out = QFileInfo(args[2]).absoluteFilePath();
    const QString tmp = out + QStringLiteral(".new");
    try {
        TDatabase::DeleteDatabaseFile(tmp);
        {
            QFile f(tmp);
            if (!f.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(tmp));
                return 1;
            }
        }
        {
            TDatabase db(QStringLiteral("SchemaTool"));
            db.Open(tmp);
            db.StartTransaction();
            for (const QString &s : statements) {
                try {
                    db.ExecSQL(s);
                } catch (const EDatabaseError &e) {
                    std::fprintf(stderr, "%s\nin: %s\n", qPrintable(e.Message()), qPrintable(s));
                    db.Rollback();
                    return 1;
                }
            }
            db.Commit();
            db.Checkpoint();
        }
        TDatabase::UseRollbackJournal(tmp);
        QFile::remove(CompanyLock::LockFileFor(tmp));
        TDatabase::DeleteDatabaseFile(out);
        if (!QFile::rename(tmp, out)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
            return 1;
        }
    } catch (const EDatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
