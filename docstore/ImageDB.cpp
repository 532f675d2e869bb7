/*
 * Keeps the pictures of a record's controls in step with their rows in IMAGE. Load, Replace and
 * Delete each ask for the query "imagework" under the same database and owner and set its SQL anew
 * before use. Save wraps Replace in a transaction of its own, or in a savepoint when the database
 * is already inside one, because Replace deletes before it inserts. Replace reports failure by
 * exception, and the public operations turn that into false.
 */
#include "docstore/ImageDB.h"

#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QImage>
#include <QRegularExpression>

#include <cmath>

namespace {

// Rounds to the nearest whole number, so an id held as 41.9999999 becomes 42, where a plain cast
// would cut it to 41 and address another record's rows.
qint64 Key(double recordId)
{
    return qint64(std::llround(recordId));
}

} // namespace

TImageDB::TImageDB(const QString &databaseName, const QString &transId, QObject *owner)
    : m_databaseName(databaseName), m_transId(transId), m_owner(owner)
{
}

QString TImageDB::CheckedExtension(const QString &extension)
{
    // A leading dot fails the pattern: "jpg" is kept, ".jpg" becomes empty.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9]{1,4}$"));
    return valid.match(extension).hasMatch() ? extension : QString();
}

bool TImageDB::Load(double recordId)
{
    if (Controls.isEmpty())
        return true;
    try {
        // Clearing comes first so that a control without a row in this record ends up empty
        // instead of still showing the previous record's picture.
        for (IPictureSource *c : std::as_const(Controls))
            c->ClearPicture();
        TQuery *q = TQuery::GetQuery(QStringLiteral("imagework"), m_databaseName, m_owner);
        q->SetSQL(QStringLiteral("SELECT * FROM [IMAGE] WHERE RECORDID = :id"));
        q->ParamByName(QStringLiteral("id")).SetValue(Key(recordId));
        q->Open();
        for (IPictureSource *c : std::as_const(Controls)) {
            if (!q->Locate(QStringLiteral("FIELDNAME"), c->ControlName(), TQuery::CaseInsensitive))
                continue;
            const QByteArray bytes = q->FieldByName(QStringLiteral("IMAGE")).Value().toByteArray();
            // The decoding is a test that upholds what SetPicture expects of its bytes. On a
            // failure the controls before this one keep their new pictures and the rest stay
            // cleared.
            if (QImage::fromData(bytes).isNull()) {
                q->Close();
                return false;
            }
            c->SetPicture(bytes, CheckedExtension(q->FieldByName(QStringLiteral("EXTENSION")).AsString()));
        }
        q->Close();
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// Must run under a transaction or savepoint: if the second of three inserts throws, the old rows
// are already deleted and one new row is written, so the caller has to undo it.
void TImageDB::Replace(double recordId)
{
    TQuery *q = TQuery::GetQuery(QStringLiteral("imagework"), m_databaseName, m_owner);
    q->SetSQL(QStringLiteral("DELETE FROM [IMAGE] WHERE RECORDID = :id"));
    q->ParamByName(QStringLiteral("id")).SetValue(Key(recordId));
    q->ExecSQL();
    q->SetSQL(QStringLiteral("INSERT INTO [IMAGE] (RECORDID, EXTENSION, TRANSID, FIELDNAME, IMAGE) "
                             "VALUES (:id, :ext, :t, :f, :img)"));
    for (IPictureSource *c : std::as_const(Controls)) {
        const QByteArray bytes = c->PictureBytes();
        if (bytes.isEmpty())
            continue; // a control without a picture keeps no row
        if (FailNextAppends > 0) {
            --FailNextAppends;
            throw EDatabaseError(QStringLiteral("IMAGE could not be appended"));
        }
        q->ParamByName(QStringLiteral("id")).SetValue(Key(recordId));
        q->ParamByName(QStringLiteral("ext")).SetAsString(CheckedExtension(c->PictureExtension()));
        q->ParamByName(QStringLiteral("t")).SetAsString(m_transId);
        q->ParamByName(QStringLiteral("f")).SetAsString(c->ControlName());
        q->ParamByName(QStringLiteral("img")).SetValue(bytes);
        q->ExecSQL();
    }
}

bool TImageDB::Save(double recordId)
{
    if (Controls.isEmpty())
        return true;
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        return false;
    try {
        if (!db->InTransaction()) {
            // An exception from Replace skips Commit and reaches the outer catch, which answers
            // false.
            TransactionGuard tx(*db);
            Replace(recordId);
            tx.Commit();
            return true;
        }
        // Inside the owner's save: the replacement is undone alone, the owner's transaction goes on.
        db->ExecSQL(QStringLiteral("SAVEPOINT imagesave"));
        try {
            Replace(recordId);
        } catch (const Exception &) {
            db->ExecSQL(QStringLiteral("ROLLBACK TO imagesave"));
            // ROLLBACK TO undoes the changes but leaves the savepoint itself in place, so it still
            // has to be released before the owner's transaction goes on.
            db->ExecSQL(QStringLiteral("RELEASE imagesave"));
            return false;
        }
        db->ExecSQL(QStringLiteral("RELEASE imagesave"));
        return true;
    } catch (const Exception &) {
        return false;
    }
}

bool TImageDB::Delete(double recordId)
{
    if (Controls.isEmpty())
        return true;
    try {
        TQuery *q = TQuery::GetQuery(QStringLiteral("imagework"), m_databaseName, m_owner);
        q->SetSQL(QStringLiteral("DELETE FROM [IMAGE] WHERE RECORDID = :id"));
        q->ParamByName(QStringLiteral("id")).SetValue(Key(recordId));
        q->ExecSQL();
        return true;
    } catch (const Exception &) {
        return false;
    }
}
