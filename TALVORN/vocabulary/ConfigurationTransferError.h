#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// A failure of the settings transfer; `message` is the whole report, shown or recorded unchanged.
// Two failures are equal when they are of one kind with one message, so two unreadable sections with
// different titles differ.
struct ConfigurationTransferError {
    enum class Kind {
        unreadableSection,
        unsupported,
        invalid,
        tooLarge,
        needsMapping,
        settingsChanged,
        storageUnavailable,
        pendingExists,
        // Preparing refused because the local recovery copies reached their limit.
        recoveryLimit,
        // The choices for imported profiles do not make a library yet.
        profilesNeedSelection,
        profileLimit,
        profileEmpty,
        profileNeedsDevice,
        // A file, decoding or system failure, carrying the system's own description.
        system,
    };

    Kind kind = Kind::invalid;
    QString message;
    // The path in the shared file of the field that did not read ("favorites[2].kind"), empty while it is
    // the record itself; none for every other failure.
    std::optional<QString> field;

    // `title` followed directly by the fixed sentence, which begins with a space.
    static ConfigurationTransferError unreadableSection(const QString& title);
    static ConfigurationTransferError unsupported();
    static ConfigurationTransferError invalid();
    // A file or record over `byteLimit` bytes, which the sentence names.
    static ConfigurationTransferError tooLarge(qint64 byteLimit);
    // Also `tooLarge`, for the store's limits that are not sizes: the copies kept, and the files that
    // `folder` (a path on this machine) may hold.
    static ConfigurationTransferError tooManyRecoveries(qsizetype limit);
    static ConfigurationTransferError tooManyFiles(const QString& folder, qsizetype limit);
    static ConfigurationTransferError needsMapping();
    static ConfigurationTransferError settingsChanged();
    static ConfigurationTransferError storageUnavailable();
    static ConfigurationTransferError pendingExists();
    static ConfigurationTransferError recoveryLimit();
    static ConfigurationTransferError profilesNeedSelection();
    static ConfigurationTransferError profileLimit();
    static ConfigurationTransferError profileEmpty();
    static ConfigurationTransferError profileNeedsDevice();
    static ConfigurationTransferError system(const QString& description);
    // The description of a record or value that does not decode.
    static ConfigurationTransferError undecodable();
    // A field of the shared file that is missing or not of its form, named by its path.
    static ConfigurationTransferError unreadableField(const QString& path);
    // The same failure seen from the record that holds it: an unreadable field's path gains `place` in
    // front (a name, or an index in brackets); any other failure stays as it is.
    ConfigurationTransferError within(const QString& place) const;

    friend bool operator==(const ConfigurationTransferError&, const ConfigurationTransferError&) = default;
};

} // namespace talvorn
