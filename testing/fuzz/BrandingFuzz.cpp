// The branding file reader: any bytes as "Korvex.Res" are read or refused with a message, never more.
#include "foundation/CurrentValues.h"
#include "foundation/uReadRes.h"
#include "testing/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

// Writes the input to the scratch folder and has TReadRes read it into two images that live for
// this run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Init();
    const QString folder = Fuzz::ScratchFolder();
    QFile file(QDir(folder).filePath(QStringLiteral("Korvex.Res")));
    const QByteArray bytes = Fuzz::Bytes(data, size);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fuzz::Fail(QStringLiteral("cannot write the branding file"));
    // Closed before the reader runs, so that buffered bytes have reached the disk.
    file.close();
    Current().ProgramPath = folder + QLatin1Char('/');
    QImage titleBar, login;
    TReadRes reader;
    reader.TitleBarImage = &titleBar;
    reader.LoginImage = &login;
    // A refusal needs a dialog text; a successful read is not examined further.
    if (!reader.ReadBrandingFile() && Fuzz::Dialogs().texts().isEmpty())
        Fuzz::Fail(QStringLiteral("a refused branding file showed no message"));
    return 0;
}
