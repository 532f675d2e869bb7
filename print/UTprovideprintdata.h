#pragma once
// The print data of a stored document: the signed-in user's and company's values, the document's fields row by row
// and the result rows of the print format's SQL sections, registered on a print-template filler.
//
// An entry window gives the store of the document it holds; the query result window calls SetTransId once and then
// LoadRecord per document, so the provider makes (and frees) a store and a validator of its own. The named queries
// live on the owner's data module and are reused by name.
#include <QString>

#include <memory>

class IPrintTemplateFiller;
class QObject;
class TQuery;
class TStoreData;
class TValidate;

class TProvidePrintdata
{
public:
    TProvidePrintdata();
    ~TProvidePrintdata();
    TProvidePrintdata(const TProvidePrintdata &) = delete;
    TProvidePrintdata &operator=(const TProvidePrintdata &) = delete;

    IPrintTemplateFiller *PrintDocument = nullptr;   // receives the values (not owned)
    QObject *DataModule = nullptr;                   // owner of the named queries
    QString DatabaseName;
    TStoreData *Store = nullptr;                     // an entry window's store, or the one SetTransId made

    // A store and a validator of the provider's own for documents of that type.
    void SetTransId(const QString &type);
    // Loads the stored document into the store and computes its calculated fields.
    void LoadRecord(double recordId);
    // The print format (a DOCTABLE row) and its SQL sections.
    void SetDocTableId(double docTableId);
    // Session values, the document's fields and the sections' rows, in that order; a section's database error
    // reaches the caller.
    void ProvideData();

    const QString &SubTypeField() const { return m_subTypeField; }
    const QString &DocName() const { return m_docName; }
    const QString &DocType() const { return m_docType; }
    TValidate *Validator() const { return m_validator.get(); }

private:
    TQuery *Query(const QString &name);
    void ProvideSection(double inputSqlId, const QString &sql);

    QString m_type;
    double m_docTableId = 0;
    QString m_docName, m_docType, m_subTypeField;
    std::unique_ptr<TStoreData> m_ownStore;
    std::unique_ptr<TValidate> m_validator;
};
