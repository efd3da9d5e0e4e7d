#pragma once

#include "platform/network/NetworkPath.h"

#include <QString>
#include <optional>

namespace talvorn {

// The words and symbols of the island's system notices.
struct SystemNotice {
    QString symbol;
    QString title;
    std::optional<QString> detail;
    friend bool operator==(const SystemNotice&, const SystemNotice&) = default;
};

// Whether a settled change of the network is worth a notice, and which: going offline, coming back,
// a VPN going down or up (which speaks for a change of link at the same time), another link.
std::optional<SystemNotice> networkChangeNotice(const platform::NetworkPath::Reading& from,
                                                const platform::NetworkPath::Reading& to);

// "12.3 GB free of 64 GB" for a freshly mounted disk; none unless both are known and the total is
// above zero.
std::optional<QString> freeSpaceLine(std::optional<qint64> available, std::optional<qint64> total);

} // namespace talvorn
