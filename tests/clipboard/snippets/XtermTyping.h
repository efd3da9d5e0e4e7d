#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace talvorn::testing {

// An xterm on the test's X server whose shell reads one line and writes it to a file, focused and
// ready for typing. A stock xterm pastes only PRIMARY, with Shift+Insert, and binds no clipboard key.
class XtermTyping final {
public:
    enum class Keys {
        stock,
        // Control+Shift+V also pastes the clipboard, for tests whose "user" pastes the clipboard by
        // hand as in the common terminals; never for a test of TALVORN's own paste.
        clipboardKey,
    };

    XtermTyping();
    ~XtermTyping();

    // False when xterm is not installed or its window did not appear.
    bool start(Keys keys = Keys::stock);
    // The xterm's process.
    qint64 processId() const { return m_xterm.processId(); }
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
