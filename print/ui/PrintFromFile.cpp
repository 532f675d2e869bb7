/*
 * Lets the user pick a saved report, then preview it or print a range of its pages. Browsing
 * examines the file and, if it is valid, keeps it in m_file and enables the other controls;
 * preview and print both work from that object. Each first passes the page fields through Range,
 * then writes the content to a uniquely named spool file for the graphic or text path. Exceptions
 * in these steps are caught in the handlers and shown as messages, so the window stays open.
 */
#include "print/ui/PrintFromFile.h"

#include "foundation/uGeneralFunctions.h"
#include "foundation/uKorvexIni.h"
#include "platform/Dialogs.h"
#include "platform/PrintSpool.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/PrintFiles.h"
#include "print/UDosPrint.h"
#include "print/UPrintReport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>

#include <memory>

namespace {

// A file that is removed when the print or preview it serves is over.
struct TemporaryCopy
{
    QString path;
    // Runs on leaving the scope, after an exception as well, so the copy does not outlive the
    // operation. An empty path means there is nothing to remove.
    ~TemporaryCopy()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

} // namespace

TPrintFileFrm::TPrintFileFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintFileFrm"));
    setWindowTitle(QStringLiteral("Print From File"));
    setFixedSize(614, 338);
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto *group1 = new QGroupBox(QStringLiteral("  S e l e c t  F i l e   "), this);
    group1->setObjectName(QStringLiteral("GroupBox1"));
    group1->setGeometry(8, 8, 598, 64);
    m_edit1 = new QLineEdit(group1);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setReadOnly(true);
    m_edit1->setGeometry(16, 26, 470, 24);
    auto *browse = new QPushButton(QStringLiteral("&Browse"), group1);
    browse->setObjectName(QStringLiteral("BrowseBtn"));
    browse->setGeometry(496, 24, 88, 28);

    auto *group2 = new QGroupBox(QStringLiteral("  F i l e  D e s c r i p t i o n   "), this);
    group2->setObjectName(QStringLiteral("GroupBox2"));
    group2->setGeometry(8, 80, 598, 84);
    m_label4 = new QLabel(QStringLiteral("File Selected "), group2);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setGeometry(16, 24, 570, 22);
    m_label1 = new QLabel(QStringLiteral("Total Number Of Pages "), group2);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(16, 50, 570, 22);

    auto *group3 = new QGroupBox(QStringLiteral("  P r i n t  "), this);
    group3->setObjectName(QStringLiteral("GroupBox3"));
    group3->setGeometry(8, 172, 598, 96);
    auto *label2 = new QLabel(QStringLiteral("From "), group3);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(16, 30, 48, 22);
    m_from = new QLineEdit(group3);
    m_from->setObjectName(QStringLiteral("FromEdt"));
    m_from->setGeometry(64, 28, 80, 24);
    auto *label3 = new QLabel(QStringLiteral(" To "), group3);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setGeometry(160, 30, 40, 22);
    m_to = new QLineEdit(group3);
    m_to->setObjectName(QStringLiteral("ToEdt"));
    m_to->setGeometry(200, 28, 80, 24);

    m_preview = new QPushButton(QStringLiteral("Pre&view"), this);
    m_preview->setObjectName(QStringLiteral("PreviewBtn"));
    m_preview->setGeometry(326, 290, 88, 30);
    m_print = new QPushButton(QStringLiteral("&Print"), this);
    m_print->setObjectName(QStringLiteral("PrintBtn"));
    m_print->setGeometry(420, 290, 88, 30);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    close->setGeometry(514, 290, 88, 30);

    // Preview, print and the page fields stay disabled until BrowseBtnClick has accepted a file,
    // so their handlers can count on an examined m_file.
    EnableChoice(false);
    connect(browse, &QPushButton::clicked, this, &TPrintFileFrm::BrowseBtnClick);
    connect(m_preview, &QPushButton::clicked, this, &TPrintFileFrm::PreviewBtnClick);
    connect(m_print, &QPushButton::clicked, this, &TPrintFileFrm::PrintBtnClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TPrintFileFrm::EnableChoice(bool on)
{
    m_print->setEnabled(on);
    m_preview->setEnabled(on);
    m_from->setEnabled(on);
    m_to->setEnabled(on);
}

// The file is examined in a local object and copied to m_file only once it proves valid. A
// cancelled dialog, an exception or an invalid file therefore leaves the earlier selection and its
// labels in place.
void TPrintFileFrm::BrowseBtnClick()
{
    const QString name = Dialogs::instance().OpenFileName(QString(), PrintWorkingFolder(), QStringLiteral("Text files (*.txt)|*.TXT"));
    if (name.isEmpty())
        return;
    SavedReportFile file;
    try {
        file.Examine(name);
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    if (!file.Valid()) {
        ShowMessage(QStringLiteral("Selected File not Valid..."));
        return;
    }
    m_file = file;
    m_fileName = name;
    m_edit1->setText(QDir::toNativeSeparators(name));
    m_label1->setText(QStringLiteral("Total Number of Pages ") + QString::number(file.PageCount()));
    m_label4->setText(QStringLiteral("Selected File is ") + QDir::toNativeSeparators(name));
    EnableChoice(true);
}

// Reads the page fields into an inclusive range that starts at 1. On failure it shows the message
// itself, returns false and leaves first and last unset, so callers just return.
bool TPrintFileFrm::Range(int &first, int &last)
{
    try {
        const QString from = m_from->text().trimmed(), to = m_to->text().trimmed();
        // A blank From means page 1 and a blank To means the last page. In a 10-page file, "3" and
        // blank give 3 to 10.
        const qint64 a = from.isEmpty() ? 1 : TextToInt(from);
        const qint64 b = to.isEmpty() ? m_file.PageCount() : TextToInt(to);
        // Refuses 0, a reversed range such as 5 to 2, and pages past the end. A file with no pages
        // is refused too, as the blank defaults give 1 to 0.
        if (a <= 0 || b < a || a > m_file.PageCount() || b > m_file.PageCount()) {
            ShowMessage(QStringLiteral("Entered Page Number not Valid... Try Agn !!!"));
            return false;
        }
        // Both values are now between 1 and the page count, so narrowing them to int loses
        // nothing.
        first = int(a);
        last = int(b);
        return true;
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return false;
    }
}

// The range must be valid before the preview opens, but it does not limit the pages shown.
void TPrintFileFrm::PreviewBtnClick()
{
    int first = 0, last = 0;
    if (!Range(first, last))
        return;
    try {
        // The copy is declared outside the branches, so it outlasts either engine and is removed
        // after the preview call returns.
        TemporaryCopy copy{WriteUniqueSpool(QStringLiteral("Preview"), m_file.WithoutTrailer())};
        if (m_file.FileKind() == SavedReportFile::Kind::Graphic) {
            TPrintReport engine(&ProgramPrinter());
            engine.UseSpoolFile(copy.path);
            engine.PrintLogo = m_file.Logo();
            engine.PrintPageNumbers = m_file.PageNumbers();
            engine.PreviewSpool();   // every page, whatever the range
        } else {
            TDosPrint engine;
            engine.PreviewFile(copy.path);
        }
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

// Graphic reports go to the engine whole, with the range given to PrintPages. For text reports the
// range is cut out first, and the spool file holds just those pages.
void TPrintFileFrm::PrintBtnClick()
{
    int first = 0, last = 0;
    if (!Range(first, last))
        return;
    try {
        if (m_file.FileKind() == SavedReportFile::Kind::Graphic) {
            // The copy must exist until PrintPages returns, because the engine is given its path.
            TemporaryCopy copy{WriteUniqueSpool(QStringLiteral("Preview"), m_file.WithoutTrailer())};
            BeginProgramPrinterJob();
            TPrintReport engine(&ProgramPrinter());
            engine.UseSpoolFile(copy.path);
            engine.PrintLogo = m_file.Logo();
            engine.PrintPageNumbers = m_file.PageNumbers();
            engine.PrintPages(first, last);
        } else {
            // No TemporaryCopy guards this file: its path is handed to the print spool, and this
            // method does not remove it.
            const QString spool = WriteUniqueSpool(QStringLiteral("DPFile"), m_file.TextPages(first, last));
            PrintSpool::instance().Submit(PrintSpool::ConfiguredCommand(ReadIniValue(QStringLiteral("TextPrintCommand"))),
                                          spool, true);
        }
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

// Blocks until the window is closed. The window lives on the stack, so the chosen file is
// forgotten and the next call starts empty.
void ShowPrintFile()
{
    TPrintFileFrm window(QApplication::activeWindow());
    window.exec();
}
