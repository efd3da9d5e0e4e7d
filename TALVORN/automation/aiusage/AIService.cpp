/*
 * One compiled table ties each AI service to its raw name, title, symbol, description and key
 * page, and the lookups here read from it. Going from service to text indexes the table by the
 * enumerator's number, so the rows must stand in the enum's order; going from raw name to service
 * scans the rows. The list of services is built from the same rows and so follows their order. The
 * sentence shown for a failed reading is also made here, from the error's kind and, for some
 * kinds, its text.
 */
#include "TALVORN/automation/aiusage/AIService.h"

#include <array>

namespace talvorn {

namespace {

// The pointers refer to string literals, so a row owns nothing and the table can be constexpr.
// Titles and details are read as UTF-8, but raw names, symbols and key pages as Latin-1, so those
// three must stay plain ASCII.
struct ServiceRow {
    AIService service;
    const char* raw;
    const char* title;
    const char* symbol;
    const char* detail;
    // The key page on the service's own console; empty for a local sign-in. One compiled-in table,
    // never a setting: these are the only pages the engine names to the user.
    const char* keyPage;
};

using A = AIService;
// Row n must describe the enumerator with value n: cursor is 0, gemini 1, chutes 16. A new service
// needs its row at the same position as its enumerator, and the count raised with it; a count
// above the number of rows still compiles and leaves zeroed rows, whose service reads as cursor.
constexpr std::array<ServiceRow, 17> rows{{
    {A::cursor, "cursor", "Cursor", "cursorarrow.rays",
     "Plan usage and on-demand spend, from Cursor's sign-in on this computer.", ""},
    {A::gemini, "gemini", "Gemini CLI", "sparkle",
     "Pro and Flash quotas, from the Gemini CLI's sign-in on this computer.", ""},
    {A::openrouter, "openrouter", "OpenRouter", "arrow.triangle.branch",
     "Balance and the key's spending cap.", "https://openrouter.ai/settings/keys"},
    {A::openai, "openai", "OpenAI API", "circle.hexagongrid", "Spend over the last 30 days (Admin key).",
     "https://platform.openai.com/settings/organization/admin-keys"},
    {A::deepseek, "deepseek", "DeepSeek", "water.waves", "Balance.",
     "https://platform.deepseek.com/api_keys"},
    {A::moonshot, "moonshot", "Moonshot", "moon.stars", "Balance.",
     "https://platform.moonshot.ai/console/api-keys"},
    {A::kimi, "kimi", "Kimi Code", "moon.stars", "Weekly and 5-hour Kimi Code limits.",
     "https://www.kimi.com/code/console"},
    {A::xai, "xai", "xAI", "xmark", "Prepaid balance (Management key and team ID).", "https://console.x.ai"},
    {A::elevenlabs, "elevenlabs", "ElevenLabs", "waveform", "Characters left this month.",
     "https://elevenlabs.io/app/settings/api-keys"},
    {A::vercel, "vercel", "Vercel AI Gateway", "triangle.fill", "Credit balance and spend.",
     "https://vercel.com/dashboard/ai-gateway"},
    {A::poe, "poe", "Poe", "bubble.left.and.bubble.right", "Point balance.", "https://poe.com/api/keys"},
    {A::deepinfra, "deepinfra", "DeepInfra", "square.stack.3d.up", "Balance and this month's spend.",
     "https://deepinfra.com/dash/api_keys"},
    {A::fireworks, "fireworks", "Fireworks", "sparkles", "Spend over the last 30 days.",
     "https://app.fireworks.ai/settings/users/api-keys"},
    {A::zai, "zai", "Z.ai", "z.square", "Token and time quotas.", "https://z.ai/manage-apikey/apikey-list"},
    {A::synthetic, "synthetic", "Synthetic", "cpu", "5-hour, weekly and search quotas.",
     "https://synthetic.new"},
    {A::zenmux, "zenmux", "ZenMux", "circle.grid.cross", "5-hour and 7-day quotas (Management key).",
     "https://zenmux.ai/platform/management"},
    {A::chutes, "chutes", "Chutes", "arrow.down.to.line", "Subscription usage windows.",
     "https://chutes.ai/app/api"},
}};

const ServiceRow& rowOf(AIService service) {
    return rows[std::size_t(service)];
}

} // namespace

namespace aiservice {

const QList<AIService>& allCases() {
    // Built on the first call and then shared, so the returned reference stays good for later
    // callers.
    static const QList<AIService> cases = [] {
        QList<AIService> list;
        for (const ServiceRow& row : rows)
            list << row.service;
        return list;
    }();
    return cases;
}

QString rawValue(AIService service) {
    return QString::fromLatin1(rowOf(service).raw);
}

std::optional<AIService> fromRaw(const QString& raw) {
    for (const ServiceRow& row : rows) {
        if (raw == QLatin1String(row.raw))
            return row.service;
    }
    return std::nullopt;
}

QString title(AIService service) {
    return QString::fromUtf8(rowOf(service).title);
}
QString symbolName(AIService service) {
    return QString::fromLatin1(rowOf(service).symbol);
}
QString detail(AIService service) {
    return QString::fromUtf8(rowOf(service).detail);
}

std::optional<QUrl> keyPage(AIService service) {
    const char* page = rowOf(service).keyPage;
    // An empty literal marks a service without a key page; the pointer itself must not be null,
    // since its first character is read here.
    if (!*page)
        return std::nullopt;
    return QUrl(QString::fromLatin1(page));
}

// The same two services have an empty key page in the table. The two facts are kept apart, so
// another local sign-in has to be entered in both places.
bool usesLocalSignIn(AIService service) {
    return service == AIService::cursor || service == AIService::gemini;
}

} // namespace aiservice

QString AIServiceError::message() const {
    switch (kind) {
    // For these two kinds the text is already the whole sentence, while for unreachable it is a
    // fragment put in brackets: "HTTP 503" becomes "Couldn't reach the service (HTTP 503)."
    case Kind::notSignedIn:
    case Kind::expired:
        return text;
    case Kind::unreachable:
        return QStringLiteral("Couldn't reach the service (") + text + QStringLiteral(").");
    case Kind::needsKey:
        return QStringLiteral("Add an API key to read it.");
    case Kind::rejected:
        return QStringLiteral("The service didn't accept the key. Check it, or make a new one.");
    case Kind::unreadable:
        return QStringLiteral("The service answered in a way TALVORN doesn't understand yet.");
    }
    return {};
}

} // namespace talvorn
