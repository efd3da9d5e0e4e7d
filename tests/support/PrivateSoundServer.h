#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn::testing {

// The output of `make test`'s private sound server whose sound is the default input's (TALVORN_MIC_SINK,
// set by scripts/run-tests once its PulseAudio answers); nothing outside it.
inline std::optional<QString> privateMicrophoneSink() {
    const QByteArray sink = qgetenv("TALVORN_MIC_SINK");
    if (sink.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(sink);
}

// Plays raw 16 kHz mono 16-bit sound into `sink` with the server's own player, to the end.
inline bool playInto(const QString& sink, const QString& rawFile) {
    QProcess player;
    player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                                           QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                                           QStringLiteral("--channels=1"), rawFile});
    return player.waitForFinished(20000) && player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0;
}

// Whether a client records from the server now (the microphone's own feed from "talvorn_mic", which
// belongs to no client, left out).
inline bool someoneRecords() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    if (!pactl.waitForFinished(5000))
        return false;
    for (const QByteArray& line : pactl.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> columns = line.split('\t');
        if (columns.size() > 2 && columns[2] != "-")
            return true;
    }
    return false;
}

// What `pactl` printed (trimmed), or nothing when it did not end within 5 s.
inline QString pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(5000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace talvorn::testing

#define TALVORN_REQUIRE_SOUND_SERVER()                                                               \
    do {                                                                                             \
        if (!::talvorn::testing::privateMicrophoneSink())                                            \
            GTEST_SKIP() << "No private sound server (TALVORN_MIC_SINK unset): `make test` starts one " \
                            "when PulseAudio can run here.";                                          \
    } while (false)
