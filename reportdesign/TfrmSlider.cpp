/*
 * Lets the user pick a column width on a slider and shows the number while it moves. SelectedWidth
 * carries the value in and out: it is set before the dialog is shown, read in showEvent and
 * written only when OK is clicked, so leaving the dialog another way keeps the old width.
 */
#include "reportdesign/TfrmSlider.h"

#include "platform/ui/Guard.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

TfrmSlider::TfrmSlider(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSlider"));
    setWindowTitle(QStringLiteral("Column Width"));
    lblSelColName = new QLabel(this);
    lblSelColName->setObjectName(QStringLiteral("lblSelColName"));
    lblSelColWidth = new QLabel(this);
    lblSelColWidth->setObjectName(QStringLiteral("lblSelColWidth"));
    ColWidth = new QSlider(Qt::Horizontal, this);
    ColWidth->setObjectName(QStringLiteral("ColWidth"));
    // The slider clamps to this range, so its position can differ from a larger width handed in.
    ColWidth->setRange(0, 1000);
    ColWidth->setPageStep(1);
    ColWidth->setTickPosition(QSlider::NoTicks);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selected Column:"), this), 0, 0);
    layout->addWidget(lblSelColName, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Width:"), this), 0, 2);
    layout->addWidget(lblSelColWidth, 0, 3);
    layout->addWidget(ColWidth, 1, 0, 1, 4);
    layout->addWidget(btnOK, 2, 3);
    resize(362, 100);

    connect(ColWidth, &QSlider::valueChanged, this, Guarded([this](int position) { ShowPosition(position); }));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] {
        SelectedWidth = ColWidth->value();
        accept();
    }));
}

void TfrmSlider::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RunGuarded([this] {
        // A width beyond the track bar stands at its end; the number shown is the width as it was given.
        ColWidth->setValue(SelectedWidth);
        // Written after setValue, because a changed position runs ShowPosition, which writes the
        // clamped number. For a width of 1200 the slider stops at 1000 and ShowPosition writes
        // 1000; these lines then put 1200 back.
        ColWidth->setToolTip(QString::number(SelectedWidth));
        lblSelColWidth->setText(QString::number(SelectedWidth));
    });
}

void TfrmSlider::ShowPosition(int position)
{
    ColWidth->setToolTip(QString::number(position));
    lblSelColWidth->setText(QString::number(position));
}
