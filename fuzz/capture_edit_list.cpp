// The list of edits and the frame of a capture, as its project stores them: whatever the bytes, reading
// never crashes, refuses more than 300 edits or an invalid frame, and a list it reads writes back and
// reads back equal.
#include "TALVORN/capture/editor/CaptureDocumentState.h"
#include "fuzz/FuzzCheck.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

using talvorn::CaptureDocumentState;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    const auto state = CaptureDocumentState::fromJsonObject(document.object());
    if (!state) {
        require(!state.error().isEmpty(), "a refused edit list says why", bytes);
        return 0;
    }
    require(state->layers.size() <= CaptureDocumentState::layerLimit && state->frame.isValid(),
            "an edit list read holds at most 300 edits and a valid frame", bytes);
    const auto written = state->toJsonObject();
    require(written.has_value(), "an edit list read can be written again", bytes);
    const auto again = CaptureDocumentState::fromJsonObject(*written);
    require(again && *again == *state, "an edit list reads back as it was written", bytes);
    return 0;
}
