/*
 * Turns a picture file or stored bytes into a label inside a scroll area, keeping the undecoded
 * bytes beside the shown pixmap. The menu's load entry goes through ChoosePicture to LoadPicture,
 * which reads the file, while LoadPictureData starts from bytes already in memory. Both meet in
 * ShowPicture, the one place that fills m_data, and set PictureExt only after it succeeds. A
 * refused load therefore leaves the earlier picture, bytes and extension in place.
 */
#include "entry/ImageComp.h"

#include "entry/EntryGuard.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const QString UnableToLoad = QStringLiteral("Unable to load the specified file");
} // namespace

// QFileInfo drops the folders first, so a dot in a folder name is not taken for the extension.
// "photo.jpeg" gives "jpe", "a.tar.gz" gives "gz", and "a.b-c" gives an empty string because of
// the hyphen.
QString PictureExtension(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype point = name.lastIndexOf(u'.');
    if (point < 0)
        return QString();
    const QString ext = name.mid(point + 1, 3);
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,3}$"));
    return plain.match(ext).hasMatch() ? ext : QString();
}

TImageComp::TImageComp(QWidget *parent, bool withImage) : QFrame(parent)
{
    setObjectName(QStringLiteral("TImageComp"));
    setFrameShape(QFrame::Panel);
    // Without the image part ScrollBox, Image and PopupMenu stay null, which is why ShowPicture
    // and ClearPicture test Image.
    if (!withImage)
        return;
    setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // The label keeps the size it is given, so ShowPicture must resize it to each picture for the
    // scroll bars to fit.
    ScrollBox->setWidgetResizable(false);
    Image = new QLabel;
    Image->setObjectName(QStringLiteral("Image"));
    Image->resize(0, 0);
    ScrollBox->setWidget(Image);
    layout->addWidget(ScrollBox);

    PopupMenu = new QMenu(this);
    QAction *load = PopupMenu->addAction(QStringLiteral("Load Picture"));
    load->setObjectName(QStringLiteral("mnuLoadPicture"));
    QAction *scan = PopupMenu->addAction(QStringLiteral("Scan Picture"));
    scan->setObjectName(QStringLiteral("mnuScanPicture"));
    scan->setEnabled(false); // no scanner support on this platform
    QAction *clear = PopupMenu->addAction(QStringLiteral("Clear Picture"));
    clear->setObjectName(QStringLiteral("mnuClearPicture"));
    connect(load, &QAction::triggered, this, Guarded([this](bool) { ChoosePicture(); }));
    connect(clear, &QAction::triggered, this, Guarded([this](bool) { ClearPicture(); }));

    // Each widget reports the click in its own coordinates, so the lambda keeps the widget to map
    // the point.
    for (QWidget *w : {static_cast<QWidget *>(ScrollBox), static_cast<QWidget *>(Image)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &at) { PopupMenu->popup(w->mapToGlobal(at)); });
    }
}

void TImageComp::ChoosePicture()
{
    const QString file = Dialogs::instance().OpenFileName(QString(), QString(),
                                                          QStringLiteral("Picture Files(*.jpg,*.bmp,*.gif)|*.BMP;*.JPG;*.GIF"));
    if (!file.trimmed().isEmpty())
        LoadPicture(file);
}

bool TImageComp::LoadPicture(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("Fatal Error: Cannot open ") + fileName + QStringLiteral(" (binary)"));
        ShowMessage(UnableToLoad);
        return false;
    }
    // Tested before readAll, so a larger file is not read into memory; exactly 1048576 bytes still
    // passes.
    if (file.size() > MaxPictureBytes) {
        ShowMessage(QStringLiteral("File size should not be greater than 1MB"));
        return true;
    }
    const QByteArray bytes = file.readAll();
    if (!ShowPicture(bytes)) {
        ShowMessage(UnableToLoad);
        return false;
    }
    // The extension changes only with the picture, so the two are always stored together.
    PictureExt = PictureExtension(fileName);
    return true;
}

bool TImageComp::LoadPictureData(const QByteArray &bytes, const QString &extension)
{
    if (!ShowPicture(bytes))
        return false;
    PictureExt = extension;
    return true;
}

bool TImageComp::ShowPicture(const QByteArray &bytes)
{
    QImage image;
    // The format is found from the bytes, not from the extension. m_data changes only after
    // decoding, so bad or empty bytes leave the old picture untouched.
    if (!Image || bytes.isEmpty() || !image.loadFromData(bytes))
        return false;
    m_data = bytes;
    Image->setPixmap(QPixmap::fromImage(image));
    Image->resize(image.size());
    return true;
}

void TImageComp::ClearPicture()
{
    m_data.clear();
    if (!Image)
        return;
    Image->clear();
    Image->resize(0, 0);
}

#include "moc_ImageComp.cpp"
