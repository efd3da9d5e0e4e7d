/*
 * Converts a power reading into the nodes the diagram shows, each with its symbol, colour, watts
 * and a sentence on how the value was obtained. Inputs and outputs become lists in a fixed order,
 * while the computer itself is a single node. Flows too small to matter are dropped here, so code
 * that receives the lists need not filter again. The component table is matched by name against
 * the parts of the reading, which ties its spelling to the names used there.
 */
#include "TALVORN/power/flow/PowerFlowNode.h"

#include "TALVORN/kit/KitSystemColors.h"

namespace talvorn {
namespace {

const AdaptiveColor& grey() {
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const AdaptiveColor color{QColor(0x8E, 0x8E, 0x93), QColor(0x98, 0x98, 0x9D), QColor(0x6C, 0x6C, 0x70),
                                     QColor(0xAE, 0xAE, 0xB2)};
    return color;
}

// A component's place in the table below also sets its shade, so reordering the entries changes
// colours.
struct ComponentLook {
    const char* name;
    const char* symbol;
    const char* how;
};

constexpr ComponentLook componentLooks[] = {
    {"CPU", "cpu", "Measured by the computer's processor power sensor"},
    {"GPU", "square.stack.3d.up.fill", "Measured by the computer's graphics power sensor or the chip's energy counters"},
    {"Neural Engine", "brain", "Measured by the chip's energy counters"},
    {"Display", "display", "Measured by the computer's display backlight sensor"},
    {"Memory", "memorychip", "Measured by the computer's memory power sensor or the chip's energy counters"},
};

} // namespace

const AdaptiveColor& PowerFlowNode::flowOrange() {
    static const AdaptiveColor color{QColor(0xD4, 0x6F, 0x00), QColor(0xFF, 0x9F, 0x0A), QColor(0xB4, 0x5E, 0x00),
                                     QColor(0xFF, 0x9F, 0x0A)};
    return color;
}

// Below 0.05 W a flow would print as 0.0 W. The adapter and the battery can both appear, when the
// battery helps a loaded adapter.
QList<PowerFlowNode> PowerFlowNode::sources(const PowerFlowReading& reading) {
    QList<PowerFlowNode> nodes;
    if (reading.adapter && *reading.adapter > 0.05)
        nodes.append({QStringLiteral("Power adapter"), QStringLiteral("powerplug.fill"), *reading.adapter,
                      KitSystemColors::green(), reading.adapterIsCalculated,
                      reading.adapterIsCalculated
                          ? QStringLiteral("Worked out: what the computer uses plus what goes into the battery")
                          : QStringLiteral("Measured by the computer's power input sensor")});
    if (reading.batteryOut > 0.05)
        nodes.append({QStringLiteral("Battery"), QStringLiteral("battery.75percent"), reading.batteryOut, flowOrange(),
                      false, QStringLiteral("Measured: battery voltage \u00D7 current")});
    return nodes;
}

// The nodes are meant to add up. With a system of 50 W, a meter reading of 46 W and parts of 30 W,
// the rest is 16 W and the unmetered share 4 W, which together make 50 again.
QList<PowerFlowNode> PowerFlowNode::destinations(const PowerFlowReading& reading) {
    QList<PowerFlowNode> nodes;
    for (const PowerFlowReading::Part& part : reading.parts) {
        // A part whose name is not in the table keeps this grey circle and general explanation.
        PowerFlowNode node{part.name, QStringLiteral("circle"), part.watts, grey(), false,
                           QStringLiteral("Measured by a sensor")};
        for (int index = 0; index < int(std::size(componentLooks)); ++index) {
            const ComponentLook& look = componentLooks[index];
            if (part.name == QLatin1String(look.name)) {
                node.symbol = QString::fromLatin1(look.symbol);
                // The shade follows the table index, not the position among the parts present: 1.0
                // for CPU, 0.84 for GPU, down to 0.36 for Memory. A component therefore keeps its
                // shade when others are missing.
                node.color = flowOrange().withOpacity(1.0 - 0.16 * index);
                node.how = QString::fromUtf8(look.how);
            }
        }
        nodes.append(node);
    }
    const double rest = reading.rest();
    if (rest > 0.05) {
        // Without any parts the rest is the entire consumption, so it gets a name that does not
        // suggest something was listed before it.
        if (reading.parts.isEmpty())
            nodes.append({QStringLiteral("Whole computer"), QStringLiteral("ellipsis"), rest, grey(), true,
                          QStringLiteral("This computer doesn't report its parts separately")});
        else
            nodes.append({QStringLiteral("Other"), QStringLiteral("ellipsis"), rest, grey(), true,
                          QStringLiteral("Worked out: SSD, Wi\u2011Fi, fans, speakers, ports and the rest")});
    }
    if (reading.counted && reading.system) {
        const double unmetered = *reading.system - *reading.counted;
        // Small differences between the two figures are left out, so the shown nodes may fall up
        // to 0.3 W short of the system value.
        if (unmetered >= 0 && unmetered > 0.3)
            nodes.append({QStringLiteral("Unmetered"), QStringLiteral("arrow.triangle.branch"), unmetered,
                          AdaptiveColor::fixed(QColor::fromRgbF(0.6f, 0.6f, 0.66f)), true,
                          QStringLiteral("Worked out: coming in, but not counted by the computer's own meter. "
                                         "Mostly power conversion")});
    }
    if (reading.batteryIn > 0.05)
        nodes.append({QStringLiteral("Charging"), QStringLiteral("battery.100percent.bolt"), reading.batteryIn,
                      flowOrange(), false, QStringLiteral("Measured: going into the battery, voltage \u00D7 current")});
    return nodes;
}

// The fields are filled by position and must follow their order in the struct. The ID is the
// shared constant that hit testing and painting compare with, not a text of its own.
PowerFlowNode PowerFlowNode::mac(const PowerFlowReading& reading) {
    return {macID,
            reading.hasBattery ? QStringLiteral("laptopcomputer") : QStringLiteral("desktopcomputer"),
            reading.system.value_or(reading.batteryIn),
            flowOrange(),
            reading.systemIsCalculated,
            reading.systemIsCalculated ? QStringLiteral("Worked out: what comes in minus what goes into the battery")
                                       : QStringLiteral("Measured by the computer's system power sensor")};
}

} // namespace talvorn
