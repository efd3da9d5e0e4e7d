#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "TALVORN/shell/model/AppModel.h"

namespace talvorn {

VideoQuickConverter* AppModel::videoQuick() {
    if (!m_videoQuick)
        // Output names follow the captures' rule for a safe file name, with room left for the highest
        // number and the longest extension.
        m_videoQuick = std::make_unique<VideoQuickConverter>(*m_settingsStore.defaults(), [](const QString& name) {
            return CaptureLibrary::fittedBaseName(CaptureLibrary::sanitizedCaptureFileName(name), QStringLiteral(" 9999.mp4"));
        });
    return m_videoQuick.get();
}

} // namespace talvorn
