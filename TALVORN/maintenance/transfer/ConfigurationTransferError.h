#pragma once

#include <QString>

namespace talvorn {

// A failure of the settings transfer; `message` is the whole report, shown or recorded unchanged.
struct ConfigurationTransferError {
    enum class Kind {
        invalid,
        tooLarge,
        settingsChanged,
        storageUnavailable,
        // A file, decoding or system failure, carrying the system's own description.
        system,
        // The choices for imported profiles do not make a library yet.
        profilesNeedSelection,
        profileLimit,
        profileEmpty,
        profileNeedsDevice,
    };

    Kind kind = Kind::invalid;
    QString message;

    static ConfigurationTransferError invalid();
    static ConfigurationTransferError tooLarge();
    static ConfigurationTransferError settingsChanged();
    static ConfigurationTransferError storageUnavailable();
    static ConfigurationTransferError system(const QString& description);
    // The description of a record or value that does not decode.
    static ConfigurationTransferError undecodable();
    static ConfigurationTransferError profilesNeedSelection();
    static ConfigurationTransferError profileLimit();
    static ConfigurationTransferError profileEmpty();
    static ConfigurationTransferError profileNeedsDevice();

    friend bool operator==(const ConfigurationTransferError&, const ConfigurationTransferError&) = default;
};

} // namespace talvorn
