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
        ShowMessage(e.Message());
    } catch (const std::exception &e) {
        ShowMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowMessage(QStringLiteral("Unexpected error"));
    }
    return false;
}
