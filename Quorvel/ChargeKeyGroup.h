#pragma once

#include <QStringList>
#include <cstdint>

namespace quorvel {

// Keys that are written and read together: each must report `size` and `type`; `value` marks a key as
// engaged, 0 as released.
struct ChargeKeyGroup {
    QStringList keys;
    int size = 0;
    QString type;
    std::uint8_t value = 0;

    friend bool operator==(const ChargeKeyGroup&, const ChargeKeyGroup&) = default;
};

} // namespace quorvel
