/*
 * Lets the user edit the page set-up and carries a set-up over to a printer. The dialog copies the
 * settings into its fields when it is built and writes them back in one go when Ok finds the
 * entries good, so a cancelled dialog changes nothing. Applying the settings is a separate step
 * that the caller makes afterwards; it does not depend on the dialog having been shown. The dialog
 * works on the caller's settings by reference, so they must outlive it.
 */
#include "query/ui/uTPrinterSettingsWindow.h"

#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/ui/Guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {

// Names and positions a new widget and returns it with its own type, so that one expression can
// create it, place it and store it in a member.
template <class W>
W *Placed(W *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Without a width the label takes the size of its text and the height argument is ignored. With a
// width it gets exactly the given rectangle.
QLabel *Label(QWidget *parent, const QString &text, int left, int top, int width = -1, int height = 13)
{
    auto *label = new QLabel(text, parent);
    if (width < 0) {
        label->adjustSize();
        label->move(left, top);
    } else {
        label->setGeometry(left, top, width, height);
    }
    return label;
}

QString Decimal(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

TPrinterSettingsDialog::TPrinterSettingsDialog(TPrinterSettings &settings, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_settings(settings)
{
    setObjectName(QStringLiteral("TPrinterSettingsDialog"));
    setWindowTitle(settings.Caption);
    // The controls sit at fixed coordinates without a layout, so the window must not be resized.
    setFixedSize(428, 350);
    // The positions are those of an 8-point dialog font.
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    // ShowSettings builds the dialog on the stack, where a deletion on close would destroy it a
    // second time.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *paper = Placed(new QGroupBox(QStringLiteral(" Paper "), this), "gbPaper", 10, 10, 400, 115);
    Label(paper, QStringLiteral("Size"), 26, 28, 26, 13);
    m_paper = Placed(new QComboBox(paper), "cbPaperSize", 89, 20, 273, 21);
    m_paper->addItems(settings.PaperNames());
    const int at = settings.PaperIndex(settings.PaperSize);
    // A paper name that is not in the list selects the first entry.
    m_paper->setCurrentIndex(at < 0 ? 0 : at);
    Label(paper, QStringLiteral("Width \""), 26, 57, 40, 13);
    m_width = Placed(new QLineEdit(paper), "edWidth", 89, 52, 100, 13);
    Label(paper, QStringLiteral("Length \""), 210, 57, 40, 13);
    m_length = Placed(new QLineEdit(paper), "edLength", 261, 52, 100, 13);
    // The two sizes are filled in for free custom paper only; for other papers the fields start
    // blank.
    if (TPrinterSettings::IsFreeCustomPaper(settings.PaperSize)) {
        m_width->setText(Decimal(settings.CustomWidth));
        m_length->setText(Decimal(settings.CustomLength));
    }
    Label(paper, QStringLiteral("Source "), 26, 87, 40, 13);
    m_source = Placed(new QComboBox(paper), "cbSource", 89, 83, 273, 21);
    m_source->addItems(TPrinterSettings::PaperSources());
    // Relies on the order of PaperSources: the second entry has to be the manual feed.
    m_source->setCurrentIndex(settings.ManualFeed() ? 1 : 0);

    auto *copies = Placed(new QGroupBox(QStringLiteral(" Paper "), this), "gbCopies", 10, 136, 400, 40);
    Label(copies, QStringLiteral("No Of Copies "), 50, 15, 66, 13);
    m_copies = Placed(new QLineEdit(copies), "edCopies", 130, 12, 49, 21);
    // A stored count of zero or less is shown as 1.
    m_copies->setText(QString::number(settings.Copies > 0 ? settings.Copies : 1));

    auto *orientation = Placed(new QGroupBox(QStringLiteral(" Orientation "), this), "gbOrientation", 10, 184, 146, 85);
    m_portrait = Placed(new QRadioButton(QStringLiteral(" Portrait "), orientation), "rbPortrait", 20, 20, 90, 13);
    m_landscape = Placed(new QRadioButton(QStringLiteral(" Landscape "), orientation), "rbLandscape", 20, 50, 90, 20);
    (settings.ShownAsLandscape() ? m_landscape : m_portrait)->setChecked(true);

    auto *margins = Placed(new QGroupBox(QStringLiteral(" Margin (Inches) "), this), "gbMargin", 180, 184, 230, 85);
    Label(margins, QStringLiteral("Left "), 11, 23);
    Label(margins, QStringLiteral("Right"), 125, 23);
    Label(margins, QStringLiteral("Top"), 11, 55);
    Label(margins, QStringLiteral("Bottom"), 125, 55);
    m_left = Placed(new QLineEdit(Decimal(settings.LeftMargin), margins), "edLeft", 56, 19, 46, 21);
    m_right = Placed(new QLineEdit(Decimal(settings.RightMargin), margins), "edRight", 163, 19, 46, 21);
    m_top = Placed(new QLineEdit(Decimal(settings.TopMargin), margins), "edTop", 56, 51, 46, 21);
    m_bottom = Placed(new QLineEdit(Decimal(settings.BottomMargin), margins), "edBottom", 163, 51, 46, 21);

    m_showDialog = new QCheckBox(QStringLiteral("Show Printer Dialog before printing"), this);
    m_showDialog->setObjectName(QStringLiteral("chkShowDialog"));
    m_showDialog->move(35, 283);
    m_showDialog->resize(250, m_showDialog->sizeHint().height());
    m_showDialog->setChecked(settings.ShowPrinterDialog);

    auto *ok = Placed(new QPushButton(QStringLiteral(" &Ok "), this), "btnOk", 236, 281, 75, 25);
    auto *cancel = Placed(new QPushButton(QStringLiteral(" &Cancel "), this), "btnCancel", 326, 281, 75, 25);
    // Push buttons in a QDialog react to Enter by default. With that switched off, Enter in an
    // entry field neither accepts nor cancels the dialog.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, Guarded([this] { AcceptEntries(); }));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this] { updateCustomEdits(); });
    // The signal was connected after the paper had been selected, so the first state of the size
    // fields is set by hand.
    updateCustomEdits();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Switches the size fields with the chosen paper. Their text is kept, so it is still there when
// the user returns to custom paper.
void TPrinterSettingsDialog::updateCustomEdits()
{
    const bool custom = TPrinterSettings::IsFreeCustomPaper(m_paper->currentText());
    m_width->setEnabled(custom);
    m_length->setEnabled(custom);
}

void TPrinterSettingsDialog::AcceptEntries()
{
    // Every entry is read before anything is written, so that an entry that is no number leaves the settings as
    // they were and the dialog open with what the user typed.
    const QString paper = m_paper->currentText();
    const bool custom = TPrinterSettings::IsFreeCustomPaper(paper);
    double width = 0, length = 0;
    // The sizes are read for custom paper only, so text left in the disabled fields cannot stop Ok
    // with another paper.
    if (custom) {
        width = TextToFloat(m_width->text());
        length = TextToFloat(m_length->text());
        // An empty answer means that the width is good. Otherwise the text is shown, the cursor
        // goes to the field, and the dialog stays open with the settings untouched. The length is
        // treated the same way.
        if (const QString refused = TPrinterSettings::CheckCustomWidth(width); !refused.isEmpty()) {
            ShowMessage(refused);
            m_width->setFocus();
            return;
        }
        if (const QString refused = TPrinterSettings::CheckCustomLength(length); !refused.isEmpty()) {
            ShowMessage(refused);
            m_length->setFocus();
            return;
        }
    }
    const double top = TextToFloat(m_top->text());
    const double left = TextToFloat(m_left->text());
    const double right = TextToFloat(m_right->text());
    const double bottom = TextToFloat(m_bottom->text());
    // A blank field means one copy. A typed 0 is stored as it is; the dialog shows it as 1 next
    // time and ApplyToPrinter raises it to 1.
    const int copies = m_copies->text().trimmed().isEmpty() ? 1 : int(TextToInt(m_copies->text()));

    m_settings.PaperSize = paper;
    m_settings.PaperSource = m_source->currentText();
    m_settings.Orientation = m_landscape->isChecked() ? QStringLiteral("Landscape") : QStringLiteral("Portrait");
    m_settings.TopMargin = top;
    m_settings.LeftMargin = left;
    m_settings.RightMargin = right;
    m_settings.BottomMargin = bottom;
    m_settings.Copies = copies;
    // With any other paper the custom sizes are reset to 0, so old values do not linger in the
    // settings.
    m_settings.CustomWidth = custom ? width : 0;
    m_settings.CustomLength = custom ? length : 0;
    m_settings.ShowPrinterDialog = m_showDialog->isChecked();
    accept();
}

bool ShowSettings(TPrinterSettings &settings)
{
    TPrinterSettingsDialog dialog(settings, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

bool ApplyToPrinter(const TPrinterSettings &settings, QPrinter &printer, bool nativePrint)
{
    // All three conditions must hold for a refusal: a job for a real printer, no output file set
    // on it, and no printer installed. It is tested first, before anything on the printer is
    // changed.
    if (nativePrint && printer.outputFileName().isEmpty() && QPrinterInfo::availablePrinters().isEmpty()) {
        ShowMessage(QStringLiteral("There are no printers installed on your computer."));
        return false;
    }
    // Settings that give no valid page size leave the printer's paper as it is, while the
    // remaining values are still applied.
    if (const std::optional<QPageSize> size = settings.PageSize(); size && size->isValid()) {
        const QPrinterInfo info(printer);
        if (!info.isNull()) {
            bool listed = false;
            // Sizes are compared by their dimensions and not by name, so a paper that the driver
            // lists under another name counts as listed.
            for (const QPageSize &s : info.supportedPageSizes())
                listed = listed || s.isEquivalentTo(*size);
            if (!listed && TraceOn())
                Trace(QStringLiteral("Page set-up: the printer ") + info.printerName()
                      + QStringLiteral(" does not list the paper ") + settings.PaperSize
                      + QStringLiteral("; it is set all the same"));
        }
        // A refused paper is only traced. The source, copies and orientation are still set, and
        // the function answers true.
        if (!printer.setPageSize(*size) && TraceOn())
            Trace(QStringLiteral("Page set-up: the printer refused the paper ") + settings.PaperSize);
    }
    printer.setPaperSource(settings.ManualFeed() ? QPrinter::Manual : QPrinter::Auto);
    printer.setCopyCount(std::max(settings.Copies, 1));
    // Without a definite orientation in the settings the printer keeps its own.
    if (const std::optional<QPageLayout::Orientation> o = settings.PageOrientation())
        printer.setPageOrientation(*o);
    return true;
}
