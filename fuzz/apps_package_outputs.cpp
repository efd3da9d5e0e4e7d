// What flatpak and brew print for their listings, updates and sizes, whatever it is: every name that
// comes out could be passed to a command, and an estimate is a size.
#include "TALVORN/apps/inventory/AppUpdatePlan.h"
#include "TALVORN/apps/inventory/FlatpakUpdateSource.h"
#include "TALVORN/apps/leftovers/FlatpakPackages.h"
#include "TALVORN/apps/leftovers/HomebrewPackages.h"
#include "fuzz/FuzzCheck.h"

#include <QJsonDocument>
#include <QJsonObject>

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
    // One parsed table: iterators into two separate temporaries never meet, and the first dangles.
    const auto updates = talvorn::FlatpakUpdateSource::parse(bytes);
    for (auto it = updates.constBegin(); it != updates.constEnd(); ++it)
        require(talvorn::AppUpdatePlan::isPlausibleBundleIdentifier(it.key()) && it->size() <= 1024,
                "an update is a plain id with a short version", bytes);
    // Homebrew's listing keeps every line; a name only reaches a command once it is checked.
    const talvorn::HomebrewPackages brew(QStringList{});
    for (const talvorn::PackageManager::Package& package : talvorn::HomebrewPackages::parseList(text, true)) {
        require(!package.name.isEmpty() && !package.name.contains(QLatin1Char(' ')), "a listed name is one piece", bytes);
        if (const auto arguments = brew.uninstallArguments(package.name))
            require(!arguments->last().startsWith(QLatin1Char('-')), "no name reaches brew as an option", bytes);
    }
    const QJsonObject document = QJsonDocument::fromJson(bytes).object();
    for (const QString& key : {QStringLiteral("casks"), QStringLiteral("formulae")})
        static_cast<void>(talvorn::HomebrewPackages::parseOutdated(document, key, key == QLatin1String("casks")));
    const std::optional<QString> announced = talvorn::HomebrewPackages::cleanupEstimate(text.left(middle), text.mid(middle));
    require(!announced || (!announced->isEmpty() && !announced->contains(QLatin1Char(' '))), "an announced size is one word", bytes);
    return 0;
}
