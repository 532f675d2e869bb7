#pragma once
// The variables every runtime evaluator starts with: the signed-in user's and the connected company's values as
// they are when the evaluator is created. Later changes of the current values do not reach an existing
// evaluator.
class TEVAL;

void RegisterPredefinedVariables(TEVAL &eval);
