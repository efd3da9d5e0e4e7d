/*
 * Stands between the program and the network module: the makers of sessions, clients and listeners
 * each fetch the module's `NetworkLibrary` and ask it for the object, or pass on the sentence why
 * it could not be had. `HttpRequests` builds on this and keeps its exchanges in `m_running` by id.
 * An entry goes when its exchange finishes or is cancelled, but during its own `readable` it is
 * only marked `ended` and erased after the call, so the exchange is not destroyed while its reader
 * still uses it.
 */
#include "platform/network/NetworkLibrary.h"

#include "platform/libraries/ProgramModule.h"

#include <QCoreApplication>

namespace talvorn::platform {

namespace {

// The module is asked each time, but `ProgramModule` keeps an opened handle, so only the first
// success loads it. Callers cannot delete the object, as its destructor is protected.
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

std::expected<HttpRequests::Id, PlatformError> HttpRequests::send(const HttpRequest& request,
                                                                   std::function<void(HttpExchange&)> finished,
                                                                   std::function<void(HttpExchange&)> readable) {
    // A failed `make` leaves `m_session` null, so the next request tries again.
    if (!m_session) {
        auto made = HttpSession::make();
        if (!made)
            return std::unexpected(made.error());
        m_session = std::move(*made);
    }
    const Id id = ++m_next;
    HttpExchange::Events events;
    // The entry holds the exchange, and an exchange that is gone tells nothing: `this` outlives them.
    if (readable)
        events.readable = [this, id, readable = std::move(readable)] {
            const auto found = m_running.find(id);
            // An entry cancelled inside `readable` is still in the map until that call returns;
            // `ended` stops further events for it.
            if (found == m_running.end() || found->second.ended)
                return;
            found->second.reading = true;
            readable(*found->second.exchange);
            // Map entries stay where they are while others come and go.
            found->second.reading = false;
            if (found->second.ended)
                m_running.erase(found);
        };
    events.finished = [this, id, finished = std::move(finished)] {
        const auto found = m_running.find(id);
        if (found == m_running.end() || found->second.ended)
            return;
        // An abort inside `readable` brings `finished` before `readable` has returned. The entry
        // is marked and left in place, and the `readable` handler erases it.
        if (found->second.reading) {
            found->second.ended = true;
            finished(*found->second.exchange);
            return;
        }
        // Let go before the call, which may send the next request; it goes once this event returns.
        const std::unique_ptr<HttpExchange> ended = std::move(found->second.exchange);
        // With the entry gone, a `cancel` of the same id inside `finished` finds nothing to do.
        m_running.erase(found);
        finished(*ended);
    };
    // Events come only after `send` has returned, so `exchange` is set before either handler looks
    // at it.
    Running& running = m_running[id];
    running.exchange = m_session->send(request, std::move(events));
    return id;
}

void HttpRequests::cancel(Id id) {
    const auto found = m_running.find(id);
    if (found == m_running.end())
        return;
    // Erasing destroys the exchange, which aborts it without `finished`.
    if (found->second.reading)
        found->second.ended = true;
    else
        m_running.erase(found);
}

} // namespace talvorn::platform
