#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"

#include "TALVORN/vocabulary/PortableRecordList.h"

namespace talvorn {

QString ConfigurationMappings::joinedKey(const QUuid& first, const QUuid& second) {
    return portable::joinedKey(first, second);
}

} // namespace talvorn
