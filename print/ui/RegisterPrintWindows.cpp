#include "print/ui/RegisterPrintWindows.h"

#include "foundation/uDispatch.h"
#include "print/UDosPrint.h"
#include "print/ui/DosPreviewWindow.h"
#include "print/ui/PrintFromFile.h"
#include "print/ui/PrintPreviewWindow.h"
#include "print/ui/UChequePrinting.h"
#include "print/ui/uPrintTree.h"
#include "print/ui/uEntryPrint.h"

void RegisterPrintWindows()
{
    TPrintReport::SetPreviewPresenter(&PrintPreviewWindow::Present);
    TDosPrint::SetTextPreviewPresenter(&DosPreviewWindow::Present);
    RegisterOptionHandler(QStringLiteral("ShowPrintFile"), [](const QString &) { ShowPrintFile(); });
    RegisterOptionHandler(QStringLiteral("ShowPrintTree"), [](const QString &) { ShowPrintTree(); });
    RegisterOptionHandler(QStringLiteral("ShowChequeWriting"), [](const QString &option) { ShowChequeWriting(option); });
    RegisterEntryPrint();
}
