#include "TALVORN/automation/aiscanner/AIUsageScanner.h"

#include "platform/files/FileDescriptor.h"

#include "TALVORN/automation/aiusage/AIServiceRequests.h"
#include "platform/paths/Paths.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

constexpr qint64 windowSeconds = 7862400; // 91 days
constexpr qint64 walkEvery = 900;
constexpr qint64 saveEvery = 600;
constexpr qint64 trimAbove = 64LL * 1024 * 1024;
// A line longer than this is consumed without being decoded: no reply with usage comes near it.
constexpr qsizetype longestLine = 64LL * 1024 * 1024;
constexpr qint64 chunkBytes = 1024 * 1024;
constexpr int deepestFolder = 32;
constexpr qint64 largestSummary = 512LL * 1024 * 1024;
// Counts beyond this are taken as this: far above any real log, and sums stay inside 64 bits.
constexpr double largestCount = 1e15;
constexpr qint64 furthestMSecs = 1000000000000000LL;

using Descriptor = platform::FileDescriptor;

QDateTime fromStat(const struct timespec& time) {
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, QTimeZone::utc());
}

// Opens `relative` below the resolved folder `real` one piece at a time, refusing any link on the way.
int openBeneath(const QString& real, const QString& relative, int lastFlags) {
    int at = ::open(QFile::encodeName(real).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0)
        return -1;
    const QStringList pieces = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        if (lastFlags & O_DIRECTORY)
            return at;
        ::close(at);
        return -1;
    }
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        const int flags = last ? (lastFlags | O_NOFOLLOW | O_CLOEXEC) : (O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int next = ::openat(at, QFile::encodeName(pieces[i]).constData(), flags);
        ::close(at);
        if (next < 0 || last)
            return next;
        at = next;
    }
    return -1;
}

std::pair<qint64, qint64> identityOf(const struct stat& info) {
    return {qint64(info.st_dev), qint64(info.st_ino)};
}

QString relativeBelow(const QString& path, const QString& real) {
    if (path == real)
        return {};
    return path.mid(real.size() + 1);
}

bool laterThan(const std::optional<QDateTime>& a, const QDateTime& b) {
    return a && *a > b;
}

} // namespace

QDateTime AIScanFileState::distantPast() {
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

AIScanFileState AIScanFileState::fresh(const QString& path, AIProvider provider) {
    AIScanFileState state;
    state.path = path;
    state.provider = provider;
    return state;
}

std::optional<QString> canonicalLogPath(const QString& path, const AIScanLogRoot& root) {
    QString relative;
    if (path.startsWith(root.real + QLatin1Char('/')))
        relative = path.mid(root.real.size() + 1);
    else if (path.startsWith(root.path + QLatin1Char('/')))
        relative = path.mid(root.path.size() + 1);
    else
        return std::nullopt;
    const QStringList pieces = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    for (const QString& piece : pieces) {
        if (piece.startsWith(QLatin1Char('.')))
            return std::nullopt;
    }
    return root.real + QLatin1Char('/') + pieces.join(QLatin1Char('/'));
}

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

// ---- The summary file -------------------------------------------------------------------------

namespace {

QCborMap tokensForm(const AITokens& t) {
    return QCborMap{{QStringLiteral("input"), t.input},
                    {QStringLiteral("cachedInput"), t.cachedInput},
                    {QStringLiteral("cacheWrite"), t.cacheWrite},
                    {QStringLiteral("output"), t.output},
                    {QStringLiteral("cacheWriteHour"), t.cacheWriteHour}};
}

qint64 ms(const QDateTime& date) {
    return date.toMSecsSinceEpoch();
}

QCborMap windowForm(const AIUsageWindow& w) {
    QCborMap map{{QStringLiteral("usedPercent"), w.usedPercent}};
    if (w.windowMinutes)
        map.insert(QStringLiteral("windowMinutes"), *w.windowMinutes);
    if (w.resetsAt)
        map.insert(QStringLiteral("resetsAt"), ms(*w.resetsAt));
    if (w.name)
        map.insert(QStringLiteral("name"), *w.name);
    return map;
}

QCborMap laneForm(const AIUsageLane& lane) {
    QCborArray windows;
    for (const auto& w : lane.windows)
        windows.append(windowForm(w));
    QCborMap map{{QStringLiteral("id"), lane.id},
                 {QStringLiteral("name"), lane.name},
                 {QStringLiteral("windows"), windows},
                 {QStringLiteral("reportedAt"), ms(lane.reportedAt)},
                 {QStringLiteral("source"), lane.source}};
    if (lane.plan)
        map.insert(QStringLiteral("plan"), *lane.plan);
    if (lane.credits)
        map.insert(QStringLiteral("credits"), *lane.credits);
    return map;
}

template <typename T>
QCborArray hashes(const QSet<T>& set) {
    QCborArray array;
    for (const auto& value : set)
        array.append(value);
    return array;
}

QCborMap stateForm(const AIScanFileState& s) {
    QCborArray hours;
    for (auto hour = s.hours.cbegin(); hour != s.hours.cend(); ++hour) {
        QCborMap models;
        for (auto model = hour->cbegin(); model != hour->cend(); ++model)
            models.insert(model.key(), QCborMap{{QStringLiteral("short"), tokensForm(model->shortContext)},
                                                {QStringLiteral("medium"), tokensForm(model->mediumContext)},
                                                {QStringLiteral("long"), tokensForm(model->longContext)}});
        hours.append(ms(hour.key()));
        hours.append(models);
    }
    QCborMap projects;
    for (auto p = s.projects.cbegin(); p != s.projects.cend(); ++p)
        projects.insert(p.key(), tokensForm(*p));
    QCborMap lanes;
    for (auto l = s.lanes.cbegin(); l != s.lanes.cend(); ++l)
        lanes.insert(l.key(), laneForm(*l));
    QCborArray deferred;
    for (const QString& path : s.deferredTo)
        deferred.append(path);
    QCborMap map{{QStringLiteral("path"), s.path},
                 {QStringLiteral("deferredTo"), deferred},
                 {QStringLiteral("offset"), qint64(s.offset)},
                 {QStringLiteral("modified"), ms(s.modified)},
                 {QStringLiteral("provider"), aiprovider::rawValue(s.provider)},
                 {QStringLiteral("hours"), hours},
                 {QStringLiteral("projects"), projects},
                 {QStringLiteral("lanes"), lanes},
                 {QStringLiteral("codexTotal"), tokensForm(s.codexTotal)},
                 {QStringLiteral("codexSeen"), hashes(s.codexSeen)},
                 {QStringLiteral("codexModel"), s.codexModel},
                 {QStringLiteral("seen"), hashes(s.seen)}};
    if (s.lastActivity)
        map.insert(QStringLiteral("lastActivity"), ms(*s.lastActivity));
    if (s.project)
        map.insert(QStringLiteral("project"), *s.project);
    if (s.identity)
        map.insert(QStringLiteral("identity"), QCborArray{s.identity->first, s.identity->second});
    return map;
}

// Reading back: every required key of its type, or the whole summary is refused.
struct Reader {
    bool ok = true;

    QCborValue at(const QCborMap& map, const char* key) { return map.value(QLatin1String(key)); }
    QString text(const QCborValue& v) {
        if (!v.isString())
            ok = false;
        return v.toString();
    }
    qint64 integer(const QCborValue& v, qint64 least = LLONG_MIN) {
        if (!v.isInteger() || v.toInteger() < least)
            ok = false;
        return v.toInteger();
    }
    QDateTime date(const QCborValue& v) {
        const qint64 value = integer(v);
        // Beyond any date a log, a file or a reset time can hold (about 30,000 years either way).
        if (value < -furthestMSecs || value > furthestMSecs)
            ok = false;
        return ok ? QDateTime::fromMSecsSinceEpoch(value, QTimeZone::utc()) : QDateTime();
    }
    QCborMap map(const QCborValue& v) {
        if (!v.isMap())
            ok = false;
        return v.toMap();
    }
    QCborArray array(const QCborValue& v) {
        if (!v.isArray())
            ok = false;
        return v.toArray();
    }
    AITokens tokens(const QCborValue& v) {
        const QCborMap m = map(v);
        AITokens t;
        t.input = integer(at(m, "input"), 0);
        t.cachedInput = integer(at(m, "cachedInput"), 0);
        t.cacheWrite = integer(at(m, "cacheWrite"), 0);
        t.output = integer(at(m, "output"), 0);
        t.cacheWriteHour = integer(at(m, "cacheWriteHour"), 0);
        return t;
    }
    std::optional<QString> optionalText(const QCborMap& m, const char* key) {
        const QCborValue v = at(m, key);
        if (v.isUndefined())
            return std::nullopt;
        return text(v);
    }
    AIUsageLane lane(const QCborValue& v) {
        const QCborMap m = map(v);
        AIUsageLane l;
        l.id = text(at(m, "id"));
        l.name = text(at(m, "name"));
        for (const QCborValue& w : array(at(m, "windows"))) {
            const QCborMap wm = map(w);
            AIUsageWindow window;
            const QCborValue used = at(wm, "usedPercent");
            if (!used.isDouble() && !used.isInteger())
                ok = false;
            window.usedPercent = used.toDouble();
            if (!at(wm, "windowMinutes").isUndefined()) {
                const qint64 minutes = integer(at(wm, "windowMinutes"));
                if (minutes < INT_MIN || minutes > INT_MAX)
                    ok = false;
                window.windowMinutes = int(minutes);
            }
            if (!at(wm, "resetsAt").isUndefined())
                window.resetsAt = date(at(wm, "resetsAt"));
            window.name = optionalText(wm, "name");
            l.windows.append(window);
        }
        l.plan = optionalText(m, "plan");
        l.credits = optionalText(m, "credits");
        l.reportedAt = date(at(m, "reportedAt"));
        l.source = text(at(m, "source"));
        return l;
    }
    QSet<qint64> integers(const QCborValue& v) {
        QSet<qint64> set;
        for (const QCborValue& item : array(v))
            set.insert(integer(item));
        return set;
    }
    AIScanFileState state(const QCborValue& v) {
        const QCborMap m = map(v);
        AIScanFileState s;
        s.path = text(at(m, "path"));
        for (const QCborValue& p : array(at(m, "deferredTo")))
            s.deferredTo.insert(text(p));
        s.offset = quint64(integer(at(m, "offset"), 0));
        s.modified = date(at(m, "modified"));
        const auto provider = aiprovider::fromRaw(text(at(m, "provider")));
        if (!provider)
            ok = false;
        s.provider = provider.value_or(AIProvider::claude);
        const QCborArray hours = array(at(m, "hours"));
        if (hours.size() % 2 != 0)
            ok = false;
        for (qsizetype i = 0; ok && i + 1 < hours.size(); i += 2) {
            const QDateTime hour = date(hours.at(i));
            const QCborMap models = map(hours.at(i + 1));
            for (auto model = models.cbegin(); ok && model != models.cend(); ++model) {
                const QCborMap buckets = map(model.value());
                AIHourTokens t;
                t.shortContext = tokens(at(buckets, "short"));
                t.mediumContext = tokens(at(buckets, "medium"));
                t.longContext = tokens(at(buckets, "long"));
                s.hours[hour][text(model.key())] = t;
            }
        }
        const QCborMap projects = map(at(m, "projects"));
        for (auto p = projects.cbegin(); ok && p != projects.cend(); ++p)
            s.projects.insert(text(p.key()), tokens(p.value()));
        const QCborMap lanes = map(at(m, "lanes"));
        for (auto l = lanes.cbegin(); ok && l != lanes.cend(); ++l)
            s.lanes.insert(text(l.key()), lane(l.value()));
        if (!at(m, "lastActivity").isUndefined())
            s.lastActivity = date(at(m, "lastActivity"));
        s.codexTotal = tokens(at(m, "codexTotal"));
        s.codexSeen = integers(at(m, "codexSeen"));
        s.codexModel = text(at(m, "codexModel"));
        s.project = optionalText(m, "project");
        s.seen = integers(at(m, "seen"));
        if (!at(m, "identity").isUndefined()) {
            const QCborArray identity = array(at(m, "identity"));
            if (identity.size() != 2)
                ok = false;
            else
                s.identity = std::pair{integer(identity.at(0)), integer(identity.at(1))};
        }
        return s;
    }
};

} // namespace

QByteArray encodeSummary(const QString& home, const QHash<QString, AIScanFileState>& files) {
    QCborArray states;
    for (const auto& state : files)
        states.append(stateForm(state));
    const QCborMap summary{{QStringLiteral("version"), 1}, {QStringLiteral("home"), home},
                           {QStringLiteral("files"), states}};
    return QCborValue(summary).toCbor();
}

std::optional<QHash<QString, AIScanFileState>> decodeSummary(const QByteArray& bytes, const QString& home) {
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    const QCborMap summary = value.toMap();
    Reader read;
    if (read.integer(read.at(summary, "version")) != 1 || read.text(read.at(summary, "home")) != home || !read.ok)
        return std::nullopt;
    QHash<QString, AIScanFileState> files;
    for (const QCborValue& item : read.array(read.at(summary, "files"))) {
        AIScanFileState state = read.state(item);
        if (!read.ok)
            return std::nullopt;
        files.insert(state.path, std::move(state));
    }
    if (!read.ok)
        return std::nullopt;
    return files;
}

} // namespace aiscan

// ---- The scanner ------------------------------------------------------------------------------

AIUsageScanner::AIUsageScanner(QString home, QString summaryPath, std::shared_ptr<AIUsageLogChangeSource> changes,
                               QTimeZone zone)
    : m_home(std::move(home)), m_summaryPath(std::move(summaryPath)), m_zone(std::move(zone)),
      m_changes(std::move(changes)) {}

QString AIUsageScanner::defaultSummaryPath() {
    return platform::Paths::fromEnvironment().applicationSupport + QStringLiteral("/AIUsage/LogSummary.cbor");
}

AIUsageScanner::Work AIUsageScanner::lastWork() const {
    std::lock_guard lock(m_mutex);
    return m_work;
}

QHash<QString, AIScanFileState> AIUsageScanner::files() const {
    std::lock_guard lock(m_mutex);
    return m_files;
}

QList<AIScanLogRoot> AIUsageScanner::logRoots() const {
    // Claude Code keeps its projects under ~/.claude, or under ~/.config/claude where it was set up
    // to follow the XDG layout; both are read, the older place first.
    static const std::pair<AIProvider, const char*> folders[] = {
        {AIProvider::claude, ".claude/projects"},
        {AIProvider::claude, ".config/claude/projects"},
        {AIProvider::codex, ".codex/sessions"},
        {AIProvider::codex, ".codex/archived_sessions"},
    };
    QList<AIScanLogRoot> roots;
    for (const auto& [provider, folder] : folders) {
        const QString path = m_home + QLatin1Char('/') + QLatin1String(folder);
        const QString real = QFileInfo(path).canonicalFilePath();
        if (real.isEmpty() || !QFileInfo(real).isDir())
            continue;
        const AIScanLogRoot root{provider, path, real};
        // A folder linked to another root is read once, under the first.
        if (std::any_of(roots.cbegin(), roots.cend(), [&](const AIScanLogRoot& r) { return r.real == real; }))
            continue;
        roots.append(root);
    }
    return roots;
}

std::optional<AIScanLogRoot> AIUsageScanner::rootOf(const QString& key, const QList<AIScanLogRoot>& roots) const {
    for (const auto& root : roots) {
        if (key.startsWith(root.real + QLatin1Char('/')))
            return root;
    }
    return std::nullopt;
}

void AIUsageScanner::stopWatching() {
    std::lock_guard lock(m_mutex);
    if (m_changes)
        m_changes->stop();
    m_watched.reset();
    m_watching = false;
}

AIScannedUsage AIUsageScanner::scan(const QDateTime& now) {
    std::lock_guard lock(m_mutex);
    m_work = {};
    if (!m_summaryLoaded)
        loadSummary(now);
    const QDateTime since = aiscan::windowStart(now, m_zone);
    QSet<QString> removed;
    const QList<AIScanLogRoot> roots = logRoots();
    if (auto changes = pendingChanges(now)) {
        for (const Change& file : changes->first)
            refreshChangedFile(file.path, file.root, since, removed);
        for (const Change& folder : changes->second)
            walkFolder(folder.path, folder.root, since, removed);
    } else {
        QSet<QString> visited;
        for (const AIScanLogRoot& root : roots)
            walk(root, root.real, since, visited);
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
            if (!visited.contains(it.key()))
                removed.insert(it.key());
        }
        m_walkedAt = now;
        m_work.walked = true;
    }
    for (const QString& path : std::as_const(removed))
        releaseOwnership(path);
    if (!removed.isEmpty()) {
        for (const QString& path : std::as_const(removed))
            m_files.remove(path);
        m_summaryChanged = true;
    }
    const QStringList keys = m_files.keys();
    for (const QString& key : keys) {
        AIScanFileState state = m_files.value(key);
        if (state.modified != AIScanFileState::distantPast() || state.offset != 0)
            continue;
        const auto root = rootOf(key, roots);
        QDateTime modified;
        if (root)
            readNewLines(key, *root, state, since, &modified);
        state.modified = modified.isValid() ? modified : now;
        m_files.insert(key, state);
        m_summaryChanged = true;
    }
    saveSummary(now, since);
    m_work.bytesRead = m_readBytes;
    if (m_readBytes > trimAbove)
        malloc_trim(0);
    m_readBytes = 0;
    return makeUsage(since);
}

std::optional<std::pair<QList<AIUsageScanner::Change>, QList<AIUsageScanner::Change>>>
AIUsageScanner::pendingChanges(const QDateTime& now) {
    if (!m_changes)
        return std::nullopt;
    const QList<AIScanLogRoot> roots = logRoots();
    QStringList reals;
    for (const auto& root : roots)
        reals.append(root.real);
    if (m_watched && *m_watched == roots) {
        if (!m_watching)
            return std::nullopt;
        const AIUsageLogChanges changes = m_changes->takeChanges();
        if (changes.needsWalk) {
            m_watching = m_changes->watch(reals);
            return std::nullopt;
        }
        if (!m_walkedAt || m_walkedAt->secsTo(now) >= walkEvery || now < *m_walkedAt)
            return std::nullopt;
        auto place = [&](const QSet<QString>& paths) {
            QStringList sorted(paths.cbegin(), paths.cend());
            sorted.sort();
            QList<Change> list;
            for (const QString& path : sorted) {
                for (const auto& root : roots) {
                    if (auto key = canonicalLogPath(path, root)) {
                        list.append({*key, root});
                        break;
                    }
                }
            }
            return list;
        };
        return std::pair{place(changes.files), place(changes.folders)};
    }
    m_changes->stop();
    m_watched = roots;
    m_watching = m_changes->watch(reals);
    return std::nullopt;
}

void AIUsageScanner::walk(const AIScanLogRoot& root, const QString& folder, const QDateTime& since,
                          QSet<QString>& visited) {
    struct Frame {
        int fd;
        QString path;
        int depth;
    };
    const int top = openBeneath(root.real, relativeBelow(folder, root.real), O_RDONLY | O_DIRECTORY);
    if (top < 0)
        return;
    QList<Frame> pending{{top, folder, 0}};
    while (!pending.isEmpty()) {
        const Frame frame = pending.takeLast();
        DIR* dir = fdopendir(frame.fd);
        if (!dir) {
            ::close(frame.fd);
            continue;
        }
        QList<std::pair<QString, struct stat>> logs;
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue; // hidden, and "." and ".."
            const QString name = QFile::decodeName(entry->d_name);
            struct stat info{};
            if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const QString path = frame.path + QLatin1Char('/') + name;
            if (S_ISDIR(info.st_mode)) {
                if (frame.depth >= deepestFolder)
                    continue;
                const int child = ::openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0)
                    pending.append({child, path, frame.depth + 1});
            } else if (S_ISREG(info.st_mode) && name.endsWith(QLatin1String(".jsonl"))) {
                logs.append({path, info});
            }
        }
        closedir(dir);
        // Files of one folder in name order, so which of two copies of a reply counts does not hang
        // on the file system's order.
        std::sort(logs.begin(), logs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [path, info] : logs) {
            const QDateTime modified = fromStat(info.st_mtim);
            if (modified < since)
                continue;
            const QString key = canonicalLogPath(path, root).value_or(path);
            visited.insert(key);
            refreshFile(key, root, info, since);
        }
    }
}

void AIUsageScanner::walkFolder(const QString& folder, const AIScanLogRoot& root, const QDateTime& since,
                                QSet<QString>& removed) {
    QSet<QString> visited;
    walk(root, folder, since, visited);
    const QString prefix = folder + QLatin1Char('/');
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        if (it.key().startsWith(prefix) && !visited.contains(it.key()))
            removed.insert(it.key());
    }
    for (const QString& key : std::as_const(visited))
        removed.remove(key);
}

void AIUsageScanner::refreshChangedFile(const QString& path, const AIScanLogRoot& root, const QDateTime& since,
                                        QSet<QString>& removed) {
    Descriptor fd(openBeneath(root.real, relativeBelow(path, root.real), O_PATH));
    struct stat info{};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || fromStat(info.st_mtim) < since) {
        if (m_files.contains(path))
            removed.insert(path);
        return;
    }
    removed.remove(path);
    refreshFile(path, root, info, since);
}

void AIUsageScanner::refreshFile(const QString& key, const AIScanLogRoot& root, const struct stat& info,
                                 const QDateTime& since) {
    const qint64 size = qint64(info.st_size);
    const QDateTime modified = fromStat(info.st_mtim);
    AIScanFileState state = m_files.value(key, AIScanFileState::fresh(key, root.provider));
    const bool replaced = state.identity && *state.identity != identityOf(info);
    bool read = false;
    if (quint64(size) < state.offset || replaced) {
        releaseOwnership(key);
        state = AIScanFileState::fresh(key, root.provider);
        read = true;
    } else if (state.offset < quint64(size)) {
        read = true;
    }
    if (!read && state.modified == modified)
        return;
    readNewLines(key, root, state, since, nullptr);
    state.modified = modified;
    m_files.insert(key, state);
    m_summaryChanged = true;
}

bool AIUsageScanner::readNewLines(const QString& key, const AIScanLogRoot& root, AIScanFileState& state,
                                  const QDateTime& since, QDateTime* modified) {
    // Read, never mapped: an agent truncating its log under a mapping would kill this process.
    Descriptor fd(openBeneath(root.real, relativeBelow(key, root.real), O_RDONLY | O_NONBLOCK));
    struct stat info{};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    ++m_work.filesOpened;
    state.identity = identityOf(info);
    if (modified)
        *modified = fromStat(info.st_mtim);
    const qint64 length = qint64(info.st_size);
    qint64 position = qint64(state.offset);
    if (position >= length)
        return true;
    m_readBytes += length - position;
    QByteArray chunk(qsizetype(std::min(chunkBytes, length - position)), Qt::Uninitialized);
    QByteArray line;
    bool tooLong = false;
    qint64 at = position;
    while (at < length) {
        const ssize_t got = ::pread(fd.get(), chunk.data(), size_t(std::min<qint64>(chunk.size(), length - at)), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // shrank while read: what is complete so far counts
        qsizetype from = 0;
        while (from < got) {
            const char* start = chunk.constData() + from;
            const void* feed = memchr(start, '\n', size_t(got - from));
            const qsizetype piece = feed ? qsizetype(static_cast<const char*>(feed) - start) : qsizetype(got - from);
            if (!tooLong) {
                if (line.size() + piece > longestLine) {
                    tooLong = true;
                    line.clear();
                    line.squeeze();
                } else {
                    line.append(start, piece);
                }
            }
            if (!feed)
                break;
            if (!tooLong && !line.isEmpty() && aiscan::worthDecoding(state.provider, line))
                parseLine(line, state, since);
            line.clear();
            tooLong = false;
            from += piece + 1;
            state.offset = quint64(at + from);
        }
        at += got;
    }
    return true;
}

void AIUsageScanner::parseLine(const QByteArray& line, AIScanFileState& state, const QDateTime& since) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject object = document.object();
    if (state.provider == AIProvider::codex) {
        aiscan::readCodexRecord(object, state, since, m_zone);
        return;
    }
    if (const auto key = aiscan::replyKey(object)) {
        const qint64 hash = aiscan::fnv1aHash(*key);
        const auto owner = m_replyOwners.constFind(hash);
        if (owner != m_replyOwners.cend() && *owner != state.path) {
            state.deferredTo.insert(*owner);
            return;
        }
        m_replyOwners.insert(hash, state.path);
    }
    aiscan::readClaudeRecord(object, state, since, m_zone);
}

void AIUsageScanner::releaseOwnership(const QString& path) {
    bool owned = false;
    for (auto it = m_replyOwners.begin(); it != m_replyOwners.end();) {
        if (*it == path) {
            owned = true;
            it = m_replyOwners.erase(it);
        } else {
            ++it;
        }
    }
    if (!owned)
        return;
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (it.key() != path && it->deferredTo.contains(path))
            *it = AIScanFileState::fresh(it.key(), it->provider);
    }
}

void AIUsageScanner::loadSummary(const QDateTime& now) {
    m_summaryLoaded = true;
    if (m_summaryPath.isEmpty())
        return;
    QFile file(m_summaryPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestSummary)
        return;
    const auto files = aiscan::decodeSummary(file.readAll(), m_home);
    if (!files)
        return;
    m_files = *files;
    for (const auto& state : std::as_const(m_files)) {
        for (const qint64 hash : state.seen)
            m_replyOwners.insert(hash, state.path);
    }
    m_summarySavedAt = now;
}

void AIUsageScanner::saveSummary(const QDateTime& now, const QDateTime& since) {
    if (m_summaryPath.isEmpty() || !m_summaryChanged)
        return;
    if (m_summarySavedAt && m_summarySavedAt->secsTo(now) < saveEvery && now >= *m_summarySavedAt)
        return;
    for (auto& state : m_files) {
        while (!state.hours.isEmpty() && state.hours.firstKey() < since)
            state.hours.erase(state.hours.begin());
    }
    const QByteArray bytes = aiscan::encodeSummary(m_home, m_files);
    QDir().mkpath(QFileInfo(m_summaryPath).absolutePath());
    QSaveFile file(m_summaryPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return;
    m_summaryChanged = false;
    m_summarySavedAt = now;
    m_work.saved = true;
}

AIScannedUsage AIUsageScanner::makeUsage(const QDateTime& since) const {
    AIScannedUsage usage;
    QMap<AIProvider, QHash<QString, AIUsageLane>> lanes;
    for (const AIProvider provider : {AIProvider::claude, AIProvider::codex}) {
        AIProviderUsage entry;
        entry.provider = provider;
        usage.insert(provider, entry);
    }
    for (const auto& state : m_files) {
        AIProviderUsage& entry = usage[state.provider];
        for (auto hour = state.hours.lowerBound(since); hour != state.hours.cend(); ++hour) {
            auto& models = entry.hours[hour.key()];
            for (auto model = hour->cbegin(); model != hour->cend(); ++model) {
                AIHourTokens& into = models[model.key()];
                into.shortContext += model->shortContext;
                into.mediumContext += model->mediumContext;
                into.longContext += model->longContext;
            }
        }
        for (auto project = state.projects.cbegin(); project != state.projects.cend(); ++project)
            entry.projects[project.key()] += *project;
        if (state.lastActivity && !laterThan(entry.lastActivity, *state.lastActivity))
            entry.lastActivity = state.lastActivity;
        ++entry.files;
        for (const auto& lane : state.lanes) {
            auto& kept = lanes[state.provider];
            const auto present = kept.constFind(lane.id);
            if (present == kept.cend() || present->reportedAt <= lane.reportedAt)
                kept.insert(lane.id, lane);
        }
    }
    for (auto it = lanes.cbegin(); it != lanes.cend(); ++it) {
        QList<AIUsageLane> list = it->values();
        std::sort(list.begin(), list.end(), [](const AIUsageLane& a, const AIUsageLane& b) {
            const bool aCodex = a.id == QLatin1String("codex");
            const bool bCodex = b.id == QLatin1String("codex");
            if (aCodex != bCodex)
                return aCodex;
            return a.name < b.name;
        });
        usage[it.key()].lanes = list;
    }
    return usage;
}

} // namespace talvorn
