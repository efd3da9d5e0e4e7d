#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace talvorn {

// Gets Claude Code to save fresh limit figures without asking the user: starts its command in a
// pseudo-terminal with no tools allowed, types "/usage", waits until the account file's saved fetch
// time moves forward, and quits it again. Nothing of Claude Code's is written here.
namespace claudeusage {

struct Outcome {
    enum class Kind { failed, refreshed, notInstalled, timedOut };
    Kind kind = Kind::timedOut;
    QString message;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

extern const QString noTerminal;
extern const QString closedAtOnce;
extern const QString notSignedIn;

// The waits of one run; tests shorten them, the program keeps these.
struct Timings {
    std::chrono::milliseconds firstRead{6000};
    std::chrono::milliseconds trustPause{400};
    std::chrono::milliseconds afterTrust{5000};
    std::chrono::milliseconds usagePause{700};
    std::chrono::milliseconds waitForFigures{25000};
    std::chrono::milliseconds pass{500};
    std::chrono::milliseconds exitPause{400};
    std::chrono::milliseconds afterExit{1500};
};

// The places the command is looked for outside the home folder, in order.
QStringList systemLocations();
// The first executable of ".local/bin/claude", ".claude/local/claude" in `home`, then `system`.
std::optional<QString> locateCommand(const QString& home, const QStringList& system = systemLocations());
// Control sequences and runs of white space become single spaces.
QString cleanedOutput(const QString& output);
// The names Claude Code gives the log folder of sessions started in `probeFolder`.
QStringList probeLogFolderNames(const QString& probeFolder);
// Removes the probe folder's session logs that changed from 5 s before `start` on.
void removeProbeLogs(const QString& home, const QString& probeFolder, const QDateTime& start);
// Blocks its thread for up to about 40 seconds; `probeFolder` is the command's working folder.
Outcome probe(const QString& command, const QString& home, const QString& probeFolder,
              const Timings& timings = {});
// Locates the command and runs the probe off the main thread; `done` on the context's thread, which
// is the main thread. While a run is under way a further call waits for that run's outcome.
void refresh(const QString& home, const QString& probeFolder, QObject* context,
             std::function<void(Outcome)> done, const QStringList& system = systemLocations(),
             const Timings& timings = {});

} // namespace claudeusage

} // namespace talvorn
