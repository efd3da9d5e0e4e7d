// The command palette's request flag.
#include "TALVORN/shell/model/AppModel.h"

namespace talvorn {

void AppModel::setCommandPalettePresented(bool presented) {
    if (m_isCommandPalettePresented == presented)
        return;
    m_isCommandPalettePresented = presented;
    emit commandPalettePresentedChanged();
}

} // namespace talvorn
