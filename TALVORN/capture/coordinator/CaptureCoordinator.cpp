/*
 * Drives screen capture from the request to its aftermath: a bar offers a mode, a selector or the
 * sole display gives the area, a countdown may run, and the result comes up as a corner card or a
 * notice. The panels sit in guarded pointers, and a card and a notice share one slot, so showing
 * one replaces the other. Delayed work passes through wait(), which drops it once shutdown has
 * begun, and callbacks handed to other objects check that the coordinator still exists.
 * Preferences are changed through one function that validates, announces, saves and then moves the
 * library. Shutdown closes the surfaces first and raises its flag last.
 */
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"

#include "TALVORN/capture/coordinator/CaptureBarView.h"
#include "TALVORN/capture/coordinator/CaptureCardView.h"
#include "TALVORN/capture/coordinator/CaptureCameraBubble.h"
#include "TALVORN/capture/coordinator/CaptureFramePulse.h"
#include "TALVORN/capture/coordinator/KeystrokeOverlay.h"
#include "TALVORN/capture/coordinator/CaptureOverlay.h"
#include "TALVORN/capture/coordinator/DesktopCover.h"
#include "TALVORN/capture/coordinator/VideoTrimmer.h"
#include "TALVORN/capture/editor/CaptureEditors.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/library/CaptureReminders.h"
#include "TALVORN/capture/motion/CaptureMotionEditorWindow.h"
#include "TALVORN/capture/pins/CapturePins.h"
#include "TALVORN/capture/scrolling/ScrollingCapture.h"
#include "TALVORN/capture/scrolling/ScrollingCaptureHUD.h"
#include "TALVORN/capture/shooter/CaptureShooter.h"
#include "TALVORN/kit/FolderPanel.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/appearance/Appearance.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/defaults/Defaults.h"
#include "platform/files/Trash.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

// screenAt() answers null when the pointer lies on no screen, as in a gap between monitors of
// different sizes; the primary screen then serves. With no screen at all the result is null, so
// callers that use its geometry must check.
QScreen* screenUnderPointer() {
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

void playDesktopCaptureSound() {
    // Looked up once, at the first sound, and kept for the life of the process; where the player
    // is not installed, captures stay silent.
    static const QString player = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
    if (!player.isEmpty())
        QProcess::startDetached(player, {QStringLiteral("-i"), QStringLiteral("screen-capture")});
}

} // namespace

// An empty callback in the dependencies means "use the desktop's own way", filled in either in the
// initialisers or in the body. Members are initialised in the order the class declares them, not
// the order written here, so m_preferences must stay declared ahead of m_library, which takes its
// folder from it.
CaptureCoordinator::CaptureCoordinator(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults)
    , m_screen(dependencies.screen)
    , m_pasteboard(dependencies.pasteboard)
    , m_registry(std::move(dependencies.registry))
    , m_scheduler(std::move(dependencies.scheduler))
    , m_selector(std::move(dependencies.selector))
    , m_now(dependencies.now ? std::move(dependencies.now) : [] { return QDateTime::currentDateTime(); })
    , m_playSound(dependencies.playSound ? std::move(dependencies.playSound) : playDesktopCaptureSound)
    , m_reveal(std::move(dependencies.reveal))
    , m_chooseFolder(std::move(dependencies.chooseFolder))
    , m_appearance(dependencies.appearance)
    , m_windows(dependencies.windows)
    , m_trash(dependencies.trash)
    , m_openFile(dependencies.openFile ? std::move(dependencies.openFile)
                                       : [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
    , m_preferences(CapturePreferences::load(m_defaults))
    , m_library(std::make_unique<CaptureLibrary>(m_preferences.folderPath, std::move(dependencies.files)))
    , m_shooter(std::make_shared<CaptureShooter>(m_screen))
    , m_overlay(std::make_unique<CaptureOverlay>(m_screen))
    , m_desktopCover(std::make_unique<DesktopCover>(m_screen))
    , m_pins(std::make_unique<CapturePins>(m_pasteboard))
    , m_motionEditors(std::make_unique<CaptureMotionEditors>())
    , m_editors(std::make_unique<CaptureEditors>()) {
    // Settled before the keystroke overlay and the frame pulse are built, since both are given
    // m_scheduler and would otherwise receive an empty function.
    if (!m_scheduler)
        m_scheduler = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            // With this as the timer's context object, Qt discards the pending call if the
            // coordinator is destroyed first.
            QTimer::singleShot(delay, this, std::move(work));
        };
    m_keystrokes = std::make_unique<KeystrokeOverlay>(dependencies.keys, m_scheduler);
    m_pulse = std::make_unique<CaptureFramePulse>(m_scheduler);
    m_bubble = std::make_unique<CaptureCameraBubble>(dependencies.cameras, dependencies.windows);
    m_trimmer = std::make_unique<VideoTrimmer>();
    // A supplied selector replaces the overlay entirely; m_offScreen is read at the moment of
    // selecting, not now.
    if (!m_selector)
        m_selector = [this](CaptureTarget target, std::function<void(std::optional<CaptureSelection>)> done) {
            m_overlay->select(target, std::move(done), m_offScreen, offScreenLimit);
        };
    if (!m_chooseFolder)
        m_chooseFolder = [](const QString& current) {
            return FolderPanel{tr("Choose where TALVORN saves screenshots and recordings."), tr("Use This Folder"), current}
                .choose(nullptr);
        };
    if (!m_reveal)
        m_reveal = [](const QString& path) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        };
    if (dependencies.notifications) {
        const std::optional<QVariant> stored = m_defaults.value(CaptureReminders::lastCheckedKey);
        std::optional<QDateTime> lastChecked;
        // A stored time that cannot be parsed is treated like none at all: lastChecked stays
        // empty.
        if (stored)
            if (const QDateTime read = QDateTime::fromString(stored->toString(), Qt::ISODateWithMs); read.isValid())
                lastChecked = read;
        // The reminders' callback holds this address rather than the coordinator, so the defaults
        // must outlive the reminders.
        platform::Defaults* defaults = &m_defaults;
        m_reminders = std::make_unique<CaptureReminders>(
            *m_library, *dependencies.notifications, lastChecked,
            [defaults](const QDateTime& checked) {
                (void)defaults->setValue(CaptureReminders::lastCheckedKey, checked.toUTC().toString(Qt::ISODateWithMs));
            });
        // Those that came due while TALVORN was not running show once the application is up.
        QTimer::singleShot(0, m_reminders.get(), [reminders = m_reminders.get()] { reminders->start(); });
    }
    loadShortcuts();
    if (m_registry) {
        // The registry's callback may outlast the coordinator; the guarded pointer then reads null
        // and the shortcut does nothing.
        QPointer<CaptureCoordinator> self(this);
        m_registry->setOnShortcut([self](const QString& identifier) {
            if (!self)
                return;
            // An identifier that names no capture action is ignored.
            if (const auto action = captureShortcutActionFrom(identifier))
                self->perform(*action);
        });
    }
}

CaptureCoordinator::~CaptureCoordinator() {
    // Raised before the panels go, so that any work still queued in wait() is dropped, even if
    // deleting a panel runs other code.
    m_shuttingDown = true;
    for (CapturePanel* panel : {m_bar.data(), m_card.data(), m_countdownPanel.data(), m_hud.data()})
        if (panel) {
            // The handler set by hold() would write to the coordinator's slots and queue a second
            // deletion of a panel already being deleted, so it is taken off first.
            panel->onClose = nullptr;
            delete panel;
        }
}

// The gate for delayed work. The callback checks both that the coordinator exists and that
// shutdown has not begun, which is why callers here may capture a plain this. Dropped work is
// dropped silently: a completion that depends on it is not called.
void CaptureCoordinator::wait(std::chrono::milliseconds delay, std::function<void()> work) {
    QPointer<CaptureCoordinator> self(this);
    m_scheduler(delay, [self, work = std::move(work)] {
        if (self && !self->m_shuttingDown)
            work();
    });
}

// Emits only on a real change, so repeated calls with the same value cost listeners nothing.
void CaptureCoordinator::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void CaptureCoordinator::setMessage(const std::optional<QString>& message) {
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

// Preferences and the folder.

void CaptureCoordinator::updatePreferences(const std::function<void(CapturePreferences&)>& change) {
    // The change is made on a copy, so an invalid result leaves the current preferences untouched,
    // and one equal to them neither emits nor saves.
    CapturePreferences changed = m_preferences;
    change(changed);
    if (!changed.isValid() || changed == m_preferences)
        return;
    // Compared now because the next line overwrites the old folder.
    const bool folderMoved = changed.folderPath != m_preferences.folderPath;
    m_preferences = changed;
    // Directly connected listeners run here, before the save and before the library moves: they
    // see the new values in m_preferences, while the library still has the old folder.
    emit preferencesChanged();
    CapturePreferences::save(m_preferences, m_defaults);
    if (folderMoved)
        m_library->setFolder(m_preferences.folderPath);
}

void CaptureCoordinator::setLastMode(CaptureMode mode) {
    updatePreferences([mode](CapturePreferences& p) { p.lastMode = mode; });
}

void CaptureCoordinator::chooseFolder() {
    const std::optional<QString> picked = m_chooseFolder(m_library->folder());
    if (!picked || picked->isEmpty())
        return;
    const QString chosen = QDir::cleanPath(*picked);
    // The default folder is stored as "no choice" rather than as a path. Both sides are cleaned
    // first, so with a default of /home/u/Shots, picking /home/u/Shots/ also stores nothing, while
    // /home/u/Other is stored as it is. Cleaning does not resolve symbolic links, so a link to the
    // default counts as a different folder.
    const std::optional<QString> stored =
        chosen == QDir::cleanPath(CaptureLibrary::defaultFolder()) ? std::nullopt : std::optional<QString>(chosen);
    updatePreferences([&stored](CapturePreferences& p) { p.folderPath = stored; });
}

void CaptureCoordinator::requestScreenAccess() {
    setMessage(permissionMessage);
    // A session either lets every client read the screen or none: there is nothing to ask for, only
    // the reason to show where the user will see it.
    if (m_screen.canCapture())
        return;
    if (showMainWindow)
        showMainWindow();
}

// Collects the numbers of the panels that currently exist; a panel whose number is 0 is left out,
// so the list can be empty.
QList<quint32> CaptureCoordinator::ownPanelWindowNumbers() const {
    QList<quint32> numbers;
    for (const CapturePanel* panel :
         {m_bar.data(), m_card.data(), m_hud.data(), m_countdownPanel.data(), m_scrollingPanel.data()})
        if (panel && panel->windowNumber() != 0)
            numbers.append(panel->windowNumber());
    return numbers;
}

// The card and notices.

void CaptureCoordinator::copyCapture(const CaptureItem& item, CaptureLibrary::Copied done) {
    // Without a pasteboard the answer comes at once, before this function returns; done may be
    // empty, in which case the failure goes unreported.
    if (!m_pasteboard) {
        if (done)
            done(std::unexpected(CaptureLibraryError{copyUnavailableMessage}));
        return;
    }
    CaptureLibrary::copyToPasteboard(item, *m_pasteboard, this, std::move(done));
}

void CaptureCoordinator::revealCapture(const CaptureItem& item) const { m_reveal(item.path); }

// Actions is filled by position, in the order its fields are declared: copy, reveal, close, pin,
// edit, open, trash, hovered, text, trim, shelf. A field added in the middle must be added at the
// same place here. Trash, text and shelf are passed empty when their service is absent, which
// makes the card omit the tile; that is decided now, so a service set later shows only on the next
// card. The closures keep their own copy of the item.
void CaptureCoordinator::showCard(const CaptureItem& item) {
    dismissCard();
    QPointer<CaptureCoordinator> self(this);
    auto* view = new CaptureCardView(
        item, CaptureCardView::Actions{
                  [self, item](std::function<void(std::expected<void, QString>)> done) {
                      if (!self)
                          return done(std::unexpected(copyUnavailableMessage));
                      self->copyCapture(item, [done](std::expected<void, CaptureLibraryError> copied) {
                          done(copied ? std::expected<void, QString>() : std::unexpected(copied.error().message));
                      });
                  },
                  [self, item] {
                      if (self)
                          self->m_reveal(item.path);
                  },
                  [self] {
                      if (self)
                          self->dismissCard();
                  },
                  [self, item] {
                      if (!self)
                          return;
                      // A refused pin says why where the card stood.
                      self->m_pins->pin(item, [self](std::optional<QString> failure) {
                          if (self && failure)
                              self->showNotice(*failure);
                      });
                      self->dismissCard();
                  },
                  [self, item] {
                      if (self)
                          self->openCapture(item);
                  },
                  [self, item] {
                      if (self)
                          self->m_openFile(item.path);
                  },
                  m_trash ? std::function<void()>([self, item] {
                      // The trash is looked at again on the click, since the tile was decided when
                      // the card was made.
                      if (self && self->m_trash)
                          self->m_library->moveToTrash({item}, *self->m_trash);
                  })
                          : std::function<void()>(),
                  [self](bool hovering) {
                      if (self)
                          self->cardHovered(hovering);
                  },
                  textReader ? std::function<void()>([self, item] {
                      if (self)
                          self->copyCaptureText(item);
                  })
                             : std::function<void()>(),
                  [self, item] {
                      if (self)
                          self->trimRecording(item.path);
                  },
                  keepOnShelf ? std::function<void(std::function<void(std::expected<void, QString>)>)>(
                                    [self, item](std::function<void(std::expected<void, QString>)> done) {
                                        if (self && self->keepOnShelf)
                                            self->keepOnShelf(item.path, std::move(done));
                                    })
                              : std::function<void(std::function<void(std::expected<void, QString>)>)>()});
    auto* panel = new CapturePanel(view, 20, m_windows);
    panel->setObjectName(QStringLiteral("captureCard"));
    panel->setWindowTitle(view->title());
    // Held before it is shown, so the close handler and the appearance are in place by the time
    // the user can reach the panel.
    hold(panel, &CaptureCoordinator::m_card);
    panel->showOn(screenUnderPointer(), CapturePanel::Placement::bottomTrailing, false);
    // The card takes no focus from the window being worked in, so a reader hears of it only when told,
    // and hears how to reach it.
    KitAnnouncement::announce(panel, cardArrival(view->title()));
    leaveOutOwnPanels();
    scheduleCardDismissal();
}

void CaptureCoordinator::toggleCameraBubble() {
    // Visibility of the panel decides the direction: a bubble that exists but is hidden is shown
    // again rather than hidden.
    if (m_bubble->panel() && m_bubble->panel()->isVisible()) {
        hideCameraBubble();
        return;
    }
    QPointer<CaptureCoordinator> self(this);
    m_bubble->show(m_preferences.bubbleCameraID, screenUnderPointer(), std::nullopt, [self](bool shown) {
        if (!self)
            return;
        // The shown state follows the answer, not the request, so a camera that fails to open
        // leaves it false and brings a notice.
        self->setCameraBubbleShown(shown);
        if (!shown)
            self->showNotice(cameraUnavailableMessage);
    });
}

void CaptureCoordinator::trimRecording(const QString& path) {
    dismissCard();
    QPointer<CaptureCoordinator> self(this);
    // One trimmer serves every recording, so both callbacks are replaced before each open.
    m_trimmer->onSaved = [self](const QString& saved) {
        if (!self)
            return;
        self->m_library->reload();
        // Only a copy inside the captures folder is one of the library's: its card, by its full path.
        const QFileInfo file(saved);
        // Only the folder itself counts, not those below it: with captures in /v, a copy saved as
        // /v/a.mp4 gets a card, but /v/cut/a.mp4 and /w/a.mp4 do not.
        if (QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(self->m_library->folder()))
            return;
        if (const auto item = CaptureLibrary::makeItem(self->m_library->folder(), file.fileName()))
            self->showCard(*item);
    };
    m_trimmer->onProblem = [self](const QString& message) {
        if (self)
            self->showNotice(message);
    };
    m_trimmer->open(path);
}

// The text is also kept as the coordinator's message, and closing the notice does not clear it.
void CaptureCoordinator::showNotice(const QString& text, bool done) {
    setMessage(text);
    QPointer<CaptureCoordinator> self(this);
    auto* view = new CaptureNoticeView(text, [self] {
        if (self)
            self->dismissCard();
    }, done ? CaptureNoticeView::Tone::done : CaptureNoticeView::Tone::warning);
    auto* panel = new CapturePanel(view, 18, m_windows);
    panel->setObjectName(QStringLiteral("captureNotice"));
    panel->setWindowTitle(text);
    // Must come before hold(), which overwrites the slot: the panel there before would otherwise
    // stay on screen with nothing pointing to it.
    dismissCard();
    hold(panel, &CaptureCoordinator::m_card);
    panel->showOn(QGuiApplication::primaryScreen(), CapturePanel::Placement::bottomTrailing, false);
    KitAnnouncement::announce(panel, text);
    leaveOutOwnPanels();
    scheduleCardDismissal();
}

// Ties a panel to the member that names it, passed as a pointer to member so that one function
// serves the bar and the card. It installs the handlers and then fills the slot; it does not close
// what the slot held, so callers do that first.
void CaptureCoordinator::hold(CapturePanel* panel, QPointer<CapturePanel> CaptureCoordinator::*slot) {
    QPointer<CaptureCoordinator> self(this);
    QPointer<CapturePanel> held(panel);
    panel->onClose = [self, held, slot] {
        // The slot may already be empty or name a newer panel, as dismissCard() and closeBar()
        // clear it before closing. The comparison keeps an old panel from wiping out its
        // successor.
        if (self && self->*slot == held) {
            self->*slot = nullptr;
            // A card or notice closed by hand has nothing left for its dismissal timer to do.
            if (slot == &CaptureCoordinator::m_card)
                ++self->m_cardTimer;
        }
        // Closing often starts from a click inside the panel itself; deferring the deletion lets
        // that click's handler return before its widget goes.
        if (held)
            held->deleteLater();
    };
    // A card given the keyboard stays while it has it, and goes in its full time once the user went
    // back to another window.
    panel->onKeysLeft = [self, held, slot] {
        if (self && slot == &CaptureCoordinator::m_card && self->m_card == held)
            self->scheduleCardDismissal();
    };
    if (m_appearance)
        KitEnvironment::follow(*m_appearance, panel);
    this->*slot = panel;
}

void CaptureCoordinator::dismissCard() {
    // Makes any dismissal already waiting stale, so it cannot take down the next card.
    ++m_cardTimer;
    QPointer<CapturePanel> panel = m_card;
    // Emptied before closing, so that code run by the close sees no card and the close handler
    // leaves the slot alone.
    m_card = nullptr;
    if (!panel)
        return;
    if (panel->isVisible())
        panel->closePanel();
    else
        panel->deleteLater();
}

void CaptureCoordinator::scheduleCardDismissal() {
    // Each call takes a new number, and a waiting dismissal acts only if its number is still the
    // latest. If the first call gets 5 and a second gets 6, the first wakes, finds 6 and does
    // nothing, so the card's time restarts in full.
    const quint64 timer = ++m_cardTimer;
    // Returns after the number was raised, so the earlier dismissal is cancelled too: the card
    // stays while text is being read, or for good when the seconds are below 1.
    if (m_readingText || m_preferences.cardSeconds < 1)
        return;
    wait(std::chrono::seconds(m_preferences.cardSeconds), [this, timer] {
        // A card holding the keyboard is left alone and no new timer is set here; onKeysLeft
        // starts one when the keyboard moves away.
        if (timer == m_cardTimer && !(m_card && m_card->hasTakenKeys()))
            dismissCard();
    });
}

// The bar, and where each capture begins.

void CaptureCoordinator::showCaptureBar(std::optional<CaptureMode> mode) {
    closeBar();
    QPointer<CaptureCoordinator> self(this);
    // A mode asked for here applies to this bar only; without one, the last mode in the
    // preferences is used.
    auto* view = new CaptureBarView(*this, mode.value_or(m_preferences.lastMode));
    auto* panel = new CapturePanel(view, 22, m_windows);
    panel->setObjectName(QStringLiteral("captureBar"));
    panel->setWindowTitle(QStringLiteral("TALVORN capture bar"));
    hold(panel, &CaptureCoordinator::m_bar);
    panel->showOn(screenUnderPointer(), CapturePanel::Placement::bottomCenter, true);
    leaveOutOwnPanels();
}

void CaptureCoordinator::closeBar() {
    QPointer<CapturePanel> panel = m_bar;
    // Emptied first for the same reason as in dismissCard(): the close handler then has only the
    // deletion left to do.
    m_bar = nullptr;
    if (!panel)
        return;
    if (panel->isVisible())
        panel->closePanel();
    else
        panel->deleteLater();
}

void CaptureCoordinator::beginCapture(CaptureMode mode, CaptureTarget target, std::optional<CaptureSelection> selection) {
    closeBar();
    // The bar is gone even when the request is refused here, because a selection is already open
    // or shutdown has begun.
    if (m_overlay->isWaiting() || m_shuttingDown)
        return;
    // Handed over before m_busy is looked at, so a video request reaches beginRecording() even
    // while the coordinator is busy.
    if (mode == CaptureMode::video)
        return beginRecording(target, selection);
    if (mode == CaptureMode::text) {
        if (!m_busy && readTextOfArea)
            readTextOfArea();
        return;
    }
    if (m_busy || mode != CaptureMode::screenshot)
        return;
    // An area known beforehand is captured after preselectedWait, and shutdown in that time
    // cancels it; without one, captureStill() starts straight away with no selection.
    if (selection)
        wait(preselectedWait, [this, target, selection] { captureStill(target, selection); });
    else
        captureStill(target, std::nullopt);
}

// Selection and countdown.

void CaptureCoordinator::selectRegion(CaptureTarget target, std::function<void(std::optional<CaptureSelection>)> done) {
    if (target != CaptureTarget::screen) {
        m_selectedOnScreen = true;
        m_selector(target, std::move(done));
        return;
    }
    // The worker thread is given the screen's address instead of this, so it does not touch the
    // coordinator, which may be destroyed meanwhile.
    platform::ScreenCapture* screen = &m_screen;
    thenQueued(QtConcurrent::run([screen] { return screen->displays(); }),
        qApp, [this, alive = QPointer(this), target, done = std::move(done)](
                        std::expected<QList<platform::ScreenCapture::Display>, platform::PlatformError> displays) mutable {
            if (!alive)
                return;
            // A single display leaves nothing to choose and is answered directly. With two
            // displays, none, or a failed listing, the user is asked through the selector, and
            // only then is m_selectedOnScreen set.
            if (displays && displays->size() == 1) {
                done(CaptureSelection::screen(displays->first().id));
                return;
            }
            m_selectedOnScreen = true;
            m_selector(target, std::move(done));
        });
}

// Answers true when the time has run out and false when cancelled. Below one second it answers
// true before returning, with no panel, so callers must be ready for done to run inside this call.
void CaptureCoordinator::countdown(int seconds, std::function<void(bool)> done) {
    if (seconds < 1) {
        done(true);
        return;
    }
    // One running countdown; each tick's wait holds it, so nothing holds it once it has ended.
    struct Run : std::enable_shared_from_this<Run> {
        CaptureCoordinator* coordinator = nullptr;
        int counter = 0;
        bool cancelled = false;
        QPointer<CapturePanel> panel;
        QPointer<CaptureCountdownView> view;
        std::function<void(bool)> done;

        void tick() {
            // From 3, the panel opens showing 3, the first tick shows 2, the second shows 1, and
            // the third finds 1 - 1 = 0 and ends the run: three ticks for three seconds. Zero is
            // not displayed.
            if (counter - 1 > 0 && !cancelled) {
                --counter;
                if (view)
                    view->setRemaining(counter);
                coordinator->wait(countdownTick, [run = shared_from_this()] { run->tick(); });
                return;
            }
            if (panel) {
                // Taken off before closing, as it would mark a countdown that ran out as cancelled
                // and the check below would answer false.
                panel->onClose = nullptr;
                panel->closePanel();
                panel->deleteLater();
            }
            // A later countdown may have put its own panel here; only this run's is cleared.
            if (coordinator->m_countdownPanel == panel)
                coordinator->m_countdownPanel = nullptr;
            // Cancelling merely sets a flag, so false is answered at the next tick rather than at
            // the click.
            if (cancelled) {
                done(false);
                return;
            }
            // The callback is copied into the wait because the run itself may be gone by then.
            coordinator->wait(countdownClearWait, [finish = done] { finish(true); });
        }
    };
    auto run = std::make_shared<Run>();
    run->coordinator = this;
    run->counter = seconds;
    run->done = std::move(done);
    auto* view = new CaptureCountdownView;
    view->setRemaining(seconds);
    auto* panel = new CapturePanel(view, 36, m_windows);
    panel->setObjectName(QStringLiteral("captureCountdown"));
    panel->setWindowTitle(QStringLiteral("Capture countdown"));
    // Held weakly, so that the pending tick stays the run's only owner and a panel closed late
    // finds nothing to mark.
    std::weak_ptr<Run> weak = run;
    panel->onClose = [weak] {
        if (const auto live = weak.lock())
            live->cancelled = true;
    };
    run->panel = panel;
    run->view = view;
    // A click cancels as Escape does: the panel's closing marks the run cancelled.
    connect(view, &CaptureCountdownView::cancelRequested, panel, &CapturePanel::closePanel);
    // Set directly rather than through hold(), whose close handler would replace the one that
    // marks the run cancelled; tick() does the deleting.
    m_countdownPanel = panel;
    QScreen* screen = screenUnderPointer();
    panel->showOn(screen, CapturePanel::Placement::bottomCenter, true);
    // showOn() has placed the panel at the bottom, so it is moved afterwards. On a 1920 by 1080
    // screen at the origin the centre is (959, 539), which puts a 200 by 200 panel at (859, 439).
    if (screen)
        panel->move(screen->geometry().center() - QPoint(panel->width() / 2, panel->height() / 2));
    leaveOutOwnPanels();
    wait(countdownTick, [run] { run->tick(); });
}

void CaptureCoordinator::closeSurfaces() {
    m_overlay->cancel();
    if (m_scrolling)
        m_scrolling->finish(true);
    closeBar();
    dismissCard();
    // Goes through the panel's close handler, so the countdown counts as cancelled.
    if (m_countdownPanel)
        m_countdownPanel->closePanel();
}

void CaptureCoordinator::openMotionEditor(const CaptureItem& item) {
    dismissCard();
    m_motionEditors->open(item, *m_library);
}

void CaptureCoordinator::openCapture(const CaptureItem& item) {
    if (item.kind == CaptureItem::Kind::video)
        openMotionEditor(item);
    else
        openEditor(item);
}

void CaptureCoordinator::openEditor(const std::optional<CaptureItem>& item) {
    dismissCard();
    // Opening the editor turns the screenshots module on if it was off.
    if (!screenshotsEnabled())
        enable(TalvornModule::screenshots);
    QPointer<CaptureCoordinator> self(this);
    CaptureEditorView::Dependencies dependencies{*m_library};
    dependencies.pasteboard = m_pasteboard;
    dependencies.trash = m_trash;
    dependencies.defaults = &m_defaults;
    dependencies.textReader = textReader;
    // With no item to open, the editor is given the session's picture instead.
    if (!item)
        dependencies.picture = sessionPicture();
    dependencies.pin = [self](const CaptureItem& pinned) {
        if (self)
            self->m_pins->pin(pinned, [self](std::optional<QString> failure) {
                if (self && failure)
                    self->showNotice(*failure);
            });
    };
    dependencies.reveal = [self](const CaptureItem& shown) {
        if (self)
            self->revealCapture(shown);
    };
    dependencies.openMotionEditor = [self](const CaptureItem& clip) {
        if (self)
            self->openMotionEditor(clip);
    };
    m_editors->open(item, std::move(dependencies));
}

// The motion editors are asked first; if they refuse, the others are not asked.
bool CaptureCoordinator::editorsAllowQuit() const { return m_motionEditors->allowQuit() && m_editors->allowQuit(); }

void CaptureCoordinator::shutDown() {
    closeSurfaces();
    closeRecordingHUD();
    removeRecordingCompanions();
    m_pins->closeAll();
    m_motionEditors->closeAll();
    m_editors->closeAll();
    if (m_registry)
        m_registry->unregisterAll();
    // From here beginCapture() refuses and wait() drops what is still queued, including the last
    // tick of a countdown closed above, whose callback therefore does not run.
    m_shuttingDown = true;
    if (!m_shortcutStates.isEmpty()) {
        m_shortcutStates.clear();
        emit shortcutStatesChanged();
    }
}

} // namespace talvorn
