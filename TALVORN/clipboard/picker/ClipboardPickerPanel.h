#pragma once

#include "TALVORN/kit/KitKeyPanel.h"

namespace talvorn {

// The picker's floating panel: it takes the keyboard and the picker closes when it loses it.
using ClipboardPickerPanel = KitKeyPanel;

} // namespace talvorn
