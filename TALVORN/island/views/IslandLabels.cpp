#include "TALVORN/island/views/IslandLabels.h"

#include <array>

namespace talvorn {

namespace {

struct Label {
    const char* symbol;
    const char* title;
    const char* detail;
};

constexpr std::array tabLabels{Label{"sparkles", "Now", ""}, Label{"tray.full.fill", "Shelf", ""},
                               Label{"doc.on.clipboard.fill", "Clipboard", ""}, Label{"calendar", "Today", ""},
                               Label{"person.crop.square.fill", "Mirror", ""}};

constexpr std::array tileLabels{
    Label{"tray.and.arrow.down.fill", "Shelf", "Keep for later"},
    Label{"dot.radiowaves.left.and.right", "KDE Connect", "Send to a device"},
    Label{"doc.on.doc.fill", "Copy", "Paste it anywhere"},
    Label{"arrow.down.right.and.arrow.up.left", "Make Smaller",
          "Make Smaller for pictures, videos or PDFs; Zip for anything else"},
    Label{"doc.zipper", "Zip", "One .zip beside them"},
    Label{"person.crop.rectangle", "Remove Background", "PNG beside them"},
    Label{"envelope.fill", "Mail", "New email"},
    Label{"message.fill", "Messages", "New message"},
};

} // namespace

QString islandTabTitle(IslandTab tab) { return QString::fromUtf8(tabLabels.at(std::size_t(tab)).title); }
QString islandTabSymbol(IslandTab tab) { return QString::fromUtf8(tabLabels.at(std::size_t(tab)).symbol); }
QString notchDropTileTitle(NotchDropTile tile) { return QString::fromUtf8(tileLabels.at(std::size_t(tile)).title); }
QString notchDropTileSymbol(NotchDropTile tile) { return QString::fromUtf8(tileLabels.at(std::size_t(tile)).symbol); }
QString notchDropTileDetail(NotchDropTile tile) { return QString::fromUtf8(tileLabels.at(std::size_t(tile)).detail); }

} // namespace talvorn
