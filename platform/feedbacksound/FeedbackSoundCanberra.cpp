#include <canberra.h>

#include "platform/feedbacksound/FeedbackSoundCanberra.h"

#include "platform/libraries/SystemLibrary.h"

#include <QDebug>
#include <expected>

namespace talvorn::platform {

namespace {

#define TALVORN_CANBERRA_FUNCTIONS(X)                                                                        \
    X(ca_context_create)                                                                                     \
    X(ca_context_destroy)                                                                                    \
    X(ca_context_change_props)                                                                               \
    X(ca_context_cancel)                                                                                     \
    X(ca_context_play)                                                                                       \
    X(ca_strerror)

struct CanberraFunctions {
#define TALVORN_CANBERRA_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_CANBERRA_FUNCTIONS(TALVORN_CANBERRA_SLOT)
#undef TALVORN_CANBERRA_SLOT
};

const std::expected<CanberraFunctions, PlatformError>& canberraFunctions() {
    static const std::expected<CanberraFunctions, PlatformError> loaded =
        []() -> std::expected<CanberraFunctions, PlatformError> {
        auto library = SystemLibrary::open({"libcanberra.so.0"}, QStringLiteral("the volume click"));
        if (!library)
            return std::unexpected(library.error());
        CanberraFunctions functions;
#define TALVORN_CANBERRA_RESOLVE(name) library->resolve(functions.name, #name);
        TALVORN_CANBERRA_FUNCTIONS(TALVORN_CANBERRA_RESOLVE)
#undef TALVORN_CANBERRA_RESOLVE
        if (auto complete = library->finish(); !complete)
            return std::unexpected(complete.error());
        return functions;
    }();
    return loaded;
}

// One id for every click, so that a new one cancels the one still playing.
constexpr uint32_t clickId = 1;

} // namespace

struct FeedbackSoundCanberra::Context {
    const CanberraFunctions* functions = nullptr;
    ca_context* context = nullptr;
    ~Context() {
        if (context)
            functions->ca_context_destroy(context);
    }
};

FeedbackSoundCanberra::FeedbackSoundCanberra()
    : m_setting("org.gnome.desktop.sound", "event-sounds", QStringLiteral("the volume click's setting")) {}

FeedbackSoundCanberra::~FeedbackSoundCanberra() = default;

bool FeedbackSoundCanberra::enabled() const { return m_setting.read().value_or(false); }

void FeedbackSoundCanberra::play() {
    if (!m_context) {
        m_context = std::make_unique<Context>();
        const auto& functions = canberraFunctions();
        if (!functions) {
            qWarning().noquote() << functions.error().message;
            return;
        }
        ca_context* context = nullptr;
        if (const int failed = functions->ca_context_create(&context); failed != CA_SUCCESS) {
            qWarning().noquote() << "The volume click cannot be played:" << functions->ca_strerror(failed);
            return;
        }
        functions->ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "TALVORN", CA_PROP_APPLICATION_ID,
                                           "talvorn", nullptr);
        m_context->functions = &*functions;
        m_context->context = context;
    }
    if (!m_context->context)
        return;
    const CanberraFunctions& functions = *m_context->functions;
    functions.ca_context_cancel(m_context->context, clickId);
    // A missing theme sound or a busy server only means no click; the level is shown all the same.
    (void)functions.ca_context_play(m_context->context, clickId, CA_PROP_EVENT_ID, "audio-volume-change",
                                    CA_PROP_EVENT_DESCRIPTION, "Volume changed", nullptr);
}

} // namespace talvorn::platform
