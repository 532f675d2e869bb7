/*
 * Builds the state each test starts from and gives it helpers to save a document and read the
 * database back. SetUp fixes the clock, creates and connects a company, switches the working
 * folder and lets BuildDocument fill the sample document. The design objects are owned by one
 * vector, while two lists carry raw pointers to them in creation order for Configure to hand to a
 * store. Query results come back as plain text, so a test can compare them directly.
 */
#include "repository/tests/DefinitionFixture.h"

#include "designer/DesignerKeys.h"
#include "platform/Clock.h"
#include "platform/TQuery.h"

#include <QDir>

#include <sqlite3.h>

void DefinitionTest::SetUp()
{
    // Set before the company is created, so whatever reads the clock during creation already
    // counts on from 10:00 on 1 March 2026.
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    Clock::setReadingHook([] { Clock::advance(1); });
    LastKey = 0;
    dialogs.installAsService();
    const QString file = inst.CreateCompany(QStringLiteral("ACME"));
    db = inst.Connect(QStringLiteral("FormwrightDB"), file);
    // The working folder belongs to the whole process, so TearDown needs the old one to put it
    // back.
    savedCwd = QDir::currentPath();
    QDir::setCurrent(inst.BinPath());
    // The parent folder of the document in the menu tree.
    Exec(QStringLiteral("insert into KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, CTreeOrder) "
                        "values (7, 0, 'Sales', 'F', 'AB')"));
    BuildDocument();
}

void DefinitionTest::TearDown()
{
    QDir::setCurrent(savedCwd);
    Clock::reset();
}

void DefinitionTest::BuildDocument()
{
    doc.TRANSID = QStringLiteral(" SO ");
    doc.TRANSDESC = QStringLiteral(" Sales Order ");
    // Refers to the menu folder row with KorvexFunctionsId 7, which SetUp inserts before it calls
    // this method.
    doc.FOLDER = QStringLiteral("7");
    // The apostrophe would end a quoted SQL literal early unless it is doubled or the text is
    // bound as a parameter.
    doc.PURPOSE = QStringLiteral("O'Brien's orders");
    doc.TRACKCHANGES = QStringLiteral("True");
    doc.EXPRESSIONSET = QString();

    // Hands ownership to the vector and keeps a raw pointer in objectList. The generic parameter
    // returns the concrete type, so callers can set members that DesignObject itself may lack.
    auto add = [&](auto *object, DesignObject *parent) {
        object->Parent = parent;
        objects.emplace_back(object);
        objectList << object;
        return object;
    };
    auto frame = [&](const QString &name, FrameKind kind, const QString &table) {
        auto *f = add(new TDesignerFrame(name), &doc);
        f->FRAMETYPE = kind;
        f->TABLENAME = table;
        f->Bounds = QRect(0, 0, 600, 300);
        frameList << f;
        return f;
    };
    doc.Bounds = QRect(0, 0, 800, 600);
    header = frame(QStringLiteral("Header"), FrameKind::Normal, QStringLiteral("SOMAIN"));
    header->PURPOSE = QStringLiteral("The head of the order");
    lines = frame(QStringLiteral("Lines"), FrameKind::SubGrid, QStringLiteral("SOLINES"));
    lines->SetAsGrid(QStringLiteral("true"));
    lines->Bounds = QRect(10, 20, 300, 200);
    lines->VALIDATEEXPRESSION = QStringLiteral("Qty > 0");
    // Both links store the pointer itself, so Header has to be created before Lines.
    lines->BASEDONFRAME = header;
    lines->INVOKEFRAME = header;
    lines->INVOKEFIELD = QStringLiteral(" Party ");
    extra = frame(QStringLiteral("Extra"), FrameKind::Dynamic, QStringLiteral("SOEXTRA"));
    extra->APPLYDESIGN = QStringLiteral("True");
    approve = frame(QStringLiteral("Approve"), FrameKind::Approval, QStringLiteral("SOAPPR"));
    approve->APPROVALTYPE = QStringLiteral("Manager");

    auto field = [&](const QString &name, TDesignerFrame *in) {
        auto *f = add(new TDesignerField(name, &doc), in);
        f->SavedTop = 100;
        f->SavedLeft = 75;
        f->SavedHeight = 20;
        f->SavedWidth = 150;
        return f;
    };
    docNo = field(QStringLiteral("DocNo"), header);
    docNo->AllowDuplicate = QStringLiteral("False");
    party = field(QStringLiteral("Party"), header);
    party->AllowDuplicate = QStringLiteral("True");
    party->SaveValue = QStringLiteral("False");
    party->Purpose = QStringLiteral("Who buys");
    qty = field(QStringLiteral("Qty"), lines);
    qty->DataType = QStringLiteral("numeric");
    qty->SetLabelCaption(QStringLiteral("O'Brien's qty"));
    qty->Expression = QString(2000, u'x');

    // The link runs both ways: the label is constructed with its field, and the field's Label is
    // set below. The label in Extra gets neither.
    docNoLabel = add(new TDesignerLabel(QStringLiteral("lblDocNo"), docNo), header);
    docNoLabel->Bounds = QRect(60, 30, 60, 15);
    docNo->Label = docNoLabel;
    noteLabel = add(new TDesignerLabel(QStringLiteral("lblNote")), extra);
    picture = add(new DesignerPicture(), header);
    picture->Bounds = QRect(60, 30, 100, 100);
    updateMap = add(new TDesignerUpdateDetails(QStringLiteral("UD1")), header);

    doc.Layout.Size = QSize(800, 600);
    doc.Layout.CreateRootPanel();
    // SplitVertical takes no panel or point, so the press comes first; 400, 300 is the middle of
    // the 800 x 600 layout.
    doc.Layout.PressPanel(doc.Layout.Panels.front().get(), QPoint(400, 300));
    doc.Layout.SplitVertical();

    auto level = std::make_unique<AList>();
    level->UserId = QStringLiteral("5");
    level->ApprovalName = QStringLiteral("Manager");
    level->Condition = QStringLiteral("amount > 1000");
    level->LevelNo = QStringLiteral("1");
    level->Operations << updateMap;
    doc.ApprovalLevels.push_back(std::move(level));

    // Not passed through add, so it is missing from objectList although the control record below
    // still refers to it. The fixture owns it, which keeps that pointer valid during the test.
    deletedField = std::make_unique<TDesignerField>(QStringLiteral("Gone"), &doc);
    party->SetDataReadOnly(QStringLiteral("True"));
    TFieldControlRec &control = doc.FieldControlFor(9);
    control.AddReadOnlyField(docNo);
    control.AddReadOnlyField(party);
    control.AddReadOnlyField(deletedField.get());
    control.AddHiddenField(qty);
    control.AddHiddenFrame(extra);
}

std::unique_ptr<TStoreProperty> DefinitionTest::MakeStore(const QString &databaseName)
{
    auto store = std::make_unique<TStoreProperty>();
    Configure(*store, databaseName);
    return store;
}

void DefinitionTest::Configure(TStoreProperty &store, const QString &databaseName)
{
    store.Objects = objectList;
    store.Frames = frameList;
    // Panels are appended, not assigned, so configuring the same store twice would list each panel
    // twice.
    for (const auto &panel : doc.Layout.Panels)
        store.SplitPanels << panel.get();
    // Document, owner and progress are pointers to fixture members, so a store must not be used
    // after the test ends.
    store.Document = &doc;
    store.DatabaseName = databaseName;
    store.Owner = &owner;
    store.Progress = &progress;
}

bool DefinitionTest::Save(TStoreProperty &store)
{
    // Schema changes are listed before the document is written, and MarkSaved is reached only on
    // success, so a failed save leaves the state unmarked.
    store.ListSchemaChanges();
    if (!store.SaveDocument())
        return false;
    store.MarkSaved();
    return true;
}

void DefinitionTest::Exec(const QString &sql, const QVariantMap &params, const QString &databaseName)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.ExecSQL();
}

void DefinitionTest::Raw(const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(db->Handle(), sql, nullptr, nullptr, &error);
    // A failed ASSERT_EQ leaves only this function; the calling test runs on unless it checks for
    // a fatal failure itself.
    ASSERT_EQ(rc, SQLITE_OK) << (error ? error : "");
}

QStringList DefinitionTest::Rows(const QString &sql, const QString &databaseName)
{
    TQuery q(nullptr, databaseName);
    q.SetSQL(sql);
    q.Open();
    // For the folder row from SetUp, selecting ParentId, Caption and NodeType gives "0|Sales|F". A
    // NULL and the text 'NULL' look the same here.
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i)
            cells << (q.Fields(i).IsNull() ? QStringLiteral("NULL") : q.Fields(i).AsString());
        rows << cells.join(u'|');
    }
    return rows;
}

QString DefinitionTest::Value(const QString &sql, const QString &databaseName)
{
    const QStringList rows = Rows(sql, databaseName);
    return rows.isEmpty() ? QStringLiteral("<none>") : rows.first();
}

QString DefinitionTest::Dump(const QString &databaseName)
{
    QString dump;
    for (const QString &table :
         Rows(QStringLiteral("select name from sqlite_master where type = 'table' order by name"), databaseName)) {
        QStringList rows = Rows(QStringLiteral("select * from \"%1\"").arg(table), databaseName);
        // Sorting removes the storage order, so a row deleted and inserted again with the same
        // values leaves the dump unchanged.
        rows.sort();
        dump += table + u'\n' + rows.join(u'\n') + u'\n';
    }
    return dump;
}
