#pragma once
// The built-in functions of TEVAL, in registration order. TEVAL's constructor registers every entry (the
// designer's reduced evaluator only those marked InDesigner) and TEVAL::CallFunction runs them. A new built-in is
// one more entry of the table in BuiltinFunctions.cpp, in its place in the order.
#include "expr/UParse.h"

#include <QStringView>

#include <span>

struct TBuiltinFunction
{
    QStringView Name;           // as registered; matched without regard to case
    char ResultType;
    bool InDesigner;            // the designer's reduced evaluator has it too
    TFunctionReach Reach;
    // Arguments arrive with the empty-value marker already turned into empty text. An error is thrown as
    // Exception and fails the evaluation.
    QString (*Run)(TEVAL &Eval, const TParamArray &Args);
};

std::span<const TBuiltinFunction> BuiltinFunctions();
// The entry of that name for the variant, or nullptr.
const TBuiltinFunction *FindBuiltinFunction(QStringView Name, TEVAL::TVariant Variant);
