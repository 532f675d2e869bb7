#pragma once
// Windows rendered to pictures beside the test binary, for a look by eye: each picture has the window's size and
// is not one flat colour.
#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

inline bool OneFlatColour(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

inline void SaveAndCheck(QWidget *w, const QString &name)
{
    const QImage image = w->grab().toImage();
    const QString path = QCoreApplication::applicationDirPath() + u'/' + name;
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    EXPECT_EQ(image.size(), w->size() * w->devicePixelRatioF()) << name.toStdString();
    EXPECT_FALSE(OneFlatColour(image)) << name.toStdString();
}
