#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace talvorn {

// One short-lived run of the now-playing helper: standard output on a pipe, standard error to the null
// device, standard input inherited. `done` is called once, on the main thread, with all the output when
// the helper exited with status 0 having printed at most `byteLimit` bytes, and with nothing when it
// could not start, failed, printed more, or was still running at `timeLimitMs` (it is then killed).
// `done` may be called after every object of the caller is gone: it must hold its owner weakly.
class NowPlayingHelperRun final {
public:
    static void run(const QString& program, const QStringList& arguments, qint64 byteLimit,
                    std::function<void(std::optional<QByteArray>)> done, int timeLimitMs = defaultTimeLimitMs);

    static constexpr int defaultTimeLimitMs = 3000;
    // The environment variable that names TALVORN's process to the helper, so it can tell that the
    // parent it was meant for is gone.
    static constexpr const char* parentVariable = "TALVORN_NOWPLAYING_PARENT";
    // talvorn-nowplaying beside this program, else in ../libexec/talvorn from its folder.
    static QString defaultProgram();
};

} // namespace talvorn
