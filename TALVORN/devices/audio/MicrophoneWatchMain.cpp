// talvorn-microphone-watch: started by TALVORN at the first hold to talk, with one end of a socket pair
// as its standard input and the note's path as its one argument. It outlives the program on purpose:
// when the program dies mid-hold, this mutes the microphone again while nothing of TALVORN runs.
#include "TALVORN/devices/audio/MicrophoneHoldRescue.h"
#include "platform/audio/AudioSystemPulse.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(
            "usage: talvorn-microphone-watch NOTE-PATH (run by TALVORN, its input a socket of TALVORN's)\n",
            stderr);
        return 2;
    }
    // libpulse's client needs no event loop of Qt's, but the application object names our client.
    QCoreApplication application(argc, argv);
    talvorn::platform::AudioSystemPulse audio(QStringLiteral("TALVORN"));
    return talvorn::MicrophoneHoldRescue::watch(STDIN_FILENO, audio, QFile::decodeName(argv[1]));
}
