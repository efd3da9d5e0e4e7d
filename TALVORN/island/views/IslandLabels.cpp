/*
 * Looks up the display texts and symbol names of pages and drop tiles in two constant tables. The
 * enum value itself is the index, so each table must follow its enum's order; adding or moving a
 * value in one without the other shifts the labels or leaves a value without any.
 */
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

// Read by position: value 0 gives "Shelf" and value 4 "Zip".
constexpr std::array tileLabels{
    Label{"tray.and.arrow.down.fill", "Shelf", "Keep for later"},
    Label{"dot.radiowaves.left.and.right", "KDE Connect", "To your phone"},
    Label{"doc.on.doc.fill", "Copy", "Paste anywhere"},
    Label{"arrow.down.right.and.arrow.up.left", "Make Smaller", "Pictures, videos and PDFs shrunk; the rest zipped"},
    Label{"doc.zipper", "Zip", "One .zip file"},
    Label{"person.crop.rectangle", "Remove Background", "As a PNG"},
    Label{"envelope.fill", "Mail", "New email"},
    Label{"message.fill", "Messages", "New message"},
};

} // namespace

// at() checks the index, so a value beyond the table throws std::out_of_range and does not read
// past its end.
QString islandTabTitle(IslandTab tab) { return QString::fromUtf8(tabLabels.at(std::size_t(tab)).title); }
QString islandTabSymbol(IslandTab tab) { return QString::fromUtf8(tabLabels.at(std::size_t(tab)).symbol); }
QString notchDropTileTitle(NotchDropTile tile) { return QString::fromUtf8(tileLabels.at(std::size_t(tile)).title); }
QString notchDropTileSymbol(NotchDropTile tile) { return QString::fromUtf8(tileLabels.at(std::size_t(tile)).symbol); }
QString notchDropTileDetail(NotchDropTile tile) { return QString::fromUtf8(tileLabels.at(std::size_t(tile)).detail); }

} // namespace talvorn
