#pragma once
// The times of a benchmark program's runs, every repetition of each kept under its name. The ratios printed are of
// the medians of all repetitions (--benchmark_repetitions=N), never of the last run alone.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RunTimes
{
public:
    void Add(const std::string &name, double seconds) { m_times[name].push_back(seconds); }
    bool Has(const std::string &name) const { return m_times.count(name) != 0; }
    int Count(const std::string &name) const
    {
        const auto at = m_times.find(name);
        return at == m_times.end() ? 0 : int(at->second.size());
    }
    // The median of the name's runs (the mean of the middle two of an even count); 0 for a name never run.
    double Median(const std::string &name) const
    {
        const auto at = m_times.find(name);
        if (at == m_times.end() || at->second.empty())
            return 0;
        std::vector<double> t = at->second;
        std::sort(t.begin(), t.end());
        const size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> m_times;
};

// The case's line, then "Ours / Reference = x" of the two medians; run-all.sh reads the pair.
inline void PrintRatio(const std::string &what, double ours, double reference, int repetitions)
{
    std::printf("\n%s (medians of %d repetitions)\n", what.c_str(), repetitions);
    std::printf("Ours / Reference = %.2f\n", reference > 0 ? ours / reference : 0.0);
}
