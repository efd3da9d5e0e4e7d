/*
 * Maps each window arrangement to its stored text, title, symbol, region and cycle, and maps
 * stored text back to the arrangement. The lookups use the enum's integer value as a position: 0
 * to 24 index the region table, 25 to 63 are worked out as grid cells, and 64 to 79 index the
 * frame table. The text lookups ask named() first and turn to gridCell() when it has no entry.
 * Static assertions tie both tables to the enum's order, because a shifted row would give one
 * arrangement another's text.
 */
#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QHash>
#include <array>

namespace talvorn {

namespace {

using A = WindowArrangement;

struct NamedArrangement {
    A arrangement;
    const char* raw;
    const char* title;
    const char* symbol;
};

// Shared by the whole region table and by the grid cells, which have no table row of their own and
// get it from arrangementSymbol().
constexpr const char* regionSymbol = "rectangle.split.2x2";

// Row i must describe case i, since named() indexes without comparing the case. A row left out
// would leave a zeroed entry at the end whose case is 0, and tablesFollowCaseOrder() then stops
// the build.
constexpr std::array<NamedArrangement, 25> namedRegions{{
    {A::leftHalf, "leftHalf", "Left Half", regionSymbol},
    {A::rightHalf, "rightHalf", "Right Half", regionSymbol},
    {A::topHalf, "topHalf", "Top Half", regionSymbol},
    {A::bottomHalf, "bottomHalf", "Bottom Half", regionSymbol},
    {A::centerHalf, "centerHalf", "Center Half", regionSymbol},
    {A::leftThird, "leftThird", "Left Third", regionSymbol},
    {A::centerThird, "centerThird", "Center Third", regionSymbol},
    {A::rightThird, "rightThird", "Right Third", regionSymbol},
    {A::leftTwoThirds, "leftTwoThirds", "Left Two Thirds", regionSymbol},
    {A::rightTwoThirds, "rightTwoThirds", "Right Two Thirds", regionSymbol},
    {A::topThird, "topThird", "Top Third", regionSymbol},
    {A::middleThird, "middleThird", "Middle Third", regionSymbol},
    {A::bottomThird, "bottomThird", "Bottom Third", regionSymbol},
    {A::topTwoThirds, "topTwoThirds", "Top Two Thirds", regionSymbol},
    {A::bottomTwoThirds, "bottomTwoThirds", "Bottom Two Thirds", regionSymbol},
    {A::topLeftQuarter, "topLeftQuarter", "Top Left Quarter", regionSymbol},
    {A::topRightQuarter, "topRightQuarter", "Top Right Quarter", regionSymbol},
    {A::bottomLeftQuarter, "bottomLeftQuarter", "Bottom Left Quarter", regionSymbol},
    {A::bottomRightQuarter, "bottomRightQuarter", "Bottom Right Quarter", regionSymbol},
    {A::firstFourth, "firstFourth", "First Fourth", regionSymbol},
    {A::secondFourth, "secondFourth", "Second Fourth", regionSymbol},
    {A::thirdFourth, "thirdFourth", "Third Fourth", regionSymbol},
    {A::lastFourth, "lastFourth", "Last Fourth", regionSymbol},
    {A::leftThreeFourths, "leftThreeFourths", "Left Three Fourths", regionSymbol},
    {A::rightThreeFourths, "rightThreeFourths", "Right Three Fourths", regionSymbol},
}};

// Row i describes case maximize + i, so restore, case 79, is row 15.
constexpr std::array<NamedArrangement, 16> frameArrangements{{
    {A::maximize, "maximize", "Maximize", "arrow.up.left.and.arrow.down.right"},
    {A::almostMaximize, "almostMaximize", "Almost Maximize", "arrow.up.left.and.arrow.down.right"},
    {A::maximizeHeight, "maximizeHeight", "Maximize Height", "arrow.up.and.down"},
    {A::maximizeWidth, "maximizeWidth", "Maximize Width", "arrow.left.and.right"},
    {A::center, "center", "Center", "scope"},
    {A::centerProminently, "centerProminently", "Center Prominently", "scope"},
    {A::smaller, "smaller", "Make Smaller", "minus.magnifyingglass"},
    {A::larger, "larger", "Make Larger", "plus.magnifyingglass"},
    {A::moveLeft, "moveLeft", "Move to Left Edge", "arrow.left.to.line"},
    {A::moveRight, "moveRight", "Move to Right Edge", "arrow.right.to.line"},
    {A::moveTop, "moveTop", "Move to Top Edge", "arrow.up.to.line"},
    {A::moveBottom, "moveBottom", "Move to Bottom Edge", "arrow.down.to.line"},
    {A::previousDisplay, "previousDisplay", "Move to Previous Display", "display.2"},
    {A::nextDisplay, "nextDisplay", "Move to Next Display", "display.2"},
    {A::customRegion, "customRegion", "Apply Selected Region", "rectangle.dashed"},
    {A::restore, "restore", "Restore Previous Frame", "arrow.uturn.backward"},
}};

// The four grids, in declaration order; each has one case per cell, row by row.
struct Grid {
    // The cell at row 1, column 1. The grid's other cells must follow it without gaps in the enum,
    // because gridCell() finds them by their distance from it.
    A first;
    // The start of each cell's raw value; rawValue() appends the row and the column.
    const char* name;
    int rows;
    int columns;
};

constexpr std::array<Grid, 4> grids{{
    {A::gridSixth11, "gridSixth", 2, 3},
    {A::gridEighth11, "gridEighth", 2, 4},
    {A::gridNinth11, "gridNinth", 3, 3},
    {A::gridSixteenth11, "gridSixteenth", 4, 4},
}};

// 6 + 8 + 9 + 16 = 39 cells. The factors repeat the rows and columns of the grid table, so a
// change to one has to be made in the other.
constexpr int gridCellCount = 2 * 3 + 2 * 4 + 3 * 3 + 4 * 4;
constexpr int arrangementCount =
    static_cast<int>(namedRegions.size()) + gridCellCount + static_cast<int>(frameArrangements.size());
static_assert(arrangementCount == 80);
// The last case has to be 79 for the counting loop that fills arrangementList to reach every case.
static_assert(static_cast<int>(A::restore) == arrangementCount - 1);
// Maximize has to sit at 25 + 39 = 64, directly after the last grid cell, because named()
// subtracts it to find a row of the frame table.
static_assert(static_cast<int>(A::maximize) == static_cast<int>(namedRegions.size()) + gridCellCount);

struct GridCell {
    // Points into the constant grid table, so a cell can be copied and returned freely.
    const Grid* grid;
    // Row and column count from 1, as they appear in raw values and titles.
    int row;
    int column;
};

// Finds the grid whose run of cases holds the arrangement, then splits the offset into row and
// column. gridEighth23 is case 37: its offset of 12 from gridSixth11 is past that grid's 6 cells,
// while its offset of 6 from gridEighth11 fits within 8, giving row 6 / 4 + 1 = 2 and column 6 % 4
// + 1 = 3.
std::optional<GridCell> gridCell(A arrangement) {
    const int index = static_cast<int>(arrangement);
    for (const Grid& grid : grids) {
        const int offset = index - static_cast<int>(grid.first);
        // The offset is signed so that cases before the grid show up as negative; leftHalf is at
        // -25 from the first grid.
        if (offset >= 0 && offset < grid.rows * grid.columns)
            return GridCell{&grid, offset / grid.columns + 1, offset % grid.columns + 1};
    }
    return std::nullopt;
}

// Returns the table row for the 25 regions and the 16 frame arrangements, and null for the grid
// cells between them. customRegion, case 78, lands on row 78 - 64 = 14.
const NamedArrangement* named(A arrangement) {
    const auto index = static_cast<std::size_t>(arrangement);
    if (index < namedRegions.size())
        return &namedRegions[index];
    // For a case below maximize this unsigned subtraction wraps to a huge number, which the next
    // test rejects before it is used as an index.
    const auto frameIndex = index - static_cast<std::size_t>(A::maximize);
    if (index >= static_cast<std::size_t>(A::maximize) && frameIndex < frameArrangements.size())
        return &frameArrangements[frameIndex];
    return nullptr;
}

// Built at compile time by casting 0 to 79, which relies on the enum giving no case an explicit
// value.
constexpr std::array<A, arrangementCount> arrangementList = [] {
    std::array<A, arrangementCount> list{};
    for (int i = 0; i < arrangementCount; ++i)
        list[static_cast<std::size_t>(i)] = static_cast<A>(i);
    return list;
}();

// Being constexpr lets the assertion below run it during the build, so an enum case moved without
// its table row is caught there.
constexpr bool tablesFollowCaseOrder() {
    for (std::size_t i = 0; i < namedRegions.size(); ++i) {
        if (static_cast<std::size_t>(namedRegions[i].arrangement) != i)
            return false;
    }
    for (std::size_t i = 0; i < frameArrangements.size(); ++i) {
        if (frameArrangements[i].arrangement != static_cast<A>(static_cast<std::size_t>(A::maximize) + i))
            return false;
    }
    return true;
}
static_assert(tablesFollowCaseOrder(), "the name tables are indexed by the arrangement's case");

} // namespace

QString rawValue(WindowArrangement arrangement) {
    if (const NamedArrangement* entry = named(arrangement))
        return QString::fromLatin1(entry->raw);
    // Dereferenced without a test: named() returns null just for cases 25 to 63, and each of those
    // lies in a grid. The argument must therefore be one of the enum's cases.
    const GridCell cell = *gridCell(arrangement);
    // Rows and columns stay below 10, so two digits identify the cell: row 2, column 3 of the 3 by
    // 3 grid gives "gridNinth23".
    return QString::fromLatin1(cell.grid->name) + QString::number(cell.row) + QString::number(cell.column);
}

std::optional<WindowArrangement> windowArrangementFromRaw(const QString& raw) {
    // Filled once, on the first call, from rawValue() itself, so writing and reading cannot drift
    // apart when a name changes.
    static const QHash<QString, WindowArrangement> byRawValue = [] {
        QHash<QString, WindowArrangement> table;
        for (const WindowArrangement arrangement : arrangementList)
            table.insert(rawValue(arrangement), arrangement);
        return table;
    }();
    // Searching with an iterator keeps a missing text apart from leftHalf, whose value 0 is also
    // what a default lookup would return.
    const auto found = byRawValue.constFind(raw);
    if (found == byRawValue.cend())
        return std::nullopt;
    return *found;
}

std::span<const WindowArrangement> allWindowArrangements() {
    // The span refers to the static list, so it stays usable for the life of the program.
    return arrangementList;
}

QString arrangementTitle(WindowArrangement arrangement) {
    if (const NamedArrangement* entry = named(arrangement))
        return QString::fromLatin1(entry->title);
    const GridCell cell = *gridCell(arrangement);
    // Each arg() fills the lowest-numbered marker left, so the order of the calls has to match the
    // numbering.
    return QStringLiteral("%1 × %2 · Row %3, Column %4")
        .arg(cell.grid->rows)
        .arg(cell.grid->columns)
        .arg(cell.row)
        .arg(cell.column);
}

// Regions are left, top, width and height as fractions of the area, with the top measured
// downwards: bottomHalf starts at one half. Named regions come from the switch and grid cells are
// computed after it.
std::optional<NormalizedWindowRegion> normalizedRegion(WindowArrangement arrangement) {
    constexpr double half = 1.0 / 2.0;
    constexpr double third = 1.0 / 3.0;
    constexpr double twoThirds = 2.0 / 3.0;
    constexpr double fourth = 1.0 / 4.0;
    constexpr double threeFourths = 3.0 / 4.0;
    switch (arrangement) {
    case A::leftHalf: return NormalizedWindowRegion{0, 0, half, 1};
    case A::rightHalf: return NormalizedWindowRegion{half, 0, half, 1};
    case A::topHalf: return NormalizedWindowRegion{0, 0, 1, half};
    case A::bottomHalf: return NormalizedWindowRegion{0, half, 1, half};
    // Starts at a quarter and ends at three quarters, leaving equal space on both sides.
    case A::centerHalf: return NormalizedWindowRegion{fourth, 0, half, 1};
    case A::leftThird: return NormalizedWindowRegion{0, 0, third, 1};
    case A::centerThird: return NormalizedWindowRegion{third, 0, third, 1};
    case A::rightThird: return NormalizedWindowRegion{twoThirds, 0, third, 1};
    case A::leftTwoThirds: return NormalizedWindowRegion{0, 0, twoThirds, 1};
    case A::rightTwoThirds: return NormalizedWindowRegion{third, 0, twoThirds, 1};
    case A::topThird: return NormalizedWindowRegion{0, 0, 1, third};
    case A::middleThird: return NormalizedWindowRegion{0, third, 1, third};
    case A::bottomThird: return NormalizedWindowRegion{0, twoThirds, 1, third};
    case A::topTwoThirds: return NormalizedWindowRegion{0, 0, 1, twoThirds};
    case A::bottomTwoThirds: return NormalizedWindowRegion{0, third, 1, twoThirds};
    case A::topLeftQuarter: return NormalizedWindowRegion{0, 0, half, half};
    case A::topRightQuarter: return NormalizedWindowRegion{half, 0, half, half};
    case A::bottomLeftQuarter: return NormalizedWindowRegion{0, half, half, half};
    case A::bottomRightQuarter: return NormalizedWindowRegion{half, half, half, half};
    case A::firstFourth: return NormalizedWindowRegion{0, 0, fourth, 1};
    case A::secondFourth: return NormalizedWindowRegion{fourth, 0, fourth, 1};
    case A::thirdFourth: return NormalizedWindowRegion{half, 0, fourth, 1};
    case A::lastFourth: return NormalizedWindowRegion{threeFourths, 0, fourth, 1};
    case A::leftThreeFourths: return NormalizedWindowRegion{0, 0, threeFourths, 1};
    case A::rightThreeFourths: return NormalizedWindowRegion{fourth, 0, threeFourths, 1};
    // Grid cells and frame arrangements leave the switch here; gridCell() then tells them apart.
    default: break;
    }
    const std::optional<GridCell> cell = gridCell(arrangement);
    if (!cell)
        return std::nullopt;
    // Held as double so that the divisions below keep their fractions; in integers (3 - 1) / 4
    // would be 0.
    const double rows = cell->grid->rows;
    const double columns = cell->grid->columns;
    // The 1-based position becomes a 0-based offset. gridEighth23 gives left 2 / 4 = 0.5, top 1 /
    // 2 = 0.5, width 0.25 and height 0.5.
    return NormalizedWindowRegion{(cell->column - 1) / columns, (cell->row - 1) / rows, 1.0 / columns, 1.0 / rows};
}

QList<WindowArrangement> cycleMembers(WindowArrangement arrangement) {
    switch (arrangement) {
    case A::leftHalf: return {A::leftHalf, A::leftTwoThirds, A::leftThird};
    case A::rightHalf: return {A::rightHalf, A::rightTwoThirds, A::rightThird};
    case A::topHalf: return {A::topHalf, A::topTwoThirds, A::topThird};
    case A::bottomHalf: return {A::bottomHalf, A::bottomTwoThirds, A::bottomThird};
    // A member of a half's cycle does not lead back to it: leftTwoThirds yields a list of just
    // itself, so a caller has to keep the half to go on stepping.
    default: return {arrangement};
    }
}

bool movesBetweenDisplays(WindowArrangement arrangement) {
    return arrangement == A::previousDisplay || arrangement == A::nextDisplay;
}

QString arrangementSymbol(WindowArrangement arrangement) {
    if (const NamedArrangement* entry = named(arrangement))
        return QString::fromLatin1(entry->symbol);
    return QString::fromLatin1(regionSymbol);
}

} // namespace talvorn
