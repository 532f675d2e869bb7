/*
 * Lets a stored script drive database work, and stores single documents in transactions of their
 * own. The constructor plugs lambdas into the evaluator; FireEvent then runs a block of the loaded
 * script, and the lambdas act on named queries kept as children of the data module, or on import
 * and export objects. What those could not do gathers in RunMessages and FailedDocuments. The
 * document side is separate: SetDocumentType has to come first, then ResaveDocument or
 * RepostDocument for one id after another.
 */
#include "exchange/uRunUtil.h"

#include "docstore/SqlTemplate.h"
#include "docstore/uDbCall.h"
#include "docstore/uProvideLink.h"
#include "exchange/uExport.h"
#include "exchange/uImport.h"
#include "expr/EvalEvents.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QMetaType>
#include <QObject>

namespace {

// The evaluator's variables as the values of a firesql text: a variable's type letter decides how it binds.
class EvalValues : public ISqlValueReader
{
public:
    explicit EvalValues(TEVAL &eval) : m_eval(eval) {}
    QChar FieldType(const QString &name) override
    {
        const int i = m_eval.VariableIndex(name.trimmed());
        if (i < 0)
            return {};
        const QChar type = m_eval.VariableAt(i).type.toLower();
        // Just n and d keep their own letter; any other type binds as c, so a variable of type T
        // answers c. An unknown name has already answered a null QChar above.
        return type == u'n' || type == u'd' ? type : QChar(u'c');
    }
    QString FieldValue(const QString &name, int) override
    {
        const int i = m_eval.VariableIndex(name.trimmed());
        return i < 0 ? QString() : m_eval.VariableAt(i).value;
    }
    QStringList FieldValues(const QString &name) override { return {FieldValue(name, 1)}; }
    double FieldId(const QString &, int) override { return 0; }

private:
    TEVAL &m_eval;
};

} // namespace

TRunUtil::TRunUtil(QObject *dataModule, const QString &databaseName)
    : m_module(dataModule), m_ownModule(dataModule ? nullptr : new QObject), m_databaseName(databaseName)
{
    // m_ownModule is filled just when no module was given; without an owner, the queries of
    // firesql would have no parent under which FiredQuery could find them again.
    if (!m_module)
        m_module = m_ownModule.get();
    m_eval.DatabaseName = databaseName;
    m_eval.OwnerComponent = m_module;
    m_eval.StopScriptOnError = true;
    PlugHooks();
}

TRunUtil::~TRunUtil()
{
    m_document.reset();
    // The queries belong to the module, which can outlive this object, so they are closed here and
    // not deleted.
    for (const QString &name : std::as_const(m_firedQueries))
        if (TQuery *q = FiredQuery(name))
            q->Close();
}

void TRunUtil::Status(const QString &text) const
{
    if (OnStatus)
        OnStatus(text);
}

void TRunUtil::SetUtilName(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    if (lower == m_utilName)
        return;
    // The name is kept before the script is read, so a script that failed to load is not tried
    // again until another name has been set.
    m_utilName = lower;
    m_script.clear();
    try {
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("select EXPRESSION from EXPRSET where LCase(Trim(UTILNAME)) = :n order by EXPRSETID"));
        q.ParamByName(QStringLiteral("n")).SetAsString(lower);
        q.Open();
        if (!q.Eof())
            m_script = ScriptLines(q.FieldByName(QStringLiteral("EXPRESSION")).AsString());
        q.Close();
    } catch (const Exception &) {
        // A script that cannot be read leaves the utility without one.
        m_script.clear();
    }
}

bool TRunUtil::FireEvent(const QString &arguments, const QString &event)
{
    if (m_script.isEmpty())
        return false;
    RunMessages.clear();
    FailedDocuments = 0;
    m_eval.SetTraceHook(OnStatus);
    return ::FireEvent(m_eval, m_script, event, arguments);
}

// ---------------------------------------------------------------------------------------------------------------
// Host functions

void TRunUtil::PlugHooks()
{
    m_eval.OnFireSql = [this](const QString &name, const QString &sql) { FireSql(name, sql); };
    m_eval.OnSqlGet = [this](const QString &name, const QString &field, QString &value) {
        // Cleared first, so an unknown query, a closed one, a missing field or a position past the
        // last row all answer an empty string.
        value.clear();
        TQuery *q = FiredQuery(name);
        if (q && q->Active() && q->HasField(field) && !q->Eof())
            value = q->FieldByName(field).AsString();
    };
    m_eval.OnFindRecord = [this](const QString &name, const QString &field, const QString &wanted, QString &value) {
        value.clear();
        TQuery *q = FiredQuery(name);
        if (!q || !q->Active() || !q->HasField(field))
            return;
        bool isNumber = false;
        // Thousands commas are dropped before the conversion: 1,250.50 is looked for as 1250.5. A
        // text that is no number matches no row of a floating-point field.
        const double number = QString(wanted).remove(u',').trimmed().toDouble(&isNumber);
        bool found = false;
        for (q->First(); !q->Eof(); q->Next()) {
            const TField f = q->FieldByName(field);
            // A floating-point value compares as a number (12.50 finds 12.5), any other as text in any case.
            found = f.Value().typeId() == QMetaType::Double ? isNumber && f.AsFloat() == number
                                                            : f.AsString().compare(wanted, Qt::CaseInsensitive) == 0;
            // The cursor stays on the row found, so a following sqlget reads that row; after a
            // search without a hit it stands past the end and sqlget answers empty.
            if (found)
                break;
        }
        value = found ? QStringLiteral("T") : QStringLiteral("F");
    };
    m_eval.OnGetDelimitedStr = [this](const QString &name, const QString &field, const QString &delimiter,
                                      QString &value) {
        value.clear();
        TQuery *q = FiredQuery(name);
        if (!q || !q->Active() || !q->HasField(field))
            return;
        const QString separator = delimiter.isEmpty() ? QStringLiteral(",") : delimiter;
        for (q->First(); !q->Eof(); q->Next())
            value += q->FieldByName(field).AsString() + separator;
        value.chop(1);
    };
    m_eval.OnGetTransId = [this](const QString &description, QString &value) {
        TQuery q(nullptr, m_databaseName);
        q.SetSQL(QStringLiteral("select Transid from TRANSDEFMASTER where LCase(TransDesc) = :d"));
        q.ParamByName(QStringLiteral("d")).SetAsString(description.trimmed().toLower());
        q.Open();
        value = q.Eof() ? QString() : q.FieldByName(QStringLiteral("Transid")).AsString();
    };
    // The evaluator hands the arguments over as (definition, file, site, mode).
    m_eval.OnDpExport = [this](const QString &definition, const QString &file, const QString &site,
                               const QString &mode) {
        TExport exporter(m_module, m_databaseName);
        // ExportDefinition wants the mode before the site, so the last two arguments change places
        // here.
        exporter.ExportDefinition(definition, file, mode, site);
        for (const QString &message : std::as_const(exporter.Messages))
            Status(message);
        RunMessages << exporter.Messages;
    };
    m_eval.OnDpImport = [this](const QString &file) {
        TImport importer(m_module, m_databaseName);
        importer.OnStatus = OnStatus;
        importer.ImportDataPacket(file);
        FailedDocuments += importer.Failed;
    };
    m_eval.OnCsvImport = [this](const QString &definition) {
        TImport importer(m_module, m_databaseName);
        importer.OnStatus = OnStatus;
        importer.ImportByDefinition(definition);
        FailedDocuments += importer.Failed;
        RunMessages << importer.Messages;
    };
}

TQuery *TRunUtil::FiredQuery(const QString &name) const
{
    const QString wanted = name.trimmed();
    // The list is asked first, so a query that other code placed under the same module stays out
    // of reach unless firesql used its name.
    if (!m_firedQueries.contains(wanted.toLower()))
        return nullptr;
    for (QObject *child : m_module->children())
        if (auto *q = qobject_cast<TQuery *>(child); q && q->objectName().compare(wanted, Qt::CaseInsensitive) == 0)
            return q;
    return nullptr;
}

void TRunUtil::FireSql(const QString &name, const QString &sql)
{
    TQuery *q = TQuery::GetQuery(name.trimmed(), m_databaseName, m_module);
    q->Close();
    q->SetSQL(QString());
    // "{name}" parts become parameters (a value never becomes SQL text); ":name" parameters take the variables.
    const QString templateText = SqlTemplate::IsTemplate(sql) ? sql : QString();
    // A plain text is set here so that BindParams finds its parameters; for a template the SQL is
    // still empty and the text goes to BindParams instead.
    if (templateText.isEmpty())
        q->SetSQL(sql);
    EvalValues values(m_eval);
    ::BindParams(*q, templateText, values, 1);
    // Listed before the statement runs, so a query whose statement fails is still found by name
    // and closed by the destructor.
    if (!m_firedQueries.contains(name.trimmed().toLower()))
        m_firedQueries << name.trimmed().toLower();
    if (sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
        q->Open();
    else
        q->ExecSQL();
}

// ---------------------------------------------------------------------------------------------------------------
// Re-saving and re-posting

bool TRunUtil::CopiesUnsavedField(const QString &linkMapId)
{
    bool ok = false;
    const double id = linkMapId.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    TQuery q(nullptr, m_databaseName);
    // The join finds the map's source fields among the fields of the current document's type and
    // counts those whose save table is null or empty. PARAMETERS is a reserved word of Access SQL,
    // hence the brackets.
    q.SetSQL(QStringLiteral("select count(*) as n from LINKENTRYDOCDETAIL d, [PARAMETERS] p where d.LinkEntryDocid = :id "
                            "and LCase(p.Transid) = :t and LCase(p.Name) = LCase(d.SourceFieldName) "
                            "and (p.SaveTableName is null or p.SaveTableName = '')"));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(id);
    q.ParamByName(QStringLiteral("t")).SetAsString(m_document->TransId.trimmed().toLower());
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

void TRunUtil::SetDocumentType(const QString &transId, const std::optional<QStringList> &linkMapIds)
{
    // The link maps are part of the document's pipeline, so another list needs another document.
    if (!m_document || m_document->TransId.compare(transId.trimmed(), Qt::CaseInsensitive) != 0
        || m_linkMapIds != linkMapIds) {
        // The new document becomes m_document after SetTransId has succeeded. When that raises,
        // there is no document at all, and StoreDocument refuses to work instead of using the
        // former type.
        m_document.reset();
        auto document = std::make_unique<TDbCall>();
        document->DatabaseName = m_databaseName;
        document->DataModule = m_module;
        document->LinkIds = linkMapIds;
        document->SetTransId(transId.trimmed());
        m_document = std::move(document);
        m_linkMapIds = linkMapIds;
    }
    // Without link maps the flag stays as it was. With them, one map that copies an unsaved field
    // is enough for RepostDocument to take the RepostLinks path.
    if (linkMapIds) {
        ValidateBeforeReposting = false;
        for (const QString &id : *linkMapIds)
            if (CopiesUnsavedField(id)) {
                ValidateBeforeReposting = true;
                break;
            }
    }
}

QString TRunUtil::EndOfRunText() const
{
    QStringList parts = RunMessages;
    if (FailedDocuments > 0)
        parts << QString::number(FailedDocuments) + QStringLiteral(" documents failed: see ") + DataPacket::ResultFileName;
    return parts.join(u' ');
}

QString TRunUtil::ResaveDocument(double recordId)
{
    return StoreDocument(recordId, Work::Resave);
}

QString TRunUtil::RepostDocument(double recordId)
{
    return StoreDocument(recordId, Work::Repost);
}

// A missing document type or database raises to the caller, as it would fail every id; an error
// while one document is loaded or stored comes back as text, so a loop over many ids can go on.
QString TRunUtil::StoreDocument(double recordId, Work work)
{
    LastValidationText.clear();
    LastHeaderValues.clear();
    if (!m_document)
        throw EDatabaseError(QStringLiteral("No document type is selected"));
    TDatabase *db = TDatabase::Find(m_databaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("No database ") + m_databaseName);
    TDbCall &d = *m_document;
    try {
        TransactionGuard tx(*db);
        // An id of 0 or below loads nothing, and the work is done on the document as it stands.
        if (recordId > 0)
            d.LoadRecord(recordId);
        if (work == Work::Resave)
            d.SaveDocument();
        else if (ValidateBeforeReposting)
            d.RepostLinks();
        else
            d.PostLinksAndMasters();
        // Without the commit the guard rolls back when it leaves the try block; that happens
        // before the catch body below runs.
        if (d.ValidationText.isEmpty())
            tx.Commit();
        LastValidationText = d.ValidationText;
        LastHeaderValues = d.HeaderText;
    } catch (const Exception &e) {
        // Rolled back; the error is the document's entry in the caller's results like a validation text.
        d.HeaderText.clear();
        d.ListHeaderValues();
        LastValidationText = e.Message();
        LastHeaderValues = d.HeaderText;
    }
    // Reached after a commit and after a failure, once the texts are copied: the same TDbCall
    // takes the next id and must not carry over values of this one.
    d.ResetDocument();
    return LastValidationText;
}
