#include "TALVORN/files/favorites/FileManagerRevealDriver.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/files/FileManager.h"
#include "platform/instances/RunningApplications.h"
#include "platform/windows/WindowSystem.h"

namespace talvorn {

FinderRevealService* AppModel::finderReveal() {
    if (!m_finderReveal && m_platform.fileManager) {
        m_revealDriver = std::make_unique<FileManagerRevealDriver>(*m_platform.fileManager, m_platform.runningApplications.get(),
                                                                   m_platform.windowSystem.get(), nullptr);
        m_finderReveal = std::make_unique<FinderRevealService>(*m_revealDriver);
    }
    return m_finderReveal.get();
}

} // namespace talvorn
