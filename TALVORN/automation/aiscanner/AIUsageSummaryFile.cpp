// The summary file: every log file's folded usage written as CBOR, so a start reads only what the
// logs gained since, and read back with every value checked.
#include "TALVORN/automation/aiscanner/AIUsageScanner.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

namespace talvorn {

namespace {

// Reader::date refuses anything beyond this many milliseconds on either side of 1970. 1e15 ms is
// about 31,700 years, and far enough inside qint64 that negating it cannot overflow.
constexpr qint64 furthestMSecs = 1000000000000000LL;

} // namespace

namespace aiscan {

namespace {

// The five keys are spelled again in Reader::tokens, which needs each of them. Renaming or adding
// one on either side alone makes every stored summary unreadable.
QCborMap tokensForm(const AITokens& t) {
    return QCborMap{{QStringLiteral("input"), t.input},
                    {QStringLiteral("cachedInput"), t.cachedInput},
                    {QStringLiteral("cacheWrite"), t.cacheWrite},
                    {QStringLiteral("output"), t.output},
                    {QStringLiteral("cacheWriteHour"), t.cacheWriteHour}};
}

// Dates are stored as an instant, without their time zone; Reader::date gives them back in UTC,
// which still compares equal to the original.
qint64 ms(const QDateTime& date) {
    return date.toMSecsSinceEpoch();
}

// An absent optional is left out of the map, not written as null: the reader takes a missing key
// for "none" but refuses a null as a value of the wrong type.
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

// A set has no fixed order, so equal states may be written as different bytes. Compare decoded
// states, not files.
template <typename T>
QCborArray hashes(const QSet<T>& set) {
    QCborArray array;
    for (const auto& value : set)
        array.append(value);
    return array;
}

// Hours go into one flat array that alternates start time and models, so two hours give four
// elements: time, models, time, models. The three context sizes of a model stay apart, because
// prices can differ between them.
QCborMap stateForm(const AIScanFileState& s) {
    QCborArray hours;
    for (auto hour = s.hours.cbegin(); hour != s.hours.cend(); ++hour) {
        QCborMap models;
        for (auto model = hour->cbegin(); model != hour->cend(); ++model)
            models.insert(model.key(), QCborMap{{QStringLiteral("short"), tokensForm(model->shortContext)},
                                                {QStringLiteral("medium"), tokensForm(model->mediumContext)},
                                                {QStringLiteral("long"), tokensForm(model->longContext)}});
        // These two appends belong together and in this order: the reader takes element i as the
        // time and i + 1 as its models.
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
    // CBOR integers are held as signed 64-bit values here, hence the cast of the offset.
    // Reader::state asks for at least 0 before it casts back.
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
    // Once false it stays false. The readers below go on and return defaults after a failure, so
    // values are usable only if this is still true at the end; that spares a test after every
    // field.
    bool ok = true;

    // A missing key gives an undefined value. The typed readers refuse it, while the optional
    // fields test for it first.
    QCborValue at(const QCborMap& map, const char* key) { return map.value(QLatin1String(key)); }
    QString text(const QCborValue& v) {
        if (!v.isString())
            ok = false;
        return v.toString();
    }
    // A failed check still returns a number, so a caller that narrows or casts the result relies
    // on the summary being refused afterwards.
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
        // An earlier failure anywhere also ends in an invalid date here, as `ok` covers the whole
        // read and not just this value.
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
    // Only an absent key means none. A key that is present with another type, null included, fails
    // the read.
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
                // Checked while still 64 bits wide: 3000000000 is a valid CBOR integer but exceeds
                // INT_MAX, and the cast below would otherwise store some other number of minutes.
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
    // Rebuilds what stateForm wrote. Fields added there must be read here, and as optional ones if
    // summaries already on disk are to stay readable under the same version.
    AIScanFileState state(const QCborValue& v) {
        const QCborMap m = map(v);
        AIScanFileState s;
        s.path = text(at(m, "path"));
        for (const QCborValue& p : array(at(m, "deferredTo")))
            s.deferredTo.insert(text(p));
        // The least value of 0 matters for the cast: -1 would turn into 18446744073709551615, an
        // offset past the end of any log.
        s.offset = quint64(integer(at(m, "offset"), 0));
        s.modified = date(at(m, "modified"));
        // An unknown provider name fails the read; the fallback to claude below only fills the
        // field of a state that is then thrown away.
        const auto provider = aiprovider::fromRaw(text(at(m, "provider")));
        if (!provider)
            ok = false;
        s.provider = provider.value_or(AIProvider::claude);
        const QCborArray hours = array(at(m, "hours"));
        // An odd count means a time without its models.
        if (hours.size() % 2 != 0)
            ok = false;
        // With four elements i takes 0 and 2. Both loops test `ok`, so an invalid date never
        // becomes a key. An hour whose model map is empty is not recreated, since the entry is
        // made only when a model is stored.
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
        // A state without an identity is valid and stays without one; if the key is there, it must
        // hold exactly two integers, device first and inode second.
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

// The hash's keys are not written. decodeSummary takes them from each state's own path, so a state
// must be filed under the path it holds.
QByteArray encodeSummary(const QString& home, const QHash<QString, AIScanFileState>& files) {
    QCborArray states;
    for (const auto& state : files)
        states.append(stateForm(state));
    // The version must equal the one decodeSummary tests. Raise both when the form changes, so
    // that older summaries are refused instead of misread.
    const QCborMap summary{{QStringLiteral("version"), 1}, {QStringLiteral("home"), home},
                           {QStringLiteral("files"), states}};
    return QCborValue(summary).toCbor();
}

// None means the bytes cannot be used; a summary with no files gives an empty hash instead.
std::optional<QHash<QString, AIScanFileState>> decodeSummary(const QByteArray& bytes, const QString& home) {
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    const QCborMap summary = value.toMap();
    Reader read;
    // The home folder must match because the stored paths belong to it. `ok` is needed besides the
    // comparisons: a version stored as the double 1.0 reads as 1 and would pass the first test,
    // though it is not an integer.
    if (read.integer(read.at(summary, "version")) != 1 || read.text(read.at(summary, "home")) != home || !read.ok)
        return std::nullopt;
    QHash<QString, AIScanFileState> files;
    for (const QCborValue& item : read.array(read.at(summary, "files"))) {
        AIScanFileState state = read.state(item);
        // One unreadable state refuses them all, so no log can be missing from the result
        // unnoticed.
        if (!read.ok)
            return std::nullopt;
        files.insert(state.path, std::move(state));
    }
    // Catches a "files" value that is absent or no array: the loop then runs zero times and its
    // own test is never reached.
    if (!read.ok)
        return std::nullopt;
    return files;
}

} // namespace aiscan

} // namespace talvorn
