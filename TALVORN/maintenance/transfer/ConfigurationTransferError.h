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

    friend bool operator==(const ConfigurationTransferError&, const ConfigurationTransferError&) = default;
};

} // namespace talvorn
