// Moving between the stored documents of the entry window: new, next and prior in browse order, a drill-down
// window's dataset, a document of another type, copy-from, the title and the document currency.
#include "entry/tests/DocumentWindowFixture.h"

#include "entry/KorvexEdit.h"
#include "entry/UTDM.h"
#include "platform/TQuery.h"

#include <QToolButton>

namespace {

class EntryBrowse : public DocumentWindowFixture
{
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        TFRMGenInputForm *w = Open();
        ASSERT_NE(w, nullptr);
        for (const char *no : {"A-1", "A-2", "A-3"})
            SaveNew(w, QString::fromLatin1(no), {QStringLiteral("Bolt")});
        delete w;
        ASSERT_EQ(Stored(), (QStringList{"A-1", "A-2", "A-3"}));
        m_dialogs.clear();
    }

    // A second document type on the same save tables: every design row of "SD" copied as "SE", "Sales Estimate".
    void AddSecondType()
    {
        const QStringList tables = docs.Rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        for (const QString &table : tables) {
            TQuery info(nullptr, DocumentTypeFixture::DatabaseName);
            info.SetSQL(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
            info.Open();
            QStringList columns, values;
            bool hasTransId = false;
            for (; !info.Eof(); info.Next()) {
                const QString c = info.FieldByName("name").AsString();
                columns << u'"' + c + u'"';
                if (c.compare("transid", Qt::CaseInsensitive) == 0) {
                    hasTransId = true;
                    values << QStringLiteral("'SE'");
                } else if (c.compare("transdesc", Qt::CaseInsensitive) == 0) {
                    values << QStringLiteral("'Sales Estimate'");
                } else if (info.FieldByName("pk").AsInteger() > 0 || c.compare(table + "id", Qt::CaseInsensitive) == 0) {
                    values << u'"' + c + QStringLiteral("\" + 100000");
                } else {
                    values << u'"' + c + u'"';
                }
            }
            if (!hasTransId || table.startsWith("SD", Qt::CaseInsensitive))
                continue;
            docs.Exec(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%1\" WHERE lower(transid) = 'sd'")
                          .arg(table, columns.join(u','), values.join(u',')));
        }
        docs.Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, OptionType, TreeOrder, Transid) "
                  "SELECT 201, KorvexFunctionsId, 'Estimate', '', TreeOrder || '01', 'SE' FROM KORVEXFUNCTIONS "
                  "WHERE Transid = 'SE' AND NodeType = 'E'");
    }

    // Makes the browse order a query of the document type's own.
    void SetBrowseOrder(const QString &sql)
    {
        docs.Exec("INSERT INTO INPUTSQL (InputSqlId, TransId, FieldName, SqlText) VALUES (90, 'SD', ' BrowseOrder ', :s)",
                  {{"s", sql}});
    }
};

} // namespace

TEST_F(EntryBrowse, NextAndPriorFollowTheBrowseOrder)
{
    struct Case
    {
        const char *why;
        std::function<void(TFRMGenInputForm *)> start;
        std::function<void(TFRMGenInputForm *)> action;
        const char *shown;     // the document number on the screen afterwards, "" for a new document
        bool isNew;
        QStringList messages;
    };
    auto next = [](TFRMGenInputForm *w) { w->GoNext(); };
    auto prior = [](TFRMGenInputForm *w) { w->GoPrior(); };
    auto show = [this](const char *no) {
        return [this, no](TFRMGenInputForm *w) {
            w->RecordId = IdOf(QString::fromLatin1(no));
            w->IsNew = false;
            w->LoadDocument();
            w->OpenBrowseQuery();
        };
    };
    const Case cases[] = {
        {"NEXT in a window that never showed a stored document does nothing", {}, next, "", true, {}},
        {"PRIOR on a new document shows the last one", {}, prior, "A-3", false, {}},
        {"PRIOR from the second shows the first", show("A-2"), prior, "A-1", false, {}},
        {"PRIOR on the first stays", show("A-1"), prior, "A-1", false, {"This is the first transaction."}},
        {"NEXT from the first shows the second", show("A-1"), next, "A-2", false, {}},
        {"after NEW following a document NEXT shows the one after it",
         [show](TFRMGenInputForm *w) {
             show("A-1")(w);
             w->NewDocument();
         },
         next, "A-2", false, {}},
        {"a menu window at the end clears for a new document", show("A-3"), next, "", true,
         {"This is the last transaction."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TFRMGenInputForm *w = Open();
        ASSERT_NE(w, nullptr);
        if (c.start)
            c.start(w);
        m_dialogs.clear();
        c.action(w);
        EXPECT_EQ(Shown(w), c.shown);
        EXPECT_EQ(w->IsNew, c.isNew);
        EXPECT_EQ(m_dialogs.texts(), c.messages);
        if (!c.isNew)
            EXPECT_EQ(w->RecordId, IdOf(QString::fromLatin1(c.shown)));
        delete w;
    }
}

TEST_F(EntryBrowse, AnEmptyBrowseSetHasNoFirstTransaction)
{
    docs.Exec("DELETE FROM SDMAIN");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->GoPrior();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"This is the first transaction."});
    EXPECT_TRUE(w->IsNew);
}

TEST_F(EntryBrowse, ADrillDownWindowAtTheEndKeepsItsDocument)
{
    // The query window's own dataset: the last two documents.
    TQuery caller(nullptr, DocumentTypeFixture::DatabaseName);
    caller.SetSQL("SELECT SDMAINid, DocNo FROM SDMAIN WHERE DocNo <> 'A-1' ORDER BY SDMAINid");
    caller.Open();
    ASSERT_TRUE(caller.Locate("DocNo", QStringLiteral("A-2")));
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->SetBrowseRecord(&caller, IdOf("A-2"));
    w->show();
    EXPECT_EQ(Shown(w), "A-2") << "the record is loaded when the window is shown";
    w->GoNext();
    EXPECT_EQ(Shown(w), "A-3");
    m_dialogs.clear();
    w->GoNext();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"This is the last transaction."});
    EXPECT_EQ(Shown(w), "A-3");
    EXPECT_FALSE(w->IsNew);
    EXPECT_EQ(w->RecordId, IdOf("A-3"));
    EXPECT_TRUE(caller.Active()) << "the caller's dataset is not closed by the window";
}

TEST_F(EntryBrowse, WithoutABrowseOrderTheRowsComeInIdOrder)
{
    // A-1 written again last: the table's natural order is now, the id order stays.
    TQuery row(nullptr, DocumentTypeFixture::DatabaseName);
    row.SetSQL("SELECT * FROM SDMAIN WHERE DocNo = 'A-1'");
    row.Open();
    QStringList names;
    QVariantMap values;
    for (int c = 0; c < row.FieldCount(); ++c) {
        names << row.FieldNames().at(c);
        values.insert(QStringLiteral("p%1").arg(c), row.Fields(c).Value());
    }
    row.Close();
    docs.Exec("DELETE FROM SDMAIN WHERE DocNo = 'A-1'");
    QStringList params;
    for (int c = 0; c < names.size(); ++c)
        params << QStringLiteral(":p%1").arg(c);
    docs.Exec("INSERT INTO SDMAIN (" + names.join(u',') + ") VALUES (" + params.join(u',') + ")", values);
    ASSERT_EQ(docs.Rows("SELECT DocNo FROM SDMAIN").last(), "A-1");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->GoPrior();
    EXPECT_EQ(Shown(w), "A-3");
    w->GoPrior();
    EXPECT_EQ(Shown(w), "A-2");
}

TEST_F(EntryBrowse, ABrowseOrderQueryDecidesTheOrderAndItsParametersComeFromTheScreen)
{
    // Parameters of the query take the values of the screen's fields of the same names.
    SetBrowseOrder("SELECT SDMAINid, DocNo FROM SDMAIN WHERE Unit = :Unit OR :Unit = '' ORDER BY DocNo DESC");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->GoPrior();
    EXPECT_EQ(Shown(w), "A-1") << "the last of the order by number, descending";
    w->GoPrior();
    EXPECT_EQ(Shown(w), "A-2");

    docs.Exec("UPDATE SDMAIN SET Unit = 'Box' WHERE DocNo = 'A-3'");
    w->NewDocument();
    w->Manager()->SetFieldValue("Unit", 0, "Box");
    w->GoPrior();
    EXPECT_EQ(Shown(w), "A-3");
    m_dialogs.clear();
    w->GoPrior();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"This is the first transaction."}) << "only A-3 has that unit";
}

TEST_F(EntryBrowse, ARowOfAnotherTypeRebuildsTheWindowForIt)
{
    AddSecondType();
    docs.Exec("ALTER TABLE SDMAIN ADD COLUMN transid TEXT");
    docs.Exec("UPDATE SDMAIN SET transid = 'sd'");
    docs.Exec("UPDATE SDMAIN SET transid = 'SE' WHERE DocNo = 'A-3'");
    // Both types in one order, with their type.
    SetBrowseOrder("SELECT SDMAINid, transid FROM SDMAIN ORDER BY SDMAINid");
    TFRMGenInputForm *w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->findChild<QToolButton *>("ESTEstimate"), nullptr);
    w->RecordId = IdOf("A-1");
    w->IsNew = false;
    w->LoadDocument();
    w->OpenBrowseQuery();
    TICManager *before = w->Manager();

    w->GoNext();
    EXPECT_EQ(Shown(w), "A-2");
    EXPECT_EQ(w->Manager(), before) << "the same type written in another case does not rebuild";
    EXPECT_EQ(w->TransId, "SD");

    w->GoNext();
    EXPECT_EQ(Shown(w), "A-3");
    EXPECT_EQ(w->TransId, "SE");
    EXPECT_EQ(w->Manager()->TransId(), "SE");
    EXPECT_EQ(w->Store()->TransId, "SE");
    EXPECT_EQ(w->Caption, "Sales Estimate");
    EXPECT_TRUE(Title(w).startsWith("Sales Estimate")) << Title(w).toStdString();
    QToolButton *estimate = nullptr;
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (b->isVisibleTo(w) && b->text() == "Estimate")
            estimate = b;
    EXPECT_NE(estimate, nullptr) << "the tool bar of the new type";
    EXPECT_TRUE(w->updatesEnabled());

    w->GoPrior();
    EXPECT_EQ(w->TransId, "sd") << "back to the first type, as its row writes it";
    EXPECT_EQ(Shown(w), "A-2");
}
