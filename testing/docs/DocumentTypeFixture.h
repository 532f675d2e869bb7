#pragma once
// A company with one document type made as a designer's save makes it: design objects saved by the definition
// writer, whose save then creates the physical tables (and the value lists). Rows the writer does not write
// (field SQL, a party table) are added by the fixture. The clock stands still at 1 March 2026 and moves one millisecond at each
// reading, so keys can be made.
//
// Document "SD" ("Sales Docket"), design size 800 x 400, connection "KorvexPDM":
//   split 1 (top 25 %):    frame 1 "Header"  (SDMAIN)  DocNo c(20) with caption label "Docket No", DocDate d,
//                          Party (look-up of PARTY, source key), Unit (FROM LIST "Nos", "Box"), a free label
//                          "Sales Docket", a picture "Logo"
//   split 2 (height 50 %): frame 2 "Details" (SDDETAIL) Amount n(10,2) of height 10 %, Remarks (multi-line)
//                          frame 3 "Notes"   (SDNOTES)  Note c(50)           (the two are tabs of one split)
//   split 3 (bottom):      frame 4 "Lines"   (SDLINES, a grid)  Item c(30), Qty n(5)
// Build() makes the design objects, which a test may change before Save() writes them.
#include "designer/DesignObjects.h"
#include "platform/TDatabase.h"
#include "testing/TestInstallation.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

class DocumentTypeFixture
{
public:
    static inline const QString TransId = QStringLiteral("SD");
    static inline const QString DatabaseName = QStringLiteral("KorvexPDM");

    DocumentTypeFixture();
    ~DocumentTypeFixture();
    DocumentTypeFixture(const DocumentTypeFixture &) = delete;
    DocumentTypeFixture &operator=(const DocumentTypeFixture &) = delete;

    // The design objects of the document.
    void Build();
    // Saves them through the definition writer (which creates the tables) and adds the rows it does not own.
    // A failed save raises Exception with the writer's messages.
    void Save();
    void Install()
    {
        Build();
        Save();
    }

    // A further grid frame of the document on that table, 800 x 96 like the lines; the test places it in the layout.
    TDesignerFrame *AddGridFrame(const QString &name, const QString &table)
    {
        auto *f = new TDesignerFrame(name);
        f->Parent = &doc;
        f->SetCaption(name);
        f->TABLENAME = table;
        f->Bounds = QRect(0, 0, 800, 96);
        f->SetAsGrid(TrueText);
        objects.emplace_back(f);
        objectList << f;
        frameList << f;
        return f;
    }

    // A further field of a frame, at the end of its fields; Type is the designer's type name ("Character", ...).
    TDesignerField *AddField(const QString &name, TDesignerFrame *frame, const QString &type, int width)
    {
        auto *f = new TDesignerField(name, &doc);
        f->Parent = frame;
        f->DataType = type;
        f->DataWidth = width;
        f->SetLabelCaption(name);
        f->SavedWidth = 80;
        f->SavedHeight = 20;
        objects.emplace_back(f);
        objectList << f;
        return f;
    }

    TDatabase &Db() { return *m_db; }
    TestInstallation &Installation() { return m_inst; }

    // Bound statements and reads on the company.
    void Exec(const QString &sql, const QVariantMap &params = {});
    // Rows as "a|b|c" texts, NULL shown as "NULL".
    QStringList Rows(const QString &sql, const QVariantMap &params = {});

    TDesignerEDoc doc;
    TDesignerFrame *header = nullptr, *details = nullptr, *notes = nullptr, *lines = nullptr;
    TDesignerField *docNo = nullptr, *docDate = nullptr, *party = nullptr, *unit = nullptr;
    TDesignerField *amount = nullptr, *remarks = nullptr, *note = nullptr, *item = nullptr, *qty = nullptr;
    TDesignerLabel *docNoLabel = nullptr, *titleLabel = nullptr;
    DesignerPicture *logo = nullptr;
    SplitPanelInfo *headerSplit = nullptr, *middleSplit = nullptr, *linesSplit = nullptr;
    std::vector<std::unique_ptr<DesignObject>> objects;
    QList<DesignObject *> objectList;
    QList<TDesignerFrame *> frameList;

private:
    TestInstallation m_inst;
    std::unique_ptr<TDatabase> m_db;
    QObject m_owner;
    QString m_savedCwd;
};
