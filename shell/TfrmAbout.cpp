/*
 * Shows product and version details in a fixed-size dialog with a clickable web address. The
 * constructor builds the labels with placeholder version texts; showEvent fills in the logo and
 * the real versions, so VersionText must be set before the dialog is shown. Clicks on the two link
 * labels arrive through eventFilter, which passes them to Label8Click and so to the launcher.
 */
#include "shell/TfrmAbout.h"

#include "foundation/Version.h"
#include "foundation/uReadRes.h"
#include "platform/Launcher.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}
} // namespace

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(QStringLiteral("About"));

    imgLogo = label(QStringLiteral("imgLogo"), QString(), this);
    imgLogo->setAlignment(Qt::AlignCenter);
    lblProdVer = label(QStringLiteral("lblProdVer"), QStringLiteral("Version "), this);
    lblpoweredby = label(QStringLiteral("lblpoweredby"), QStringLiteral("Powered by Korvex version "), this);
    QLabel *notice = label(QStringLiteral("Label1"), QStringLiteral("Copyright (c) Fennmark Software. All rights reserved."), this);
    QLabel *maker = label(QStringLiteral("Label2"), QStringLiteral("Fennmark Software"), this);
    QLabel *town = label(QStringLiteral("Label3"), QStringLiteral("Fennmark"), this);
    Label5 = label(QStringLiteral("Label5"), QStringLiteral("Web:"), this);
    Label8 = label(QStringLiteral("Label8"), WebAddress(), this);
    // A QLabel has no clicked signal, so both labels send their events through this dialog's
    // eventFilter.
    for (QLabel *link : {Label5, Label8}) {
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(imgLogo);
    for (QLabel *l : {lblProdVer, lblpoweredby, notice, maker, town, Label5, Label8})
        layout->addWidget(l);
    layout->addWidget(ok, 0, Qt::AlignRight);
    ScaleFormToSkin(this);
}

QString TfrmAbout::WebAddress()
{
    return QStringLiteral("https://www.fennmark.example/korvex");
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    QImage logo;
    TReadRes res;
    // The reader gets the address of a local image, so the target must be set before
    // ReadBrandingFile runs and is used only within this method.
    res.LoginImage = &logo;
    // When the read fails the label keeps the picture it had, or stays empty on the first show.
    if (res.ReadBrandingFile())
        imgLogo->setPixmap(QPixmap::fromImage(logo));
    // The whole text is set anew, prefix included, so showing the dialog again does not append a
    // second version.
    lblProdVer->setText(QStringLiteral("Version ") + VersionText);
    lblpoweredby->setText(QStringLiteral("Powered by Korvex version ") + QString::fromLatin1(KorvexVersion));
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

bool TfrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // Acting on the release makes the link behave like a button; returning true ends the event
    // here, while other events take the normal path.
    if (event->type() == QEvent::MouseButtonRelease && (watched == Label5 || watched == Label8)) {
        Label8Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::Label8Click()
{
    Launcher::instance().OpenDocument(WebAddress());
}
