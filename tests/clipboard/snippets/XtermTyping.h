#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace talvorn::testing {

// An xterm on the test's X server whose shell reads one line and writes it to a file, focused and
// ready for typing. Control+Shift+V pastes the clipboard there, as in the common terminals (xterm
// binds no clipboard key of its own).
class XtermTyping final {
public:
    XtermTyping();
    ~XtermTyping();

    // False when xterm is not installed or its window did not appear.
    bool start();
    // Types with xdotool, as the user would, `delayMs` between keys.
    void type(const QString& text, int delayMs = 40);
    void key(const QString& name);
    // Presses `name`, holds it `heldMs` as a person does, then releases it.
    void holdKey(const QString& name, int heldMs);
    // The line the shell read, once it wrote it; nothing after `timeoutMs`.
    std::optional<QString> line(int timeoutMs = 5000);

private:
    QTemporaryDir m_folder;
    QProcess m_xterm;
};

} // namespace talvorn::testing
