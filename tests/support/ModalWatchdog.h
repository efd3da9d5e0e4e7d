#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace talvorn::testing {

// Fails the running test when an application-modal dialog (what exec() shows) that opened during it
// has stood for `limit` with nobody answering, names it (its class, title, object name and, for a
// message box, its text) and closes it, so the test goes on to its end instead of waiting in exec()
// until ctest's limit kills the whole program without saying why.
//
// It watches from the event loop that the dialog's exec() runs, so it sees every modal wait of the
// main thread. Windows left open by an earlier test are not counted against the current one.
class ModalWatchdog final : public QObject {
public:
    // Well under the 10 seconds within which an unanswered dialog must fail its test, well over what
    // a test's answering timer takes on a loaded machine.
    static constexpr std::chrono::milliseconds defaultLimit{6000};
    static constexpr std::chrono::milliseconds checkInterval{200};

    explicit ModalWatchdog(std::chrono::milliseconds limit = defaultLimit, QObject* parent = nullptr);

    // Called as each test starts: what is open now belongs to earlier tests.
    void beginTest();
    // By default a failure of the running test; a test of the watchdog itself may take the sentence.
    void setReporter(std::function<void(const QString& sentence)> reporter);

    // "QFileDialog “Choose a file” (object name “chooser”)", and a message box's text.
    static QString describe(const QWidget& window);

private:
    void check();
    // The application-modal dialog that holds the user's input now, if any.
    static QWidget* blockingWindow();

    std::chrono::milliseconds m_limit;
    QTimer m_timer;
    QPointer<QWidget> m_watched;
    QElapsedTimer m_since;
    QList<QPointer<QWidget>> m_earlier;
    std::function<void(const QString&)> m_reporter;
};

} // namespace talvorn::testing
