/*
 * Words the notices for a change of the network and the free-space line of a disk.
 * networkChangeNotice compares two readings and returns at the first case that fits, so the order
 * of its tests is its order of priority; linkName and linkSymbol supply the wording and symbol of
 * a link. freeSpaceLine stands apart from these. Nothing is kept between calls, and an empty
 * optional means there is nothing to say.
 */
#include "TALVORN/island/sources/SystemNoticeTexts.h"

#include <QLocale>

namespace talvorn {

namespace {

using Link = platform::NetworkPath::Link;

QString linkName(Link link) {
    switch (link) {
    case Link::wifi:
        return QStringLiteral("Wi-Fi");
    case Link::ethernet:
        return QStringLiteral("Ethernet");
    case Link::hotspot:
        return QStringLiteral("Personal Hotspot");
    case Link::other:
        return QStringLiteral("Network");
    case Link::none:
        break;
    }
    return QStringLiteral("Offline");
}

QString linkSymbol(Link link) {
    switch (link) {
    case Link::wifi:
        return QStringLiteral("wifi");
    case Link::ethernet:
        return QStringLiteral("cable.connector");
    case Link::hotspot:
        return QStringLiteral("personalhotspot");
    case Link::other:
        return QStringLiteral("network");
    case Link::none:
        break;
    }
    return QStringLiteral("wifi.slash");
}

} // namespace

std::optional<SystemNotice> networkChangeNotice(const platform::NetworkPath::Reading& from,
                                                const platform::NetworkPath::Reading& to) {
    if (from.link != Link::none && to.link == Link::none)
        return SystemNotice{QStringLiteral("wifi.slash"), QStringLiteral("Offline"), QStringLiteral("No network connection")};
    if (from.link == Link::none && to.link != Link::none)
        return SystemNotice{linkSymbol(to.link), QStringLiteral("Back online"), linkName(to.link)};
    // With no link after the change the loss of the VPN is not told: the first test has already
    // said Offline, or the machine was offline before.
    if (from.vpn && !to.vpn && to.link != Link::none)
        return SystemNotice{QStringLiteral("lock.open.fill"), QStringLiteral("VPN disconnected"), std::nullopt};
    if (!from.vpn && to.vpn)
        return SystemNotice{QStringLiteral("lock.shield.fill"), QStringLiteral("VPN connected"), std::nullopt};
    if (from.link == to.link)
        return std::nullopt;
    // Both links are real and differ here: Wi-Fi to Ethernet gives "Now on Ethernet".
    return SystemNotice{linkSymbol(to.link), QStringLiteral("Now on ") + linkName(to.link), std::nullopt};
}

std::optional<QString> freeSpaceLine(std::optional<qint64> available, std::optional<qint64> total) {
    if (!total || *total <= 0 || !available)
        return std::nullopt;
    const QLocale locale;
    // Units step by 1000 and keep one decimal: 12300000000 bytes read 12.3 GB in an English
    // locale.
    return locale.formattedDataSize(*available, 1, QLocale::DataSizeSIFormat) + QStringLiteral(" free of ") +
           locale.formattedDataSize(*total, 1, QLocale::DataSizeSIFormat);
}

} // namespace talvorn
