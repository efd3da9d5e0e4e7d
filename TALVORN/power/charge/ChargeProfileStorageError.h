#pragma once

namespace talvorn {

// Why a charging profile library or rule set could not be read, changed or stored. It carries no
// sentence of its own: the charge controller words each failure for the place it happened.
struct ChargeProfileStorageError {
    enum class Kind { invalidConfiguration };
    Kind kind = Kind::invalidConfiguration;

    friend bool operator==(const ChargeProfileStorageError&, const ChargeProfileStorageError&) = default;
};

} // namespace talvorn
