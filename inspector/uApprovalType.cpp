/*
 * Lets the user pick one of five approval kinds and a design flag for a designer frame. Each radio
 * button's id is the position of its letter in KindLetters; showEvent turns the frame's letter
 * into a button through it, and OkClick turns the button back into a letter. The controls are
 * reloaded from the frame at every show, and the frame changes only on Ok.
 */
#include "inspector/uApprovalType.h"

#include "designer/DesignObjects.h"
#include "platform/ui/Guard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The order must match the captions in the constructor: position 3, E, belongs to "Send To Form".
const QString &TfrmApprovalType::KindLetters()
{
    static const QString letters = QStringLiteral("ARPEW");
    return letters;
}

TfrmApprovalType::TfrmApprovalType(TDesignerFrame *frame, QWidget *parent)
    : QDialog(parent), m_frame(frame)
{
    setObjectName(QStringLiteral("TfrmApprovalType"));
    setWindowTitle(QStringLiteral("Approval"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(351, 316);
    optAType = new QGroupBox(QStringLiteral("Approval Type"), this);
    optAType->setObjectName(QStringLiteral("optAType"));
    optAType->setGeometry(12, 10, 327, 190);
    Kinds = new QButtonGroup(this);
    auto *items = new QVBoxLayout(optAType);
    int id = 0;
    // Ids count up from 0 in caption order, so a new kind needs its caption and its letter at the
    // same place.
    for (const char *caption : {"Approval Form", "Rejection Form", "Pending Form", "Send To Form",
                                "Approval Action Forms"}) {
        auto *item = new QRadioButton(QString::fromLatin1(caption), optAType);
        Kinds->addButton(item, id++);
        items->addWidget(item);
    }
    chkApplyDesign = new QCheckBox(QStringLiteral("Apply &Design"), this);
    chkApplyDesign->setObjectName(QStringLiteral("chkApplyDesign"));
    chkApplyDesign->setGeometry(12, 212, 200, 24);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(171, 270, 80, 28);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(259, 270, 80, 28);
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { OkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmApprovalType::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] {
        const QString letter = m_frame ? m_frame->APPROVALTYPE.toUpper() : QString();
        // Any other letter leaves every item unchosen.
        Kinds->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, so exclusivity is off
        // during this loop and comes back before a button is chosen.
        for (QAbstractButton *item : Kinds->buttons())
            item->setChecked(false);
        Kinds->setExclusive(true);
        // The length test matters because indexOf finds an empty string at 0 and "RP" at 1, which
        // would choose a button. A stored "p" becomes "P", position 2, "Pending Form".
        const qsizetype at = letter.size() == 1 ? KindLetters().indexOf(letter) : -1;
        if (at >= 0)
            Kinds->button(int(at))->setChecked(true);
        // Any case of "true" ticks the box; other text, or no frame, clears it.
        chkApplyDesign->setChecked(m_frame && m_frame->APPLYDESIGN.toUpper() == QLatin1String("TRUE"));
    });
}

void TfrmApprovalType::OkClick()
{
    if (m_frame) {
        // checkedId is -1 when nothing is chosen, and the kind is then stored as empty.
        const int chosen = Kinds->checkedId();
        m_frame->APPROVALTYPE = chosen >= 0 ? KindLetters().mid(chosen, 1) : QString();
        m_frame->APPLYDESIGN = chkApplyDesign->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    }
    accept();
}
