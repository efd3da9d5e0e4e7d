/*
 * Converts the task monitor's records to JSON and back and decides which of them are acceptable.
 * Tables that pair enumerators with text sit at the top, and saving and reading search the same
 * raw tables, so a name written by toJson is found again by fromJson. Reading has two stages:
 * fromJson checks presence, type and known names, while isValid, or fromStored for the export
 * settings, checks the version and the remaining limits. A caller that stops after the first stage
 * can hold a record that parses but breaks those limits. Apart from lists built once on first use,
 * nothing is remembered between calls.
 */
#include "TALVORN/automation/tasks/TrackedTask.h"

#include "shared/ControlCharacters.h"
#include "shared/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTextBoundaryFinder>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace talvorn {

namespace {

// Searches the rows in order and returns the text of the first match. A value without a row gives
// a null QString instead of an error, so a new enumerator needs a row in both the raw and the
// shown table of its type, or it would be saved or displayed as empty text.
template <class Enum, std::size_t N>
QString rawOf(const std::array<std::pair<Enum, const char*>, N>& table, Enum value) {
    for (const auto& [candidate, raw] : table) {
        if (candidate == value)
            return QString::fromLatin1(raw);
    }
    return {};
}

// The reverse search is exact and case-sensitive: "build" finds K::build, while "Build" or "build
// " finds nothing. The empty result lets requiredRaw tell an unknown name from a missing key.
template <class Enum, std::size_t N>
std::optional<Enum> fromRawOf(const std::array<std::pair<Enum, const char*>, N>& table, const QString& raw) {
    for (const auto& [candidate, text] : table) {
        if (raw == QLatin1String(text))
            return candidate;
    }
    return std::nullopt;
}

// The result follows the order of the rows, not the numeric values of the enumerators, so moving a
// row in a raw table also moves it in what allKinds, allStates or allPolicies returns.
template <class Enum, std::size_t N>
QList<Enum> casesOf(const std::array<std::pair<Enum, const char*>, N>& table) {
    QList<Enum> cases;
    for (const auto& entry : table)
        cases.push_back(entry.first);
    return cases;
}

using K = TrackedTaskKind;
using S = TrackedTaskState;
using P = TaskWaitingAwakePolicy;
using R = TrackedTask::Reporter;

// These strings are the saved form, so renaming one makes records that hold the old name
// unreadable. The array size is written by hand: a row too many does not compile, but a row too
// few leaves a zero-filled last entry, which would list K::build twice in allKinds. The enumerator
// is exportJob because export is a C++ keyword; its saved name is still "export".
constexpr std::array<std::pair<K, const char*>, 7> kindRaw{{{K::build, "build"},
                                                            {K::render, "render"},
                                                            {K::terminal, "terminal"},
                                                            {K::exportJob, "export"},
                                                            {K::codex, "codex"},
                                                            {K::claudeCode, "claudeCode"},
                                                            {K::other, "other"}}};
// Display text only. It is never parsed back, so wording can change here without touching saved
// records.
constexpr std::array<std::pair<K, const char*>, 7> kindTitle{{{K::build, "Build"},
                                                              {K::render, "Render"},
                                                              {K::terminal, "Terminal"},
                                                              {K::exportJob, "Export"},
                                                              {K::codex, "Codex"},
                                                              {K::claudeCode, "Claude Code"},
                                                              {K::other, "Other"}}};
// Row order decides allStates, and the names are what requiredRaw accepts for a task's "state".
// Note that "unknown" is a real, readable state, different from a name that is not in the table.
constexpr std::array<std::pair<S, const char*>, 6> stateRaw{{{S::running, "running"},
                                                             {S::waitingForUser, "waitingForUser"},
                                                             {S::completed, "completed"},
                                                             {S::failed, "failed"},
                                                             {S::cancelled, "cancelled"},
                                                             {S::unknown, "unknown"}}};
constexpr std::array<std::pair<S, const char*>, 6> stateTitle{{{S::running, "Running"},
                                                               {S::waitingForUser, "Waiting for User"},
                                                               {S::completed, "Completed"},
                                                               {S::failed, "Failed"},
                                                               {S::cancelled, "Cancelled"},
                                                               {S::unknown, "Unknown"}}};
constexpr std::array<std::pair<P, const char*>, 2> policyRaw{{{P::keepAwake, "keepAwake"}, {P::endSession, "endSession"}}};
// Saved with every task under "reporter" and read back through reporterFromRaw, so these names are
// bound to existing records in the same way as the kinds and states.
constexpr std::array<std::pair<R, const char*>, 7> reporterRaw{{{R::manual, "manual"},
                                                                {R::shortcut, "shortcut"},
                                                                {R::imageExport, "imageExport"},
                                                                {R::pdfExport, "pdfExport"},
                                                                {R::terminalCommand, "terminalCommand"},
                                                                {R::videoPreparation, "videoPreparation"},
                                                                {R::agentLog, "agentLog"}}};
// A shortcut's reports come from a script on this desktop (the command-line verbs); the raw value stays.
constexpr std::array<std::pair<R, const char*>, 7> reporterTexts{{{R::manual, "Reported manually"},
                                                                  {R::shortcut, "Reported by a script"},
                                                                  {R::imageExport, "Reported by Image Tools"},
                                                                  {R::pdfExport, "Reported by PDF Tools"},
                                                                  {R::terminalCommand, "Reported by Terminal Command"},
                                                                  {R::videoPreparation, "Reported by Video Tools"},
                                                                  {R::agentLog, "Reported by the agent's session log"}}};

// The multi-argument arg fills both places in one pass, so a raw value that itself contains "%1"
// appears in the message as it was read.
RecordError unknownValue(const QString& key, const QString& raw) {
    return RecordError{QStringLiteral("The record's \u201c%1\u201d names no known value (\u201c%2\u201d).").arg(key, raw)};
}

// Two different failures come out of here: the JSON helper's error when the string cannot be read,
// and unknownValue when it was read but parse does not know it. The parser is passed as a plain
// function pointer, so one body serves kinds, states and reporters.
template <class Enum>
std::expected<Enum, RecordError> requiredRaw(const QJsonObject& object, const QString& key,
                                             std::optional<Enum> (*parse)(const QString&)) {
    auto raw = json::requiredString(object, key);
    if (!raw)
        return std::unexpected(raw.error());
    const std::optional<Enum> value = parse(*raw);
    if (!value)
        return std::unexpected(unknownValue(key, *raw));
    return *value;
}

// A whole number in JSON, refused when it has a fraction or does not fit an int.
std::expected<int, RecordError> requiredInt(const QJsonObject& object, const QString& key) {
    auto value = json::requiredInteger(object, key);
    if (!value)
        return std::unexpected(value.error());
    // The range is checked on the wider value before the cast. Without it 3,000,000,000 would wrap
    // to -1,294,967,296 and look like an ordinary number to later checks.
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::unexpected(RecordError{QStringLiteral("The record's \u201c%1\u201d is out of range.").arg(key)});
    return int(*value);
}

// Counts user-perceived characters, so a letter with its combining accents is one. Counting stops
// at limit + 1, which is enough to prove the text too long: with a limit of 120, a text of 5,000
// characters returns 121. The result is therefore exact only up to the limit. Empty text returns
// 0.
int graphemes(const QString& text, int limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0 && count <= limit)
        ++count;
    return count;
}

// Compares with the ASCII ranges directly, because a Unicode digit test would also let through
// digits of other scripts.
bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

namespace trackedtask {

QString rawValue(TrackedTaskKind kind) { return rawOf(kindRaw, kind); }
QString rawValue(TrackedTaskState state) { return rawOf(stateRaw, state); }
QString rawValue(TaskWaitingAwakePolicy policy) { return rawOf(policyRaw, policy); }
std::optional<TrackedTaskKind> kindFromRaw(const QString& raw) { return fromRawOf(kindRaw, raw); }
std::optional<TrackedTaskState> stateFromRaw(const QString& raw) { return fromRawOf(stateRaw, raw); }
std::optional<TaskWaitingAwakePolicy> policyFromRaw(const QString& raw) { return fromRawOf(policyRaw, raw); }
QString title(TrackedTaskKind kind) { return rawOf(kindTitle, kind); }
QString title(TrackedTaskState state) { return rawOf(stateTitle, state); }

// TrackedTask::isValid leans on this set: a state listed here is valid only together with
// trackingEnded. Adding a state would make records that hold it with trackingEnded false invalid,
// and with them the archive they are in.
bool isFinal(TrackedTaskState state) {
    return state == S::completed || state == S::failed || state == S::cancelled;
}

// Built from the raw table on the first call and kept until the program ends, so the returned
// reference stays usable. Initialisation of a local static is thread-safe in C++, and the list is
// const afterwards.
const QList<TrackedTaskKind>& allKinds() {
    static const QList<TrackedTaskKind> cases = casesOf(kindRaw);
    return cases;
}
const QList<TrackedTaskState>& allStates() {
    static const QList<TrackedTaskState> cases = casesOf(stateRaw);
    return cases;
}
const QList<TaskWaitingAwakePolicy>& allPolicies() {
    static const QList<TaskWaitingAwakePolicy> cases = casesOf(policyRaw);
    return cases;
}

// This and the next two functions test for images and treat everything else as PDF. A third source
// would silently take the PDF texts and reporter until all three are extended.
QString toolName(TaskExportSource source) {
    return source == TaskExportSource::images ? QStringLiteral("Image Tools") : QStringLiteral("PDF Tools");
}
QString taskTitle(TaskExportSource source) {
    return source == TaskExportSource::images ? QStringLiteral("Image Export") : QStringLiteral("PDF Export");
}
TrackedTask::Reporter reporter(TaskExportSource source) {
    return source == TaskExportSource::images ? R::imageExport : R::pdfExport;
}

} // namespace trackedtask

// Empty or all-blank input gives an empty string, not an empty optional; a caller that needs text
// must test for that itself, as isValid does for the title.
std::optional<QString> boundedTrimmedText(const QString& text, int limit) {
    // QString::trimmed takes Unicode white space, line and paragraph separators included.
    const QString trimmed = text.trimmed();
    // The limit applies after trimming, so blanks at the ends cost nothing. Exactly limit
    // characters pass.
    if (graphemes(trimmed, limit) > limit)
        return std::nullopt;
    // One perceived character may carry any number of combining marks, so the count alone does not
    // bound the size. With a limit of 120 the text may take 480 bytes: a single letter followed by
    // 300 two-byte accents counts as 1 character but needs 601 bytes and is refused.
    if (trimmed.toUtf8().size() > qsizetype(limit) * 4)
        return std::nullopt;
    // Runs on the trimmed text, so a line break at the end has already been removed and is
    // accepted, while one in the middle refuses the text.
    if (containsControlCharacters(trimmed))
        return std::nullopt;
    return trimmed;
}

// The shape is checked by hand because QUuid::fromString also accepts an ID in braces. The length
// test comes first and keeps every index in the loop within the text.
std::optional<QUuid> taskIdFromText(const QString& text) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype n = 0; n < text.size(); ++n) {
        // Hyphens at 8, 13, 18 and 23 split the text into groups of 8, 4, 4, 4 and 12 hex digits:
        // 32 digits plus 4 hyphens make the 36 characters.
        const bool hyphen = n == 8 || n == 13 || n == 18 || n == 23;
        if (hyphen ? text[n] != u'-' : !isHex(text[n]))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

// QUuid writes lower-case hex, hence toUpper. taskIdFromText takes both cases, so the result can
// be read back to the same ID.
QString taskIdText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString TrackedTask::rawValue(Reporter reporter) { return rawOf(reporterRaw, reporter); }
std::optional<TrackedTask::Reporter> TrackedTask::reporterFromRaw(const QString& raw) {
    return fromRawOf(reporterRaw, raw);
}
QString TrackedTask::reporterText(Reporter reporter) { return rawOf(reporterTexts, reporter); }

// Judges the record as it stands and changes nothing, so text must be trimmed before it is stored.
bool TrackedTask::isValid() const {
    const std::optional<QString> shownTitle = boundedTrimmedText(title, maxTitleCharacters);
    // Comparing with the trimmed copy refuses a title that still has blanks at its ends: " Build"
    // trims to "Build", differs, and fails. The emptiness test is separate because
    // boundedTrimmedText accepts empty text.
    if (!shownTitle || *shownTitle != title || title.isEmpty())
        return false;
    // The note follows the same rule as the title, except that it may be empty.
    const std::optional<QString> note = boundedTrimmedText(detail, maxDetailCharacters);
    if (!note || *note != detail)
        return false;
    // Must come before the subtraction, as msecsTo returns 0 when either time is invalid.
    // updatedAt needs to be a valid time but is not compared with the other two.
    if (!startedAt.isValid() || !deadline.isValid() || !updatedAt.isValid())
        return false;
    // Measured in milliseconds, so the limit of 604,800 seconds becomes 604,800,000. A deadline
    // exactly seven days after the start passes, one millisecond more fails, and so does a
    // deadline equal to the start.
    const qint64 span = startedAt.msecsTo(deadline);
    if (span <= 0 || span > maxTrackingSeconds * 1000)
        return false;
    // The rule runs one way only: a completed task must have trackingEnded set, but a running or
    // waiting task may have it set too, as when tracking stopped without an outcome.
    return !trackedtask::isFinal(state) || trackingEnded;
}

// Writes the record without checking it. The keys must match those in fromJson, which requires
// each of them. Inside this class a plain rawValue means the Reporter version, so kind and state
// name the namespace.
QJsonObject TrackedTask::toJson() const {
    return QJsonObject{{QStringLiteral("id"), taskIdText(id)},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("kind"), trackedtask::rawValue(kind)},
                       {QStringLiteral("reporter"), rawValue(reporter)},
                       {QStringLiteral("startedAt"), json::referenceSeconds(startedAt)},
                       {QStringLiteral("deadline"), json::referenceSeconds(deadline)},
                       {QStringLiteral("updatedAt"), json::referenceSeconds(updatedAt)},
                       {QStringLiteral("state"), trackedtask::rawValue(state)},
                       {QStringLiteral("detail"), detail},
                       {QStringLiteral("trackingEnded"), trackingEnded},
                       {QStringLiteral("requestedAwake"), requestedAwake}};
}

// Does not call isValid: a record with an empty title or a deadline before its start still parses.
std::expected<TrackedTask, RecordError> TrackedTask::fromJson(const QJsonObject& object) {
    TrackedTask task;
    auto id = json::requiredUuid(object, QStringLiteral("id"));
    auto title = json::requiredString(object, QStringLiteral("title"));
    auto kind = requiredRaw<TrackedTaskKind>(object, QStringLiteral("kind"), &trackedtask::kindFromRaw);
    auto reporter = requiredRaw<Reporter>(object, QStringLiteral("reporter"), &TrackedTask::reporterFromRaw);
    auto startedAt = json::requiredDate(object, QStringLiteral("startedAt"));
    auto deadline = json::requiredDate(object, QStringLiteral("deadline"));
    auto updatedAt = json::requiredDate(object, QStringLiteral("updatedAt"));
    auto state = requiredRaw<TrackedTaskState>(object, QStringLiteral("state"), &trackedtask::stateFromRaw);
    auto detail = json::requiredString(object, QStringLiteral("detail"));
    auto ended = json::requiredBool(object, QStringLiteral("trackingEnded"));
    auto awake = json::requiredBool(object, QStringLiteral("requestedAwake"));
    // All fields have been read by now, and the first failure in this order is the one returned.
    // With both a bad title and a bad state, the caller hears about the title. The pointers refer
    // to errors inside the local results, so the error is copied out on return.
    for (const RecordError* error :
         {id ? nullptr : &id.error(), title ? nullptr : &title.error(), kind ? nullptr : &kind.error(),
          reporter ? nullptr : &reporter.error(), startedAt ? nullptr : &startedAt.error(),
          deadline ? nullptr : &deadline.error(), updatedAt ? nullptr : &updatedAt.error(),
          state ? nullptr : &state.error(), detail ? nullptr : &detail.error(), ended ? nullptr : &ended.error(),
          awake ? nullptr : &awake.error()}) {
        if (error)
            return std::unexpected(*error);
    }
    // Reached only when every result holds a value, which makes the dereferences below valid.
    task.id = *id;
    task.title = *title;
    task.kind = *kind;
    task.reporter = *reporter;
    task.startedAt = *startedAt;
    task.deadline = *deadline;
    task.updatedAt = *updatedAt;
    task.state = *state;
    task.detail = *detail;
    task.trackingEnded = *ended;
    task.requestedAwake = *awake;
    return task;
}

// The ".v1" in the keys goes with the version number 1 that the validity checks of all three
// records demand.
const QString TaskMonitorPreferences::key = QStringLiteral("talvorn.tasks.preferences.v1");
const QString TaskMonitorArchive::key = QStringLiteral("talvorn.tasks.archive.v1");
const QString TaskExportPreferences::key = QStringLiteral("talvorn.tasks.exports.v1");

QJsonObject TaskMonitorPreferences::toJson() const {
    return QJsonObject{{QStringLiteral("version"), version},
                       {QStringLiteral("maximumMinutes"), maximumMinutes},
                       {QStringLiteral("retainsTasks"), retainsTasks},
                       {QStringLiteral("waitingAwakePolicy"), trackedtask::rawValue(waitingAwakePolicy)}};
}

// Stops at the first failure, unlike TrackedTask::fromJson, which reads everything first. Neither
// the version nor the range of minutes is judged here: 0 minutes parses and is then refused by
// isValid.
std::expected<TaskMonitorPreferences, RecordError> TaskMonitorPreferences::fromJson(const QJsonObject& object) {
    TaskMonitorPreferences preferences;
    auto version = requiredInt(object, QStringLiteral("version"));
    if (!version)
        return std::unexpected(version.error());
    auto minutes = requiredInt(object, QStringLiteral("maximumMinutes"));
    if (!minutes)
        return std::unexpected(minutes.error());
    auto retains = json::requiredBool(object, QStringLiteral("retainsTasks"));
    if (!retains)
        return std::unexpected(retains.error());
    auto policy = json::optionalString(object, QStringLiteral("waitingAwakePolicy"));
    if (!policy)
        return std::unexpected(policy.error());
    // There are two layers here: the outer result says whether the key could be read, the inner
    // optional whether it was present. A missing key keeps the member's default, but a present,
    // unknown name is an error and does not fall back.
    if (*policy) {
        const std::optional<TaskWaitingAwakePolicy> parsed = trackedtask::policyFromRaw(**policy);
        if (!parsed)
            return std::unexpected(unknownValue(QStringLiteral("waitingAwakePolicy"), **policy));
        preferences.waitingAwakePolicy = *parsed;
    }
    preferences.version = *version;
    preferences.maximumMinutes = *minutes;
    preferences.retainsTasks = *retains;
    return preferences;
}

// The size is tested before the loop, so an oversized list is refused without looking at its
// tasks; 128 records pass and 129 do not. An empty list is valid.
bool TaskMonitorArchive::isValid() const {
    if (version != 1 || tasks.size() > maxRecords)
        return false;
    QSet<QUuid> seen;
    for (const TrackedTask& task : tasks) {
        // The set holds the IDs of the tasks already passed, so the second of two equal IDs fails.
        // One bad task makes the entire archive invalid; nothing is dropped or repaired.
        if (!task.isValid() || seen.contains(task.id))
            return false;
        seen.insert(task.id);
    }
    return true;
}

QJsonObject TaskMonitorArchive::toJson() const {
    QJsonArray list;
    for (const TrackedTask& task : tasks)
        list.append(task.toJson());
    return QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("tasks"), list}};
}

// All or nothing: one unreadable entry discards the tasks read before it. The record limit,
// duplicate IDs and the version value are left to isValid.
std::expected<TaskMonitorArchive, RecordError> TaskMonitorArchive::fromJson(const QJsonObject& object) {
    TaskMonitorArchive archive;
    auto version = requiredInt(object, QStringLiteral("version"));
    if (!version)
        return std::unexpected(version.error());
    const QJsonValue list = object.value(QStringLiteral("tasks"));
    if (!list.isArray())
        return std::unexpected(RecordError{QStringLiteral("The archive's \u201ctasks\u201d is missing or not a list.")});
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            return std::unexpected(RecordError{QStringLiteral("The archive holds a task that is not a record.")});
        auto task = TrackedTask::fromJson(entry.toObject());
        if (!task)
            return std::unexpected(task.error());
        archive.tasks.push_back(std::move(*task));
    }
    archive.version = *version;
    return archive;
}

QJsonObject TaskExportPreferences::toJson() const {
    return QJsonObject{{QStringLiteral("version"), version},
                       {QStringLiteral("enabled"), enabled},
                       {QStringLiteral("keepAwake"), keepAwake}};
}

std::expected<TaskExportPreferences, RecordError> TaskExportPreferences::fromJson(const QJsonObject& object) {
    TaskExportPreferences preferences;
    auto version = requiredInt(object, QStringLiteral("version"));
    if (!version)
        return std::unexpected(version.error());
    auto enabled = json::requiredBool(object, QStringLiteral("enabled"));
    if (!enabled)
        return std::unexpected(enabled.error());
    auto awake = json::requiredBool(object, QStringLiteral("keepAwake"));
    if (!awake)
        return std::unexpected(awake.error());
    preferences.version = *version;
    preferences.enabled = *enabled;
    preferences.keepAwake = *awake;
    return preferences;
}

// Joins both stages for the export settings, since this type has no isValid of its own. Error
// details are dropped on purpose of the return type: a caller learns only that there is nothing to
// use.
std::optional<TaskExportPreferences> TaskExportPreferences::fromStored(const QByteArray& data) {
    // Tested before parsing, so oversized data is never decoded. Exactly 4,096 bytes are still
    // accepted.
    if (data.size() > maxStoredBytes)
        return std::nullopt;
    auto object = json::objectFrom(data);
    if (!object)
        return std::nullopt;
    auto preferences = fromJson(*object);
    if (!preferences || preferences->version != 1)
        return std::nullopt;
    return *preferences;
}

// The switch has no default, so a compiler can warn when a new error lacks a text; the empty
// return after it covers a value outside the enum.
QString errorDescription(TaskMonitorError error) {
    switch (error) {
    case TaskMonitorError::disabled:
        return QStringLiteral("Open TALVORN and enable Task Monitor before reporting a task.");
    case TaskMonitorError::invalid:
        // The numbers are written into the text and do not follow the constants. They have to be
        // changed together with maxTitleCharacters, maxDetailCharacters and maxTrackingMinutes,
        // where 10,080 minutes are the seven days of maxTrackingSeconds.
        return QStringLiteral("Use a task name of 1\u2013120 characters, a single-line note of up to 512 characters, and a "
                              "maximum duration of 1\u201310,080 minutes.");
    case TaskMonitorError::full:
        return QStringLiteral("Task Monitor already has 32 active tasks. Stop tracking a task before adding another.");
    case TaskMonitorError::missing:
        return QStringLiteral("This Task ID is unavailable. It may have been cleared, or TALVORN may have restarted. No "
                              "other task was changed.");
    case TaskMonitorError::ended:
        return QStringLiteral(
            "Tracking for this task has ended. Start a new task instead of changing its recorded outcome.");
    case TaskMonitorError::wrongReporter:
        return QStringLiteral(
            "Use the reporting method that started this task. You can stop tracking it from Task Monitor.");
    case TaskMonitorError::unavailable:
        return QStringLiteral("The requested Keep Awake session could not start. Enable Keep Awake and review its safety "
                              "status. No task was added.");
    case TaskMonitorError::quitting:
        return QStringLiteral("TALVORN is preparing to quit. Cancel Quit before reporting more task changes.");
    case TaskMonitorError::cannotResumeAwake:
        return QStringLiteral("Keep Awake can resume only for a Running task that originally requested it and is still "
                              "being tracked. Enable Keep Awake and review its safety settings, then try again. The "
                              "tracking deadline stays the same.");
    }
    return {};
}

} // namespace talvorn
