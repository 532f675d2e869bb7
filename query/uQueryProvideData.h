#pragma once
// TQueryProvideData: re-posts stored documents of one type from the marked rows of a result window. Each
// document is loaded into a headless TDbCall and stored again with its whole posting pipeline (master updates,
// linked documents, matches, "aftersave"), one transaction per document; a document that fails is rolled back,
// its message is shown and the caller goes on with the next one. The window makes one on its first post.
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QObject;
class TDbCall;

class TQueryProvideData
{
public:
    TQueryProvideData();
    virtual ~TQueryProvideData();
    TQueryProvideData(const TQueryProvideData &) = delete;
    TQueryProvideData &operator=(const TQueryProvideData &) = delete;

    QObject *DataModule = nullptr;         // owner of the document's named queries
    QString DatabaseName;
    std::optional<QStringList> LinkIds;    // when set, linked posting is limited to these LINKENTRYDOC ids

    const QString &DocTransId() const { return m_docTransId; }
    TDbCall *DocCall() const { return m_docCall.get(); }

    // A new document object when the type (or the link list) differs from the last one's. A type that cannot be built raises and
    // leaves no document object, so no later post goes to the previous type.
    void SetTransId(const QString &transId);
    // Loads the document and stores it again in one transaction; false after a failure, whose message is shown.
    bool PostRecord(double recordId);

protected:
    // The headless document for the type: on DataModule and DatabaseName, with LinkIds.
    virtual std::unique_ptr<TDbCall> CreateDbCall(const QString &transId);

private:
    QString m_docTransId;
    std::unique_ptr<TDbCall> m_docCall;
};
