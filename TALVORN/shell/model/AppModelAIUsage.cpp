// The AI usage engine's place in the application model: one controller, made the first time a page,
// the meter or a tile asks for it, over the settings store, the continuous clock, the keyring and the
// desktop's notifications, with a price catalog cached in the caches folder.
#include "TALVORN/automation/aiscanner/AIUsageLogScanning.h"
#include "TALVORN/automation/aiscanner/AIUsageLogWatcher.h"
#include "TALVORN/automation/aiusage/AIPricingCatalog.h"
#include "TALVORN/automation/aiusage/AIServiceKeyStore.h"
#include "TALVORN/automation/aiusage/AIServiceRequests.h"
#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "platform/Platform.h"
#include "platform/power/Power.h"

#include <QDir>

namespace talvorn {

AIUsageController* AppModel::aiUsage() {
    if (m_aiUsage)
        return m_aiUsage.get();
    if (!m_platform.power || !m_platform.power->clock)
        return nullptr;
    if (!m_aiServiceTransport)
        m_aiServiceTransport = std::make_unique<AIServiceTransport>();
    if (!m_aiServiceKeys && m_platform.keychain)
        m_aiServiceKeys = std::make_unique<AIServiceKeyStore>(*m_platform.keychain);
    const QString home = QDir::homePath();
    auto scanner = std::make_shared<AIUsageLogScanning>(std::make_shared<AIUsageScanner>(
        home, AIUsageScanner::defaultSummaryPath(), std::make_shared<AIUsageLogWatcher>()));
    m_aiUsage = std::make_unique<AIUsageController>(AIUsageController::Dependencies{
        *m_settingsStore.defaults(), *m_platform.power->clock,
        std::make_unique<AIPricingCatalog>(QDir(m_platform.paths.caches).filePath(QStringLiteral("model-prices.json"))),
        std::move(scanner), m_aiServiceKeys.get(), m_platform.notifications.get(), home,
        AIUsageController::Sources::standard(*m_aiServiceTransport, home,
                                             QDir(m_platform.paths.applicationSupport).filePath(QStringLiteral("ClaudeProbe")))});
    return m_aiUsage.get();
}

} // namespace talvorn
