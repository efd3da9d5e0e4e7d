#pragma once

#include "TALVORN/vocabulary/NormalizedWindowRegion.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// The 80 window arrangements in their declaration order: 25 named regions, the cells of four grids
// (row by row), then 16 arrangements computed from the window's frame or from stored state. The raw
// value is the case name; it is what settings and exchanged files store. The window tools arrange
// windows by them; the command palette lists and titles them and the Rectangle import reads them,
// needing nothing else of the window tools.
enum class WindowArrangement {
    leftHalf,
    rightHalf,
    topHalf,
    bottomHalf,
    centerHalf,
    leftThird,
    centerThird,
    rightThird,
    leftTwoThirds,
    rightTwoThirds,
    topThird,
    middleThird,
    bottomThird,
    topTwoThirds,
    bottomTwoThirds,
    topLeftQuarter,
    topRightQuarter,
    bottomLeftQuarter,
    bottomRightQuarter,
    firstFourth,
    secondFourth,
    thirdFourth,
    lastFourth,
    leftThreeFourths,
    rightThreeFourths,
    gridSixth11,
    gridSixth12,
    gridSixth13,
    gridSixth21,
    gridSixth22,
    gridSixth23,
    gridEighth11,
    gridEighth12,
    gridEighth13,
    gridEighth14,
    gridEighth21,
    gridEighth22,
    gridEighth23,
    gridEighth24,
    gridNinth11,
    gridNinth12,
    gridNinth13,
    gridNinth21,
    gridNinth22,
    gridNinth23,
    gridNinth31,
    gridNinth32,
    gridNinth33,
    gridSixteenth11,
    gridSixteenth12,
    gridSixteenth13,
    gridSixteenth14,
    gridSixteenth21,
    gridSixteenth22,
    gridSixteenth23,
    gridSixteenth24,
    gridSixteenth31,
    gridSixteenth32,
    gridSixteenth33,
    gridSixteenth34,
    gridSixteenth41,
    gridSixteenth42,
    gridSixteenth43,
    gridSixteenth44,
    maximize,
    almostMaximize,
    maximizeHeight,
    maximizeWidth,
    center,
    centerProminently,
    smaller,
    larger,
    moveLeft,
    moveRight,
    moveTop,
    moveBottom,
    previousDisplay,
    nextDisplay,
    customRegion,
    restore,
};

QString rawValue(WindowArrangement arrangement);
// Exact, case-sensitive match of one of the 80 raw values; any other text names no arrangement.
std::optional<WindowArrangement> windowArrangementFromRaw(const QString& rawValue);
// All 80 arrangements in declaration order.
std::span<const WindowArrangement> allWindowArrangements();

// The title shown for the arrangement, such as "Top Half" or "2 × 3 · Row 1, Column 2".
QString arrangementTitle(WindowArrangement arrangement);
QString arrangementSymbol(WindowArrangement arrangement);

// The part of the visible frame a region arrangement (the first 64 cases) covers; none for the 16
// arrangements computed from the window's frame or from stored state.
std::optional<NormalizedWindowRegion> normalizedRegion(WindowArrangement arrangement);
// What repeated presses step through, the arrangement itself first: the four halves step through
// half, two thirds and a third; every other arrangement is its own only member.
QList<WindowArrangement> cycleMembers(WindowArrangement arrangement);
// Moving to the previous or the next display.
bool movesBetweenDisplays(WindowArrangement arrangement);

inline size_t qHash(WindowArrangement arrangement, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(arrangement), seed);
}

} // namespace talvorn
