/*
 * The installed hook lives in a function-local static, built on first use, so installing it works
 * even during start-up.
 */
#include "query/ui/ChartHook.h"

namespace {

TShowChartHook &Hook()
{
    static TShowChartHook hook;
    return hook;
}

} // namespace

void SetShowChartHook(TShowChartHook hook)
{
    Hook() = std::move(hook);
}

bool ShowChart(const TChartRequest &request)
{
    if (!Hook())
        return false;
    Hook()(request);
    return true;
}
