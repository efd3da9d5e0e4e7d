/*
 * Pins down the tables behind the snap zones: which sizes a zone offers, in what order, and the
 * text form of its name.
 */
#include "TALVORN/windows/snapping/EdgeSnapZone.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace talvorn;

namespace {

// Turns the arrangements into their raw names, so a mismatch prints readable text.
QStringList rawSizes(EdgeSnapZone zone) {
    QStringList names;
    for (WindowArrangement arrangement : edgeSnapZoneArrangements(zone))
        names << rawValue(arrangement);
    return names;
}

} // namespace

TEST(EdgeSnapZoneTest, EveryZoneOffersItsSizesInStepOrder) {
    // The order is part of the contract: the first size appears on entering a zone, and holding
    // still walks on to the right.
    const std::vector<std::pair<EdgeSnapZone, QStringList>> table{
        {EdgeSnapZone::left, {"leftHalf", "leftTwoThirds", "leftThird"}},
        {EdgeSnapZone::right, {"rightHalf", "rightTwoThirds", "rightThird"}},
        {EdgeSnapZone::top, {"maximize", "almostMaximize", "topHalf"}},
        {EdgeSnapZone::topLeft, {"topLeftQuarter", "gridSixth11"}},
        {EdgeSnapZone::topRight, {"topRightQuarter", "gridSixth13"}},
        {EdgeSnapZone::bottomLeft, {"bottomLeftQuarter", "gridSixth21"}},
        {EdgeSnapZone::bottomRight, {"bottomRightQuarter", "gridSixth23"}},
        {EdgeSnapZone::bottomLeft3, {"leftThird", "leftTwoThirds"}},
        {EdgeSnapZone::bottomCenter3, {"centerThird", "centerHalf"}},
        {EdgeSnapZone::bottomRight3, {"rightThird", "rightTwoThirds"}},
    };
    // Fatal on purpose, since the loop indexes both lists with the same i. A new zone needs a row
    // here, at the same position as in allEdgeSnapZones.
    ASSERT_EQ(allEdgeSnapZones().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(allEdgeSnapZones()[i], table[i].first);
        EXPECT_EQ(rawSizes(table[i].first), table[i].second) << rawValue(table[i].first).toStdString();
    }
}

TEST(EdgeSnapZoneTest, RawValuesAreTheCaseNamesExactly) {
    for (EdgeSnapZone zone : allEdgeSnapZones())
        EXPECT_EQ(edgeSnapZoneFromRaw(rawValue(zone)), zone);
    EXPECT_EQ(rawValue(EdgeSnapZone::bottomCenter3), "bottomCenter3");
    // Parsing is case sensitive, and a partial name gives no zone.
    EXPECT_EQ(edgeSnapZoneFromRaw("Left"), std::nullopt);
    EXPECT_EQ(edgeSnapZoneFromRaw("bottom"), std::nullopt);
}
