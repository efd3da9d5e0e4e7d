/*
 * Builds route netlink bytes in memory, so that a link dump can be parsed without asking a kernel.
 * Attributes are nested in a link message, and messages are joined one after another with the end
 * message last. Messages and attributes are padded to the netlink boundary so that what follows
 * starts aligned, while their length fields keep the unpadded size.
 */
#pragma once

#include <QByteArray>
#include <cstring>
#include <linux/if.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

namespace talvorn::platform {

// Netlink messages as the kernel lays them out, for the link dump's tests and fuzz seeds.
struct LinkDumpBytes {
    static void pad(QByteArray& bytes) {
        while (bytes.size() % NLMSG_ALIGNTO)
            bytes.append('\0');
    }
    // The length covers header and payload but not the padding: the name "lo" with its zero byte
    // is 3 bytes, so the field says 7 while 8 bytes are returned.
    static QByteArray attribute(unsigned short type, const QByteArray& payload) {
        rtattr header{};
        header.rta_type = type;
        header.rta_len = static_cast<unsigned short>(RTA_LENGTH(payload.size()));
        QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
        bytes.append(payload);
        pad(bytes);
        return bytes;
    }
    static QByteArray message(unsigned short type, unsigned short flags, const QByteArray& payload) {
        nlmsghdr header{};
        header.nlmsg_type = type;
        header.nlmsg_flags = flags;
        header.nlmsg_len = static_cast<unsigned>(NLMSG_LENGTH(payload.size()));
        QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
        bytes.append(payload);
        pad(bytes);
        return bytes;
    }
    // Packet counts are a thousandth of the byte counts, rounded down. Errors and drops are fixed
    // at 1, 2 and 3, which lets a test notice swapped fields.
    static QByteArray link(int index, unsigned flags, const QByteArray& name, unsigned long long received,
                           unsigned long long sent, unsigned short messageFlags = NLM_F_MULTI) {
        ifinfomsg info{};
        info.ifi_index = index;
        info.ifi_flags = flags;
        QByteArray payload(reinterpret_cast<const char*>(&info), sizeof info);
        pad(payload);
        payload.append(attribute(IFLA_IFNAME, name + QByteArray(1, '\0')));
        rtnl_link_stats64 stats{};
        stats.rx_bytes = received;
        stats.tx_bytes = sent;
        stats.rx_packets = received / 1000;
        stats.tx_packets = sent / 1000;
        stats.rx_errors = 1;
        stats.tx_errors = 2;
        stats.rx_dropped = 3;
        payload.append(
            attribute(IFLA_STATS64, QByteArray(reinterpret_cast<const char*>(&stats), sizeof stats)));
        return message(RTM_NEWLINK, messageFlags, payload);
    }
    // The four zero bytes are the dump's closing status, where zero means success.
    static QByteArray done() { return message(NLMSG_DONE, NLM_F_MULTI, QByteArray(4, '\0')); }
    static constexpr unsigned upAndRunning = IFF_UP | IFF_RUNNING;
};

} // namespace talvorn::platform
