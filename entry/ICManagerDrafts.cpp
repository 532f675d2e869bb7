// Entry templates and drafts of the screen manager. A template (TEMPLATEDEF rows of a name) clears the entry and
// fills it with values or attaches default expressions; a draft is a text of "~"-separated field lines under a name
// in FNMK_TEMPTABLE. Names and values are bound parameters.
//
// Draft lines: field name ~ row ~ "0" ~ record id ~ value ~ mode of entry. The value is whatever lies between the
// fourth "~" and the last one, so a value may hold "~"; line breaks inside a value are written as U+2028 and turned
// back on loading, so a value may span lines without breaking the line format.
#include "entry/ICManagerFields.h"
#include "entry/ICManagerRows.h"
#include "entry/KorvexEdit.h"
#include "entry/KorvexMemo.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/uICManager.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"

#include <vector>

using namespace ICManagerFields;

namespace {

const QString LineEnd = QStringLiteral("\r\n");
constexpr QChar LineSeparator = QChar(0x2028);

// Makes a value fit on one draft line. The pair CR LF is replaced before the single characters, so
// "a" CR LF "b" gets one separator. With the single characters first it would get two, and the
// loaded value would show an extra empty line.
QString DraftValue(QString value)
{
    value.replace(QStringLiteral("\r\n"), QString(LineSeparator));
    value.replace(u'\n', LineSeparator);
    value.replace(u'\r', LineSeparator);
    return value;
}

// A whole id is written through qint64 so that it gets neither exponent nor rounding: 1234567
// gives "1234567", while 12.5 takes the other branch and gives "12.5".
QString IdText(double id)
{
    return id == qint64(id) ? QString::number(qint64(id)) : QString::number(id, 'g', 15);
}

// LoadDraft splits this line again and drops it when it finds fewer than six items, so each part
// must be written even when it is empty. The name and the mode must hold no "~", because the value
// is found by counting from both ends.
QString DraftLine(const QString &name, int row, double id, const QString &value, const QString &mode)
{
    return name + u'~' + QString::number(row) + QStringLiteral("~0~") + IdText(id) + u'~' + DraftValue(value) + u'~' + mode;
}

// One template row copied out of the query, so that filling the entry does not depend on the
// shared work query staying open. An exprn below 1 means that the row carries no expression.
struct TemplateRow
{
    QString field, value, mode, type;
    qint64 exprn = 0;
    int row = 1;
};

} // namespace

// The work query is shared under one name: each call closes it and replaces its SQL, so a caller
// must have finished reading an earlier result before this runs again.
TQuery *TICManager::PrepareWorkQuery(const QString &sql)
{
    TQuery *work = GetNamedQuery(QStringLiteral("ICWorkQuery"));
    work->Close();
    work->SetSQL(sql);
    return work;
}

void TICManager::ApplyTemplate(const QString &templateName)
{
    // The rows of this document type only: another type's template of the same name is not this one's.
    TQuery *q = PrepareWorkQuery(QStringLiteral(
        "Select A.TEMPLATEDEFID, A.NAME, A.FIELDNAME, A.FIELDVALUE, A.EXPRN, A.ROWNO, A.TRANSID, B.MODEOFENTRY, "
        "B.SETCARRY, B.TYPE from TEMPLATEDEF A, [PARAMETERS] B where LCase(A.name)=:name and A.transid = B.transid "
        "and A.FIELDNAME = B.NAME and LCase(A.transid) = :tid order by A.ROWNO, A.TEMPLATEDEFID"));
    q->ParamByName(QStringLiteral("name")).SetAsString(templateName.trimmed().toLower());
    q->ParamByName(QStringLiteral("tid")).SetAsString(m_transId.trimmed().toLower());
    q->Open();
    std::vector<TemplateRow> rows;
    for (q->First(); !q->Eof(); q->Next()) {
        TemplateRow r;
        r.field = q->FieldByName(QStringLiteral("FIELDNAME")).AsString().trimmed();
        r.value = q->FieldByName(QStringLiteral("FIELDVALUE")).AsString();
        r.mode = q->FieldByName(QStringLiteral("MODEOFENTRY")).AsString().trimmed().toLower();
        r.type = q->FieldByName(QStringLiteral("TYPE")).AsString().trimmed().left(1);
        r.exprn = q->FieldByName(QStringLiteral("EXPRN")).AsInteger();
        r.row = int(q->FieldByName(QStringLiteral("ROWNO")).AsInteger());
        rows.push_back(r);
    }
    q->Close();
    // A name without rows returns before ClearEntry, so an unknown template leaves the entry
    // untouched.
    if (rows.empty())
        return;
    ClearEntry(true);
    for (const TemplateRow &r : rows) {
        if (r.mode == u"autogenerate") {
            // Only a trimmed value of exactly four characters is handed to EvalSetSequence as the
            // prefix: " AB01 " counts as "AB01", while "INV" or an empty value goes to
            // ShowNextNumbers.
            if (r.value.trimmed().size() == 4)
                EvalSetSequence(QString(), r.field, r.value.trimmed());
            else
                ShowNextNumbers(r.field, true);
        } else if (r.exprn >= 1) {
            // The expression is tested before the value, so a row that has both gets the
            // expression and its value is ignored.
            SetTemplateExpression(r.field, r.row, r.exprn, LoadExpression(r.exprn));
        } else if (IsEmptyValue(r.value, r.type) != u"T") {
            SetFieldValue(r.field, r.row, r.value);
        }
    }
}

// Looks for a field control first and for a grid column second. When a control of the name exists
// the search ends there, also for a control that is neither edit nor memo and so takes no
// expression.
void TICManager::SetTemplateExpression(const QString &fieldName, int row, qint64 exprId, const QString &expression)
{
    if (QWidget *control = FieldControl(fieldName.trimmed())) {
        if (qobject_cast<TKorvexEdit *>(control) || qobject_cast<TKorvexMemo *>(control)) {
            TFieldControl *field = AsField(control);
            field->Expression = expression;
            field->ExprId = exprId;
        }
        return;
    }
    int column = 0;
    TKorvexGrid *grid = FindGridColumn(fieldName, &column);
    if (!grid)
        return;
    // The row is an index, so RowCount must exceed it: for row 3 in a grid of 2 rows, two rows are
    // appended and the indexes 0 to 3 exist.
    while (grid->RowCount() <= row)
        grid->AppendRow();
    grid->SetCellTemplate(column, row, expression, exprId);
}

// Builds the text that LoadDraft reads back. The first line is the document type in brackets,
// which LoadDraft compares exactly. The fields follow by frame and order, so loading sets them in
// that order too.
QString TICManager::DraftText()
{
    TQuery *q = GetNamedQuery(QStringLiteral("icmParamters"));
    q->Close();
    q->SetSQL(QStringLiteral("SELECT NAME,MODEOFENTRY,ASGRID,TYPE,HIDDEN,WIDTH,DECIMALS,EXPRN,FRAMENO,ORDERS FROM "
                             "\"PARAMETERS\" WHERE Lcase(TRANSID)=:tid order by frameno,orders"));
    q->ParamByName(QStringLiteral("tid")).SetAsString(m_transId.trimmed().toLower());
    q->Open();
    QStringList lines{u'[' + m_transId + u']'};
    for (q->First(); !q->Eof(); q->Next()) {
        const QString name = q->FieldByName(QStringLiteral("NAME")).AsString().trimmed();
        const QString mode = q->FieldByName(QStringLiteral("MODEOFENTRY")).AsString();
        QWidget *control = FieldControl(name);
        if (auto *e = qobject_cast<TKorvexEdit *>(control)) {
            lines << DraftLine(name, 1, 0, e->DisplayText(), mode);
        } else if (auto *m = qobject_cast<TKorvexMemo *>(control)) {
            lines << DraftLine(name, 1, 0, m->DisplayText(), mode);
        } else if (auto *l = qobject_cast<TFromListEdit *>(control)) {
            lines << DraftLine(name, 1, l->SelectedId(), l->Text(), mode);
        } else if (!control) {
            // A name without a control is looked up as a column of its frame's grid. If the frame
            // is no grid or has no such column, the field is left out of the draft.
            auto *grid = qobject_cast<TKorvexGrid *>(GetFrame(int(q->FieldByName(QStringLiteral("FRAMENO")).AsInteger())));
            const int column = grid ? grid->FindColumn(name) : -1;
            if (column < 0)
                continue;
            // Rows with state 0 are skipped but the others keep their grid index: with rows 1 and
            // 3 in use, the lines carry 1 and 3, and the gap returns on loading.
            for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
                if (grid->GetRowState(r) != 0)
                    lines << DraftLine(name, r, grid->GetCellId(column, r), grid->GetCellValue(column, r), mode);
        }
    }
    q->Close();
    return lines.join(LineEnd);
}

void TICManager::SaveDraft(const QString &name)
{
    // The text must be built before the query is prepared: DraftText works on the same named query
    // and would replace the SQL set below.
    const QString text = DraftText();
    TQuery *q = GetNamedQuery(QStringLiteral("icmParamters"));
    q->Close();
    q->SetSQL(QStringLiteral("UPDATE FNMK_TEMPTABLE SET TEMPFILENAME = :name, FIELDVALUES = :text "
                             "WHERE LCase(TEMPFILENAME) = :lname"));
    q->ParamByName(QStringLiteral("name")).SetAsString(name);
    q->ParamByName(QStringLiteral("text")).SetAsString(text);
    q->ParamByName(QStringLiteral("lname")).SetAsString(name.toLower());
    q->ExecSQL();
    // No row touched means that the draft is new. Since the update compares names without case,
    // saving "Order1" replaces an existing "ORDER1" and also takes over the new spelling.
    if (q->RowsAffected() == 0) {
        q->SetSQL(QStringLiteral("INSERT INTO FNMK_TEMPTABLE (TEMPFILENAME, FIELDVALUES) VALUES (:name, :text)"));
        q->ParamByName(QStringLiteral("name")).SetAsString(name);
        q->ParamByName(QStringLiteral("text")).SetAsString(text);
        q->ExecSQL();
    }
    q->SetSQL(QString());
}

// Returns false when no draft has the name or when it belongs to another document type. beforeFill
// runs only for an accepted draft, while the old entry is still in place.
bool TICManager::LoadDraft(const QString &name, const std::function<void()> &beforeFill)
{
    TQuery *q = GetNamedQuery(QStringLiteral("icmParamters"));
    q->Close();
    q->SetSQL(QStringLiteral("select *from FNMK_TEMPTABLE WHERE LCASE(TEMPFILENAME)=:name"));
    q->ParamByName(QStringLiteral("name")).SetAsString(name.toLower());
    q->Open();
    if (q->Eof()) {
        q->Close();
        return false;
    }
    const QStringList lines = ICManagerRows::SplitLines(q->FieldByName(QStringLiteral("FIELDVALUES")).AsString());
    q->Close();
    // The type is checked before anything is cleared, so a refused draft leaves the entry as it was.
    if (lines.isEmpty() || lines.first() != u'[' + m_transId + u']')
        return false;
    if (beforeFill)
        beforeFill();
    ClearEntry(true);
    ResetRefreshOnSaveQueries();
    for (QWidget *frame : std::as_const(m_frames))
        if (auto *grid = qobject_cast<TKorvexGrid *>(frame))
            grid->ClearCellIds();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList items = lines.at(i).split(u'~');
        if (items.size() < 6)
            continue;
        // "NOTE~1~0~0~a~b~accept" splits into 7 items; the 2 items from index 4 are joined again
        // to "a~b". With exactly six items, just one is taken.
        QString value = items.mid(4, items.size() - 5).join(u'~');
        value.replace(LineSeparator, u'\n');
        const QString field = items.at(0);
        SetFieldValue(field, items.at(1).trimmed().toInt(), value);
        // Runs after the stored value is set, so the draft text does not overwrite what the
        // numbering shows.
        if (items.last().trimmed().toLower() == u"autogenerate")
            ShowNextNumbers(field, true);
    }
    return true;
}

void TICManager::DeleteDraft(const QString &name)
{
    // An empty name ends here, before a delete statement is prepared.
    if (name.isEmpty())
        return;
    TQuery *q = PrepareWorkQuery(QStringLiteral("delete * from fnmk_temptable where lcase(tempfilename)=:name"));
    q->ParamByName(QStringLiteral("name")).SetAsString(name.toLower());
    q->ExecSQL();
    q->SetSQL(QString());
}

// The form that scripts reach through OnLoadTempFile: it passes no beforeFill, and its result
// tells the script whether the draft was accepted.
bool TICManager::EvalLoadDraft(const QString &name)
{
    return LoadDraft(name);
}
