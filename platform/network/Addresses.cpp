/*
 * Decides from the text alone whether a host is this machine: first by the name localhost, then,
 * without any brackets, by reading it as IPv4 and as IPv6.
 */
#include "platform/network/Addresses.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace talvorn::platform {

bool isLoopbackAddress(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    // A zone ("fe80::1%eth0") names an interface of a link-local address, never a loopback one.
    if (bare.contains(QLatin1Char('%')))
        return false;
    const QByteArray text = bare.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    // A mapped IPv4 address fills bytes 12 to 15, so byte 12 is its first octet.
    if (::inet_pton(AF_INET6, text.constData(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

} // namespace talvorn::platform
