#pragma once

#include <QString>

namespace talvorn {

// Why an update was refused, with the sentence the update window shows unchanged.
struct UpdateFailure {
    enum class Kind {
        untrustedKey,
        badDownload,
        badSignature,
        badApp,
        notNotarized,
        cannotReplace,
        translocated,
        // Anything else that went wrong on the way (a folder that cannot be made, a lost connection).
        other,
    };

    Kind kind = Kind::other;

    QString message() const;

    friend bool operator==(const UpdateFailure&, const UpdateFailure&) = default;
};

} // namespace talvorn
