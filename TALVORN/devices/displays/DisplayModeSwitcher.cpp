#include "TALVORN/devices/displays/DisplayModeSwitcher.h"

#include "TALVORN/devices/displays/DisplayModeChange.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/displays/DisplayServer.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

using namespace std::chrono_literals;

const QString unavailableMessage =
    QStringLiteral("That setting isn't available right now. Refresh and try again.");
const QString refusedMessage = QStringLiteral("The X server didn't accept that setting.");
// X11 keeps no display settings of its own: a change lasts until the next login or hot-plug.
const QString unsavedMessage =
    QStringLiteral("The new setting works for now, but the desktop didn't save it.");

bool sameSize(const DisplayModeRecord& a, const DisplayModeRecord& b) {
    return a.width == b.width && a.height == b.height;
}

bool scaled(const DisplayModeRecord& mode) {
    return mode.width < mode.pixelWidth;
}

} // namespace

DisplayModeSwitcher::DisplayModeSwitcher(platform::DisplayServer& server, platform::ContinuousClock& clock,
                                         PeerChangeJournal* journal, QObject* parent)
    : QObject(parent)
    , m_server(server)
    , m_clock(clock)
    , m_journal(journal)
    , m_change(std::make_shared<DisplayModeChange>(server)) {
    if (!m_journal)
        return;
    m_journal->addAdapter(m_change);
    // The displays read at the start were read before a leftover's revert reached the desktop, and
    // would stay stale: the owner hears of each one the journal put back. A change on trial the journal
    // put back itself (the quit) is over here too, so nothing reverts it a second time.
    connect(m_journal, &PeerChangeJournal::passFinished, this,
            [this](PeerChangeReport::Pass, const QList<PeerChangeReport>& reports) {
                bool told = false;
                for (const PeerChangeReport& report : reports) {
                    if (report.change.kind != DisplayModeChange::kindName ||
                        report.result.outcome != PeerChangeResult::Outcome::done || report.reapplied)
                        continue;
                    if (m_entry && report.change.object == m_entry->object && !report.leftover) {
                        m_timer.reset();
                        m_pending.reset();
                        m_entry.reset();
                        emit changed();
                    }
                    if (report.leftover && onChange && !told) {
                        told = true;
                        onChange();
                    }
                }
            });
}

DisplayModeSwitcher::~DisplayModeSwitcher() {
    m_timer.reset();
    // Nobody is left to refresh or show anything: only the mode is put back.
    onChange = nullptr;
    blockSignals(true);
    if (m_pending)
        revert();
    for (const QPointer<QWidget>& panel : std::as_const(m_panels))
        delete panel.data();
}

void DisplayModeSwitcher::apply(const DisplayModeRecord& mode, const DisplayInventoryRecord& display) {
    if (m_pending) {
        m_message = unavailableMessage;
        emit changed();
        return;
    }
    const std::expected<platform::DisplayTopology, platform::DisplayServerError> topology =
        m_server.readTopology();
    const platform::DisplayOutput* output = nullptr;
    if (topology) {
        for (const platform::DisplayOutput& candidate : topology->outputs) {
            if (candidate.id == display.displayID)
                output = &candidate;
        }
    }
    const platform::DisplayModeTiming* target = topology ? topology->mode(quint32(mode.modeID)) : nullptr;
    if (!output || output->currentMode == 0 || !target || !output->modes.contains(target->id) ||
        target->width != mode.pixelWidth || target->height != mode.pixelHeight) {
        m_message = unavailableMessage;
        emit changed();
        return;
    }
    PeerChange entry =
        DisplayModeChange::change(display.displayID, output->connector, output->currentMode, target->id, *topology);
    // Noted before the write: a run killed between the two still has its mode put back at the next start.
    if (m_journal) {
        if (const auto recorded = m_journal->record(entry); !recorded) {
            m_message = recorded.error().message;
            emit changed();
            return;
        }
    }
    if (!m_server.setMode(display.displayID, target->id)) {
        if (m_journal)
            m_journal->forget(entry.kind, entry.object);
        m_message = refusedMessage;
        emit changed();
        return;
    }
    if (m_journal)
        m_journal->setState(entry.kind, entry.object, PeerChange::State::applied);
    m_entry = std::move(entry);
    m_pending = Pending{display.displayID, display.name, label(mode)};
    m_message.reset();
    if (onChange)
        onChange();
    m_secondsLeft = countdownSeconds;
    m_ticks = 0;
    m_timer.reset();
    emit changed();
    m_timer = m_clock.wakeAt(m_clock.continuousNow() + 1s, [this] { tick(); });
}

void DisplayModeSwitcher::tick() {
    m_timer.reset();
    if (!m_pending)
        return;
    ++m_ticks;
    m_secondsLeft = std::max(0, m_secondsLeft - 1);
    emit changed();
    if (m_ticks >= countdownSeconds) {
        revert();
        return;
    }
    m_timer = m_clock.wakeAt(m_clock.continuousNow() + 1s, [this] { tick(); });
}

void DisplayModeSwitcher::keep() {
    m_timer.reset();
    if (m_pending && m_entry)
        m_message = unsavedMessage;
    finish();
    emit changed();
}

void DisplayModeSwitcher::revert() {
    m_timer.reset();
    bool answered = true;
    if (m_pending && m_entry) {
        // Put back through the one undo every revert takes, the leftovers' too: a display that went away,
        // or that shows another mode by now, has nothing of ours to put back; one that still shows ours
        // and refused keeps its prompt, so an unusable mode never stays without a word and a way back.
        const PeerChangeResult restored = m_change->undo(*m_entry);
        if (restored.outcome == PeerChangeResult::Outcome::failed) {
            m_message = restored.sentence;
            m_secondsLeft = 0;
            if (onChange)
                onChange();
            emit changed();
            return;
        }
        answered = restored.outcome != PeerChangeResult::Outcome::peerAway;
    }
    finish(answered);
    if (onChange)
        onChange();
    emit changed();
}

void DisplayModeSwitcher::finish(bool forget) {
    m_pending.reset();
    if (m_journal && m_entry && forget)
        m_journal->forget(m_entry->kind, m_entry->object);
    m_entry.reset();
}

QString DisplayModeSwitcher::label(const DisplayModeRecord& mode) {
    QString text = QStringLiteral("%1 × %2").arg(mode.width).arg(mode.height);
    if (mode.refreshRate)
        text += QStringLiteral(" at %1 Hz").arg(std::lround(*mode.refreshRate));
    return text;
}

QList<DisplayModeRecord> DisplayModeSwitcher::sizeChoices(const DisplayInventoryRecord& display) {
    if (!display.currentMode || display.currentMode->width <= 0 || display.currentMode->height <= 0)
        return {};
    const DisplayModeRecord& cur = *display.currentMode;
    const double aspect = double(cur.width) / double(cur.height);
    QList<DisplayModeRecord> candidates;
    for (const DisplayModeRecord& mode : display.modes) {
        if (!mode.desktopUsable || mode.height <= 0 || scaled(mode) != scaled(cur) ||
            std::abs(double(mode.width) / double(mode.height) - aspect) >= 0.02)
            continue;
        // X11 rates come from each mode's own timings, so two modes "at 60 Hz" rarely agree to the last
        // digit (59.96 and 59.85): the same whole rate is the same rate here.
        if (cur.refreshRate &&
            (!mode.refreshRate || std::lround(*mode.refreshRate) != std::lround(*cur.refreshRate)))
            continue;
        candidates.append(mode);
    }
    const auto byWidth = [](const DisplayModeRecord& a, const DisplayModeRecord& b) {
        return a.width < b.width;
    };
    std::stable_sort(candidates.begin(), candidates.end(), byWidth);

    QList<DisplayModeRecord> result;
    for (const DisplayModeRecord& candidate : std::as_const(candidates)) {
        const auto same = std::find_if(result.begin(), result.end(), [&](const DisplayModeRecord& entry) {
            return sameSize(entry, candidate);
        });
        if (same != result.end()) {
            if (sameSize(candidate, cur))
                *same = cur;
            continue;
        }
        result.append(sameSize(candidate, cur) ? cur : candidate);
    }
    if (std::none_of(result.cbegin(), result.cend(),
                     [&](const DisplayModeRecord& entry) { return entry.id() == cur.id(); })) {
        result.append(cur);
        std::stable_sort(result.begin(), result.end(), byWidth);
    }
    if (result.size() <= 5)
        return result;

    const qsizetype n = result.size();
    QList<qsizetype> indices;
    for (int j = 0; j <= 4; ++j) {
        const qsizetype index = qsizetype(std::lround(j * 0.25 * double(n - 1)));
        if (!indices.contains(index))
            indices.append(index);
    }
    std::sort(indices.begin(), indices.end());
    QList<DisplayModeRecord> picks;
    for (const qsizetype index : std::as_const(indices))
        picks.append(result[index]);
    if (std::any_of(picks.cbegin(), picks.cend(),
                    [&](const DisplayModeRecord& pick) { return sameSize(pick, cur); }))
        return picks;
    qsizetype nearest = 0;
    for (qsizetype i = 1; i < picks.size(); ++i) {
        if (std::abs(picks[i].width - cur.width) < std::abs(picks[nearest].width - cur.width))
            nearest = i;
    }
    const auto own = std::find_if(result.cbegin(), result.cend(),
                                  [&](const DisplayModeRecord& entry) { return sameSize(entry, cur); });
    picks[nearest] = *own;
    return picks;
}

QList<DisplayModeRecord> DisplayModeSwitcher::refreshChoices(const DisplayInventoryRecord& display) {
    if (!display.currentMode)
        return {};
    const DisplayModeRecord& cur = *display.currentMode;
    QList<DisplayModeRecord> candidates;
    for (const DisplayModeRecord& mode : display.modes) {
        if (mode.desktopUsable && mode.refreshRate && mode.width == cur.width && mode.height == cur.height &&
            mode.pixelWidth == cur.pixelWidth)
            candidates.append(mode);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const DisplayModeRecord& a, const DisplayModeRecord& b) {
                         return a.refreshRate.value_or(0) < b.refreshRate.value_or(0);
                     });
    QList<DisplayModeRecord> result;
    QList<long> seen;
    for (const DisplayModeRecord& mode : std::as_const(candidates)) {
        const long rounded = std::lround(*mode.refreshRate);
        if (seen.contains(rounded))
            continue;
        seen.append(rounded);
        result.append(mode);
    }
    return result;
}

void DisplayModeSwitcher::identifyScreens() {
    for (const QPointer<QWidget>& panel : std::as_const(m_panels))
        delete panel.data();
    m_panels.clear();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                                               Qt::X11BypassWindowManagerHint);
        panel->setObjectName(QStringLiteral("identifyScreenPanel"));
        panel->setAttribute(Qt::WA_ShowWithoutActivating);
        panel->setStyleSheet(
            QStringLiteral("background: rgba(40, 40, 46, 235); color: white; border-radius: 28px;"));
        auto* layout = new QVBoxLayout(panel);
        layout->setSpacing(6);
        layout->setAlignment(Qt::AlignCenter);
        // The panel is a fixed 360 x 200 card read from across the room, one per screen, that shows for a
        // moment: its sizes are the card's and stay as they are under a larger desktop text size.
        const auto addLine = [&](const QString& text, int points, QFont::Weight weight) {
            auto* line = new QLabel(text, panel);
            line->setAlignment(Qt::AlignCenter);
            QFont font = line->font();
            font.setPointSize(points);
            font.setWeight(weight);
            line->setFont(font);
            layout->addWidget(line);
        };
        addLine(QString::number(i + 1), 72, QFont::Bold);
        addLine(screens[i]->model().isEmpty() ? screens[i]->name() : screens[i]->model(), 18,
                QFont::DemiBold);
        if (i == 0)
            addLine(QStringLiteral("Main display"), 13, QFont::Normal);
        const QRect frame = screens[i]->geometry();
        panel->setGeometry(QRect(frame.center() - QPoint(180, 100), QSize(360, 200)));
        panel->show();
        panel->raise();
        m_panels.append(panel);
    }
    // The wait that ends first removes the panels shown at that moment, as identifying again replaces
    // them at once.
    QTimer::singleShot(identifyMilliseconds, this, [this] {
        for (const QPointer<QWidget>& panel : std::as_const(m_panels))
            delete panel.data();
        m_panels.clear();
    });
}

QList<QWidget*> DisplayModeSwitcher::identifyPanels() const {
    QList<QWidget*> panels;
    for (const QPointer<QWidget>& panel : m_panels) {
        if (panel)
            panels.append(panel.data());
    }
    return panels;
}

} // namespace talvorn
