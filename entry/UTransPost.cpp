/*
 * Builds new documents out of the rows of an entry grid and saves them one at a time.
 * SetDefinition loads the posting rules through DatabaseName, so that field must be set first. For
 * each rule PostToTargets matches grid columns to target fields, creates one target object and
 * sorts the grid rows into Groups and DetailGroups. The fill methods put a group into that
 * object's store and SaveTarget saves it. The groups of a rule share m_target, so it must be reset
 * after each of them.
 */
#include "entry/UTransPost.h"

#include "docstore/uDbCall.h"
#include "docstore/uStoreData.h"
#include "docstore/uValidate.h"
#include "entry/UKorvexGrid.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QDir>
#include <QHash>
#include <QWidget>

namespace {

// A mapped field the target type does not define: that target fails, the run goes on.
class InvalidMapField : public Exception
{
public:
    using Exception::Exception;
};

// Decides on the first letter after leading blanks: "T" and " true" count as true, while "Y", "1"
// and an empty text count as false.
bool IsTrue(const QString &text)
{
    return text.trimmed().startsWith(u't', Qt::CaseInsensitive);
}

} // namespace

TTransPost::TTransPost() = default;
TTransPost::~TTransPost() = default;

QString TTransPost::ResultsPath()
{
    return QDir(KorvexIniFolder()).filePath(QStringLiteral("Results.txt"));
}

void TTransPost::SetDefinition(const QString &name)
{
    // An empty name keeps a definition loaded earlier, together with its frame number.
    if (name.isEmpty())
        return;
    // The query compares with lcase of the column, so the bound name must be lower case as well.
    m_name = name.toLower();
    m_definition = std::make_unique<TQuery>(nullptr, DatabaseName);
    m_definition->setObjectName(QStringLiteral("BulkPostDef"));
    m_definition->SetSQL(QStringLiteral("Select * from BulkPostDef where lcase(DEFINITIONNAME) = :n order by BulkPostDefid"));
    m_definition->ParamByName(QStringLiteral("n")).SetAsString(m_name);
    m_definition->Open();
    m_frameNo = m_definition->Eof() ? 0 : int(m_definition->FieldByName(QStringLiteral("Frameno")).AsInteger());
}

void TTransPost::ShowProgress(const QString &text)
{
    if (Progress)
        Progress(text);
}

void TTransPost::WriteLines(const QStringList &lines)
{
    for (const QString &line : lines)
        m_results.write((line + u'\n').toUtf8());
    // Flushed so that the messages are in the file even if a later document ends the run with an
    // exception.
    m_results.flush();
}

void TTransPost::PostToTargets()
{
    if (ProgressPanel) {
        ProgressPanel->show();
        ProgressPanel->raise();
    }
    m_results.close();
    m_results.setFileName(ResultsPath());
    QFile::remove(ResultsPath());
    if (!m_results.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Cannot create ") + ResultsPath());
    // Hides the panel and closes the file on the early return, at the end of the loop and when an
    // exception leaves the method.
    struct Close
    {
        TTransPost *self;
        ~Close()
        {
            if (self->ProgressPanel)
                self->ProgressPanel->hide();
            self->m_results.close();
        }
    } close{this};
    if (!m_definition || !SourceGrid)
        return;
    for (m_definition->First(); !m_definition->Eof(); m_definition->Next()) {
        TQuery &d = *m_definition;
        m_groupField = d.FieldByName(QStringLiteral("GroupField")).AsString().trimmed();
        m_detailField = d.FieldByName(QStringLiteral("DetailGroupfield")).AsString().trimmed();
        m_targetType = d.FieldByName(QStringLiteral("TargetTransid")).AsString().trimmed();
        Groups.clear();
        DetailGroups.clear();
        TQuery map(nullptr, DatabaseName);
        map.setObjectName(QStringLiteral("BulkPostMap"));
        map.SetSQL(QStringLiteral("Select * from BulkPostMap where BulkPostDefid = :id order by BulkPostMapid"));
        map.ParamByName(QStringLiteral("id")).SetAsFloat(d.FieldByName(QStringLiteral("BulkPostDefid")).AsFloat());
        map.Open();
        m_mapRows.clear();
        // Walks the grid columns, not the map rows: a column gets at most one target field,
        // columns without a map row are dropped, and m_mapRows ends up in grid column order.
        for (int c = 0; c < ColumnNames.size(); ++c)
            if (map.Locate(QStringLiteral("SourceField"), ColumnNames.at(c), TQuery::CaseInsensitive))
                m_mapRows.append({c, map.FieldByName(QStringLiteral("TargetField")).AsString().trimmed(),
                                  IsTrue(map.FieldByName(QStringLiteral("MapToId")).AsString())});
        ShowProgress(QStringLiteral("Preparing to post to ") + m_targetType);
        CreateTargetDocument(m_targetType);
        GroupRows();
            for (int g = 0; g < Groups.size(); ++g) {
            ShowProgress(QStringLiteral("Posting ") + QString::number(Groups.size() - g));
            bool saved = false;
            try {
                if (m_detailField.isEmpty())
                    FillGroup(Groups.at(g));
                else
                    FillGroupWithDetails(Groups.at(g));
                m_target->Store->SortFrameOrder();
                saved = SaveTarget();
            } catch (const InvalidMapField &e) {
                m_target->ListHeaderValues();
                WriteLines({QStringLiteral("[Message start]"), QStringLiteral("Transaction Details : ") + m_target->TransId,
                            m_target->HeaderText, QStringLiteral("Error Message :"), e.Message(), QStringLiteral(" ")});
                m_target->ResetDocument();
            }
            // While the trace is visible, the first document not saved ends this target type; the
            // outer loop still goes on to the next definition row.
            if (!saved && TTraceProtocol::Instance().Visible())
                break;
        }
    }
}

void TTransPost::CreateTargetDocument(const QString &transId)
{
    m_target = std::make_unique<TDbCall>();
    m_target->DataModule = DataModule;
    m_target->DatabaseName = DatabaseName;
    m_target->TraceHook = [](const QString &line) { Trace(line); };
    m_target->SetTransId(transId);
    m_target->Validator->KeepTypedNumbers = true;
}

// Number columns lose their thousands commas, so "1,250.50" comes back as "1250.50". A column
// beyond the end of ColumnTypes is returned as it stands.
QString TTransPost::CellValue(int row, int column) const
{
    const QString text = SourceGrid->Cells(column, row);
    if (column < ColumnTypes.size() && ColumnTypes.at(column).toLower() == u'n')
        return QString(text).remove(u',');
    return text;
}

// Sorts the grid rows in one pass; groups keep the order in which their keys first appear. Keys
// are compared exactly, so "A" and "a" make two documents, though column names are found without
// regard to case.
void TTransPost::GroupRows()
{
    auto find = [this](const QString &name) {
        if (name.isEmpty())
            return -1;
        for (int c = 0; c < ColumnNames.size(); ++c)
            if (ColumnNames.at(c).compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    };
    const int typeCol = find(QStringLiteral("targettransid"));
    const int groupCol = find(m_groupField);
    const int detailCol = find(m_detailField);
    const int last = SourceGrid->RowCount() - 1;
    QHash<QString, int> groupIndex, detailIndex;
    for (int r = SourceGrid->FixedRows(); r <= last; ++r) {
        ShowProgress(QStringLiteral("Preparing to post ") + QString::number(last - r + 1));
        // An empty row of the grid (its last, open row) makes no document.
        if (SourceGrid->GetRowState(r) == 0)
            continue;
        // With a targettransid column a row goes only to the target type it names, so one grid can
        // feed several definition rows.
        if (typeCol >= 0 && CellValue(r, typeCol).toLower() != m_target->TransId.toLower())
            continue;
        // Without a group column the key is empty for each row, so they all land in one document.
        const QString g = groupCol >= 0 ? CellValue(r, groupCol) : QString();
        int gi = groupIndex.value(g, -1);
        if (gi < 0) {
            Groups.append({g, {}, {}});
            gi = int(Groups.size()) - 1;
            groupIndex.insert(g, gi);
        }
        Group &group = Groups[gi];
        if (detailCol < 0) {
            group.Rows << r;
            continue;
        }
        // Detail groups belong to their own group: the pair of group and detail value is the key.
        const QString dk = CellValue(r, detailCol);
        // The group index is digits only, so the first bar ends it and a bar inside a detail value
        // cannot mix up two groups. Details X, Y, X in rows 1, 2, 3 of one group give X rows 1 and
        // 3, Y row 2, and group.Rows 1 and 2.
        const QString pair = QString::number(gi) + u'|' + dk;
        const int di = detailIndex.value(pair, -1);
        if (di < 0) {
            DetailGroups.append({g, dk, {r}});
            group.Details << int(DetailGroups.size()) - 1;
            detailIndex.insert(pair, int(DetailGroups.size()) - 1);
            group.Rows << r;
        } else {
            DetailGroups[di].Rows << r;
        }
    }
}

// Finds the field by name and sets kind from its definition. In a store without sub-frames every
// grid field counts as a parent frame field. The returned reference points into m_target's store,
// so it must not outlive that object.
const TFieldDef &TTransPost::ReadTargetField(const QString &name, Kind *kind) const
{
    const TStoreData &store = *m_target->Store;
    for (const TFieldDef &d : store.AllDefinitions) {
        if (d.Name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!d.AsGrid.startsWith(u't', Qt::CaseInsensitive))
            *kind = Kind::NonGrid;
        else if (store.SubFrames.isEmpty() || store.ParentFrames.contains(QString::number(d.FrameNo)))
            *kind = Kind::ParentFrame;
        else
            *kind = Kind::SubFrame;
        return d;
    }
    throw InvalidMapField(QStringLiteral("Invalid field ") + name + QStringLiteral(" in bulk post map"));
}

void TTransPost::StoreTargetValue(const TFieldDef &def, bool mapToId, const QString &cell, int row, int parentRow)
{
    TStoreData &store = *m_target->Store;
    // A MapToId cell holds the id itself: it is stored as the number, with an empty text.
    const double id = mapToId ? TextToFloat(cell.trimmed()) : 0;
    store.StoreField(def.Name, def.Type, def.SaveTableName, mapToId ? QString() : cell, QString(), row, id, 0,
                     def.FrameNo, 0, def.SourceKey);
    store.SetFieldParentRow(def.Name, row, parentRow);
}

// Makes document row i from the i-th grid row of the group: grid rows 4, 7 and 9 become rows 1, 2
// and 3. Header fields are stored once, in row 1, from the first grid row.
void TTransPost::FillGroup(const Group &group)
{
    for (int i = 1; i <= group.Rows.size(); ++i) {
        const int r = group.Rows.at(i - 1);
        for (const MapRow &m : std::as_const(m_mapRows)) {
            Kind kind;
            const TFieldDef &def = ReadTargetField(m.TargetField, &kind);
            if (kind == Kind::NonGrid) {
                if (i == 1)
                    StoreTargetValue(def, m.MapToId, CellValue(group.Rows.first(), m.Column), 1, 0);
            } else {
                StoreTargetValue(def, m.MapToId, CellValue(r, m.Column), i, 0);
            }
        }
    }
}

// Numbers are added up over the detail rows, with blank cells as 0; other types take the first
// row's cell. Cells "1,200" and "300" of a number column give "1500".
QString TTransPost::DetailGroupValue(const DetailGroup &detail, int column, const TFieldDef &def) const
{
    if (def.Type.toLower() != u'n')
        return CellValue(detail.Rows.first(), column);
    double sum = 0;
    for (int r : detail.Rows) {
        const QString v = CellValue(r, column).trimmed();
        sum += v.isEmpty() ? 0 : TextToFloat(v);
    }
    // Fifteen significant digits hide binary rounding: 0.1 plus 0.2 is written as 0.3.
    return QString::number(sum, 'g', 15);
}

// A detail group becomes parent row i, and its grid rows become sub-form rows tagged with i. b
// runs on through the whole document: detail groups of two rows and one row give sub-form rows 1
// and 2 under parent 1 and row 3 under parent 2.
void TTransPost::FillGroupWithDetails(const Group &group)
{
    int b = 1;
    for (int i = 1; i <= group.Details.size(); ++i) {
        const DetailGroup &detail = DetailGroups.at(group.Details.at(i - 1));
        const int q = detail.Rows.first();
        for (int r : detail.Rows) {
            for (const MapRow &m : std::as_const(m_mapRows)) {
                Kind kind;
                const TFieldDef &def = ReadTargetField(m.TargetField, &kind);
                if (kind == Kind::NonGrid) {
                    if (i == 1 && r == q)
                        StoreTargetValue(def, m.MapToId, CellValue(q, m.Column), 1, 0);
                } else if (kind == Kind::ParentFrame) {
                    if (r == q)
                        StoreTargetValue(def, m.MapToId, DetailGroupValue(detail, m.Column, def), i, 0);
                } else {
                    StoreTargetValue(def, m.MapToId, CellValue(r, m.Column), b, i);
                }
            }
            ++b;
        }
    }
}

bool TTransPost::SaveTarget()
{
    try {
        QString validation;
        {
            // The inner block ends the transaction before a message is written. If SaveDocument
            // throws, the guard is also gone by the time the catch block runs.
            TransactionGuard tx(*Database);
            m_target->SaveDocument();
            validation = m_target->ValidationText;
            if (validation.isEmpty())
                tx.Commit();
        } // rolled back when not committed
        if (!validation.isEmpty()) {
            WriteLines({QStringLiteral("Transaction Details : ") + m_target->TransId, m_target->HeaderText,
                        QStringLiteral("Error Message :"), validation, QStringLiteral(" ")});
            m_target->ResetDocument();
            return false;
        }
        m_target->ResetDocument();
        return true;
    } catch (const Exception &e) {
        m_target->ListHeaderValues();
        WriteLines({QStringLiteral("[Message start]"), QStringLiteral("Transaction Details : ") + m_target->TransId,
                    m_target->HeaderText, QStringLiteral("Error Message :"), e.Message(), QStringLiteral(" ")});
        m_target->ResetDocument();
        // A save that failed midway leaves its tables' datasets in insert state; the next target starts on
        // closed ones.
        m_target->Store->CloseTables();
        return false;
    }
}
