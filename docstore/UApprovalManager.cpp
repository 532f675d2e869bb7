/*
 * Applies a document type's approval rules to the store around a save. Loading a type caches its
 * levels, linked operations, sub-forms and the signed-in user's condition, and later calls work
 * from those lists. ProcessSave then turns Mode, the user's category and the condition into the
 * store's level and status. While postings run, AuthorizeOperation reads that level back from the
 * store, so ProcessSave or SetLevelForUser must have set it first. Granted operations are kept
 * both in the table and in a cached list tied to one document id.
 */
#include "docstore/UApprovalManager.h"

#include "docstore/uStoreData.h"
#include "expr/UParse.h"
#include "foundation/CurrentValues.h"
#include "foundation/uConnection.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <cmath>

namespace {

bool SameType(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool SameId(double a, double b)
{
    // Record ids travel as doubles, so they are compared as rounded whole numbers and a tiny
    // fraction cannot make equal ids differ.
    return std::llround(a) == std::llround(b);
}

} // namespace

QString TApprovalManager::Database() const
{
    if (!DatabaseName.isEmpty())
        return DatabaseName;
    return Store ? Store->DatabaseName() : QString();
}

QString TApprovalManager::OperationsTable() const
{
    return TransId.toUpper() + QStringLiteral("OPERATIONS");
}

double TApprovalManager::DocumentId() const
{
    if (!Store)
        return 0;
    // The id of a saved record wins over the one the document was opened with, so the result can
    // change in the course of a save.
    return Store->SavedMainRecordId > 0 ? Store->SavedMainRecordId : Store->MainRecordId;
}

void TApprovalManager::SetTransId(const QString &transId)
{
    TransId = transId.trimmed();
    const QString type = TransId.toLower();
    m_levels.clear();
    m_operations.clear();
    m_subForms.clear();
    m_granted.clear();
    // No real document is expected under -1, so the next authorization of a type with levels reads
    // the granted rows again instead of using those of the former type.
    m_grantedFor = -1;
    UserCondition.clear();

    TQuery q(nullptr, Database());
    q.SetSQL(QStringLiteral("select a.approvaldefid,a.transid,a.levelno,a.approvalcondition,pu.korvexusersid,"
                            "pu.username from KORVEXUSERS pu,APPROVALDEF a where pu.korvexusersid=a.userinfoid "
                            "and LCase(a.transid)=:transtype order by a.levelno"));
    q.ParamByName(QStringLiteral("transtype")).SetAsString(type);
    q.Open();
    for (; !q.Eof(); q.Next())
        m_levels.append({q.FieldByName(QStringLiteral("approvaldefid")).AsFloat(),
                         int(q.FieldByName(QStringLiteral("levelno")).AsInteger()),
                         q.FieldByName(QStringLiteral("approvalcondition")).AsFloat(),
                         q.FieldByName(QStringLiteral("korvexusersid")).AsFloat(),
                         q.FieldByName(QStringLiteral("username")).AsString()});
    q.Close();

    q.SetSQL(QStringLiteral("select a.levelno, o.operationdefid,o.operationtype,o.definitionid from APPROVALDEF a,"
                            "OPERATIONDEF o where a.approvaldefid=o.approvaldefid and LCase(a.transid)=:Transtype "
                            "order by a.levelno"));
    q.ParamByName(QStringLiteral("Transtype")).SetAsString(type);
    q.Open();
    // The rows arrive in level order, and AuthorizeOperation depends on it: it stops at the first
    // operation above the document's level.
    for (; !q.Eof(); q.Next())
        m_operations.append({int(q.FieldByName(QStringLiteral("levelno")).AsInteger()),
                             q.FieldByName(QStringLiteral("operationtype")).AsString(),
                             q.FieldByName(QStringLiteral("definitionid")).AsFloat()});
    q.Close();

    q.SetSQL(QStringLiteral("select * from SUBFORMDEF where LCase(transid)=:transtype"));
    q.ParamByName(QStringLiteral("transtype")).SetAsString(type);
    q.Open();
    for (; !q.Eof(); q.Next())
        m_subForms.append({q.FieldByName(QStringLiteral("frametype")).AsString().trimmed().toLower(),
                           q.FieldByName(QStringLiteral("name")).AsString()});
    q.Close();

    HasLevels = !m_levels.isEmpty();
    // The levels are sorted ascending, so the last one is the highest; 0 stands for a type without
    // levels.
    TopLevel = HasLevels ? m_levels.last().levelNo : 0;

    const double category = double(Current().CurCategoryId);
    for (const Level &l : m_levels) {
        // The first level row of the user's category decides, and the loop ends there even when
        // that row has no condition. ProcessSave searches the list in the same order and so lands
        // on the same row.
        if (!SameId(l.categoryId, category))
            continue;
        if (l.condition > 0) {
            q.SetSQL(QStringLiteral("Select * from REPEXPR where exprid = :id"));
            q.ParamByName(QStringLiteral("id")).SetAsFloat(l.condition);
            q.Open();
            if (!q.Eof())
                UserCondition = q.FieldByName(QStringLiteral("Expression")).AsString();
            q.Close();
        }
        break;
    }
}

void TApprovalManager::ProcessSave()
{
    const QString stored = Store->ApprovalStatus.trimmed().toLower();
    // Checked before anything is changed, so a refused document keeps its level and status. It
    // holds in each Mode, including delete.
    if (stored == u"r" || stored == u"a")
        throw Exception(QStringLiteral("Can not modify/Delete approved or Rejected document"));
    SubFormName.clear();
    m_granted.clear();
    // A type without levels is left waiting at level 0 whatever Mode says, and it gets no approval
    // sub-form.
    if (!HasLevels) {
        Store->ApprovalStatus = QStringLiteral("W");
        Store->ApprovalLevel = 0;
        return;
    }
    ReadGranted();

    const double category = double(Current().CurCategoryId);
    const Level *located = nullptr;
    for (const Level &l : m_levels)
        if (SameId(l.categoryId, category)) {
            located = &l;
            break;
        }
    // A user whose category has no level puts the document back to level 0.
    if (!located) {
        Store->ApprovalStatus = QStringLiteral("W");
        Store->ApprovalLevel = 0;
    } else {
        bool approves = false;
        // Without an evaluator, or when the evaluation fails, the user does not approve outright.
        // Only a result of "t", in any case and with blanks trimmed, counts as true.
        if (!UserCondition.trimmed().isEmpty() && Evaluator && Evaluator->Evaluate(UserCondition))
            approves = Evaluator->Result.toString().trimmed().toLower() == u"t";
        if (approves) {
            // A condition that holds lifts the document straight to the top. With levels 1, 2 and
            // 3 and a user at level 2, it goes to level 3; otherwise it stays at 2.
            Store->ApprovalLevel = TopLevel;
            Store->ApprovalStatus = QStringLiteral("A");
        } else {
            Store->ApprovalLevel = located->levelNo;
        }
    }
    // Mode has the last word on the status. For approve and save it follows from the level alone:
    // with a top level of 3, level 2 gives "W" and level 3 gives "A". Delete keeps what was set
    // above.
    switch (Mode) {
    case 0:
    case 4:
        Store->ApprovalStatus = Store->ApprovalLevel == TopLevel ? QStringLiteral("A") : QStringLiteral("W");
        break;
    case 1: Store->ApprovalStatus = QStringLiteral("R"); break;
    case 2: Store->ApprovalStatus = QStringLiteral("P"); break;
    case 3: Store->ApprovalStatus = QStringLiteral("E"); break;
    default: break;
    }

    // Indexed by Mode, so the order must match its numbering: 0 takes "a", 1 "r", 2 "p" and 3 "e".
    // Save and delete fall outside the table and leave SubFormName empty.
    static const char *const frameTypes[] = {"a", "r", "p", "e"};
    if (Mode >= 0 && Mode <= 3)
        for (const auto &[frameType, name] : m_subForms)
            if (frameType == QLatin1String(frameTypes[Mode])) {
                SubFormName = name;
                break;
            }
}

void TApprovalManager::SetLevelForUser(const QString &categoryName)
{
    const QString name = categoryName.trimmed();
    if (name.isEmpty())
        return;
    for (const Level &l : m_levels)
        if (l.categoryName.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            Store->ApprovalLevel = l.levelNo;
            return;
        }
}

void TApprovalManager::ReadGranted()
{
    m_granted.clear();
    const QString table = OperationsTable();
    TQuery q(nullptr, Database());
    q.SetSQL(QStringLiteral("Select * from ") + SqlDialect::quoteIdent(table) + QStringLiteral(" where ")
             + SqlDialect::quoteIdent(Store->MainTable + QStringLiteral("id")) + QStringLiteral(" = :id"));
    // Remembering the id together with the rows lets AuthorizeOperation notice that the store has
    // moved on to another document.
    m_grantedFor = DocumentId();
    q.ParamByName(QStringLiteral("id")).SetAsFloat(m_grantedFor);
    q.Open();
    for (; !q.Eof(); q.Next())
        m_granted.append({q.FieldByName(table + QStringLiteral("id")).AsFloat(),
                          q.FieldByName(QStringLiteral("operationtype")).AsString(),
                          q.FieldByName(QStringLiteral("Definitionid")).AsFloat()});
    q.Close();
}

int TApprovalManager::FindGranted(const QString &operationType, double definitionId) const
{
    for (int i = 0; i < m_granted.size(); ++i)
        if (SameId(m_granted[i].definitionId, definitionId) && SameType(m_granted[i].type, operationType))
            return i;
    return -1;
}

void TApprovalManager::WriteOperationRow(const QString &operationType, double definitionId)
{
    const QString table = OperationsTable();
    const double rowId = double(GenerateRecordId(QString(), 0));
    TQuery q(nullptr, Database());
    q.SetSQL(QStringLiteral("insert into ") + SqlDialect::quoteIdent(table) + QStringLiteral(" (")
             + SqlDialect::quoteIdent(table + QStringLiteral("id")) + QStringLiteral(", ")
             + SqlDialect::quoteIdent(Store->MainTable + QStringLiteral("id"))
             + QStringLiteral(", operationtype, Definitionid, userid) values (:rid, :doc, :t, :d, :u)"));
    q.ParamByName(QStringLiteral("rid")).SetAsFloat(rowId);
    q.ParamByName(QStringLiteral("doc")).SetAsFloat(DocumentId());
    q.ParamByName(QStringLiteral("t")).SetAsString(operationType);
    q.ParamByName(QStringLiteral("d")).SetAsFloat(definitionId);
    q.ParamByName(QStringLiteral("u")).SetAsFloat(double(Current().CurUserId));
    q.ExecSQL();
    // The cached list is extended along with the table, so a repeated request in the same save
    // finds the grant and writes no second row.
    m_granted.append({rowId, operationType, definitionId});
}

bool TApprovalManager::AuthorizeOperation(const QString &operationType, double definitionId, bool &recorded)
{
    recorded = false;
    // A type without levels restricts nothing: the operation may run and no row is recorded for
    // it.
    if (!HasLevels)
        return true;
    // The granted operations are the current document's: a window that decided nothing yet for it, or decided
    // for the document shown before, reads them now.
    if (!SameId(m_grantedFor, DocumentId()))
        ReadGranted();
    const int found = FindGranted(operationType, definitionId);
    switch (Mode) {
    case 0:
    case 4:
        // An operation already on record may run again without a new row, and recorded stays
        // false.
        if (found >= 0)
            return true;
        for (const Operation &o : m_operations) {
            // At document level 2, operations of levels 1 and 2 can match; the first one of level
            // 3 ends the search, because the list is in level order.
            if (o.levelNo > Store->ApprovalLevel)
                break;
            if (SameId(o.definitionId, definitionId) && SameType(o.type, operationType)) {
                WriteOperationRow(operationType, definitionId);
                recorded = true;
                return true;
            }
        }
        return false;
    case 2:
    case 3:
        return found >= 0;
    // Reject and delete land here. An operation that was never granted has nothing to reverse, so
    // the answer is no. Otherwise its row goes from the table and the cached list together, and a
    // second request for the same operation is refused.
    default: {
        if (found < 0)
            return false;
        TQuery q(nullptr, Database());
        const QString table = OperationsTable();
        q.SetSQL(QStringLiteral("delete from ") + SqlDialect::quoteIdent(table) + QStringLiteral(" where ")
                 + SqlDialect::quoteIdent(table + QStringLiteral("id")) + QStringLiteral(" = :rid"));
        q.ParamByName(QStringLiteral("rid")).SetAsFloat(m_granted[found].rowId);
        q.ExecSQL();
        m_granted.removeAt(found);
        return true;
    }
    }
}
