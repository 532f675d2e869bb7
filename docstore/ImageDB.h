#pragma once
// TImageDB keeps the pictures of a document's picture controls in the table IMAGE, one row per control, keyed by
// the document's main record id. The owner fills Controls; without controls (a headless document) every
// operation does nothing and answers true. Picture errors never raise: the operations answer false.
//
// Load decodes the stored bytes in memory and keeps an extension only when it is one to four letters or digits.
// Save replaces a record's rows under a savepoint: when an append fails the old rows come back and Save answers
// false, so the rest of the save goes on with the pictures as they were.
#include <QByteArray>
#include <QList>
#include <QString>

class QObject;

// A picture control as the picture store sees it (the entry screen's picture field implements it).
class IPictureSource
{
public:
    virtual ~IPictureSource() = default;
    virtual QString ControlName() const = 0;
    virtual QString PictureExtension() const = 0;
    virtual QByteArray PictureBytes() const = 0;     // empty when the control holds no picture
    // Shows the stored picture; bytes were decoded as a picture before.
    virtual void SetPicture(const QByteArray &bytes, const QString &extension) = 0;
    virtual void ClearPicture() = 0;
};

class TImageDB
{
public:
    TImageDB(const QString &databaseName, const QString &transId, QObject *owner);

    bool Load(double recordId);
    bool Save(double recordId);
    bool Delete(double recordId);

    // An extension as data: one to four letters or digits, else empty.
    static QString CheckedExtension(const QString &extension);

    QList<IPictureSource *> Controls;       // not owned
    int FailNextAppends = 0;                // tests: so many next appends fail

private:
    void Replace(double recordId);

    QString m_databaseName;
    QString m_transId;
    QObject *m_owner;
};
