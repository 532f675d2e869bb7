#include "print/ui/RegisterPrintWindows.h"

#include "print/UDosPrint.h"
#include "print/ui/DosPreviewWindow.h"

void RegisterPrintWindows()
{
    TDosPrint::SetTextPreviewPresenter(&DosPreviewWindow::Present);
}
