#include "expr/UParse.h"

#include "expr/BuiltinFunctions.h"
#include "expr/EvalNumbers.h"
#include "expr/PredefinedVariables.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t CallMarker = 1;     // a function name whose call is pending
constexpr char16_t CallEnd = 2;        // the ")" that closes a function call

const QString CallMarkerText = QString(QChar(CallMarker));
const QString CallEndText = QString(QChar(CallEnd));
const QString OpenParenText = QStringLiteral("(");
const QString CloseParenText = QStringLiteral(")");
const QString TrueText = QStringLiteral("1");
const QString FalseText = QStringLiteral("0");
const QString RuntimeEmptyMarker = QStringLiteral("~e~");
const QString DesignerEmptyMarker = QStringLiteral("null");
const QString EmptyDateMask = QStringLiteral("  /  /    ");
const QString ParserError = QStringLiteral("Invalid expression");
const QString PostfixError = QStringLiteral("Invalid Expression");
const QString EvalDepthError = QStringLiteral("Expression nested too deeply in Eval");
constexpr int MaxEvalDepth = 100;

bool IsOperatorChar(char16_t c)
{
    switch (c) {
    case u'#': case u'$': case u'&': case u'*': case u'+': case u'-': case u'/': case u'<': case u'=': case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

bool IsDelimiter(char16_t c)
{
    return c == u' ' || c == u'(' || c == u')' || c == u',';
}

// The one-character token of an operator or delimiter, shared so that tokens cost no allocation.
const QString &CharToken(char16_t c)
{
    static const auto table = [] {
        std::array<QString, 128> t;
        for (char16_t ch = 0; ch < 128; ++ch)
            t[ch] = QString(QChar(ch));
        return t;
    }();
    return table[c & 127];
}

// The operator a text stands for, or 0: a token (or bound value) of exactly one operator character.
char16_t OperatorOf(const QString &text)
{
    return text.size() == 1 && IsOperatorChar(text.front().unicode()) ? text.front().unicode() : 0;
}

int IncomingPriority(const QString &token)
{
    if (token.size() != 1)
        return 11;
    switch (token.front().unicode()) {
    case u')': return 0;
    case u'|': return 1;
    case u'&': return 3;
    case u'+': case u'-': return 5;
    case u'*': case u'/': return 7;
    case u'>': case u'<': case u'=': case u'#': case u'$': return 10;
    case u'(': return 13;
    default: return 11;
    }
}

int InStackPriority(const QString &token)
{
    if (token.size() != 1)
        return 12;
    switch (token.front().unicode()) {
    case u'|': return 2;
    case u'&': return 4;
    case u'+': case u'-': return 6;
    case u'*': case u'/': return 8;
    case u'>': case u'<': case u'=': case u'#': case u'$': return 9;
    case u'(': return 0;
    default: return 12;
    }
}

bool IsBlank(QStringView text)
{
    for (QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

bool IsCleanNumber(QStringView value)
{
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'-' || u == u'.'))
            return false;
    }
    return true;
}

// A numeric value keeps only "-", "." and digits, after its group separators are removed; a value that is clean
// already is kept as it is, without a copy.
QString CleanNumber(const QString &value)
{
    if (IsCleanNumber(value))
        return value;
    // A number in exponent form keeps its exponent (1e20 is no 120).
    const QString stripped = StripSeparators(value).trimmed();
    double x = 0;
    if (stripped.contains(u'e', Qt::CaseInsensitive) && EvalNumbers::ReadOperand(stripped, x))
        return EvalNumbers::GeneralText(x);
    return TEVAL::KeepNumericChars(StripSeparators(value));
}

// Gives the text to the string unless it holds that very text (same data) already.
void AssignText(QString &target, const QString &text)
{
    if (!(target.isSharedWith(text) && target.constData() == text.constData() && target.size() == text.size()))
        target = text;
}

QChar FoldType(QChar letter)
{
    return letter.unicode() < u'a' ? QChar(char16_t(letter.unicode() + 32)) : letter;
}

qint64 DayNumber(const QString &text)
{
    static const QDate base(1899, 12, 30);
    return base.daysTo(TextToDate(text));
}

[[noreturn]] void NotANumber(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

} // namespace

// One operand of the postfix evaluation. Texts that outlive the evaluation of one postfix list (its tokens, the
// variables' values) are borrowed, not copied. A numeric result is kept as a number and writes its text only when
// something reads it as text.
struct TEVAL::Cell
{
    enum class Kind : quint8 { Text, Number };

    const QString *ref = nullptr;       // borrowed text; nullptr when the text is `own`
    QString own;
    EvalNumbers::Decimal num;
    Kind kind = Kind::Text;
    bool numKnown = false;              // a text whose value as a number is already in num

    const QString &Text()
    {
        if (kind == Kind::Number) {
            own = EvalNumbers::DecimalText(num);
            ref = nullptr;
            numKnown = true;
            kind = Kind::Text;
        }
        return ref ? *ref : own;
    }
    // The operand read as a number ("~e~", empty and null read as 0); false when its text is no number.
    bool Number(const QString &marker, EvalNumbers::Decimal &value)
    {
        if (kind == Kind::Number || numKnown) {
            value = num;
            return true;
        }
        const QString &t = Text();
        if (t == marker) {
            value = {};
            return true;
        }
        return EvalNumbers::ReadDecimal(t, value);
    }
    void Borrow(const QString &t)
    {
        ref = &t;
        kind = Kind::Text;
        numKnown = false;
    }
    void BorrowNumber(const QString &t, const EvalNumbers::Decimal &value)
    {
        Borrow(t);
        num = value;
        numKnown = true;
    }
    void SetText(QString t)
    {
        own = std::move(t);
        ref = nullptr;
        kind = Kind::Text;
        numKnown = false;
    }
    void SetNumber(const EvalNumbers::Decimal &x)
    {
        num = x;
        kind = Kind::Number;
        numKnown = false;
    }
    void SetTruth(bool b)
    {
        BorrowNumber(b ? TrueText : FalseText, EvalNumbers::Decimal::Whole(b ? 1 : 0));
    }
    void Clear()
    {
        own = QString();
        ref = nullptr;
        kind = Kind::Text;
        numKnown = false;
    }
};

// The parse state of one Evaluate or RunPrepared call.
struct TEVAL::Pass
{
    QChar mode = u'n';
    bool quiet = false;
    bool reevaluate = false;
    QChar lastType = u'v';
    int prepId = -1;                        // preparing: id of the expression

    // Tokenising
    QString text;
    int scanPos = 0;
    int braceDepth = 0;
    bool literalClosed = false;
    bool prefixed = false;                  // preparing: the token carries the literal prefix
    QString current;                        // characters of the token being built
    bool currentSet = false;                // LookupVariable gave the token its text
    QString currentText;
    QChar currentType = u'v';
    std::string parens;                     // "(" and "F" (an open function call)
    std::vector<TFunctions> frames;         // pending calls, left to right

    std::vector<QString> tokens;
    std::vector<QChar> types;
    std::vector<QString> reduced;
    std::vector<QChar> reducedTypes;
    std::vector<QString> args;
    std::vector<QChar> argTypes;
    std::vector<QString> post;
    std::vector<QChar> postTypes;
    std::vector<int> stack;                 // conversion stack: token indexes, -1 the opening "("
    std::vector<Cell> operands;

    // Running prepared steps: values of call steps and arguments of calls, by step offset in the group
    std::vector<QString> callValues;
    std::vector<TParamArray> callArgs;

    void Start(const QString &expression)
    {
        text = expression.trimmed();
        scanPos = 0;
        braceDepth = 0;
        literalClosed = false;
        current.truncate(0);
        currentSet = false;
        parens.clear();
        frames.clear();
        prefixed = false;
        tokens.clear();
        types.clear();
        lastType = u'v';
    }
};

TEVAL::TEVAL(TVariant variant)
    : m_variant(variant)
    , m_marker(variant == TVariant::Designer ? &DesignerEmptyMarker : &RuntimeEmptyMarker)
{
    m_vars.reserve(500);
    m_varCache.reserve(500);
    m_functions.reserve(500);
    if (variant == TVariant::Runtime)
        RegisterPredefinedVariables(*this);
    for (const TBuiltinFunction &f : BuiltinFunctions()) {
        if (variant == TVariant::Runtime || f.InDesigner)
            RegisterFunction(f.Name.toString(), QChar(f.ResultType));
    }
}

TEVAL::~TEVAL() = default;

// ---------------------------------------------------------------------------------------------------------------
// Passes and trace

TEVAL::Pass &TEVAL::BeginPass(QChar mode)
{
    // An evaluation and all it evaluates in turn read the clock once.
    if (m_depth == 0)
        Clock::BeginRun();
    if (m_depth == int(m_passes.size())) {
        m_passes.push_back(std::make_unique<Pass>());
        Pass &fresh = *m_passes.back();
        fresh.tokens.reserve(300);
        fresh.types.reserve(300);
        fresh.post.reserve(300);
        fresh.postTypes.reserve(300);
        fresh.args.reserve(20);
        fresh.argTypes.reserve(20);
        fresh.stack.reserve(100);
        fresh.operands.reserve(100);
    }
    Pass &pass = *m_passes[size_t(m_depth++)];
    pass.mode = mode;
    pass.quiet = mode == u'p';
    pass.reevaluate = false;
    pass.lastType = u'v';
    pass.prepId = -1;
    return pass;
}

void TEVAL::EndPass()
{
    Pass &pass = *m_passes[size_t(m_depth - 1)];
    pass.frames.clear();
    pass.operands.clear();
    if (--m_depth == 0)
        Clock::EndRun();
}

TEVAL::Pass &TEVAL::CurrentPass() const
{
    return *m_passes[size_t(m_depth - 1)];
}

bool TEVAL::Tracing(const Pass &pass) const
{
    return m_variant == TVariant::Runtime && !pass.quiet && m_trace && TraceOn();
}

void TEVAL::SetTraceHook(TTraceHook Hook)
{
    m_trace = std::move(Hook);
}

void TEVAL::TraceLine(const QString &Line) const
{
    if (m_variant == TVariant::Runtime && m_trace && TraceOn())
        m_trace(Line);
}

QChar TEVAL::Mode() const
{
    return m_depth > 0 ? CurrentPass().mode : QChar(u'n');
}

void TEVAL::RequestReevaluation()
{
    if (m_depth > 0)
        CurrentPass().reevaluate = true;
}

QString &TEVAL::ParseText()
{
    return CurrentPass().text;
}

int TEVAL::ScanPosition() const
{
    return CurrentPass().scanPos;
}

void TEVAL::SetScanPosition(int Position)
{
    CurrentPass().scanPos = Position;
}

void TEVAL::SetCurrentToken(const QString &Text, QChar Type)
{
    Pass &pass = CurrentPass();
    pass.currentSet = true;
    pass.currentText = Text;
    pass.currentType = Type;
}

// ---------------------------------------------------------------------------------------------------------------
// Variables and functions

QString TEVAL::KeepNumericChars(const QString &Text)
{
    QString kept;
    kept.reserve(Text.size());
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || u == u'-' || u == u'.')
            kept.append(c);
    }
    return kept;
}

QString TEVAL::PadLeft(const QString &Text, int Width, QChar Fill)
{
    return ::PadLeft(Text, Width, Fill.unicode() == 0 ? QChar(u' ') : Fill);
}

QString TEVAL::PadRight(const QString &Text, int Width, QChar Fill)
{
    return ::PadRight(Text, Width, Fill.unicode() == 0 ? QChar(u' ') : Fill);
}

int TEVAL::VariableIndex(QStringView Name) const
{
    const auto found = m_varIndex.find(Name);
    return found == m_varIndex.end() ? -1 : found->second;
}

int TEVAL::RegisterVariable(const QString &Name, QChar TypeLetter, const QString &Value)
{
    if (Name.isEmpty())
        return 0;
    const int index = VariableIndex(Name);
    if (index >= 0) {
        AssignVariableAt(index, TypeLetter, Value);
        return index;
    }
    const QChar type = FoldType(TypeLetter);
    const bool unset = type == u'n' && Value.isEmpty();
    const QString value = type != u'n' ? Value : unset ? QStringLiteral("0") : CleanNumber(Value);
    const QString lower = Name.toLower();
    m_vars.push_back({lower, value, type, unset ? u'F' : u'T'});
    m_varCache.emplace_back();
    const int added = int(m_vars.size()) - 1;
    m_varIndex.emplace(lower, added);
    return added;
}

void TEVAL::AssignVariableAt(int Index, QChar TypeLetter, const QString &Value)
{
    if (Index < 0 || Index >= int(m_vars.size()))
        return;
    TVariable &var = m_vars[size_t(Index)];
    const QChar type = FoldType(TypeLetter);
    if (type != u'n' || (!Value.isEmpty() && IsCleanNumber(Value))) {
        // The very text the variable holds given again (a row's value set once more before a total): what was
        // read from it still holds.
        if (var.setFlag == u'T' && !m_varCache[size_t(Index)].pending && var.value.constData() == Value.constData()
            && var.value.size() == Value.size())
            return;
        AssignText(var.value, Value);
        var.setFlag = u'T';
    } else if (Value.isEmpty()) {
        var.value = QStringLiteral("0");
        var.setFlag = u'F';
    } else {
        var.value = CleanNumber(Value);
        var.setFlag = u'T';
    }
    m_varCache[size_t(Index)] = {};
}

void TEVAL::AssignNumberAt(int Index, const EvalNumbers::Decimal &Value)
{
    AssignPendingNumber(Index, Value, -1, false);
}

void TEVAL::AssignExactNumberAt(int Index, const EvalNumbers::Decimal &Value, int Decimals)
{
    AssignPendingNumber(Index, Value, Decimals, true);
}

void TEVAL::AssignPendingNumber(int Index, const EvalNumbers::Decimal &Value, int Decimals, bool Exact)
{
    if (Index < 0 || Index >= int(m_vars.size()))
        return;
    m_vars[size_t(Index)].setFlag = u'T';
    VariableCache &cache = m_varCache[size_t(Index)];
    cache = {};
    if (Exact) {
        // The caller knows the text to read as Value: the number is read without the text.
        cache.state = 1;
        cache.number = Value;
        cache.pendingDecimals = qint8(Value.exact && Decimals >= Value.scale && Decimals <= 18 ? Decimals : -1);
    }
    cache.pending = 1;
    cache.pendingNumber = Value;
}

void TEVAL::AssignNumberTextAt(int Index, const QString &Text, const EvalNumbers::Decimal &Value)
{
    if (Index < 0 || Index >= int(m_vars.size()))
        return;
    // A text that would be cleaned is assigned as any other.
    if (Text.isEmpty() || !IsCleanNumber(Text)) {
        AssignVariableAt(Index, u'n', Text);
        return;
    }
    TVariable &var = m_vars[size_t(Index)];
    AssignText(var.value, Text);
    var.setFlag = u'T';
    VariableCache &cache = m_varCache[size_t(Index)];
    cache = {};
    cache.state = 1;
    cache.number = Value;
}

void TEVAL::WritePending(int index) const
{
    VariableCache &cache = m_varCache[size_t(index)];
    cache.pending = 0;
    TVariable &var = m_vars[size_t(index)];
    char text[48];
    const int length = cache.pendingDecimals >= 0 ? EvalNumbers::WriteFixed(cache.pendingNumber, cache.pendingDecimals, text)
                                                  : EvalNumbers::WriteDecimal(cache.pendingNumber, text);
    const bool clean = length > 0 && std::all_of(text, text + length, [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
    if (!clean) {
        var.value = CleanNumber(QString::fromLatin1(text, length));
        return;
    }
    // A value shared with another text, or without room, is replaced; else it is overwritten in place.
    if (var.value.isDetached() && var.value.capacity() >= length) {
        var.value.resize(length);
        QChar *out = var.value.data();
        for (int i = 0; i < length; ++i)
            out[i] = QLatin1Char(text[i]);
    } else {
        var.value = QString::fromLatin1(text, length);
    }
}

void TEVAL::SetVariableAt(int Index, QChar TypeLetter, const QString &Value)
{
    if (Index < 0 || Index >= int(m_vars.size()))
        return;
    TVariable &var = m_vars[size_t(Index)];
    const QChar type = FoldType(TypeLetter);
    if (type == u'n' && Value.isEmpty()) {
        var.value = QStringLiteral("0");
        var.setFlag = u'F';
    } else if (const int set = type == u'n' ? CleanTextSlot(Value) : -1; set >= 0) {
        VariableCache &cache = m_varCache[size_t(Index)];
        // The same text again, as a column's value often is on the next row: the number read from it stays.
        if (!cache.pending && SameText(var.value, Value))
            return;
        var.value = Value;
        cache = {};
        // A text read before gives its number without being read again; else the number read from it is kept,
        // in the way of its set used less lately.
        if (m_textNumbers.empty())
            m_textNumbers.resize(TextNumberSlots);
        TextNumber *ways = &m_textNumbers[size_t(set) * 2];
        for (int way = 0; way < 2; ++way) {
            const TextNumber &known = ways[way];
            if (known.state != 0 && SameText(known.text, Value)) {
                cache.state = known.state;
                cache.empty = known.empty;
                cache.number = known.number;
                ways[0].older = qint8(1 - way);
                return;
            }
        }
        const int way = ways[0].state == 0 ? 0 : ways[1].state == 0 ? 1 : ways[0].older;
        ways[0].older = qint8(1 - way);
        cache.textSlot = quint8(set * 2 + way + 1);
        return;
    } else if (type == u'n') {
        QString clean = CleanNumber(Value);
        if (!m_varCache[size_t(Index)].pending && var.value == clean)
            return;
        var.value = std::move(clean);
    } else {
        var.value = Value;
    }
    m_varCache[size_t(Index)] = {};
}

QString TEVAL::GetVariable(const QString &Name)
{
    const int index = VariableIndex(Name);
    if (index < 0) {
        LastVarType.clear();
        return {};
    }
    LastVarType = QString(m_vars[size_t(index)].type);
    WritePendingText(index);
    return m_vars[size_t(index)].value;
}

inline const TEVAL::VariableCache &TEVAL::NumberOfVariable(int index)
{
    VariableCache &cache = m_varCache[size_t(index)];
    if (cache.state == 0) [[unlikely]]
        ReadNumberOfVariable(index);
    return cache;
}

void TEVAL::ReadNumberOfVariable(int index)
{
    VariableCache &cache = m_varCache[size_t(index)];
    WritePendingText(index);
    const QString &value = m_vars[size_t(index)].value;
    cache.empty = IsBlank(value) ? 1 : 0;
    cache.state = EvalNumbers::ReadDecimal(value, cache.number) ? 1 : 2;
    if (cache.textSlot) {
        TextNumber &known = m_textNumbers[size_t(cache.textSlot - 1)];
        known.text = value;
        known.number = cache.number;
        known.state = cache.state;
        known.empty = cache.empty;
    }
}

int TEVAL::CleanTextSlot(QStringView text)
{
    // One pass: the test of IsCleanNumber and the hash.
    quint32 h = quint32(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'-' || u == u'.'))
            return -1;
        h = h * 31 + u;
    }
    return int((h ^ (h >> 7)) % (TextNumberSlots / 2));
}

const TEVAL::VariableCache &TEVAL::DayOfVariable(int index)
{
    VariableCache &cache = m_varCache[size_t(index)];
    if (cache.dayState == 0) {
        WritePendingText(index);
        const QString &value = m_vars[size_t(index)].value;
        const bool empty = IsBlank(value) || IsNullText(value) || value == EmptyDateMask;
        try {
            cache.day = DayNumber(empty ? EmptyDateText : value);
            cache.dayState = 1;
        } catch (const EConvertError &) {
            cache.dayState = 2;
        }
    }
    return cache;
}

void TEVAL::RegisterFunction(const QString &Name, QChar TypeLetter)
{
    TFunctions entry;
    entry.Name = Name;
    entry.ResultType = TypeLetter;
    m_functions.push_back(entry);
    m_functionIndex.emplace(Name, int(m_functions.size()) - 1);     // the first entry of a name wins
}

QString TEVAL::CallFunction(const QString &Name, const TParamArray &Args, int)
{
    const TBuiltinFunction *builtin = nullptr;
    bool cached = false;
    for (const BuiltinCache &entry : m_builtinCache)
        if (!entry.name.isNull() && entry.name.size() == Name.size()
            && (entry.name.constData() == Name.constData() || entry.name == Name)) {
            builtin = entry.function;
            cached = true;
            break;
        }
    if (!cached) {
        builtin = FindBuiltinFunction(Name, m_variant);
        BuiltinCache &entry = m_builtinCache[size_t(m_builtinNext)];
        m_builtinNext = (m_builtinNext + 1) % int(m_builtinCache.size());
        entry.name = Name;
        entry.function = builtin;
    }
    if (!builtin)
        return {};
    if (Restricted && builtin->Reach == TFunctionReach::Outside)
        throw ERestrictedFunction(Name);
    // The arguments are copied only when one of them is the empty-value marker.
    const auto marked = std::find(Args.begin(), Args.end(), EmptyMarker());
    if (marked == Args.end())
        return builtin->Run(*this, Args);
    TParamArray args = Args;
    for (QString &arg : args)
        if (arg == EmptyMarker())
            arg.clear();
    return builtin->Run(*this, args);
}

bool TEVAL::LookupVariable(const QString &Token)
{
    const int index = VariableIndex(Token);
    if (index < 0)
        return false;
    Pass &pass = CurrentPass();
    WritePendingText(index);
    const TVariable &var = m_vars[size_t(index)];
    pass.lastType = var.type;
    if (pass.mode == u'p') {
        SetCurrentToken(QStringLiteral("_v_") + QString::number(index), var.type);
        return true;
    }
    SetCurrentToken(IsBlank(var.value) ? EmptyMarker() : var.value, var.type);
    if (Tracing(pass))
        m_trace(QStringLiteral("# 2#") + Token + QStringLiteral(" = ") + var.value);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Evaluate

bool TEVAL::Evaluate(const QString &Expression)
{
    Pass &pass = BeginPass(u'n');
    struct Guard
    {
        TEVAL *eval;
        ~Guard() { eval->EndPass(); }
    } guard{this};
    if (Tracing(pass)) {
        m_trace(QStringLiteral("#savelevel#"));
        m_trace(QStringLiteral("# 1#Evaluating ") + Expression);
    }
    QString expression = Expression;
    try {
        // An Eval whose value calls Eval again, directly or through nested evaluations, stops at a depth.
        if (m_depth > MaxEvalDepth)
            throw Exception(EvalDepthError);
        for (int rounds = 0;; ++rounds) {
            pass.Start(expression);
            RunPass(pass);
            if (!(pass.reevaluate && pass.mode == u'n'))
                break;
            if (rounds >= MaxEvalDepth)
                throw Exception(EvalDepthError);
            pass.reevaluate = false;
            expression = Result.toString();
        }
        pass.frames.clear();
        LastType = pass.lastType;
        if (Tracing(pass)) {
            m_trace(QStringLiteral("# 1#Result = ") + Result.toString());
            m_trace(QStringLiteral("#resetlevel#"));
        }
        return true;
    } catch (const Exception &e) {
        LastError = e.Message();
    } catch (const std::exception &e) {
        LastError = QString::fromUtf8(e.what());
    } catch (...) {
        LastError = QStringLiteral("Error while evaluating expression.");
    }
    pass.frames.clear();
    LastType = pass.lastType;
    if (Tracing(pass)) {
        m_trace(QStringLiteral("# 1#Error while evaluating expression."));
        m_trace(QStringLiteral("#resetlevel#"));
    }
    return false;
}

// One pass over the started text: tokenise, reduce the calls, convert to postfix and evaluate (or, while
// preparing, append the expression's last step).
void TEVAL::RunPass(Pass &pass)
{
    Tokenise(pass);
    ReduceCalls(pass);
    ToPostfix(pass, pass.tokens, pass.types);
    QString value;
    if (pass.mode == u'p')
        AppendExpressionStep(pass, pass.post, pass.postTypes);
    else
        value = EvaluatePostfix(pass, pass.post, pass.postTypes);
    if (value == EmptyMarker())
        value.clear();
    Result = value;
}

void TEVAL::Tokenise(Pass &pass)
{
    const bool designer = m_variant == TVariant::Designer;
    for (pass.scanPos = 0; pass.scanPos <= int(pass.text.size()); ++pass.scanPos) {
        const int length = int(pass.text.size());
        char16_t c = pass.scanPos < length ? pass.text[pass.scanPos].unicode() : u' ';
        if (c == u'{') {
            if (++pass.braceDepth > 1 && !designer)
                pass.current.append(QChar(c));
            continue;
        }
        if (c == u'}') {
            if (pass.braceDepth == 0)
                throw Exception(ParserError);
            if (--pass.braceDepth > 0) {
                if (!designer)
                    pass.current.append(QChar(c));
                continue;
            }
            pass.literalClosed = true;
            pass.lastType = u'c';
            if (pass.mode == u'p' && !pass.prefixed) {
                pass.current.prepend(QStringLiteral("_c_"));
                pass.prefixed = true;
            }
            continue;
        }
        if (pass.braceDepth > 0 || !(IsDelimiter(c) || IsOperatorChar(c))) {
            if (pass.scanPos < length)
                pass.current.append(QChar(c));
            continue;
        }

        CompleteToken(pass);
        // The scan goes on from the stored position, which an override of LookupVariable may have moved.
        if (pass.scanPos < 0)
            pass.scanPos = 0;
        c = pass.scanPos < int(pass.text.size()) ? pass.text[pass.scanPos].unicode() : u' ';
        if (!(IsDelimiter(c) || IsOperatorChar(c))) {
            --pass.scanPos;
            continue;
        }

        if (c == u'(') {
            if (pass.parens.empty() || pass.parens.back() != 'F') {
                pass.tokens.push_back(OpenParenText);
                pass.types.push_back(u'v');
            }
            pass.parens.push_back('(');
        } else if (c == u')') {
            if (!pass.parens.empty())
                pass.parens.pop_back();
            if (!pass.parens.empty() && pass.parens.back() == 'F') {
                pass.parens.pop_back();
                pass.tokens.push_back(CallEndText);
            } else {
                pass.tokens.push_back(CloseParenText);
            }
            pass.types.push_back(u'v');
        } else if (c != u' ') {
            pass.tokens.push_back(CharToken(c));
            pass.types.push_back(u'v');
        }
    }
    // A literal that is never closed takes the rest of the text.
    if (!pass.current.isEmpty()) {
        pass.tokens.push_back(QString(pass.current.constData(), pass.current.size()));
        pass.types.push_back(u'v');
        pass.current.truncate(0);
    }
}

void TEVAL::CompleteToken(Pass &pass)
{
    const bool prefixed = pass.prefixed;
    pass.prefixed = false;
    if (pass.literalClosed) {
        pass.literalClosed = false;
        // An empty literal contributes no token, also while preparing, where it holds the literal prefix only.
        if (!pass.current.isEmpty() && !(prefixed && pass.current.size() == 3)) {
            pass.tokens.push_back(QString(pass.current.constData(), pass.current.size()));
            pass.types.push_back(u'c');
        }
        pass.current.truncate(0);
        return;
    }
    if (pass.current.isEmpty())
        return;
    pass.currentSet = false;
    pass.currentType = u'n';
    if (LookupVariable(pass.current)) {
        pass.tokens.push_back(pass.currentSet ? pass.currentText
                                              : QString(pass.current.constData(), pass.current.size()));
        pass.types.push_back(pass.currentType);
        pass.currentText = QString();
    } else if (m_functionIndex.find(QStringView(pass.current)) != m_functionIndex.end()) {
        OpenCall(pass, pass.current);
    } else {
        pass.tokens.push_back(QString(pass.current.constData(), pass.current.size()));
        pass.types.push_back(u'n');
    }
    pass.currentSet = false;
    pass.current.truncate(0);
}

void TEVAL::OpenCall(Pass &pass, const QString &name)
{
    const TFunctions &entry = m_functions[size_t(m_functionIndex.find(QStringView(name))->second)];
    TFunctions frame;
    frame.Name = entry.Name;
    frame.ResultType = entry.ResultType;
    pass.frames.push_back(std::move(frame));
    pass.parens.push_back('F');
    pass.tokens.push_back(CallMarkerText);
    pass.types.push_back(u'v');
}

// Walks the tokens from the last to the first, so inner calls are reduced before the calls that hold them. The
// walk keeps the tokens already passed on a stack in reverse order: the tokens after a call marker are on its top.
void TEVAL::ReduceCalls(Pass &pass)
{
    std::vector<QString> &out = pass.reduced;
    std::vector<QChar> &outTypes = pass.reducedTypes;
    out.clear();
    outTypes.clear();
    for (size_t i = pass.tokens.size(); i-- > 0;) {
        QString &token = pass.tokens[i];
        if (token.isEmpty())
            continue;
        if (!(token.size() == 1 && token.front() == QChar(CallMarker) && pass.types[i] == u'v')) {
            out.push_back(std::move(token));
            outTypes.push_back(pass.types[i]);
            continue;
        }
        if (pass.frames.empty())
            throw Exception(ParserError);
        TFunctions &frame = pass.frames.back();
        const int firstStep = int(m_steps.size());
        pass.args.clear();
        pass.argTypes.clear();
        bool closed = false;
        while (!out.empty()) {
            QString t = std::move(out.back());
            const QChar type = outTypes.back();
            out.pop_back();
            outTypes.pop_back();
            const bool end = t.size() == 1 && t.front() == QChar(CallEnd) && type == u'v';
            const bool comma = t.size() == 1 && t.front() == u',' && type == u'v';
            if (end || comma) {
                if (frame.ArgIndex > MaxCallArguments)
                    throw Exception(QStringLiteral("Too many arguments in a call of %1").arg(frame.Name));
                ToPostfix(pass, pass.args, pass.argTypes);
                if (pass.mode == u'p') {
                    AppendExpressionStep(pass, pass.post, pass.postTypes);
                    m_steps.back()->argSlot = frame.ArgIndex;
                } else {
                    frame.Args[size_t(frame.ArgIndex - 1)] = EvaluatePostfix(pass, pass.post, pass.postTypes);
                }
                ++frame.ArgIndex;
                pass.args.clear();
                pass.argTypes.clear();
                if (end) {
                    closed = true;
                    break;
                }
                continue;
            }
            pass.args.push_back(std::move(t));
            pass.argTypes.push_back(type);
        }
        if (!closed)
            throw Exception(ParserError);     // a function name without its "(" ... ")"
        QString text;
        QChar type;
        CloseCall(pass, frame, firstStep, text, type);
        pass.frames.pop_back();
        out.push_back(std::move(text));
        outTypes.push_back(type);
    }
    pass.tokens.assign(std::make_move_iterator(out.rbegin()), std::make_move_iterator(out.rend()));
    pass.types.assign(outTypes.rbegin(), outTypes.rend());
    out.clear();
    outTypes.clear();
}

// firstStep: the number of steps when the call's marker was met; while preparing, the steps made since then are
// the call's argument steps.
void TEVAL::CloseCall(Pass &pass, TFunctions &frame, int firstStep, QString &text, QChar &type)
{
    type = frame.ResultType;
    if (pass.mode == u'p') {
        const int index = int(m_steps.size());
        auto step = std::make_unique<TPrep>();
        for (int s = firstStep; s < index; ++s) {
            TPrep &argument = *m_steps[size_t(s)];
            argument.callStep = index;
            if (argument.argSlot >= 1 && argument.argSlot <= MaxCallArguments)
                step->argCount = std::max(step->argCount, argument.argSlot);
        }
        step->group = pass.prepId;
        step->isCall = true;
        step->isEval = frame.Name.compare(u"eval", Qt::CaseInsensitive) == 0;
        step->call = frame;
        step->preType = pass.lastType;
        m_steps.push_back(std::move(step));
        text = QStringLiteral("_xcall") + QString::number(index);
        pass.lastType = type;
        return;
    }
    if (Tracing(pass))
        m_trace(QStringLiteral("# 2#Calling function ") + frame.Name);
    text = CallFunction(frame.Name, frame.Args, frame.reserved);
    if (Tracing(pass))
        m_trace(QStringLiteral("# 2#Result of ") + frame.Name + QStringLiteral(" = ") + text);
    pass.lastType = type;
}

// Infix to postfix with the incoming and in-stack priorities; the output goes to pass.post.
void TEVAL::ToPostfix(Pass &pass, std::vector<QString> &tokens, std::vector<QChar> &types)
{
    pass.post.clear();
    pass.postTypes.clear();
    std::vector<int> &stack = pass.stack;
    stack.clear();
    stack.push_back(-1);
    const auto tokenAt = [&](int index) -> const QString & {
        return index < 0 ? OpenParenText : tokens[size_t(index)];
    };
    const size_t count = tokens.size();
    for (size_t i = 0; i <= count; ++i) {
        const QString &token = i < count ? tokens[i] : CloseParenText;     // the closing ")" appended
        if (stack.empty()) {
            ShowMessage(PostfixError);
            throw Exception(PostfixError);
        }
        const int incoming = IncomingPriority(token);
        while (incoming < InStackPriority(tokenAt(stack.back()))) {
            const int top = stack.back();
            stack.pop_back();
            pass.post.push_back(tokenAt(top));
            pass.postTypes.push_back(top < 0 ? QChar(u'v') : types[size_t(top)]);
        }
        if (incoming == InStackPriority(tokenAt(stack.back())))
            stack.pop_back();
        else if (i < count)
            stack.push_back(int(i));
    }
}

QString TEVAL::EvaluatePostfix(Pass &pass, const std::vector<QString> &tokens, const std::vector<QChar> &types)
{
    std::vector<Cell> &operands = pass.operands;
    operands.clear();
    QChar opType = u's';
    Cell right;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (const char16_t op = OperatorOf(tokens[i])) {
            ApplyFromStack(op, operands, right, opType, pass.lastType);
            continue;
        }
        operands.emplace_back().Borrow(tokens[i]);
        if (types[i] != u'v')
            opType = types[i];
    }
    if (operands.size() != 1)
        return {};
    return operands.front().Text();
}

// Applies an operator to the two top entries of the stack (the right one empty when the stack holds fewer than
// two, the left one empty when it holds none) and leaves the result in their place.
void TEVAL::ApplyFromStack(char16_t op, std::vector<Cell> &operands, Cell &right, QChar opType, QChar &lastType) const
{
    if (operands.size() >= 2) {
        right = std::move(operands.back());
        operands.pop_back();
    } else {
        right.Clear();
    }
    if (operands.empty())
        operands.emplace_back();
    ApplyOperator(op, operands.back(), right, opType, lastType);
}

// The result replaces the left operand.
void TEVAL::ApplyOperator(char16_t op, Cell &left, Cell &right, QChar opType, QChar &lastType) const
{
    lastType = opType;
    const QString &marker = EmptyMarker();
    const char16_t type = opType == u's' ? u'c' : opType.unicode();

    if (type == u'n') {
        if (op == u'&' || op == u'|') {
            const bool a = left.Text().trimmed() == TrueText;
            const bool b = right.Text().trimmed() == TrueText;
            left.SetTruth(op == u'&' ? a && b : a || b);
            return;
        }
        if (op == u'$') {
            left.Clear();       // no meaning on numbers
            return;
        }
        EvalNumbers::Decimal a;
        EvalNumbers::Decimal b;
        if (!left.Number(marker, a))
            NotANumber(left.Text());
        if (!right.Number(marker, b))
            NotANumber(right.Text());
        switch (op) {
        case u'+': left.SetNumber(EvalNumbers::Add(a, b)); return;
        case u'-': left.SetNumber(EvalNumbers::Subtract(a, b)); return;
        case u'*': left.SetNumber(EvalNumbers::Multiply(a, b)); return;
        case u'/': left.SetNumber(EvalNumbers::Divide(a, b)); return;
        case u'>': left.SetTruth(EvalNumbers::Compare(a, b) > 0); return;
        case u'<': left.SetTruth(EvalNumbers::Compare(a, b) < 0); return;
        case u'=': left.SetTruth(EvalNumbers::Compare(a, b) == 0); return;
        case u'#': left.SetTruth(EvalNumbers::Compare(a, b) != 0); return;
        }
        left.Clear();
        return;
    }

    if (type == u'c') {
        const auto text = [&](Cell &cell) -> QString {
            const QString &t = cell.Text();
            return t == marker || IsNullText(t) ? QString() : t;
        };
        const QString a = text(left);
        const QString b = text(right);
        switch (op) {
        case u'+': left.SetText(a + b); return;
        case u'>': left.SetTruth(QString::compare(a, b, Qt::CaseSensitive) > 0); return;
        case u'<': left.SetTruth(QString::compare(a, b, Qt::CaseSensitive) < 0); return;
        case u'=': left.SetTruth(a == b); return;
        case u'#': left.SetTruth(a != b); return;
        case u'$': left.SetTruth(b.contains(a)); return;
        case u'&': left.SetTruth(a == TrueText && b == TrueText); return;
        case u'|': left.SetTruth(a == TrueText || b == TrueText); return;
        }
        left.Clear();       // "-", "*" and "/" have no meaning on text
        return;
    }

    if (type == u'd') {
        const auto text = [&](Cell &cell) -> QString {
            const QString &t = cell.Text();
            return t == marker || IsBlank(t) || IsNullText(t) || t == EmptyDateMask ? EmptyDateText : t;
        };
        const QString a = text(left);
        const QString b = text(right);
        switch (op) {
        case u'+': left.SetNumber(EvalNumbers::Decimal::Whole(DayNumber(a) + DayNumber(b))); return;
        case u'-': left.SetNumber(EvalNumbers::Decimal::Whole(DayNumber(a) - DayNumber(b))); return;
        case u'>': left.SetTruth(DayNumber(a) > DayNumber(b)); return;
        case u'<': left.SetTruth(DayNumber(a) < DayNumber(b)); return;
        case u'=': left.SetTruth(a == b); return;
        case u'#': left.SetTruth(a != b); return;
        case u'&': left.SetTruth(a == TrueText && b == TrueText); return;
        case u'|': left.SetTruth(a == TrueText || b == TrueText); return;
        }
        left.Clear();
        return;
    }
    left.Clear();       // a type letter that no operator knows
}

// ---------------------------------------------------------------------------------------------------------------
// Prepared expressions

// Appends an expression step for postfix tokens of the expression being prepared.
void TEVAL::AppendExpressionStep(Pass &pass, const std::vector<QString> &tokens, const std::vector<QChar> &types)
{
    auto prepared = std::make_unique<TPrep>();
    TPrep &step = *prepared;
    step.group = pass.prepId;
    step.preType = pass.lastType;
    const size_t count = tokens.size();
    step.tokens.reserve(qsizetype(count));
    step.run.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const QString &token = tokens[i];
        TPrep::TRunToken &run = step.run[i];
        QChar kind = u'u';
        QString text = token;
        if (token.startsWith(u"_c_")) {
            kind = u'c';
            text = token.mid(3);
        } else if (token.startsWith(u"_v_")) {
            // Only an index of an existing variable is bound; the same text written in the expression
            // itself stays an ordinary token.
            bool ok = false;
            const int index = token.mid(3).toInt(&ok);
            if (ok && index >= 0 && index < int(m_vars.size())) {
                kind = u'v';
                text = token.mid(3);
                run.ref = index;
            }
        } else if (const char16_t op = OperatorOf(token)) {
            kind = u'o';
            run.op = op;
        } else if (token.startsWith(u"_xcall")) {
            // Only a call step of this expression: run values are kept per step of the group.
            bool ok = false;
            const int call = token.mid(6).toInt(&ok);
            if (ok && call >= pass.prepId && call < int(m_steps.size()) && m_steps[size_t(call)]->isCall)
                run.ref = call;
        } else {
            run.isNumber = EvalNumbers::ReadDecimal(token, run.number);
        }
        run.kind = kind.unicode();
        step.tokens.append(text);
        step.types.append(types[i]);
        step.kinds.append(kind);
    }
    m_steps.push_back(std::move(prepared));
}

int TEVAL::Prepare(const QString &Expression)
{
    if (m_variant == TVariant::Designer)
        return -1;
    const int id = int(m_steps.size());
    bool ok;
    {
        // The pass ends before a failure step is added, so the failure step sees the finished list.
        Pass &pass = BeginPass(u'p');
        struct Guard
    {
        TEVAL *eval;
        ~Guard() { eval->EndPass(); }
    } guard{this};
        pass.prepId = id;
        try {
            pass.Start(Expression);
            RunPass(pass);
            ok = true;
        } catch (const Exception &e) {
            LastError = e.Message();
            ok = false;
        } catch (const std::exception &e) {
            LastError = QString::fromUtf8(e.what());
            ok = false;
        }
        LastType = pass.lastType;
    }
    if (!ok) {
        // Every prepared id owns at least one step, so the next expression never gets the same id; running a
        // failed preparation raises its error after whatever steps were made before the failure.
        auto failed = std::make_unique<TPrep>();
        failed->group = id;
        failed->error = LastError;
        m_steps.push_back(std::move(failed));
    }
    m_steps[size_t(id)]->boundVars = int(m_vars.size());
    m_steps[size_t(id)]->groupSize = int(m_steps.size()) - id;
    return id;
}

// Names that were no variables when the expression was prepared and are variables now become bound.
void TEVAL::BindLateVariables(int id)
{
    TPrep &head = *m_steps[size_t(id)];
    if (head.boundVars == int(m_vars.size()))
        return;
    head.boundVars = int(m_vars.size());
    head.fastState = 0;
    for (int s = id; s < id + head.groupSize; ++s) {
        TPrep &step = *m_steps[size_t(s)];
        for (qsizetype i = 0; i < step.kinds.size(); ++i) {
            TPrep::TRunToken &run = step.run[size_t(i)];
            if (step.kinds[i] != u'u' || run.ref >= 0)
                continue;
            const int index = VariableIndex(step.tokens[i]);
            if (index < 0)
                continue;
            step.tokens[i] = QString::number(index);
            step.kinds[i] = u'v';
            step.types[i] = m_vars[size_t(index)].type;
            run.kind = u'v';
            run.ref = index;
            step.lateBound = true;
        }
    }
}

// Runs the steps of a group with the current variable values and answers the last value. Argument values and
// call results live in the pass, so the steps stay as prepared whatever happens.
QString TEVAL::RunSteps(int id, QChar &lastType, EvalNumbers::Decimal *&number)
{
    number = nullptr;
    Pass &pass = CurrentPass();
    const int count = m_steps[size_t(id)]->groupSize;
    if (int(pass.callValues.size()) < count) {
        pass.callValues.resize(size_t(count));
        pass.callArgs.resize(size_t(count));
    }
    const bool tracing = Tracing(pass);
    const QString &marker = EmptyMarker();
    QString lastValue;
    Cell right;
    QChar argOpType;        // type of the last operator since the last call
    for (int offset = 0; offset < count; ++offset) {
        const TPrep &step = *m_steps[size_t(id + offset)];
        if (!step.error.isEmpty())
            throw Exception(step.error);
        if (step.isCall) {
            TParamArray &args = pass.callArgs[size_t(offset)];
            QString value;
            try {
                value = CallFunction(step.call.Name, args, step.call.reserved);
            } catch (...) {
                pass.lastType = argOpType.isNull() ? step.preType : argOpType;
                throw;
            }
            argOpType = QChar();
            for (int i = 0; i < step.argCount; ++i)
                args[size_t(i)] = QString();
            if (tracing)
                m_trace(QStringLiteral("# 2#Result of ") + step.call.Name + QStringLiteral(" = ") + value);
            lastType = step.call.ResultType;
            pass.callValues[size_t(offset)] = value;
            lastValue = std::move(value);
            if (step.isEval)
                break;
            continue;
        }

        // Expression step: bind the operands and evaluate the postfix tokens. No function runs inside a step, so
        // the texts borrowed from variables and tokens stay put until the step's value is taken.
        std::vector<Cell> &operands = pass.operands;
        operands.clear();
        QChar opType = u's';
        QChar boundType;
        QChar &opLastType = pass.lastType;      // read by RunPrepared when an operator fails
        opLastType = QChar();
        const size_t tokens = step.run.size();
        for (size_t i = 0; i < tokens; ++i) {
            const TPrep::TRunToken &run = step.run[i];
            char16_t op = run.op;
            QChar type = step.types[qsizetype(i)];
            if (!op) {
                Cell &cell = operands.emplace_back();
                if (run.kind == u'c') {
                    cell.Borrow(step.tokens[qsizetype(i)]);
                    boundType = u'c';
                } else if (run.kind == u'v') {
                    const TVariable &var = m_vars[size_t(run.ref)];
                    const VariableCache &cache = NumberOfVariable(run.ref);
                    // The text goes along with the number: a number assigned without it is written now.
                    WritePendingText(run.ref);
                    if (cache.empty)
                        cell.Borrow(marker);
                    else if (cache.state == 1)
                        cell.BorrowNumber(var.value, cache.number);
                    else
                        cell.Borrow(var.value);
                    type = var.type;
                    boundType = type;
                    if (tracing)
                        m_trace(QStringLiteral("# 2#") + var.name + QStringLiteral(" = ") + var.value);
                } else if (run.ref >= 0) {
                    cell.Borrow(pass.callValues[size_t(run.ref - id)]);
                } else if (run.isNumber) {
                    cell.BorrowNumber(step.tokens[qsizetype(i)], run.number);
                } else {
                    cell.Borrow(step.tokens[qsizetype(i)]);
                }
                // A bound value of one operator character acts as that operator.
                if (run.kind != u'u' || run.ref >= 0)
                    op = OperatorOf(cell.Text());
                if (op)
                    operands.pop_back();
            }
            if (op) {
                ApplyFromStack(op, operands, right, opType, opLastType);
                continue;
            }
            if (type != u'v')
                opType = type;
        }
        if (!opLastType.isNull())
            lastType = argOpType = opLastType;
        else if (step.lateBound && !boundType.isNull())
            lastType = boundType;
        else if (!step.preType.isNull())
            lastType = step.preType;
        else if (!boundType.isNull())
            lastType = boundType;

        const bool argument = step.callStep >= 0 && step.argSlot >= 1 && step.argSlot <= MaxCallArguments;
        if (!argument && offset == count - 1 && operands.size() == 1 && operands.front().kind == Cell::Kind::Number) {
            // The expression's value is a number: its text is written only when the result is read.
            number = &operands.front().num;
            return {};
        }
        QString value = operands.size() == 1 ? operands.front().Text() : QString();
        if (argument)
            pass.callArgs[size_t(step.callStep - id)][size_t(step.argSlot - 1)] = value;
        lastValue = std::move(value);
    }
    return lastValue;
}

// The operators' type is the type of the operand pushed last before them, known once the step is made, so each
// operator's kind is fixed here; a step with anything else (texts, calls, an operand missing) keeps the general run.
bool TEVAL::MakeFastSteps(TPrep &head)
{
    head.fast.clear();
    if (head.groupSize != 1 || head.isCall || !head.error.isEmpty())
        return false;
    QChar opType = u's';
    int depth = 0;
    std::vector<char> kinds;       // per stack entry: 'n' a number, 'd' a date variable
    bool anyOperator = false;
    for (size_t i = 0; i < head.run.size(); ++i) {
        const TPrep::TRunToken &run = head.run[i];
        const QChar type = head.types[qsizetype(i)];
        TPrep::TFastOp op{};
        if (run.op) {
            if (depth < 2)
                return false;
            const char16_t t = opType.unicode();
            const char b = kinds.back();
            kinds.pop_back();
            const char a = kinds.back();
            --depth;
            if (t == u'n' && (run.op == u'+' || run.op == u'-' || run.op == u'*' || run.op == u'/' || run.op == u'>'
                              || run.op == u'<' || run.op == u'=' || run.op == u'#') && a == 'n' && b == 'n') {
                op.code = TPrep::TFastOp::NumericOp;
            } else if (t == u'd' && (run.op == u'+' || run.op == u'-' || run.op == u'>' || run.op == u'<'
                                     || run.op == u'=' || run.op == u'#') && a == 'd' && b == 'd') {
                op.code = TPrep::TFastOp::DateOp;
            } else {
                return false;
            }
            kinds.back() = 'n';
            op.op = run.op;
            anyOperator = true;
        } else if (run.kind == u'v') {
            const QChar varType = m_vars[size_t(run.ref)].type;
            op.code = varType == u'd' ? TPrep::TFastOp::DateVariable : TPrep::TFastOp::Variable;
            op.var = run.ref;
            kinds.push_back(varType == u'd' ? 'd' : 'n');
            ++depth;
            if (varType != u'v')
                opType = varType;
        } else if (run.kind == u'u' && run.ref < 0 && run.isNumber) {
            op.code = TPrep::TFastOp::Number;
            op.number = run.number;
            kinds.push_back('n');
            ++depth;
            if (type != u'v')
                opType = type;
        } else {
            return false;
        }
        // An operator whose right operand was pushed just before it takes that operand itself.
        if (op.code == TPrep::TFastOp::NumericOp && !head.fast.empty()) {
            const TPrep::TFastOp &right = head.fast.back();
            if (right.code == TPrep::TFastOp::Variable) {
                op.code = TPrep::TFastOp::NumericOpVariable;
                op.var = right.var;
                head.fast.pop_back();
            } else if (right.code == TPrep::TFastOp::Number) {
                op.code = TPrep::TFastOp::NumericOpNumber;
                op.number = right.number;
                head.fast.pop_back();
            }
        }
        head.fast.push_back(op);
    }
    return anyOperator && depth == 1;
}

bool TEVAL::RunFastSteps(const TPrep &head)
{
    // No function runs here, so the one stack of the evaluator serves every run.
    if (m_fastStack.size() < head.fast.size())
        m_fastStack.resize(head.fast.size());
    FastEntry *stack = m_fastStack.data();
    using Entry = FastEntry;
    int top = -1;
    const EvalNumbers::Decimal zero{};
    for (const TPrep::TFastOp &op : head.fast) {
        // The right operand of a numeric operator: off the stack, a variable's number or the step's own number.
        const EvalNumbers::Decimal *right = nullptr;
        switch (op.code) {
        case TPrep::TFastOp::Number: {
            Entry &entry = stack[++top];
            entry.number = op.number;
            entry.var = -1;
            break;
        }
        case TPrep::TFastOp::Variable: {
            const VariableCache &cache = NumberOfVariable(op.var);
            if (cache.state != 1 && !cache.empty)
                return false;
            // Field by field: a whole-entry temporary costs a stalled store on every operand.
            Entry &entry = stack[++top];
            entry.number = cache.number;
            if (cache.empty)
                entry.number = EvalNumbers::Decimal{};
            entry.var = -1;
            break;
        }
        case TPrep::TFastOp::DateVariable: {
            const VariableCache &cache = DayOfVariable(op.var);
            if (cache.dayState != 1)
                return false;
            Entry &entry = stack[++top];
            entry.number = EvalNumbers::Decimal::Whole(cache.day);
            entry.var = op.var;
            break;
        }
        case TPrep::TFastOp::NumericOp:
            right = &stack[top--].number;
            break;
        case TPrep::TFastOp::NumericOpVariable: {
            const VariableCache &cache = NumberOfVariable(op.var);
            if (cache.state != 1 && !cache.empty)
                return false;
            right = cache.empty ? &zero : &cache.number;
            break;
        }
        case TPrep::TFastOp::NumericOpNumber:
            right = &op.number;
            break;
        case TPrep::TFastOp::DateOp: {
            const Entry b = stack[top--];
            Entry &a = stack[top];
            const qint64 x = a.number.m;
            const qint64 y = b.number.m;
            const auto text = [&](qint32 var) -> const QString & {
                WritePendingText(var);
                const QString &value = m_vars[size_t(var)].value;
                return NumberOfVariable(var).empty || IsNullText(value) || value == EmptyDateMask ? EmptyDateText
                                                                                                   : value;
            };
            switch (op.op) {
            case u'+': a.number = EvalNumbers::Decimal::Whole(x + y); break;
            case u'-': a.number = EvalNumbers::Decimal::Whole(x - y); break;
            case u'>': a.number = EvalNumbers::Decimal::Whole(x > y); break;
            case u'<': a.number = EvalNumbers::Decimal::Whole(x < y); break;
            case u'=': a.number = EvalNumbers::Decimal::Whole(text(a.var) == text(b.var)); break;
            default: a.number = EvalNumbers::Decimal::Whole(text(a.var) != text(b.var)); break;
            }
            a.var = -1;
            break;
        }
        }
        if (!right)
            continue;
        const EvalNumbers::Decimal &b = *right;
        EvalNumbers::Decimal &a = stack[top].number;
        // Exact operands of small mantissas are added and multiplied in place; the rest, and every result
        // that may need the 15-digit step, go through EvalNumbers.
        constexpr qint64 Small = 100000000000000;         // 10^14
        constexpr qint64 Factor = 2147483647;
        const bool exact = a.exact && b.exact;
        if (exact && (op.op == u'+' || op.op == u'-') && a.m > -Small && a.m < Small && b.m > -Small
            && b.m < Small && std::abs(a.scale - b.scale) <= 3) {
            // At the larger scale: at most 10^14 times 10^3, no overflow.
            static constexpr qint64 Scale[] = {1, 10, 100, 1000};
            const int scale = std::max(a.scale, b.scale);
            const qint64 x = a.m * Scale[scale - a.scale];
            const qint64 y = b.m * Scale[scale - b.scale];
            const qint64 r = op.op == u'+' ? x + y : x - y;
            if (r > -Small && r < Small) {
                a.m = r;
                a.scale = qint8(scale);
                stack[top].var = -1;
                continue;
            }
        } else if (op.op == u'/' && EvalNumbers::ShortQuotient(a, b, a)) {
            stack[top].var = -1;
            continue;
        } else if (exact && op.op == u'*' && a.scale + b.scale <= 15 && a.m > -Factor && a.m < Factor
                   && b.m > -Factor && b.m < Factor) {
            const qint64 r = a.m * b.m;
            if (r > -Small && r < Small) {
                a.m = r;
                a.scale = qint8(a.scale + b.scale);
                stack[top].var = -1;
                continue;
            }
        }
        EvalNumbers::Decimal r;
        switch (op.op) {
        case u'+': r = EvalNumbers::Add(a, b); break;
        case u'-': r = EvalNumbers::Subtract(a, b); break;
        case u'*': r = EvalNumbers::Multiply(a, b); break;
        case u'/': r = EvalNumbers::LongQuotient(a, b); break;
        case u'>': r = EvalNumbers::Decimal::Whole(EvalNumbers::Compare(a, b) > 0); break;
        case u'<': r = EvalNumbers::Decimal::Whole(EvalNumbers::Compare(a, b) < 0); break;
        case u'=': r = EvalNumbers::Decimal::Whole(EvalNumbers::Compare(a, b) == 0); break;
        default: r = EvalNumbers::Decimal::Whole(EvalNumbers::Compare(a, b) != 0); break;
        }
        // Field by field, as the callee stored them: one wide load of them would wait for those stores.
        a.m = r.m;
        a.scale = r.scale;
        a.exact = r.exact;
        a.d = r.d;
        stack[top].var = -1;
    }
    // Field by field, as the entry was written: a whole copy would wait for those stores to land.
    const EvalNumbers::Decimal &last = stack[0].number;
    EvalNumbers::Decimal result;
    result.m = last.m;
    result.scale = last.scale;
    result.exact = last.exact;
    result.d = last.d;
    Result.SetNumber(result);
    return true;
}

bool TEVAL::RunPrepared(int Id)
{
    if (Id >= 0 && Id < int(m_steps.size()) && !(m_variant == TVariant::Runtime && m_trace && TraceOn())) {
        TPrep &head = *m_steps[size_t(Id)];
        if (head.group == Id && head.groupSize == 1) {
            if (head.boundVars != int(m_vars.size()))
                BindLateVariables(Id);
            if (head.fastState == 0)
                head.fastState = MakeFastSteps(head) ? 1 : 2;
            if (head.fastState == 1 && RunFastSteps(head)) {
                LastType = head.fast.back().code == TPrep::TFastOp::DateOp ? QChar(u'd') : QChar(u'n');
                return true;
            }
        }
    }
    Pass &pass = BeginPass(u'e');
    struct Guard
    {
        TEVAL *eval;
        ~Guard() { eval->EndPass(); }
    } guard{this};
    const bool tracing = Tracing(pass);
    if (tracing) {
        m_trace(QStringLiteral("#savelevel#"));
        m_trace(QStringLiteral("# 1#Evaluating expression"));
    }
    if (Id < 0 || Id >= int(m_steps.size()) || m_steps[size_t(Id)]->group != Id || m_steps[size_t(Id)]->groupSize == 0) {
        Result = QString();
        if (tracing)
            m_trace(QStringLiteral("#resetlevel#"));
        return false;
    }
    BindLateVariables(Id);
    QChar lastType = u'v';
    QString value;
    EvalNumbers::Decimal *number = nullptr;
    pass.lastType = QChar();
    try {
        value = RunSteps(Id, lastType, number);
    } catch (...) {
        // Arguments gathered for a call that never ran must not reach the next run on this pass.
        for (TParamArray &args : pass.callArgs)
            args = TParamArray();
        Result = QString();
        // As a plain evaluation: the type of the operation that failed.
        LastType = pass.lastType.isNull() ? lastType : pass.lastType;
        throw;
    }
    LastType = lastType;
    pass.mode = u'n';
    if (pass.reevaluate) {
        Result = QString();
        if (!Evaluate(number ? EvalNumbers::DecimalText(*number) : value))
            throw Exception(LastError);
    } else if (number) {
        Result.SetNumber(*number);
    } else {
        Result = value == EmptyMarker() ? QString() : value;
    }
    if (tracing)
        m_trace(QStringLiteral("#resetlevel#"));
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Assignment scripts

void TEVAL::RunScript(int StartLine)
{
    // The block's own list: a line may fire another event on this evaluator, which gives it another script.
    const QStringList *script = Script;
    if (m_variant == TVariant::Designer || !script)
        return;
    const Clock::Run oneReading;
    for (qsizetype i = std::max(StartLine, 0); i < script->size(); ++i) {
        const QString line = script->at(i);
        if (line.isEmpty() || line.startsWith(u"//"))
            continue;
        if (line.front() == u'{')
            break;
        if (OnScriptProgress)
            OnScriptProgress(QStringLiteral("Evaluating Line ") + QString::number(i));
        const qsizetype assign = line.indexOf(u":=");
        const QString target = assign >= 0 ? line.left(assign).trimmed() : QString();
        const bool ok = Evaluate(assign >= 0 ? line.mid(assign + 2) : line);
        if (OnScriptProgress)
            OnScriptProgress(QString());
        if (!ok && StopScriptOnError)
            throw Exception(QStringLiteral("Error in line %1 of the script: %2").arg(i + 1).arg(LastError));
        // A line that fails assigns nothing: its target keeps the value it had.
        if (ok && assign >= 0)
            RegisterVariable(target, LastType, Result.toString());
    }
}
