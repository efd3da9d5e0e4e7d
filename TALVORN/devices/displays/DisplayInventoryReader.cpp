/*
 * Reads the X server's display topology on a worker thread and builds a sorted snapshot with one
 * record per output. The caller gathers desktopContext first, since it uses Qt's screens, and
 * hands it to read, which runs readNow in the pool. readNow lists the output ids, works out mirror
 * sets and mode timings, fills the records and then reads the topology again. If the listed ids
 * differ by then, the result is an error and not a mixed snapshot. Odd data about a single display
 * becomes a note in its issues and doesn't fail the read.
 */
#include "TALVORN/devices/displays/DisplayInventoryReader.h"

#include "TALVORN/vocabulary/DisplayGeometry.h"
#include "platform/displays/DisplayServer.h"
#include "platform/displays/Edid.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

constexpr qsizetype nameLimit = 256;

const QString limitNote = QStringLiteral("The online display list reached its limit during the read.");

// A null flag means the read can't be cancelled.
bool cancelled(const DisplayInventoryReader::Cancel& cancel) {
    return cancel && cancel->load();
}

// The topology's timings by mode id, the first of a repeated id winning as in DisplayTopology::mode:
// a display offering 1,024 modes is read without searching the list once per mode.
using Timings = QHash<quint32, const platform::DisplayModeTiming*>;
// The map points into topology.modes, so the topology must outlive it and stay unmodified
// meanwhile.
Timings timingsByID(const platform::DisplayTopology& topology) {
    Timings timings;
    timings.reserve(topology.modes.size());
    for (const platform::DisplayModeTiming& timing : topology.modes)
        if (!timings.contains(timing.id))
            timings.insert(timing.id, &timing);
    return timings;
}

// `index` is the mode's place in the output's list when the caller knows it.
std::optional<DisplayModeRecord> modeRecord(const Timings& timings, const platform::DisplayOutput& output,
                                            quint32 modeID, std::optional<qsizetype> index = std::nullopt) {
    // An id without a timing gives null and is refused like a size that is zero, negative or
    // beyond largestSide.
    const platform::DisplayModeTiming* timing = timings.value(modeID, nullptr);
    if (!timing || timing->width <= 0 || timing->height <= 0 ||
        timing->width > DisplayModeRecord::largestSide || timing->height > DisplayModeRecord::largestSide)
        return std::nullopt;
    DisplayModeRecord record;
    record.modeID = qint32(timing->id);
    record.width = record.pixelWidth = timing->width;
    record.height = record.pixelHeight = timing->height;
    record.refreshRate = DisplayModeRecord::usableRate(timing->refreshRate());
    record.desktopUsable = !output.nonDesktop;
    // For the current mode the caller passes no index, so it is looked up. A mode missing from the
    // output's list gives -1, which the test below keeps from counting as preferred.
    if (!index)
        index = output.modes.indexOf(modeID);
    // Preferred modes lead the output's list: with preferredModes at 2, indexes 0 and 1 get the
    // flag and 2 does not.
    if (*index >= 0 && *index < output.preferredModes)
        record.ioFlags |= DisplayModeRecord::preferredFlag;
    if (timing->interlaced)
        record.ioFlags |= DisplayModeRecord::interlacedFlag;
    if (timing->doubleScan)
        record.ioFlags |= DisplayModeRecord::doubleScanFlag;
    return record;
}

// Larger and faster modes come first: 1920×1080 at 60 Hz, then at 50 Hz, then 1280×720. A missing
// rate sorts as 0, and the id settles what is left so the order is repeatable.
bool comesFirst(const DisplayModeRecord& a, const DisplayModeRecord& b) {
    if (a.width != b.width)
        return a.width > b.width;
    if (a.height != b.height)
        return a.height > b.height;
    if (a.pixelWidth != b.pixelWidth)
        return a.pixelWidth > b.pixelWidth;
    if (a.refreshRate != b.refreshRate)
        return a.refreshRate.value_or(0) > b.refreshRate.value_or(0);
    return a.id() < b.id();
}

// Gives distinct ids in ascending order. Sorting before the cut keeps the lowest ids, and lets
// readNow compare two reads without regard to the server's order.
QList<quint32> listed(const platform::DisplayTopology& topology, bool& limited) {
    QList<quint32> ids;
    for (const platform::DisplayOutput& output : topology.outputs) {
        if (!ids.contains(output.id))
            ids.append(output.id);
    }
    std::sort(ids.begin(), ids.end());
    limited = ids.size() > DisplayInventoryReader::displayLimit;
    if (limited)
        ids.resize(DisplayInventoryReader::displayLimit);
    return ids;
}

// Outputs on one CRTC, or on CRTCs showing the same rectangle, mirror each other. The set's main is
// the primary output when it belongs, else its lowest id.
QHash<quint32, quint32> mirrorSets(const platform::DisplayTopology& topology, const QList<quint32>& ids) {
    QHash<quint32, QList<quint32>> byPlace;
    QHash<QString, quint32> placeKey;
    for (const platform::DisplayOutput& output : topology.outputs) {
        // An output without a CRTC or mode shows no picture, so it can't mirror one.
        if (!ids.contains(output.id) || output.crtc == 0 || output.currentMode == 0)
            continue;
        const QString key = QStringLiteral("%1,%2,%3,%4")
                                .arg(output.crtcFrame.x())
                                .arg(output.crtcFrame.y())
                                .arg(output.crtcFrame.width())
                                .arg(output.crtcFrame.height());
        // The first CRTC seen with a rectangle stands for that rectangle. If output 70 on CRTC 1
        // and output 65 on CRTC 2 both show 0,0,1920,1080, both land under 1, and 65 becomes main
        // unless 70 is the primary.
        const quint32 place =
            placeKey.contains(key) ? placeKey.value(key) : placeKey.insert(key, output.crtc).value();
        byPlace[place].append(output.id);
    }
    QHash<quint32, quint32> mainOf;
    for (const QList<quint32>& members : std::as_const(byPlace)) {
        // A lone output mirrors nothing and stays out of the result, so being found in the map is
        // what marks a mirror set.
        if (members.size() < 2)
            continue;
        const quint32 main = members.contains(topology.primaryOutput)
                                 ? topology.primaryOutput
                                 : *std::min_element(members.begin(), members.end());
        for (const quint32 member : members)
            mainOf.insert(member, main);
    }
    return mainOf;
}

} // namespace

DisplayInventoryReader::DisplayInventoryReader(platform::DisplayServer& server)
    : m_server(server) {
    // One thread makes reads started through read() run one after another.
    m_pool.setMaxThreadCount(1);
}

DisplayInventoryReader::~DisplayInventoryReader() {
    // Queued reads hold `this`, so they must finish before the members go.
    m_pool.waitForDone();
}

// Matches the start of the name, case included: eDP-1 is built in, DP-1 is not.
bool DisplayInventoryReader::isBuiltInConnector(const QString& connector) {
    for (const QLatin1StringView prefix :
         {QLatin1StringView("eDP"), QLatin1StringView("LVDS"), QLatin1StringView("DSI")}) {
        if (connector.startsWith(prefix))
            return true;
    }
    return false;
}

QFuture<DisplayInventoryReader::Result> DisplayInventoryReader::read(Desktop desktop, Cancel cancel) {
    // The desktop is moved into the task and the cancel flag is shared, so the caller needn't keep
    // either alive.
    return QtConcurrent::run(&m_pool, [this, desktop = std::move(desktop), cancel = std::move(cancel)] {
        return readNow(desktop, cancel);
    });
}

DisplayInventoryReader::Result DisplayInventoryReader::readNow(const Desktop& desktop,
                                                               const Cancel& cancel) const {
    using Kind = DisplayInventoryError::Kind;
    if (cancelled(cancel))
        return std::unexpected(DisplayInventoryError{Kind::cancelled});
    const std::expected<platform::DisplayTopology, platform::DisplayServerError> topology =
        m_server.readTopology();
    if (!topology)
        return std::unexpected(DisplayInventoryError{Kind::unavailable, topology.error().code});
    bool limited = false;
    const QList<quint32> ids = listed(*topology, limited);

    DisplayInventorySnapshot snapshot;
    if (limited)
        snapshot.issues.append(limitNote);
    const QHash<quint32, quint32> mirrors = mirrorSets(*topology, ids);
    // Stays 0 when the desktop flags no first screen.
    quint32 firstScreen = 0;
    for (auto it = desktop.cbegin(); it != desktop.cend(); ++it) {
        if (it->first)
            firstScreen = it.key();
    }
    // Tests the listed ids, so a primary output that was cut off by the limit counts as unnamed
    // and the desktop's first screen is used instead.
    const bool primaryListed = ids.contains(topology->primaryOutput);
    const Timings timings = timingsByID(*topology);

    for (const quint32 id : ids) {
        if (cancelled(cancel))
            return std::unexpected(DisplayInventoryError{Kind::cancelled});
        // The ids were taken from these same outputs, so the search finds one and the iterator can
        // be dereferenced.
        const auto output =
            std::find_if(topology->outputs.cbegin(), topology->outputs.cend(),
                         [id](const platform::DisplayOutput& candidate) { return candidate.id == id; });
        DisplayInventoryRecord record;
        record.displayID = id;
        record.connector = output->connector;

        record.currentMode =
            output->currentMode != 0 ? modeRecord(timings, *output, output->currentMode) : std::nullopt;
        if (!record.currentMode)
            record.issues.append(QStringLiteral("The current display mode was not reported."));
        // Ids of the modes already added, so that a mode offered twice appears once.
        QSet<QString> kept;
        const qsizetype offered = output->modes.size();
        for (qsizetype index = 0; index < std::min<qsizetype>(offered, modeLimit); ++index) {
            if (cancelled(cancel))
                return std::unexpected(DisplayInventoryError{Kind::cancelled});
            const std::optional<DisplayModeRecord> mode =
                modeRecord(timings, *output, output->modes[index], index);
            if (!mode) {
                // May be added many times for one display; removeDuplicates below leaves a single
                // note.
                record.issues.append(QStringLiteral("A mode with invalid dimensions was omitted."));
                continue;
            }
            if (!kept.contains(mode->id())) {
                kept.insert(mode->id());
                record.modes.append(*mode);
            }
        }
        if (offered > modeLimit)
            record.issues.append(QStringLiteral("Only the first 1,024 modes are included."));
        if (record.modes.isEmpty())
            record.issues.append(QStringLiteral("No available display modes were reported."));
        // The current mode may be missing from the offered list or lie past the limit, so the list
        // can hold one more than modeLimit. This follows the empty test, so the note about no
        // reported modes stays even when this adds one.
        if (record.currentMode && !kept.contains(record.currentMode->id()))
            record.modes.append(*record.currentMode);

        record.identity = platform::Edid::identityText(output->edid, output->connector);
        record.stableIdentityReported = true;
        record.builtIn = isBuiltInConnector(output->connector);
        record.active = output->crtc != 0 && output->currentMode != 0;
        record.main = primaryListed ? id == topology->primaryOutput : id == firstScreen;
        record.asleep = record.active && topology->asleep;
        // The set's main is marked as part of the set but mirrors nobody; the other members name
        // it in mirrorsDisplayID.
        if (const auto mirror = mirrors.constFind(id); mirror != mirrors.cend()) {
            record.mirrorSet = true;
            if (*mirror != id)
                record.mirrorsDisplayID = *mirror;
        }
        if (record.active)
            record.rotation = double(output->rotation);

        if (const auto context = desktop.constFind(id); context != desktop.cend()) {
            record.name = context->name.left(nameLimit);
            record.desktopFrame = context->frame;
            record.visibleFrame = context->visibleFrame;
            // A zero, negative, infinite or NaN scale leaves the record's default in place.
            if (std::isfinite(context->backingScale) && context->backingScale > 0)
                record.backingScale = context->backingScale;
            // A capability: the fastest mode the display offers, not the one it shows.
            qint64 fastest = 0;
            // Rates are rounded, so 59.94 counts as 60, and a mode without a rate counts as 0. If
            // nothing reaches 1, the maximum stays unset.
            for (const DisplayModeRecord& mode : std::as_const(record.modes))
                fastest = std::max<qint64>(fastest, std::llround(mode.refreshRate.value_or(0)));
            if (fastest >= 1)
                record.maximumFramesPerSecond = fastest;
        } else if (record.builtIn) {
            record.name = QStringLiteral("Built-in Display");
        } else {
            record.name = QStringLiteral("Display %1").arg(id);
        }

        // Sorted after the current mode was appended, so that it takes its proper place.
        std::sort(record.modes.begin(), record.modes.end(), comesFirst);
        record.issues.removeDuplicates();
        std::sort(record.issues.begin(), record.issues.end());
        snapshot.displays.append(record);
    }

    if (cancelled(cancel))
        return std::unexpected(DisplayInventoryError{Kind::cancelled});
    // A second read catches displays added or removed meanwhile. It compares ids alone, so a mode
    // changed during the read isn't detected here.
    const std::expected<platform::DisplayTopology, platform::DisplayServerError> again =
        m_server.readTopology();
    if (!again)
        return std::unexpected(DisplayInventoryError{Kind::unavailable, again.error().code});
    bool limitedAgain = false;
    if (listed(*again, limitedAgain) != ids)
        return std::unexpected(DisplayInventoryError{Kind::changed});
    // Covers a list that was exactly at the limit at first and over it the second time: the lowest
    // ids are still the same, but the snapshot now leaves something out.
    if (limitedAgain && !limited)
        snapshot.issues.append(limitNote);

    // The main display leads, and the others follow by ascending id.
    std::stable_sort(snapshot.displays.begin(), snapshot.displays.end(),
                     [](const DisplayInventoryRecord& a, const DisplayInventoryRecord& b) {
                         if (a.main != b.main)
                             return a.main;
                         return a.displayID < b.displayID;
                     });
    snapshot.capturedAt = QDateTime::currentDateTime();
    return snapshot;
}

// Uses QGuiApplication's screens, so it belongs on the main thread, before the read is handed to
// the pool.
DisplayInventoryReader::Desktop
DisplayInventoryReader::desktopContext(const platform::WindowSystem& windows) {
    Desktop desktop;
    bool first = true;
    for (const DisplayGeometry& geometry : DisplayGeometry::currentDisplays(windows)) {
        DisplayDesktopContext context;
        context.name = geometry.name;
        context.frame = geometry.frame;
        context.visibleFrame = geometry.visibleFrame;
        for (QScreen* screen : QGuiApplication::screens()) {
            // Geometry and QScreen are paired by name. Without a match, the geometry's name and
            // the default scale remain.
            if (screen->name() != geometry.name)
                continue;
            if (!screen->model().isEmpty())
                context.name = screen->model();
            context.backingScale = screen->devicePixelRatio();
        }
        context.name = context.name.left(nameLimit);
        // The exchange yields true for the first geometry and false for the later ones.
        context.first = std::exchange(first, false);
        desktop.insert(geometry.displayID, context);
    }
    return desktop;
}

} // namespace talvorn
