// A cask catalogue, whatever it holds: every indexed name is a bundle file name, every cask keeps at
// most 400 identifier texts, and matching against it never fails.
#include "TALVORN/apps/inventory/CaskCatalog.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto index = talvorn::CaskCatalog::index(bytes);
    if (!index)
        return 0;
    require(!index->isEmpty(), "an index is never empty", bytes);
    for (auto it = index->constBegin(); it != index->constEnd(); ++it) {
        require(it.key().endsWith(QLatin1String(".app")) && it.key() == it.key().toLower(), "a key is a bundle name", bytes);
        for (const talvorn::CaskEntry& entry : it.value()) {
            require(entry.identifiers.size() <= talvorn::CaskCatalog::maximumIdentifiers, "at most 400 texts", bytes);
            require(!entry.homepage || entry.homepage->scheme() == QLatin1String("https"), "the homepage is HTTPS", bytes);
            talvorn::InstalledApplication app;
            app.url = QUrl::fromLocalFile(QStringLiteral("/apps/") + it.key());
            app.bundleID = entry.identifiers.value(0);
            const talvorn::CaskCatalog::Match match = talvorn::CaskCatalog::match(app, *index);
            static_cast<void>(match);
        }
    }
    return 0;
}
