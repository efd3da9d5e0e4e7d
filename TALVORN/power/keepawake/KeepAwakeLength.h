#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <variant>

namespace talvorn {

// How long a session is asked to run: a number of seconds, until a date, or until it is ended.
struct KeepAwakeLength {
    struct Duration {
        double seconds = 0;
        friend bool operator==(const Duration&, const Duration&) = default;
    };
    struct Until {
        QDateTime date;
        friend bool operator==(const Until&, const Until&) = default;
    };
    struct Indefinitely {
        friend bool operator==(const Indefinitely&, const Indefinitely&) = default;
    };

    std::variant<Duration, Until, Indefinitely> value;

    static constexpr double longestSeconds = 604'800;

    static KeepAwakeLength duration(double seconds) { return {Duration{seconds}}; }
    static KeepAwakeLength until(const QDateTime& date) { return {Until{date}}; }
    static KeepAwakeLength indefinitely() { return {Indefinitely{}}; }

    // None when the length may be used at `now`: a finite number of seconds above 0 and at most 7 days,
    // counted to the date for an until-length; an indefinite length always may.
    std::optional<QString> validationMessage(const QDateTime& now) const;

    friend bool operator==(const KeepAwakeLength&, const KeepAwakeLength&) = default;
};

} // namespace talvorn
