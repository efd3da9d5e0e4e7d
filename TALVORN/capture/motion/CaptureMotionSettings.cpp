/*
 * Keeps the edit choices of one recording as compact JSON and decides when a stored draft still
 * applies. Saving checks the settings, stamps them with the recording's present size and
 * modification time and replaces the draft file; loading reads that file, decodes it and compares
 * its stamp with a fresh one. Both sides take the stamp from the same helper, so equal files give
 * equal stamps. An outdated draft counts as no draft, while unreadable or malformed data is an
 * error.
 */
#include "TALVORN/capture/motion/CaptureMotionSettings.h"

#include "TALVORN/capture/library/CaptureFolderFiles.h"
#include "TALVORN/capture/library/CaptureLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <sys/stat.h>

namespace talvorn {
namespace {

// Both bounds belong to the range; a NaN fails the two comparisons and so lies in no range.
bool within(double value, double low, double high) { return value >= low && value <= high; }

// Seconds since 1 January 2001 UTC, the draft's time line; milliseconds keep the round trip exact.
constexpr qint64 epoch2001Milliseconds = 978307200000;

// For example 978307201234 becomes 1.234 seconds. The far-past sentinel becomes -63113904000, well
// inside the limit that decoding puts on this value.
double secondsSince2001(qint64 milliseconds) {
    return static_cast<double>(milliseconds - epoch2001Milliseconds) / 1000.0;
}

// The keys must stay the same as those settingsFrom reads, since it refuses an object that lacks
// one of them. The colour goes through a double, which holds every 32-bit value exactly: the
// default 0x18191D is written as 1579293.
QJsonObject settingsObject(const CaptureMotionSettings& s) {
    return {
        {QStringLiteral("start"), s.start},         {QStringLiteral("end"), s.end},
        {QStringLiteral("speed"), s.speed},         {QStringLiteral("muted"), s.muted},
        {QStringLiteral("aspect"), s.aspect},       {QStringLiteral("padding"), s.padding},
        {QStringLiteral("background"), static_cast<double>(s.background)},
        {QStringLiteral("zoomStart"), s.zoomStart}, {QStringLiteral("zoomEnd"), s.zoomEnd},
        {QStringLiteral("focusX"), s.focusX},       {QStringLiteral("focusY"), s.focusY},
        {QStringLiteral("fade"), s.fade},
    };
}

std::optional<double> number(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

// A whole number that a signed 64-bit field holds exactly.
std::optional<qint64> integer(const QJsonObject& object, const char* key, double low, double high) {
    const auto value = number(object, key);
    // A fraction such as 1.5 differs from its floor and is refused, as is a NaN, which equals
    // nothing. The range test must come before the cast, because converting a double that the
    // integer type cannot hold is undefined.
    if (!value || std::floor(*value) != *value || *value < low || *value > high)
        return std::nullopt;
    return static_cast<qint64>(*value);
}

std::optional<bool> flag(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// All fields are read before one is assigned, so a single missing or mistyped key refuses the
// whole object instead of mixing stored choices with defaults.
std::optional<CaptureMotionSettings> settingsFrom(const QJsonObject& o) {
    CaptureMotionSettings s;
    const auto start = number(o, "start"), end = number(o, "end"), speed = number(o, "speed");
    const auto padding = number(o, "padding"), zoomStart = number(o, "zoomStart"), zoomEnd = number(o, "zoomEnd");
    const auto focusX = number(o, "focusX"), focusY = number(o, "focusY");
    const auto muted = flag(o, "muted"), fade = flag(o, "fade");
    const auto aspect = integer(o, "aspect", -9.2e18, 9.2e18);
    // The upper bound is the largest quint32, so the narrowing cast further down loses nothing.
    const auto background = integer(o, "background", 0, 4294967295.0);
    if (!start || !end || !speed || !padding || !zoomStart || !zoomEnd || !focusX || !focusY || !muted || !fade ||
        !aspect || !background)
        return std::nullopt;
    s.start = *start;
    s.end = *end;
    s.speed = *speed;
    s.muted = *muted;
    s.aspect = *aspect;
    s.padding = *padding;
    s.background = static_cast<quint32>(*background);
    s.zoomStart = *zoomStart;
    s.zoomEnd = *zoomEnd;
    s.focusX = *focusX;
    s.focusY = *focusY;
    s.fade = *fade;
    return s;
}

ScreenshotError platformError(int error) {
    return ScreenshotError::fromPlatform(CaptureFolderFiles::describe(error));
}

} // namespace

// The end must lie strictly after the start, so an empty cut is invalid. Speed has to equal one of
// four values, all of which a double stores exactly. The recording's length is not known here, so
// an end beyond it still passes, and every background colour is accepted.
bool CaptureMotionSettings::isValid() const {
    return std::isfinite(start) && start >= 0 && std::isfinite(end) && end > start &&
           (speed == 0.5 || speed == 1 || speed == 1.5 || speed == 2) && aspect >= 0 && aspect <= 4 &&
           within(padding, 0, 30) && within(zoomStart, 1, 2) && within(zoomEnd, 1, 2) && within(focusX, 0, 1) &&
           within(focusY, 0, 1);
}

qint64 CaptureMotionDraft::farPastMilliseconds() {
    // 1 January 0001: long before any file's date, so a draft carrying it never matches.
    return -62135596800000;
}

QByteArray CaptureMotionDraft::encode() const {
    const QJsonObject root{
        {QStringLiteral("version"), version},
        {QStringLiteral("bytes"), bytes},
        {QStringLiteral("modified"), secondsSince2001(modifiedMilliseconds)},
        {QStringLiteral("settings"), settingsObject(settings)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::expected<CaptureMotionDraft, ScreenshotError> CaptureMotionDraft::decode(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::decode));
    const QJsonObject root = document.object();
    const auto version = integer(root, "version", -9.2e18, 9.2e18);
    const auto bytes = integer(root, "bytes", -9.2e18, 9.2e18);
    const auto modified = number(root, "modified");
    const QJsonValue settingsValue = root.value(QStringLiteral("settings"));
    // The limit of 1e14 seconds gives at most 1e17 milliseconds, which keeps the rounding and the
    // added epoch offset below within a signed 64-bit integer.
    if (!version || !bytes || !modified || !std::isfinite(*modified) || std::fabs(*modified) > 1e14 ||
        !settingsValue.isObject())
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::decode));
    const auto settings = settingsFrom(settingsValue.toObject());
    if (!settings)
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::decode));
    CaptureMotionDraft draft;
    draft.version = *version;
    draft.bytes = *bytes;
    // Rounding undoes the small error of the division by 1000: 1.234 gives 1234 and then
    // 978307201234 again. Truncation could land one millisecond lower, and the draft would no
    // longer match its recording.
    draft.modifiedMilliseconds = std::llround(*modified * 1000.0) + epoch2001Milliseconds;
    draft.settings = *settings;
    return draft;
}

QString CaptureMotionDraft::fileFor(const QString& recordingPath) { return CaptureLibrary::draftPath(recordingPath); }

namespace {

// Size and modification time of the recording, without following a final link.
std::pair<qint64, qint64> fileStamp(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {0, CaptureMotionDraft::farPastMilliseconds()};
    // Nanoseconds are cut to whole milliseconds: 1700000000 s and 123999999 ns give 1700000000123.
    // A change within the same millisecond is therefore seen only if the size differs too.
    const qint64 ms = static_cast<qint64>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return {static_cast<qint64>(status.st_size), ms};
}

} // namespace

std::expected<std::optional<CaptureMotionDraft>, ScreenshotError> CaptureMotionDraft::load(
    const QString& recordingPath) {
    const auto data = CaptureFolderFiles::readRegular(fileFor(recordingPath), sizeLimit - 1);
    if (!data) {
        // No file, or one over the size limit, simply means there is no draft; other read errors
        // are passed on as text.
        if (data.error() == ENOENT || data.error() == EFBIG)
            return std::optional<CaptureMotionDraft>{};
        return std::unexpected(platformError(data.error()));
    }
    auto draft = decode(*data);
    if (!draft)
        return std::unexpected(draft.error());
    const auto [bytes, modified] = fileStamp(recordingPath);
    // The tests for zero bytes and the far-past time matter when the recording cannot be examined.
    // A draft saved in that state carries the same two values, and without these tests it would
    // match any other recording that cannot be examined.
    if (draft->version != currentVersion || bytes == 0 || draft->bytes != bytes ||
        modified == farPastMilliseconds() || draft->modifiedMilliseconds != modified)
        return std::optional<CaptureMotionDraft>{};
    return std::optional<CaptureMotionDraft>{*draft};
}

std::expected<void, ScreenshotError> CaptureMotionDraft::save(const CaptureMotionSettings& settings,
                                                              const QString& recordingPath) {
    // Checked before the disk is touched, so a refused save leaves an earlier draft as it was.
    if (!settings.isValid())
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::selection));
    CaptureMotionDraft draft;
    // The stamp describes the recording at the moment of saving, and the pair's order, size then
    // time, must match the two fields. The version keeps its default, the current one.
    std::tie(draft.bytes, draft.modifiedMilliseconds) = fileStamp(recordingPath);
    draft.settings = settings;
    const QFileInfo file(fileFor(recordingPath));
    // A FIFO or a link in the draft's name is someone else's: it is kept, not replaced.
    struct stat existing {};
    // A failed lstat, as when no draft exists yet, lets the save go on. A link is reported as
    // ELOOP; a directory or another special file as EINVAL.
    if (::lstat(QFile::encodeName(file.filePath()).constData(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return std::unexpected(platformError(S_ISLNK(existing.st_mode) ? ELOOP : EINVAL));
    // mkpath also succeeds when the folder exists already. It returns only a bool, so EACCES
    // stands for every failure here.
    if (!QDir().mkpath(file.absolutePath()))
        return std::unexpected(platformError(EACCES));
    const auto written = CaptureFolderFiles::replace(file.absolutePath(), file.fileName(), draft.encode());
    if (!written)
        return std::unexpected(platformError(written.error()));
    return {};
}

} // namespace talvorn
