/*
 * Darkens a screen by laying a black window over it, and lists the screens that could be covered.
 * apply creates or reuses one window per display id, places it, then reads its state back and
 * withdraws it if that differs from what was asked. hide destroys the window together with its
 * slot in the hash, and the raising timer stops when the last slot goes. currentTargets stands
 * apart from that state: it joins the window system's geometry with the server's outputs at each
 * call.
 */
#include "TALVORN/devices/displays/SoftwareDimmingRenderer.h"

#include "TALVORN/devices/displays/DisplayInventoryReader.h"
#include "TALVORN/vocabulary/DisplayGeometry.h"
#include "platform/displays/DisplayServer.h"
#include "platform/displays/Edid.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <cmath>

namespace talvorn {

namespace {

// The widget has no parent, so it lives until hide deletes it. Its black comes from the palette,
// which the automatic background fill paints.
QWidget* makeOverlay() {
    auto* overlay = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                             Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                                             Qt::X11BypassWindowManagerHint);
    overlay->setObjectName(QStringLiteral("softwareDimmingOverlay"));
    overlay->setAttribute(Qt::WA_ShowWithoutActivating);
    overlay->setFocusPolicy(Qt::NoFocus);
    overlay->setAutoFillBackground(true);
    QPalette palette = overlay->palette();
    palette.setColor(QPalette::Window, Qt::black);
    overlay->setPalette(palette);
    return overlay;
}

} // namespace

SoftwareDimmingRenderer::SoftwareDimmingRenderer(std::function<bool()> compositing)
    : m_compositing(std::move(compositing)) {
    m_raise.setInterval(1000);
    QObject::connect(&m_raise, &QTimer::timeout, &m_raise, [this] {
        for (const QPointer<QWidget>& overlay : std::as_const(m_overlays)) {
            if (overlay)
                overlay->raise();
        }
    });
}

SoftwareDimmingRenderer::~SoftwareDimmingRenderer() {
    hideAll();
}

std::expected<void, SoftwareDimmingError>
SoftwareDimmingRenderer::apply(int percent, const SoftwareDimmingTarget& target) {
    if (percent <= 0) {
        hide(target.id);
        return {};
    }
    // An overlay already shown stays as it is on this refusal; the controller answers the error by
    // clearing them all.
    if (!m_compositing || !m_compositing())
        return std::unexpected(SoftwareDimmingError{SoftwareDimmingError::Kind::noCompositor});
    // This refers to the slot in the hash, created null on first use. hide removes that slot, so
    // the reference must not be used after the call to it below.
    QPointer<QWidget>& overlay = m_overlays[target.id];
    if (!overlay)
        overlay = makeOverlay();
    // The target is in root pixels; Qt places windows in its logical space, the same with a scale of 1.
    QRect frame = target.frame.toAlignedRect();
    if (QScreen* screen = QGuiApplication::screenAt(frame.center());
        screen && screen->devicePixelRatio() != 1) {
        const double ratio = screen->devicePixelRatio();
        // Only the size is scaled: 3840 × 2160 at a ratio of 2 becomes 1920 × 1080, with the
        // top-left corner unchanged.
        frame = QRect(frame.topLeft(), (QSizeF(frame.size()) / ratio).toSize());
    }
    overlay->setGeometry(frame);
    overlay->setWindowOpacity(percent / 100.0);
    overlay->show();
    overlay->raise();
    // A hundredth of slack lets a slightly rounded opacity pass, while the geometry must match to
    // the pixel.
    if (!overlay->isVisible() || overlay->geometry() != frame ||
        std::abs(overlay->windowOpacity() - percent / 100.0) > 0.01) {
        hide(target.id);
        return std::unexpected(SoftwareDimmingError{SoftwareDimmingError::Kind::unavailable});
    }
    m_raise.start();
    return {};
}

void SoftwareDimmingRenderer::hide(quint32 displayID) {
    if (QPointer<QWidget> overlay = m_overlays.take(displayID))
        delete overlay.data();
    if (m_overlays.isEmpty())
        m_raise.stop();
}

void SoftwareDimmingRenderer::hideAll() {
    // keys() returns a separate list, so hide can take entries out of the hash during the loop.
    for (const quint32 id : m_overlays.keys())
        hide(id);
}

QList<SoftwareDimmingTarget> SoftwareDimmingRenderer::currentTargets(const platform::WindowSystem& windows,
                                                                     const platform::DisplayServer& server) {
    const std::expected<platform::DisplayTopology, platform::DisplayServerError> topology =
        server.readTopology();
    // A topology that can't be read gives the same empty list as having no screens.
    if (!topology)
        return {};
    const DisplayInventoryReader::Desktop desktop = DisplayInventoryReader::desktopContext(windows);
    QList<SoftwareDimmingTarget> targets;
    for (const DisplayGeometry& geometry : DisplayGeometry::currentDisplays(windows)) {
        const auto output = std::find_if(
            topology->outputs.cbegin(), topology->outputs.cend(),
            [&](const platform::DisplayOutput& candidate) { return candidate.id == geometry.displayID; });
        if (output == topology->outputs.cend())
            continue;
        const bool active = output->crtc != 0 && output->currentMode != 0;
        bool mirrored = false;
        for (const platform::DisplayOutput& other : topology->outputs) {
            // Another output with a mode makes this one mirrored if it shares the crtc or shows
            // the same rectangle, such as both at 0,0 with 1920 × 1080.
            if (other.id != output->id && other.currentMode != 0 &&
                (other.crtc == output->crtc || other.crtcFrame == output->crtcFrame))
                mirrored = true;
        }
        SoftwareDimmingTarget target;
        target.id = geometry.displayID;
        target.identity = platform::Edid::identityText(output->edid, output->connector);
        target.name = desktop.value(geometry.displayID).name;
        // Both frames come from the same geometry: apply places the overlay by the first, matches
        // compares the second with the record.
        target.frame = geometry.frame;
        target.desktopFrame = geometry.frame;
        target.eligible = active && !topology->asleep && !mirrored;
        targets.append(target);
    }
    return targets;
}

} // namespace talvorn
