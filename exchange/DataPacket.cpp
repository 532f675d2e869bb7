/*
 * Converts values, keys and text to and from the form they have in a packet, and reads a packet
 * back block by block. TPacketReader decodes the whole file at construction and then moves one
 * position forward through the text: rawLine cuts lines, nextLine hides message stretches, and
 * NextBlock and NextDataLine interpret what is left. Callers alternate between the last two,
 * calling NextBlock first and then NextDataLine until it returns false. The sections are shared
 * state that NextBlock overwrites as headers arrive.
 */
#include "exchange/DataPacket.h"

#include "foundation/uKorvexIni.h"
#include "platform/DecimalText.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace DataPacket {

void RecreateWorkingFile(QFile &file, const QString &name)
{
    // The resolved name may be spelled differently from the one asked for, so that file is removed
    // before the exact name is created. Permissions are narrowed while the file is still empty,
    // and it is left open for writing.
    const QString folder = KorvexIniFolder();
    file.close();
    file.setFileName(IniFile::resolveFileName(folder, name));
    QFile::remove(file.fileName());
    file.setFileName(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EInOutError(QStringLiteral("Unable to write ") + file.fileName() + QStringLiteral(": ") + file.errorString());
}

bool WriteLatin1()
{
    return ReadIniValue(QString::fromLatin1(EncodingKey)).trimmed().compare(QLatin1String("Latin-1"), Qt::CaseInsensitive)
           == 0;
}

// The choice covers the whole text of one call: "é" fits Latin-1, but a single "€" (U+20AC) turns
// the entire result into UTF-8.
QByteArray Encode(const QString &text, bool latin1)
{
    if (latin1) {
        bool fits = true;
        for (const QChar c : text)
            if (c.unicode() > 0xff) {
                fits = false;
                break;
            }
        if (fits)
            return text.toLatin1();
    }
    return text.toUtf8();
}

QString EscapeLineBreaks(const QString &value)
{
    if (!value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString out;
    out.reserve(value.size() + 8);
    // "a", CR LF, "b", CR, "c" becomes "a~*b~*c": a CR swallows the LF right after it, so the pair
    // gives one mark and not two.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\r') {
            out += LineBreakMark;
            if (i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += LineBreakMark;
        } else {
            out += c;
        }
    }
    return out;
}

QString RestoreLineBreaks(const QString &value)
{
    if (!value.contains(LineBreakMark))
        return value;
    QString out = value;
    out.replace(LineBreakMark, LineEnd);
    return out;
}

QString KeyText(double key)
{
    // The bound keeps the cast inside the range of qint64; NaN, infinities, fractions and larger
    // numbers go to NumberText.
    if (std::isfinite(key) && key == std::trunc(key) && std::fabs(key) < 9.2e18)
        return QString::number(qint64(key));
    return NumberText(key);
}

bool ReadKey(const QString &text, RecordId &id)
{
    double value = 0;
    // From 2^53 on, neighbouring whole numbers share one double, so a key could name the wrong
    // record. NaN fails the comparison with its own trunc, infinity fails the bound, and id is
    // left unchanged on false.
    if (!ReadNumberText(text, value) || value != std::trunc(value) || std::fabs(value) >= 9007199254740992.0)
        return false;
    id = RecordId(value);
    return true;
}

} // namespace DataPacket

bool TPacketSections::IsValueField(const QString &name) const
{
    // The commas on both sides force a match of the full name: "am" is not found in ",amount,".
    return ValueFields.contains(u',' + name.trimmed().toLower() + u',');
}

TPacketReader::TPacketReader(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(fileName + QStringLiteral(" File not found"));
    bool latin1 = false, bom = false;
    m_text = IniFile::decode(file.readAll(), &latin1, &bom);
}

bool TPacketReader::rawLine(QString &line)
{
    if (m_pos >= m_text.size())
        return false;
    qsizetype end = m_text.indexOf(u'\n', m_pos);
    // A last line without LF is still returned, while an LF at the very end adds no empty line:
    // "a\n" holds one line.
    const qsizetype next = end < 0 ? m_text.size() : end + 1;
    if (end < 0)
        end = m_text.size();
    if (end > m_pos && m_text[end - 1] == u'\r')
        --end;
    line = m_text.mid(m_pos, end - m_pos);
    m_pos = next;
    return true;
}

bool TPacketReader::nextLine(QString &line)
{
    for (;;) {
        if (!rawLine(line))
            return false;
        if (line != DataPacket::MessageStart)
            return true;
        // A message stretch: everything up to and with its end line is invisible.
        do {
            // A stretch that is never closed hides the rest of the file.
            if (!rawLine(line))
                return false;
        } while (line != DataPacket::MessageEnd);
    }
}

void TPacketReader::splitColumnNames()
{
    m_sections.ColumnNames.clear();
    if (m_sections.ColumnNamesText.isEmpty())
        return;
    const QStringList names = m_sections.Delimiter.isEmpty() ? QStringList{m_sections.ColumnNamesText}
                                                             : m_sections.ColumnNamesText.split(m_sections.Delimiter);
    for (const QString &name : names) {
        // "Orders.Amount" becomes "amount". Empty names are kept by the split, so positions still
        // line up with the values of the data lines.
        const qsizetype dot = name.indexOf(u'.');
        m_sections.ColumnNames << (dot >= 0 ? name.mid(dot + 1) : name).toLower().trimmed();
    }
}

bool TPacketReader::NextBlock()
{
    // The rest of a block whose lines were not all read.
    QStringList rest;
    // Unread data lines must be consumed first, or they would be taken for section headers.
    while (m_inData && NextDataLine(rest)) {
    }
    m_inData = false;
    m_ended = false;
    m_cutBeforeData = false;
    QString line, value;
    while (nextLine(line)) {
        using namespace DataPacket;
        if (line == DataHeader) {
            splitColumnNames();
            m_inData = true;
            m_cutBeforeData = false;
            return true;
        }
        QString *target = nullptr;
        if (line == UserNameHeader)
            target = &m_sections.UserName;
        else if (line == ExcludeMapIdsHeader)
            target = &m_sections.ExcludeMapIds;
        else if (line == ValueFieldsHeader)
            target = &m_sections.ValueFields;
        else if (line == EntryDocHeader)
            target = &m_sections.EntryDocName;
        else if (line == ExportStructHeader)
            target = &m_sections.ExportTransId;
        else if (line == GroupFieldHeader)
            target = &m_sections.GroupField;
        else if (line == ColumnNamesHeader)
            target = &m_sections.ColumnNamesText;
        else if (line == DelimiterHeader)
            target = &m_sections.Delimiter;
        // Anything but blank lines after a block is the start of another.
        if (!line.trimmed().isEmpty())
            m_cutBeforeData = true;
        if (!target)
            continue;
        // The line after a header is its value whatever it contains; at the end of the file the
        // value is empty.
        if (!nextLine(value))
            value.clear();
        *target = value;
        // "[EntryDoc Name]" clears the flag left by an earlier block and "[Export Struct]" sets
        // it, so within a block the latter has to come second to take effect.
        if (target == &m_sections.ValueFields)
            m_sections.ValueFields = u',' + value.toLower() + u',';
        else if (target == &m_sections.EntryDocName)
            m_sections.ExportStruct = false;
        else if (target == &m_sections.ExportTransId)
            m_sections.ExportStruct = true;
    }
    return false;
}

bool TPacketReader::NextDataLine(QStringList &values)
{
    if (!m_inData)
        return false;
    QString line;
    if (!nextLine(line)) {
        m_inData = false;
        return false;
    }
    if (line == DataPacket::EndLine) {
        m_inData = false;
        m_ended = true;
        return false;
    }
    // The number of values is not compared with ColumnNames here; a caller that pairs them has to
    // check it.
    values = m_sections.Delimiter.isEmpty() ? QStringList{line} : line.split(m_sections.Delimiter);
    for (QString &v : values)
        v = DataPacket::RestoreLineBreaks(v);
    return true;
}
