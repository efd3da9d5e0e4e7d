#pragma once

#include "shared/FanProfile.h"
#include "shared/RecordError.h"

#include <QByteArray>
#include <QList>
#include <expected>
#include <variant>

namespace talvorn {

// The user's saved fan profiles, stored as JSON under "talvorn.fanProfiles.v1".
struct FanProfileLibrary {
    static constexpr qsizetype maximumBytes = 131072;
    static constexpr qsizetype maximumProfiles = 32;

    // The stored form broke a rule; the caller tells the user.
    struct InvalidData {};
    using Failure = std::variant<InvalidData, RecordError>;

    qint64 version = 1;
    QList<FanProfile> profiles;

    friend bool operator==(const FanProfileLibrary&, const FanProfileLibrary&) = default;

    QByteArray encode() const;
    // The library in `bytes` when it passes every check that needs no fan limits: at most 128 KiB,
    // version 1, at most 32 profiles with distinct ids, each with a valid name and rules, every speed
    // within 1…30000 and every curve ending at its own highest speed. A decoding failure is passed on as
    // the decoder's error; nothing is dropped or repaired.
    static std::expected<FanProfileLibrary, Failure> validated(const QByteArray& bytes);
};

} // namespace talvorn
