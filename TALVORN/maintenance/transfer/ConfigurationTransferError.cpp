/*
 * Builds the failure values of a settings transfer, each pairing a kind to branch on with the full
 * sentence shown to the user. The braces fill the struct by position, so kind must stay declared
 * before message. Equality compares both members, so rewording a sentence also changes which
 * values compare equal.
 */
#include "TALVORN/maintenance/transfer/ConfigurationTransferError.h"

namespace talvorn {

// A default-constructed error has this kind too but an empty message, so the two don't compare
// equal.
ConfigurationTransferError ConfigurationTransferError::invalid() {
    return {Kind::invalid,
            QStringLiteral("The configuration contains invalid or nonportable values. Nothing was changed.")};
}

// The text promises that nothing was changed, so return it only before the first write.
ConfigurationTransferError ConfigurationTransferError::tooLarge() {
    return {Kind::tooLarge,
            QStringLiteral("The configuration exceeds the supported size limit. Nothing was changed.")};
}

ConfigurationTransferError ConfigurationTransferError::settingsChanged() {
    return {Kind::settingsChanged,
            QStringLiteral("Settings changed after the import was reviewed. Review the "
                           "import again before applying it.")};
}

// One text covers both the recovery and the pending-import file, so it doesn't tell which save
// failed.
ConfigurationTransferError ConfigurationTransferError::storageUnavailable() {
    return {Kind::storageUnavailable, QStringLiteral("The local recovery or pending-import file could not be "
                                                     "saved. Check storage access and try again.")};
}

// The description becomes the whole message, so an empty one yields a blank report.
ConfigurationTransferError ConfigurationTransferError::system(const QString& description) {
    return {Kind::system, description};
}

// Shares Kind::system with file failures; only the message tells them apart.
ConfigurationTransferError ConfigurationTransferError::undecodable() {
    return system(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
}

ConfigurationTransferError ConfigurationTransferError::profilesNeedSelection() {
    return {Kind::profilesNeedSelection,
            QStringLiteral("Select at least one profile to import, or deselect TALVORN Profiles.")};
}

// The 32 is plain text here, so it must be edited along with the limit itself.
ConfigurationTransferError ConfigurationTransferError::profileLimit() {
    return {Kind::profileLimit, QStringLiteral("TALVORN keeps up to 32 profiles. Select fewer profiles, replace existing "
                                               "ones, or delete profiles you no longer need.")};
}

ConfigurationTransferError ConfigurationTransferError::profileEmpty() {
    return {Kind::profileEmpty, QStringLiteral("An imported profile would neither change audio nor keep the computer "
                                               "awake. Choose a device for it or deselect it.")};
}

ConfigurationTransferError ConfigurationTransferError::profileNeedsDevice() {
    return {Kind::profileNeedsDevice,
            QStringLiteral("Choose one of this computer's audio devices for each selected profile, or leave that audio "
                           "route unchanged. If a device was connected or removed, use Refresh Audio Devices.")};
}

} // namespace talvorn
