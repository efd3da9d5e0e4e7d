#pragma once

#include <QString>

namespace talvorn {

// Whether any byte of the text's UTF-8 form lies outside printable ASCII (space to tilde); false for the
// empty text. Sensor ids and the keys that name them must pass it.
inline bool containsNonPrintableASCII(const QString& text) {
    for (const char byte : text.toUtf8()) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value > 0x7E)
            return true;
    }
    return false;
}

} // namespace talvorn
