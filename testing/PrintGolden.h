#pragma once
// Golden comparisons of printouts. A PDF is compared as the text `pdftotext -layout` makes of it with a ".txt" golden
// file beside the test; a page is made a PNG by `pdftoppm` in the build folder's "print-png/" and must not be one flat
// colour; byte files are compared byte for byte. With KORVEX_UPDATE_GOLDEN=1 a comparison rewrites its golden file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace PrintGolden {

inline bool Updating()
{
    return qEnvironmentVariable("KORVEX_UPDATE_GOLDEN") == QLatin1String("1");
}

// The golden file's path: name in the folder of the test sources.
inline QString GoldenPath(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

// The layout text of the PDF (every page, pages separated by form feeds); empty when pdftotext fails.
inline QString PdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline ::testing::AssertionResult BytesMatch(const QByteArray &actual, const QString &golden)
{
    if (Updating()) {
        QFile f(golden);
        if (!f.open(QIODevice::WriteOnly) || f.write(actual) != actual.size())
            return ::testing::AssertionFailure() << "cannot write " << golden.toStdString();
        return ::testing::AssertionSuccess();
    }
    QFile f(golden);
    if (!f.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no golden file " << golden.toStdString()
                                             << " (run with KORVEX_UPDATE_GOLDEN=1 to make it)";
    const QByteArray expected = f.readAll();
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << golden.toStdString() << " differs; got:\n" << actual.toStdString();
}

inline ::testing::AssertionResult PdfMatches(const QString &pdf, const QString &golden)
{
    const QString text = PdfText(pdf);
    if (text.isEmpty())
        return ::testing::AssertionFailure() << "pdftotext gave nothing for " << pdf.toStdString();
    return BytesMatch(text.toUtf8(), golden);
}

// Page (1 for the first) of the PDF as "<build>/print-png/<name>.png" at 72 dpi; answers the file, empty on failure.
inline QString PagePng(const QString &pdf, int page, const QString &name)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("print-png"));
    QDir().mkpath(folder);
    const QString root = QDir(folder).filePath(name);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), pdf, root});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return root + QStringLiteral(".png");
}

inline ::testing::AssertionResult NotFlat(const QImage &image)
{
    if (image.isNull())
        return ::testing::AssertionFailure() << "no image";
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the image is one flat colour";
}

inline ::testing::AssertionResult PngNotFlat(const QString &png)
{
    if (png.isEmpty())
        return ::testing::AssertionFailure() << "pdftoppm made no picture";
    return NotFlat(QImage(png));
}

} // namespace PrintGolden
