/*
 * Shows the camera's mirror picture, or a card with the next step towards it, and starts the
 * preview while the tab is visible. The camera's `stateChanged` signal drives it: `cameraChanged`
 * swaps the content through `rebuild`, then reacts to a changed device list or a changed ability
 * to start. Showing the tab registers its view ID, picks a camera if none is chosen and starts the
 * preview; hiding or destroying it gives the ID up again. The camera is held through a QPointer,
 * because it may be destroyed before the tab.
 */
#include "TALVORN/island/views/IslandMirrorTab.h"

#include "TALVORN/island/views/IslandEmptyCard.h"
#include "TALVORN/island/views/IslandPaint.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/vocabulary/CameraPreviewing.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The live picture filling its area (cropped, never letterboxed) and flipped like a mirror, over black;
// without a picture, what the camera is doing.
class IslandMirrorPicture final : public QWidget {
public:
    // Keeps a plain reference to the tab, since the tab's layout takes the picture in as a child
    // widget and it does not outlive its owner.
    IslandMirrorPicture(CameraPreviewing& camera, const IslandMirrorTab& tab) : m_camera(&camera), m_tab(tab) {
        setFixedHeight(IslandMirrorTab::previewHeight);
        setAccessibleName(QStringLiteral("Camera mirror"));
        connect(&camera, &CameraPreviewing::frameChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 16, 16);
        // Set before the mirroring below, so the rounded clip stays fixed to the widget.
        painter.setClipPath(clip);
        painter.fillRect(rect(), Qt::black);
        const QImage* image = m_camera ? m_camera->livePicture() : nullptr;
        if (image && !image->isNull()) {
            // Expanding covers the area and lets one dimension overflow. A 640 by 480 picture in
            // an area 400 by 210 becomes 400 by 300 and starts at -45, so 45 is cut from the top
            // and from the bottom.
            const QSizeF filled = QSizeF(image->size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            const QRectF target(QPointF((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled);
            // Flipped about the area's centre: what the camera sees on its left is drawn on the right.
            painter.translate(width(), 0);
            painter.scale(-1, 1);
            painter.drawImage(target, *image);
            return;
        }
        const QString caption = m_tab.previewCaption();
        const QFont font = islandFont(this->font(), 12, QFont::Medium);
        const double side = KitSymbols::sideForFont(12);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(caption);
        // Symbol, gap of 6 and caption are centred as one group.
        const double left = (width() - side - 6 - textWidth) / 2;
        KitSymbols::paint(painter, QRectF(left, (height() - side) / 2, side, side), QStringLiteral("video"), side,
                          islandWhite(0.6));
        painter.setFont(font);
        painter.setPen(islandWhite(0.6));
        painter.drawText(QRectF(left + side + 6, 0, textWidth + 1, height()), int(Qt::AlignLeft | Qt::AlignVCenter), caption);
    }

private:
    QPointer<CameraPreviewing> m_camera;
    const IslandMirrorTab& m_tab;
};

} // namespace

IslandMirrorTab::IslandMirrorTab(CameraPreviewing& camera, std::function<void()> turnOn, QWidget* parent)
    : QWidget(parent), m_camera(&camera), m_turnOn(std::move(turnOn)), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    // Behind the content: the preview this tab owns also stops when the island's window closes, is
    // minimised, or the tab leaves it.
    camera.watchView(m_viewID, this);
    connect(&camera, &CameraPreviewing::stateChanged, this, &IslandMirrorTab::cameraChanged);
    // Starting values for the comparisons in `cameraChanged`; `showEvent` takes them afresh.
    m_couldStart = camera.canStartPreview();
    m_deviceIDs = camera.cameraIDs();
    rebuild();
}

IslandMirrorTab::~IslandMirrorTab() {
    // Done even if `hideEvent` has already given the view up, so the camera can get both calls
    // twice for the same ID.
    if (m_camera) {
        m_camera->removeView(m_viewID);
        m_camera->viewClosed(m_viewID);
    }
}

QString IslandMirrorTab::previewCaption() const {
    return m_camera && m_camera->isStartingPreview() ? QStringLiteral("Starting the camera…")
                                                                             : QStringLiteral("Camera is off");
}

IslandMirrorTab::Content IslandMirrorTab::contentNow() const {
    // A camera object that is gone is treated like a module that is switched off, and access is
    // not looked at in either case.
    if (!m_camera || !m_camera->isEnabled())
        return Content::turnOn;
    switch (m_camera->previewAccess()) {
    case CameraPreviewing::Access::refused:
        return Content::denied;
    case CameraPreviewing::Access::granted:
        return Content::preview;
    case CameraPreviewing::Access::undecided:
        break;
    }
    return Content::allow;
}

void IslandMirrorTab::rebuild() {
    const Content content = contentNow();
    // `m_shown` is tested too because `m_content` starts as `turnOn`: without that test the first
    // call would find nothing to change and leave the tab empty. With unchanged content the widget
    // is kept and only repainted, for instance when the caption moves from off to starting.
    if (m_shown && content == m_content) {
        m_shown->update();
        return;
    }
    m_content = content;
    delete m_shown;
    // The button's handler gets its own guarded pointer, so it needs neither the tab nor a camera
    // that still exists.
    QPointer<CameraPreviewing> camera = m_camera;
    switch (content) {
    case Content::turnOn:
        m_shown = new IslandEmptyCard(QStringLiteral("person.crop.square"), QStringLiteral("A quick look at yourself before a call."),
                                      QStringLiteral("Turn On Camera"), m_turnOn);
        break;
    case Content::denied:
        // No desktop setting grants a camera: access is the device's own, so the card only says so.
        m_shown = new IslandEmptyCard(QStringLiteral("video.slash"), QStringLiteral("Camera access is off for TALVORN."));
        break;
    case Content::allow:
        m_shown = new IslandEmptyCard(QStringLiteral("person.crop.square"), QStringLiteral("A quick look at yourself before a call."),
                                      QStringLiteral("Allow Camera…"), [camera] {
                                          if (camera)
                                              (void)camera->refresh(true);
                                      });
        break;
    case Content::preview:
        // `contentNow` returns `preview` only when the camera exists, so the pointer can be
        // dereferenced here.
        m_shown = new IslandMirrorPicture(*m_camera, *this);
        break;
    }
    m_column->addWidget(m_shown);
}

void IslandMirrorTab::selectFirstIfNone() {
    if (!m_camera || m_camera->selectedID())
        return;
    if (const QStringList ids = m_camera->cameraIDs(); !ids.isEmpty())
        m_camera->setSelectedID(ids.front());
}

void IslandMirrorTab::startIfPossible() {
    // Asks only when the camera reports its preview as stopped, so a preview that is already
    // running is not started over under this tab's ID.
    if (m_camera && m_camera->canStartPreview() && m_camera->isPreviewStopped())
        (void)m_camera->startPreview(m_viewID);
}

// The content follows the camera even while the tab is hidden, but choosing a device and starting
// wait until it is visible. Both react to a change and not to the present value: a preview stopped
// while starting stays possible is therefore not started again by the next signal.
void IslandMirrorTab::cameraChanged() {
    rebuild();
    if (!m_camera || !m_visible)
        return;
    const QStringList ids = m_camera->cameraIDs();
    if (ids != m_deviceIDs) {
        // Stored before acting, so that a `stateChanged` sent from within the selection does not
        // find the same difference again. `m_couldStart` below follows the same order.
        m_deviceIDs = ids;
        selectFirstIfNone();
    }
    const bool couldStart = m_camera->canStartPreview();
    if (couldStart != m_couldStart) {
        m_couldStart = couldStart;
        startIfPossible();
    }
}

void IslandMirrorTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // `m_visible` pairs the calls: a second show event without a hide in between does not add the
    // view twice.
    if (!m_camera || m_visible)
        return;
    m_visible = true;
    m_camera->addView(m_viewID);
    // The values seen now are the ones later changes are told against.
    m_deviceIDs = m_camera->cameraIDs();
    m_couldStart = m_camera->canStartPreview();
    // The camera is asked to look for devices only when it knows of none. If they turn up later,
    // `cameraChanged` sees the list differ from the one stored above and selects the first.
    if (m_camera->cameraIDs().isEmpty())
        (void)m_camera->refresh(false);
    // Selection comes before the start, so the preview has a device to open.
    selectFirstIfNone();
    startIfPossible();
}

void IslandMirrorTab::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!m_camera || !m_visible)
        return;
    m_visible = false;
    m_camera->removeView(m_viewID);
    m_camera->viewClosed(m_viewID);
}

} // namespace talvorn
