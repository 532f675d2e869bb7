/*
 * Binds each option name to a lambda, so a dialog opens when its option is dispatched, not at
 * registration.
 */
#include "shell/CompanyDialogs.h"

#include "foundation/uDispatch.h"
#include "shell/uDeleteCompany.h"
#include "shell/uImplementation.h"
#include "shell/uSelectCompany.h"

void RegisterCompanyOptionHandlers()
{
    // "edit" becomes 1; every other argument, an empty one included, becomes 0.
    RegisterOptionHandler(QStringLiteral("ShowCompanyEditor"),
                          [](const QString &argument) { ShowCompanyEditor(argument == QLatin1String("edit") ? 1 : 0); });
    RegisterOptionHandler(QStringLiteral("ShowCompanySelect"), [](const QString &) { ShowCompanySelect(); });
    RegisterOptionHandler(QStringLiteral("ShowDeleteCompany"), [](const QString &) { ShowDeleteCompany(); });
}
