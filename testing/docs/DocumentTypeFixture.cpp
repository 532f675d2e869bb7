/*
 * Sets up a test company, builds the design objects of one document in memory and stores them
 * through the definition writer. The constructor prepares the clock, the company database and the
 * working folder. Build then fills doc and the three object lists, and Save hands those to a
 * TStoreProperty, so Build has to run first and changes made between the two are what gets
 * written. Exec and Rows reach the company by its database name, which needs the connection made
 * in the constructor.
 */
#include "testing/docs/DocumentTypeFixture.h"

#include "designer/DesignerKeys.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"
#include "repository/UStoreProperty.h"
#include "testing/BoundSql.h"
#include "testing/RecordingSaveProgress.h"

#include <QDir>

DocumentTypeFixture::DocumentTypeFixture()
{
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    Clock::setReadingHook([] { Clock::advance(1); });
    // LastKey lives outside the fixture, so it is set back here; otherwise the keys of an earlier
    // fixture in the same process would carry over into this one.
    LastKey = 0;
    m_db = m_inst.Connect(DatabaseName, m_inst.CreateCompany(QStringLiteral("DEMO")));
    // Read before the folder changes, so that the destructor can go back to it.
    m_savedCwd = QDir::currentPath();
    QDir::setCurrent(m_inst.BinPath());
    // Id 7 is the folder that Build writes into doc.FOLDER.
    Exec(QStringLiteral("insert into KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, CTreeOrder) "
                        "values (7, 0, 'Sales', 'F', 'AB')"));
    Exec(QStringLiteral("CREATE TABLE PARTY (PARTYID Double, Name Text(50))"));
    Exec(QStringLiteral("INSERT INTO PARTY VALUES (501, 'Acme')"));
    // The doubled quote is SQL escaping; the stored name is O'Brien & Co, a look-up value with a
    // quote and an ampersand in it.
    Exec(QStringLiteral("INSERT INTO PARTY VALUES (502, 'O''Brien & Co')"));
}

// Puts back the process-wide folder and clock. The members go afterwards in reverse order of
// declaration, so m_db is destroyed while the installation still exists.
DocumentTypeFixture::~DocumentTypeFixture()
{
    QDir::setCurrent(m_savedCwd);
    Clock::reset();
}

// Appends to the object lists without clearing them, so it is meant to run once per fixture.
void DocumentTypeFixture::Build()
{
    doc.TRANSID = TransId;
    doc.TRANSDESC = QStringLiteral("Sales Docket");
    doc.FOLDER = QStringLiteral("7");
    doc.Bounds = QRect(0, 0, 800, 400);

    // Ownership goes to objects, while objectList keeps the same pointer in creation order for the
    // writer. Returning the object with its own type lets the callers set type-specific
    // properties.
    auto add = [&](auto *object, DesignObject *parent) {
        object->Parent = parent;
        objects.emplace_back(object);
        objectList << object;
        return object;
    };
    auto frame = [&](const QString &name, const QString &table, int height) {
        auto *f = add(new TDesignerFrame(name), &doc);
        f->SetCaption(name);
        f->TABLENAME = table;
        f->Bounds = QRect(0, 0, 800, height);
        frameList << f;
        return f;
    };
    header = frame(QStringLiteral("Header"), QStringLiteral("SDMAIN"), 100);
    details = frame(QStringLiteral("Details"), QStringLiteral("SDDETAIL"), 200);
    notes = frame(QStringLiteral("Notes"), QStringLiteral("SDNOTES"), 200);
    lines = frame(QStringLiteral("Lines"), QStringLiteral("SDLINES"), 96);
    lines->SetAsGrid(TrueText);

    // Places in pixels of the frame: top, left, height, width.
    auto field = [&](const QString &name, TDesignerFrame *in, const QString &type, int width, QRect at) {
        auto *f = add(new TDesignerField(name, &doc), in);
        f->DataType = type;
        f->DataWidth = width;
        f->SetLabelCaption(name);
        // QRect takes left, top, width, height, so QRect(80, 10, 160, 20) of DocNo gives SavedTop
        // 10, SavedLeft 80, SavedHeight 20 and SavedWidth 160.
        f->SavedTop = at.top();
        f->SavedLeft = at.left();
        f->SavedHeight = at.height();
        f->SavedWidth = at.width();
        return f;
    };
    docNo = field(QStringLiteral("DocNo"), header, QStringLiteral("Character"), 20, QRect(80, 10, 160, 20));
    docDate = field(QStringLiteral("DocDate"), header, QStringLiteral("Date"), 10, QRect(400, 10, 120, 20));
    party = field(QStringLiteral("Party"), header, QStringLiteral("Character"), 50, QRect(80, 50, 240, 20));
    party->ModeOfEntry = QStringLiteral("From Party Master");
    party->SourceKey = TrueText;
    party->SourceTable = QStringLiteral("PARTY");
    party->SourceField = QStringLiteral("Name");
    unit = field(QStringLiteral("Unit"), header, QStringLiteral("Character"), 10, QRect(400, 50, 120, 20));
    unit->ModeOfEntry = QStringLiteral("From List");
    unit->FromListValues = {QStringLiteral("Nos"), QStringLiteral("Box")};
    // 20 pixels high in a frame of 200, which is the 10 percent named in the header.
    amount = field(QStringLiteral("Amount"), details, QStringLiteral("Numeric"), 10, QRect(80, 20, 160, 20));
    amount->Decimals = 2;
    remarks = field(QStringLiteral("Remarks"), details, QStringLiteral("Character"), 200, QRect(80, 60, 400, 60));
    remarks->Multiline = TrueText;
    note = field(QStringLiteral("Note"), notes, QStringLiteral("Character"), 50, QRect(80, 20, 400, 20));
    item = field(QStringLiteral("Item"), lines, QStringLiteral("Character"), 30, QRect(0, 0, 200, 20));
    qty = field(QStringLiteral("Qty"), lines, QStringLiteral("Numeric"), 5, QRect(0, 0, 80, 20));

    docNoLabel = add(new TDesignerLabel(QStringLiteral("lblDocNo"), docNo), header);
    docNoLabel->CAPTION = QStringLiteral("Docket No");
    docNoLabel->Bounds = QRect(0, 10, 80, 20);
    // The label was given its field when made; this sets the link in the other direction. lblTitle
    // gets neither link and so stays a free label.
    docNo->Label = docNoLabel;
    titleLabel = add(new TDesignerLabel(QStringLiteral("lblTitle")), header);
    titleLabel->CAPTION = QStringLiteral("Sales Docket");
    titleLabel->Bounds = QRect(600, 10, 160, 20);
    logo = add(new DesignerPicture(QStringLiteral("Logo")), header);
    logo->Bounds = QRect(600, 40, 100, 50);

    // Three splits: the header on top, the two tabbed frames in the middle (half the height), the grid below.
    ScreenLayout &layout = doc.Layout;
    layout.Size = QSize(800, 400);
    headerSplit = &layout.CreateRootPanel();
    // The pressed point sets the cut, measured inside the pressed panel: 100 of 400 pixels gives
    // the header 25 percent, then 200 of the remaining 300 gives the middle 50 percent and leaves
    // 100 for the grid.
    layout.PressPanel(headerSplit, QPoint(400, 100));
    middleSplit = layout.SplitHorizontal();
    layout.PressPanel(middleSplit, QPoint(400, 200));
    linesSplit = layout.SplitHorizontal();
    // AddFrame names no panel, so the panel has to be pressed before it. Details and Notes follow
    // one press and therefore share a split.
    layout.PressPanel(headerSplit, QPoint(1, 1));
    layout.AddFrame(header);
    layout.PressPanel(middleSplit, QPoint(1, 1));
    layout.AddFrame(details);
    layout.AddFrame(notes);
    layout.PressPanel(linesSplit, QPoint(1, 1));
    layout.AddFrame(lines);
}

void DocumentTypeFixture::Save()
{
    RecordingSaveProgress progress;
    TStoreProperty store;
    // The writer gets plain pointers; the fixture goes on owning the objects.
    store.Objects = objectList;
    store.Frames = frameList;
    for (const auto &panel : doc.Layout.Panels)
        store.SplitPanels << panel.get();
    store.Document = &doc;
    store.DatabaseName = DatabaseName;
    store.Owner = &m_owner;
    store.Progress = &progress;
    store.ListSchemaChanges();
    if (!store.SaveDocument())
        throw Exception(QStringLiteral("The document was not saved: ") + progress.Messages.join(u'\n'));
    // Reached after a successful save, since a failed one has thrown above.
    store.MarkSaved();

    // Rows of the field side tables.
    Exec(QStringLiteral("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText, RefreshOnSave, AutoSelect) "
                        "VALUES (1, :t, 'Party', 'Select PARTYID, Name from PARTY order by Name', 'f', 'f')"),
         {{QStringLiteral("t"), TransId}});
    // The value list of Unit is written by the definition writer itself.
}

// Parameter names are given without the colon: the key "t" fills :t in the statement.
void DocumentTypeFixture::Exec(const QString &sql, const QVariantMap &params)
{
    ExecBound(DatabaseName, sql, params);
}

QStringList DocumentTypeFixture::Rows(const QString &sql, const QVariantMap &params)
{
    return BoundTexts(DatabaseName, sql, params);
}
