#pragma once
// TWordPadObj: opens the rich-text document named in a field of an entry window in the desktop's program. A
// missing document is created empty (with its folder). The answer is a status code:
//   0 opened   1 missing and not to be created   2 already opened from this window   3 name of 4 characters or
//   fewer   4 extension not ".wri"   5 the file could not be created   6 nothing done yet
// The program cannot embed the document: a marker object named "cn" + the file's base name on the entry window
// stands for the open document, and the last one made is released when its TWordPadObj goes.
#include <QPointer>
#include <QString>

class QObject;

class TWordPadObj
{
public:
    explicit TWordPadObj(QObject *entryWindow);
    ~TWordPadObj();
    TWordPadObj(const TWordPadObj &) = delete;
    TWordPadObj &operator=(const TWordPadObj &) = delete;

    int Status = 6;

    int OpenDocument(const QString &fileName);
    int CheckFile(const QString &fileName, bool create);
    static bool CreateEmptyDocument(const QString &fileName);

    // The text an empty document holds: an empty rich-text document in Courier New, 10 points.
    static const char *EmptyDocumentText();

private:
    QPointer<QObject> m_entryWindow;
};
