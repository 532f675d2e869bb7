// The entry window's commands: tool-bar clicks, keys and entry actions.
#include "entry/uGenInputForm.h"

#include <QVariant>

void TFRMGenInputForm::ToolButtonClick(QObject *sender)
{
    QObject *source = sender;
    // A mirror push button stands for its tool-bar button.
    if (auto *w = qobject_cast<QWidget *>(sender); w && MirrorButtons.contains(w))
        source = sender->property("Tag").value<QObject *>();
    if (!source)
        return;
    const QString caption = source->property("text").toString();
    RunEntryAction(caption, source->objectName());
}

void TFRMGenInputForm::FormKeyUp(int, Qt::KeyboardModifiers) {}
void TFRMGenInputForm::RunEntryAction(const QString &, const QString &controlName)
{
    if (controlName.mid(3).compare(QLatin1String("Close"), Qt::CaseInsensitive) == 0)
        CloseWindow();
}
void TFRMGenInputForm::PrintCurrentDocument() {}
void TFRMGenInputForm::ShowSequences() {}
