/*
 * Turns the JSON file at ".claude.json" in a home folder into at most one usage lane plus the
 * signed-in account. Both config readers go through readConfig, which yields a parsed object or
 * nothing, and then pick fields with helpers that treat a wrong type like a missing key.
 * fromClaudeConfig settles the account first, because its plan title is also passed into the lane
 * that usageLanes builds. Nothing is cached between calls, so each call opens and parses the file
 * again.
 */
#include "TALVORN/automation/agents/ClaudeAccountFile.h"

#include "TALVORN/automation/aiusage/AIServiceRequests.h"
#include "TALVORN/automation/aiusage/AIUsageTexts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::claudeaccount {

namespace {

// Another program's file that it may replace at any time: opened without waiting on a FIFO, read only
// as a regular file of reasonable size.
std::optional<QJsonObject> readConfig(const QString& home) {
    const int fd = ::open(QFile::encodeName(home + QStringLiteral("/.claude.json")).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    QFile file;
    // The descriptor has one owner at a time: once open succeeds, QFile closes it on destruction,
    // and if a check or the open itself fails it is closed by hand below.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > 64 * 1024 * 1024 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // Malformed JSON gives a null document, so the object test below covers both a parse error and
    // a top-level array.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// An empty string counts as present; only a missing key or another type gives none.
std::optional<QString> text(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<double> number(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() && std::isfinite(value.toDouble()) ? std::optional<double>(value.toDouble())
                                                               : std::nullopt;
}

// The bound keeps llround well inside the range of qint64. NaN and infinity were already turned
// away by number().
std::optional<QDateTime> fromMilliseconds(const std::optional<double>& milliseconds) {
    if (!milliseconds || std::abs(*milliseconds) > 1.0e15)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*milliseconds)), QTimeZone::utc());
}

// Makes a readable name from an identifier: "daily_extra" becomes "Daily Extra". Empty pieces are
// left as they are, so a doubled underscore becomes two spaces.
QString wordsOf(const QString& kind) {
    QStringList words = QString(kind).replace(u'_', u' ').split(u' ');
    for (QString& word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

} // namespace

QList<AIUsageLane> usageLanes(const QJsonObject& utilization, const QDateTime& fetchedAt,
                              const QString& source, const std::optional<QString>& plan) {
    QList<AIUsageWindow> windows;
    const QJsonValue limitsValue = utilization.value(QLatin1String("limits"));
    // The list is used as a whole or not at all: one element that is no object sends the code to
    // the fixed windows instead. For a value that is no array, toArray() is empty and the loop
    // does nothing.
    bool usableLimits = limitsValue.isArray() && !limitsValue.toArray().isEmpty();
    for (const QJsonValue& limit : limitsValue.toArray())
        usableLimits = usableLimits && limit.isObject();
    if (usableLimits) {
        for (const QJsonValue& element : limitsValue.toArray()) {
            const QJsonObject limit = element.toObject();
            const auto percent = number(limit, "percent");
            // An entry without a finite number is left out and the others still count. If that
            // empties the list, the result is no lane; the fixed windows are not tried afterwards.
            if (!percent)
                continue;
            const QString kind = text(limit, "kind").value_or(QString());
            const QString group = text(limit, "group").value_or(QString());
            const QJsonValue displayValue = jsonValue(QStringLiteral("scope.model.display_name"), limit);
            const std::optional<QString> display =
                displayValue.isString() ? std::optional<QString>(displayValue.toString()) : std::nullopt;
            AIUsageWindow window;
            window.usedPercent = *percent;
            // Only a string is handed on as a date; a number or another type is replaced by a null
            // value.
            window.resetsAt = jsonDate(limit.value(QLatin1String("resets_at")).isString()
                                           ? limit.value(QLatin1String("resets_at"))
                                           : QJsonValue());
            // The order of these tests matters. The two known kinds get a length and no name,
            // anything outside the weekly group gets a name and no length, and what remains is a
            // weekly window for one model. With display name "Opus" that last case gives "Opus
            // weekly", without one "Model weekly".
            if (kind == QLatin1String("session")) {
                window.windowMinutes = 300;
            } else if (kind == QLatin1String("weekly_all")) {
                window.windowMinutes = 10080;
            } else if (group != QLatin1String("weekly")) {
                window.name = display.value_or(wordsOf(kind));
            } else {
                window.windowMinutes = 10080;
                window.name = display.value_or(QStringLiteral("Model")) + QStringLiteral(" weekly");
            }
            windows << window;
        }
    } else {
        // Minutes are 5 * 60 = 300 and 7 * 24 * 60 = 10080. A null name leaves the window unnamed,
        // as for the two known kinds above.
        const struct {
            const char* key;
            const char* name;
            int minutes;
        } fixed[] = {{"five_hour", nullptr, 300},
                     {"seven_day", nullptr, 10080},
                     {"seven_day_opus", "Opus weekly", 10080},
                     {"seven_day_sonnet", "Sonnet weekly", 10080}};
        for (const auto& f : fixed) {
            const QJsonValue value = utilization.value(QLatin1String(f.key));
            const auto used = value.isObject() ? number(value.toObject(), "utilization") : std::nullopt;
            if (!used)
                continue;
            AIUsageWindow window;
            window.usedPercent = *used;
            window.windowMinutes = f.minutes;
            const QJsonValue reset = value.toObject().value(QLatin1String("resets_at"));
            window.resetsAt = reset.isString() ? jsonDate(reset) : std::nullopt;
            if (f.name)
                window.name = QString::fromLatin1(f.name);
            windows << window;
        }
    }
    if (windows.isEmpty())
        return {};
    return {AIUsageLane{QStringLiteral("claude"), QStringLiteral("Claude"), windows, plan, std::nullopt,
                        fetchedAt, source}};
}

std::optional<std::pair<QList<AIUsageLane>, AIAccount>> fromClaudeConfig(const QString& home,
                                                                         const QDateTime& now) {
    const auto config = readConfig(home);
    if (!config)
        return std::nullopt;
    AIAccount account;
    if (const QJsonValue oauth = config->value(QLatin1String("oauthAccount")); oauth.isObject()) {
        const QJsonObject object = oauth.toObject();
        account.email = text(object, "emailAddress");
        // The user's own tier wins; the organization's is consulted only when the user's is
        // missing or no string.
        const auto tier = text(object, "userRateLimitTier") ? text(object, "userRateLimitTier")
                                                            : text(object, "organizationRateLimitTier");
        account.plan = aiPlanTitle(tier);
    }
    const QJsonValue cached = config->value(QLatin1String("cachedUsageUtilization"));
    // toObject() on a value that is no object gives an empty one, so this lookup can come before
    // the type checks below.
    const QJsonValue utilization = cached.toObject().value(QLatin1String("utilization"));
    if (!cached.isObject() || !utilization.isObject())
        return std::make_pair(QList<AIUsageLane>{}, account);
    const QDateTime fetchedAt = fromMilliseconds(number(cached.toObject(), "fetchedAtMs")).value_or(now);
    return std::make_pair(
        usageLanes(utilization.toObject(), fetchedAt, QStringLiteral("Claude Code"), account.plan), account);
}

// Unlike fromClaudeConfig, this never falls back to the current time and does not ask for a
// "utilization" object, so a caller can tell a missing time from a recent one.
std::optional<QDateTime> savedFetchDate(const QString& home) {
    const auto config = readConfig(home);
    if (!config)
        return std::nullopt;
    const QJsonValue cached = config->value(QLatin1String("cachedUsageUtilization"));
    if (!cached.isObject())
        return std::nullopt;
    return fromMilliseconds(number(cached.toObject(), "fetchedAtMs"));
}

} // namespace talvorn::claudeaccount
