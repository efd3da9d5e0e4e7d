#pragma once

#include "TALVORN/clipboard/controller/ClipboardController.h"

#include <QUuid>

class QDialog;

namespace talvorn {

// Accepts `sheet` once `job` has ended with the library changed from `starting`: only work that reached
// the library closes a sheet; otherwise it stays open and the controller's message says why. A job that
// was refused, or ended already, is judged at once.
void acceptWhenStored(QDialog& sheet, ClipboardController& controller, const ClipboardController::Job& job,
                      const QUuid& starting);

} // namespace talvorn
