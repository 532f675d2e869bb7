#pragma once
// The branding file "Korvex.Res": the program's title text and its two logos, in three blocks of the form
//   length (7 ASCII digits, blanks allowed) | data (length - 20 bytes) | check value (20 characters of the byte sum).
// Block 1 is the title (one byte per character), blocks 2 and 3 are complete BMP files (title-bar and login logo).
// TReadRes reads and checks it; MakeBrandingFile and WriteBrandingFile write files that the reader accepts.
#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

class TReadRes
{
public:
    // Images that receive the logos; either may be null, and that picture is then read, checked and dropped.
    QImage *TitleBarImage = nullptr;
    QImage *LoginImage = nullptr;

    // Reads "Korvex.Res" from the working folder (ProgramPath of the current values, else the current folder).
    // On success the current value TitleText holds the title, the images the logos, and the answer is true. On
    // failure the message has been shown through Dialogs and the answer is false; the caller ends the program.
    // A check-value mismatch is reported once per failing block and the remaining blocks are still read; a
    // structural fault (short file, a length field that is no number, a block too small or, for the title,
    // longer than 1024 bytes, a logo that is no complete bitmap of the block's size) is reported once and
    // stops the reading.
    bool ReadBrandingFile();

    // The path that ReadBrandingFile reads: the file of that name in the working folder, matched without regard
    // to case when no file has the exact name; the exact name when none exists.
    static QString BrandingFilePath();

    // Reads the 7-byte length field at the device's position: the number, or -1 when fewer than 7 bytes are
    // left or the field, blanks trimmed, is not a whole decimal number.
    static qint64 ReadLengthField(QIODevice &stream);

    // Checks the block whose length field has just been read: sums its length - 20 data bytes, compares the
    // stored check value with the one expected, and puts the device back on the first data byte. The caller
    // has made sure that the whole block is there.
    static bool VerifyBrandingBlock(QIODevice &stream, qint64 length);
};

// The 20-character check value of a block whose data bytes add up to sum.
QByteArray BrandingCheckValue(qint64 sum);

// One block: length field, data, check value. Throws Exception when the data is too long for the length field.
QByteArray MakeBrandingBlock(const QByteArray &data);

// A whole branding file of a title and two logos (stored as BMP files). Throws Exception when the title does not
// fit its block (at most 1004 bytes) or a logo cannot be stored.
QByteArray MakeBrandingFile(const QString &title, const QImage &titleBarLogo, const QImage &loginLogo);

// Writes MakeBrandingFile's bytes to path; throws Exception naming the file when it cannot be written.
void WriteBrandingFile(const QString &path, const QString &title, const QImage &titleBarLogo, const QImage &loginLogo);
