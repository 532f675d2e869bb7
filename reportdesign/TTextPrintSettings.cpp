/*
 * Lets the user edit a TextLineSettings that belongs to the caller. The constructor loads the
 * settings into the widgets, LineModeChanged keeps the two line kinds in step with the check box,
 * and Ok writes the widgets back through the stored reference and accepts. That reference must
 * outlive the dialog; Cancel rejects without touching it.
 */
#include "reportdesign/TTextPrintSettings.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/ui/Guard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// A whole number as the framework converts it: any other text, the empty one included, is a conversion error.
int WholeNumber(const QString &text)
{
    // A blank field gets past the range validator, which counts it as unfinished rather than
    // wrong, so it becomes a conversion error here, before TextToInt sees it.
    if (text.trimmed().isEmpty())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(TextToInt(text));
}
} // namespace

TTextPrintSettings::TTextPrintSettings(TextLineSettings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("TTextPrintSettings"));
    setWindowTitle(QStringLiteral("Print Settings"));
    chkLineMode = new QCheckBox(QStringLiteral("Line Mode"), this);
    chkLineMode->setObjectName(QStringLiteral("chkLineMode"));
    pnlLineKind = new QFrame(this);
    pnlLineKind->setObjectName(QStringLiteral("pnlLineKind"));
    rbSingleLine = new QRadioButton(QStringLiteral("Single Line"), pnlLineKind);
    rbSingleLine->setObjectName(QStringLiteral("rbSingleLine"));
    rbDoubleLine = new QRadioButton(QStringLiteral("Double Line"), pnlLineKind);
    rbDoubleLine->setObjectName(QStringLiteral("rbDoubleLine"));
    m_kinds = new QButtonGroup(this);
    m_kinds->addButton(rbSingleLine);
    m_kinds->addButton(rbDoubleLine);
    auto *kinds = new QHBoxLayout(pnlLineKind);
    kinds->addWidget(rbSingleLine);
    kinds->addWidget(rbDoubleLine);

    edtHLineWidth = new QLineEdit(this);
    edtHLineWidth->setObjectName(QStringLiteral("edtHLineWidth"));
    edtVLineHeight = new QLineEdit(this);
    edtVLineHeight->setObjectName(QStringLiteral("edtVLineHeight"));
    for (QLineEdit *e : {edtHLineWidth, edtVLineHeight})
        e->setValidator(new QIntValidator(0, 9999, e));
    auto *sizes = new QFormLayout;
    sizes->addRow(QStringLiteral("Horizontal Line Width"), edtHLineWidth);
    sizes->addRow(QStringLiteral("Vertical Line Height"), edtVLineHeight);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(chkLineMode);
    layout->addWidget(pnlLineKind);
    layout->addLayout(sizes);
    layout->addLayout(buttons);

    // The initial state goes in before the signals are connected: a toggle handled here would run
    // LineModeChanged, which picks Single Line and so would lose a stored double line. With
    // LineMode off, neither kind is checked.
    chkLineMode->setChecked(settings.LineMode);
    (settings.SingleLine ? rbSingleLine : rbDoubleLine)->setChecked(settings.LineMode);
    pnlLineKind->setEnabled(settings.LineMode);
    edtHLineWidth->setText(QString::number(settings.HLineWidth));
    edtVLineHeight->setText(QString::number(settings.VLineHeight));

    connect(chkLineMode, &QCheckBox::toggled, this, Guarded([this](bool on) { LineModeChanged(on); }));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { Ok(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Turning line mode on starts from Single Line; turning it off leaves neither kind checked, so Ok
// then stores SingleLine as false.
void TTextPrintSettings::LineModeChanged(bool on)
{
    pnlLineKind->setEnabled(on);
    if (on) {
        rbSingleLine->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
    // both are cleared.
    m_kinds->setExclusive(false);
    rbSingleLine->setChecked(false);
    rbDoubleLine->setChecked(false);
    m_kinds->setExclusive(true);
}

// While LineMode is on, SingleLine false means a double line. accept() comes last, so a size that
// does not convert throws past it and the dialog is not accepted.
void TTextPrintSettings::Ok()
{
    m_settings.LineMode = chkLineMode->isChecked();
    m_settings.SingleLine = rbSingleLine->isChecked();
    m_settings.HLineWidth = WholeNumber(edtHLineWidth->text());
    m_settings.VLineHeight = WholeNumber(edtVLineHeight->text());
    accept();
}
