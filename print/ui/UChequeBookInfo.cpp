/*
 * Builds a small form that shows two number ranges and returns the choice between them as an
 * integer. The caller sets the numbers, runs the dialog and then reads the answer, which the OK
 * and Cancel handlers store before they end the dialog. The number labels stay empty until the
 * numbers are set.
 */
#include "print/ui/UChequeBookInfo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// With only the title hint the title bar has no close button. Escape still ends the dialog through
// QDialog's own reject, which leaves the answer at 0.
TfrmChequeSequence::TfrmChequeSequence(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmChequeSequence"));
    setWindowTitle(QStringLiteral("Cheque Books Details"));
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto *numbers = new QGridLayout;
    numbers->addWidget(label("LabSeq1", QStringLiteral("Sequence 1")), 0, 1);
    numbers->addWidget(label("LabSeq2", QStringLiteral("Sequence 2")), 0, 2);
    numbers->addWidget(label("LabStart", QStringLiteral("Starting Cheque No: ")), 1, 0);
    numbers->addWidget(label("LabEnd", QStringLiteral("Ending Cheque No.")), 2, 0);
    m_start1 = label("LabISeqStartNo", QString());
    m_end1 = label("LabISeqEndNo", QString());
    m_start2 = label("LabSecSeqStartNo", QString());
    m_end2 = label("LabSecSeqEndNo", QString());
    numbers->addWidget(m_start1, 1, 1);
    numbers->addWidget(m_end1, 2, 1);
    numbers->addWidget(m_start2, 1, 2);
    numbers->addWidget(m_end2, 2, 2);

    auto *group = new QGroupBox(QStringLiteral("Select Sequence"), this);
    group->setObjectName(QStringLiteral("GrpSequence"));
    m_first = new QRadioButton(QStringLiteral("Sequence 1"), group);
    m_first->setObjectName(QStringLiteral("RbSequence1"));
    // Checked from the start, so OK has an answer even when the user touches neither button. The
    // common parent makes the two buttons exclude each other.
    m_first->setChecked(true);
    auto *second = new QRadioButton(QStringLiteral("Sequence 2"), group);
    second->setObjectName(QStringLiteral("RbSequence2"));
    auto *radios = new QHBoxLayout(group);
    radios->addWidget(m_first);
    radios->addWidget(second);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BtOk"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(numbers);
    layout->addWidget(group);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { BtOkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmChequeSequence::SetNumbers(qint64 start1, qint64 end1, qint64 start2, qint64 end2)
{
    m_start1->setText(QString::number(start1));
    m_end1->setText(QString::number(end1));
    m_start2->setText(QString::number(start2));
    m_end2->setText(QString::number(end2));
}

void TfrmChequeSequence::BtOkClick()
{
    // Asking the first button is enough: exactly one of the two is checked, so not the first means
    // the second.
    m_answer = m_first->isChecked() ? 1 : 2;
    accept();
}

void TfrmChequeSequence::btnCancelClick()
{
    m_answer = -1;
    reject();
}
