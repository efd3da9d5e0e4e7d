#pragma once

class QWidget;

namespace talvorn {

// Asks, in a modal alert, whether TALVORN may quit and open again: into safe mode when `intoSafeMode`,
// else normally. True only when the user chose the restart button. Shared by the safe-mode banner, the
// restart menu item and the settings. Main thread only.
bool confirmRestart(bool intoSafeMode, QWidget* parent = nullptr);

} // namespace talvorn
