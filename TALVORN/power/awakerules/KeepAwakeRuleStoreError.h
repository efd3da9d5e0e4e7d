#pragma once

#include <QString>

namespace talvorn {

// Why the stored rule set could not be read or written. The calling controller chooses what the user
// reads; `detail` says what was wrong, for the log.
struct KeepAwakeRuleStoreError {
    enum class Kind {
        // Not a data value, too large, or not a valid rule set.
        invalidConfiguration,
        // The data did not decode as a rule set.
        decodingFailed,
        // The settings store refused the write; `detail` is its sentence.
        writeFailed,
    };

    Kind kind = Kind::invalidConfiguration;
    QString detail;
};

} // namespace talvorn
