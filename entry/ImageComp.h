#pragma once
// TImageComp: the picture field of an entry screen. A panel with a scroll box holding the picture, and a popup
// menu to load a picture file (at most 1 MB) or clear it. The picture is decoded in memory; the bytes of the
// file and its extension are kept for the picture store, which saves them under the control's name.
#include <QByteArray>
#include <QFrame>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;

class TImageComp : public QFrame
{
    Q_OBJECT
public:
    static constexpr qint64 MaxPictureBytes = 1048576;

    // withImage: the scroll box, the picture, the menu and the file dialog are made (the screen builder always
    // asks for them).
    explicit TImageComp(QWidget *parent = nullptr, bool withImage = true);

    // Answers whether the file was handled: a file over 1 MB is refused with a message and answers true, a file
    // that cannot be measured or decoded answers false after its message.
    bool LoadPicture(const QString &fileName);
    // The picture as the picture store holds it; false when the bytes are no picture.
    bool LoadPictureData(const QByteArray &bytes, const QString &extension);
    void ClearPicture();
    // "Load Picture": the open dialog, then LoadPicture.
    void ChoosePicture();

    const QByteArray &PictureData() const { return m_data; }
    bool HasPicture() const { return !m_data.isEmpty(); }

    QString PictureExt;         // the first three letters of the loaded file's extension
    int FrameNo = 0;
    double TopPercent = 0, LeftPercent = 0, HeightPercent = 0, WidthPercent = 0;

    QLabel *Image = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QMenu *PopupMenu = nullptr;

private:
    bool ShowPicture(const QByteArray &bytes);

    QByteArray m_data;
};

// The first three characters after the last "." of the file name, when they are letters or digits; else "".
QString PictureExtension(const QString &fileName);
