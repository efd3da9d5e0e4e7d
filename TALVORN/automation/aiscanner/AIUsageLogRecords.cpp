// Reading the agents' log records: dates, token counts and hours, and what one Claude Code or Codex
// line adds to a file's usage.
#include "TALVORN/automation/aiscanner/AIUsageScanner.h"
#include "TALVORN/automation/aiusage/AIServiceRequests.h"

#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

constexpr qint64 windowSeconds = 7862400; // 91 days
// Counts beyond this are taken as this: far above any real log, and sums stay inside 64 bits.
constexpr double largestCount = 1e15;

} // namespace

namespace aiscan {

std::optional<QDateTime> logDate(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    // The strict reader wants "T" and a zone, with or without fractions; a fraction it cannot read
    // (more digits than it keeps) is dropped and tried again.
    if (auto date = jsonDate(value))
        return date;
    static const QRegularExpression fraction(QStringLiteral("\\.\\d+"));
    QString plain = value.toString();
    plain.remove(fraction);
    return jsonDate(QJsonValue(plain));
}

qint64 tokenCount(const QJsonValue& value) {
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!(number > 0))
        return 0;
    return qint64(std::min(std::trunc(number), largestCount));
}

qint64 fnv1aHash(const QString& text) {
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : text.toUtf8()) {
        hash ^= quint64(quint8(byte));
        hash *= 1099511628211ULL;
    }
    return qint64(hash);
}

QDateTime hourStart(const QDateTime& time, const QTimeZone& zone) {
    const QDateTime local = time.toTimeZone(zone);
    const QDateTime start(local.date(), QTime(local.time().hour(), 0), zone);
    if (!start.isValid() || start > time)
        return {};
    return start.toUTC();
}

QDateTime windowStart(const QDateTime& now, const QTimeZone& zone) {
    return now.addSecs(-windowSeconds).toTimeZone(zone).date().startOfDay(zone).toUTC();
}

std::optional<QString> projectName(const QJsonValue& cwd) {
    if (!cwd.isString())
        return std::nullopt;
    const QStringList pieces = cwd.toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QString();
    return pieces.last();
}

namespace {

// Claude Code writes the request's identifier at the top level under this key.
const QLatin1String requestKey("requestId");

QString replyKeyFrom(const QString& id, const QJsonObject& line) {
    QString key = id + QLatin1Char('|');
    const QJsonValue request = line.value(requestKey);
    if (request.isString())
        key += request.toString();
    return key;
}

void addTo(AIScanFileState& state, const QDateTime& time, const QString& model, const AITokens& tokens,
           qint64 context, const std::optional<QString>& project, const QTimeZone& zone) {
    const QDateTime hour = hourStart(time, zone);
    if (!hour.isValid())
        return;
    state.hours[hour][model].add(tokens, context);
    if (project && !project->isEmpty())
        state.projects[*project] += tokens;
    if (!state.lastActivity || *state.lastActivity < time)
        state.lastActivity = time;
}

qint64 sum(const AITokens& tokens) {
    return tokens.input + tokens.cachedInput + tokens.cacheWrite + tokens.output;
}

std::optional<AIUsageWindow> codexWindow(const QJsonValue& entry, const QDateTime& time) {
    if (!entry.isObject())
        return std::nullopt;
    const QJsonObject object = entry.toObject();
    const QJsonValue used = object.value(QLatin1String("used_percent"));
    if (!used.isDouble() || !std::isfinite(used.toDouble()))
        return std::nullopt;
    AIUsageWindow window;
    window.usedPercent = used.toDouble();
    const QJsonValue resets = object.value(QLatin1String("resets_at"));
    const QJsonValue resetsIn = object.value(QLatin1String("resets_in_seconds"));
    // Ten thousand years either way: beyond that a date means nothing and would not fit.
    constexpr double furthest = 3e11;
    if (resets.isDouble() && std::abs(resets.toDouble()) < furthest)
        window.resetsAt = QDateTime::fromMSecsSinceEpoch(qint64(resets.toDouble() * 1000), QTimeZone::utc());
    else if (resetsIn.isDouble() && std::abs(resetsIn.toDouble()) < furthest)
        window.resetsAt = time.addMSecs(qint64(resetsIn.toDouble() * 1000));
    const QJsonValue minutes = object.value(QLatin1String("window_minutes"));
    if (minutes.isDouble()) {
        const double m = minutes.toDouble();
        if (m == std::trunc(m) && m >= INT_MIN && m <= INT_MAX)
            window.windowMinutes = int(m);
    }
    return window;
}

QString capitalized(const QString& text) {
    QString result = text.toLower();
    bool start = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return result;
}

std::optional<AIUsageLane> codexLane(const QJsonObject& limits, const QDateTime& time, const QString& locale) {
    QList<AIUsageWindow> windows;
    for (const char* key : {"primary", "secondary"}) {
        if (auto window = codexWindow(limits.value(QLatin1String(key)), time))
            windows.append(*window);
    }
    if (windows.isEmpty())
        return std::nullopt;
    AIUsageLane lane;
    const QJsonValue id = limits.value(QLatin1String("limit_id"));
    lane.id = id.isString() ? id.toString() : QStringLiteral("codex");
    const QJsonValue name = limits.value(QLatin1String("limit_name"));
    lane.name = name.isString() && !name.toString().isEmpty() ? name.toString() : laneDisplayName(lane.id);
    const QJsonValue credits = limits.value(QLatin1String("credits"));
    if (credits.isObject() && credits[QLatin1String("has_credits")].isBool()
        && credits[QLatin1String("has_credits")].toBool()) {
        const QJsonObject c = credits.toObject();
        if (c.value(QLatin1String("unlimited")).toBool(false)) {
            lane.credits = QStringLiteral("Unlimited credits");
        } else {
            const QJsonValue balance = c.value(QLatin1String("balance"));
            std::optional<double> amount;
            if (balance.isString()) {
                bool ok = false;
                const double parsed = QLocale::c().toDouble(balance.toString().trimmed(), &ok);
                if (ok && std::isfinite(parsed))
                    amount = parsed;
            }
            if (!amount && balance.isDouble() && std::isfinite(balance.toDouble()))
                amount = balance.toDouble();
            if (amount)
                lane.credits = creditsText(*amount, locale);
        }
    }
    std::stable_sort(windows.begin(), windows.end(), [](const AIUsageWindow& a, const AIUsageWindow& b) {
        return a.windowMinutes.value_or(0) < b.windowMinutes.value_or(0);
    });
    lane.windows = windows;
    const QJsonValue plan = limits.value(QLatin1String("plan_type"));
    if (plan.isString())
        lane.plan = capitalized(plan.toString());
    lane.reportedAt = time;
    lane.source = QStringLiteral("Logs");
    return lane;
}

AITokens codexDelta(const std::optional<QJsonObject>& total, const std::optional<QJsonObject>& last,
                    QSet<qint64>& seen, AITokens& previous) {
    if (last) {
        if (total) {
            qint64 t = tokenCount(total->value(QLatin1String("total_tokens")));
            if (t <= 0)
                t = sum(codexTokens(*total));
            if (seen.contains(t))
                return {};
            seen.insert(t);
            previous = codexTokens(*total);
        }
        return codexTokens(*last);
    }
    if (!total)
        return {};
    const AITokens current = codexTokens(*total);
    AITokens delta = current;
    if (sum(current) >= sum(previous)) {
        delta.input = std::max<qint64>(0, current.input - previous.input);
        delta.cachedInput = std::max<qint64>(0, current.cachedInput - previous.cachedInput);
        delta.cacheWrite = std::max<qint64>(0, current.cacheWrite - previous.cacheWrite);
        delta.output = std::max<qint64>(0, current.output - previous.output);
        delta.cacheWriteHour = 0;
    }
    previous = current;
    return delta;
}

} // namespace

std::optional<QString> replyKey(const QJsonObject& line) {
    if (line.value(QLatin1String("type")) != QLatin1String("assistant"))
        return std::nullopt;
    const QJsonValue message = line.value(QLatin1String("message"));
    if (!message.isObject() || !message[QLatin1String("usage")].isObject())
        return std::nullopt;
    const QJsonValue id = message[QLatin1String("id")];
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    return replyKeyFrom(id.toString(), line);
}

bool worthDecoding(AIProvider provider, const QByteArray& line) {
    if (provider == AIProvider::claude)
        return line.contains("\"usage\":");
    const QByteArrayView head = QByteArrayView(line).first(std::min<qsizetype>(line.size(), 320));
    return head.contains("\"token_count\"") || head.contains("\"turn_context\"") || head.contains("\"session_meta\"");
}

void readClaudeRecord(const QJsonObject& line, AIScanFileState& state, const QDateTime& since, const QTimeZone& zone) {
    if (line.value(QLatin1String("type")) != QLatin1String("assistant"))
        return;
    const QJsonValue messageValue = line.value(QLatin1String("message"));
    if (!messageValue.isObject())
        return;
    const QJsonObject message = messageValue.toObject();
    const QJsonValue usageValue = message.value(QLatin1String("usage"));
    if (!usageValue.isObject())
        return;
    const auto time = logDate(line.value(QLatin1String("timestamp")));
    if (!time)
        return;
    const QJsonValue modelValue = message.value(QLatin1String("model"));
    const QString model = modelValue.isString() ? modelValue.toString() : QStringLiteral("claude");
    // "<synthetic>" and its kind are the agent's own notes, not replies of a model.
    if (model.startsWith(QLatin1Char('<')))
        return;
    const QJsonValue id = message.value(QLatin1String("id"));
    const QString first = id.isString() ? id.toString() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    const qint64 hash = fnv1aHash(replyKeyFrom(first, line));
    if (state.seen.contains(hash))
        return;
    state.seen.insert(hash);
    const QJsonObject usage = usageValue.toObject();
    AITokens tokens;
    tokens.input = tokenCount(usage.value(QLatin1String("input_tokens")));
    tokens.cachedInput = tokenCount(usage.value(QLatin1String("cache_read_input_tokens")));
    tokens.cacheWrite = tokenCount(usage.value(QLatin1String("cache_creation_input_tokens")));
    tokens.output = tokenCount(usage.value(QLatin1String("output_tokens")));
    const QJsonValue creation = usage.value(QLatin1String("cache_creation"));
    if (creation.isObject())
        tokens.cacheWriteHour = tokenCount(creation[QLatin1String("ephemeral_1h_input_tokens")]);
    const qint64 context = tokens.input + tokens.cachedInput + tokens.cacheWrite;
    const auto project = projectName(line.value(QLatin1String("cwd")));
    if (*time < since)
        return;
    addTo(state, *time, model, tokens, context, project, zone);
}

AITokens codexTokens(const QJsonObject& usage) {
    const qint64 input = tokenCount(usage.value(QLatin1String("input_tokens")));
    AITokens tokens;
    tokens.cachedInput = tokenCount(usage.value(QLatin1String("cached_input_tokens")));
    tokens.input = std::max<qint64>(0, input - tokens.cachedInput);
    tokens.cacheWrite = tokenCount(usage.value(QLatin1String("cache_write_input_tokens")));
    tokens.output = tokenCount(usage.value(QLatin1String("output_tokens")));
    return tokens;
}

void readCodexRecord(const QJsonObject& line, AIScanFileState& state, const QDateTime& since, const QTimeZone& zone,
                     const QString& locale) {
    const QJsonValue type = line.value(QLatin1String("type"));
    if (!type.isString())
        return;
    const QJsonObject payload = line.value(QLatin1String("payload")).toObject();
    if (type == QLatin1String("session_meta")) {
        if (auto project = projectName(payload.value(QLatin1String("cwd"))))
            state.project = project;
        return;
    }
    if (type == QLatin1String("turn_context")) {
        const QJsonValue model = payload.value(QLatin1String("model"));
        if (model.isString() && !model.toString().isEmpty())
            state.codexModel = model.toString();
        if (auto project = projectName(payload.value(QLatin1String("cwd"))))
            state.project = project;
        return;
    }
    if (type != QLatin1String("event_msg") || payload.value(QLatin1String("type")) != QLatin1String("token_count"))
        return;
    const auto time = logDate(line.value(QLatin1String("timestamp")));
    if (!time)
        return;
    const QJsonValue limits = payload.value(QLatin1String("rate_limits"));
    if (limits.isObject()) {
        if (auto lane = codexLane(limits.toObject(), *time, locale)) {
            const auto present = state.lanes.constFind(lane->id);
            if (present == state.lanes.cend() || present->reportedAt <= *time)
                state.lanes.insert(lane->id, *lane);
        }
    }
    const QJsonValue infoValue = payload.value(QLatin1String("info"));
    if (!infoValue.isObject())
        return;
    const QJsonObject info = infoValue.toObject();
    std::optional<QJsonObject> total, last;
    if (info.value(QLatin1String("total_token_usage")).isObject())
        total = info.value(QLatin1String("total_token_usage")).toObject();
    if (info.value(QLatin1String("last_token_usage")).isObject())
        last = info.value(QLatin1String("last_token_usage")).toObject();
    const AITokens delta = codexDelta(total, last, state.codexSeen, state.codexTotal);
    const qint64 context = delta.input + delta.cachedInput + delta.cacheWrite;
    if (context + delta.output <= 0 || *time < since)
        return;
    addTo(state, *time, state.codexModel, delta, context, state.project, zone);
}

QString laneDisplayName(const QString& id) {
    if (id == QLatin1String("codex"))
        return QStringLiteral("Codex");
    QStringList pieces = id.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    for (QString& piece : pieces)
        piece[0] = piece[0].toUpper();
    return pieces.join(QLatin1Char(' '));
}

QString creditsText(double balance, const QString& locale) {
    const QLocale format = locale.isEmpty() ? QLocale() : QLocale(locale);
    // Halves go to the even cent, as the rest of the usage pages round.
    const double cents = std::nearbyint(balance * 100);
    QString text = format.toString(cents / 100, 'f', 2);
    const QString point = format.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(format.zeroDigit()))
            text.chop(format.zeroDigit().size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return QStringLiteral("Credits: ") + text;
}

} // namespace aiscan

} // namespace talvorn
