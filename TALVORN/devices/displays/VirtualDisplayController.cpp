/*
 * Makes and removes software-only monitors on the X server while keeping a list of its own screens
 * and, when there is one, a journal in step. add notes the entry, makes the monitor, marks the
 * entry applied and only then lists the screen. Removal by id, of all screens, of leftovers and at
 * destruction goes through removeScreen, which forgets the entry only once the undo reports done.
 */
#include "TALVORN/devices/displays/VirtualDisplayController.h"

#include "TALVORN/devices/displays/VirtualDisplayChange.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/displays/DisplayServer.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

const std::array<VirtualDisplayController::Preset, 6> VirtualDisplayController::presets{{
    {1920, 1080, true},
    {2560, 1440, true},
    {1280, 720, true},
    {3840, 2160, false},
    {1920, 1080, false},
    {1080, 1920, true},
}};

// The first preset gives 1920x1080@2x and the fifth 1920x1080, so the suffix keeps equal sizes
// apart.
QString VirtualDisplayController::Preset::id() const {
    return QStringLiteral("%1x%2%3").arg(width).arg(height).arg(hiDPI ? QStringLiteral("@2x") : QString());
}

QString VirtualDisplayController::Preset::label() const {
    return QStringLiteral("%1 × %2%3")
        .arg(width)
        .arg(height)
        .arg(hiDPI ? QStringLiteral(" HiDPI") : QString());
}

QSize VirtualDisplayController::Preset::millimetres() const {
    // Worked out from points, not pixels: 1920 × 1080 gives 443 × 249 mm with or without HiDPI, so
    // doubled pixels mean doubled density.
    return QSize(int(std::lround(width / 110.0 * 25.4)), int(std::lround(height / 110.0 * 25.4)));
}

VirtualDisplayController::VirtualDisplayController(platform::DisplayServer& server, PeerChangeJournal* journal,
                                                   Leftovers leftovers, QObject* parent)
    : QObject(parent)
    , m_server(server)
    , m_journal(journal)
    , m_change(std::make_shared<VirtualDisplayChange>(server)) {
    if (m_journal)
        m_journal->addAdapter(m_change);
    if (leftovers == Leftovers::removeNow)
        removeLeftovers();
}

void VirtualDisplayController::removeLeftovers() {
    for (const QString& name : m_server.virtualMonitors()) {
        const bool ours = std::any_of(m_screens.cbegin(), m_screens.cend(),
                                      [&name](const Screen& screen) { return screen.name == name; });
        // The prefix marks a monitor as ours, and the list tells this controller's own from those
        // left behind; monitors with other names stay.
        if (name.startsWith(namePrefix) && !ours)
            removeScreen(name);
    }
}

void VirtualDisplayController::removeScreen(const QString& name) {
    const PeerChangeResult removed = m_change->undo(VirtualDisplayChange::change(name, {}, {}));
    // One the server refused to remove stays in the journal for the quit and the next start.
    if (m_journal && removed.outcome == PeerChangeResult::Outcome::done)
        m_journal->forget(VirtualDisplayChange::kindName, name);
}

VirtualDisplayController::~VirtualDisplayController() {
    for (const Screen& screen : std::as_const(m_screens))
        removeScreen(screen.name);
}

// The number in the name rises with each attempt that gets past the limit, even a failed one, and
// isn't reused: two 1920 × 1080 screens made first end in 1 and 2.
void VirtualDisplayController::add(const Preset& preset) {
    if (m_screens.size() >= maximumScreens) {
        m_message = QStringLiteral("Four virtual displays at most.");
        emit changed();
        return;
    }
    // A name per display (the server keys monitors by name); × is 0xD7 in the Latin-1 the server keeps.
    const QString name =
        QStringLiteral("%1%2×%3 %4").arg(namePrefix).arg(preset.width).arg(preset.height).arg(++m_made);
    // Noted before it is made: a run killed between the two still has it removed at the next start.
    const PeerChange entry = VirtualDisplayChange::change(name, preset.pixels(), preset.millimetres());
    if (m_journal) {
        if (const auto recorded = m_journal->record(entry); !recorded) {
            m_message = recorded.error().message;
            emit changed();
            return;
        }
    }
    if (!m_server.addVirtualMonitor(name, preset.pixels(), preset.millimetres())) {
        // No monitor was made, so the entry noted above is withdrawn rather than left for a later
        // undo.
        if (m_journal)
            m_journal->forget(entry.kind, entry.object);
        m_message =
            QStringLiteral("The X server didn't make the display. There may be no room left in its screen.");
        emit changed();
        return;
    }
    if (m_journal)
        m_journal->setState(entry.kind, entry.object, PeerChange::State::applied);
    m_screens.append(Screen{QUuid::createUuid(), preset, name});
    m_message.reset();
    emit changed();
}

void VirtualDisplayController::remove(const QUuid& id) {
    for (qsizetype i = 0; i < m_screens.size(); ++i) {
        if (m_screens[i].id != id)
            continue;
        // The screen leaves the list even if the server refused to remove its monitor;
        // removeLeftovers would then treat that monitor as a leftover.
        removeScreen(m_screens[i].name);
        m_screens.removeAt(i);
        emit changed();
        return;
    }
}

void VirtualDisplayController::removeAll() {
    for (const Screen& screen : std::as_const(m_screens))
        removeScreen(screen.name);
    // Cleared after the loop, which still reads the names from this list.
    m_screens.clear();
    emit changed();
}

} // namespace talvorn
