/*
 * Follows the arm and disarm lines on a descriptor, remembering only the input armed last, and
 * acts when the descriptor ends. If something is still armed by then, the input is muted through
 * the sound server, with retries until the patience runs out. A mute actually written is recorded
 * in a small JSON note naming the input held and the input muted, which can differ.
 */
#include "TALVORN/devices/audio/MicrophoneHoldRescue.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>
#include <cerrno>
#include <thread>
#include <unistd.h>

namespace talvorn {

namespace {

// A line longer than this is no word of ours: the watcher stops reading and keeps what it had.
constexpr qsizetype maxLine = 4096;

// The last valid word wins: "arm a%20b" gives "a b" and a later arm replaces it. An unknown line,
// or an arm with no name, leaves the state as it was.
std::optional<QString> armedAfter(const QByteArray& line, std::optional<QString> armed) {
    if (line == "disarm")
        return std::nullopt;
    if (line.startsWith("arm ")) {
        const QString uid = QUrl::fromPercentEncoding(line.mid(4));
        if (!uid.isEmpty())
            return uid;
    }
    return armed;
}

bool writeNote(const QString& path, const QString& held, const QString& muted) {
    if (path.isEmpty())
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile puts the note in place only at commit(), which also fails if the write did, so a
    // reader does not meet half a note.
    QSaveFile note(path);
    if (!note.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text =
        QJsonDocument(
            QJsonObject{{QStringLiteral("held"), held},
                        {QStringLiteral("muted"), muted},
                        {QStringLiteral("at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}})
            .toJson(QJsonDocument::Compact);
    note.write(text);
    return note.commit();
}

} // namespace

std::expected<QString, platform::PlatformError>
MicrophoneHoldRescue::muteAgain(platform::AudioSystem& audio, const QString& uid,
                                platform::AudioSystem::Timeout timeout) {
    auto devices = audio.devices(timeout);
    if (!devices)
        return std::unexpected(devices.error());
    // By its name, whatever its index is now: a module reload, a replug or a server restart gives the
    // same input a new one.
    QString target;
    for (const platform::AudioSystem::ServerDevice& device : devices->devices) {
        if (!device.output && device.name == uid)
            target = uid;
    }
    if (target.isEmpty())
        target = devices->defaultSource;
    if (target.isEmpty())
        return std::unexpected(
            platform::PlatformError{QStringLiteral("The sound server has no input to mute.")});
    auto muted = audio.sourceMuted(target, timeout);
    if (!muted)
        return std::unexpected(muted.error());
    // The empty name tells watch() that nothing was written, so it leaves no note.
    if (*muted)
        return QString();
    if (auto written = audio.setSourceMute(target, true, timeout); !written)
        return std::unexpected(written.error());
    // Read back, because an accepted write alone does not show that the input is muted; a mismatch
    // counts as a failure and watch() tries again.
    auto after = audio.sourceMuted(target, timeout);
    if (!after)
        return std::unexpected(after.error());
    if (!*after)
        return std::unexpected(
            platform::PlatformError{QStringLiteral("The sound server did not keep the input muted.")});
    return target;
}

int MicrophoneHoldRescue::watch(int fd, platform::AudioSystem& audio, const QString& notePath,
                                std::chrono::milliseconds patience) {
    std::optional<QString> armed;
    QByteArray pending;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // End of input and a read error are treated alike. An unfinished line left in `pending` is
        // dropped, so only words ended by a newline count.
        if (n <= 0)
            break;
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            armed = armedAfter(pending.left(end), armed);
            pending.remove(0, end + 1);
        }
        // Whole lines are already taken out, so only the unfinished one is measured, not a burst
        // of short ones.
        if (pending.size() > maxLine)
            break;
    }
    if (!armed)
        return 0;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        auto muted = muteAgain(audio, *armed, std::chrono::milliseconds(2000));
        if (muted) {
            if (!muted->isEmpty())
                writeNote(notePath, *armed, *muted);
            return 0;
        }
        // Gives up when the next try would start at or past the deadline. With 10 s of patience
        // and a 250 ms pause, a failure at 9.7 s is tried again, one at 9.8 s is not.
        if (std::chrono::steady_clock::now() + retryPause >= deadline) {
            qWarning("The microphone could not be muted again: %s", qUtf8Printable(muted.error().message));
            return 1;
        }
        std::this_thread::sleep_for(retryPause);
    }
}

} // namespace talvorn
