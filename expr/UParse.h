#pragma once
// TEVAL, the expression evaluator. Values are texts with a type letter ("n" number, "c" character text, "d" date,
// "s" string result of a function, "v" untyped). Infix text is tokenised, function calls are reduced innermost
// first, the rest goes to postfix with a priority table (relational operators bind tighter than arithmetic; there
// is no unary minus) and is evaluated with an operand stack; an operator works by the type of the most recently
// pushed typed operand. Prepare/RunPrepared compile an expression once into steps and run it again and again;
// RunScript runs the lines of one event block of an assignment script.
//
// Numbers are exact decimals (EvalNumbers::Decimal): sums, differences, products and comparisons are exact, and
// only quotients and results of more than 15 significant digits go through the 15-digit step of the general
// form. A prepared expression of numeric and date operators on variables and numbers runs as typed steps on the
// variables' cached numbers and day numbers; any value those cannot read cleanly takes the general run.
//
// The evaluator is re-entrant: each Evaluate or RunPrepared call keeps its parse state in an object of its own, so
// a function or host hook may evaluate other expressions on the same evaluator while a call is running.
//
// Built-in functions come from the table in expr/BuiltinFunctions.h; a subclass adds its own with RegisterFunction
// and an override of CallFunction that falls back to TEVAL::CallFunction.
#include "expr/CaseFoldName.h"
#include "expr/EvalHooks.h"
#include "expr/EvalNumbers.h"
#include "platform/Exception.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// What a function reaches when it runs: nothing outside the evaluation (Pure), or SQL, stored data, files, the
// screen or the window (Outside). Every function says which where it is registered; the restricted mode refuses
// the second kind.
enum class TFunctionReach : char { Pure, Outside };

// The refusal of a function in restricted mode. It fails the evaluation; it is never taken for the function's own
// error, which only leaves its result empty.
class ERestrictedFunction : public Exception
{
public:
    explicit ERestrictedFunction(const QString &name)
        : Exception(QStringLiteral("Function not allowed in a filter: ") + name)
    {
    }
};

// The argument texts of one call.
inline constexpr int MaxCallArguments = 20;
using TParamArray = std::array<QString, MaxCallArguments>;

// One function-table entry, or one pending call while an expression is parsed.
struct TFunctions
{
    QString Name;               // as registered
    QChar ResultType;
    TParamArray Args;
    qint32 reserved = 0;        // handed to CallFunction as its reserved argument
    qint32 ArgIndex = 1;        // 1-based number of the next argument slot
};

// One step of a prepared expression (an expression step with postfix tokens, or a call step with a frame).
struct TPrep
{
    qint32 group = 0;           // id of the expression: index of its first step
    qint32 argSlot = -1;        // argument step: the 1-based argument number of the call it feeds
    qint32 callStep = -1;       // argument step: index of the call step that receives its value
    bool isCall = false;
    TFunctions call;            // call step: its frame
    QStringList tokens;         // expression step: postfix tokens; "v" tokens hold a variable index as text
    QString types;              // type letter of each token
    QString kinds;              // per token: "c" literal, "v" variable, "o" operator, "u" anything else
    // What a run needs of each token, worked out when the step is made: the operator of an "o" token, the
    // variable index of a "v" token, the call step whose value replaces an "_xcall" placeholder, the value of a
    // numeric literal.
    struct TRunToken
    {
        char16_t kind = u'u';
        char16_t op = 0;
        qint32 ref = -1;
        bool isNumber = false;
        EvalNumbers::Decimal number;
    };
    std::vector<TRunToken> run;
    QString error;              // a step that stands for a failed preparation raises this when run
    qint32 boundVars = 0;       // first step of a group: the number of variables when its names were last bound
    qint32 groupSize = 0;       // first step of a group: the number of its steps
    // The type letter that a plain evaluation holds when it reaches this step (the tokens' and the calls' types so
    // far): the type of an expression step without operators, and of a call step that fails.
    QChar preType;
    bool lateBound = false;     // a name of the step became a variable after preparing
    bool isEval = false;        // call step of "Eval" (any case)
    qint32 argCount = 0;        // call step: the argument slots its argument steps fill

    // A group of one expression step whose operators are all numeric or date operators on variables and numbers
    // runs as typed operations on exact decimals and day numbers (first step of a group; made at the first run).
    struct TFastOp
    {
        // NumericOpVariable and NumericOpNumber: a NumericOp whose right operand, the variable var or the number,
        // is taken by the operator itself instead of being pushed just before it.
        enum Code : quint8 { Number, Variable, DateVariable, NumericOp, DateOp, NumericOpVariable, NumericOpNumber } code;
        char16_t op = 0;
        qint32 var = -1;
        EvalNumbers::Decimal number;
    };
    std::vector<TFastOp> fast;
    qint8 fastState = 0;        // 0 not made yet, 1 made, 2 not possible
};

// The value of the last evaluation. A number keeps its value and writes its text only when the text is read.
class TEvalResult
{
public:
    TEvalResult &operator=(const QString &text)
    {
        m_text = text;
        m_textValid = true;
        m_isNumber = false;
        return *this;
    }
    void SetNumber(const EvalNumbers::Decimal &number)
    {
        m_number = number;
        m_textValid = false;
        m_isNumber = true;
    }
    // The number when the value was set as one (its text reads back as it), else null.
    const EvalNumbers::Decimal *Number() const { return m_isNumber ? &m_number : nullptr; }
    const QString &toString() const
    {
        if (!m_textValid) {
            m_text = EvalNumbers::DecimalText(m_number);
            m_textValid = true;
        }
        return m_text;
    }

private:
    mutable QString m_text;
    mutable bool m_textValid = true;
    bool m_isNumber = false;
    EvalNumbers::Decimal m_number;
};

// The host hooks (expr/EvalHooks.h) are public fields of the evaluator.
class TEVAL : public TEvalHooks
{
public:
    // The runtime evaluator, or the designer's reduced one: same token rules, priorities and operators, but no
    // preparing, no trace lines, no script list, the designer's functions only, every brace dropped from
    // literals, and "null" instead of "~e~" as the empty-value marker.
    enum class TVariant { Runtime, Designer };

    using TTraceHook = std::function<void(const QString &line)>;
    using TScriptProgressHook = std::function<void(const QString &text)>;

    struct TVariable
    {
        QString name;           // lower case
        QString value;
        QChar type;
        QChar setFlag;          // "T" given, "F" a numeric variable registered without a value
    };

    explicit TEVAL(TVariant variant = TVariant::Runtime);
    virtual ~TEVAL();
    TEVAL(const TEVAL &) = delete;
    TEVAL &operator=(const TEVAL &) = delete;

    // True with the value in Result; false when the evaluation failed (the reason is in LastError). Never throws.
    bool Evaluate(const QString &Expression);

    QString GetVariable(const QString &Name);
    int RegisterVariable(const QString &Name, QChar TypeLetter, const QString &Value);
    void SetVariableAt(int Index, QChar TypeLetter, const QString &Value);
    // Sets the variable at the index exactly as RegisterVariable sets a registered one: the value cleaned by the
    // letter ("0" and the set flag "F" for an empty number, else the flag "T"), its cached number dropped, its
    // type kept. For callers that keep the index of a variable they set often. An index out of range is ignored.
    void AssignVariableAt(int Index, QChar TypeLetter, const QString &Value);
    // AssignVariableAt(Index, "n", DecimalText(Value)), with the text written only when the variable is first
    // read, into the variable's own buffer when that is not shared and has room: for totals set on every row
    // and mostly read only at a break.
    void AssignNumberAt(int Index, const EvalNumbers::Decimal &Value);
    // AssignVariableAt(Index, "n", Text) for a text written from Value, so that it reads as Value: the number is
    // kept with the text and reading the variable parses nothing.
    void AssignNumberTextAt(int Index, const QString &Text, const EvalNumbers::Decimal &Value);
    // AssignNumberTextAt(Index, text, Value) for the text of Value (its general text, or with Decimals >= 0 its
    // text with exactly that many decimals), which the caller knows to read as Value: the number is kept and its
    // text written only when the variable's text is first read. With Decimals, Value is exact and of no greater
    // scale.
    void AssignExactNumberAt(int Index, const EvalNumbers::Decimal &Value, int Decimals = -1);
    // Index of the variable (case-insensitive), or -1.
    int VariableIndex(QStringView Name) const;
    const TVariable &VariableAt(int Index) const
    {
        WritePendingText(Index);
        return m_vars[size_t(Index)];
    }
    int VariableCount() const { return int(m_vars.size()); }

    void RegisterFunction(const QString &Name, QChar TypeLetter);
    // The registered functions, in the order of registration.
    int FunctionCount() const { return int(m_functions.size()); }
    const TFunctions &FunctionAt(int Index) const { return m_functions[size_t(Index)]; }
    // Runs a function on its argument texts. The base class runs the built-ins; an unknown name answers empty.
    virtual QString CallFunction(const QString &Name, const TParamArray &Args, int Reserved);
    // Asked for every completed token outside a literal: when it names a variable, puts the variable's value (or,
    // while preparing, its index) and type into the token list and answers true.
    virtual bool LookupVariable(const QString &Token);

    void SetTraceHook(TTraceHook Hook);

    // Compiles an expression and answers its id (the index of its first step); -1 in the designer's variant.
    int Prepare(const QString &Expression);
    // Runs a prepared expression with the current variable values. -1 answers false. An error inside the run
    // (a value that does not convert, an error of a function) is thrown as Exception.
    bool RunPrepared(int Id);
    // Runs the script lines from StartLine (0-based) to the end of the block: up to the next line starting "{".
    void RunScript(int StartLine);

    // For functions: "Eval" asks that the running evaluation evaluate its final value once more.
    void RequestReevaluation();
    TVariant Variant() const { return m_variant; }
    // The text that stands for an empty value inside an expression: "~e~", or "null" in the designer's variant.
    const QString &EmptyMarker() const { return *m_marker; }

    // The text with every character other than "-", "." and "0" to "9" removed.
    static QString KeepNumericChars(const QString &Text);
    // The text filled to the width with the fill character before it (PadLeft) or after it (PadRight); the
    // character of code 0 fills with blanks. A text as long as the width or longer is returned unchanged.
    static QString PadLeft(const QString &Text, int Width, QChar Fill);
    static QString PadRight(const QString &Text, int Width, QChar Fill);

    TEvalResult Result;                 // value of the last successful evaluation
    QChar LastType = u'v';              // type letter of the last typed thing the last evaluation handled
    QString LastVarType;                // type letter of the variable that the last GetVariable found, or empty
    QString LastError;                  // message of the last failed evaluation
    const QStringList *Script = nullptr;        // owned by the caller
    // Restricted mode, for expressions a user types: a call of a function that reaches outside the evaluation
    // throws ERestrictedFunction instead of running.
    bool Restricted = false;
    TScriptProgressHook OnScriptProgress;
    // When set, RunScript stops at the first line whose evaluation fails and throws its error with the line's
    // number (from 1) in the script; otherwise such a line assigns nothing and the block goes on.
    bool StopScriptOnError = false;

protected:
    // The pass being tokenised, for overrides of LookupVariable: its trimmed text (which an override may
    // change), the 0-based position of the character that completed the token (the scan goes on from there),
    // and the token being completed.
    QString &ParseText();
    int ScanPosition() const;
    void SetScanPosition(int Position);
    void SetCurrentToken(const QString &Text, QChar Type);
    // "n" normal, "p" preparing, "e" running a prepared expression.
    QChar Mode() const;
    // For a subclass's own trace lines: sends the line to the trace hook while the trace is on.
    void TraceLine(const QString &Line) const;

private:
    struct Pass;
    struct BuiltinCache
    {
        QString name;
        const struct TBuiltinFunction *function = nullptr;
    };
    struct Cell;
    using NameIndex = std::unordered_map<QString, int, CaseFoldHash, CaseFoldEqual>;

    struct VariableCache
    {
        EvalNumbers::Decimal number;
        qint64 day = 0;
        qint8 dayState = 0;     // 0 not read yet, 1 a date, 2 no date
        qint8 state = 0;        // 0 not read yet, 1 number, 2 no number
        qint8 empty = 0;        // 1 when the value is empty after trimming
        qint8 pending = 0;      // 1 when the value is the text of pendingNumber, not written yet
        qint8 pendingDecimals = -1; // the decimals of that text; -1 for the general text
        quint8 textSlot = 0;    // 1 + the slot of m_textNumbers the number read from the value goes to; 0 none
        EvalNumbers::Decimal pendingNumber;
    };
    // A number read from a clean text that SetVariableAt gave a variable, kept by its text: a column's texts
    // repeat over the rows, and each is read once while it keeps its slot (one of the two of its hash's set).
    struct TextNumber
    {
        QString text;
        EvalNumbers::Decimal number;
        qint8 state = 0;        // as VariableCache::state; 0 an empty slot
        qint8 empty = 0;
        qint8 older = 0;        // in a set's first slot: the slot of the set used less lately
    };
    static constexpr int TextNumberSlots = 128;
    // The set (of two slots) of a text that IsCleanNumber takes; -1 for any other.
    static int CleanTextSlot(QStringView text);
    // a == b, without a call for the short texts of numbers.
    static bool SameText(const QString &a, const QString &b)
    {
        const qsizetype n = a.size();
        if (n != b.size())
            return false;
        const QChar *x = a.constData(), *y = b.constData();
        if (x == y)
            return true;
        for (qsizetype i = 0; i < n; ++i)
            if (x[i] != y[i])
                return false;
        return true;
    }
    // Writes the text of a number that AssignNumberAt or AssignExactNumberAt left pending.
    void WritePendingText(int index) const
    {
        if (m_varCache[size_t(index)].pending) [[unlikely]]
            WritePending(index);
    }
    void WritePending(int index) const;
    // A number whose text is written when first read; Exact: the number is kept for reading too.
    void AssignPendingNumber(int Index, const EvalNumbers::Decimal &Value, int Decimals, bool Exact);

    // Parse passes are pooled by nesting depth, so repeated evaluations reuse their lists.
    Pass &BeginPass(QChar mode);
    void EndPass();
    Pass &CurrentPass() const;

    bool Tracing(const Pass &pass) const;

    void RunPass(Pass &pass);
    void Tokenise(Pass &pass);
    void CompleteToken(Pass &pass);
    void OpenCall(Pass &pass, const QString &name);
    void ReduceCalls(Pass &pass);
    void CloseCall(Pass &pass, TFunctions &frame, int firstStep, QString &text, QChar &type);
    void ToPostfix(Pass &pass, std::vector<QString> &tokens, std::vector<QChar> &types);
    QString EvaluatePostfix(Pass &pass, const std::vector<QString> &tokens, const std::vector<QChar> &types);
    void AppendExpressionStep(Pass &pass, const std::vector<QString> &tokens, const std::vector<QChar> &types);

    void ApplyOperator(char16_t op, Cell &left, Cell &right, QChar opType, QChar &lastType) const;
    void ApplyFromStack(char16_t op, std::vector<Cell> &operands, Cell &right, QChar opType, QChar &lastType) const;
    void BindLateVariables(int id);
    QString RunSteps(int id, QChar &lastType, EvalNumbers::Decimal *&number);
    const VariableCache &NumberOfVariable(int index);
    // The number of the variable's value read into its cache (and into its text's slot).
    [[gnu::noinline]] void ReadNumberOfVariable(int index);
    const VariableCache &DayOfVariable(int index);
    // The typed run of a group; false when it cannot answer (a value that is no clean number or date), and the
    // general run then answers.
    bool MakeFastSteps(TPrep &head);
    bool RunFastSteps(const TPrep &head);

    TVariant m_variant;
    const QString *m_marker;
    // Mutable for the texts of pending numbers, which are written when first read.
    mutable std::vector<TVariable> m_vars;
    mutable std::vector<VariableCache> m_varCache;
    std::vector<TextNumber> m_textNumbers;      // TextNumberSlots once the first clean text is set
    NameIndex m_varIndex;
    std::vector<TFunctions> m_functions;
    NameIndex m_functionIndex;
    std::vector<std::unique_ptr<TPrep>> m_steps;     // a step keeps its address while later ones are added
    TTraceHook m_trace;

    // An entry of the typed run's stack; a date variable's entry holds its day number and its index, for "=" and
    // "#", which compare the texts.
    struct FastEntry
    {
        EvalNumbers::Decimal number;
        qint32 var;
    };
    std::vector<FastEntry> m_fastStack;
    // The built-ins last looked up by name, so that a prepared call step finds its function without hashing.
    std::array<BuiltinCache, 4> m_builtinCache;
    int m_builtinNext = 0;

    std::vector<std::unique_ptr<Pass>> m_passes;
    int m_depth = 0;
};
