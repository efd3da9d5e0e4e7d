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

// What the program finds on the desktop rather than in its profile, made by stand-ins: two other
// programs' windows, a second sound output beside the session's own. Answers the stand-ins' processes
// (stopped when they go) and, in `missing`, what could not be made.
std::vector<std::unique_ptr<QProcess>> startStandIns(const QProcessEnvironment& environment, QStringList& missing);

// Copies made as a user makes them (with xclip), for the program's clipboard history: a short text, a
// multi-line one outside ASCII, a long one and a picture. Answers what could not be copied, or nothing.
QString copyToClipboard(const QProcessEnvironment& environment, const QString& scratch);

} // namespace talvorn::crawl
