/*
 * Gives the loader what it needs from outside: the words that name the kinds, a factory that turns
 * a word into an object, and a finder over the objects made. Rows go in through Insert, Load fills
 * `loaded` from them, and PlaceLoaded turns container numbers and percents into pointers and
 * pixels so that the result can be saved again. The fixture owns the made objects while the loader
 * works with bare pointers to them. Load empties neither them nor `loaded`, so a test that loads
 * repeatedly does so itself where old objects would matter.
 */
#include "repository/tests/RetrivePropertyFixture.h"

#include "designer/Terminology.h"
#include "platform/SchemaCatalogue.h"

#include <cmath>

namespace {

struct TermSetting
{
    QString *word;
    const char *text;
};

// The words have to differ from one another, since Make takes the first kind whose word matches.
const TermSetting Terms[] = {
    {&TermEDoc, "EDoc"}, {&TermFrame, "Frame"}, {&TermField, "Field"}, {&TermLabel, "Label"},
    {&TermUpdateDetails, "Update"}, {&TermFillGrid, "Fill Grid"}, {&TermMatchForm, "Match Form"}, {&TermLED, "LED"},
    {&TermButton, "Button"}, {&TermNormalForm, "Normal Form"}, {&TermDynamicForm, "Dynamic Form"},
    {&TermSubForm, "Sub Form"}, {&TermApproval, "Approval Form"}, {&TermSearch, "Search"}, {&TermCopyFrom, "Copy From"},
    {&TermRefQuery, "Ref Query"}};

} // namespace

void RetriveTest::SetUp()
{
    DefinitionTest::SetUp();
    for (const TermSetting &t : Terms)
        *t.word = QLatin1String(t.text);
}

// The words are globals and would otherwise keep these texts for later tests in the same process.
void RetriveTest::TearDown()
{
    for (const TermSetting &t : Terms)
        t.word->clear();
    DefinitionTest::TearDown();
}

// Null comes back in two cases that a test has to tell apart: a refused kind returns it silently,
// to play a factory that fails, while an unknown word also records a test failure.
DesignObject *RetriveTest::Make(const QString &kindWord)
{
    for (DesignKind kind : {DesignKind::Frame, DesignKind::Field, DesignKind::Label, DesignKind::UpdateDetails,
                            DesignKind::FillGrid, DesignKind::MatchForm, DesignKind::LED, DesignKind::Button,
                            DesignKind::Image}) {
        if (KindWord(kind) != kindWord)
            continue;
        if (refusedKind == kind)
            return nullptr;
        std::unique_ptr<DesignObject> object;
        switch (kind) {
        case DesignKind::Frame: object = std::make_unique<TDesignerFrame>(); break;
        case DesignKind::Field: object = std::make_unique<TDesignerField>(); break;
        case DesignKind::Label: object = std::make_unique<TDesignerLabel>(); break;
        case DesignKind::UpdateDetails: object = std::make_unique<TDesignerUpdateDetails>(); break;
        case DesignKind::FillGrid: object = std::make_unique<TDesignerFillGrid>(); break;
        case DesignKind::MatchForm: object = std::make_unique<TDesignerMatchForm>(); break;
        case DesignKind::LED: object = std::make_unique<TDesignerLED>(); break;
        case DesignKind::Button: object = std::make_unique<TDesignerButton>(); break;
        default: object = std::make_unique<DesignerPicture>(); break;
        }
        made.push_back(std::move(object));
        return made.back().get();
    }
    ADD_FAILURE() << "unknown kind word " << kindWord.toStdString();
    return nullptr;
}

// Each call builds a new loader, so its lists and counters start empty, while `made` and `loaded`
// carry over from an earlier call. The result is the loader's own answer, and a failed load comes
// out as an exception.
bool RetriveTest::Load(const QString &transId)
{
    loader = std::make_unique<TRetriveProperty>();
    loader->TransId = transId;
    loader->DatabaseName = QStringLiteral("FormwrightDB");
    loader->Document = &loaded;
    loader->Owner = &owner;
    loader->OnCreateObject = [this](const QString &word) { return Make(word); };
    // Answers in the order the objects were made, not that of the names, and ignores case but does
    // not trim. Objects of different kinds that share a name are all listed.
    loader->OnFindObjects = [this](const QStringList &names, QList<DesignObject *> &list) {
        for (const auto &object : made)
            for (const QString &name : names)
                if (object->Name.compare(name, Qt::CaseInsensitive) == 0)
                    list << object.get();
    };
    return loader->LoadDocument();
}

// The column list comes from the catalogue, so a column added to a table later is compared without
// a change here. Names the table does not have are ignored, which lets one key list serve many
// tables; at least one column has to be left for the select.
QStringList RetriveTest::RowsWithout(const QString &table, const QStringList &keyColumns)
{
    QStringList columns;
    for (const SchemaCatalogue::Column &c : SchemaCatalogue::Columns(QStringLiteral("FormwrightDB"), table))
        if (!keyColumns.contains(c.name, Qt::CaseInsensitive))
            columns << u'"' + c.name + u'"';
    QStringList rows = Rows(QStringLiteral("select %1 from \"%2\"").arg(columns.join(u','), table));
    rows.sort();
    return rows;
}

// Values are bound as p0, p1 and so on, but table and column names go into the text as given, so a
// caller brackets a name such as [PARAMETERS]. A values list shorter than the columns leaves the
// rest as empty QVariants, the form the tests use for NULL.
void RetriveTest::Insert(const QString &table, const QStringList &columns, const QVariantList &values)
{
    QStringList marks;
    QVariantMap params;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        marks << QStringLiteral(":p%1").arg(i);
        params.insert(QStringLiteral("p%1").arg(i), values.value(i));
    }
    Exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','), marks.join(u',')), params);
}

// The rows mix shapes the loader has to accept: flags as t and T, TransIds in lower case or with
// blanks, headings with blanks around them.
void RetriveTest::InsertAutomationRows()
{
    const QStringList flags{"System", "CanBeDeleted1", "CanBeDeleted2", "CheckSum"};
    Exec("delete from UPDATEDETAILS");   // these rows stand for the sample's saved map
    Insert("UPDATEDETAILS",
           QStringList{"Updatedetailsid", "Transid", "MasterFieldName", "DetailFieldName", "MasterTable", "UpdateType",
                       "MasterSearchField", "Masterid", "MasterLinkField", "TreeUpdate", "ControlField", "name",
                       "ParentFrameno", "pleft", "ptop", "pheight", "pwidth"} + flags,
           {501, "SO", "Balance", "Qty", "ITEM", "2", "Code", "77", "ItemCode", "t", "Post", "UD1", 1, 12.3456,
            7.5, 2.25, 33.3333, "F", "T", "F", 4});
    // The fill grid's SQL and options are kept here, tied to it by FieldName FG1.
    Insert("INPUTSQL", {"InputSqlId", "TransId", "FieldName", "SqlText", "RefreshOnSave", "TargetFrame", "Options"},
           {601, "SO", "FG1", "select Code from ITEM", "F", 2, "Multiselect"});
    Insert("FILLGRID",
           QStringList{"FillGridiD", "TransiD", "Name", "ParentFrameno", "FromKorvexQuery", "TargetFrameNo",
                       "SourceFrameNo", "MultiSelect", "AutoShow", "ptop", "pheight", "pleft", "pwidth", "GroupField"} + flags,
           {602, " so ", "FG1", 1, "T", 2, 1, "t", "F", 1.5, 2.5, 3.5, 4.5, "Grp", "F", "T", "T", 0});
    Insert("SQLGRIDMAP", {"SQLGridmapid", "OptionName", "Transid", "SourceFieldName", "TargetfieldName", "CollateType"},
           {603, "FG1", "SO", "CODE", "Qty", "C"});
    Insert("MATCHDEF",
           QStringList{"QueryMasterId", "MatchDefid", "MatchName", "Heading1", "Heading2", "Transid", "ControlField",
                       "ValidateField1", "FrameNo", "ParentFrameno", "MatchTransid", "IdField", "DateFieldName",
                       "AutoShow", "ptop", "pleft", "pwidth", "pheight"} + flags,
           {701, 702, "MF1", " Open ", "Due ", "SO", "Ctl", "Val", 2, 1, "PO", "Id", "DocDate", "F", 0.25, 10.125,
            20.0625, 5.5, "F", "T", "T", 0});
    Insert("MATCHRELATION", {"MatchRelationid", "Matchdefid", "Transid", "SourceField", "TargetField"},
           {703, 702, "SO", "Qty", "PoQty"});
    Insert("QUERYMASTER", {"QueryMasterid", "QueryName", "BuildSQL"}, {701, "mf1", "T"});
    Insert("LINKENTRYDOC",
           QStringList{"LinkentryDocid", "LinkdefName", "SourceTransid", "TargetTransid", "ParentFrameno",
                       "CompanyFieldName", "ControlFieldName", "Selected", "ActualBasedonFrame", "BasedonFrame",
                       "pleft", "ptop", "pwidth", "pheight"} + flags,
           {801, "LD1", "SO ", "INV", 1, "Comp", "Post", "T", 3, -1, 1.0625, 2.125, 3.25, 4.5, "F", "T", "T", 0});
    const QStringList detail{"LinkEntryDocDetailid", "LinkEntryDocid", "SourceTransid", "MatchToID", "SourceFieldName",
                             "SourceRowNo", "TargetFieldName", "TargetRowno", "FieldValue", "FieldIDValue",
                             "GroupfieldName", "ControlFieldname", "RowOrder"};
    // RowOrder 2 goes in before RowOrder 1, so mapping lists that load as Qty, Party show sorting
    // and not insert order.
    Insert("LINKENTRYDOCDETAIL", detail, {803, 801, "SO", "F", "Party", 0, "Customer", 0, "", "0", "", "", 2});
    Insert("LINKENTRYDOCDETAIL", detail, {802, 801, "SO", "T", "Qty", 1, "Qty", 1, "", "0", "G", "C", 1});

    const QStringList menu{"KorvexFunctionsId", "ParentId", "Caption", "NodeType", "LinkId", "Transid", "OptionType",
                           "TreeOrder", "CTreeOrder", "Hidden", "FROMLIBRARY", "UserPermissions", "DisableParent",
                           "pwidth", "name", "CanBeDeleted1", "CanBeDeleted2", "CheckSum", "FontColor", "FontName",
                           "FontSize", "FontStrikeout", "Fontunderline", "Fontitalic", "Fontbold"};
    // Ten nulls follow the 13 values of the document's row; the last two of the 25 menu columns
    // get theirs from Insert, which fills up a short list.
    const QVariantList none{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                            QVariant(), QVariant(), QVariant()};
    // The document's own node, unless a save wrote it.
    if (Value("select count(*) from KORVEXFUNCTIONS where Transid = 'SO' and NodeType = 'E'") == "0")
        Insert("KORVEXFUNCTIONS", menu,
           QVariantList{901, 7, "Sales Order", "E", "SO", "SO", "Entry", "AB\x01", "AB\x01", "F", "F", "TTF", "  T"} + none);
    // Adds one menu row under a parent given by key. Caption is the name in upper case and LinkId
    // is L with the key, so 902 gives FIND and L902; the two columns can thus be told from the
    // name when they are read back.
    auto button = [&](int key, const char *parent, const char *type, const char *order, const char *name,
                      const char *option) {
        Insert("KORVEXFUNCTIONS", menu,
               {key, parent, QString::fromLatin1(name).toUpper(), type, "L" + QString::number(key), "so", option,
                QString::fromLatin1(order), QString::fromLatin1(order), QVariant(), QVariant(), "TT", "  ", 12.5, name,
                "T", "F", 3, "clRed", "Arial", 9, "F", "t", "F", "T"});
    };
    button(902, "901", "B", "AB\x01\x01", "Find", "SEARCH");
    button(903, "902", "S", "AB\x01\x01\x01", "Sub1", "SUBFORM");
    button(904, "902", "S", "AB\x01\x01\x02", "Sub2", "Print");
    button(905, "901", "B", "AB\x01\x02", "Top2", "FILLGRID");
    button(906, "905", "S", "AB\x01\x02\x01", "Sub3", "COPYFROM");
    button(907, "905", "S", "AB\x01\x02\x02", "Sub4", "MATCH");
    Insert("SEARCHDETAILS", {"SearchDetailsId", "ButtonName", "TransId", "FieldName", "SearchQuery"},
           {908, "FIND", "SO", "Party", "select * from PARTY"});
    Insert("KORVEXUSERS", {"KorvexUsersid", "UserName", "NodeLevel"}, {9, "Clerks", 2});
    Insert("KORVEXUSERS", {"KorvexUsersid", "UserName", "NodeLevel"}, {5, "Managers", 1});
}

// Works from the loader's lists, so it needs a finished Load. Frames get parent and size first,
// because the percents of the other objects are taken from the container's rectangle; a frame with
// an empty rectangle gets 600 x 300.
void RetriveTest::PlaceLoaded()
{
    loaded.Bounds = QRect(0, 0, 800, 600);
    loadedBar.Bounds = QRect(0, 0, 800, 30);
    for (TDesignerFrame *frame : loader->Frames) {
        frame->Parent = &loaded;
        if (frame->Bounds.isEmpty())
            frame->Bounds.setSize(QSize(600, 300));
    }
    // Rounds instead of truncating, because stored percents have four decimals: 100 of 300 pixels
    // is kept as 33.3333, which gives 99.9999 and has to come back as 100. Without a parent all
    // four values are 0.
    auto pixels = [](const DesignObject *parent, double top, double left, double height, double width) {
        const QRect p = parent ? parent->Bounds : QRect();
        return QRect(int(std::lround(left * p.width() / 100)), int(std::lround(top * p.height() / 100)),
                     int(std::lround(width * p.width() / 100)), int(std::lround(height * p.height() / 100)));
    };
    // Zero, or a number no frame has, answers the document itself. That suits a parent; where a
    // reference to a frame is wanted, the callers test for zero first and take null.
    auto frameOf = [&](qint32 number) -> DesignObject * {
        for (TDesignerFrame *frame : loader->Frames)
            if (frame->FrameOrder == number)
                return frame;
        return &loaded;
    };
    for (TDesignerFrame *frame : loader->Frames) {
        frame->INVOKEFRAME = frame->InvokeFrameNo ? static_cast<TDesignerFrame *>(frameOf(frame->InvokeFrameNo)) : nullptr;
        frame->BASEDONFRAME = frame->BasedOnFrameNo ? static_cast<TDesignerFrame *>(frameOf(frame->BasedOnFrameNo)) : nullptr;
    }
    for (DesignObject *object : loader->Objects) {
        switch (object->Kind()) {
        case DesignKind::Field: {
            auto *f = static_cast<TDesignerField *>(object);
            f->Parent = frameOf(f->ParentFrameNo);
            const QRect r = pixels(f->Parent, f->PTop, f->PLeft, f->PHeight, f->PWidth);
            f->SavedTop = r.top();
            f->SavedLeft = r.left();
            f->SavedHeight = r.height();
            f->SavedWidth = r.width();
            // Field and label are tied by number only. Zero means no label, and without that test
            // such a field would pair with an unlinked label, whose LabelId is 0 as well.
            for (DesignObject *other : loader->Objects)
                if (other->Kind() == DesignKind::Label && f->LabelNumber != 0
                    && static_cast<TDesignerLabel *>(other)->LabelId == f->LabelNumber) {
                    f->Label = static_cast<TDesignerLabel *>(other);
                    f->Label->LinkedField = f;
                }
            break;
        }
        case DesignKind::Label: {
            auto *l = static_cast<TDesignerLabel *>(object);
            l->Bounds = pixels(l->Parent, l->PTop, l->PLeft, l->PHeight, l->PWidth);
            break;
        }
        case DesignKind::Image: {
            auto *p = static_cast<DesignerPicture *>(object);
            p->Parent = frameOf(p->FrameNo);
            p->Bounds = pixels(p->Parent, p->PTop, p->PLeft, p->PHeight, p->PWidth);
            break;
        }
        case DesignKind::Button: {
            auto *b = static_cast<TDesignerButton *>(object);
            if (b->TopLevel) {
                b->PlaceOn(&loadedBar);
                // The bar is 800 wide, so one percent is 8 pixels and 12.5 becomes 100.
                b->Bounds = QRect(0, 0, int(std::lround(loader->ButtonNodes.value(b).WidthPercent * 8)), 25);
            }
            for (DesignObject *other : loader->Objects)
                if (other->Kind() == DesignKind::Field && !b->SearchFieldName.isEmpty()
                    && other->Name.compare(b->SearchFieldName.trimmed(), Qt::CaseInsensitive) == 0)
                    b->SEARCHFIELD = static_cast<TDesignerField *>(other);
            if (b->TopLevel)
                break;
            // A drop-down entry names its button by ParentOrder alone: entry 2.1 goes under the
            // top-level button whose Order is 2.
            for (DesignObject *other : loader->Objects)
                if (other->Kind() == DesignKind::Button && static_cast<TDesignerButton *>(other)->TopLevel
                    && static_cast<TDesignerButton *>(other)->Order == b->ParentOrder)
                    b->PlaceOn(static_cast<TDesignerButton *>(other)->EnsureDropDownBar());
            break;
        }
        // The map kinds end up here. Each cast fills only the references its own type has, and the
        // last one, on the shared base, sets parent and rectangle for all of them.
        default: {
            auto container = [&](qint32 number) {
                return number ? static_cast<TDesignerFrame *>(frameOf(number)) : nullptr;
            };
            if (auto *grid = dynamic_cast<TDesignerFillGrid *>(object)) {
                grid->TARGETFRAME = container(grid->TargetFrameNo);
                grid->SOURCEFRAME = container(grid->SourceFrameNo);
            }
            if (auto *group = dynamic_cast<TDesignerMatchForm *>(object))
                group->FRAMENAME = container(group->FrameNameNo);
            if (auto *generator = dynamic_cast<TDesignerLED *>(object))
                generator->BASEDONFRAME = container(generator->BasedOnFrameNo);
            if (auto *map = dynamic_cast<TDesignerMap *>(object)) {
                map->Parent = frameOf(map->FrameNo);
                map->Bounds = pixels(map->Parent, map->PTop, map->PLeft, map->PHeight, map->PWidth);
            }
            break;
        }
        }
    }
}
