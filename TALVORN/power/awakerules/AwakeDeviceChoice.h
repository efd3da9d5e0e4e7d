#pragma once

#include <QHashFunctions>
#include <QString>

namespace talvorn {

// One sampled device or place a value condition can match: `id` is what a condition's value is
// compared with, `name` what the user reads.
struct AwakeDeviceChoice {
    QString id;
    QString name;

    friend bool operator==(const AwakeDeviceChoice&, const AwakeDeviceChoice&) = default;
};

inline size_t qHash(const AwakeDeviceChoice& choice, size_t seed = 0) noexcept {
    return qHashMulti(seed, choice.id, choice.name);
}

} // namespace talvorn
