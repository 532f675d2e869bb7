/*
 * Builds a modal font dialog in code and uses its controls as the only store of the choice. The
 * two setters write a font or a colour into the controls, and the getters rebuild the value from
 * them. Changes to the controls run showSample, which draws the preview through those same
 * getters, so sample and result agree. Colours pass through the combo box as text: the item's text
 * is the value, and its icon is only a picture of it.
 */
#include "inspector/uFontChooser.h"

#include "foundation/uSkin.h"
#include "platform/ui/Guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Each name is both the text shown and the value that VclTextToColor reads back, so changing a
// spelling changes the colour returned, not just the label.
const char *const ListedColours[] = {"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy",   "clPurple",
                                     "clTeal",  "clGray",   "clSilver", "clRed",  "clLime",   "clYellow",
                                     "clBlue",  "clFuchsia", "clAqua",  "clWhite"};

QIcon Swatch(const QColor &colour)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

FontChooser::FontChooser(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FontChooser"));
    setWindowTitle(QStringLiteral("Font"));
    setModal(true);

    cmbFontName = new QFontComboBox(this);
    cmbFontName->setObjectName(QStringLiteral("cmbFontName"));
    spnFontSize = new QSpinBox(this);
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    // The spin box clamps what SetSelectedFont gives it: a font of 1200 points is shown, and
    // returned, as 999.
    spnFontSize->setRange(1, 999);
    chkBold = new QCheckBox(QStringLiteral("&Bold"), this);
    chkBold->setObjectName(QStringLiteral("chkBold"));
    chkItalic = new QCheckBox(QStringLiteral("&Italic"), this);
    chkItalic->setObjectName(QStringLiteral("chkItalic"));
    grpEffects = new QGroupBox(QStringLiteral("Effects"), this);
    grpEffects->setObjectName(QStringLiteral("grpEffects"));
    // The effect controls are children of the group, so hiding the group hides them together while
    // their states stay readable.
    chkUnderline = new QCheckBox(QStringLiteral("&Underline"), grpEffects);
    chkUnderline->setObjectName(QStringLiteral("chkUnderline"));
    chkStrikeOut = new QCheckBox(QStringLiteral("Stri&keout"), grpEffects);
    chkStrikeOut->setObjectName(QStringLiteral("chkStrikeOut"));
    cmbColour = new QComboBox(grpEffects);
    cmbColour->setObjectName(QStringLiteral("cmbColour"));
    for (const char *name : ListedColours) {
        const QString text = QString::fromLatin1(name);
        cmbColour->addItem(Swatch(VclTextToColor(text)), text);
    }
    lblSample = new QLabel(QStringLiteral("AaBbYyZz"), this);
    lblSample->setObjectName(QStringLiteral("lblSample"));
    lblSample->setAlignment(Qt::AlignCenter);
    lblSample->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblSample->setMinimumHeight(50);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("&Font:"), this), 0, 0);
    grid->addWidget(cmbFontName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("&Size:"), this), 1, 0);
    grid->addWidget(spnFontSize, 1, 1);
    auto *styles = new QHBoxLayout;
    styles->addWidget(chkBold);
    styles->addWidget(chkItalic);
    styles->addStretch();
    grid->addLayout(styles, 2, 1);
    auto *effects = new QGridLayout(grpEffects);
    effects->addWidget(chkUnderline, 0, 0);
    effects->addWidget(chkStrikeOut, 0, 1);
    effects->addWidget(new QLabel(QStringLiteral("&Color:"), grpEffects), 1, 0);
    effects->addWidget(cmbColour, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(grpEffects);
    layout->addWidget(lblSample);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QCheckBox *box : {chkBold, chkItalic, chkUnderline, chkStrikeOut})
        connect(box, &QCheckBox::toggled, this, Guarded([this] { showSample(); }));
    connect(cmbFontName, &QFontComboBox::currentFontChanged, this, Guarded([this] { showSample(); }));
    connect(spnFontSize, qOverload<int>(&QSpinBox::valueChanged), this, Guarded([this] { showSample(); }));
    connect(cmbColour, qOverload<int>(&QComboBox::currentIndexChanged), this, Guarded([this] { showSample(); }));
    SetSelectedFont(font());
    SetSelectedColour(Qt::black);
}

void FontChooser::SetSelectedFont(const QFont &font)
{
    cmbFontName->setCurrentFont(font);
    // pointSize() is -1 for a font sized in pixels, which the spin box cannot show; such a font is
    // offered as 8 points.
    spnFontSize->setValue(font.pointSize() > 0 ? font.pointSize() : 8);
    chkBold->setChecked(font.bold());
    chkItalic->setChecked(font.italic());
    chkUnderline->setChecked(font.underline());
    chkStrikeOut->setChecked(font.strikeOut());
    // Called directly because a control that already holds the value emits no change signal, so
    // the connections alone may not refresh the sample.
    showSample();
}

QFont FontChooser::SelectedFont() const
{
    // Takes just the family from the combo box; size and styles come from the other controls. With
    // Bold unchecked the weight is normal, so a light font comes back as normal.
    QFont font(cmbFontName->currentFont().family());
    font.setPointSize(spnFontSize->value());
    font.setBold(chkBold->isChecked());
    font.setItalic(chkItalic->isChecked());
    font.setUnderline(chkUnderline->isChecked());
    font.setStrikeOut(chkStrikeOut->isChecked());
    return font;
}

void FontChooser::SetSelectedColour(const QColor &colour)
{
    const QString text = VclColorToText(colour);
    int at = -1;
    // Compares colours rather than texts, and stops at the first match, so a colour already listed
    // is reused under its existing name.
    for (int i = 0; i < cmbColour->count() && at < 0; ++i)
        if (VclTextToColor(cmbColour->itemText(i)) == colour)
            at = i;
    // The added item stays for the life of the dialog, after the sixteen listed ones; the first
    // such colour gets index 16.
    if (at < 0) {
        cmbColour->addItem(Swatch(colour), text);
        at = cmbColour->count() - 1;
    }
    cmbColour->setCurrentIndex(at);
}

QColor FontChooser::SelectedColour() const
{
    return VclTextToColor(cmbColour->currentText());
}

void FontChooser::SetEffectsShown(bool shown)
{
    grpEffects->setVisible(shown);
    // Fits the dialog to its layout again, since the group's space is gone or needed once more.
    adjustSize();
}

void FontChooser::showSample()
{
    lblSample->setFont(SelectedFont());
    QPalette palette = lblSample->palette();
    // isHidden() tells whether the group itself was hidden. isVisible() would also be false while
    // the dialog is not yet open, and the sample prepared before opening would lose its colour.
    palette.setColor(QPalette::WindowText, grpEffects->isHidden() ? Qt::black : SelectedColour());
    lblSample->setPalette(palette);
}
