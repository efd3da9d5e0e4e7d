#pragma once

#include "platform/input/KeyListener.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class QScreen;

namespace talvorn {

// The keystroke display of recordings: while a recording runs, the shortcuts and special keys the user
// presses show in a dark bubble near the bottom of the recorded screen, each for a moment after the
// last. Plain typing, with Shift or AltGr, never shows, so what the user types (a password) never
// reaches a recording. Main thread; keys come from the typed-key listener's own thread and are
// described there, so nothing but the shown text ever leaves it.
class KeystrokeOverlay final : public QObject {
    Q_OBJECT

public:
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;

    static constexpr std::chrono::milliseconds fadeAfter{1400};
    static constexpr int panelWidth = 440;
    static constexpr int panelHeight = 64;
    static constexpr int aboveBottom = 60;

    // `keys` must outlive the overlay; null: no key is ever shown. `scheduler` waits (a single-shot
    // timer when empty).
    KeystrokeOverlay(platform::KeyListener* keys, Scheduler scheduler = {}, QObject* parent = nullptr);
    ~KeystrokeOverlay() override;

    // The text for one key press, or "" when the key is not shown: Ctrl, Alt, Shift and Super in that
    // order, then the key's name. Without Ctrl, Alt or Super only the named special keys show.
    static QString describe(const platform::ObservedKey& key);

    // Shows the panel centred 60 pixels above the bottom of `screen`'s available area (the area
    // (0, 0, 1440, 900) without one) and starts listening; nothing while it listens already.
    void start(QScreen* screen);
    // Stops listening, forgets the text and takes the panel down; harmless when stopped.
    void stop();
    // Shows a chord for 1.4 seconds after the last one; "" leaves the shown chord as it is.
    void present(const QString& text);

    const QString& text() const { return m_text; }
    bool isListening() const { return m_listening != nullptr; }
    // The panel while started; null otherwise.
    QWidget* panel() const { return m_panel; }
    // Why keys cannot be shown, when start could not listen.
    const QString& problem() const { return m_problem; }

signals:
    void textChanged();

private:
    platform::KeyListener* m_keys;
    Scheduler m_scheduler;
    std::unique_ptr<platform::KeyListener::Listening> m_listening;
    QPointer<QWidget> m_panel;
    QString m_text;
    QString m_problem;
    quint64 m_fade = 0;
};

} // namespace talvorn
