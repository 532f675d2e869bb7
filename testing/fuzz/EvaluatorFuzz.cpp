// The evaluator: every line of the input is evaluated, then prepared and run twice, on one evaluator, so that
// variables one line assigns reach the next. Failures are answers (false, or Exception from a prepared run);
// anything else is a fault.
#include "expr/UParse.h"
#include "platform/Exception.h"
#include "testing/fuzz/FuzzSupport.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Init();
    const QStringList lines = QString::fromUtf8(Fuzz::Bytes(data, size)).split(u'\n');
    TEVAL eval;
    for (const QString &line : lines) {
        eval.Evaluate(line);
        const int id = eval.Prepare(line);
        for (int run = 0; run < 2; ++run) {
            try {
                eval.RunPrepared(id);
            } catch (const Exception &) {
                // A value that does not convert, or an error of a function.
            }
        }
    }
    return 0;
}
