#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace talvorn {

// Turns the microphone into the last few words spoken, for following the voice. Main thread: `start`
// answers there, and `onWords` is called there. A listener is used once: after `stop` it delivers
// nothing and the controller makes a new one for the next run.
class TeleprompterListener {
public:
    virtual ~TeleprompterListener() = default;

    // Receives the last words heard (at most 6, normalised, oldest first) after every new transcription.
    std::function<void(const QStringList& words)> onWords;
    // The shown script's words in order, set before `start`: what the voice is expected to say, so the
    // recogniser may listen for those words alone.
    QStringList vocabulary;

    // Opens the microphone and starts recognising. `done` gets nothing when it listens (or was stopped
    // before it could), or the sentence that says why it cannot. Never called from within this call.
    virtual void start(std::function<void(std::optional<QString> failure)> done) = 0;
    virtual void stop() = 0;
};

// The strip window as the controller drives it: brought up, taken down, and kept out of our own
// captures unless the user allows them. Main thread.
class TeleprompterStripHost {
public:
    virtual ~TeleprompterStripHost() = default;
    // Shows the strip without taking the keyboard, at its home place unless it is already on screen.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setVisibleWhenSharing(bool visible) = 0;
};

} // namespace talvorn
