#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace talvorn {

// One application that plays or records sound now, as the sound server's streams show it. Only the
// record lives here, so a tool that tells a call from the recording applications names it without the
// devices; reading it from the sound server stays with the devices' audio (devices/audio/AudioAppActivity.h).
struct AudioAppActivity {
    // The application's desktop-file id, else the id the program declared to the server, else
    // "pid." and its process id.
    QString bundleID;
    // The application's name, else the name the program gave the server, else "Process " and its id.
    QString name;
    qint32 pid = 0;
    // It takes sound from a microphone now (not paused, not listening to an output).
    bool usingMicrophone = false;
    // An installed application, not a bare program.
    bool isApp = false;
    // Its playing streams (the server's sink-input indices), in the order they were met.
    QList<quint32> objectIDs;
    // At least one of its playing streams is not paused.
    bool playing = false;
    friend bool operator==(const AudioAppActivity&, const AudioAppActivity&) = default;
};

} // namespace talvorn
