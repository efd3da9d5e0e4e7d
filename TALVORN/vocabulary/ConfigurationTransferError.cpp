/*
 * Builds the failures of a settings transfer as finished values: a kind that code can branch on
 * and a complete sentence that can be shown as it stands. Failures without a field path are passed
 * up unchanged. One about an unreadable field also carries that field's path, starting at the
 * innermost record; `within` is then applied once per enclosing record on the way out, and the
 * sentence is rebuilt around the longer path each time. The values share no state, so the only
 * order that matters is applying `within` from the inside outwards.
 */
#include "TALVORN/vocabulary/ConfigurationTransferError.h"

namespace talvorn {

using Error = ConfigurationTransferError;

Error Error::unreadableSection(const QString& title) {
    return {Kind::unreadableSection,
            title + QStringLiteral(" could not be read. Resolve its recovery state before exporting it."), std::nullopt};
}

Error Error::unsupported() {
    return {Kind::unsupported,
            QStringLiteral("This is not a supported TALVORN shared configuration. Nothing was changed."), std::nullopt};
}

Error Error::invalid() {
    return {Kind::invalid,
            QStringLiteral("The configuration contains invalid or nonportable values. Nothing was changed."), std::nullopt};
}

namespace {

// The limits are round numbers in one unit or another: said in that unit.
QString sizeText(qint64 bytes) {
    constexpr qint64 kibibyte = 1024;
    constexpr qint64 megabyte = 1'000'000;
    // The lower bound matters as much as the remainder: 0 leaves no remainder for any unit, and
    // without the bound it would read "0 MiB" instead of "0 bytes". 16777216 gives "16 MiB".
    if (bytes >= kibibyte * kibibyte && bytes % (kibibyte * kibibyte) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (kibibyte * kibibyte));
    // Decimal megabytes come before kibibytes because some values divide evenly by both: 128000000
    // reads "128 MB" here, but would read "125000 KiB" if the next test came first.
    if (bytes >= megabyte && bytes % megabyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / megabyte);
    if (bytes >= kibibyte && bytes % kibibyte == 0)
        return QStringLiteral("%1 KiB").arg(bytes / kibibyte);
    // Whatever no unit divides evenly is given exactly, never rounded: 1500 reads "1500 bytes".
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

Error Error::tooLarge(qint64 byteLimit) {
    return {Kind::tooLarge,
            QStringLiteral("The configuration exceeds the supported size limit of %1. Nothing was changed.")
                .arg(sizeText(byteLimit)),
            std::nullopt};
}

Error Error::tooManyRecoveries(qsizetype limit) {
    // Shares its kind with the size failure, so only the message tells the two apart, and code
    // that branches on the kind treats them alike.
    return {Kind::tooLarge,
            QStringLiteral("TALVORN keeps up to %1 local recovery copies. Delete one before making another. "
                           "Nothing was changed.")
                .arg(limit),
            std::nullopt};
}

Error Error::tooManyFiles(const QString& folder, qsizetype limit) {
    return {Kind::tooLarge,
            QStringLiteral("The folder “%1” holds more than %2 files, more than TALVORN reads there. Move out the "
                           "files TALVORN did not put there. Nothing was changed.")
                .arg(folder)
                .arg(limit),
            std::nullopt};
}

Error Error::needsMapping() {
    return {Kind::needsMapping, QStringLiteral("Map the required applications, folders, displays and windows, "
                                               "or deselect those sections."), std::nullopt};
}

Error Error::settingsChanged() {
    return {Kind::settingsChanged,
            QStringLiteral("Settings changed after the import was reviewed. Review the "
                           "import again before applying it."), std::nullopt};
}

Error Error::storageUnavailable() {
    return {Kind::storageUnavailable, QStringLiteral("The local recovery or pending-import file could not be "
                                                     "saved. Check storage access and try again."), std::nullopt};
}

Error Error::pendingExists() {
    return {Kind::pendingExists, QStringLiteral("Another import is already prepared. Cancel it before "
                                                "preparing a different import."), std::nullopt};
}

Error Error::recoveryLimit() {
    // The count is written into the sentence, not passed in as for `tooManyRecoveries`, so a
    // change to the enforced limit must be repeated here.
    return {Kind::recoveryLimit, QStringLiteral("TALVORN keeps up to 20 local recovery copies. Delete one "
                                                "before preparing an import."), std::nullopt};
}

Error Error::profilesNeedSelection() {
    return {Kind::profilesNeedSelection,
            QStringLiteral("Select at least one profile to import, or deselect TALVORN Profiles."), std::nullopt};
}

Error Error::profileLimit() {
    // The 32 is fixed text too and has to follow the enforced limit.
    return {Kind::profileLimit, QStringLiteral("TALVORN keeps up to 32 profiles. Select fewer profiles, replace "
                                               "existing ones, or delete profiles you no longer need."), std::nullopt};
}

Error Error::profileEmpty() {
    return {Kind::profileEmpty, QStringLiteral("An imported profile would neither change audio nor keep the "
                                               "computer awake. Choose a device for it or deselect it."), std::nullopt};
}

Error Error::profileNeedsDevice() {
    return {Kind::profileNeedsDevice,
            QStringLiteral("Choose one of this computer's audio devices for each selected profile, or leave "
                           "that audio route unchanged. If a device was connected or removed, use Refresh "
                           "Audio Devices."), std::nullopt};
}

Error Error::system(const QString& description) {
    return {Kind::system, description, std::nullopt};
}

Error Error::undecodable() {
    // Has no field, so `within` leaves it alone. A record that should be named by its holders
    // starts from `unreadableField` with an empty path instead.
    return system(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
}

Error Error::unreadableField(const QString& path) {
    Error error = system(
        QStringLiteral("The data couldn't be read because “%1” is missing or isn't in the correct format.").arg(path));
    // Kept apart from the message so that `within` can extend the path without taking the sentence
    // apart.
    error.field = path;
    return error;
}

Error Error::within(const QString& place) const {
    if (!field)
        return *this;
    // An empty path means the record itself, so the place becomes the whole path; an index
    // attaches without a dot. "[2].kind" within "favorites" gives "favorites[2].kind".
    if (field->isEmpty() || field->startsWith(QLatin1Char('[')))
        return unreadableField(place + *field);
    // A plain name needs the separator: "kind" within "[2]" gives "[2].kind".
    return unreadableField(place + QLatin1Char('.') + *field);
}

} // namespace talvorn
