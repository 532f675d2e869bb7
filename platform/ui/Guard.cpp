#include "platform/ui/Guard.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <QString>
#include <exception>

bool RunGuarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const Exception &e) {
        // An error without a message only ends the command; what went wrong was shown already.
        if (!e.Message().isEmpty())
            ShowMessage(e.Message());
    } catch (const std::exception &e) {
        ShowMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowMessage(QStringLiteral("Unexpected error"));
    }
    return false;
}
