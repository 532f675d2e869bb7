#pragma once
// TValidate brings a document held in a store into its final shape and checks it, without a window: for every
// field, in the order of the definitions, it fills the values that depend on other fields (field queries,
// default and calculated expressions, autogenerate previews), writes them into the store, keeps the evaluator's
// variables in step, and checks the field (validation expression, duplicates, emptiness, width). Grid frames go
// row by row; empty rows (while saving) and rows that their "validrow" field rejects are dropped. Its evaluator
// gets the document's SQL functions getsqlvalue, firesql, sqlget, findrecord, setsequence and setextsequence.
//
// Field messages end the run with false and the first message in ValidationText; errors that are no field
// message (a missing link field's query, a sub-frame without parent frame, "Invalid SQL", a missing expression,
// database errors) are raised, so the caller rolls its transaction back.
#include "docstore/SqlTemplate.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TKorvexEVAL;
class TQuery;
class TStoreData;
class TValueStock;

class TValidate
{
public:
    // The validator's field definition.
    struct TFieldData
    {
        QString name, savetablename;
        QChar type = u'c';              // lower case
        QString modeofentry;            // lower case
        QString caption;
        QString LinkField;              // lower case
        QString sourcefield;
        int frameno = 0, width = 0, Decimals = 0;
        int exprn = -1;                 // the prepared default expression; -1 when none
        int validateexpr = -1;          // the prepared validation expression; -1 when none
        bool sourcekey = false, asgrid = false, noduplicate = false, Empty = true, suggestive = false;
    };
    // What a field query carries besides its SQL.
    struct TCompanySQL
    {
        QString SqlTemplate;            // the SQL when it is a template, else empty
        bool AutoSelect = false, RefreshOnSave = false, silent = false;
        QString ListTransType, ListName; // the value list of a FROM LIST field without INPUTSQL row
    };

    TValidate();
    ~TValidate();
    TValidate(const TValidate &) = delete;
    TValidate &operator=(const TValidate &) = delete;

    // Replaces the validator's own evaluator (before SetStoreData): the screen's, or a headless document's.
    // plugHooks gives it the validator's SQL hooks as well.
    void UseEvaluator(TKorvexEVAL *evaluator, bool plugHooks);
    // Gives an evaluator the six hook functions of this validator.
    void PlugHooks(TKorvexEVAL &evaluator);

    void SetStoreData(TStoreData *store);
    bool Validate();

    void LoadParentRowVariables(int frame, int parentRow);
    void LoadRowVariables(int frame, int row);
    // Rebuilds and binds the current field query for the row, and opens it when a value changed.
    void BindQueryParams(int row);
    QString GetRepExpression(double id);
    // A sub-form's look-up query: its parameters bound from the document's values of the row, then opened.
    void BindLookupQuery(TQuery &query, int row);

    // The evaluator's hooks.
    void GetSqlValue(const QString &sql, const QString &column, QString &value);
    void FireSql(const QString &name, const QString &sql);
    void SqlGet(const QString &name, const QString &column, QString &value);
    void FindRecord(const QString &name, const QString &column, const QString &wanted, QString &value);
    void SetSequence(const QString &transType, const QString &field, const QString &prefix);

    static QString FormatNumber(const QString &value, int decimals);
    QString FieldValueForSql(const QString &name, int row);
    // The field's message, empty when it passes.
    QString CheckField(const TFieldData &def, int row, const QString &value, double id);
    void AddListValue(const QString &field, const QString &value);
    const TFieldData *Definition(const QString &name) const;
    TQuery *FieldQuery(const QString &name) const;

    TStoreData *Store = nullptr;
    TKorvexEVAL *Evaluator = nullptr;
    bool OwnsEvaluator = true;
    std::vector<TFieldData> FieldDefs;
    QString ValidationText;
    bool ValidateFields = true, Calculate = true, SkipSilentSql = false, AcceptNewListValues = false,
         KeepTypedNumbers = false, VariablesFirst = false;
    // The group map whose entries follow the rows this validation deletes (frame, row); empty when none.
    std::function<void(int frame, int row)> MatchDocDeleteRow;
    QString SubTypeField, FrameNames;
    // On while a linked document's sub-forms are shown: a field that the store lacks is read from the evaluator.
    bool SubFormMode = false;

private:
    class StoreValues;
    struct FieldQueryOf
    {
        QPointer<TQuery> Query;
        TCompanySQL Sql;
    };
    // The mode of entry of a field as the fill step reads it.
    enum class Mode : quint8 { Other, ToBeEntered, ToBeCalculated, From, FromList, Autogenerate };
    // What a run needs of a field that is found by name: its variable (-1 until registered), its field query.
    struct FieldRun
    {
        int Var = -1;
        FieldQueryOf *Query = nullptr;
        Mode Entry = Mode::Other;
    };

    void Trace(const QString &line) const;
    void Status(const QString &text) const;
    // Each field of a run notes its progress text; only the last one noted is shown, when the run ends, unless
    // another text went to the panel after it. Nothing is painted during the run, so nothing shows differently.
    void NoteFieldStatus(size_t field, int row, bool grid);
    void ShowNotedStatus();
    void CreateFieldQueries();
    void ReadTypeDefinition();
    void DeleteRow(int frame, int row);
    bool RowHasData(int frame, int row) const;
    bool ProcessField(size_t field, int row, bool grid);
    void PrepareRun();
    void SetNumberVariable(int &index, const QString &name, int number, int &last, QString &text);
    bool FillField(const TFieldData &def, const FieldRun &run, int row, QString &value, double &id, bool hasValue);
    bool SilentSkipped(const FieldQueryOf &fq) const;
    void BindFieldQuery(FieldQueryOf &fq, int row);
    bool Evaluate(int prepared, const TFieldData &def, QString &value);
    // The record id of a field's record at the row; 0 when the record is not stored.
    double RecordIdAt(const QString &name, int row) const;
    // Whether the field of a stored record holds another value than the one it was loaded with.
    bool EditedStoredValue(const QString &name, int row, const QString &value) const;
    bool CheckDuplicateInTable(const TFieldData &def, int row, const QString &value, double id);
    void AddDerived(const QString &name);
    QString FieldError(const QString &text, const TFieldData &def) const;
    int ActiveRow();
    TQuery *WorkQuery(const QString &name);

    std::unique_ptr<TKorvexEVAL> m_ownEvaluator;
    TKorvexEVAL *m_plugged = nullptr;               // an evaluator given the hooks by UseEvaluator
    std::unique_ptr<TValueStock> m_stock;
    std::unique_ptr<StoreValues> m_values;
    QHash<QString, int> m_defIndex;                 // FieldDefs by lower-cased name
    QHash<QString, FieldQueryOf> m_fieldQueries;    // by lower-cased field name
    FieldQueryOf m_parserWork;                      // getsqlvalue's query
    QString m_parserSql;                            // and the SQL it was last given
    FieldQueryOf *m_current = nullptr;              // the current field query
    QHash<QString, FieldQueryOf> m_exprQueries;     // firesql's queries by lower-cased name
    bool m_typeRead = false;
    QString m_fillError;
    int m_frame = 0;                                // frame of the field being processed
    int m_parentFrame = 0, m_parentRow = 0;         // while a sub-frame row is processed
    int m_lastParentRow = -1;
    QString m_tempId;
    // The evaluator's variables that every field sets, by index, found again at the start of each run (an
    // evaluator never drops a variable, so an index stays good while the run lasts); -1 until registered.
    int m_activeFrameVar = -1, m_activeRowVar = -1, m_activeFieldVar = -1;
    std::vector<FieldRun> m_fieldRuns;              // one for each of FieldDefs
    struct NotedStatus
    {
        bool Pending = false;
        size_t Field = 0;
        int Row = 0;
        bool Grid = false;
        quint64 After = 0;                          // the panel's count of texts when it was noted
    } m_notedStatus;
    // The last numbers given to "ActiveFrame" and "ActiveRow" and their texts, so that a run of fields of one
    // row writes each text once.
    int m_frameNumber = 0, m_rowNumber = 0;
    QString m_frameText, m_rowText;
};
