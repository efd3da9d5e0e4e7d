// The desktop pictures' stored record and the colour texts it holds. Whatever the bytes: decoding never
// fails loudly, a record that is valid survives its own encoding unchanged, and a colour that reads is
// written back as the same six digits.
#include "TALVORN/extras/wallpapers/WallpaperPreferences.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::WallpaperPreferences;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto decoded = WallpaperPreferences::decoded(bytes); decoded && decoded->isValid()) {
        const auto again = WallpaperPreferences::decoded(decoded->encoded());
        require(again.has_value() && *again == *decoded, "a valid record reads back as itself", bytes);
    }
    const QString text = QString::fromUtf8(bytes);
    if (const auto color = talvorn::wallpaperColor(text)) {
        const QString written = talvorn::wallpaperColorText(*color);
        require(written.size() == 7 && written.startsWith(QLatin1Char('#')), "a colour is written as #RRGGBB", bytes);
        require(talvorn::wallpaperColor(written) == color, "a written colour reads back as itself", bytes);
    }
    return 0;
}
