#pragma once
// What the fuzz targets share: the Qt application object, a scratch folder of the process, a dialog service
// that takes every dialog without showing it, and the way a target reports a broken property.
#include "platform/ScriptedDialogs.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace Fuzz {

// Sets the process up on its first call: the application object, the dialog service, the scratch folder.
// Every later call empties the dialogs recorded for the previous input.
void Init();
// The scratch folder, without a trailing separator; removed when the process ends normally.
QString ScratchFolder();
ScriptedDialogs &Dialogs();
// The input as bytes.
QByteArray Bytes(const uint8_t *data, size_t size);
// A broken property: prints what broke and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const QString &what);

} // namespace Fuzz
