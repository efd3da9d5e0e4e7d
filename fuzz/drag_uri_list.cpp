// A drag source's URI list, as the island reads it from the drag selection: whatever the bytes,
// reading never crashes, every URL read is valid with a scheme, and the island's reading of the
// dragged items (count, name, files, images) holds for them.
#include "TALVORN/island/controller/IslandController.h"
#include "fuzz/FuzzCheck.h"
#include "platform/pasteboard/DragPasteboard.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_drag_uri_list";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv); // the MIME database of the image check
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QUrl> urls = talvorn::platform::urisFromList(bytes);
    for (const QUrl& url : urls)
        require(url.isValid() && !url.scheme().isEmpty(), "every URL read is valid and has a scheme", bytes);
    require(urls.size() <= bytes.count('\n') + 1, "at most one URL a line", bytes);
    const talvorn::IslandDragged dragged = talvorn::IslandController::draggedContent(urls);
    require(dragged.count <= urls.size(), "the count never exceeds the URLs", bytes);
    require(dragged.name.has_value() == !urls.isEmpty(), "a name exactly when there is a URL", bytes);
    require(!dragged.allImages || dragged.hasFiles, "all images only among files", bytes);
    return 0;
}
