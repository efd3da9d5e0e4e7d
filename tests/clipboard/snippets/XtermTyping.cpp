/*
 * Runs an xterm around a one-line shell script and drives it with xdotool, getting results back
 * through two files in a temporary folder. start has to succeed first: it gives the window focus
 * and waits for the script to create `ready`. type, key and holdKey name no window, so their keys
 * go to whatever has the focus at that moment. The script reads a single line, ended by Return,
 * and line() waits for the file it then writes, so one object yields one line.
 */
#include "XtermTyping.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace talvorn::testing {

XtermTyping::XtermTyping() = default;

// Members are destroyed in reverse order, so the process goes before the folder its shell writes
// into.
XtermTyping::~XtermTyping() {
    if (m_xterm.state() != QProcess::NotRunning) {
        m_xterm.kill();
        m_xterm.waitForFinished(2000);
    }
}

bool XtermTyping::start(Keys keys) {
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty() || !m_folder.isValid())
        return false;
    const QString out = m_folder.filePath(QStringLiteral("line"));
    const QString ready = m_folder.filePath(QStringLiteral("ready"));
    // UTF-8, so that xterm asks for UTF8_STRING when it pastes.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    m_xterm.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("-u8")};
    if (keys == Keys::clipboardKey)
        arguments << QStringLiteral("-xrm")
                  << QStringLiteral("XTerm*VT100.translations: #override Shift Ctrl <Key>V: insert-selection(CLIPBOARD)");
    // `-e` comes last because xterm takes everything after it as the command. `IFS=` and `-r` keep
    // outer blanks and backslashes as typed, and the rename from `line.tmp` means that line()
    // can't see a half-written file.
    arguments << QStringLiteral("-xrm") << QStringLiteral("XTerm*backarrowKeyIsErase: true") << QStringLiteral("-xrm")
              << QStringLiteral("XTerm*ptyInitialErase: true") << QStringLiteral("-e") << QStringLiteral("sh")
              << QStringLiteral("-c")
              << QStringLiteral("touch '%1'; IFS= read -r line; printf %s \"$line\" > '%2.tmp'; mv '%2.tmp' '%2'").arg(ready, out);
    m_xterm.start(QStringLiteral("xterm"), arguments);
    if (!m_xterm.waitForStarted(5000))
        return false;
    QProcess activate;
    activate.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--pid"), QString::number(m_xterm.processId()), QStringLiteral("--class"), QStringLiteral("XTerm"),
                                               QStringLiteral("windowactivate"), QStringLiteral("--sync")});
    if (!activate.waitForFinished(10000) || activate.exitCode() != 0)
        return false;
    // An active window doesn't prove that the shell runs yet, hence the wait for `ready`; the
    // comma expression adds 200 ms and yields true.
    return QTest::qWaitFor([&] { return QFile::exists(ready); }, 5000) && (QTest::qWait(200), true);
}

// After 10 seconds the wait ends and the QProcess destructor kills xdotool, so text length times
// `delayMs` must stay below that: 250 characters at 40 ms already take about 10 seconds.
void XtermTyping::type(const QString& text, int delayMs) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
    // The event loop keeps running meanwhile, as the keys' effects arrive through it.
    static_cast<void>(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
}

// One xdotool process chains press, sleep and release, so no process start adds to the held time;
// 1500 ms is passed as "1.500".
void XtermTyping::holdKey(const QString& name, int heldMs) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("keydown"), name, QStringLiteral("sleep"),
                                              QString::number(heldMs / 1000.0, 'f', 3), QStringLiteral("keyup"), name});
    static_cast<void>(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
}

void XtermTyping::key(const QString& name) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
    static_cast<void>(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
}

// An empty line gives an empty string; nullopt means that no file appeared in time or it couldn't
// be opened.
std::optional<QString> XtermTyping::line(int timeoutMs) {
    const QString out = m_folder.filePath(QStringLiteral("line"));
    if (!QTest::qWaitFor([&] { return QFile::exists(out); }, timeoutMs))
        return std::nullopt;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace talvorn::testing
