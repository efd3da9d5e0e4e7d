// GIO first: its headers name structure fields `signals`, which Qt's keywords would rewrite.
#include <gio/gio.h>

#include "platform/apps/UrlSchemeHandlersGio.h"

#include "platform/libraries/SystemLibrary.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>

namespace talvorn::platform {

namespace {

// The one list of GIO functions used here, expanded once into the pointers and once into their
// lookups: a function added here gets both.
#define TALVORN_GIO_FUNCTIONS(X)                                                                             \
    X(g_app_info_get_default_for_uri_scheme)                                                                 \
    X(g_app_info_launch_uris)                                                                                \
    X(g_list_append)                                                                                         \
    X(g_list_free)                                                                                           \
    X(g_error_free)                                                                                          \
    X(g_object_unref)

struct GioFunctions {
// decltype only takes the type from GIO's header, so naming the function here does not link
// against the library.
#define TALVORN_GIO_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_GIO_FUNCTIONS(TALVORN_GIO_SLOT)
#undef TALVORN_GIO_SLOT
};

const std::expected<GioFunctions, PlatformError>& gioFunctions() {
    // Initialised once, even when several workers arrive together. A failure is kept as well:
    // later calls get the same error without another try.
    static const std::expected<GioFunctions, PlatformError> loaded = []() -> std::expected<GioFunctions, PlatformError> {
        auto library = SystemLibrary::open({"libgio-2.0.so.0"}, QStringLiteral("opening links in other applications"));
        if (!library)
            return std::unexpected(library.error());
        GioFunctions functions;
#define TALVORN_GIO_RESOLVE(name) library->resolve(functions.name, #name);
        TALVORN_GIO_FUNCTIONS(TALVORN_GIO_RESOLVE)
#undef TALVORN_GIO_RESOLVE
        if (auto complete = library->finish(); !complete)
            return std::unexpected(complete.error());
        return functions;
    }();
    return loaded;
}

} // namespace

UrlSchemeHandlersGio::UrlSchemeHandlersGio() = default;
UrlSchemeHandlersGio::~UrlSchemeHandlersGio() = default;

UrlSchemeHandlers::Outcome UrlSchemeHandlersGio::openNow(const QUrl& url) {
    const auto& gio = gioFunctions();
    const QByteArray scheme = url.scheme().toUtf8();
    // A GIO that did not load is reported like an unregistered scheme. A relative URL such as
    // "docs/page" has no scheme and ends here too.
    if (!gio || scheme.isEmpty())
        return std::unexpected(Failure::noHandler);
    GAppInfo* application = gio->g_app_info_get_default_for_uri_scheme(scheme.constData());
    if (!application)
        return std::unexpected(Failure::noHandler);
    // The URL goes to this application alone: no other handler is tried when it fails.
    const QByteArray text = url.toString(QUrl::FullyEncoded).toUtf8();
    // The list borrows the bytes of `text`, which must stay alive until the launch returns;
    // g_list_free then frees only the list's nodes.
    GList* uris = gio->g_list_append(nullptr, const_cast<char*>(text.constData()));
    GError* error = nullptr;
    const gboolean launched = gio->g_app_info_launch_uris(application, uris, nullptr, &error);
    gio->g_list_free(uris);
    gio->g_object_unref(application);
    if (error)
        gio->g_error_free(error);
    // The return value decides the outcome; the error's details are freed unread.
    if (!launched)
        return std::unexpected(Failure::launchFailed);
    return {};
}

void UrlSchemeHandlersGio::open(const QUrl& url, std::function<void(Outcome outcome)> done) {
    // As a child of m_context the watcher goes when this object does, and its connection with it,
    // which is what drops `done`.
    auto* watcher = new QFutureWatcher<Outcome>(m_context.get());
    // Connected before the future is set, so a quick finish is not missed. deleteLater takes
    // effect only back in the event loop, so the result can still be read after it.
    QObject::connect(watcher, &QFutureWatcher<Outcome>::finished, watcher, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (done)
            done(watcher->result());
    });
    // The worker gets its own copy of the URL and no pointer to this object, so it may run on
    // after the object is gone.
    watcher->setFuture(QtConcurrent::run([url] { return openNow(url); }));
}

} // namespace talvorn::platform
