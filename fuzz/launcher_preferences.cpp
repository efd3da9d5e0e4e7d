// The launcher's stored settings: whatever the bytes, decoding gives usable preferences (at most 50
// quicklinks, a search template with "{query}") and what they encode to decodes back unchanged.
#include "TALVORN/launcher/search/LauncherPreferences.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::LauncherPreferences;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::expected<LauncherPreferences, QString> decoded = LauncherPreferences::fromJson(bytes);
    if (!decoded) {
        require(!decoded.error().isEmpty(), "a refusal says why", bytes);
        return 0;
    }
    require(decoded->quicklinks.size() <= LauncherPreferences::mostQuicklinks, "at most 50 quicklinks", bytes);
    require(decoded->searchTemplate.contains(QStringLiteral("{query}")), "the template has its placeholder", bytes);
    require(LauncherPreferences::fromJson(decoded->encoded()) == *decoded, "encoded preferences read back unchanged",
            bytes);
    return 0;
}
