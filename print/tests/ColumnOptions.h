/*
 * Gives print tests one helper that stores a column's merging, zero, total and caption settings
 * for a print format.
 */
#pragma once
// Column option rows of print formats (DOCCOLDEF) written into the company of a print test.
#include "platform/TQuery.h"

#include <QString>

// The KorvexPDM connection must already be open. Values are bound as parameters and stored as
// given, empty strings included; the caller picks the id and keeps it distinct.
inline void AddColumnOption(double id, double format, const QString &column, const QString &collate,
                            const QString &suppressZero, const QString &total, const QString &caption)
{
    TQuery q(nullptr, QStringLiteral("KorvexPDM"));
    q.SetSQL(QStringLiteral("INSERT INTO DOCCOLDEF (DocColDefid, DOCTABLEID, COLUMNNAME, COLLATETYPE, SUPPRESSZERO, "
                            "COLUMNTOTAL, TOTALCAPTION) VALUES (:id, :t, :c, :k, :z, :o, :p)"));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(id);
    q.ParamByName(QStringLiteral("t")).SetAsFloat(format);
    q.ParamByName(QStringLiteral("c")).SetAsString(column);
    q.ParamByName(QStringLiteral("k")).SetAsString(collate);
    q.ParamByName(QStringLiteral("z")).SetAsString(suppressZero);
    q.ParamByName(QStringLiteral("o")).SetAsString(total);
    q.ParamByName(QStringLiteral("p")).SetAsString(caption);
    q.ExecSQL();
}
