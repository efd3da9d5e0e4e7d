// An update feed, whatever it holds: the parser keeps its limits, every link it keeps is HTTPS with a
// host, and choosing the newest release never fails on what it parsed.
#include "TALVORN/apps/inventory/AppUpdateChecker.h"
#include "TALVORN/apps/inventory/AppcastParser.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

namespace {
bool secure(const std::optional<QUrl>& url) {
    return !url || (url->scheme() == QLatin1String("https") && !url->host().isEmpty());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto feed = talvorn::AppcastParser::parse(bytes);
    if (!feed)
        return 0;
    require(feed->items.size() <= talvorn::AppcastParser::maximumItems, "at most 2,001 items", bytes);
    require(secure(feed->channelLink), "the channel link is HTTPS", bytes);
    for (const talvorn::AppcastItem& item : feed->items)
        require(secure(item.link), "an item's link is HTTPS", bytes);
    const auto newest = talvorn::AppUpdateChecker::newestItem(feed->items);
    require(!newest || feed->items.contains(*newest), "the newest is one of the items", bytes);
    return 0;
}
