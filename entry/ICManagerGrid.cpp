// The grid frames of the screen builder. Until the entry grid control is part of the entry target, a grid
// frame's place in the frame list stays empty: its field rows are passed over (traced), the evaluator sees no grid
// for it, and the layout and visibility steps have nothing of it to place.
#include "entry/uICManager.h"

#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"

QWidget *TICManager::CreateGridFrame(int frameNo, const QString &caption)
{
    if (TraceOn())
        Trace(QStringLiteral("# 2#Grid frame %1 (%2) is not built: no entry grid").arg(frameNo).arg(caption));
    return nullptr;
}

IGridFrame *TICManager::AsGridFrame(QWidget *)
{
    return nullptr;
}

bool TICManager::IsGridFrameNo(int frameNo) const
{
    return GetCommaItem(AsGrids, frameNo).trimmed().toLower() == QLatin1String("t");
}

void TICManager::BeginGridFrame(QWidget *) {}

void TICManager::AddGridRow(TQuery &row, int frameNo)
{
    if (TraceOn())
        Trace(QStringLiteral("# 2#Grid column %1 of frame %2 is not built: no entry grid")
                  .arg(row.FieldByName(QStringLiteral("Name")).AsString().trimmed())
                  .arg(frameNo));
}

void TICManager::EndGridFrames() {}

void TICManager::PlaceGridColumn(int, int, TQuery &) {}

void TICManager::ApplyGridFrameVisibility(QWidget *) {}

void TICManager::UpdateTotalBars() {}
