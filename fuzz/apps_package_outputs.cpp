// What flatpak prints for its listings, updates and sizes, whatever it is: every name that comes out
// could be passed to a command, and an estimate is a size.
#include "TALVORN/apps/inventory/AppUpdatePlan.h"
#include "TALVORN/apps/inventory/FlatpakUpdateSource.h"
#include "TALVORN/apps/leftovers/FlatpakPackages.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    using talvorn::FlatpakPackages;
    const QList<FlatpakPackages::Package> packages = FlatpakPackages::parseList(text, true);
    for (const FlatpakPackages::Package& package : packages)
        require(talvorn::AppUpdatePlan::isPlausibleBundleIdentifier(package.name) && !package.name.startsWith(QLatin1Char('-')),
                "a listed name is a plain id", bytes);
    for (const FlatpakPackages::Outdated& item : FlatpakPackages::parseUpdates(text, packages))
        require(talvorn::AppUpdatePlan::isPlausibleBundleIdentifier(item.name), "an update's name is a plain id", bytes);
    const qsizetype middle = text.size() / 2;
    const std::optional<QString> estimate = FlatpakPackages::unusedSize(text.left(middle), text.mid(middle));
    require(!estimate || !estimate->isEmpty(), "an estimate is a size", bytes);
    for (auto it = talvorn::FlatpakUpdateSource::parse(bytes).constBegin(); it != talvorn::FlatpakUpdateSource::parse(bytes).constEnd(); ++it)
        require(talvorn::AppUpdatePlan::isPlausibleBundleIdentifier(it.key()) && it->size() <= 1024,
                "an update is a plain id with a short version", bytes);
    return 0;
}
