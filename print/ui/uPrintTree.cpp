/*
 * Runs a dialog that turns a stored tree into print markup, one line per node. Showing the window
 * loads the list of tree documents, whose descriptions fill the combo box. Preview and Print share
 * one path: the chosen text is looked up in that list, the tree's table is opened in path order,
 * and each row becomes a branch prefix plus a text in the engine. The list query, the page
 * settings and the chosen tree's description and field are members, so a lookup must succeed
 * before any markup is written.
 */
#include "print/ui/uPrintTree.h"

#include "foundation/CurrentValues.h"
#include "foundation/UPDM.h"
#include "platform/Exception.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UPrintReport.h"
#include "query/MarkupText.h"
#include "query/uTPrinterSettings.h"
#include "query/ui/uTPrinterSettingsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Refused = QStringLiteral("Unable to Print tree");

// The text goes through MarkupText::Literal because it is data placed inside a markup tag.
QString TitleLine(const QString &text)
{
    return QStringLiteral("{/BoldStart}{/Fontstart fontname = ") + QStringLiteral("Courier New")
        + QStringLiteral("; fontcolor = clblack ; fontsize = 12 }") + QStringLiteral("{/Align = center; Value = ") + MarkupText::Literal(text)
        + QStringLiteral("}{/FontEnd}{/BoldEnd}{/NewLine}");
}

// Without a data module instance the name is empty rather than a null dereference.
QString DatabaseName()
{
    TPDM *pdm = TPDM::Instance();
    return pdm ? pdm->DatabaseName : QString();
}

} // namespace

TfrmPrintTree::TfrmPrintTree(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmPrintTree"));
    setWindowTitle(QStringLiteral("Print Tree"));
    setFixedSize(480, 287);

    auto *label1 = new QLabel(QStringLiteral("Tree Name"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setFont(QFont(QStringLiteral("Verdana"), 16));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("TreeCombo"));
    m_combo->setEditable(true);
    // The typed name is taken as typed: no completion changes its case.
    m_combo->setCompleter(nullptr);
    auto *label2 = new QLabel(QStringLiteral("Process Status"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("pbar"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Qt makes buttons in a dialog auto-default, so Enter in the combo box could otherwise
        // press one of them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *settings = button("btnPrintSettings", QStringLiteral("Print Settings"));
    QPushButton *preview = button("btnPreview", QStringLiteral("Preview"));
    QPushButton *print = button("btnPrint", QStringLiteral("Print"));
    QPushButton *close = button("btClose", QStringLiteral("Close"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(label1);
    layout->addWidget(m_combo);
    layout->addSpacing(12);
    layout->addWidget(label2);
    layout->addWidget(m_bar);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {settings, preview, print, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(settings, &QPushButton::clicked, this, Guarded([this] { PrintSettingsClick(); }));
    connect(preview, &QPushButton::clicked, this, Guarded([this] { PrintTree(true); }));
    connect(print, &QPushButton::clicked, this, Guarded([this] { PrintTree(false); }));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

TfrmPrintTree::~TfrmPrintTree() = default;

// The list is queried again at every showing, and it must be open before the combo box is filled
// from it.
void TfrmPrintTree::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] {
        OpenTreeList();
        FillTreeCombo();
    });
}

// Dropping the settings here means that margins last only until the window closes; the next print
// then starts from the engine's own.
void TfrmPrintTree::closeEvent(QCloseEvent *event)
{
    if (m_list)
        m_list->Close();
    if (m_rows)
        m_rows->Close();
    m_settings.reset();
    QDialog::closeEvent(event);
}

// The join leaves out documents without a treedef row, and matches the ids whatever their case.
void TfrmPrintTree::OpenTreeList()
{
    m_list = std::make_unique<TQuery>(nullptr, DatabaseName());
    m_list->SetSQL(QStringLiteral("select td.transid,td.transdesc,td.tablename,t.primaryfield from transdefmaster td,"
                                  "treedef t where lcase(td.transid)=lcase(t.transid) order by td.transdesc"));
    m_list->Open();
}

void TfrmPrintTree::FillTreeCombo()
{
    m_combo->clear();
    for (m_list->First(); !m_list->Eof(); m_list->Next())
        m_combo->addItem(m_list->FieldByName(QStringLiteral("transdesc")).AsString());
    m_list->First();
}

// The settings object is created at the first click. Until then m_settings is null and PrintTree
// leaves the engine's margins alone.
void TfrmPrintTree::PrintSettingsClick()
{
    if (!m_settings)
        m_settings = std::make_unique<TPrinterSettings>();
    ShowSettings(*m_settings);
}

// Example: "101" on a later row gives " " 0xB3 for the last digit, two blanks for the middle "0",
// then " " 0xC3 for the own digit. An empty string gives an empty prefix.
QString TfrmPrintTree::TreePrefix(const QString &siblings, bool firstRow)
{
    if (firstRow)
        return QStringLiteral(" ") + QChar(0xDA);
    QString prefix;
    // Runs backwards because the topmost level is the last digit; it stops at 1 since digit 0 is
    // the row's own and takes a corner or a tee instead.
    for (qsizetype i = siblings.size() - 1; i >= 1; --i)
        prefix += siblings[i] == u'1' ? QStringLiteral(" ") + QChar(0xB3) : QStringLiteral("  ");
    if (!siblings.isEmpty() && siblings[0] == u'1')
        prefix += QStringLiteral(" ") + QChar(0xC3);
    else if (!siblings.isEmpty() && siblings[0] == u'0')
        prefix += QStringLiteral(" ") + QChar(0xC0);
    return prefix;
}

void TfrmPrintTree::OpenTreeRows()
{
    if (!m_list)
        OpenTreeList();
    const QString chosen = m_combo->currentText().trimmed();
    QString table;
    bool found = false;
    for (m_list->First(); !m_list->Eof(); m_list->Next()) {
        // The comparison is exact, including case, and the first of several equal descriptions
        // wins.
        if (m_list->FieldByName(QStringLiteral("transdesc")).AsString() != chosen)
            continue;
        found = true;
        m_transDesc = chosen;
        m_primaryField = m_list->FieldByName(QStringLiteral("primaryfield")).AsString().trimmed();
        // The table name may be a comma-separated list, of which the first is used: "a,b" gives
        // "a".
        table = m_list->FieldByName(QStringLiteral("tablename")).AsString().section(u',', 0, 0).trimmed();
        break;
    }
    // The table and field come from the design rows: they must be plain names.
    if (!found || table.isEmpty() || !SqlDialect::IsValidIdent(table) || !SqlDialect::IsValidIdent(m_primaryField))
        throw Exception(Refused);
    m_rows = std::make_unique<TQuery>(nullptr, DatabaseName());
    // The primary field must stay the first column, as WriteTreeMarkup reads it by position. The
    // order matters too: the first row gets the top corner and the others hang below it.
    m_rows->SetSQL(QStringLiteral("select ") + SqlDialect::quoteIdent(m_primaryField) + QStringLiteral(",mnsibblestr from ")
                   + SqlDialect::quoteIdent(table)
                   // A row without a path is no node of the tree (the account master's seed row of a new company).
                   + QStringLiteral(" where mtreeid is not null and mtreeid <> '' order by mtreeid"));
    m_rows->Open();
}

// The company name and tree description stand between the PHSTART and PHEND tags, ahead of the
// rows.
void TfrmPrintTree::WriteTreeMarkup(TPrintReport &engine)
{
    engine.AddLine(QStringLiteral("{/PHSTART}"));
    engine.AddLine(TitleLine(Current().CompanyName));
    engine.AddLine(QStringLiteral("{/newline}"));
    engine.AddLine(TitleLine(m_transDesc));
    engine.AddLine(QStringLiteral("{/PHEND}"));
    // The maximum is one less than the row count, and not below 0 for an empty result. With 5 rows
    // the range is 0 to 4: the fourth row reaches 4, and Qt ignores the fifth row's out-of-range
    // 5.
    m_bar->setRange(0, std::max(m_rows->RecordCount() - 1, 0));
    m_bar->setValue(0);
    bool first = true;
    for (m_rows->First(); !m_rows->Eof(); m_rows->Next()) {
        const QString prefix = TreePrefix(m_rows->FieldByName(QStringLiteral("mnsibblestr")).AsString(), first);
        first = false;
        // Two font runs make one line: the branch characters with their closing 0xC4, then the
        // node's text.
        engine.AddLine(QStringLiteral("{/FontStart FontName = Terminal; FontSize =") + QStringLiteral("9")
                       + QStringLiteral("; FontColor = clblue}") + prefix + QChar(0xC4) + QStringLiteral("{/FontEnd}")
                       + QStringLiteral("{/FontStart FontName = ") + QStringLiteral("Courier New")
                       + QStringLiteral("; FontSize = ") + QStringLiteral("9") + QStringLiteral("; FontColor = clBlack}")
                       + MarkupText::Literal(m_rows->Fields(0).AsString()) + QStringLiteral("{/FontEnd}{/newline}"));
        m_bar->setValue(m_bar->value() + 1);
    }
}

void TfrmPrintTree::PrintTree(bool preview)
{
    // The tree is found before a print job starts, so a refused tree prints nothing.
    OpenTreeRows();
    // Only real printing starts a printer job, and it does so before the engine is built on that
    // printer.
    if (!preview)
        BeginProgramPrinterJob();
    TPrintReport engine(&ProgramPrinter());
    engine.BeginReport(preview);
    // Page numbers are switched on here only when the settings were opened in this window.
    if (m_settings) {
        engine.SetLeftMargin(float(m_settings->LeftMargin));
        engine.SetTopMargin(float(m_settings->TopMargin));
        engine.SetBottomMargin(float(m_settings->BottomMargin));
        engine.SetRightMargin(float(m_settings->RightMargin));
        engine.PrintPageNumbers = true;
    }
    // A destructor clears the bar, so it returns to 0 even when writing, previewing or printing
    // throws.
    struct ResetBar
    {
        QProgressBar *bar;
        ~ResetBar() { bar->setValue(0); }
    } reset{m_bar};
    // All lines are added before the engine is told to show or print them.
    WriteTreeMarkup(engine);
    if (preview)
        engine.Preview();
    else
        engine.Print();
}

// The window lives on the stack: exec blocks until it is closed, and its queries and settings go
// with it.
void ShowPrintTree()
{
    TfrmPrintTree window(QApplication::activeWindow());
    window.exec();
}
