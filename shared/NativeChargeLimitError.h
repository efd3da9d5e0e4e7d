#pragma once

#include <QString>

namespace talvorn {

// Why a change of the battery's own charge limit failed; `description()` is shown to the user unchanged.
struct NativeChargeLimitError {
    enum class Kind { notAllowed, refused, unavailable };

    Kind kind = Kind::unavailable;
    int percentage = 0; // the refused step, for notAllowed
    QString reason;     // what the system or the caller said, for refused

    static NativeChargeLimitError notAllowed(int percentage) { return {Kind::notAllowed, percentage, {}}; }
    static NativeChargeLimitError refused(const QString& reason) { return {Kind::refused, 0, reason}; }
    static NativeChargeLimitError unavailable() { return {Kind::unavailable, 0, {}}; }

    QString description() const;

    friend bool operator==(const NativeChargeLimitError&, const NativeChargeLimitError&) = default;
};

} // namespace talvorn
