#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace talvorn {

// What a crash mid-hold left muted again, whoever did it (the watcher while nothing of the program ran,
// or the next start): the input the hold had opened, and every other input muted in its place while
// that one was gone, each named once.
struct MicrophoneLeftHold {
    bool heldMuted = false;
    // The sound server's names, or, once the start has read them, the names the user sees.
    QStringList others;

    bool isEmpty() const { return !heldMuted && others.isEmpty(); }
    void addOther(const QString& input) {
        if (!others.contains(input))
            others << input;
    }
    friend bool operator==(const MicrophoneLeftHold&, const MicrophoneLeftHold&) = default;
};

// What outlives the program during a hold to talk: should it end without putting the mute back (a
// crash, kill -9), something that did not end with it mutes the input again at once, and leaves word
// for the next start to show.
class MicrophoneHoldWatching {
public:
    virtual ~MicrophoneHoldWatching() = default;
    // A hold to talk opened the input the server names `uid`. False when nothing watches it.
    virtual bool arm(const QString& uid) = 0;
    // Nothing of ours stands any more.
    virtual void disarm() = 0;
    // What the watcher did while the program was not running; the word is used up.
    virtual MicrophoneLeftHold takeMutedAgain() = 0;
    virtual bool hasMutedAgain() const = 0;
};

// A watcher process (talvorn-microphone-watch) started at the first hold to talk, one end of a socket
// pair as its standard input. The program dying closes its end however it dies, so the watcher sees
// the end of its input and, while a hold is armed, mutes the input by its server name (the default
// input when that is gone) and writes `notePath`. The watcher is in a session of its own, so a
// terminal's Ctrl+C or hang-up that ends the program does not end it too.
// Called on one thread at a time (the microphone engine's); destroyed after that thread's last call.
class MicrophoneHoldWatch final : public MicrophoneHoldWatching {
public:
    MicrophoneHoldWatch(QString program, QString notePath);
    ~MicrophoneHoldWatch() override;
    MicrophoneHoldWatch(const MicrophoneHoldWatch&) = delete;
    MicrophoneHoldWatch& operator=(const MicrophoneHoldWatch&) = delete;

    bool arm(const QString& uid) override;
    void disarm() override;
    MicrophoneLeftHold takeMutedAgain() override;
    bool hasMutedAgain() const override;

    // The watcher beside the executable, else where the package puts it.
    static QString defaultProgram();
    // The watcher's process, 0 before the first hold; for tests that look at it.
    pid_t watcherProcess() const { return m_pid; }

private:
    bool send(const QByteArray& line);
    bool start();
    void stop();

    QString m_program;
    QString m_notePath;
    int m_socket = -1;
    pid_t m_pid = 0;
};

} // namespace talvorn
