#pragma once

#include <functional>
#include <memory>

namespace talvorn::platform {

// How this computer reaches the network, as the island tells of its changes. Main thread.
class NetworkPath {
public:
    enum class Link { wifi, ethernet, hotspot, other, none };
    struct Reading {
        Link link = Link::none;
        // A VPN tunnel is up.
        bool vpn = false;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    // Destroying it stops the watch.
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~NetworkPath() = default;

    // A reading now and after every change the network service tells of, on the main thread, until
    // the watch is destroyed. Null when no network service can be heard.
    virtual std::unique_ptr<Watch> watch(std::function<void(const Reading& reading)> changed) = 0;
};

} // namespace talvorn::platform
