/*
 * Edits field mappings in a grid for the design objects selected in the inspector. Tag chooses the
 * mode and has to be set before the dialog is shown: 1 for match forms, 2 for fill grids, 3 for
 * generator maps. Showing fills the grid from the first selected object of that kind; Ok writes
 * the rows to all selected objects of the kind and sets the inspector's value label. Until then
 * the grid cells hold the working data, so Cancel leaves the objects as they were. Mode 3 also
 * remembers the last visited row, and its group-field rules depend on that memory.
 */
#include "inspector/uMapping.h"

#include "designer/DesignObjects.h"
#include "designer/Terminology.h"
#include "designer/ui/KorvexStringGrid.h"
#include "designer/ui/MyKorvexGrid.h"
#include "inspector/uExpWindow.h"
#include "inspector/uProperties.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "repository/uInputSQL.h"

#include <QDate>
#include <QPushButton>
#include <QScreen>

namespace {

// Common form for hash keys and flag tests, so " true " and "TRUE" compare equal.
QString Upper(const QString &text) { return text.trimmed().toUpper(); }

// An unmapped object gets an empty mark, which also empties the inspector's label.
QString Mark(const QString &word, bool mapped) { return mapped ? word + QStringLiteral(" [Mapping]") : QString(); }

// Rounds up, so CeilDiv(7, 2) is 4; a divisor of zero or less gives 0 instead of a division fault.
int CeilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

} // namespace

TfrmMapping::TfrmMapping(TfrmProperties *inspector, QWidget *parent)
    : QDialog(parent), m_inspector(inspector)
{
    setObjectName(QStringLiteral("TfrmMapping"));
    setWindowTitle(QStringLiteral("Mapping !"));
    sgdMapping = new TMyKorvexGrid(this);
    sgdMapping->setObjectName(QStringLiteral("sgdMapping"));
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // A push button in a dialog is auto-default unless told otherwise, and Enter could then
        // press it while someone works in the grid.
        b->setAutoDefault(false);
        return b;
    };
    btnOk = button("btnOk", QStringLiteral("&Ok"));
    btnCancel = button("btnCancel", QStringLiteral("&Cancel"));
    btnSimplify = button("btnSimplify", QStringLiteral("&Simplify"));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { OkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSimplify, &QPushButton::clicked, this, Guarded([this] { SimplifyClick(); }));
    // Below the designer's main window, as wide as the screen.
    QWidget *main = inspector ? inspector->MainWindow : nullptr;
    if (QScreen *s = screen())
        setGeometry(ExpWindowPlace(s->geometry(), main ? main->frameGeometry() : QRect()));
}

TfrmMapping::~TfrmMapping() = default;

// ---- The grid

void TfrmMapping::prepareGrid(const QStringList &headings)
{
    sgdMapping->NumberRows = false;
    sgdMapping->SetColCount(int(headings.size()));
    sgdMapping->SetFixedCols(0);
    sgdMapping->SetFixedRows(1);
    // One heading row and one empty data row; the show methods set the real count once they know
    // their entries.
    sgdMapping->SetRowCount(2);
    for (int c = 0; c < sgdMapping->ColCount(); ++c) {
        sgdMapping->SetColumnDataType(c, u'C');
        sgdMapping->SetColumnAllowEmpty(c, true);
        sgdMapping->Grid->SetCells(c, 0, headings.at(c));
    }
    // Column 0 stays in the grid with zero width, so the visible columns count from 1 and the
    // cell() calls use those numbers.
    sgdMapping->SetColumnReadOnly(0, true);
    sgdMapping->Grid->SetColWidths(0, 0);
}

void TfrmMapping::setList(int column, const LookupList &list)
{
    // A copy is kept beside the grid's own list because the Ok checks look up typed targets
    // through ColumnList.
    m_lists.insert(column, list);
    sgdMapping->SetColumnList(column, list);
}

const LookupList &TfrmMapping::ColumnList(int column) const
{
    // The result is a reference, so a column without a list needs an empty one that outlives the
    // call.
    static const LookupList none;
    const auto it = m_lists.find(column);
    return it == m_lists.end() ? none : *it;
}

QString TfrmMapping::cell(int column, int row) const { return sgdMapping->Grid->Cells(column, row); }
void TfrmMapping::setCell(int column, int row, const QString &text) { sgdMapping->Grid->SetCells(column, row, text); }
// Row 0 is the heading, so loops over the data run from 1 up to and including this count.
int TfrmMapping::dataRows() const { return sgdMapping->RowCount() - 1; }

void TfrmMapping::selectRow(int row)
{
    // The first column a person may edit in that row.
    sgdMapping->Grid->FocusCell(Tag == 3 ? 1 : 2, row);
}

// Collected anew on each call, in the inspector's object order. The pointers still belong to the
// document, and the Kind test is what makes the cast valid.
QList<TDesignerField *> TfrmMapping::documentFields() const
{
    QList<TDesignerField *> fields;
    for (DesignObject *o : m_inspector->Objects())
        if (o->Kind() == DesignKind::Field)
            fields << static_cast<TDesignerField *>(o);
    return fields;
}

// Ignores case and outer blanks in the given name and returns the first match; a blank name gives
// null, so callers have to test the result.
TDesignerField *TfrmMapping::documentField(const QString &name) const
{
    const QString n = name.trimmed();
    for (TDesignerField *f : documentFields())
        if (!n.isEmpty() && f->Name.compare(n, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

template <class Map>
QList<Map *> TfrmMapping::selectedMaps() const
{
    // The kind comes from Tag and not from the template argument, so Map has to be the type that
    // fits the current Tag; with another type the cast below would be wrong.
    const DesignKind kind = Tag == 1 ? DesignKind::MatchForm : Tag == 2 ? DesignKind::FillGrid : DesignKind::LED;
    QList<Map *> maps;
    for (DesignObject *o : m_inspector->SelectedObjects())
        if (o->Kind() == kind)
            maps << static_cast<Map *>(o);
    return maps;
}

// ---- Showing, layout, "&Ok"

void TfrmMapping::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] {
        btnSimplify->setVisible(Tag == 3);
        if (Tag == 1)
            showGroupMap();
        else if (Tag == 2)
            showFillGrid();
        else if (Tag == 3)
            showGeneratorMap();
        // showFillGrid has found nothing to map and a reject is already queued, so layout and
        // focus are skipped.
        if (m_closing)
            return;
        arrange();
        sgdMapping->Grid->FocusCell(Tag == 3 ? 1 : 2, 1);
        sgdMapping->Grid->setFocus();
    });
}

void TfrmMapping::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    arrange();
}

void TfrmMapping::arrange()
{
    const int buttonHeight = 25;
    sgdMapping->setGeometry(0, 0, qMax(0, width() - 10), qMax(0, height() - 3 * buttonHeight));
    // Mode 3 is left out here because showGeneratorMap gives its columns fixed widths.
    if ((Tag == 1 || Tag == 2) && sgdMapping->ColCount() > 1) {
        const int columns = sgdMapping->ColCount() - 1;
        // Shares the width among the visible columns. A grid 1000 wide with two of them gives
        // CeilDiv(990, 2) = 495, less 20, so 475 each; the floor of 10 below keeps columns visible
        // in a very narrow window.
        const int w = CeilDiv(sgdMapping->width() - 10, columns) - 20;
        for (int c = 1; c <= columns; ++c)
            sgdMapping->Grid->SetColWidths(c, qMax(10, w));
    }
    // The grid leaves three button heights free. In a dialog 400 high it ends at 325 and the
    // buttons run from 337 to 362.
    const int top = sgdMapping->height() + buttonHeight / 2;
    btnCancel->setGeometry(sgdMapping->width() - 80, top, 80, buttonHeight);
    btnOk->setGeometry(btnCancel->x() - 10 - 80, top, 80, buttonHeight);
    btnSimplify->setGeometry(0, top, 80, buttonHeight);
}

void TfrmMapping::OkClick()
{
    // The checks and the write-back read cells, so an edit still open has to reach its cell first.
    sgdMapping->Grid->CommitEditor();
    // A failed check in modes 1 and 2 keeps the dialog open for correction; mode 3 has no check
    // that can refuse.
    bool done = true;
    if (Tag == 1)
        done = okGroupMap();
    else if (Tag == 2)
        done = okFillGrid();
    else if (Tag == 3)
        okGeneratorMap();
    if (done)
        accept();
}

// ---- Group maps

void TfrmMapping::showGroupMap()
{
    setWindowTitle(TermMatchForm + QStringLiteral(" Mapping !"));
    prepareGrid({QString(), QStringLiteral("Source Field"), QStringLiteral("Target Field")});
    sgdMapping->AutoAppend = false;
    sgdMapping->SetColumnReadOnly(1, true);
    const QList<TDesignerMatchForm *> maps = selectedMaps<TDesignerMatchForm>();
    // Maps upper-case parameter names of the match transaction to their upper-case match field
    // types. okGroupMap looks for IDFIELD here, so with no selected map, or after a query that
    // failed before its first row, Ok is refused.
    m_matchFieldTypes.clear();
    if (!maps.isEmpty()) {
        try {
            TQuery q(nullptr, m_inspector->DatabaseName());
            q.SetSQL(QStringLiteral("SELECT UCase(NAME) AS UPPERNAME,UCase(MATCHFIELDTYPE) AS UPPERMFT FROM [PARAMETERS] "
                                    "WHERE TRIM(UCase(TRANSID))=:transid"));
            q.ParamByName(QStringLiteral("transid")).SetAsString(Upper(maps.first()->MATCHTRANSID));
            q.Open();
            for (; !q.Eof(); q.Next())
                m_matchFieldTypes.insert(q.FieldByName(QStringLiteral("UPPERNAME")).AsString(),
                                         q.FieldByName(QStringLiteral("UPPERMFT")).AsString());
        } catch (const Exception &e) {
            ShowMessage(e.Message());
        }
    }
    setList(2, m_inspector->BuildMatchFieldList());
    const QList<TDesignerField *> fields = documentFields();
    sgdMapping->SetRowCount(int(fields.size()) + 1);
    const TDesignerMatchForm *map = maps.isEmpty() ? nullptr : maps.first();
    for (int i = 0; i < fields.size(); ++i) {
        const int row = i + 1;
        setCell(1, row, fields[i]->Name);
        if (!map)
            continue;
        // The first entry for a source field wins. value(j) gives an empty text where the target
        // list is shorter than the source list.
        for (qsizetype j = 0; j < map->SourceFields.size(); ++j)
            if (map->SourceFields[j].compare(fields[i]->Name, Qt::CaseInsensitive) == 0) {
                setCell(2, row, map->TargetFields.value(j));
                break;
            }
    }
}

bool TfrmMapping::okGroupMap()
{
    // All checks run before the first map is touched, so a refused Ok changes nothing.
    for (int row = 1; row <= dataRows(); ++row) {
        const QString source = cell(1, row).trimmed();
        if (!source.isEmpty() && !documentField(source)) {
            ShowMessage(QStringLiteral("Invalid Source") + TermField + QStringLiteral(" Name :") + cell(1, row));
            selectRow(row);
            return false;
        }
        const QString target = cell(2, row).trimmed();
        // A blank target counts as listed, since a field may stay unmapped; other texts have to
        // match a look-up entry, ignoring case and outer blanks.
        bool listed = target.isEmpty();
        for (const auto &[id, text] : ColumnList(2))
            listed = listed || text.trimmed().compare(target, Qt::CaseInsensitive) == 0;
        if (!listed) {
            ShowMessage(QStringLiteral("Invalid Target Field Name :") + cell(2, row));
            selectRow(row);
            return false;
        }
    }
    // One row whose target has the type IDFIELD is enough. A cell holding " custid " is looked up
    // as "CUSTID".
    bool idField = false;
    for (int row = 1; row <= dataRows(); ++row)
        idField = idField || m_matchFieldTypes.value(Upper(cell(2, row))) == QLatin1String("IDFIELD");
    if (!idField) {
        ShowMessage(QStringLiteral("Field having MatchFieldType as IDField should be present in TargetField"));
        return false;
    }
    QString mark;
    for (TDesignerMatchForm *map : selectedMaps<TDesignerMatchForm>()) {
        map->SourceFields.clear();
        map->TargetFields.clear();
        // Rows without a target are dropped. Both lists grow together, because showGroupMap pairs
        // them by index.
        for (int row = 1; row <= dataRows(); ++row)
            if (!cell(2, row).trimmed().isEmpty()) {
                map->SourceFields << cell(1, row);
                map->TargetFields << cell(2, row);
            }
        // The same rows go into each map, so the mark of the last one holds for all of them; with
        // no map selected it stays empty.
        map->MAPDETAIL = mark = Mark(TermMatchForm, !map->SourceFields.isEmpty());
    }
    m_inspector->SetValueLabel(mark);
    return true;
}

// ---- Fill grids

void TfrmMapping::showFillGrid()
{
    setWindowTitle(TermFillGrid + QStringLiteral(" Mapping !"));
    prepareGrid({QString(), QStringLiteral("Source Field"), QStringLiteral("Target Field"),
                 QStringLiteral("Collate Type")});
    sgdMapping->AutoAppend = false;
    sgdMapping->SetColumnReadOnly(1, true);
    const QString targetFrame = m_inspector->GetPropertyValue(QStringLiteral("TARGETFRAME")).trimmed();
    // Offers the fields that lie in the frame named by TARGETFRAME. If that property is blank the
    // list stays empty, and okFillGrid then accepts nothing but blank targets.
    LookupList targets;
    for (TDesignerField *f : documentFields())
        if (const TDesignerFrame *frame = f->Frame();
            frame && !targetFrame.isEmpty() && frame->Name.compare(targetFrame, Qt::CaseInsensitive) == 0)
            targets << std::pair{f->Name, f->Name};
    setList(2, targets);
    const QStringList sources = fillGridSources();
    if (m_closing)
        return;
    // Keeps one empty data row when there are no sources: qMax(1, 0) + 1 gives 2 rows with the
    // heading.
    sgdMapping->SetRowCount(int(qMax<qsizetype>(1, sources.size())) + 1);
    const QList<TDesignerFillGrid *> maps = selectedMaps<TDesignerFillGrid>();
    const TDesignerFillGrid *map = maps.isEmpty() ? nullptr : maps.first();
    for (int i = 0; i < sources.size(); ++i) {
        const int row = i + 1;
        setCell(1, row, sources[i]);
        if (!map)
            continue;
        for (qsizetype j = 0; j < map->SourceFieldNames.size(); ++j)
            if (map->SourceFieldNames[j].compare(sources[i], Qt::CaseInsensitive) == 0) {
                setCell(2, row, map->TargetFieldNames.value(j));
                setCell(3, row, map->CollateTypes.value(j));
                break;
            }
    }
    sgdMapping->OnSelectElement = [this](QObject *, QString &, int &col, int &row) {
        if (col == 2)
            fillGridTargetChosen(row);
    };
}

// Finds the source names in a fixed order of preference. A frame named in SOURCEDC wins, even if
// it has no fields; otherwise the object's SQL is used, unless FROMKORVEXQUERY is TRUE, in which
// case the columns stored for the query named by the NAME property are read.
QStringList TfrmMapping::fillGridSources()
{
    QStringList names;
    const QString sourceFrame = m_inspector->GetPropertyValue(QStringLiteral("SOURCEDC")).trimmed();
    if (!sourceFrame.isEmpty()) {
        for (TDesignerField *f : documentFields())
            if (const TDesignerFrame *frame = f->Frame();
                frame && frame->Name.compare(sourceFrame, Qt::CaseInsensitive) == 0)
                names << f->Name;
        return names;
    }
    if (Upper(m_inspector->GetPropertyValue(QStringLiteral("FROMKORVEXQUERY"))) != QLatin1String("TRUE")) {
        const QList<TDesignerFillGrid *> maps = selectedMaps<TDesignerFillGrid>();
        const QString sql = maps.isEmpty() ? QString() : maps.first()->SQL;
        if (sql.trimmed().isEmpty()) {
            ShowMessage(QStringLiteral("No SQL avalilable."));
            // This runs inside the show event, so the reject is queued until that event is done;
            // m_closing tells showFillGrid and showEvent to stop in the meantime.
            m_closing = true;
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
            return {};
        }
        return sqlSourceNames(sql);
    }
    try {
        TQuery q(nullptr, m_inspector->DatabaseName());
        q.SetSQL(QStringLiteral("SELECT COLUMNNAME FROM QUERYCOLS WHERE QUERYMASTERID=(SELECT QUERYMASTERID FROM "
                                "QUERYMASTER WHERE QUERYNAME=:name)"));
        q.ParamByName(QStringLiteral("name")).SetAsString(m_inspector->GetPropertyValue(QStringLiteral("NAME")));
        q.Open();
        for (; !q.Eof(); q.Next())
            names << q.Fields(0).AsString();
    } catch (const Exception &e) {
        // Names read before the failure are still returned, so the grid may show part of the
        // columns.
        ShowMessage(e.Message());
    }
    return names;
}

// Learns the column names by opening the statement instead of parsing its text, so each parameter
// needs a value first. If opening fails, the message is shown and the list comes back empty.
QStringList TfrmMapping::sqlSourceNames(const QString &sql)
{
    // Each parameter takes a sample of its field's type; one that names no field is taken as text, so the later
    // ones keep their own types.
    QHash<QString, QString> types;
    for (const QString &name : ScanParameters(CleanSQL(sql, true))) {
        const TDesignerField *field = documentField(name);
        // The first letter of the data type picks the sample: "Numeric" becomes "N" and is sent as
        // 200010. Fields with SourceKey TRUE are not entered and so fall back to text, as unknown
        // names do.
        if (field && Upper(field->SourceKey) != QLatin1String("TRUE"))
            types.insert(Upper(name), Upper(field->DataType).left(1));
    }
    QStringList names;
    try {
        TQuery q(nullptr, m_inspector->DatabaseName());
        q.SetSQL(CleanSQL(sql, false));
        const QStringList params = q.ParamNames();
        for (qsizetype i = 0; i < params.size(); ++i) {
            TParam &p = q.ParamByName(params[i]);
            // Keys were stored through Upper, so a parameter finds its type whatever case the
            // statement uses.
            const QString type = types.value(Upper(params[i]), QStringLiteral("C"));
            if (type == QLatin1String("D"))
                p.SetAsDate(QDate(1977, 4, 4));
            else if (type == QLatin1String("N"))
                p.SetAsFloat(200010);
            else
                p.SetAsString(QStringLiteral("1"));
        }
        OpenRolledBack(q);
        names = q.FieldNames();
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    return names;
}

// Runs when a target has been picked from the look-up. A target without a source, or one already
// used in another row, is taken out again, so the earlier row keeps its mapping.
void TfrmMapping::fillGridTargetChosen(int row)
{
    const QString target = cell(2, row).trimmed();
    if (target.isEmpty())
        return;
    if (cell(1, row).trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Without Source field you can not map a field."));
        setCell(2, row, QString());
        return;
    }
    for (int r = 1; r <= dataRows(); ++r)
        if (r != row && cell(2, r).trimmed().compare(target, Qt::CaseInsensitive) == 0) {
            // The message reads the cell, so it has to come before the cell is emptied.
            ShowMessage(QStringLiteral("Field ") + cell(2, row) + QStringLiteral(" already mapped"));
            setCell(2, row, QString());
            return;
        }
}

bool TfrmMapping::okFillGrid()
{
    // Checks every row before any map is cleared, so a refusal leaves the maps untouched. The list
    // texts are plain field names, hence no trimming on that side.
    for (int row = 1; row <= dataRows(); ++row) {
        const QString target = cell(2, row).trimmed();
        bool listed = target.isEmpty();
        for (const auto &[id, text] : ColumnList(2))
            listed = listed || text.compare(target, Qt::CaseInsensitive) == 0;
        if (!listed) {
            ShowMessage(QStringLiteral("Invalid Target Field Name :") + cell(2, row));
            selectRow(row);
            return false;
        }
    }
    QString mark;
    for (TDesignerFillGrid *map : selectedMaps<TDesignerFillGrid>()) {
        map->SourceFieldNames.clear();
        map->TargetFieldNames.clear();
        map->CollateTypes.clear();
        // A row counts when it has both source and target. The three lists are filled in step
        // because showFillGrid reads them by one shared index.
        for (int row = 1; row <= dataRows(); ++row)
            if (!cell(1, row).trimmed().isEmpty() && !cell(2, row).trimmed().isEmpty()) {
                map->SourceFieldNames << cell(1, row);
                map->TargetFieldNames << cell(2, row);
                map->CollateTypes << cell(3, row);
            }
        map->MAPDETAILS = mark = Mark(TermFillGrid, !map->SourceFieldNames.isEmpty());
    }
    m_inspector->SetValueLabel(mark);
    return true;
}

// ---- Generator maps

void TfrmMapping::showGeneratorMap()
{
    setWindowTitle(TermLED + QStringLiteral(" Mapping !"));
    prepareGrid({QString(), QStringLiteral("Source Field"), QStringLiteral("Target Field"),
                 QStringLiteral("Target Row"), QStringLiteral("Field Value"), QStringLiteral("FieldID Value"),
                 QStringLiteral("Group Field"), QStringLiteral("Row Control Field")});
    for (int c = 1; c <= GenRowControl; ++c)
        sgdMapping->Grid->SetColWidths(c, c == GenTargetRow || c == GenFieldValue ? 100 : 175);
    // Caches the parameters of the transaction whose description equals the TARGETTRANSID
    // property. The rules below take grid membership, source key and container number from here;
    // without these entries targetField finds nothing and the rules treat targets as unknown.
    m_targets.clear();
    try {
        TQuery q(nullptr, m_inspector->DatabaseName());
        q.SetSQL(QStringLiteral("SELECT P.PARAMETERID AS PARAMETERID,P.NAME AS NAME,P.ASGRID AS ASGRID,P.FRAMENO AS "
                                "FRAMENO,P.SOURCEKEY AS SOURCEKEY FROM [PARAMETERS] P,TRANSDEFMASTER T WHERE "
                                "TRIM(P.TRANSID)=TRIM(T.TRANSID) AND UCase(T.TRANSDESC)=:description"));
        q.ParamByName(QStringLiteral("description"))
            .SetAsString(m_inspector->GetPropertyValue(QStringLiteral("TARGETTRANSID")).toUpper());
        q.Open();
        for (; !q.Eof(); q.Next())
            m_targets << TargetField{q.FieldByName(QStringLiteral("NAME")).AsString(),
                                     Upper(q.FieldByName(QStringLiteral("ASGRID")).AsString()) == QLatin1String("T"),
                                     Upper(q.FieldByName(QStringLiteral("SOURCEKEY")).AsString()) == QLatin1String("T"),
                                     q.FieldByName(QStringLiteral("FRAMENO")).AsInteger()};
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
    const QList<TDesignerLED *> maps = selectedMaps<TDesignerLED>();
    const TDesignerLED *map = maps.isEmpty() ? nullptr : maps.first();
    const qsizetype entries = map ? map->TargetFieldNames.size() : 0;
    // Heading, entries and two spare rows: 4 stored entries give 7 rows, of which data rows 5 and
    // 6 are blank for additions.
    sgdMapping->SetRowCount(int(entries) + 3);
    for (qsizetype i = 0; map && i < entries; ++i) {
        const int row = int(i) + 1;
        // The target list sets the number of entries; value(i) fills in an empty text where
        // another list is shorter.
        setCell(GenSource, row, map->SourceFieldNames.value(i));
        setCell(GenTarget, row, map->TargetFieldNames.value(i));
        setCell(GenTargetRow, row, map->TargetRownos.value(i));
        setCell(GenFieldValue, row, map->FieldValues.value(i));
        setCell(GenFieldIdValue, row, map->FieldIdValues.value(i));
        setCell(GenGroupField, row, map->GroupfieldNames.value(i));
        setCell(GenRowControl, row, map->ControlFieldnames.value(i));
    }
    // The document's fields as the look-ups of the source, group and row-control columns offer them.
    LookupList fields;
    for (TDesignerField *f : documentFields())
        fields << std::pair{f->Name, f->Name + QString(25, u' ')};
    for (int c : {int(GenSource), int(GenGroupField), int(GenRowControl)})
        setList(c, fields);
    setList(GenTarget, m_inspector->TargetFieldsSQL());
    sgdMapping->OnKeyPress = [this](QObject *, QChar &key) {
        // Target rows are numbers, so any other character typed in that column is replaced by a
        // null one.
        if (sgdMapping->Grid->Col() == GenTargetRow && !key.isDigit())
            key = QChar();
    };
    sgdMapping->OnSelectElement = [this](QObject *, QString &, int &col, int &row) { generatorChosen(col, row); };
    sgdMapping->OnSelectCell = [this](QObject *, int col, int row, bool &) { generatorCellSelected(col, row); };
    // Leaving the grid repeats the cell checks for the current cell, so a target row edited last
    // is still compared with its remembered value.
    sgdMapping->OnExit = [this](QObject *) { generatorCellSelected(sgdMapping->Grid->Col(), sgdMapping->Grid->Row()); };
}

// The pointer leads into m_targets and holds until showGeneratorMap fills that list again. Blank
// and unknown names give null.
const TfrmMapping::TargetField *TfrmMapping::targetField(const QString &name) const
{
    const QString n = name.trimmed();
    for (const TargetField &t : m_targets)
        if (!n.isEmpty() && t.Name.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Both names have to be known targets. An unknown or blank one shares a container with nothing,
// not even with itself.
bool TfrmMapping::sameContainer(const QString &a, const QString &b) const
{
    const TargetField *x = targetField(a), *y = targetField(b);
    return x && y && x->FrameNo == y->FrameNo;
}

// A group field needs a target in a grid and target row "0", and besides that either a fixed field
// value or a source field that itself lies in a grid frame.
bool TfrmMapping::allowsGroupField(int row) const
{
    const TargetField *target = targetField(cell(GenTarget, row));
    if (!target || !target->InGrid || cell(GenTargetRow, row).trimmed() != QLatin1String("0"))
        return false;
    if (!cell(GenFieldValue, row).isEmpty())
        return true;
    const TDesignerField *source = documentField(cell(GenSource, row));
    return source && source->Frame() && source->Frame()->IsGrid();
}

// The rows whose target lies in the same container as this row's (a container numbered above 0).
void TfrmMapping::ruleP1(int row)
{
    // P1 pushes this row's group field to the rows of its container that have target row "0". The
    // condition uses the target row remembered when the row was entered, not the present cell. An
    // empty group field is pushed as well and clears the others.
    if (m_lastTargetRow.trimmed() != QLatin1String("0"))
        return;
    const TargetField *own = targetField(cell(GenTarget, row));
    if (!own || own->FrameNo <= 0)
        return;
    for (int r = 1; r <= dataRows(); ++r)
        if (sameContainer(cell(GenTarget, r), cell(GenTarget, row)) && cell(GenTargetRow, r).trimmed() == QLatin1String("0"))
            setCell(GenGroupField, r, cell(GenGroupField, row));
}

void TfrmMapping::ruleP2(int row)
{
    // P2 pushes like P1 but follows the present target row, whatever its number. If this row
    // targets container 3 with target row "2", the rows of container 3 that also have "2" take
    // over its group field.
    const TargetField *own = targetField(cell(GenTarget, row));
    const QString targetRow = cell(GenTargetRow, row).trimmed();
    if (!own || own->FrameNo <= 0 || targetRow.isEmpty())
        return;
    for (int r = 1; r <= dataRows(); ++r)
        if (sameContainer(cell(GenTarget, r), cell(GenTarget, row)) && cell(GenTargetRow, r).trimmed() == targetRow)
            setCell(GenGroupField, r, cell(GenGroupField, row));
}

void TfrmMapping::ruleP3(int row)
{
    // P3 works the other way and pulls. A row not on "0" loses its group field; a row on "0" takes
    // the first one found from the top of its container, whatever target row that peer has.
    if (cell(GenTargetRow, row).trimmed() != QLatin1String("0")) {
        setCell(GenGroupField, row, QString());
        return;
    }
    for (int r = 1; r <= dataRows(); ++r)
        if (sameContainer(cell(GenTarget, r), cell(GenTarget, row)) && !cell(GenGroupField, r).isEmpty()) {
            setCell(GenGroupField, row, cell(GenGroupField, r));
            return;
        }
}

void TfrmMapping::ruleP4(int row)
{
    // P4 narrows what P3 pulled to peers with the same target row, so it has to run after it. Take
    // three rows of one container: row 1 on "1" with group A, row 2 on "0" with B, row 3 on "0"
    // and blank. For row 3, P3 sets A and P4 then replaces it with B.
    const QString targetRow = cell(GenTargetRow, row).trimmed();
    for (int r = 1; r <= dataRows(); ++r)
        if (sameContainer(cell(GenTarget, r), cell(GenTarget, row)) && cell(GenTargetRow, r).trimmed() == targetRow
            && !cell(GenGroupField, r).isEmpty()) {
            setCell(GenGroupField, row, cell(GenGroupField, r));
            return;
        }
}

// C1 and C2: a group field only on row "0" of a grid target, and not after a move to another container.
void TfrmMapping::ruleC(int row)
{
    const TargetField *target = targetField(cell(GenTarget, row));
    if (cell(GenTargetRow, row).trimmed() != QLatin1String("0") || !target || !target->InGrid)
        setCell(GenGroupField, row, QString());
    // Compares with the target remembered in m_lastTarget, so callers must not overwrite that
    // before this rule has run. If either target is unknown, the container test is skipped.
    const TargetField *remembered = targetField(m_lastTarget);
    if (remembered && target && remembered->FrameNo != target->FrameNo)
        setCell(GenGroupField, row, QString());
}

void TfrmMapping::generatorChosen(int column, int row)
{
    // Tells generatorCellSelected that the choice was handled here, so it does not push the group
    // field again through P1 and P2.
    m_lookupChosen = true;
    // After Simplify a choice just spreads the group field; the cells are no longer reset or
    // defaulted.
    if (!m_interactive) {
        ruleP1(row);
        ruleP2(row);
        return;
    }
    const TargetField *target = targetField(cell(GenTarget, row));
    // A target in another container makes the old ID value and group field meaningless. The same
    // happens when no known target was remembered, as with a newly filled row.
    if (column == GenTarget && !sameContainer(cell(GenTarget, row), m_lastTarget)) {
        setCell(GenFieldIdValue, row, QString());
        setCell(GenGroupField, row, QString());
    }
    if (column != GenTarget || target) {
        if (!allowsGroupField(row))
            setCell(GenFieldIdValue, row, QString());
        if (column == GenTarget && target) {
            // Gives the target row its default: "0" for a grid target, "1" for any other, which
            // also has no use for an ID value.
            if (target->InGrid) {
                setCell(GenTargetRow, row, QStringLiteral("0"));
            } else {
                setCell(GenTargetRow, row, QStringLiteral("1"));
                setCell(GenFieldIdValue, row, QString());
            }
        }
        // The chosen group field goes out to the peers before P3 and P4 pull. Otherwise P4 could
        // find an older value in a row above and overwrite the choice just made.
        if (column == GenGroupField)
            ruleP2(row);
        ruleP3(row);
        ruleP4(row);
    }
}

// Runs on each cell move and works on two rows: it settles the row being left, held in m_lastRow,
// and prepares the one entered. Row 0 is the heading and is ignored.
void TfrmMapping::generatorCellSelected(int column, int row)
{
    if (row < 1)
        return;
    for (int r = 1; r <= dataRows(); ++r)
        if (cell(GenTarget, r).trimmed().isEmpty()) {
            setCell(GenTargetRow, r, QString());
            setCell(GenGroupField, r, QString());
        }
    // The target row differs from the one remembered, so the group field chosen for it no longer
    // applies; a change from "0" to "2" clears it. The pulling rules below may fill it again.
    if (m_lastRow > 0 && m_lastRow <= dataRows() && cell(GenTargetRow, m_lastRow) != m_lastTargetRow)
        setCell(GenGroupField, m_lastRow, QString());
    const TargetField *target = targetField(cell(GenTarget, row));
    const bool inGrid = target && target->InGrid;
    // Read-only is a setting of the whole column, so it has to be worked out again for the row
    // entered.
    sgdMapping->SetColumnReadOnly(GenGroupField, !allowsGroupField(row));
    sgdMapping->SetColumnReadOnly(GenRowControl, !inGrid);
    sgdMapping->SetColumnReadOnly(GenTargetRow, !inGrid);
    // On a row without a known target the remembered values stay as they are, and the row left
    // before is settled on the next move to a row that has one.
    if (!target)
        return;
    // The order matters: P1 and P2 push the left row's group field, P3 and P4 pull from peers, and
    // C clears last what is not allowed. After a look-up choice the pushes are skipped, and P2 is
    // also skipped when the last cell was the target row.
    if (m_lastRow > 0 && m_lastRow <= dataRows() && m_lastRow != row) {
        if (!m_lookupChosen)
            ruleP1(m_lastRow);
        if (!m_lookupChosen && m_lastColumn != GenTargetRow)
            ruleP2(m_lastRow);
        ruleP3(m_lastRow);
        ruleP4(m_lastRow);
        ruleC(m_lastRow);
    }
    // Stored after the rules, because P1 and C still need the values of the row being left.
    m_lastRow = row;
    m_lastColumn = column;
    m_lastTarget = cell(GenTarget, row);
    m_lastTargetRow = cell(GenTargetRow, row);
    m_lookupChosen = false;
}

void TfrmMapping::SimplifyClick()
{
    // The group-field rules once more over every row with a target, without messages.
    for (int row = 1; row <= dataRows(); ++row) {
        if (cell(GenTarget, row).trimmed().isEmpty())
            continue;
        // With the row's own target remembered, rule C cannot see a move to another container, so
        // just its test for row "0" and a grid target applies. Rows are handled from the top, and
        // a later row pulls from results already settled above it.
        m_lastTarget = cell(GenTarget, row);
        m_lastTargetRow = cell(GenTargetRow, row);
        ruleP3(row);
        ruleP4(row);
        ruleC(row);
    }
    // From here on generatorChosen takes its short path through P1 and P2.
    m_interactive = false;
}

void TfrmMapping::okGeneratorMap()
{
    QString mark;
    for (TDesignerLED *map : selectedMaps<TDesignerLED>()) {
        // The ten lists are read by a shared index, so they are cleared together and each kept row
        // adds one entry to every one of them.
        for (QStringList *list : {&map->SourceFieldNames, &map->SourceRowNos, &map->TargetFieldNames,
                                  &map->TargetRownos, &map->FieldValues, &map->FieldIdValues, &map->GroupfieldNames,
                                  &map->ControlFieldnames, &map->MatchToIds, &map->RowOrders})
            list->clear();
        // Counts kept rows, not grid rows: with targets in rows 1 and 3 the stored orders are 1
        // and 2.
        int order = 0;
        for (int row = 1; row <= dataRows(); ++row) {
            const QString target = cell(GenTarget, row);
            if (target.trimmed().isEmpty())
                continue;
            const TDesignerField *source = documentField(cell(GenSource, row));
            const TargetField *t = targetField(target);
            const QString idValue = cell(GenFieldIdValue, row).trimmed();
            // Becomes TRUE just for targets marked as source key, and then if the source field is
            // numeric or the ID value is neither blank nor "0".
            QString matchToId = QStringLiteral("FALSE");
            if (t && t->SourceKey) {
                if (source && Upper(source->DataType) == QLatin1String("NUMERIC"))
                    matchToId = QStringLiteral("TRUE");
                else
                    matchToId = !idValue.isEmpty() && idValue != QLatin1String("0") ? QStringLiteral("TRUE")
                                                                                      : QStringLiteral("FALSE");
            }
            map->SourceFieldNames << cell(GenSource, row).trimmed();
            // Mirrors the target row convention: "0" stands for a source in a grid frame, "1" for
            // any other, including a source that names no field.
            map->SourceRowNos << (source && source->Frame() && source->Frame()->IsGrid() ? QStringLiteral("0")
                                                                                         : QStringLiteral("1"));
            map->TargetFieldNames << target;
            map->TargetRownos << cell(GenTargetRow, row);
            map->FieldValues << cell(GenFieldValue, row);
            // A blank ID value is stored as "0", which the test above treats as having none.
            map->FieldIdValues << (idValue.isEmpty() ? QStringLiteral("0") : cell(GenFieldIdValue, row));
            map->GroupfieldNames << cell(GenGroupField, row);
            map->ControlFieldnames << cell(GenRowControl, row);
            map->MatchToIds << matchToId;
            map->RowOrders << QString::number(++order);
        }
        map->MAPDETAIL = mark = Mark(TermLED, order > 0);
    }
    m_inspector->SetValueLabel(mark);
}
