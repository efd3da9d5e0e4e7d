#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "TALVORN/shell/model/AppModel.h"

namespace talvorn {

VideoQuickConverter* AppModel::videoQuick() {
    if (!m_videoQuick)
        // Output names follow the captures' rule for a safe file name.
        m_videoQuick = std::make_unique<VideoQuickConverter>(*m_settingsStore.defaults(), &CaptureLibrary::sanitizedCaptureFileName);
    return m_videoQuick.get();
}

} // namespace talvorn
