#pragma once
// What a graphic preview shows on one page: the texts the engine draws there, in drawing order, joined by blanks.
#include "print/UPrintReport.h"

#include <QImage>
#include <QStringList>

// Page 1 is the first; image, when given, receives the page as the preview shows it.
inline QString PreviewWords(TPrintReport &report, int page = 1, QImage *image = nullptr)
{
    report.SetDrawLog(true);
    report.ClearDrawLog();
    QImage drawn;
    report.RenderPreviewPage(page, drawn);
    if (image)
        *image = drawn;
    QStringList words;
    for (const TPrintReport::Drawn &d : report.DrawLog())
        if (d.kind == TPrintReport::Drawn::Text && !d.text.trimmed().isEmpty())
            words << d.text.trimmed();
    return words.join(u' ');
}
