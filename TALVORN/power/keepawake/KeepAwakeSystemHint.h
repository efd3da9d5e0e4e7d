#pragma once

#include <QString>

namespace talvorn {

// What to start or install when `failure`, a sentence of the keep-awake controller, says that the
// system service holding the computer awake refused or did not answer; empty for the controller's own
// refusals, which say what to do themselves. Home's strip and the Keep Awake page both add it.
QString keepAwakeSystemHint(const QString& failure);

} // namespace talvorn
