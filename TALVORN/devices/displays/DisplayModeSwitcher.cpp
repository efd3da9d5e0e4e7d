#include "TALVORN/devices/displays/DisplayModeSwitcher.h"

#include "platform/defaults/Defaults.h"
#include "platform/displays/DisplayServer.h"

#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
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
const QString revertFailedMessage = QStringLiteral(
    "The previous setting couldn't be restored. Choose Go Back to try again, or Keep this one.");

bool sameSize(const DisplayModeRecord& a, const DisplayModeRecord& b) {
    return a.width == b.width && a.height == b.height;
}

bool scaled(const DisplayModeRecord& mode) {
    return mode.width < mode.pixelWidth;
}

// A stored change larger than this can only be damaged.
constexpr qsizetype maxStoredPending = 4096;

struct StoredPending {
    quint32 output = 0;
    QString connector;
    quint32 previous = 0;
    quint32 target = 0;
};

std::optional<quint32> storedID(const QJsonValue& value) {
    const double id = value.toDouble(-1);
    if (id <= 0 || id > double(0xffff'ffffu) || id != double(qint64(id)))
        return std::nullopt;
    return quint32(id);
}

std::optional<StoredPending> decodePending(const QByteArray& data) {
    if (data.size() > maxStoredPending)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    const auto output = storedID(object.value(QStringLiteral("output")));
    const auto previous = storedID(object.value(QStringLiteral("previous")));
    const auto target = storedID(object.value(QStringLiteral("target")));
    const QJsonValue connector = object.value(QStringLiteral("connector"));
    if (!output || !previous || !target || !connector.isString())
        return std::nullopt;
    return StoredPending{*output, connector.toString(), *previous, *target};
}

} // namespace

DisplayModeSwitcher::DisplayModeSwitcher(platform::DisplayServer& server, platform::ContinuousClock& clock,
                                         platform::Defaults* journal, QObject* parent)
    : QObject(parent)
    , m_server(server)
    , m_clock(clock)
    , m_journal(journal) {
    // Only a start after a run that died mid-countdown finds a row: nothing is asked of the server else.
    // The owner hears of a mode put back here once it has had the chance to listen: the displays read
    // at the start were read before the server's change reached the desktop, and would stay stale.
    if (m_journal && m_journal->data(pendingKey) && revertLeftover())
        QTimer::singleShot(0, this, [this] {
            if (onChange)
                onChange();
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
    const quint32 previous = output->currentMode;
    // Noted before the write: a run killed between the two still has its mode put back at the next start.
    writeJournal(display.displayID, output->connector, previous, target->id);
    if (!m_server.setMode(display.displayID, target->id)) {
        if (m_journal)
            m_journal->remove(pendingKey);
        m_message = refusedMessage;
        emit changed();
        return;
    }
    m_previousMode = previous;
    m_targetMode = target->id;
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
    if (m_pending && m_targetMode != 0)
        m_message = unsavedMessage;
    finish();
    emit changed();
}

void DisplayModeSwitcher::revert() {
    m_timer.reset();
    if (m_pending && m_previousMode != 0) {
        const std::expected<void, platform::DisplayServerError> restored =
            m_server.setMode(m_pending->displayID, m_previousMode);
        // A display that went away has nothing to restore; one that is still here and refused keeps
        // its prompt, so an unusable mode never stays without a word and a way back.
        if (!restored && stillConnected(m_pending->displayID)) {
            m_message = revertFailedMessage;
            m_secondsLeft = 0;
            if (onChange)
                onChange();
            emit changed();
            return;
        }
    }
    finish();
    if (onChange)
        onChange();
    emit changed();
}

bool DisplayModeSwitcher::stillConnected(quint32 displayID) const {
    const std::expected<platform::DisplayTopology, platform::DisplayServerError> topology =
        m_server.readTopology();
    if (!topology)
        return false;
    return std::any_of(topology->outputs.cbegin(), topology->outputs.cend(),
                       [displayID](const platform::DisplayOutput& output) { return output.id == displayID; });
}

void DisplayModeSwitcher::finish() {
    m_pending.reset();
    m_previousMode = 0;
    m_targetMode = 0;
    if (m_journal)
        m_journal->remove(pendingKey);
}

void DisplayModeSwitcher::writeJournal(quint32 displayID, const QString& connector, quint32 previous,
                                       quint32 target) {
    if (!m_journal)
        return;
    const QByteArray row = QJsonDocument(QJsonObject{{QStringLiteral("output"), qint64(displayID)},
                                                     {QStringLiteral("connector"), connector},
                                                     {QStringLiteral("previous"), qint64(previous)},
                                                     {QStringLiteral("target"), qint64(target)}})
                               .toJson(QJsonDocument::Compact);
    // Durable at once: the crash it is for may come within the second.
    if (!m_journal->setValue(pendingKey, row) || !m_journal->makeDurable())
        qWarning("The display's previous mode could not be noted; should TALVORN end before the change is kept, "
                 "it stays.");
}

bool DisplayModeSwitcher::revertLeftover() {
    if (!m_journal || m_pending)
        return false;
    const std::optional<QByteArray> stored = m_journal->data(pendingKey);
    if (!stored)
        return false;
    // Damaged: left for a look, and nothing is changed on its word.
    const std::optional<StoredPending> left = decodePending(*stored);
    if (!left)
        return false;
    const std::expected<platform::DisplayTopology, platform::DisplayServerError> topology = m_server.readTopology();
    // No answer from the server: the next start tries again.
    if (!topology)
        return false;
    bool reverted = false;
    for (const platform::DisplayOutput& output : topology->outputs) {
        // The same display on the same connector still showing the unconfirmed mode; one the user or a
        // hot-plug set since is theirs.
        if (output.id != left->output || output.connector != left->connector || output.currentMode != left->target ||
            !output.modes.contains(left->previous))
            continue;
        reverted = m_server.setMode(output.id, left->previous).has_value();
        if (!reverted)
            qWarning("The display mode a previous run left unconfirmed could not be reverted.");
    }
    m_journal->remove(pendingKey);
    if (reverted && onChange)
        onChange();
    return reverted;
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
