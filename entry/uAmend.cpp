/*
 * Reads the amendments of one record from its history table and puts former values back on the
 * screen and into the store. In one path exec fills the list, and OK hands the chosen number to
 * ShowAmendment. The other, DeleteLastAmendment, undoes the newest amendment, including rows it
 * added or deleted, and then removes its history. Both work on Store, Manager, TransId and
 * RecordId, which must be set beforehand. ShowAmendment also reuses the query m_work, so
 * LoadAmendments must have run before it.
 */
#include "entry/uAmend.h"

#include "docstore/uStoreData.h"
#include "entry/DialogButtons.h"
#include "entry/UKorvexGrid.h"
#include "entry/uICManager.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

// One changed field in one row, copied from the query so that the query can be closed before the
// screen changes. ShowAmendment fills just the name, row number and old value; the other members
// keep their defaults.
struct HistoryRow
{
    QString fieldName;
    int frameNo = 0, rowNo = 0, parentRow = 0;
    bool deleted = false;
    QString oldValue, newValue;
    double oldIdValue = 0, idValue = 0, tableRecId = 0;
};

// Record ids are held as double. Rounding turns 41.9999999 into 42, where a plain cast would give
// 41.
qint64 WholeId(double id)
{
    return qint64(std::llround(id));
}

} // namespace

TfrmAmend::TfrmAmend(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmAmend"));
    setWindowTitle(QStringLiteral("Amendment"));
    setModal(true);
    resize(300, 110);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    lblAmendNo = new QLabel(QStringLiteral("Amendment No."), this);
    lblAmendNo->setObjectName(QStringLiteral("lblAmendNo"));
    cboAmendNo = new QComboBox(this);
    cboAmendNo->setObjectName(QStringLiteral("cboAmendNo"));
    cboAmendNo->setEditable(false); // a drop-down list: typing chooses nothing
    cboAmendNo->setMinimumWidth(180);
    row->addWidget(lblAmendNo);
    row->addWidget(cboAmendNo, 1);
    layout->addLayout(row);
    AddOkCancelButtons(this, layout, btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, &TfrmAmend::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmAmend::btnCancelClick);
    ScaleFormToSkin(this);
}

TfrmAmend::~TfrmAmend() = default;

QString TfrmAmend::HistoryTable() const
{
    return SqlDialect::quoteIdent(TransId.toLower() + QStringLiteral("history"));
}

void TfrmAmend::LoadAmendments()
{
    if (!Store)
        throw Exception(QStringLiteral("Database Error"));
    m_work = std::make_unique<TQuery>(nullptr, Store->DatabaseName());
    // The table can hold several changed fields for one amendment, so distinct reduces them to one
    // entry for each number and date, newest first.
    m_work->SetSQL(QStringLiteral("select distinct modno, modifieddate from ") + HistoryTable()
                   + QStringLiteral(" where recordid = :RID order by modno desc"));
    m_work->ParamByName(QStringLiteral("RID")).SetAsInteger(WholeId(RecordId));
    m_work->Open();
    cboAmendNo->clear();
    for (; !m_work->Eof(); m_work->Next())
        cboAmendNo->addItem(m_work->FieldByName(QStringLiteral("modno")).AsString() + QStringLiteral(" - ")
                            + m_work->FieldByName(QStringLiteral("modifieddate")).AsString());
    m_work->Close();
    // Nothing is preselected, so OK does nothing until an entry is chosen.
    cboAmendNo->setCurrentIndex(-1);
}

int TfrmAmend::exec()
{
    LoadAmendments();
    ApplyFormColours(this);
    return QDialog::exec();
}

void TfrmAmend::btnOkClick()
{
    if (cboAmendNo->currentIndex() < 0)
        return;
    // Takes the text before the first hyphen, so hyphens within the date do not matter: an entry
    // that starts with "3 - " gives 3.
    const int modNo = cboAmendNo->currentText().section(u'-', 0, 0).trimmed().toInt();
    ShowAmendment(modNo);
}

void TfrmAmend::btnCancelClick()
{
    // Nothing was written into the screen: it shows no amendment.
    AmendmentShown = false;
    reject();
}

void TfrmAmend::ShowAmendment(int modNo)
{
    m_work->Close();
    m_work->SetSQL(QStringLiteral("select fieldname, rowno, oldvalue from ") + HistoryTable()
                   + QStringLiteral(" where modno = :Mno and recordid = :RID"));
    m_work->ParamByName(QStringLiteral("Mno")).SetAsInteger(modNo);
    m_work->ParamByName(QStringLiteral("RID")).SetAsInteger(WholeId(RecordId));
    m_work->Open();
    QList<HistoryRow> rows;
    for (; !m_work->Eof(); m_work->Next()) {
        HistoryRow r;
        r.fieldName = m_work->FieldByName(QStringLiteral("fieldname")).AsString();
        r.rowNo = int(m_work->FieldByName(QStringLiteral("rowno")).AsInteger());
        r.oldValue = m_work->FieldByName(QStringLiteral("oldvalue")).AsString();
        rows << r;
    }
    m_work->Close();
    for (const HistoryRow &r : std::as_const(rows))
        Manager->SetFieldValue(r.fieldName, r.rowNo, r.oldValue);
    AmendmentShown = true;
    // accept hides the dialog and sets the result but does not leave the method, so the store is
    // still filled below.
    accept();
    // The store holds what the screen shows.
    TQuery defs(nullptr, Store->DatabaseName());
    defs.SetSQL(QStringLiteral("select name, type, savetablename, frameno, sourcekey from [parameters] where transid = :TID "
                               "order by frameno, orders"));
    defs.ParamByName(QStringLiteral("TID")).SetAsString(TransId);
    defs.Open();
    for (const HistoryRow &r : std::as_const(rows)) {
        // The definitions are searched from the start for each history row. The first exact match
        // wins, so a name used in two frames takes the one with the lower frame number.
        for (defs.First(); !defs.Eof(); defs.Next()) {
            if (defs.FieldByName(QStringLiteral("name")).AsString() != r.fieldName)
                continue;
            const QString type = defs.FieldByName(QStringLiteral("type")).AsString().trimmed();
            Store->StoreField(r.fieldName, type.isEmpty() ? u'c' : type.at(0), defs.FieldByName(QStringLiteral("savetablename")).AsString().trimmed(),
                              r.oldValue, r.oldValue, r.rowNo, 0, 0, int(defs.FieldByName(QStringLiteral("frameno")).AsInteger()), 0,
                              IsYesFlag(defs.FieldByName(QStringLiteral("sourcekey")).AsString()));
            break;
        }
    }
}

// Undoes the newest amendment in a fixed order: read its rows, check the field names, change
// screen and store, and delete the history last. An exception on the way therefore leaves the
// history in place.
void TfrmAmend::DeleteLastAmendment()
{
    const QString table = SqlDialect::quoteIdent(TransId.toUpper() + QStringLiteral("HISTORY"));
    TQuery q(nullptr, Store->DatabaseName());
    q.SetSQL(QStringLiteral("SELECT max(modno) FROM ") + table + QStringLiteral(" WHERE RECORDID = :RID"));
    q.ParamByName(QStringLiteral("RID")).SetAsInteger(WholeId(RecordId));
    q.Open();
    const int modNo = q.Eof() ? 0 : int(q.Fields(0).AsInteger());
    q.Close();

    // Rows of one restored record stay together also when two deleted rows carry the same row number.
    q.SetSQL(QStringLiteral("SELECT * FROM ") + table
             + QStringLiteral(" WHERE MODNO = :Mno AND RECORDID = :RID ORDER BY FRAMENO, ROWNO, DELFLAG DESC, TABLERECID"));
    q.ParamByName(QStringLiteral("Mno")).SetAsInteger(modNo);
    q.ParamByName(QStringLiteral("RID")).SetAsInteger(WholeId(RecordId));
    q.Open();
    QList<HistoryRow> rows;
    for (; !q.Eof(); q.Next()) {
        HistoryRow r;
        r.fieldName = q.FieldByName(QStringLiteral("fieldname")).AsString();
        r.frameNo = int(q.FieldByName(QStringLiteral("frameno")).AsInteger());
        r.rowNo = int(q.FieldByName(QStringLiteral("rowno")).AsInteger());
        r.parentRow = int(q.FieldByName(QStringLiteral("parentrow")).AsInteger());
        r.deleted = q.FieldByName(QStringLiteral("delflag")).AsString().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
        r.oldValue = q.FieldByName(QStringLiteral("oldvalue")).AsString();
        r.newValue = q.FieldByName(QStringLiteral("newvalue")).AsString();
        r.oldIdValue = q.FieldByName(QStringLiteral("oldidvalue")).AsFloat();
        r.idValue = q.FieldByName(QStringLiteral("idvalue")).AsFloat();
        r.tableRecId = q.FieldByName(QStringLiteral("tablerecid")).AsFloat();
        rows << r;
    }
    q.Close();

    auto definition = [this](const QString &name) -> const TFieldDef * {
        for (const TFieldDef &d : Store->AllDefinitions)
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &d;
        return nullptr;
    };
    // Every field of a row that may have been added must be known before the screen or the store change, so that
    // a refusal leaves both as they were.
    for (const HistoryRow &r : std::as_const(rows))
        if (!r.deleted && !definition(r.fieldName))
            throw Exception(QStringLiteral("Unable to find field ") + r.fieldName);

    // Live rows form a group by frame and row number; deleted ones need the table record id too.
    // Comparing with the first row is enough because the query sorts group members next to each
    // other.
    auto sameGroup = [](const HistoryRow &a, const HistoryRow &b) {
        return a.frameNo == b.frameNo && a.rowNo == b.rowNo && a.deleted == b.deleted
               && (!a.deleted || a.tableRecId == b.tableRecId);
    };
    // shift is the distance between a row number in the history and the row's present place. Say
    // row 2 was deleted and the row that then became 2 was changed: the deleted one is put back at
    // 2, shift becomes 1, and the change is undone at 2 + 1 = 3.
    int shift = 0;
    int frame = -1;
    bool restored = false;
    for (qsizetype start = 0; start < rows.size();) {
        qsizetype end = start + 1;
        while (end < rows.size() && sameGroup(rows[start], rows[end]))
            ++end;
        const HistoryRow &head = rows[start];
        // Each frame numbers its own rows, so the count starts again.
        if (head.frameNo != frame) {
            frame = head.frameNo;
            shift = 0;
            restored = false;
        } else if (restored) {
            // Counted one group late, since a restored row itself takes its own number. Two
            // deleted rows both numbered 2 go to 2 and 3.
            ++shift;
        }
        restored = false;
        double recordId = head.tableRecId;
        const int row = head.rowNo + shift;
        if (head.deleted) {
            OpenGap(frame, row);
            restored = true;
            // The old table record was deleted, so the restored row is stored without its id.
            recordId = 0;
        } else {
            // A live row counts as added by the amendment if none of its fields had an old value.
            // For type 'n' a zero such as "0.00" is as good as empty, while for other types the
            // text "0" is a value.
            bool added = true;
            for (qsizetype i = start; i < end && added; ++i) {
                const TFieldDef *d = definition(rows[i].fieldName);
                const QString &old = rows[i].oldValue;
                added = d->Type == u'n' ? old.trimmed().isEmpty() || old.toDouble() == 0 : old.isEmpty();
            }
            if (added) {
                RemoveRow(frame, row);
                // Rows below move up by one: with shift 1, history row 4 is removed at 5, and
                // history row 5 is then found at 5 + 0.
                --shift;
                start = end;
                continue;
            }
        }
        const bool subFrame = Store->SubFrames.contains(QString::number(frame));
        for (qsizetype i = start; i < end; ++i) {
            const HistoryRow &r = rows[i];
            if (!subFrame)
                Manager->SetFieldValue(r.fieldName, row, r.oldValue);
            Store->StoreFieldByName(r.fieldName, row, r.oldValue, r.newValue, r.oldIdValue, r.idValue, recordId);
            if (r.parentRow > 0)
                Store->SetFieldParentRow(r.fieldName, row, r.parentRow);
        }
        start = end;
    }
    // Runs after the last group, when row numbers no longer change and parent rows can be looked
    // up.
    RestoreSubFormIds();

    q.SetSQL(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE MODNO = :Mno AND RECORDID = :RID"));
    q.ParamByName(QStringLiteral("Mno")).SetAsInteger(modNo);
    q.ParamByName(QStringLiteral("RID")).SetAsInteger(WholeId(RecordId));
    q.ExecSQL();
}

// Grid and store must insert at the same place, or their row numbers drift apart. A frame that is
// no TKorvexGrid gives a null cast and changes in the store alone.
void TfrmAmend::OpenGap(int frame, int row)
{
    if (!Store->SubFrames.contains(QString::number(frame)))
        if (auto *grid = qobject_cast<TKorvexGrid *>(Manager->GetFrame(frame)))
            grid->InsertRow(row);
    Store->InsertRow(frame, row);
}

void TfrmAmend::RemoveRow(int frame, int row)
{
    if (!Store->SubFrames.contains(QString::number(frame)))
        if (auto *grid = qobject_cast<TKorvexGrid *>(Manager->GetFrame(frame)))
            grid->DeleteRow(row);
    Store->DeleteRow(frame, row);
}

// Copies the id field of each parent row into the subform rows that belong to it, reading the
// parent's values from the store.
void TfrmAmend::RestoreSubFormIds()
{
    TQuery defs(nullptr, Store->DatabaseName());
    defs.SetSQL(QStringLiteral("select * from subformdef where transid = :t"));
    defs.ParamByName(QStringLiteral("t")).SetAsString(TransId);
    defs.Open();
    for (; !defs.Eof(); defs.Next()) {
        const QString idField = defs.FieldByName(QStringLiteral("idfield")).AsString().trimmed();
        const int frame = int(defs.FieldByName(QStringLiteral("frameno")).AsInteger());
        if (idField.isEmpty())
            continue;
        const int count = Store->GetFrameRowCount(frame);
        for (int i = 1; i <= count; ++i) {
            const int parent = Store->ParentRowOf(frame, i);
            // Rows without a parent, and parents without that field, yield -1 and are skipped.
            const int at = parent > 0 ? Store->IndexOfField(idField, parent) : -1;
            if (at < 0)
                continue;
            const TFieldRec &source = Store->FieldAt(at);
            const QString name = idField + QStringLiteral("_IdField");
            // For an id field named item the copy is called item_IdField. It sits in row i of the
            // subform's frame but takes type, value, id and key flag from the parent's field.
            Store->StoreField(name, source.FieldType, QString(), source.Value, QString(), i, source.IdValue, 0, frame, 0,
                              source.IsKey);
            Store->SetFieldParentRow(name, i, parent);
        }
    }
}

#include "moc_uAmend.cpp"
