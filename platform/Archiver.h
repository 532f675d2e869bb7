#pragma once
// Zip archives through the "zip" and "unzip" programs. The programs are started with an argument list, never
// through a shell, and every path handed to them must be absolute, so no argument can read as an option. The
// caller's event loop keeps running while a program works. A failure raises Exception with the program's text:
// a program that cannot be started gives "Error (2) " and ShellErrorText(2); a non-zero exit names the program, its
// exit code and the first lines of its error output.
#include <QByteArray>
#include <QString>
#include <QStringList>

class Archiver
{
public:
    // The programs found on the search path; the setter takes a full path instead.
    Archiver();
    void SetZipProgram(const QString &path) { m_zip = path; }
    void SetUnzipProgram(const QString &path) { m_unzip = path; }
    const QString &ZipProgram() const { return m_zip; }
    const QString &UnzipProgram() const { return m_unzip; }

    // Packs one file, without its folder and without directory entries, into archive (taken as given, suffix
    // included).
    void PackFile(const QString &archive, const QString &file) const;
    // The names of the archive's entries.
    QStringList ListEntries(const QString &archive) const;
    // The sum of the entries' uncompressed sizes.
    qint64 UncompressedSize(const QString &archive) const;
    // Checks the CRC of every entry.
    void Test(const QString &archive) const;
    // Extracts the one entry, without its stored folder, into folder, replacing a file of that name. unzip reads
    // entry as a pattern: the caller passes only a name it has checked to hold no pattern characters.
    void ExtractEntry(const QString &archive, const QString &entry, const QString &folder) const;
    // The bytes of the one entry of that name (its pattern characters taken literally).
    QByteArray ReadEntry(const QString &archive, const QString &entry) const;
    // A new archive (one of that name is replaced) of the files of folder under their names relative to it; the
    // names reach zip as its list of files to read, never as arguments.
    void PackFolder(const QString &archive, const QString &folder, const QStringList &entries) const;

    // The text of a program start's error code.
    static QString ShellErrorText(int code);

private:
    // Runs the program to its end (in folder when given, input on its standard input) and answers its standard
    // output; raises on a failed start or a non-zero exit.
    QByteArray run(const QString &program, const QString &name, const QStringList &args, const QByteArray &input = {},
                   const QString &folder = {}) const;

    QString m_zip, m_unzip;
};
