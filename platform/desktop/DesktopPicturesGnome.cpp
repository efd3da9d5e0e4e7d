// GIO first: its headers name structure fields `signals`, which Qt's keywords would rewrite.
#include <gio/gio.h>
// The memory backend keeps tests' settings in their own process.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include "platform/desktop/DesktopPicturesGnome.h"

#include "platform/libraries/SystemLibrary.h"

#include <QUrl>

namespace talvorn::platform {

namespace {

// The one list of GIO functions used here. It is expanded twice, once to declare a pointer for
// each function and once to look each up by name, so a new function needs adding only here and the
// two can't drift apart.
#define TALVORN_GIO_FUNCTIONS(X)                                                                             \
    X(g_settings_schema_source_get_default)                                                                  \
    X(g_settings_schema_source_lookup)                                                                       \
    X(g_settings_schema_has_key)                                                                             \
    X(g_settings_schema_unref)                                                                               \
    X(g_settings_new_full)                                                                                   \
    X(g_settings_get_string)                                                                                 \
    X(g_settings_set_string)                                                                                 \
    X(g_settings_sync)                                                                                       \
    X(g_memory_settings_backend_new)                                                                         \
    X(g_object_unref)                                                                                        \
    X(g_free)

struct GioFunctions {
// decltype takes each function's type from GIO's headers without referring to the function itself,
// so calls through the pointers are type-checked while the program needs no link to the library.
#define TALVORN_GIO_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_GIO_FUNCTIONS(TALVORN_GIO_SLOT)
#undef TALVORN_GIO_SLOT
};

const GioFunctions* gioFunctions() {
    // Loaded once, on the first call, and the outcome is kept: a failed load is not tried again in
    // this process. The table is handed out only when finish reports no error, so callers need to
    // test the returned pointer but not the single functions.
    static const std::expected<GioFunctions, PlatformError> loaded = []() -> std::expected<GioFunctions, PlatformError> {
        auto library = SystemLibrary::open({"libgio-2.0.so.0"}, QStringLiteral("setting the desktop picture"));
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
    return loaded ? &*loaded : nullptr;
}

constexpr const char* schemaID = "org.gnome.desktop.background";

// One row of the two-way mapping between GNOME's word and our options: currentOptions searches it
// by name, setPicture by scaling and clipping together.
struct Placement {
    const char* name;
    DesktopPictureOptions::Scaling scaling;
    bool allowsClipping;
};

// GNOME's "picture-options" for each placement, in the order they are matched when read back.
constexpr Placement placements[] = {
    {"zoom", DesktopPictureOptions::Scaling::proportional, true},
    {"scaled", DesktopPictureOptions::Scaling::proportional, false},
    {"stretched", DesktopPictureOptions::Scaling::axesIndependently, true},
    {"centered", DesktopPictureOptions::Scaling::none, false},
};

} // namespace

// Owns the GSettings object and the function table needed to use and release it. The settings
// pointer stays null until open has found the required keys; text and set must not be called
// before then.
struct DesktopPicturesGnome::Settings {
    const GioFunctions* gio = nullptr;
    GSettings* settings = nullptr;
    bool hasDarkPicture = false;
    ~Settings() {
        if (settings)
            gio->g_object_unref(settings);
    }
    QString text(const char* key) const {
        // GIO returns a newly allocated string that the caller must release with g_free, so it is
        // copied into a QString first.
        gchar* value = gio->g_settings_get_string(settings, key);
        const QString text = QString::fromUtf8(value);
        gio->g_free(value);
        return text;
    }
    bool set(const char* key, const QString& value) const {
        // GIO answers FALSE when the key is not writable, for example because an administrator
        // locked it. The temporary UTF-8 bytes live until the call has returned.
        return gio->g_settings_set_string(settings, key, value.toUtf8().constData()) != FALSE;
    }
};

std::unique_ptr<DesktopPicturesGnome> DesktopPicturesGnome::open(DesktopScreenLister screens, bool inMemory) {
    const GioFunctions* gio = gioFunctions();
    if (!gio)
        return nullptr;
    // Asking GIO for a schema that isn't installed aborts the program: it is looked up first.
    GSettingsSchemaSource* source = gio->g_settings_schema_source_get_default();
    // TRUE also searches the parent sources, so a schema installed system-wide is found when the
    // default source is a user's own. The lookup returns a reference that must be dropped below.
    GSettingsSchema* schema = source ? gio->g_settings_schema_source_lookup(source, schemaID, TRUE) : nullptr;
    if (!schema)
        return nullptr;
    auto settings = std::make_unique<Settings>();
    settings->gio = gio;
    // Reading or writing a key the schema lacks aborts the program just as a missing schema does,
    // so these three must exist before any settings object is made.
    const bool complete = gio->g_settings_schema_has_key(schema, "picture-uri")
                          && gio->g_settings_schema_has_key(schema, "picture-options")
                          && gio->g_settings_schema_has_key(schema, "primary-color");
    // The dark variant is optional: its absence doesn't stop the backend from opening, but
    // setPicture must then leave that key alone.
    settings->hasDarkPicture = gio->g_settings_schema_has_key(schema, "picture-uri-dark");
    if (complete) {
        // A null backend makes GIO use its default one, which holds the user's real settings.
        GSettingsBackend* backend = inMemory ? gio->g_memory_settings_backend_new() : nullptr;
        // The new object takes its own references to the schema and the backend, so ours are
        // released right after, whether or not it was made.
        settings->settings = gio->g_settings_new_full(schema, backend, nullptr);
        if (backend)
            gio->g_object_unref(backend);
    }
    gio->g_settings_schema_unref(schema);
    if (!settings->settings)
        return nullptr;
    // The constructor is private, which std::make_unique can't reach, hence the plain new.
    return std::unique_ptr<DesktopPicturesGnome>(new DesktopPicturesGnome(std::move(screens), std::move(settings)));
}

DesktopPicturesGnome::DesktopPicturesGnome(DesktopScreenLister screens, std::unique_ptr<Settings> settings)
    : m_screens(std::move(screens)), m_settings(std::move(settings)) {}

DesktopPicturesGnome::~DesktopPicturesGnome() = default;

QList<DesktopScreen> DesktopPicturesGnome::screens() const {
    return m_screens ? m_screens() : QList<DesktopScreen>{};
}

std::optional<QString> DesktopPicturesGnome::currentPicture(quint32) const {
    const QUrl url(m_settings->text("picture-uri"));
    // An empty setting or a location that isn't a file: URI counts as no picture from a file.
    if (!url.isLocalFile() || url.toLocalFile().isEmpty())
        return std::nullopt;
    return url.toLocalFile();
}

DesktopPictureOptions DesktopPicturesGnome::currentOptions(quint32) const {
    DesktopPictureOptions options;
    const QString name = m_settings->text("picture-options");
    // A word without a row in the table leaves the defaults standing: proportional, with clipping
    // allowed.
    for (const Placement& placement : placements) {
        if (name == QLatin1String(placement.name)) {
            options.scaling = placement.scaling;
            options.allowsClipping = placement.allowsClipping;
        }
    }
    // The colour is read only for placements that can leave room around the picture, "scaled" and
    // "centered". Text that isn't a colour counts as black.
    if (!options.allowsClipping) {
        const QColor color = QColor::fromString(m_settings->text("primary-color"));
        options.fillColor = color.isValid() ? color : QColor(Qt::black);
    }
    return options;
}

std::expected<void, PlatformError> DesktopPicturesGnome::setPicture(quint32, const QString& path,
                                                                    const DesktopPictureOptions& options) {
    // Proportional without clipping, for instance, finds "scaled". A pair that has no row keeps
    // "zoom", so the key is given one of the table's words in every case.
    const char* placement = "zoom";
    for (const Placement& candidate : placements)
        if (candidate.scaling == options.scaling && candidate.allowsClipping == options.allowsClipping)
            placement = candidate.name;
    // A file URI carries any character of the path percent-encoded: nothing in it is read as syntax.
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    // The second write is skipped when the first fails, so a locked picture key leaves the
    // placement as it was.
    bool stored = m_settings->set("picture-uri", uri) && m_settings->set("picture-options", QLatin1String(placement));
    // Here and for the colour the write stands before "&& stored", so it is attempted even after
    // an earlier failure while that failure is still remembered.
    if (m_settings->hasDarkPicture)
        stored = m_settings->set("picture-uri-dark", uri) && stored;
    // Without a fill colour the user's own primary colour stays untouched. The text has the form
    // "#1A2B3C"; any transparency is dropped.
    if (options.fillColor)
        stored = m_settings->set("primary-color", options.fillColor->name(QColor::HexRgb).toUpper()) && stored;
    // GSettings may return from a write before it is stored; this waits until the pending writes
    // are through, so the picture isn't lost if the process ends right after.
    m_settings->gio->g_settings_sync();
    if (!stored)
        return std::unexpected(PlatformError{QStringLiteral("The desktop's settings did not take the picture."),
                                             PlatformError::Reason::failed});
    return {};
}

QString DesktopPicturesGnome::settingText(const char* key) const {
    return m_settings->text(key);
}

} // namespace talvorn::platform
