// Taking the shots: a still of the area, window or screen with the capture's own panels hidden and
// the desktop's icons covered, a page sent from the browser, and a scrolling screenshot; each ends in
// a file in the library and its card.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"

#include "TALVORN/capture/coordinator/CaptureOverlay.h"
#include "TALVORN/capture/coordinator/DesktopCover.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/scrolling/ScrollingCapture.h"
#include "TALVORN/capture/scrolling/ScrollingCaptureHUD.h"
#include "TALVORN/capture/shooter/CaptureShooter.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QGuiApplication>
#include <QScreen>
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
    // The PNG as written, for the clipboard; also the picture the folder refused, so it is not lost.
    QByteArray png;
};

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

void CaptureCoordinator::restoreHiddenPanels() {
    for (const QPointer<CapturePanel>& panel : std::exchange(m_hiddenForShot, {}))
        if (panel && (panel == m_card || panel == m_bar || panel == m_countdownPanel || panel == m_hud))
            panel->show();
    m_excludedForShot.reset();
    m_offScreen.clear();
}

QList<QPointer<CapturePanel>> CaptureCoordinator::hideOwnPanels() {
    QList<QPointer<CapturePanel>> hidden;
    // The heads-up panel of a running recording too: a screenshot taken meanwhile holds none of ours.
    for (CapturePanel* panel : {m_bar.data(), m_card.data(), m_countdownPanel.data(), m_hud.data()})
        if (panel && panel->isVisible())
            hidden.append(panel);
    // Watched while they still show: the shot waits until what lay beneath them is drawn again.
    if (!hidden.isEmpty())
        if (auto watch = m_screen.watchOffScreen(windowNumbers(hidden)))
            m_offScreen.append(std::move(watch));
    for (const QPointer<CapturePanel>& panel : std::as_const(hidden))
        panel->hide();
    // And the windows of other tools marked to be left out of captures (the teleprompter's strip).
    if (auto more = CaptureExclusion::takeOff(m_screen)) {
        m_offScreen += more->offScreen();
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
    platform::OffScreenWatches hidden = frozen ? platform::OffScreenWatches() : m_offScreen;
    // Cut from the frozen picture: nothing may later be taken from a picture the screen kept of it.
    if (frozen)
        m_screen.releaseHeldPicture();
    if (m_preferences.hidesDesktopIcons && !m_desktopCover->isUp()) {
        m_desktopCover->show();
        m_coveredForCapture = true;
    }
    // The cover must be painted before the shot: that waits. What of ours left the screen (our panels,
    // the marked windows, the selection overlay) is waited for on the thread pool, just before the shot,
    // until the server took it off and what lay beneath was drawn again; only an overlay whose leaving
    // the session cannot follow waits for the clock. With nothing of ours on the screen the shot is
    // taken at once.
    const bool selectedOnScreen = std::exchange(m_selectedOnScreen, false) && !frozen;
    std::shared_ptr<platform::OffScreenWatch> overlayLeaving = m_overlay->takeLeaving();
    if (!selectedOnScreen)
        overlayLeaving.reset();
    if (overlayLeaving)
        hidden.append(overlayLeaving);
    const std::chrono::milliseconds settle = m_preferences.hidesDesktopIcons      ? coveredSettleWait
                                             : selectedOnScreen && !overlayLeaving ? settleWait
                                                                                   : std::chrono::milliseconds(0);
    auto held = std::make_shared<const std::optional<FrozenScreen>>(std::move(frozen));
    const auto shoot = [this, selection, hidden, pointer, held] {
        const QString folder = m_library->folder();
        const std::shared_ptr<FileOps> files = m_library->files();
        const QDateTime date = m_now();
        std::shared_ptr<CaptureShooter> shooter = m_shooter;
        thenQueued(QtConcurrent::run([shooter, selection, pointer, folder, files, date, hidden, held] {
            auto shot = std::make_shared<Shot>();
            shot->date = date;
            (void)platform::waitUntilOffScreen(hidden, offScreenLimit);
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
                shot->png = std::move(*png);
                return shot;
            }
            shot->path = *path;
            shot->bytes = png->size();
            shot->png = std::move(*png);
            return shot;
        }), qApp, [this, alive = QPointer(this)](std::shared_ptr<Shot> shot) {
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
    thenQueued(QtConcurrent::run([folder, files, png, title, date] {
        return CaptureLibrary::writeNewCapture(folder, *files, png, websiteBaseName, date, title);
    }), qApp, [this, alive = QPointer(this), png, source, date, done](std::expected<QString, CaptureLibraryError> path) {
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
            showNotice(shot->png.isEmpty() ? *shot->failure : keptOnClipboard(*shot->failure, shot->png));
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

QString CaptureCoordinator::keptOnClipboard(const QString& failure, const QByteArray& png) {
    // The picture was taken and only its file was refused (a full disk, a read-only folder): the
    // clipboard keeps it, so the user can still paste it or save it elsewhere.
    platform::Pasteboard::Item picture;
    picture.entries.append({QStringLiteral("image/png"), png});
    if (m_pasteboard && m_pasteboard->write(picture))
        return failure + QStringLiteral(" The picture is on the clipboard instead, so it is not lost.");
    return failure + QStringLiteral(" It could not be put on the clipboard either, so this picture is lost.");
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
        // The road reads the screen live, frame after frame, and waits for its first on its own.
        (void)m_overlay->takePickedScreen();
        (void)m_overlay->takeLeaving();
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
            thenQueued(shooter->capture(selection, false),
                QCoreApplication::instance(), [self, done](std::expected<QImage, ScreenshotError> frame) {
                    if (self)
                        done(frame ? std::optional<QImage>(*frame) : std::nullopt);
                });
        },
        [self, screen, centre](int notches, ScrollingCapture::Scrolled done) {
            if (!self)
                return;
            // XTest's round trip stays off the main thread; its answer comes back here.
            thenQueued(QtConcurrent::run([screen, centre, notches] { return screen->scrollDown(centre, notches); }),
                QCoreApplication::instance(),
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
    thenQueued(QtConcurrent::run([picture, folder, files, date] {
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
            shot->png = std::move(*png);
            return shot;
        }
        shot->path = *path;
        shot->bytes = png->size();
        return shot;
    }), qApp, [this, alive = QPointer(this), message](std::shared_ptr<Shot> shot) {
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

} // namespace talvorn
