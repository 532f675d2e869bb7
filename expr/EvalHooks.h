#pragma once
// The host hooks of an evaluator: what the evaluator cannot do itself (SQL on work queries, imports, exports,
// re-posting runs) it hands to callbacks that its owner assigns after creating it. An unassigned hook is skipped
// and its function answers empty. Arguments are the function's argument texts; hooks with a Value answer
// through it. A hook that fails throws, which fails the evaluation.
#include <QString>

#include <functional>

struct TEvalHooks
{
    using TText1 = std::function<void(const QString &A1)>;
    using TText2 = std::function<void(const QString &A1, const QString &A2)>;
    using TText3 = std::function<void(const QString &A1, const QString &A2, const QString &A3)>;
    using TText4 = std::function<void(const QString &A1, const QString &A2, const QString &A3, const QString &A4)>;
    using TValue1 = std::function<void(const QString &A1, QString &Value)>;
    using TValue2 = std::function<void(const QString &A1, const QString &A2, QString &Value)>;
    using TValue3 = std::function<void(const QString &A1, const QString &A2, const QString &A3, QString &Value)>;

    TValue2 OnSqlGet;           // "sqlget": a field (A2) of the current row of the work query A1
    TText2 OnFireSql;           // "firesql": runs the SQL text A2 in the work query A1
    TValue3 OnFindRecord;       // "findrecord": "T" when work query A1 has a row whose field A2 equals A3
    TText1 OnDpImport;          // "dpimport"
    TText4 OnDpExport;          // "dpexport": called with the call's arguments 1, 2, 4, 3
    TText1 OnFixTree;           // "fixtree"
    TText1 OnPostMdMap;         // "postmdmap"
    TText2 OnRepost;            // "repost"
    TText1 OnRegenerate;        // "regenerate"
    TText3 OnPostGenMap;        // "postgenmap"
    TValue1 OnGetTransId;       // "gettransid": the document-type identifier of description A1
    TValue3 OnGetDelimitedStr;  // "getdelimitedstr": the values of field A2 of work query A1, separated by A3
    TText1 OnCsvImport;         // "csvimport"
};
