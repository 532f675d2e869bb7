#include "foundation/uReadRes.h"

#include "foundation/CurrentValues.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QString ResFileName = QStringLiteral("Korvex.Res");
const QString InvalidFile = QStringLiteral("Invalid Korvex.Res file");
constexpr qint64 LengthFieldSize = 7;
constexpr qint64 CheckValueSize = 20;
constexpr qint64 MaxTitleBlock = 1024;
constexpr qint64 MaxBlockLength = 9999999;   // the largest number of 7 digits

// The title is one byte per character in the Windows ANSI code page; Latin-1 where Qt has no such codec.
QString DecodeTitle(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1252");
    if (decoder.isValid())
        return decoder.decode(bytes);
    return QString::fromLatin1(bytes);
}

QByteArray EncodeTitle(const QString &title)
{
    QStringEncoder encoder("windows-1252");
    if (encoder.isValid())
        return encoder.encode(title);
    return title.toLatin1();
}

// A fault in the file's structure: reported once, and the reading stops.
struct StructuralFault
{
};

// One block read whole: its data bytes, and whether the stored check value matched.
struct Block
{
    QByteArray data;
    bool valid = true;
};

Block ReadBlock(QIODevice &stream, qint64 maxLength)
{
    const qint64 length = TReadRes::ReadLengthField(stream);
    if (length < CheckValueSize || (maxLength > 0 && length > maxLength))
        throw StructuralFault();
    // The whole block must be in the file before anything of it is read.
    if (stream.size() - stream.pos() < length)
        throw StructuralFault();
    Block block;
    block.valid = TReadRes::VerifyBrandingBlock(stream, length);
    block.data = stream.read(length - CheckValueSize);
    if (block.data.size() != length - CheckValueSize || stream.read(CheckValueSize).size() != CheckValueSize)
        throw StructuralFault();
    return block;
}

// A logo block holds one complete BMP file: "BM", then the file size (little-endian) equal to the data size.
QImage DecodeLogo(const QByteArray &data)
{
    if (data.size() < 14 || data[0] != 'B' || data[1] != 'M')
        throw StructuralFault();
    const auto *p = reinterpret_cast<const uchar *>(data.constData()) + 2;
    const quint32 size = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    if (size != quint32(data.size()))
        throw StructuralFault();
    QImage image;
    if (!image.loadFromData(data, "BMP"))
        throw StructuralFault();
    return image;
}

QByteArray BmpBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "BMP"))
        throw Exception(QStringLiteral("The logo cannot be stored as a bitmap."));
    return bytes;
}

} // namespace

QString TReadRes::BrandingFilePath()
{
    QString folder = Current().ProgramPath;
    if (folder.isEmpty())
        folder = QDir::currentPath();
    return IniFile::resolveFileName(folder, ResFileName);
}

qint64 TReadRes::ReadLengthField(QIODevice &stream)
{
    const QByteArray field = stream.read(LengthFieldSize);
    if (field.size() != LengthFieldSize)
        return -1;
    const QByteArray digits = field.trimmed();
    if (digits.isEmpty())
        return -1;
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool TReadRes::VerifyBrandingBlock(QIODevice &stream, qint64 length)
{
    const qint64 start = stream.pos();
    qint64 sum = 0;
    qint64 left = length - CheckValueSize;
    while (left > 0) {
        const QByteArray piece = stream.read(qMin<qint64>(left, 1024));
        if (piece.isEmpty())
            break;
        for (const char c : piece)
            sum += uchar(c);
        left -= piece.size();
    }
    const bool valid = left == 0 && stream.read(CheckValueSize) == BrandingCheckValue(sum);
    stream.seek(start);
    return valid;
}

bool TReadRes::ReadBrandingFile()
{
    QFile file(BrandingFilePath());
    if (!file.exists()) {
        ShowMessage(QStringLiteral("Korvex.Res not found in the application path"));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(InvalidFile);
        return false;
    }

    bool valid = true;
    bool blockReported = false;   // the current block's mismatch has been shown
    // Reads the next block and reports its mismatch; a structural fault of a later block is reported on its own.
    auto read = [&](qint64 maxLength) {
        blockReported = false;
        Block block = ReadBlock(file, maxLength);
        if (!block.valid) {
            ShowMessage(InvalidFile);
            valid = false;
            blockReported = true;
        }
        return block;
    };
    try {
        const Block title = read(MaxTitleBlock);
        const QString titleText = DecodeTitle(title.data).trimmed();

        const Block titleBar = read(0);
        const QImage titleBarLogo = DecodeLogo(titleBar.data);

        const Block login = read(0);
        const QImage loginLogo = DecodeLogo(login.data);

        if (!valid)
            return false;
        Current().TitleText = titleText;
        if (TitleBarImage)
            *TitleBarImage = titleBarLogo;
        if (LoginImage)
            *LoginImage = loginLogo;
        return true;
    } catch (const StructuralFault &) {
        // A block whose mismatch was just shown is not reported a second time.
        if (!blockReported)
            ShowMessage(InvalidFile);
        return false;
    }
}

QByteArray BrandingCheckValue(qint64 sum)
{
    // Thirteen characters of base 32 hold all 64 bits of an odd-multiplier mix of the sum, so two different
    // sums never share a check value; seven more characters come from a second mix.
    static const char alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    quint64 v = quint64(sum) * 0x9E3779B97F4A7C15ULL + 0x4B6F72766578ULL;
    QByteArray out;
    out.reserve(CheckValueSize);
    for (int i = 0; i < 13; ++i)
        out += alphabet[(v >> (5 * i)) & 31];
    quint64 w = v;
    for (int i = 0; i < 7; ++i) {
        w = w * 6364136223846793005ULL + 1442695040888963407ULL;
        out += alphabet[w >> 59];
    }
    return out;
}

QByteArray MakeBrandingBlock(const QByteArray &data)
{
    const qint64 length = data.size() + CheckValueSize;
    if (length > MaxBlockLength)
        throw Exception(QStringLiteral("A block of the branding file cannot hold %1 bytes.").arg(data.size()));
    qint64 sum = 0;
    for (const char c : data)
        sum += uchar(c);
    return QByteArray::number(length).rightJustified(LengthFieldSize, '0') + data + BrandingCheckValue(sum);
}

QByteArray MakeBrandingFile(const QString &title, const QImage &titleBarLogo, const QImage &loginLogo)
{
    const QByteArray titleBytes = EncodeTitle(title);
    if (titleBytes.size() + CheckValueSize > MaxTitleBlock)
        throw Exception(QStringLiteral("The title of the branding file may hold at most 1004 characters."));
    return MakeBrandingBlock(titleBytes) + MakeBrandingBlock(BmpBytes(titleBarLogo))
        + MakeBrandingBlock(BmpBytes(loginLogo));
}

void WriteBrandingFile(const QString &path, const QString &title, const QImage &titleBarLogo, const QImage &loginLogo)
{
    const QByteArray bytes = MakeBrandingFile(title, titleBarLogo, loginLogo);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw Exception(QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(path)));
}
