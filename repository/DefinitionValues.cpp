/*
 * Turns the texts of definition rows into whole numbers, real numbers and codes, and throws an
 * Exception for a value outside its domain. A DefinitionRow keeps a reference to the query, not a
 * copy of a row, so one object made before a loop reads whatever row the query stands on after
 * each Next. The typed readers fetch through Text and end in Refuse on a bad value, which keeps
 * the wording in one place. CheckDefinitionRows reads FRAMEDETAILS, then SUBFORMDEF, then
 * PARAMETERS, because the frame numbers gathered from the first two are what the fields' FrameNo
 * values are looked up in.
 */
#include "repository/DefinitionValues.h"

#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QSet>

#include <cmath>

std::optional<qint64> WholeNumberOf(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 exact = t.toLongLong(&ok);
    if (ok)
        return exact;
    // Takes whole numbers written in floating form: "12.0" gives 12 and "1e3" gives 1000, while
    // "12.5" fails the trunc test below and gives none.
    const double value = t.toDouble(&ok);
    // Checked before the conversion: a double outside the range of qint64 has no defined conversion.
    if (!ok || !std::isfinite(value) || std::trunc(value) != value || std::fabs(value) >= 9.2e18)
        return std::nullopt;
    return qint64(value);
}

DefinitionRow::DefinitionRow(TQuery &query, const QString &table, const QString &keyColumn)
    : m_query(query), m_table(table), m_keyColumn(keyColumn)
{
}

QString DefinitionRow::Text(const QString &column) const
{
    return !m_query.Eof() && m_query.HasField(column) ? m_query.FieldByName(column).AsString() : QString();
}

QString DefinitionRow::Text(const char *column) const
{
    return Text(QLatin1String(column));
}

// False for a missing column or when the query stands on no row, so a message says NULL only where
// the row really holds it.
bool DefinitionRow::IsNull(const QString &column) const
{
    return !m_query.Eof() && m_query.HasField(column) && m_query.FieldByName(column).IsNull();
}

void DefinitionRow::Refuse(const QString &column, const QString &what, const std::optional<QString> &given) const
{
    // A given text wins, then the word NULL, then the column's own text as stored.
    const QString value = given ? *given : IsNull(column) ? QStringLiteral("NULL") : Text(column);
    // The column as the table spells it, however the reader spelled it.
    const QString name = !m_query.Eof() && m_query.HasField(column) ? m_query.FieldByName(column).FieldName() : column;
    // A missing or empty key column must not break the message, so the row is then called "without
    // a key".
    QString key = Text(m_keyColumn).trimmed();
    if (key.isEmpty())
        key = QStringLiteral("without a key");
    throw Exception(QStringLiteral("%1 row %2: %3 holds %4, which is not a valid %5.")
                        .arg(m_table, key, name, value, what));
}

qint64 DefinitionRow::Whole(const QString &column, const WholeDomain &domain) const
{
    const QString text = Text(column);
    if (text.trimmed().isEmpty()) {
        if (domain.Required)
            Refuse(column, QLatin1String(domain.What));
        return 0;
    }
    // Refuse never returns, so the value is dereferenced only when there is one. With FrameNumber,
    // "3.0" gives 3, while "0" and "10000" are refused; both bounds belong to the domain.
    const std::optional<qint64> value = WholeNumberOf(text);
    if (!value || *value < domain.Low || *value > domain.High)
        Refuse(column, QLatin1String(domain.What));
    return *value;
}

qint64 DefinitionRow::Whole(const char *column, const WholeDomain &domain) const
{
    return Whole(QLatin1String(column), domain);
}

double DefinitionRow::Real(const char *column) const
{
    const QString text = Text(column).trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        Refuse(QLatin1String(column), QStringLiteral("number"));
    return value;
}

double DefinitionRow::Position(const char *column) const
{
    const double value = Real(column);
    // Both bounds are allowed, and an empty column arrives here as 0 and passes.
    if (value < double(ScreenPixels.Low) || value > double(ScreenPixels.High))
        Refuse(QLatin1String(column), QLatin1String(ScreenPixels.What));
    return value;
}

std::optional<QChar> DefinitionRow::FieldType(const char *column, bool required) const
{
    const QString text = Text(column).trimmed().toLower();
    // The empty case passes its own text, because a message built from an empty column would show
    // nothing after "holds".
    if (text.isEmpty() && required)
        Refuse(QLatin1String(column), QStringLiteral("data type"),
               IsNull(QLatin1String(column)) ? QStringLiteral("NULL") : QStringLiteral("\"\""));
    if (text.isEmpty())
        return std::nullopt;
    // The whole text must be the one letter: " N " is taken as n, but "number" is refused rather
    // than cut to its first letter.
    if (text != u"c" && text != u"n" && text != u"d")
        Refuse(QLatin1String(column), QStringLiteral("data type"));
    return text.at(0);
}

std::optional<QString> DefinitionRow::FrameType(const char *column) const
{
    const QString text = Text(column).trimmed().toUpper();
    if (text.isEmpty())
        return std::nullopt;
    if (text != u"NORMAL" && text != u"SUBFORM" && text != u"DYNAMICFORM" && text != u"APPROVAL")
        Refuse(QLatin1String(column), QStringLiteral("frame type"));
    return text;
}

void CheckDefinitionRows(const QString &databaseName, const QString &transId)
{
    // Brought to the same form as LCase(Trim(Transid)) in the three queries; otherwise stored ids
    // with blanks or capitals would not match.
    const QString id = transId.trimmed().toLower();
    TQuery q(nullptr, databaseName);
    q.SetSQL(QStringLiteral("select * from FRAMEDETAILS where LCase(Trim(Transid)) = :t order by FrameOrder"));
    q.ParamByName(QStringLiteral("t")).SetAsString(id);
    q.Open();
    QSet<qint64> frames;
    for (const DefinitionRow row(q, QStringLiteral("FRAMEDETAILS"), QStringLiteral("FrameDetailsid")); !q.Eof(); q.Next()) {
        // The readers are called for their refusal; apart from the frame number their results are
        // dropped.
        frames.insert(row.Whole("FrameOrder", FrameNumber));
        row.FrameType("FrameType");
        row.Whole("SplitID", RecordKey);
        row.Whole("SplitOrder");
    }
    q.Close();
    // Taken before the sub-form frames are added, so a type that has only SUBFORMDEF rows does not
    // have its fields' frame numbers refused here.
    const bool framesFound = !frames.isEmpty();
    // The runtime also builds the frames of sub-forms from their SUBFORMDEF rows alone.
    q.SetSQL(QStringLiteral("select * from SUBFORMDEF where LCase(Trim(Transid)) = :t"));
    q.ParamByName(QStringLiteral("t")).SetAsString(id);
    q.Open();
    // FrameReference lets -1, 0 and an empty value through, but only a number above 0 is entered
    // as a frame.
    for (const DefinitionRow row(q, QStringLiteral("SUBFORMDEF"), QStringLiteral("SubformDefid")); !q.Eof(); q.Next())
        if (const qint64 frame = row.Whole("FrameNo", FrameReference); frame > 0)
            frames.insert(frame);
    q.Close();
    q.SetSQL(QStringLiteral("select * from [PARAMETERS] where LCase(Trim(Transid)) = :t order by FrameNo, Orders"));
    q.ParamByName(QStringLiteral("t")).SetAsString(id);
    q.Open();
    for (const DefinitionRow row(q, QStringLiteral("PARAMETERS"), QStringLiteral("Parameterid")); !q.Eof(); q.Next()) {
        row.FieldType("Type", true);
        row.Whole("Width", FieldWidth);
        row.Whole("Decimals", FieldDecimals);
        // A type without frames is refused by the screen build itself, with its own message.
        if (!frames.contains(row.Whole("FrameNo", FrameNumber)) && framesFound)
            row.Refuse(QStringLiteral("FrameNo"), QStringLiteral("frame number"));
        row.Whole("Orders");
    }
    q.Close();
}
