#pragma once

#include "platform/network/Http.h"
#include "platform/network/Tcp.h"

#include <expected>
#include <memory>

namespace talvorn::platform {

// Qt Network and the libraries it brings (Kerberos, libproxy, brotli) are mapped and relocated by every
// start that links them, before the first window, though most starts never send a request: they live
// in a module of their own (NetworkQt.cpp), opened by the first session, client or listener
// (platform/libraries/ProgramModule.h). This interface is all the program knows of it.
class NetworkLibrary {
public:
    virtual std::unique_ptr<HttpSession> httpSession() const = 0;
    virtual std::unique_ptr<TcpClient> tcpClient() const = 0;
    virtual std::expected<std::unique_ptr<LoopbackListener>, PlatformError>
    listenOnLoopback(quint16 port, qint64 limit, LoopbackListener::Events events) const = 0;

protected:
    ~NetworkLibrary() = default;
};

inline constexpr char networkLibraryModule[] = "talvorn_opt_network.so";
inline constexpr char networkLibraryFactory[] = "talvorn_network_library";

} // namespace talvorn::platform
