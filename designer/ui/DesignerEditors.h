#pragma once
// The designer's own windows as the main window's services: the visual designer window behind IVisualDesigner and
// the shared pick list behind PickFromList. The main block registers them in BuilderServices().
#include "designer/ui/DesignServices.h"

#include <QStringList>
#include <memory>

std::unique_ptr<IVisualDesigner> CreateVisualDesignerEditor(const TEditorContext &context);
// The pick list TfrmOpen with the items under the caption; listNo selects the remembered choice. The chosen index
// or -1.
int PickFromOpenList(QWidget *parent, const QString &caption, const QStringList &items, int listNo);
