#pragma once
// Reader and writer of the Windows profile layout ("[section]" lines, then "key=value" lines).
// Section and key names compare without regard to case; the first of duplicate sections or keys wins;
// values are trimmed. Lines end in CR LF, LF or a lone CR; lines it does not understand, the order of lines
// and their line ends are kept when the file is written back, and new lines take the file's first line end.
// Files are read as UTF-8, or as Latin-1 where they are not exactly UTF-8, and written in the encoding they
// were read in, except that a Latin-1 text that would read back differently is written as UTF-8. A file that cannot be read reads as empty; nothing here
// throws on bad content.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class IniFile
{
public:
    // Reads the file now; a missing or unreadable file gives an empty profile.
    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // The trimmed value of the key in the first section of that name, or defaultValue.
    QString value(const QString &section, const QString &key, const QString &defaultValue = QString(),
                  bool *found = nullptr) const;
    QStringList sections() const;

    // Changes the profile in memory; save() writes it. Key names holding "=", "[" at the start, or line breaks,
    // and values holding line breaks are refused with Exception, because they would change other lines.
    void setValue(const QString &section, const QString &key, const QString &value);
    void addSection(const QString &section);
    // Removes every section of that name with its keys and the lines between them and the next section.
    void removeSection(const QString &section);
    // Writes the whole profile atomically (a reader sees the old or the new file, never half of one);
    // creates the folder when missing. Throws Exception when the file cannot be written.
    void save() const;

    // Locked read-change-write of one value: re-reads the file, sets the value, replaces the file, all under a
    // lock file beside it, so two programs writing different values of one file lose neither.
    static void writeValue(const QString &path, const QString &section, const QString &key, const QString &value);
    // The same for creating a section.
    static void writeSection(const QString &path, const QString &section);
    // The same for removing a section.
    static void deleteSection(const QString &path, const QString &section);

    // The path of fileName in folder, its name matched without regard to case: the exact spelling when that
    // file exists, else the first other spelling found (in name order), else folder/fileName as given.
    static QString resolveFileName(const QString &folder, const QString &fileName);

    // The text of a file's bytes: UTF-8 (after a BOM, when there is one) where they are exactly that, else Latin-1.
    static QString decode(const QByteArray &bytes, bool *latin1, bool *bom);

private:
    enum class Kind { Other, Section, Key };
    struct Line
    {
        QString text;
        QString eol;       // "\n", "\r\n", or "" for a last line without an end
        Kind kind = Kind::Other;
        QString name;      // section name or key name, trimmed
        QString value;     // key value, trimmed
    };

    void parse(const QString &text);
    int findSection(const QString &section) const;        // index of its header line, or -1
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const;                 // index after its last key or other non-blank line
    QString newLineEnd() const;
    static void lockedUpdate(const QString &path, const std::function<void(IniFile &)> &change);

    QString m_path;
    std::vector<Line> m_lines;
    bool m_latin1 = false;
    bool m_bom = false;
};
