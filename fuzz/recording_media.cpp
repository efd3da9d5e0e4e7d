// A recording draft as the check before saving finds it, whatever was written into it: the bytes are
// put in a file and checked as a recording with and without sound. Whatever the bytes, the check
// never crashes nor hangs, a refusal says why, and no file passes as both a recording with sound and
// one without.
#include "TALVORN/capture/recording/ScreenRecordingMedia.h"
#include "fuzz/FuzzCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_recording_media";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = folder.filePath(QStringLiteral("output.mp4"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    const auto silent = talvorn::verifyMedia(path, false);
    const auto withSound = talvorn::verifyMedia(path, true);
    for (const auto* checked : {&silent, &withSound})
        if (!*checked)
            require(!talvorn::messageOf(checked->error()).isEmpty(), "a refused recording says why", bytes.left(64));
    require(!(silent && withSound), "no file is a recording both with and without sound", bytes.left(64));
    return 0;
}
