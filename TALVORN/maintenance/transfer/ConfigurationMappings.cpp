#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"

namespace talvorn {

QString ConfigurationMappings::joinedKey(const QUuid& first, const QUuid& second) {
    return configurationfields::uuidText(first) + QLatin1Char('/') + configurationfields::uuidText(second);
}

} // namespace talvorn
