/*
 * Keeps one countdown, stopwatch or focus cycle as a small record in the defaults and works out
 * the shown time from a stored date instead of counting ticks. The controller's commands build a
 * TimerRun and pass it to saveRun, which stores it, signals the change and sets the alarm anew.
 * The alarm posts the end notification and can move a focus cycle to its next part. The
 * constructor reads the records back, so a run goes on after a relaunch; unreadable bytes are held
 * until their key is about to be overwritten. Free functions format seconds and parse typed
 * durations.
 */
#include "TALVORN/launcher/timer/Timer.h"

#include "platform/defaults/Defaults.h"
#include "platform/notifications/Notifications.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvorn {

namespace {

// The reference date of the stored anchors: 2001-01-01 00:00:00 UTC.
constexpr double referenceEpoch = 978307200.0;

// The limit of 9.0e15 lies below 2^53, so a double holds every whole number within it exactly and
// the cast to qint64 can't overflow. Fractions such as 2.5 and values that aren't numbers give
// none.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

// The range is checked before narrowing, so a stored 3000000000 is refused instead of turning into
// a different int.
std::optional<int> boundedInt(const QJsonValue& value) {
    const auto n = wholeNumber(value);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

// An optional number: absent or null is none; anything but a number fails the record.
bool optionalNumber(const QJsonObject& object, const char* key, std::optional<double>& out) {
    const QJsonValue value = object.value(QLatin1String(key));
    // An absent or null key leaves out as the caller set it; true means that the record isn't
    // malformed, not that a number was found.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

// A signed whole number as typed, in the 64-bit range.
std::optional<qint64> typedWhole(QStringView text) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i == text.size())
        return std::nullopt;
    // Digits are checked here because toLongLong alone would also accept white space around the
    // number. A lone sign has already been refused above.
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < u'0' || text[j] > u'9')
            return std::nullopt;
    // With the characters checked, ok is false when the number doesn't fit in 64 bits.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Expects s to be zero or more. 245 gives "4:05" and 3725 gives "1:02:05"; the hours are not
// wrapped at a day.
QString clockText(qint64 s) {
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, s % 3600 / 60, s % 60);
}

// Negative and non-finite values become 0 and fractions are cut off. The cap comes before the cast
// because converting a double outside the qint64 range is undefined behaviour.
qint64 wholeSeconds(double x) {
    if (!std::isfinite(x) || x <= 0)
        return 0;
    return x >= 9.0e15 ? qint64(9.0e15) : qint64(x);
}

} // namespace

// These strings go into the stored run, so changing one makes runs saved under the old string
// undecodable.
QString timerModeRawValue(TimerMode mode) {
    switch (mode) {
    case TimerMode::countdown:
        return QStringLiteral("countdown");
    case TimerMode::stopwatch:
        return QStringLiteral("stopwatch");
    case TimerMode::focus:
        return QStringLiteral("focus");
    }
    return {};
}

// Compares against timerModeRawValue, so both directions share one set of strings. A new mode has
// to be added to this list too, or its stored runs will be refused.
std::optional<TimerMode> timerModeFromRawValue(const QString& raw) {
    for (TimerMode mode : {TimerMode::countdown, TimerMode::stopwatch, TimerMode::focus})
        if (timerModeRawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

QString focusPhaseRawValue(FocusPhase phase) {
    switch (phase) {
    case FocusPhase::focus:
        return QStringLiteral("focus");
    case FocusPhase::shortBreak:
        return QStringLiteral("shortBreak");
    case FocusPhase::longBreak:
        return QStringLiteral("longBreak");
    }
    return {};
}

// An unknown name gives none, which makes TimerRun::decoded refuse the whole record.
std::optional<FocusPhase> focusPhaseFromRawValue(const QString& raw) {
    for (FocusPhase phase : {FocusPhase::focus, FocusPhase::shortBreak, FocusPhase::longBreak})
        if (focusPhaseRawValue(phase) == raw)
            return phase;
    return std::nullopt;
}

// A focus length of 0 becomes 1 and one of 500 becomes 240; the version and the two switches are
// carried over unchanged. The result is a copy, which updatePreferences compares with the current
// preferences.
TimerPreferences TimerPreferences::normalized() const {
    TimerPreferences p = *this;
    p.countdownSeconds = std::clamp(countdownSeconds, 5, 86400);
    p.focusMinutes = std::clamp(focusMinutes, 1, 240);
    p.shortBreakMinutes = std::clamp(shortBreakMinutes, 1, 120);
    p.longBreakMinutes = std::clamp(longBreakMinutes, 1, 240);
    p.focusesBeforeLongBreak = std::clamp(focusesBeforeLongBreak, 1, 12);
    return p;
}

QByteArray TimerPreferences::encoded() const {
    QJsonObject o;
    o.insert(QStringLiteral("version"), version);
    o.insert(QStringLiteral("countdownSeconds"), countdownSeconds);
    o.insert(QStringLiteral("focusMinutes"), focusMinutes);
    o.insert(QStringLiteral("shortBreakMinutes"), shortBreakMinutes);
    o.insert(QStringLiteral("longBreakMinutes"), longBreakMinutes);
    o.insert(QStringLiteral("focusesBeforeLongBreak"), focusesBeforeLongBreak);
    o.insert(QStringLiteral("startsNextPartAutomatically"), startsNextPartAutomatically);
    o.insert(QStringLiteral("playsSound"), playsSound);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Checks the kind of each value but not the bounds: the constructor checks the version and then
// calls normalized().
std::optional<TimerPreferences> TimerPreferences::decoded(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    TimerPreferences p;
    // Pairing each key with the member it fills lets one loop apply the same check. A missing,
    // fractional or oversized value fails the whole record instead of leaving that member at its
    // default.
    const std::pair<const char*, int*> ints[] = {{"version", &p.version},
                                                 {"countdownSeconds", &p.countdownSeconds},
                                                 {"focusMinutes", &p.focusMinutes},
                                                 {"shortBreakMinutes", &p.shortBreakMinutes},
                                                 {"longBreakMinutes", &p.longBreakMinutes},
                                                 {"focusesBeforeLongBreak", &p.focusesBeforeLongBreak}};
    for (const auto& [key, field] : ints) {
        const auto value = boundedInt(o.value(QLatin1String(key)));
        if (!value)
            return std::nullopt;
        *field = *value;
    }
    const std::pair<const char*, bool*> bools[] = {{"startsNextPartAutomatically", &p.startsNextPartAutomatically},
                                                   {"playsSound", &p.playsSound}};
    for (const auto& [key, field] : bools) {
        const QJsonValue value = o.value(QLatin1String(key));
        if (!value.isBool())
            return std::nullopt;
        *field = value.toBool();
    }
    return p;
}

// Time spent, not time left. For a countdown it is the length minus the rest: 600 with 150 left
// shows 450. Past the end the rest is negative, so the value grows beyond the length.
double TimerRun::shownSeconds(const QDateTime& at) const {
    if (mode == TimerMode::stopwatch) {
        if (pausedValue)
            return *pausedValue;
        return std::max(0.0, anchor.msecsTo(at) / 1000.0);
    }
    return std::max(0.0, length.value_or(0) - remaining(at).value_or(0));
}

// The anchor is the end of the part, so the result shrinks as time passes and turns negative
// afterwards. While paused it is the frozen rest, whatever the date.
std::optional<double> TimerRun::remaining(const QDateTime& at) const {
    if (mode == TimerMode::stopwatch)
        return std::nullopt;
    if (pausedValue)
        return pausedValue;
    return at.msecsTo(anchor) / 1000.0;
}

// With a length of 600 and 150 left this is 1 - 0.25 = 0.75. A stopwatch has no end to move
// towards and a length of zero can't be divided by, so both give 0; the clamp holds an overdue
// part at 1.
double TimerRun::progress(const QDateTime& at) const {
    if (mode == TimerMode::stopwatch || !length || *length <= 0)
        return 0;
    return std::clamp(1.0 - remaining(at).value_or(0) / *length, 0.0, 1.0);
}

TimerRun TimerRun::resumed(const QDateTime& at) const {
    if (!pausedValue)
        return *this;
    TimerRun run = *this;
    // The paused value is time elapsed for a stopwatch but time left otherwise, so the anchor
    // moves in opposite directions. With 90 stored, a stopwatch is anchored 90 seconds before
    // `at`, a countdown 90 seconds after it.
    const qint64 ms = qint64(std::llround(*pausedValue * 1000));
    run.anchor = mode == TimerMode::stopwatch ? at.addMSecs(-ms) : at.addMSecs(ms);
    run.pausedValue.reset();
    return run;
}

std::optional<TimerRun> TimerRun::nextPart(const TimerPreferences& preferences, const QDateTime& at) const {
    if (mode != TimerMode::focus || !phase)
        return std::nullopt;
    // Built from scratch, so the new part carries no paused value; the count of finished focuses
    // is copied by hand.
    TimerRun next;
    next.mode = TimerMode::focus;
    next.focusesDone = focusesDone;
    int minutes = preferences.focusMinutes;
    switch (*phase) {
    case FocusPhase::focus: {
        const int n = focusesDone + 1;
        // The lower bound of 1 prevents a division by zero in the remainder below, as preferences
        // passed in need not be normalized.
        const int k = std::max(1, preferences.focusesBeforeLongBreak);
        // With 4 focuses before a long break and 3 done, n is 4 and 4 % 4 is 0, so a long break
        // follows. With 2 done, n is 3 and the break is short.
        const bool isLong = n % k == 0;
        next.phase = isLong ? FocusPhase::longBreak : FocusPhase::shortBreak;
        minutes = isLong ? preferences.longBreakMinutes : preferences.shortBreakMinutes;
        next.focusesDone = n;
        break;
    }
    case FocusPhase::shortBreak:
        next.phase = FocusPhase::focus;
        break;
    case FocusPhase::longBreak:
        next.phase = FocusPhase::focus;
        // The long break closes the cycle, so counting starts again at 0; after a short break the
        // count is kept.
        next.focusesDone = 0;
        break;
    }
    next.length = minutes * 60.0;
    next.anchor = at.addSecs(qint64(minutes) * 60);
    return next;
}

QByteArray TimerRun::encoded() const {
    QJsonObject o;
    o.insert(QStringLiteral("mode"), timerModeRawValue(mode));
    // Unset optionals are left out of the object, and decoded() reads a missing key back as none.
    if (phase)
        o.insert(QStringLiteral("phase"), focusPhaseRawValue(*phase));
    if (length)
        o.insert(QStringLiteral("length"), *length);
    // Stored as seconds from the 2001 reference date with milliseconds as the fraction: an anchor
    // 90.5 seconds after that date is written as 90.5. decoded() adds the same offset back.
    o.insert(QStringLiteral("anchor"), anchor.toMSecsSinceEpoch() / 1000.0 - referenceEpoch);
    if (pausedValue)
        o.insert(QStringLiteral("pausedValue"), *pausedValue);
    o.insert(QStringLiteral("focusesDone"), focusesDone);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<TimerRun> TimerRun::decoded(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    TimerRun run;
    const auto mode = timerModeFromRawValue(o.value(QStringLiteral("mode")).toString());
    const QJsonValue anchor = o.value(QStringLiteral("anchor"));
    const auto done = boundedInt(o.value(QStringLiteral("focusesDone")));
    // The limit on the anchor keeps the conversion to milliseconds in range: 1.0e13 seconds is
    // about 1.0e16 ms, well inside qint64.
    if (!mode || !anchor.isDouble() || !std::isfinite(anchor.toDouble()) || std::fabs(anchor.toDouble()) > 1.0e13 ||
        !done)
        return std::nullopt;
    run.mode = *mode;
    run.anchor = QDateTime::fromMSecsSinceEpoch(qint64(std::llround((anchor.toDouble() + referenceEpoch) * 1000)));
    run.focusesDone = *done;
    const QJsonValue phase = o.value(QStringLiteral("phase"));
    // No phase is valid, but a phase that is present and unknown fails the record.
    if (!phase.isUndefined() && !phase.isNull()) {
        run.phase = focusPhaseFromRawValue(phase.toString());
        if (!run.phase)
            return std::nullopt;
    }
    if (!optionalNumber(o, "length", run.length) || !optionalNumber(o, "pausedValue", run.pausedValue))
        return std::nullopt;
    return run;
}

QString formatMinutesSeconds(double seconds) {
    return clockText(wholeSeconds(seconds));
}

// Rounding up keeps 59.2 at "1:00" and shows "0:00" only once no time is left. Past the end the
// time is rounded down instead, so -3.7 gives "+0:03".
QString formatRoundedClock(double seconds) {
    if (!std::isfinite(seconds))
        return clockText(0);
    if (seconds >= 0)
        return clockText(wholeSeconds(std::ceil(seconds)));
    return u'+' + clockText(wholeSeconds(std::floor(-seconds)));
}

// Tries three forms in turn: a bare number of minutes, minutes and seconds around a colon, then
// numbers with units. White space is removed first, so "1h 30m" is read as "1h30m".
std::optional<double> parseTimerDuration(const QString& typed) {
    QString text;
    for (QChar c : typed.toLower())
        if (!c.isSpace())
            text.append(c);
    if (text.isEmpty())
        return std::nullopt;
    bool allDigits = true;
    // A bare number means minutes: "10" gives 600 seconds, and 1440 is one day.
    if (const auto minutes = typedWhole(text)) {
        if (*minutes < 1 || *minutes > 1440)
            return std::nullopt;
        return double(*minutes * 60);
    }
    for (QChar c : text)
        allDigits = allDigits && (c.isDigit() || c == u'+' || c == u'-');
    if (allDigits && !text.contains(u':'))
        return std::nullopt; // a number out of the 64-bit range
    if (text.contains(u':')) {
        // Empty pieces are dropped, so ":30" leaves one piece and is refused. "25:00" gives 25 *
        // 60 + 0 = 1500.
        const QStringList pieces = text.split(u':', Qt::SkipEmptyParts);
        if (pieces.size() != 2)
            return std::nullopt;
        const auto first = typedWhole(pieces[0]);
        const auto second = typedWhole(pieces[1]);
        if (!first || !second || *second > 59)
            return std::nullopt;
        qint64 total = 0;
        if (__builtin_mul_overflow(*first, qint64(60), &total) || __builtin_add_overflow(total, *second, &total) ||
            total <= 0)
            return std::nullopt;
        return double(total);
    }
    // Each round reads digits and one unit letter and adds them up: "1h30m" gives 3600, then 3600
    // + 1800 = 5400. Units can come in any order and can repeat.
    qint64 total = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        if (i == start || i == text.size())
            return std::nullopt; // a unit without a number, or digits left at the end
        bool ok = false;
        const qint64 number = QStringView(text).mid(start, i - start).toLongLong(&ok);
        qint64 unit = 0;
        switch (text[i].unicode()) {
        case u'h':
            unit = 3600;
            break;
        case u'm':
            unit = 60;
            break;
        case u's':
            unit = 1;
            break;
        default:
            return std::nullopt;
        }
        ++i;
        qint64 part = 0;
        // A failed conversion is tested first, so its number is never used, and the overflow
        // checks stop a long entry before it could wrap into the accepted range.
        if (!ok || __builtin_mul_overflow(number, unit, &part) || __builtin_add_overflow(total, part, &total))
            return std::nullopt;
    }
    if (total < 1 || total > 86400)
        return std::nullopt;
    return double(total);
}

TimerController::TimerController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(dependencies) {
    platform::Defaults& defaults = m_dependencies.defaults;
    // Unreadable records start from the defaults; their bytes are kept before anything replaces them.
    const auto load = [&defaults](const char* key, std::optional<QByteArray>& unreadable) -> std::optional<QByteArray> {
        // The plain value is asked for first to tell an absent key from one whose value isn't
        // usable as bytes; an absent key leaves nothing to keep.
        const auto stored = defaults.value(QString::fromLatin1(key));
        if (!stored)
            return std::nullopt;
        const auto bytes = defaults.data(QString::fromLatin1(key));
        if (bytes && bytes->size() <= maximumRecordBytes)
            return bytes;
        // Reached for values that are too large or aren't bytes; the latter are kept in their text
        // form.
        unreadable = bytes.value_or(stored->toString().toUtf8());
        return std::nullopt;
    };
    if (const auto bytes = load(preferencesKey, m_unreadablePreferences)) {
        const auto decoded = TimerPreferences::decoded(*bytes);
        // A record with another version is kept as unreadable even if it decodes, and the defaults
        // stay in use.
        if (decoded && decoded->version == 1)
            m_preferences = decoded->normalized();
        else
            m_unreadablePreferences = *bytes;
    }
    if (const auto bytes = load(runKey, m_unreadableRun)) {
        if (const auto decoded = TimerRun::decoded(*bytes)) {
            // Set directly and not through saveRun, since nothing has changed that would need
            // writing or signalling. The anchor is a date, so the time spent closed is already
            // accounted for.
            m_run = *decoded;
            scheduleAlarm();
        } else {
            m_unreadableRun = *bytes;
        }
    }
    m_focusesToday = storedCountForToday();
}

TimerController::~TimerController() = default;

// Has to be called before the write to `key`. The reset makes it act once, so later saves don't
// replace the kept bytes.
void TimerController::keepUnreadable(const char* key) {
    std::optional<QByteArray>& unreadable = qstrcmp(key, preferencesKey) == 0 ? m_unreadablePreferences : m_unreadableRun;
    if (!unreadable)
        return;
    (void)m_dependencies.defaults.setValue(QString::fromLatin1(key) + QStringLiteral(".recovery"), *unreadable);
    unreadable.reset();
}

void TimerController::startCountdown(std::optional<double> seconds) {
    double length = m_preferences.countdownSeconds;
    if (seconds) {
        if (!std::isfinite(*seconds) || std::fabs(*seconds) >= 9.0e18)
            return; // no countdown of that length can be kept
        TimerPreferences changed = m_preferences;
        // The remembered length is clamped but the run uses the length as given: 2 seconds runs
        // for 2 and is remembered as 5. The range check above makes the cast to qint64 valid.
        changed.countdownSeconds = int(std::clamp(qint64(*seconds), qint64(5), qint64(86400)));
        updatePreferences(changed);
        length = *seconds;
    }
    TimerRun run;
    run.mode = TimerMode::countdown;
    run.length = length;
    run.anchor = now().addMSecs(qint64(std::llround(length * 1000)));
    saveRun(run);
}

// Begins a new focus cycle with its first focus part; focusesDone starts at 0, so earlier progress
// towards a long break is dropped.
void TimerController::start() {
    TimerRun run;
    run.mode = TimerMode::focus;
    run.phase = FocusPhase::focus;
    run.length = m_preferences.focusMinutes * 60.0;
    run.anchor = now().addSecs(qint64(m_preferences.focusMinutes) * 60);
    saveRun(run);
}

void TimerController::startStopwatch() {
    TimerRun run;
    run.mode = TimerMode::stopwatch;
    run.anchor = now();
    saveRun(run);
}

void TimerController::stop() {
    saveRun(std::nullopt);
}

void TimerController::pause() {
    if (!m_run)
        return;
    TimerRun run = *m_run;
    if (!run.isPaused()) {
        const QDateTime at = now();
        // Freezes elapsed time for a stopwatch and time left for the others, as resumed() expects.
        // An overdue part keeps its negative rest.
        run.pausedValue = run.mode == TimerMode::stopwatch ? run.shownSeconds(at) : at.msecsTo(run.anchor) / 1000.0;
    }
    saveRun(run);
}

// The anchor is moved so that the time spent paused doesn't count. A run that isn't paused comes
// back unchanged from resumed() and is saved again.
void TimerController::resume() {
    if (m_run)
        saveRun(m_run->resumed(now()));
}

void TimerController::toggle() {
    if (!m_run)
        return;
    if (m_run->isPaused())
        resume();
    else
        pause();
}

// Moves a focus cycle on, from the alarm or on request. Other modes have no next part and are left
// alone.
void TimerController::advance() {
    if (!m_run)
        return;
    const auto next = m_run->nextPart(m_preferences, now());
    if (!next)
        return;
    // The phase has to be read before saveRun, which replaces m_run with the next part.
    if (m_run->phase == FocusPhase::focus)
        countFocusToday();
    saveRun(next);
}

// Every change to the run after construction passes through here; none ends the timer and removes
// its record. Unreadable bytes are saved before the key is written or removed.
void TimerController::saveRun(std::optional<TimerRun> run) {
    m_run = std::move(run);
    keepUnreadable(runKey);
    if (m_run)
        (void)m_dependencies.defaults.setValue(QString::fromLatin1(runKey), m_run->encoded());
    else
        (void)m_dependencies.defaults.remove(QString::fromLatin1(runKey));
    emit runChanged();
    // Comes after the signal and reads m_run afresh, so if a slot has replaced the run, the alarm
    // still belongs to the newest one.
    scheduleAlarm();
}

void TimerController::updatePreferences(const TimerPreferences& changed) {
    const TimerPreferences normalized = changed.normalized();
    // Compared after clamping, so a request that ends up at the current values neither writes nor
    // signals, and any unreadable record stays in place.
    if (normalized == m_preferences)
        return;
    keepUnreadable(preferencesKey);
    (void)m_dependencies.defaults.setValue(QString::fromLatin1(preferencesKey), normalized.encoded());
    // Set before the signal, so slots that read preferences() see the new values.
    m_preferences = normalized;
    emit preferencesChanged();
}

// Drops the previous alarm first, so at most one is held, and paused runs and stopwatches end up
// with none.
void TimerController::scheduleAlarm() {
    m_alarm.reset();
    if (!m_run || m_run->isPaused() || m_run->mode == TimerMode::stopwatch)
        return;
    const qint64 remainingMs = now().msecsTo(m_run->anchor);
    if (remainingMs <= 0)
        return; // over already: neither announced nor moved on
    platform::ContinuousClock& clock = m_dependencies.clock;
    // The anchor is a wall-clock date while the alarm runs on the continuous clock, so only the
    // distance is carried over: an end 90 seconds away becomes continuousNow() plus 90000 ms.
    m_alarm = clock.wakeAt(clock.continuousNow() + std::chrono::milliseconds(remainingMs), [this] { alarmFired(); });
}

void TimerController::alarmFired() {
    // The run's state is checked again at the moment of waking, because the rest of this method
    // relies on a running part with an end.
    if (!m_run || m_run->isPaused() || m_run->mode == TimerMode::stopwatch)
        return;
    if (now().msecsTo(m_run->anchor) > 0) {
        // Woken before the end (the wall clock was set back, or moved slower than the sleep): the rest
        // is waited for, so the end is still announced and the next part still starts.
        scheduleAlarm();
        return;
    }
    m_alarm.reset();
    if (m_dependencies.notifications) {
        platform::NotificationRequest request;
        request.identifier = QString::fromLatin1(notificationIdentifier);
        // The text is chosen from the run that has just ended, so this has to happen before
        // advance() replaces it. A 600 second countdown reads "Your 10:00 timer finished."
        if (m_run->mode == TimerMode::countdown) {
            request.title = QStringLiteral("Time's up");
            request.body = QStringLiteral("Your ") +
                           formatMinutesSeconds(m_run->length.value_or(m_run->remaining(now()).value_or(0))) +
                           QStringLiteral(" timer finished.");
        } else if (m_run->phase == FocusPhase::focus) {
            request.title = QStringLiteral("Focus done");
            request.body = QStringLiteral("Time for a break.");
        } else {
            request.title = QStringLiteral("Break's over");
            request.body = QStringLiteral("Ready to focus again?");
        }
        request.sound = m_preferences.playsSound ? platform::NotificationRequest::Sound::alarm
                                                    : platform::NotificationRequest::Sound::silent;
        m_dependencies.notifications->post(request);
    }
    // Without automatic starting the finished part stays in place and its remaining time goes
    // negative. Otherwise advance() saves the next part, which sets the next alarm.
    if (m_run->mode == TimerMode::focus && m_preferences.startsNextPartAutomatically)
        advance();
}

int TimerController::storedCountForToday() const {
    const auto stored = m_dependencies.defaults.value(QString::fromLatin1(todayKey));
    if (!stored || stored->typeId() != QMetaType::QVariantMap)
        return 0;
    const QVariantMap map = stored->toMap();
    const QVariant day = map.value(QStringLiteral("day"));
    const QVariant count = map.value(QStringLiteral("count"));
    // The stored kinds must match exactly what countFocusToday writes, a double and a 64-bit
    // integer; anything else counts as 0.
    if (day.typeId() != QMetaType::Double || count.typeId() != QMetaType::LongLong)
        return 0;
    const QDateTime storedDay = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(day.toDouble() * 1000)));
    // Both dates are compared in local time, so a record from another calendar day counts as 0.
    if (storedDay.toLocalTime().date() != now().toLocalTime().date())
        return 0;
    // The upper bound is one below the largest int so that countFocusToday can add 1 without
    // overflow.
    return int(std::clamp(count.toLongLong(), qint64(0), qint64(std::numeric_limits<int>::max() - 1)));
}

void TimerController::countFocusToday() {
    // Reads the stored record again instead of using m_focusesToday, so the first focus of a new
    // day gives 1.
    const int count = storedCountForToday() + 1;
    QVariantMap today;
    // Seconds since 1970 here, unlike the run's anchor, which counts from 2001. The casts here and
    // below give the kinds that storedCountForToday checks for.
    today.insert(QStringLiteral("day"), double(now().toLocalTime().date().startOfDay().toSecsSinceEpoch()));
    today.insert(QStringLiteral("count"), qint64(count));
    (void)m_dependencies.defaults.setValue(QString::fromLatin1(todayKey), today);
    m_focusesToday = count;
    emit focusesTodayChanged();
}

} // namespace talvorn
