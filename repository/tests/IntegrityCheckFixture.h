#pragma once
// A project company for the integrity check: design rows of other documents written with bound SQL in the shapes
// the definition writer, its side tables and the IView writer give them, and a model of the open document "SO"
// (Sales Order) that satisfies every validity rule, with an evaluator in which its field names are registered.
//
// Company rows:
//   PM "Party Master": frame PMMAIN (Header) with fields partyname, city (both saved in PMMAIN); table PMMAIN exists
//   SI "Sales Invoice": field orderno taking its values "From Sales Order", field soqty with source field qty;
//                       SEARCHDETAILS, UPDATEDETAILS and [PARAMETERS] rows naming SO's table SODTL; an
//                       UPDATEDETAILS map "UpdQty" updating SODTL.qty
//   SR "Sales Return":  a frame sharing the table SODTL; a search button on SODTL.qty
//   RC "Receipt":       a group map matching against SO (MatchDefid 700001) with target field qty
//   generator map "GenOrder" (LinkentryDocid 800001) from SI into SO, filling qty
//   IView "sopending" of SO, IView "soitems"
//   SO itself: its TRANSDEFMASTER, FRAMEDETAILS and [PARAMETERS] rows (the dependency searches leave them out)
//
// The model "SO": 1 Header (normal, SOMAIN): docno, docdate, party (from Party Master, source key), partycity
//                   2 Lines (normal grid, SODTL): item, qty, rate, amount (qty*rate)
//                   3 Batches (sub-grid of Lines, SOBATCH): bqty
//                   4 Extra (dynamic form, SOEXTRA): remark (visible expression)
//                 a fill grid "FillLines", a generator map "GenSI", a group map "MatchRC", a master-detail map
//                 "UpdParty", buttons "&Save", "Fill" (fill grid) and "Find" (search on item).
#include "designer/DesignObjects.h"
#include "expr/UParse.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TDatabase.h"
#include "repository/UIntegrityCheck.h"
#include "testing/TestInstallation.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

// Readable failures: texts and lists of texts as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QList<QString> &list, std::ostream *os)
{
    *os << "{\n";
    for (const QString &text : list)
        *os << "  \"" << text.toStdString() << "\"\n";
    *os << "}";
}

inline const QString ProjectDb = QStringLiteral("vedodedav");

// The company with the other documents' rows; one per test suite.
class IntegrityProject
{
public:
    IntegrityProject();
    ~IntegrityProject();

    void Exec(const QString &sql, const QVariantMap &params = {});
    // Every row of a table as text, for before-and-after comparisons.
    QStringList Dump(const QString &table);

    // Writer-shaped rows.
    void Document(const QString &transId, const QString &desc);
    void Frame(const QString &transId, const QString &name, const QString &table, const QString &type, bool grid, int order);
    struct Param
    {
        QString transId, name;
        QChar type = u'C';
        int width = 10, decimals = 0;
        QString mode = QStringLiteral("To Be Entered");
        int frameNo = 1;
        bool grid = false;
        QString saveTable, sourceField, sourceTable;
    };
    void Parameter(const Param &p);

private:
    TestInstallation m_inst;
    std::unique_ptr<TDatabase> m_db;
    // Old terminology words, restored at the end.
    QStringList m_terms;
};

// The open document's model, valid as built; a test changes what it examines.
class SalesOrder
{
public:
    SalesOrder();
    ~SalesOrder();

    TDesignerFrame *AddFrame(const QString &name, FrameKind kind, bool grid, const QString &table);
    TDesignerField *AddField(TDesignerFrame *frame, const QString &name, const QString &type = QStringLiteral("Character"));
    template<typename T>
    T *Add(std::unique_ptr<T> object)
    {
        T *raw = object.get();
        objects.append(raw);
        m_owned.push_back(std::move(object));
        return raw;
    }

    TDesignerFrame *frame(const QString &name) const;
    TDesignerField *field(const QString &name) const;
    // A check on this document with its lists and evaluator attached.
    std::unique_ptr<TIntegrityCheck> Check(bool mode = true);

    TDesignerEDoc doc;
    QList<DesignObject *> objects;
    QList<TDesignerFrame *> frames;
    TEVAL eval{TEVAL::TVariant::Designer};
    TDesignerFillGrid *fill = nullptr;
    TDesignerLED *gen = nullptr;
    TDesignerMatchForm *match = nullptr;
    TDesignerUpdateDetails *update = nullptr;
    TDesignerButton *saveButton = nullptr;
    TDesignerButton *fillButton = nullptr;
    TDesignerButton *findButton = nullptr;

private:
    std::vector<std::unique_ptr<DesignObject>> m_owned;
    TDesignerToolBar m_bar{true};
};

// The messages of a check as "category|object|message" lines, in the order found.
QStringList Found(const TIntegrityCheck &check);

// The report as plain lines; a centred line is marked with a leading "^".
class TextReport : public IIntegrityReport
{
public:
    void AddLine(const QString &text, bool centred) override { lines << (centred ? QStringLiteral("^") : QString()) + text; }
    QStringList lines;
};

// One project company per test suite; a fresh model per case. Dialogs are recorded (the evaluator shows
// "Invalid Expression" for some of the refused expressions).
class IntegrityCheckSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static IntegrityProject *project;
    static ScriptedDialogs *dialogs;
};

// One case of a rule table: what the case changes in the valid model, which rule set it runs, and the exact
// messages ("category|object|message", in the order found).
struct RuleCase
{
    const char *why;
    std::function<void(SalesOrder &)> change;
    std::function<bool(TIntegrityCheck &, SalesOrder &)> run;
    QStringList expected;
};
// Runs every case on its own model and check: the messages and the answer (false exactly when one was added).
void RunCases(const std::vector<RuleCase> &cases);
