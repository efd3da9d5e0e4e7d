#pragma once

#include <QProcess>
#include <QString>
#include <memory>
#include <vector>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn::crawl {

// Writes, through each tool's own store, more than one of each thing a page lists, with names a user
// may give (short, long, outside ASCII): the walk then meets lists of several rows and their menus.
// `dataHome` is the program's XDG_DATA_HOME. Answers what could not be written, or nothing.
QString seedProfile(platform::Defaults& defaults, const QString& home, const QString& dataHome);

// Every process still running whose home is `home`, ended by its pid: what the program started and
// let go (the Apps page opens real applications, detached, whose windows would otherwise take the keys
// of the X11 tests after the walk), and what those started in turn. Answers each as "name (pid)".
QStringList endProcessesOf(const QString& home);

// What the program finds on the desktop rather than in its profile, made by stand-ins. The suite's X
// server and sound server outlive the walk and serve the tests after it, so whatever was made on them
// (a window's program, the copies' owner, a sound output) is taken away again by stop().
class StandIns {
public:
    explicit StandIns(QProcessEnvironment environment) : m_environment(std::move(environment)) {}
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;
    ~StandIns() { stop(); }

    // Two other programs' windows, two media players and a second sound output beside the session's
    // own; what could not be made is added to `missing`.
    void start(QStringList& missing);
    // Copies made as a user makes them (with xclip), for the program's clipboard history: a short text,
    // a multi-line one outside ASCII, a long one and a picture. Answers what could not be copied, or
    // nothing.
    QString copyToClipboard(const QString& scratch);
    void stop();

private:
    void startPlayers(QStringList& missing);

    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_running;
    // The sound server's number of the output loaded, to unload it.
    QString m_soundModule;
};

} // namespace talvorn::crawl
