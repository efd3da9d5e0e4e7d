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
#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/defaults/Defaults.h"
#include "platform/files/Trash.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

// One still capture between the shot and its file: made on the thread pool, finished here.
struct CaptureCoordinator::Shot {
    std::optional<QString> failure;
    // The user cancelled the desktop's request, or the desktop refused it.
    bool cancelled = false;
    bool refused = false;
    QString path;
    QDateTime date;
    qint64 bytes = 0;
    // The PNG as written, for the clipboard.
    QByteArray png;
};

namespace {

QScreen* screenUnderPointer() {
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

void playDesktopCaptureSound() {
    static const QString player = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
    if (!player.isEmpty())
        QProcess::startDetached(player, {QStringLiteral("-i"), QStringLiteral("screen-capture")});
}

} // namespace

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
    if (!m_scheduler)
        m_scheduler = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            QTimer::singleShot(delay, this, std::move(work));
        };
    m_keystrokes = std::make_unique<KeystrokeOverlay>(dependencies.keys, m_scheduler);
    m_pulse = std::make_unique<CaptureFramePulse>(m_scheduler);
    m_bubble = std::make_unique<CaptureCameraBubble>(dependencies.cameras, dependencies.windows);
    m_trimmer = std::make_unique<VideoTrimmer>();
    if (!m_selector)
        m_selector = [this](CaptureTarget target, std::function<void(std::optional<CaptureSelection>)> done) {
            m_overlay->select(target, std::move(done), hiddenWindowNumbers(), offScreenLimit);
        };
    if (!m_chooseFolder)
        m_chooseFolder = [](const QString& current) -> std::optional<QString> {
            QFileDialog dialog(nullptr, tr("Choose where TALVORN saves screenshots and recordings."), current);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            dialog.setLabelText(QFileDialog::Accept, tr("Use This Folder"));
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return dialog.selectedFiles().first();
        };
    if (!m_reveal)
        m_reveal = [](const QString& path) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        };
    if (dependencies.notifications) {
        const std::optional<QVariant> stored = m_defaults.value(CaptureReminders::lastCheckedKey);
        std::optional<QDateTime> lastChecked;
        if (stored)
            if (const QDateTime read = QDateTime::fromString(stored->toString(), Qt::ISODateWithMs); read.isValid())
                lastChecked = read;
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
        QPointer<CaptureCoordinator> self(this);
        m_registry->setOnShortcut([self](const QString& identifier) {
            if (!self)
                return;
            if (const auto action = captureShortcutActionFrom(identifier))
                self->perform(*action);
        });
    }
}

CaptureCoordinator::~CaptureCoordinator() {
    m_shuttingDown = true;
    for (CapturePanel* panel : {m_bar.data(), m_card.data(), m_countdownPanel.data(), m_hud.data()})
        if (panel) {
            panel->onClose = nullptr;
            delete panel;
        }
}

void CaptureCoordinator::wait(std::chrono::milliseconds delay, std::function<void()> work) {
    QPointer<CaptureCoordinator> self(this);
    m_scheduler(delay, [self, work = std::move(work)] {
        if (self && !self->m_shuttingDown)
            work();
    });
}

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
    CapturePreferences changed = m_preferences;
    change(changed);
    if (!changed.isValid() || changed == m_preferences)
        return;
    const bool folderMoved = changed.folderPath != m_preferences.folderPath;
    m_preferences = changed;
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
    if (!m_pasteboard) {
        if (done)
            done(std::unexpected(CaptureLibraryError{copyUnavailableMessage}));
        return;
    }
    CaptureLibrary::copyToPasteboard(item, *m_pasteboard, this, std::move(done));
}

void CaptureCoordinator::revealCapture(const CaptureItem& item) const { m_reveal(item.path); }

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
                  }});
    auto* panel = new CapturePanel(view, 20, m_windows);
    panel->setObjectName(QStringLiteral("captureCard"));
    hold(panel, &CaptureCoordinator::m_card);
    panel->showOn(screenUnderPointer(), CapturePanel::Placement::bottomTrailing, false);
    leaveOutOwnPanels();
    scheduleCardDismissal();
}

void CaptureCoordinator::toggleCameraBubble() {
    if (m_bubble->panel() && m_bubble->panel()->isVisible()) {
        hideCameraBubble();
        return;
    }
    QPointer<CaptureCoordinator> self(this);
    m_bubble->show(m_preferences.bubbleCameraID, screenUnderPointer(), std::nullopt, [self](bool shown) {
        if (!self)
            return;
        self->setCameraBubbleShown(shown);
        if (!shown)
            self->showNotice(cameraUnavailableMessage);
    });
}

void CaptureCoordinator::trimRecording(const QString& path) {
    dismissCard();
    QPointer<CaptureCoordinator> self(this);
    m_trimmer->onSaved = [self](const QString& saved) {
        if (!self)
            return;
        self->m_library->reload();
        // Only a copy inside the captures folder is one of the library's: its card, by its full path.
        const QFileInfo file(saved);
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

void CaptureCoordinator::showNotice(const QString& text, bool done) {
    setMessage(text);
    QPointer<CaptureCoordinator> self(this);
    auto* view = new CaptureNoticeView(text, [self] {
        if (self)
            self->dismissCard();
    }, done ? CaptureNoticeView::Tone::done : CaptureNoticeView::Tone::warning);
    auto* panel = new CapturePanel(view, 18, m_windows);
    panel->setObjectName(QStringLiteral("captureNotice"));
    dismissCard();
    hold(panel, &CaptureCoordinator::m_card);
    panel->showOn(QGuiApplication::primaryScreen(), CapturePanel::Placement::bottomTrailing, false);
    leaveOutOwnPanels();
    scheduleCardDismissal();
}

void CaptureCoordinator::hold(CapturePanel* panel, QPointer<CapturePanel> CaptureCoordinator::*slot) {
    QPointer<CaptureCoordinator> self(this);
    QPointer<CapturePanel> held(panel);
    panel->onClose = [self, held, slot] {
        if (self && self->*slot == held) {
            self->*slot = nullptr;
            // A card or notice closed by hand has nothing left for its dismissal timer to do.
            if (slot == &CaptureCoordinator::m_card)
                ++self->m_cardTimer;
        }
        if (held)
            held->deleteLater();
    };
    if (m_appearance)
        KitEnvironment::follow(*m_appearance, panel);
    this->*slot = panel;
}

void CaptureCoordinator::dismissCard() {
    ++m_cardTimer;
    QPointer<CapturePanel> panel = m_card;
    m_card = nullptr;
    if (!panel)
        return;
    if (panel->isVisible())
        panel->closePanel();
    else
        panel->deleteLater();
}

void CaptureCoordinator::scheduleCardDismissal() {
    const quint64 timer = ++m_cardTimer;
    if (m_readingText || m_preferences.cardSeconds < 1)
        return;
    wait(std::chrono::seconds(m_preferences.cardSeconds), [this, timer] {
        if (timer == m_cardTimer)
            dismissCard();
    });
}

// The bar and the still road.

void CaptureCoordinator::showCaptureBar(std::optional<CaptureMode> mode) {
    closeBar();
    QPointer<CaptureCoordinator> self(this);
    auto* view = new CaptureBarView(*this, mode.value_or(m_preferences.lastMode));
    auto* panel = new CapturePanel(view, 22, m_windows);
    panel->setObjectName(QStringLiteral("captureBar"));
    hold(panel, &CaptureCoordinator::m_bar);
    panel->showOn(screenUnderPointer(), CapturePanel::Placement::bottomCenter, true);
    leaveOutOwnPanels();
}

void CaptureCoordinator::closeBar() {
    QPointer<CapturePanel> panel = m_bar;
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
    if (m_overlay->isWaiting() || m_shuttingDown)
        return;
    if (mode == CaptureMode::video)
        return beginRecording(target, selection);
    if (mode == CaptureMode::text) {
        if (!m_busy && readTextOfArea)
            readTextOfArea();
        return;
    }
    if (m_busy || mode != CaptureMode::screenshot)
        return;
    if (selection)
        wait(preselectedWait, [this, target, selection] { captureStill(target, selection); });
    else
        captureStill(target, std::nullopt);
}

void CaptureCoordinator::captureStill(CaptureTarget target, std::optional<CaptureSelection> selection) {
    if (m_busy)
        return;
    if (!screenshotsEnabled())
        enable(TalvornModule::screenshots);
    if (!m_screen.canCapture()) {
        requestScreenAccess();
        return;
    }
    setBusy(true);
    const auto afterSelection = [this, target](const CaptureSelection& chosen, std::optional<FrozenScreen> frozen) {
        // After a countdown the screen is read as it is then, not as it was while the user picked.
        if (m_preferences.timer > 0)
            frozen.reset();
        countdown(m_preferences.timer, [this, target, chosen, frozen = std::move(frozen)](bool goOn) {
            if (!goOn) {
                restoreHiddenPanels();
                setBusy(false);
                return;
            }
            takeShot(target, chosen, frozen);
        });
    };
    if (selection) {
        afterSelection(*selection, std::nullopt);
        return;
    }
    // Our panels leave the screen before it is frozen for the overlay: the picture the user picks on,
    // and any shot cut from it, holds none of them.
    m_hiddenForShot = hideOwnPanels();
    selectRegion(target, [this, afterSelection](std::optional<CaptureSelection> chosen) {
        std::optional<FrozenScreen> frozen = m_overlay->takePickedScreen();
        if (!chosen) {
            m_screen.releaseHeldPicture();
            restoreHiddenPanels();
            setBusy(false);
            // The overlay ends quietly when its picture was not given; a refusal shows the way to allow it.
            if (!m_screen.canCapture())
                requestScreenAccess();
            return;
        }
        afterSelection(*chosen, std::move(frozen));
    });
}

QList<quint32> CaptureCoordinator::windowNumbers(const QList<QPointer<CapturePanel>>& panels) {
    QList<quint32> numbers;
    for (const QPointer<CapturePanel>& panel : panels)
        if (panel && panel->windowNumber() != 0)
            numbers.append(panel->windowNumber());
    return numbers;
}

QList<quint32> CaptureCoordinator::hiddenWindowNumbers() const {
    QList<quint32> numbers = windowNumbers(m_hiddenForShot);
    if (m_excludedForShot)
        numbers += m_excludedForShot->windows();
    return numbers;
}

void CaptureCoordinator::restoreHiddenPanels() {
    for (const QPointer<CapturePanel>& panel : std::exchange(m_hiddenForShot, {}))
        if (panel && (panel == m_card || panel == m_bar || panel == m_countdownPanel || panel == m_hud))
            panel->show();
    m_excludedForShot.reset();
}

QList<QPointer<CapturePanel>> CaptureCoordinator::hideOwnPanels() {
    QList<QPointer<CapturePanel>> hidden;
    // The heads-up panel of a running recording too: a screenshot taken meanwhile holds none of ours.
    for (CapturePanel* panel : {m_bar.data(), m_card.data(), m_countdownPanel.data(), m_hud.data()})
        if (panel && panel->isVisible()) {
            panel->hide();
            hidden.append(panel);
        }
    // And the windows of other tools marked to be left out of captures (the teleprompter's strip).
    if (auto more = CaptureExclusion::takeOff()) {
        if (!m_excludedForShot)
            m_excludedForShot = std::move(more);
        else
            m_excludedForShot->adopt(std::move(*more));
    }
    return hidden;
}

void CaptureCoordinator::takeShot(CaptureTarget target, const CaptureSelection& selection,
                                  std::optional<FrozenScreen> frozen) {
    // The screen is read whole, so our own panels are taken off it for the shot rather than cut out of it.
    m_hiddenForShot += hideOwnPanels();
    const bool pointer = target != CaptureTarget::area && m_preferences.showsCursor;
    // An area (or a screen without the pointer) picked on the overlay is cut from the picture the user
    // picked on: it cannot hold the overlay, and nothing need be waited for. The desktop cover was not
    // up when that picture was read, so with the cover the screen is read again.
    if (m_preferences.hidesDesktopIcons || pointer || selection.kind == CaptureSelection::Kind::window)
        frozen.reset();
    const QList<quint32> hidden = frozen ? QList<quint32>() : hiddenWindowNumbers();
    // Cut from the frozen picture: nothing may later be taken from a picture the screen kept of it.
    if (frozen)
        m_screen.releaseHeldPicture();
    if (m_preferences.hidesDesktopIcons && !m_desktopCover->isUp()) {
        m_desktopCover->show();
        m_coveredForCapture = true;
    }
    // The cover must be painted and the selection overlay's screens repainted by whatever lay beneath
    // before the shot: those wait. Panels of ours that were only taken off need no time, only the
    // server's word that they are gone (asked on the thread pool, just before the shot); and with
    // nothing of ours on the screen the shot is taken at once.
    const bool selectedOnScreen = std::exchange(m_selectedOnScreen, false) && !frozen;
    const std::chrono::milliseconds settle = m_preferences.hidesDesktopIcons ? coveredSettleWait
                                             : selectedOnScreen               ? settleWait
                                                                              : std::chrono::milliseconds(0);
    platform::ScreenCapture* screen = &m_screen;
    auto held = std::make_shared<const std::optional<FrozenScreen>>(std::move(frozen));
    const auto shoot = [this, selection, hidden, screen, pointer, held] {
        const QString folder = m_library->folder();
        const std::shared_ptr<FileOps> files = m_library->files();
        const QDateTime date = m_now();
        std::shared_ptr<CaptureShooter> shooter = m_shooter;
        QtConcurrent::run([shooter, selection, pointer, folder, files, date, hidden, screen, held] {
            auto shot = std::make_shared<Shot>();
            shot->date = date;
            if (!hidden.isEmpty())
                (void)screen->waitUntilOffScreen(hidden, offScreenLimit);
            auto picture = shooter->captureNow(selection, pointer, *held ? &**held : nullptr);
            if (!picture) {
                shot->failure = picture.error().message;
                shot->cancelled = picture.error().cancelled;
                shot->refused = picture.error().kind == ScreenshotError::Kind::capturePermission;
                return shot;
            }
            auto png = CaptureShooter::pngData(*picture);
            if (!png) {
                shot->failure = png.error().message;
                return shot;
            }
            auto path = CaptureLibrary::writeNewCapture(folder, *files, *png, screenshotBaseName, date);
            if (!path) {
                shot->failure = path.error().message;
                return shot;
            }
            shot->path = *path;
            shot->bytes = png->size();
            shot->png = std::move(*png);
            return shot;
        }).then(qApp, [this, alive = QPointer(this)](std::shared_ptr<Shot> shot) {
            if (alive)
                finishShot(shot);
        });
    };
    if (settle.count() > 0)
        wait(settle, shoot);
    else
        shoot();
}

void CaptureCoordinator::saveWebCapture(const QByteArray& png, const std::optional<QString>& title, const QUrl& source,
                                        std::function<void(std::optional<QString>)> done) {
    const QString folder = m_library->folder();
    const std::shared_ptr<FileOps> files = m_library->files();
    const QDateTime date = m_now();
    QPointer<CaptureCoordinator> self(this);
    QtConcurrent::run([folder, files, png, title, date] {
        return CaptureLibrary::writeNewCapture(folder, *files, png, websiteBaseName, date, title);
    }).then(qApp, [this, alive = QPointer(this), png, source, date, done](std::expected<QString, CaptureLibraryError> path) {
        if (!alive)
            return;
        if (!path) {
            done(path.error().message);
            return;
        }
        const CaptureItem item = m_library->itemAt(*path, date, png.size());
        const QString address = source.isEmpty() ? QString() : source.toString(QUrl::FullyEncoded);
        m_library->setMetadata(*path, [&address](CaptureMetadata& metadata) {
            metadata.sourceURL = address.isEmpty() ? std::nullopt : std::optional<QString>(address);
        });
        emit captureSaved(item);
        openCapture(item);
        done(std::nullopt);
    });
}

void CaptureCoordinator::finishShot(const std::shared_ptr<Shot>& shot) {
    restoreHiddenPanels();
    if (shot->failure) {
        if (shot->refused)
            requestScreenAccess();
        else if (!shot->cancelled)
            showNotice(*shot->failure);
        endStill();
        return;
    }
    const CaptureItem item = m_library->itemAt(shot->path, shot->date, shot->bytes);
    emit captureSaved(item);
    playCaptureSound();
    // The picture was just encoded and written whole here: offered as it is, not read back. A clipboard
    // that refuses it costs nothing more than the copy.
    if (m_preferences.copiesScreenshots && m_pasteboard)
        (void)CaptureLibrary::offerToPasteboard(item, shot->png, *m_pasteboard);
    shot->png.clear();
    // With "Open editor" on, the new picture goes straight to the editor instead of the card.
    if (m_preferences.opensEditor)
        openEditor(item);
    else
        showCard(item);
    setMessage(std::nullopt);
    endStill();
}

void CaptureCoordinator::endStill() {
    if (m_coveredForCapture) {
        m_desktopCover->hide();
        m_coveredForCapture = false;
    }
    setBusy(false);
}

// Scrolling screenshots.

ScrollingCapture* CaptureCoordinator::scrollingCapture() const {
    return m_scrolling;
}

void CaptureCoordinator::beginScrollingCapture() {
    closeBar();
    if (m_busy || m_overlay->isWaiting() || m_shuttingDown)
        return;
    if (!screenshotsEnabled())
        enable(TalvornModule::screenshots);
    if (!m_screen.canCapture()) {
        requestScreenAccess();
        return;
    }
    setBusy(true);
    m_selector(CaptureTarget::area, [this](std::optional<CaptureSelection> chosen) {
        // The road reads the screen live, frame after frame.
        (void)m_overlay->takePickedScreen();
        if (!chosen || chosen->kind != CaptureSelection::Kind::area) {
            setBusy(false);
            return;
        }
        runScrollingCapture(*chosen);
    });
}

void CaptureCoordinator::runScrollingCapture(const CaptureSelection& selection) {
    if (m_preferences.hidesDesktopIcons && !m_desktopCover->isUp()) {
        m_desktopCover->show();
        m_coveredForCapture = true;
    }
    std::shared_ptr<CaptureShooter> shooter = m_shooter;
    platform::ScreenCapture* screen = &m_screen;
    const QPointer<CaptureCoordinator> self(this);
    const QPoint centre = selection.rect.center();
    auto* session = new ScrollingCapture(
        [self, shooter, selection](std::function<void(std::optional<QImage>)> done) {
            if (!self)
                return done(std::nullopt);
            // The root is read whole: a panel over the area would be in the frame, so the bar stands
            // at the display's top, off most areas.
            shooter->capture(selection, false)
                .then(QCoreApplication::instance(), [self, done](std::expected<QImage, ScreenshotError> frame) {
                    if (self)
                        done(frame ? std::optional<QImage>(*frame) : std::nullopt);
                });
        },
        [self, screen, centre](int notches, ScrollingCapture::Scrolled done) {
            if (!self)
                return;
            // XTest's round trip stays off the main thread; its answer comes back here.
            QtConcurrent::run([screen, centre, notches] { return screen->scrollDown(centre, notches); })
                .then(QCoreApplication::instance(),
                      [self, done = std::move(done)](std::expected<void, platform::PlatformError> scrolled) {
                          if (self)
                              done(scrolled ? std::nullopt : std::optional<QString>(scrolled.error().message));
                      });
        },
        m_scheduler, this);
    m_scrolling = session;

    auto* panel = new CapturePanel(new ScrollingCaptureHUD(*session), 16, m_windows);
    panel->setObjectName(QStringLiteral("scrollingCapture"));
    panel->closesOnEscape = false;
    m_scrollingPanel = panel;
    QScreen* shown = nullptr;
    for (QScreen* candidate : QGuiApplication::screens())
        if (candidate->geometry().contains(centre))
            shown = candidate;
    panel->showOn(shown, CapturePanel::Placement::topCenter, false);
    leaveOutOwnPanels();

    session->run([self, session, panel = QPointer<CapturePanel>(panel)](std::optional<QImage> picture) {
        if (panel) {
            panel->closePanel();
            panel->deleteLater();
        }
        session->deleteLater();
        if (!self)
            return;
        self->m_scrollingPanel = nullptr;
        self->m_scrolling = nullptr;
        if (picture)
            self->saveScrollingPicture(*picture);
        else
            self->endStill();
    });
}

void CaptureCoordinator::saveScrollingPicture(const QImage& picture) {
    const QString folder = m_library->folder();
    const std::shared_ptr<FileOps> files = m_library->files();
    const QDateTime date = m_now();
    const std::optional<QString> message = m_message;
    QtConcurrent::run([picture, folder, files, date] {
        auto shot = std::make_shared<Shot>();
        shot->date = date;
        auto png = CaptureShooter::pngData(picture);
        if (!png) {
            shot->failure = png.error().message;
            return shot;
        }
        auto path = CaptureLibrary::writeNewCapture(folder, *files, *png, screenshotBaseName, date);
        if (!path) {
            shot->failure = path.error().message;
            return shot;
        }
        shot->path = *path;
        shot->bytes = png->size();
        return shot;
    }).then(qApp, [this, alive = QPointer(this), message](std::shared_ptr<Shot> shot) {
        if (!alive)
            return;
        finishShot(shot);
        // Unlike a still screenshot, a scrolling one leaves the published message as it was.
        if (!shot->failure)
            setMessage(message);
    });
}

void CaptureCoordinator::playCaptureSound() {
    if (m_playSound)
        m_playSound();
}

// Selection and countdown.

void CaptureCoordinator::selectRegion(CaptureTarget target, std::function<void(std::optional<CaptureSelection>)> done) {
    if (target != CaptureTarget::screen) {
        m_selectedOnScreen = true;
        m_selector(target, std::move(done));
        return;
    }
    platform::ScreenCapture* screen = &m_screen;
    QtConcurrent::run([screen] { return screen->displays(); })
        .then(qApp, [this, alive = QPointer(this), target, done = std::move(done)](
                        std::expected<QList<platform::ScreenCapture::Display>, platform::PlatformError> displays) mutable {
            if (!alive)
                return;
            if (displays && displays->size() == 1) {
                done(CaptureSelection::screen(displays->first().id));
                return;
            }
            m_selectedOnScreen = true;
            m_selector(target, std::move(done));
        });
}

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
            if (counter - 1 > 0 && !cancelled) {
                --counter;
                if (view)
                    view->setRemaining(counter);
                coordinator->wait(countdownTick, [run = shared_from_this()] { run->tick(); });
                return;
            }
            if (panel) {
                panel->onClose = nullptr;
                panel->closePanel();
                panel->deleteLater();
            }
            if (coordinator->m_countdownPanel == panel)
                coordinator->m_countdownPanel = nullptr;
            if (cancelled) {
                done(false);
                return;
            }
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
    std::weak_ptr<Run> weak = run;
    panel->onClose = [weak] {
        if (const auto live = weak.lock())
            live->cancelled = true;
    };
    run->panel = panel;
    run->view = view;
    // A click cancels as Escape does: the panel's closing marks the run cancelled.
    connect(view, &CaptureCountdownView::cancelRequested, panel, &CapturePanel::closePanel);
    m_countdownPanel = panel;
    QScreen* screen = screenUnderPointer();
    panel->showOn(screen, CapturePanel::Placement::bottomCenter, true);
    if (screen)
        panel->move(screen->geometry().center() - QPoint(panel->width() / 2, panel->height() / 2));
    leaveOutOwnPanels();
    wait(countdownTick, [run] { run->tick(); });
}

// Shortcuts.

void CaptureCoordinator::loadShortcuts() {
    const std::optional<QVariant> stored = m_defaults.value(CaptureShortcutMap::key);
    if (!stored) {
        m_shortcuts = CaptureShortcutMap::defaults();
        return;
    }
    if (stored->typeId() == QMetaType::QByteArray)
        if (const auto decoded = CaptureShortcutMap::decode(stored->toByteArray()))
            m_shortcuts = *decoded;
}

bool CaptureCoordinator::isPerformable(CaptureShortcutAction action) {
    switch (action) {
    case CaptureShortcutAction::bar:
    case CaptureShortcutAction::area:
    case CaptureShortcutAction::window:
    case CaptureShortcutAction::screen:
    case CaptureShortcutAction::scrolling:
    case CaptureShortcutAction::record:
    case CaptureShortcutAction::text:
        return true;
    }
    return false;
}

QMap<QString, KeyboardShortcut> CaptureCoordinator::shortcutAssignments() const {
    QMap<QString, KeyboardShortcut> assignments;
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it)
        if (isPerformable(it.key()))
            assignments.insert(rawValue(it.key()), it.value());
    return assignments;
}

void CaptureCoordinator::applyShortcuts(bool recording, const QSet<QString>& conflicts, bool enabled) {
    QMap<QString, GlobalHotKeyRegistrationState> states;
    if (m_registry && enabled && !recording && !m_shuttingDown) {
        const QMap<QString, KeyboardShortcut> all = shortcutAssignments();
        QMap<QString, KeyboardShortcut> free = all;
        for (const QString& conflict : conflicts)
            free.remove(conflict);
        states = m_registry->applyAssignments(free);
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (conflicts.contains(it.key()))
                states.insert(it.key(), GlobalHotKeyRegistrationState::conflict);
    } else if (m_registry) {
        m_registry->unregisterAll();
    }
    if (states == m_shortcutStates)
        return;
    m_shortcutStates = states;
    emit shortcutStatesChanged();
}

void CaptureCoordinator::setShortcut(const std::optional<KeyboardShortcut>& shortcut, CaptureShortcutAction action) {
    if (shortcut && !shortcut->isValid())
        return;
    QMap<CaptureShortcutAction, KeyboardShortcut> changed = m_shortcuts;
    if (shortcut)
        changed.insert(action, *shortcut);
    else
        changed.remove(action);
    // A stored map that did not load is kept aside once before the new map takes its place.
    if (const std::optional<QVariant> stored = m_defaults.value(CaptureShortcutMap::key);
        stored && (stored->typeId() != QMetaType::QByteArray || !CaptureShortcutMap::decode(stored->toByteArray()))
        && !m_defaults.value(CaptureShortcutMap::recoveryKey))
        m_defaults.setValue(CaptureShortcutMap::recoveryKey, *stored);
    m_defaults.setValue(CaptureShortcutMap::key, CaptureShortcutMap::encode(changed));
    m_shortcuts = changed;
    emit shortcutsChanged();
    if (onShortcutConfigurationChanged)
        onShortcutConfigurationChanged();
}

void CaptureCoordinator::perform(CaptureShortcutAction action) {
    switch (action) {
    case CaptureShortcutAction::bar: showCaptureBar(); return;
    case CaptureShortcutAction::area: beginCapture(CaptureMode::screenshot, CaptureTarget::area); return;
    case CaptureShortcutAction::window: beginCapture(CaptureMode::screenshot, CaptureTarget::window); return;
    case CaptureShortcutAction::screen: beginCapture(CaptureMode::screenshot, CaptureTarget::screen); return;
    case CaptureShortcutAction::scrolling: beginScrollingCapture(); return;
    // Records the screen, or stops and saves the running recording.
    case CaptureShortcutAction::record: beginCapture(CaptureMode::video, CaptureTarget::screen, std::nullopt); return;
    case CaptureShortcutAction::text: beginCapture(CaptureMode::text, CaptureTarget::area); return;
    }
}

void CaptureCoordinator::closeSurfaces() {
    m_overlay->cancel();
    if (m_scrolling)
        m_scrolling->finish(true);
    closeBar();
    dismissCard();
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
    if (!screenshotsEnabled())
        enable(TalvornModule::screenshots);
    QPointer<CaptureCoordinator> self(this);
    CaptureEditorView::Dependencies dependencies{*m_library};
    dependencies.pasteboard = m_pasteboard;
    dependencies.trash = m_trash;
    dependencies.defaults = &m_defaults;
    dependencies.textReader = textReader;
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
    m_shuttingDown = true;
    if (!m_shortcutStates.isEmpty()) {
        m_shortcutStates.clear();
        emit shortcutStatesChanged();
    }
}

} // namespace talvorn
