#pragma once
// The sales docket's screen built as the entry window builds it: its TRANSDEFMASTER row opened on the window's
// data module, the manager configured from it, then SetTransId.
#include "entry/UTDM.h"
#include "entry/uICManager.h"
#include "platform/TQuery.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QWidget>

inline TICManager *BuildDocketScreen(QWidget *window, const std::function<void(TICManager &)> &configure = {})
{
    // The manager is made before its data module: the window deletes its children in the order they were made,
    // and the manager closes queries of the data module as it goes.
    auto *manager = new TICManager(window);
    auto *tdm = new TTDM(DocumentTypeFixture::DatabaseName, window);
    TQuery *def = tdm->Query(QStringLiteral("TransDefMaster"));
    def->SetSQL(QStringLiteral("Select * from TRANSDEFMASTER where UCase(Transid) = :t"));
    def->ParamByName(QStringLiteral("t")).SetAsString(DocumentTypeFixture::TransId);
    def->Open();
    manager->DataModule = tdm;
    manager->DatabaseName = DocumentTypeFixture::DatabaseName;
    manager->Window = window;
    manager->FramesTop = 30;
    manager->WorkArea = QRect(QPoint(0, 0), window->size());
    manager->FrameNames = def->FieldByName(QStringLiteral("FrameNames")).AsString();
    manager->FrameCount = int(def->FieldByName(QStringLiteral("FrameCount")).AsInteger());
    manager->AsGrids = def->FieldByName(QStringLiteral("AsGrids")).AsString();
    if (configure)
        configure(*manager);
    manager->SetTransId(DocumentTypeFixture::TransId);
    return manager;
}
