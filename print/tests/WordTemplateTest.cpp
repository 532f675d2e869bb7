// Word templates filled as .docx files, checked in the file written (word/document.xml read back with unzip -p):
// placeholders across runs, fixed-size and auto-grow tables over pages, the footer block, number formats, values
// from the evaluator and from loadprintsql, preview and print through the recording launcher and spool, the grid
// export, and templates that are no package or name entries outside it.
#include "PrintFixture.h"
#include "WordPackage.h"

#include "expr/UKorvexEVAL.h"
#include "platform/Exception.h"
#include "platform/RecordingLauncher.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "print/uMSWord.h"
#include "testing/TestInstallation.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>

namespace {

using WordPackage::P;

QString Table(const QList<QStringList> &rows)
{
    QString out = QStringLiteral("<w:tbl><w:tblPr/>");
    for (const QStringList &row : rows) {
        out += QStringLiteral("<w:tr>");
        for (const QString &cell : row)
            out += QStringLiteral("<w:tc>") + P(cell) + QStringLiteral("</w:tc>");
        out += QStringLiteral("</w:tr>");
    }
    return out + QStringLiteral("</w:tbl>");
}

QByteArray Unzip(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), arguments);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// The body as lines: a paragraph's text, a table row's cells joined by "|", "<page>" for a page break.
QStringList BodyLines(const QByteArray &xml)
{
    QDomDocument doc;
    doc.setContent(xml);
    QStringList out;
    const auto text = [](const QDomElement &p) {
        QString t;
        const QDomNodeList ts = p.elementsByTagName(QStringLiteral("w:t"));
        for (int i = 0; i < ts.size(); ++i)
            t += ts.at(i).toElement().text();
        return t;
    };
    const QDomElement body = doc.documentElement().firstChildElement(QStringLiteral("w:body"));
    for (QDomElement e = body.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == u"w:p") {
            out << (e.elementsByTagName(QStringLiteral("w:br")).isEmpty() ? text(e) : QStringLiteral("<page>"));
        } else if (e.tagName() == u"w:tbl") {
            for (QDomElement tr = e.firstChildElement(QStringLiteral("w:tr")); !tr.isNull(); tr = tr.nextSiblingElement(QStringLiteral("w:tr"))) {
                QStringList cells;
                for (QDomElement tc = tr.firstChildElement(QStringLiteral("w:tc")); !tc.isNull(); tc = tc.nextSiblingElement(QStringLiteral("w:tc")))
                    cells << text(tc.firstChildElement(QStringLiteral("w:p")));
                out << cells.join(u'|');
            }
        }
    }
    return out;
}

class WordTemplateTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        m_dialogs.installAsService();
        m_launcher.installAsService();
        m_spool.installAsService();
        word.Evaluator = &eval;
    }

    QString Template(const QString &name, const QString &body)
    {
        const QString file = m_templates.filePath(name);
        WordPackage::Write(file, body);
        return file;
    }
    // Previews the template and answers the body of the file the launcher was given.
    QStringList Preview(const QString &file)
    {
        EXPECT_TRUE(word.PrintDocument(file, false)) << Messages().join('\n').toStdString();
        if (m_launcher.requests().isEmpty())
            return {};
        return BodyLines(Unzip({"-p", m_launcher.requests().last().target, "word/document.xml"}));
    }
    void Items(int n)
    {
        for (int r = 1; r <= n; ++r) {
            word.AddField("item", r, 0, QStringLiteral("Pen %1").arg(r), "c");
            word.AddField("amount", r, 2, QString::number(r * 10), "n");
        }
    }
    void Set(const QString &name, const QString &value) { eval.RegisterVariable(name, u'c', value); }
    QStringList Messages() const
    {
        QStringList out;
        for (const auto &shown : m_dialogs.shown())
            out << shown.text;
        return out;
    }
    // The files outside our folders: what a template could have written.
    QStringList StrayFiles() const
    {
        QStringList out;
        for (const QString &f : QDir(Folder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            out << f;
        return out;
    }

    ScriptedDialogs m_dialogs;
    RecordingLauncher m_launcher;
    RecordingPrintSpool m_spool;
    QTemporaryDir m_templates;
    TKorvexEVAL eval;
    TMSWord word;
};

} // namespace

TEST_F(WordTemplateTest, ATemplateWithoutPlaceholdersComesBackUnchanged)
{
    const QString file = Template("plain.docx", P("Dear customer,") + Table({{"A", "B"}}) + P("Thanks"));
    const QStringList lines = Preview(file);
    EXPECT_EQ(lines, QStringList({"Dear customer,", "A|B", "Thanks"}));
    ASSERT_EQ(m_launcher.requests().size(), 1);
    const QString preview = m_launcher.requests().first().target;
    EXPECT_EQ(QFileInfo(preview).fileName(), QStringLiteral("DocPreview%1.docx").arg(qint64(Current().ConnectNo)));
    EXPECT_EQ(QFileInfo(preview).absolutePath(), QFileInfo(Folder()).absoluteFilePath());
    EXPECT_EQ(Unzip({"-Z1", preview}), Unzip({"-Z1", file}));
    EXPECT_EQ(Unzip({"-p", preview, "word/styles.xml"}), Unzip({"-p", file, "word/styles.xml"}));
}

TEST_F(WordTemplateTest, APlaceholderOverThreeRunsTakesTheFirstRunsFormatting)
{
    const QString body = QStringLiteral(
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Dear ~na</w:t></w:r>"
        "<w:r><w:rPr><w:i/></w:rPr><w:t>m</w:t></w:r><w:r><w:t xml:space=\"preserve\">e, welcome</w:t></w:r></w:p>");
    word.AddField("name", 1, 0, "A & B <Co> \"quoted\"\nsecond line", "c");
    EXPECT_EQ(Preview(Template("runs.docx", body)), QStringList({"Dear A & B <Co> \"quoted\"\nsecond line, welcome"}));
    QDomDocument doc;
    doc.setContent(Unzip({"-p", m_launcher.requests().last().target, "word/document.xml"}));
    const QDomElement first = doc.elementsByTagName("w:r").at(0).toElement();
    EXPECT_FALSE(first.firstChildElement("w:rPr").firstChildElement("w:b").isNull());
    EXPECT_EQ(first.firstChildElement("w:t").text(), "Dear A & B <Co> \"quoted\"\nsecond line");
}

TEST_F(WordTemplateTest, AFixedSizeTableTakesItsRowsPageByPage)
{
    Items(4);
    Set("TotalCaptionColumn", "1");
    Set("cfcaption", "Carried");
    Set("bdcaption", "Brought");
    const QString file = Template("fixed.docx", P("Page ~pageno") +
                                                    Table({{"Item", "Amount"}, {"", "~#amount"}, {"~item", "~amount"},
                                                           {"~item", "~amount"}, {"", "~#amount"}}));
    EXPECT_EQ(Preview(file), QStringList({"Page 1", "Item|Amount", "Pen 1|10.00", "Pen 2|20.00", "Pen 3|30.00", "Carried|60.00",
                                          "<page>", "Page 2", "Item|Amount", "Brought|60.00", "Pen 4|40.00", "|", "|100.00"}));
}

TEST_F(WordTemplateTest, AnAutoGrowTableBreaksAfterItsRowsPerPage)
{
    Items(3);
    Set("AutoGrow", "t");
    Set("rowsperpage", "2");
    Set("TotalCaptionColumn", "1");
    Set("cfcaption", "c/f");
    Set("bdcaption", "none");
    const QString file = Template("grow.docx", P("Head ~pageno") + Table({{"Item", "Amount"}, {"~item", "~amount"}, {"", "~#amount"}}) +
                                                   P("End of page ~pageno"));
    EXPECT_EQ(Preview(file), QStringList({"Head 1", "Item|Amount", "Pen 1|10.00", "Pen 2|20.00", "c/f|30.00", "<page>", "Item|Amount",
                                          "Pen 3|30.00", "|60.00", "End of page 2"}));

    // With a brought-down caption the continuation page starts with the total carried.
    Items(3);
    Set("bdcaption", "b/d");
    EXPECT_EQ(Preview(file), QStringList({"Head 1", "Item|Amount", "Pen 1|10.00", "Pen 2|20.00", "c/f|30.00", "<page>", "Item|Amount",
                                          "b/d|30.00", "Pen 3|30.00", "|60.00", "End of page 2"}));
}

TEST_F(WordTemplateTest, TheFooterBlockPrintsOnTheLastPageOnly)
{
    for (int r = 1; r <= 3; ++r)
        word.AddField("item", r, 0, QStringLiteral("Pen %1").arg(r), "c");
    const QString file = Template("footer.docx", P("Page ~pageno") + Table({{"Item"}, {"~item"}, {"~item"}}) + P("~footer") +
                                                     Table({{"Signed"}}) + P("Thank you") + P("~footerend"));
    EXPECT_EQ(Preview(file), QStringList({"Page 1", "Item", "Pen 1", "Pen 2", "", "", "", "<page>", "Page 2", "Item", "Pen 3", "", "",
                                          "Signed", "Thank you", ""}));
}

TEST_F(WordTemplateTest, NumbersTotalsAndValuesFromTheEvaluator)
{
    word.AddField("qty", 1, 0, "0", "n");
    word.AddField("big", 1, 2, "1234567.5", "n");
    word.AddField("plain", 1, 2, "1234567.5", "n");
    word.AddField("cut", 1, 1, "2.789", "n");
    Set("nocommas", "Plain");
    Set("myvar", "from the script");
    const QString file = Template("numbers.docx", P("[~qty][~#qty][~big][~plain][~cut][~myvar][~nothing]"));
    EXPECT_EQ(Preview(file), QStringList({"[0][][" + FormatDigitGroups("1234567.50") + "][1234567.50][2.7][from the script][]"}));

    struct Case
    {
        int decimals;
        QString number, expected;
    } const cases[] = {{0, "2.5", "2.5"}, {2, "2.5", "2.50"}, {2, "3", "3.00"}, {-1, "7.9", "7"}, {1, "", ""}, {3, "1.23456", "1.234"}};
    for (const Case &c : cases)
        EXPECT_EQ(TMSWord::FormatNumber(c.decimals, c.number), c.expected) << c.number.toStdString() << " " << c.decimals;

    // A running total skips what does not read, and adds exactly.
    for (int r = 1; r <= 10; ++r)
        word.AddField("tenth", r, 2, r == 5 ? "n/a" : "0.10", "n");
    EXPECT_EQ(word.RunningTotal("tenth", 10), "0.90");
}

TEST_F(WordTemplateTest, LoadPrintSqlAndTheBeforePrintDocSection)
{
    TestInstallation install;
    auto db = install.Connect("KorvexPDM", install.CreateCompany("WORD"));
    QObject module;
    word.DataModule = &module;
    word.DatabaseName = "KorvexPDM";
    TQuery::GetQuery("Expr_lines", "KorvexPDM", &module)
        ->SetSQL("SELECT 'Pen' AS item, 2.5 AS rate, 3 AS qty UNION ALL SELECT 'Ink', 10, 12");
    Set("defaultdecimals", "2");
    Set("qtydecimals", "0");
    word.LoadPrintSql("lines");
    EXPECT_EQ(word.GetFieldValue("rate", 1), "2.50");
    EXPECT_EQ(word.GetFieldValue("qty", 2), "12");
    EXPECT_EQ(word.GetFieldValue("item", 2), "Ink");
    try {
        word.LoadPrintSql("missing");
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "missing not defined");
    }

    TQuery insert(nullptr, "KorvexPDM");
    insert.SetSQL("INSERT INTO EXPRSET (EXPRSETID, TRANSID, EXPRESSION) VALUES (1, 'SI', :e)");
    insert.ParamByName("e").SetAsString("{beforeprintdoc other}\nx = 1\n{BeforePrintDoc Invoice}\n  a = 1\nb = 2\n{afterprint}\nc = 3");
    insert.ExecSQL();
    QStringList script{"existing"};
    word.ScriptLines = &script;
    word.FireBeforePrintDoc("SI", "Invoice");
    EXPECT_EQ(script, QStringList({"existing", "{beforeprintdoc invoice}", "a = 1", "b = 2"}));
}

TEST_F(WordTemplateTest, PrintingConvertsThroughTheSpoolAndPrintsThePdf)
{
    word.AddField("name", 1, 0, "Ann", "c");
    const QString file = Template("print.docx", P("Dear ~name"));
    m_spool.convertedName = "Document.pdf";
    m_spool.convertedBytes = "%PDF-1.4 converted";
    ASSERT_TRUE(word.PrintDocument(file, true)) << Messages().join('\n').toStdString();
    ASSERT_EQ(m_spool.conversions().size(), 1);
    const auto &c = m_spool.conversions().first();
    EXPECT_EQ(c.program, "soffice");
    ASSERT_EQ(c.arguments.size(), 4);
    EXPECT_EQ(c.arguments.mid(0, 3), QStringList({"--headless", "--convert-to", "pdf"}));
    EXPECT_EQ(c.arguments[3], c.file);
    EXPECT_EQ(QFileInfo(c.file).absolutePath(), QFileInfo(c.folder).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(c.folder).absoluteFilePath().startsWith(QFileInfo(Folder()).absoluteFilePath() + "/"));
    QTemporaryDir check;
    QFile copy(QDir(check.path()).filePath("sent.docx"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(c.bytes);
    copy.close();
    EXPECT_EQ(BodyLines(Unzip({"-p", copy.fileName(), "word/document.xml"})), QStringList({"Dear Ann"}));
    ASSERT_EQ(m_spool.jobs().size(), 1);
    EXPECT_EQ(m_spool.jobs().first().program, "lp");
    EXPECT_EQ(m_spool.jobs().first().bytes, "%PDF-1.4 converted");
    EXPECT_TRUE(m_launcher.requests().isEmpty());

    // Without a converter nothing prints.
    m_spool.converterPresent = false;
    word.AddField("name", 1, 0, "Ann", "c");
    EXPECT_FALSE(word.PrintDocument(file, true));
    EXPECT_EQ(Messages().last(), "Word printing is not available on this computer.");
    EXPECT_EQ(m_spool.jobs().size(), 1);
}

TEST_F(WordTemplateTest, ThePreviewOfASequenceAsksToCloseTheDocument)
{
    word.SequenceFlag = true;
    Preview(Template("seq.docx", P("x")));
    EXPECT_EQ(Messages(), QStringList({"Close the document and click on OK to view next"}));
}

TEST_F(WordTemplateTest, BadTemplatesGiveAMessageAndWriteNothingOutsideOurFolder)
{
    const QString notZip = m_templates.filePath("text.docx");
    {
        QFile f(notZip);
        f.open(QIODevice::WriteOnly);
        f.write("this is no zip file at all");
    }
    QByteArray good;
    {
        QFile f(Template("good.docx", P("~a")));
        f.open(QIODevice::ReadOnly);
        good = f.readAll();
    }
    const auto variant = [&](const QString &name, const QByteArray &bytes) {
        QFile f(m_templates.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QString damaged = variant("damaged.docx", good.left(good.size() / 2));
    // Entries named outside the package: the stored names patched in place (same lengths).
    const QString up = variant("up.docx", QByteArray(good).replace("_rels/.rels", "../../x.xml"));
    const QString root = variant("root.docx", QByteArray(good).replace("_rels/.rels", "/tmp/x.rels"));
    const QString doc = variant("old.doc", good);

    for (const QString &file : {notZip, damaged, up, root, doc}) {
        SCOPED_TRACE(file.toStdString());
        const qsizetype before = m_dialogs.shown().size();
        EXPECT_FALSE(word.PrintDocument(file, false));
        EXPECT_EQ(m_dialogs.shown().size(), before + 1);
        EXPECT_TRUE(StrayFiles().isEmpty()) << StrayFiles().join(' ').toStdString();
    }
    EXPECT_TRUE(m_launcher.requests().isEmpty());
    EXPECT_FALSE(QFile::exists("/tmp/x.rels"));
    EXPECT_EQ(Messages().last(), "Word templates must be .docx files: " + doc);
    EXPECT_TRUE(Messages()[2].contains("../../x.xml")) << Messages()[2].toStdString();
}

TEST_F(WordTemplateTest, TheGridBecomesAWordTableWithEveryRow)
{
    ResultGrid grid;
    grid.SetColCount(5);
    grid.SetRowCount(5);
    grid.SetFixedRows(1);
    grid.SetColWidth(4, -1);
    grid.SetColWidth(3, 0);   // a column not shown
    const QList<QStringList> rows{{"Item", "Amount", "Hidden", "[b][l]"}, {"Pen", "10.00", "x", "[v]"}, {"Ink", "5.00", "x", "[v]"},
                                  {"Sub total", "15.00", "", "[b][u][T][ST]"}, {"Grand total", "15.00", "", "[b][GT]"}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c)
            grid.SetCell(c + 1, r, rows[r][c]);
    word.Grid = &grid;
    word.Headings = {QStringLiteral("Sales & Co"), QString(), QStringLiteral("March")};
    word.Alignments = {"L", "R", "C"};
    ASSERT_TRUE(word.SendGridToWord()) << Messages().join('\n').toStdString();
    ASSERT_EQ(m_launcher.requests().size(), 1);
    const QByteArray xml = Unzip({"-p", m_launcher.requests().first().target, "word/document.xml"});
    EXPECT_EQ(BodyLines(xml), QStringList({"Sales & Co", "March", "Item|Amount", "Pen|10.00", "Ink|5.00", "Sub total|15.00",
                                           "Grand total|15.00"}));
    QDomDocument doc;
    doc.setContent(xml);
    const QDomNodeList rowsXml = doc.elementsByTagName("w:tr");
    ASSERT_EQ(rowsXml.size(), 5);
    const auto bold = [](const QDomElement &tr) { return !tr.elementsByTagName("w:b").isEmpty(); };
    const auto aligns = [](const QDomElement &tr) {
        QStringList out;
        const QDomNodeList jc = tr.elementsByTagName("w:jc");
        for (int i = 0; i < jc.size(); ++i)
            out << jc.at(i).toElement().attribute("w:val");
        return out;
    };
    EXPECT_TRUE(bold(rowsXml.at(0).toElement()));
    EXPECT_FALSE(bold(rowsXml.at(1).toElement()));
    EXPECT_EQ(aligns(rowsXml.at(1).toElement()), QStringList({"left", "right"}));
    const QDomElement firstHeading = doc.elementsByTagName("w:p").at(0).toElement();
    EXPECT_EQ(firstHeading.firstChildElement("w:pPr").firstChildElement("w:jc").attribute("w:val"), "center");
    EXPECT_FALSE(firstHeading.elementsByTagName("w:b").isEmpty());
}

TEST_F(WordTemplateTest, GridRowsFillTablesAndNamePairsFillSingleValues)
{
    ResultGrid grid;
    grid.SetColCount(5);
    grid.SetRowCount(5);
    grid.SetFixedRows(1);
    grid.SetColWidth(3, -1);   // a hidden column gives no field
    grid.SetColWidth(4, -1);
    const QList<QStringList> rows{{"Item", "Amount", "Secret", "[b][l]"}, {"Pen", "1,000.50", "s1", "[v]"}, {"Sub", "1,000.50", "", "[b][T][ST]"},
                                  {"Ink", "2", "s2", "[V]"}, {"Grand", "1,002.50", "", "[b][GT]"}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c)
            grid.SetCell(c + 1, r, rows[r][c]);
    word.Grid = &grid;
    word.ColumnNames = {"item", "amount", "secret"};
    word.TypeLetters = "CNC";
    // Only the second table of a page repeats by row; a hidden column gives no value.
    Set("GridTables", "2");
    const QString file = Template("grid.docx", Table({{"~amount[~secret]"}}) + Table({{"~item", "~amount"}, {"~item", "~amount"}}));
    EXPECT_EQ(Preview(file), QStringList({"1,000.50[]", "Pen|2", "Ink|"}));

    // Name/value pairs: the VarCol cell names the field, the ValueCol cell holds its value.
    grid.SetCell(1, 1, "customer");
    grid.SetCell(2, 1, "Ann & Co");
    grid.SetTag(3, "[b]");
    word.VarCol = "Item";
    word.ValueCol = "amount";
    EXPECT_EQ(Preview(Template("pairs.docx", P("Dear ~customer"))), QStringList({"Dear Ann & Co"}));
}

TEST_F(WordTemplateTest, ContinuationPagesKeepTheirHeadTableAndATableFieldCanBeASingleValue)
{
    Items(2);
    Set("AutoGrow", "t");
    Set("rowsperpage", "1");
    Set("PageHeadTable", "1");
    const QString file = Template("head.docx", P("Head ~pageno") + Table({{"Company"}}) + Table({{"Other"}}) +
                                                   Table({{"Item"}, {"~item"}}) + P("End ~pageno"));
    EXPECT_EQ(Preview(file), QStringList({"Head 1", "Company", "Other", "Item", "Pen 1", "<page>", "Head 1", "Company", "Item", "Pen 2",
                                          "End 2"}));

    Items(2);
    Set("AutoGrow", "f");
    Set("itemtablefield", "f");
    EXPECT_EQ(Preview(Template("single.docx", Table({{"~item"}, {"~item"}}))), QStringList({"Pen 1", "Pen 1"}));
}
