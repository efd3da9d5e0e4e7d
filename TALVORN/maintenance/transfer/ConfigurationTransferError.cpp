#include "TALVORN/maintenance/transfer/ConfigurationTransferError.h"

namespace talvorn {

ConfigurationTransferError ConfigurationTransferError::invalid() {
    return {Kind::invalid,
            QStringLiteral("The configuration contains invalid or nonportable values. Nothing was changed.")};
}

ConfigurationTransferError ConfigurationTransferError::tooLarge() {
    return {Kind::tooLarge,
            QStringLiteral("The configuration exceeds the supported size limit. Nothing was changed.")};
}

ConfigurationTransferError ConfigurationTransferError::settingsChanged() {
    return {Kind::settingsChanged,
            QStringLiteral("Settings changed after the import was reviewed. Review the "
                           "import again before applying it.")};
}

ConfigurationTransferError ConfigurationTransferError::storageUnavailable() {
    return {Kind::storageUnavailable, QStringLiteral("The local recovery or pending-import file could not be "
                                                     "saved. Check storage access and try again.")};
}

ConfigurationTransferError ConfigurationTransferError::system(const QString& description) {
    return {Kind::system, description};
}

ConfigurationTransferError ConfigurationTransferError::undecodable() {
    return system(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
}

} // namespace talvorn
