#include "platform/network/NetworkLibrary.h"

#include "platform/libraries/ProgramModule.h"

#include <QCoreApplication>

namespace talvorn::platform {

namespace {

std::expected<const NetworkLibrary*, PlatformError> library() {
    return ProgramModule::make<const NetworkLibrary>(
        networkLibraryModule, networkLibraryFactory,
        QCoreApplication::translate("NetworkLibrary", "TALVORN's network connections"));
}

} // namespace

std::expected<std::unique_ptr<HttpSession>, PlatformError> HttpSession::make() {
    const auto found = library();
    if (!found)
        return std::unexpected(found.error());
    return (*found)->httpSession();
}

std::expected<std::unique_ptr<TcpClient>, PlatformError> TcpClient::make() {
    const auto found = library();
    if (!found)
        return std::unexpected(found.error());
    return (*found)->tcpClient();
}

std::expected<std::unique_ptr<LoopbackListener>, PlatformError> LoopbackListener::listen(quint16 port, qint64 limit,
                                                                                         Events events) {
    const auto found = library();
    if (!found)
        return std::unexpected(found.error());
    return (*found)->listenOnLoopback(port, limit, std::move(events));
}

} // namespace talvorn::platform
