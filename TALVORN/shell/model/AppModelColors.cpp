// The screen colour picker: one for the process, made when something first asks for it (the Capture
// page's card, a radial slice), so a session that never picks colours loads nothing of it.
#include "TALVORN/launcher/notes/ColorPicker.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/capture/ColorSampler.h"

namespace talvorn {

ColorPickerController& AppModel::colors() {
    if (!m_colors)
        m_colors = std::make_unique<ColorPickerController>(*m_settingsStore.defaults(), *m_platform.pasteboard,
                                                           m_platform.colorSampler.get());
    return *m_colors;
}

} // namespace talvorn
