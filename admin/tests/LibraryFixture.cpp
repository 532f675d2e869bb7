/*
 * Builds the files the library import tests work on and reads the library back as text that can be
 * compared. SetUp creates the library and two project files, and OpenLibrary connects to the
 * first, so it has to follow SetUp. Exec, Rows, Value and Dump go through that open connection,
 * while SaveDocument and ExecOn open "ProjectDB" on a project file for the length of one call.
 * TearDown closes the library and puts back the working directory and the clock, which outlive a
 * single test.
 */
#include "LibraryFixture.h"

#include "admin/LibraryTables.h"
#include "designer/DesignObjects.h"
#include "designer/DesignerKeys.h"
#include "platform/Clock.h"
#include "platform/TQuery.h"
#include "repository/UStoreProperty.h"
#include "testing/BoundSql.h"

#include <QDir>

#include <algorithm>

void LibraryTest::SetUp()
{
    // Time starts at the same moment in each run and the hook moves it on at each reading, so what
    // a test sees doesn't depend on when it runs.
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    Clock::setReadingHook([] { Clock::advance(1); });
    LastKey = 0;
    dialogs.installAsService();
    libraryFile = inst.CreateCompany(QStringLiteral("LIBRARY"));
    stockFile = inst.CreateCompany(QStringLiteral("STOCK"));
    billsFile = inst.CreateCompany(QStringLiteral("BILLS"));
    // The current directory belongs to the whole process, so it is kept here for TearDown to
    // restore before the next test.
    m_savedCwd = QDir::currentPath();
    QDir::setCurrent(inst.BinPath());
}

void LibraryTest::TearDown()
{
    library.reset();
    QDir::setCurrent(m_savedCwd);
    Clock::reset();
}

void LibraryTest::OpenLibrary()
{
    library = inst.Connect(QString::fromLatin1(LibraryDB), libraryFile);
}

void LibraryTest::SaveDocument(const QString &projectFile, const QString &transId, const QString &description,
                               const QString &table, QList<Field> fields)
{
    if (fields.isEmpty())
        fields << Field{QStringLiteral("Remarks")};
    const QString name = QStringLiteral("ProjectDB");
    // Declared before the designer objects and the store, so it is destroyed after them and the
    // connection stays open while they use it by name.
    auto db = inst.Connect(name, projectFile);
    // The project's menu folder of its documents, a key of its own in each project.
    const QString folder = QString::number(MenuFolder(projectFile));
    // A second save into the same project finds the folder row and reuses it; a changed folderKey
    // leads to a new one.
    if (BoundValue(name, QStringLiteral("SELECT COUNT(*) FROM KORVEXFUNCTIONS WHERE KorvexFunctionsId = :f"), {{"f", folder}}).toInt() == 0)
        ExecBound(name, QStringLiteral("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, CTreeOrder) "
                                       "VALUES (:f, 0, 'Documents', 'F', 'AB')"),
                  {{"f", folder}});
    QObject owner;
    TDesignerEDoc doc;
    doc.FOLDER = folder;
    doc.TRANSID = transId;
    doc.TRANSDESC = description;
    doc.Bounds = QRect(0, 0, 800, 600);
    doc.Layout.Size = QSize(800, 600);
    doc.Layout.CreateRootPanel();
    TDesignerFrame frame(QStringLiteral("Header"));
    frame.Parent = &doc;
    frame.FRAMETYPE = FrameKind::Normal;
    frame.TABLENAME = table;
    frame.Bounds = QRect(0, 0, 600, 300);
    // The store holds bare pointers to the fields. This vector is declared before the store and
    // after the document and frame, so the fields outlive the store and go before their parent.
    std::vector<std::unique_ptr<TDesignerField>> owned;
    TStoreProperty store;
    store.Objects << &frame;
    for (const Field &f : fields) {
        auto field = std::make_unique<TDesignerField>(f.Name, &doc);
        field->Parent = &frame;
        field->SavedTop = 100;
        field->SavedLeft = 75;
        field->SavedHeight = 20;
        field->SavedWidth = 150;
        if (!f.ModeOfEntry.isEmpty())
            field->ModeOfEntry = f.ModeOfEntry;
        if (f.SourceKey)
            field->SourceKey = TrueText;
        field->Expression = f.Expression;
        store.Objects << field.get();
        owned.push_back(std::move(field));
    }
    store.Frames << &frame;
    for (const auto &panel : doc.Layout.Panels)
        store.SplitPanels << panel.get();
    store.Document = &doc;
    store.DatabaseName = name;
    store.Owner = &owner;
    // Runs after the store has its objects, frames, panels and database name, and before the save.
    store.ListSchemaChanges();
    // A failed ASSERT leaves only this function: the test is marked as failed, but the caller goes
    // on with its next statement.
    ASSERT_TRUE(store.SaveDocument()) << dialogs.texts().join(u'|').toStdString();
}

int LibraryTest::MenuFolder(const QString &projectFile) const
{
    // A folderKey other than 0 wins for any project. Otherwise STOCK gets 7, BILLS 8 and any other
    // file 9.
    if (folderKey)
        return folderKey;
    return projectFile == stockFile ? 7 : projectFile == billsFile ? 8 : 9;
}

void LibraryTest::ExecOn(const QString &projectFile, const QString &sql, const QVariantMap &params)
{
    // The connection is held in a variable so that it is still open when the statement runs under
    // its name.
    auto db = inst.Connect(QStringLiteral("ProjectDB"), projectFile);
    ExecBound(db->DatabaseName(), sql, params);
}

void LibraryTest::Exec(const QString &sql, const QVariantMap &params)
{
    ExecBound(QString::fromLatin1(LibraryDB), sql, params);
}

QStringList LibraryTest::Rows(const QString &sql, const QVariantMap &params)
{
    return BoundTexts(QString::fromLatin1(LibraryDB), sql, params);
}

QString LibraryTest::Value(const QString &sql, const QVariantMap &params)
{
    return BoundValue(QString::fromLatin1(LibraryDB), sql, params).toString();
}

QString LibraryTest::Dump()
{
    QStringList lines = Rows(QStringLiteral("SELECT * FROM DEFTABLES"));
    // The table name in front keeps equal rows of two tables apart, and the sort makes two dumps
    // comparable whatever order the rows were read in.
    for (const QString &table : LibraryTables::DefinitionTables(QString::fromLatin1(LibraryDB)))
        for (const QString &row : Rows(QStringLiteral("SELECT * FROM ") + table))
            lines << table + u':' + row;
    std::sort(lines.begin(), lines.end());
    return lines.join(u'\n');
}

std::string LibraryTest::DumpDifference(const QString &a, const QString &b)
{
    const QStringList left = a.split(u'\n'), right = b.split(u'\n');
    QStringList lines;
    // Tests whether a line is present, not how often: "a, a, b" against "a, b" gives an empty
    // text. The dumps themselves therefore have to be compared for equality, with this as the
    // explanation only.
    for (const QString &l : left)
        if (!right.contains(l))
            lines << QStringLiteral("- ") + l.left(200);
    for (const QString &l : right)
        if (!left.contains(l))
            lines << QStringLiteral("+ ") + l.left(200);
    return lines.join(u'\n').toStdString();
}
