#pragma once

#include "platform/testing/SameDefaultsValue.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdio>
#include <cstdlib>

// What the fuzz programs assert beyond "no crash": a property that failed is reported like a crash,
// so libFuzzer keeps the input that shows it.
namespace talvorn::fuzz {

inline void require(bool holds, const char* property, const QByteArray& detail = {}) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n%s\n", property, detail.constData());
    std::abort();
}

// Equality of decoded defaults values as a reader sees them.
inline bool sameValue(const QVariant& a, const QVariant& b) {
    return platform::sameDefaultsValue(a, b);
}

} // namespace talvorn::fuzz
