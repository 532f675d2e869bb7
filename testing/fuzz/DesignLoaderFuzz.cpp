// The design loader on a small document whose design rows take random values: the load either succeeds with
// every value inside its domain, and then the runtime's check of the rows passes too, or it stops with the
// message that names the table, the row's key and the column (or another message of the loader's own).
// Input: lines "<cell> <value>"; the cell number (taken modulo the cells below) picks a column of a row of the
// document, the rest of the line is its new value, bound as text so that the column's affinity makes numbers of
// numeric texts; "NULL" stores NULL.
#include "designer/Terminology.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "repository/DefinitionValues.h"
#include "repository/URetriveProperty.h"
#include "testing/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The connection name shared by the database, the queries of Exec, the loader and the check of the
// rows.
const QString Db = QStringLiteral("FuzzDesign");

// The rows of the document "FZ": a header and a grid frame with its sub-form row, three fields, a label, a
// split panel, a master-detail map, a picture and an expression.
const char *const DocumentRows[] = {
    "insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TrackChanges, StoreClass, CheckSum) "
    "values (1, 'FZ', 'Fuzz', 'F', 'Default', 0)",
    "insert into FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, Tablename, ASGrid, FrameOrder, "
    "SplitID, SplitOrder, CheckSum) values (10, 'FZ', 'Head', 'Head', 'Normal', 'FZMAIN', 'F', 1, 1, 1, 0)",
    "insert into FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, Tablename, ASGrid, FrameOrder, "
    "SplitID, SplitOrder, CheckSum) values (11, 'FZ', 'Lines', 'Lines', 'SubForm', 'FZLINES', 'T', 2, 1, 2, 0)",
    "insert into SUBFORMDEF (SubformDefid, Transid, Name, FrameNo, InvokeField, InvokeFrame, Width, Height, [Top], "
    "[Left], FrameType, Basedonframe, ValidateExprn1) values (20, 'FZ', 'Lines', 2, 'Party', 1, 300, 200, 10, 10, "
    "'S', 1, 80)",
    "insert into [PARAMETERS] (Parameterid, Transid, Name, caption, captionLabel, Type, Width, Decimals, "
    "ModeofEntry, Orders, FrameNo, Exprn, fontsize, Ptop, Pleft, Pheight, Pwidth, CheckSum) values (30, 'FZ', "
    "'Party', 'Party', 40, 'C', 20, 0, 'manual', 1, 1, 0, 8, 10.5, 5, 4, 30, 0)",
    "insert into [PARAMETERS] (Parameterid, Transid, Name, caption, captionLabel, Type, Width, Decimals, "
    "ModeofEntry, Orders, FrameNo, Exprn, fontsize, Ptop, Pleft, Pheight, Pwidth, CheckSum) values (31, 'FZ', "
    "'Qty', 'Qty', 0, 'N', 10, 2, 'manual', 1, 2, 80, 8, 0, 0, 0, 0, 0)",
    "insert into [PARAMETERS] (Parameterid, Transid, Name, caption, captionLabel, Type, Width, Decimals, "
    "ModeofEntry, Orders, FrameNo, Exprn, fontsize, Ptop, Pleft, Pheight, Pwidth, CheckSum) values (32, 'FZ', "
    "'DocDate', 'Date', 0, 'D', 10, 0, 'from list', 2, 1, 0, 8, 20, 5, 4, 30, 0)",
    "insert into LABELDETAILS (LabelDetailId, Transid, Name, Caption, ParentFrameno, Labelid, pleft, ptop, pwidth, "
    "pheight, Fontsize, CheckSum) values (50, 'FZ', 'lblParty', 'Party', 1, 40, 1.5, 10.5, 3, 4, 8, 0)",
    "insert into SPLITMASTER (Splitmasterid, Transid, Ptop, Pleft, Pheight, pwidth, LeftResizeSplitterid, "
    "RightResizeSplitterid, TopResizeSplitterid, BottomResizeSplitterid) values (1, 'FZ', 0, 0, 100, 100, 0, 0, 0, 0)",
    "insert into UPDATEDETAILS (Updatedetailsid, Transid, name, ParentFrameno, pleft, ptop, pwidth, pheight, "
    "CheckSum) values (60, 'FZ', 'UD1', 1, 1, 2, 3, 4, 0)",
    "insert into EXPRSET (EXPRSETID, TRANSID, EXPRESSION, QUERYMASTERID) values (70, 'FZ', "
    "'NAME:=PIC1' || char(13) || 'PTOP:=1.5' || char(13) || 'FRAMENO:=1', 12345678)",
    "insert into REPEXPR (Exprid, Transid, Expression) values (80, 'FZ', 'qty > 0')",
};

// One column of one row: table, keyColumn and key find the row, column is what the input
// overwrites. The names go into the statement as text, which works because they come from the
// constant table below.
struct Cell
{
    const char *table, *keyColumn;
    int key;
    const char *column;
};

// The position in this table is the cell number in an input, so inserting or reordering entries
// changes what saved inputs mean. There are 41 entries: number 2 is FrameOrder of frame row 10,
// and 43 reaches the same cell. Each key has to exist in DocumentRows, since an update that finds
// no row changes nothing.
const Cell Cells[] = {
    {"TRANSDEFMASTER", "TransDefMasterid", 1, "CheckSum"},
    {"TRANSDEFMASTER", "TransDefMasterid", 1, "TransDefMasterid"},
    {"FRAMEDETAILS", "FrameDetailsid", 10, "FrameOrder"},
    {"FRAMEDETAILS", "FrameDetailsid", 11, "FrameOrder"},
    {"FRAMEDETAILS", "FrameDetailsid", 10, "FrameType"},
    {"FRAMEDETAILS", "FrameDetailsid", 11, "FrameType"},
    {"FRAMEDETAILS", "FrameDetailsid", 11, "SplitID"},
    {"FRAMEDETAILS", "FrameDetailsid", 10, "SplitOrder"},
    {"FRAMEDETAILS", "FrameDetailsid", 11, "CheckSum"},
    {"FRAMEDETAILS", "FrameDetailsid", 11, "Name"},
    {"SUBFORMDEF", "SubformDefid", 20, "InvokeFrame"},
    {"SUBFORMDEF", "SubformDefid", 20, "Width"},
    {"SUBFORMDEF", "SubformDefid", 20, "Top"},
    {"SUBFORMDEF", "SubformDefid", 20, "Basedonframe"},
    {"SUBFORMDEF", "SubformDefid", 20, "ValidateExprn1"},
    {"PARAMETERS", "Parameterid", 30, "Type"},
    {"PARAMETERS", "Parameterid", 31, "Type"},
    {"PARAMETERS", "Parameterid", 30, "Width"},
    {"PARAMETERS", "Parameterid", 31, "Decimals"},
    {"PARAMETERS", "Parameterid", 30, "FrameNo"},
    {"PARAMETERS", "Parameterid", 31, "FrameNo"},
    {"PARAMETERS", "Parameterid", 32, "Orders"},
    {"PARAMETERS", "Parameterid", 30, "captionLabel"},
    {"PARAMETERS", "Parameterid", 31, "Exprn"},
    {"PARAMETERS", "Parameterid", 32, "fontsize"},
    {"PARAMETERS", "Parameterid", 30, "Ptop"},
    {"PARAMETERS", "Parameterid", 32, "Pwidth"},
    {"PARAMETERS", "Parameterid", 32, "ModeofEntry"},
    {"PARAMETERS", "Parameterid", 31, "Transid"},
    {"LABELDETAILS", "LabelDetailId", 50, "ParentFrameno"},
    {"LABELDETAILS", "LabelDetailId", 50, "Labelid"},
    {"LABELDETAILS", "LabelDetailId", 50, "pleft"},
    {"LABELDETAILS", "LabelDetailId", 50, "Fontsize"},
    {"SPLITMASTER", "Splitmasterid", 1, "Splitmasterid"},
    {"SPLITMASTER", "Splitmasterid", 1, "Ptop"},
    {"SPLITMASTER", "Splitmasterid", 1, "TopResizeSplitterid"},
    {"UPDATEDETAILS", "Updatedetailsid", 60, "Updatedetailsid"},
    {"UPDATEDETAILS", "Updatedetailsid", 60, "ParentFrameno"},
    {"UPDATEDETAILS", "Updatedetailsid", 60, "pleft"},
    {"EXPRSET", "EXPRSETID", 70, "EXPRESSION"},
    {"REPEXPR", "Exprid", 80, "Exprid"},
};

// Runs one statement on the fuzz database, binding each parameter by name. It joins the
// transaction that the caller has open there.
void Exec(const QString &sql, const QVariantMap &params = {})
{
    TQuery q(nullptr, Db);
    q.SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.ExecSQL();
}

// Builds the database on the first call and returns the same one afterwards, so the cost of the
// schema is paid once per process and not for each input.
TDatabase &Database()
{
    static TDatabase *db = [] {
        const QString file = QDir(Fuzz::ScratchFolder()).filePath(QStringLiteral("design.mdb"));
        // Opening for writing creates the file, or empties one left by an earlier run. The
        // temporary QFile closes at the end of this statement, before the database opens the file.
        QFile(file).open(QIODevice::WriteOnly);
        auto *d = new TDatabase(Db);
        d->Open(file);
        QFile ddl(QStringLiteral(KORVEX_SCHEMA_SQL));
        if (!ddl.open(QIODevice::ReadOnly | QIODevice::Text))
            Fuzz::Fail(QStringLiteral("cannot read the schema"));
        QTextStream in(&ddl);
        QString statement;
        // Schema and rows are committed together before an input is applied, which makes them the
        // state that each later rollback returns to.
        d->StartTransaction();
        while (!in.atEnd()) {
            const QString line = in.readLine();
            if (line.trimmed().startsWith(QLatin1String("--")))
                continue;
            statement += line + u'\n';
            // A statement may run over several lines and is sent when a line ends in a semicolon.
            // The schema therefore has to end each statement at the end of a line; text after the
            // last such line would not be run.
            if (line.trimmed().endsWith(u';')) {
                d->ExecSQL(statement.trimmed());
                statement.clear();
            }
        }
        // Inserted after the schema, because the tables have to exist.
        for (const char *row : DocumentRows)
            d->ExecSQL(QLatin1String(row));
        d->Commit();
        // Gives the terminology variables their words before the first load. The words all differ,
        // so that a word stands for one term. The std::pair written out on the first entry gives
        // the braced list its element type.
        for (auto [word, text] : {std::pair{&TermEDoc, "EDoc"}, {&TermFrame, "Frame"}, {&TermField, "Field"},
                                  {&TermLabel, "Label"}, {&TermUpdateDetails, "Update"}, {&TermFillGrid, "Fill Grid"},
                                  {&TermMatchForm, "Match Form"}, {&TermLED, "LED"}, {&TermButton, "Button"},
                                  {&TermNormalForm, "Normal Form"}, {&TermDynamicForm, "Dynamic Form"},
                                  {&TermSubForm, "Sub Form"}, {&TermApproval, "Approval Form"}})
            *word = QLatin1String(text);
        return d;
    }();
    return *db;
}

// Makes the design object for a kind word of the loader by comparing it with KindWord of each kind
// listed. A word that matches none gives null.
std::unique_ptr<DesignObject> MakeObject(const QString &word)
{
    // A new kind has to be added here and in the switch: without the first its word gives null,
    // without the second the default branch makes a picture of it.
    for (DesignKind kind : {DesignKind::Frame, DesignKind::Field, DesignKind::Label, DesignKind::UpdateDetails,
                            DesignKind::FillGrid, DesignKind::MatchForm, DesignKind::LED, DesignKind::Button,
                            DesignKind::Image}) {
        if (KindWord(kind) != word)
            continue;
        switch (kind) {
        case DesignKind::Frame: return std::make_unique<TDesignerFrame>();
        case DesignKind::Field: return std::make_unique<TDesignerField>();
        case DesignKind::Label: return std::make_unique<TDesignerLabel>();
        case DesignKind::UpdateDetails: return std::make_unique<TDesignerUpdateDetails>();
        case DesignKind::FillGrid: return std::make_unique<TDesignerFillGrid>();
        case DesignKind::MatchForm: return std::make_unique<TDesignerMatchForm>();
        case DesignKind::LED: return std::make_unique<TDesignerLED>();
        case DesignKind::Button: return std::make_unique<TDesignerButton>();
        default: return std::make_unique<DesignerPicture>();
        }
    }
    return nullptr;
}

// False as soon as one value is NaN or an infinity: {1.5, NaN} fails, {1.5, 0} passes.
bool Finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// What a successful load must hold.
void CheckLoaded(const TRetriveProperty &loader, const std::vector<std::unique_ptr<DesignObject>> &made)
{
    // Frame numbers are gathered before the fields are looked at, so that a field can be checked
    // against the frames really loaded: with frames 1 and 2, a field in frame 3 fails.
    QList<qint32> frames;
    for (const TDesignerFrame *frame : loader.Frames) {
        // Both ends of the range are allowed, as they are for width and decimals below.
        if (frame->FrameOrder < FrameNumber.Low || frame->FrameOrder > FrameNumber.High)
            Fuzz::Fail(QStringLiteral("frame number %1 taken").arg(frame->FrameOrder));
        frames << frame->FrameOrder;
    }
    for (const auto &object : made) {
        // The cast also tells the kinds apart. Objects of kinds without a branch here, and null
        // entries from an unknown word, are passed over.
        if (const auto *field = dynamic_cast<const TDesignerField *>(object.get())) {
            if (field->DataWidth < FieldWidth.Low || field->DataWidth > FieldWidth.High)
                Fuzz::Fail(QStringLiteral("field width %1 taken").arg(field->DataWidth));
            if (field->Decimals < FieldDecimals.Low || field->Decimals > FieldDecimals.High)
                Fuzz::Fail(QStringLiteral("decimals %1 taken").arg(field->Decimals));
            if (!frames.contains(field->ParentFrameNo))
                Fuzz::Fail(QStringLiteral("field in frame %1 taken").arg(field->ParentFrameNo));
            // The rows store letters such as 'C' and 'N', but a loaded field has to carry one of
            // these three names.
            if (!QStringList{"Character", "Numeric", "Date/Time"}.contains(field->DataType))
                Fuzz::Fail(QStringLiteral("data type %1 taken").arg(field->DataType));
            if (!Finite({field->PTop, field->PLeft, field->PHeight, field->PWidth}))
                Fuzz::Fail(QStringLiteral("a field position that is no number taken"));
        } else if (const auto *label = dynamic_cast<const TDesignerLabel *>(object.get())) {
            if (!Finite({label->PTop, label->PLeft, label->PHeight, label->PWidth}))
                Fuzz::Fail(QStringLiteral("a label position that is no number taken"));
        } else if (const auto *picture = dynamic_cast<const DesignerPicture *>(object.get())) {
            if (!Finite({picture->PTop, picture->PLeft, picture->PHeight, picture->PWidth}))
                Fuzz::Fail(QStringLiteral("a picture position that is no number taken"));
        }
    }
}

} // namespace

// Applies the input to the document rows, loads the document and judges the outcome, all inside
// one transaction. An input without a usable line loads the document as it was built.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Init();
    TDatabase &db = Database();
    // Accepts a message such as "PARAMETERS row 30: Width holds abc, which is not a valid field
    // width." The dot has to match line breaks as well, because the refused value is quoted and
    // may contain them. Compiled once and kept for later inputs.
    static const QRegularExpression refusal(
        QStringLiteral("^[A-Z]+ row .+: \\w+ holds .*, which is not a valid [a-z ]+\\.$"),
        QRegularExpression::DotMatchesEverythingOption);
    db.StartTransaction();
    const QStringList lines = QString::fromUtf8(Fuzz::Bytes(data, size)).split(u'\n');
    for (const QString &line : lines) {
        // Only the first blank separates: "39 a b" puts "a b" into cell 39. Without a blank the
        // whole line is the number and there is no value text.
        const qsizetype blank = line.indexOf(u' ');
        bool ok = false;
        const uint number = line.left(blank < 0 ? line.size() : blank).toUInt(&ok);
        // Empty lines, words and negative numbers are skipped, and the lines after them still
        // count.
        if (!ok)
            continue;
        const Cell &cell = Cells[number % (sizeof Cells / sizeof Cells[0])];
        const QString value = blank < 0 ? QString() : line.mid(blank + 1);
        // Bracketed just as in the inserts of DocumentRows.
        const QString table = QLatin1String(cell.table) == u"PARAMETERS" ? QStringLiteral("[PARAMETERS]")
                                                                         : QString::fromLatin1(cell.table);
        // The value is bound, so quotes or percent signs in it cannot change the statement. Lines
        // work in order on the changed rows: after "1 5" the master row has key 5, and a later "0
        // 9" looks for key 1 and finds nothing.
        Exec(QStringLiteral("update %1 set [%2] = :v where %3 = %4")
                 .arg(table, QLatin1String(cell.column), QLatin1String(cell.keyColumn))
                 .arg(cell.key),
             {{QStringLiteral("v"), value == u"NULL" ? QVariant() : QVariant(value)}});
    }

    // Locals are destroyed in reverse order, so the loader goes first and the objects, the
    // document and the owner outlive it.
    QObject owner;
    TDesignerEDoc document;
    std::vector<std::unique_ptr<DesignObject>> made;
    TRetriveProperty loader;
    loader.TransId = QStringLiteral("FZ");
    loader.DatabaseName = Db;
    loader.Document = &document;
    loader.Owner = &owner;
    loader.OnCreateObject = [&](const QString &word) {
        // The vector owns the object and the loader works with the plain pointer, which stays
        // valid as the vector grows. A null from MakeObject is stored and passed on as it is.
        made.push_back(MakeObject(word));
        return made.back().get();
    };
    // Leaves the list as it came, so this callback supplies no objects of its own.
    loader.OnFindObjects = [](const QStringList &, QList<DesignObject *> &) {};
    // Set after LoadDocument has returned. A refused load may leave objects half filled, so their
    // values are not checked then.
    bool loaded = false;
    try {
        loader.LoadDocument();
        loaded = true;
    } catch (const Exception &e) {
        // A refusal is a good outcome when its text fits the pattern or is this one fixed message;
        // another text is reported as a failure.
        if (!refusal.match(e.Message()).hasMatch() && e.Message() != u"No Subform or dynamic form available")
            Fuzz::Fail(QStringLiteral("the load failed with: ") + e.Message());
    }
    if (loaded) {
        CheckLoaded(loader, made);
        try {
            // Reads the same changed rows, so it has to run before the rollback. A refusal here
            // means that the loader and the runtime disagree about a value.
            CheckDefinitionRows(Db, QStringLiteral("FZ"));
        } catch (const Exception &e) {
            Fuzz::Fail(QStringLiteral("the designer took a document that the runtime refuses: ") + e.Message());
        }
    }
    // Reached after a refused load as well as a successful one. It also takes back changed keys,
    // so that the cells find their rows again for the next input.
    db.Rollback();
    return 0;
}
