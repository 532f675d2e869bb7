#include "expr/EvalNumbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace EvalNumbers {

namespace {
constexpr double ExactLimit = 9007199254740992.0;   // 2^53

bool IsNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
}
} // namespace

bool ReadOperand(QStringView text, double &value)
{
    text = text.trimmed();
    if (text.isEmpty() || text.compare(u"null", Qt::CaseInsensitive) == 0) {
        value = 0;
        return true;
    }
    // A leading "+" is allowed; from_chars takes only "-".
    if (text.front() == u'+') {
        text = text.mid(1);
        if (text.isEmpty() || text.front() == u'-' || text.front() == u'+')
            return false;
    }
    char small[64];
    std::string large;
    char *buffer = small;
    if (text.size() >= qsizetype(sizeof small)) {
        large.resize(size_t(text.size()));
        buffer = large.data();
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!IsNumberChar(c))
            return false;      // also keeps out "inf", "nan" and hexadecimal forms
        buffer[i] = char(c);
    }
    const char *end = buffer + text.size();
    const auto [ptr, ec] = std::from_chars(buffer, end, value, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

double ThroughText(double x)
{
    if (std::fabs(x) < ExactLimit && x == std::trunc(x))
        return x + 0.0;     // also turns -0 into 0, as its text "0" reads back
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 15);
    double value = x;
    std::from_chars(buffer, written.ptr, value, std::chars_format::general);
    return value;
}

} // namespace EvalNumbers
