#pragma once

#include <QString>
#include <QStringList>

namespace talvorn::crawl {

// A control of one of the program's windows, as the accessibility bus shows it.
struct Control {
    QString path;
    QString name;
    QString role;
};

// One press of the walk, as it is printed for a replay.
struct Step {
    QString window;
    QString name;
    QString role;
};

// What a press would take out of the walk or off this machine: the quit, a restart, the session's
// power, and the other buttons that end the program or hand it over.
bool leavesTheWalk(const QString& name);
// The roles the walk presses (or types into), a list's rows among them.
bool pressable(const QString& role);
// A row of a list, a table or a tree: chosen with a click, as a user chooses it, and its menu (the
// pointer's other button) opened from there.
bool isRow(const QString& role);
// The step that opens a row's menu is written with this role, the row's own after it.
QString rowMenuRole(const QString& rowRole);
// The row's role of such a step, or nothing when the step is not one.
QString rowOfMenuRole(const QString& role);
// A refusal among a window's buttons: pressed first, so a confirmation is refused before it is accepted.
bool refuses(const QString& name);

// What is typed into a text field, one after another: a short text, nothing at all, a line longer
// than any field expects, and letters outside ASCII (a combining accent, a wide script, an emoji).
const QStringList& typedTexts();
// A text field's step is written "text #n", n the entry of typedTexts() typed into it.
QString typingRole(qsizetype entry);

QString describe(const Step& step);
// The steps as TALVORN_CRAWL_REPLAY takes them: "window|role|name;…". A name's own ';', '|' and '\\'
// are written after a '\\', and a line break as "\\n", so a note's title or a file's name replays whole.
// The walk's `home` is written "\\h" wherever a name holds it (a file dialog's folder), as each run has
// a home of its own: a replay reads it back as its own home.
QString replayLine(const QList<Step>& steps, const QString& home = {});
// The steps of such a line, in order, "\\h" read as `home`; a part that is not "window|role|name" is
// left out.
QList<Step> replayedSteps(const QString& line, const QString& home = {});

// A desktop tool run to its end, or stopped after ten seconds: answers its exit code, -1 when stopped.
int runTool(const QString& program, const QStringList& arguments);
// What such a tool wrote, or nothing when it failed or was stopped.
QString toolOutput(const QString& program, const QStringList& arguments);
// The main thread's time spent waiting for a CPU, from the scheduler's own count: a busy machine
// delays an answer by that much without the program's loop being blocked.
qint64 runQueueNanoseconds(qint64 pid);
// A count of seconds from the environment, or `otherwise`.
qint64 secondsFrom(const char* variable, qint64 otherwise);

} // namespace talvorn::crawl
