// A capture's editable project as it lies beside the capture: whatever the bytes, decoding never
// crashes, refuses with a sentence, and a project it reads holds at most 300 edits and a valid frame,
// writes back and reads back equal, and has its picture measured before any pixel is decoded.
#include "TALVORN/capture/editor/CaptureProject.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGuiApplication.h"

#include <cstddef>
#include <cstdint>

using talvorn::CaptureProject;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvorn::fuzz::startGuiApplication("fuzz_capture_project");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto project = CaptureProject::decode(bytes);
    if (!project) {
        require(!project.error().message.isEmpty(), "a refused project says why", bytes);
        return 0;
    }
    require(project->state.layers.size() <= 300 && project->state.frame.isValid(),
            "a project read holds at most 300 edits and a valid frame", bytes);
    const auto written = project->encode();
    require(written.has_value(), "a project read can be written again", bytes);
    const auto again = CaptureProject::decode(*written);
    require(again && again->state == project->state && again->originalPNG == project->originalPNG &&
                again->name == project->name && again->outputDigest == project->outputDigest,
            "a project reads back as it was written", bytes);
    const auto picture = project->picture();
    if (picture)
        require(talvorn::ScreenshotEngine::withinLimits(picture->width, picture->height),
                "an untouched picture stays within the picture limits", bytes);
    return 0;
}
