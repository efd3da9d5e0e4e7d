/*
 * Shows the camera's state and passes the user's actions on to the CameraController. The widgets
 * are mostly built once in the constructor; buttons call the controller, its stateChanged signal
 * runs refresh(), and refresh() sets what is visible, enabled and written from the controller's
 * answers. New frames arrive through frameChanged(), which updates the picture, measures the light
 * at a slower pace and then runs refresh() too. Camera rows, effect chips and the section list are
 * rebuilt only when they differ from what is shown. Saving a photo takes two steps: saveAsPNG()
 * hands over the folder, and a later refresh() starts the export.
 */
#include "TALVORN/devices/devicepages/CameraPage.h"

#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/devicepages/CameraActionCard.h"
#include "TALVORN/devices/devicepages/CameraPicture.h"
#include "TALVORN/devices/devicepages/CameraViewLifetime.h"
#include "TALVORN/devices/devicepages/DevicePageColors.h"
#include "TALVORN/devices/devicepages/DevicePageLayout.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V2Orb.h"
#include "TALVORN/kit/V2PickRow.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/kit/V3Section.h"
#include "platform/appearance/Appearance.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using namespace std::chrono_literals;
using DevicePageColors::accentFill;
using DevicePageColors::accentMark;
using DevicePageLayout::column;

// The least time between two light measurements; frames that arrive sooner keep the level in
// m_light.
constexpr auto lightPace = 1s;

// The layout comes back without a parent, so the caller must give it to a widget or add it to
// another layout, which then owns it.
QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A status chip: the symbol and the text in 12-point semibold in its colour, on a capsule of that
// colour at 12 % opacity.
class StatusChip final : public QWidget {
public:
    explicit StatusChip(const QString& name) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 5, 10, 5);
        row->setSpacing(6);
        m_symbol = new QLabel;
        m_text = new KitText({}, KitFont::make(12, QFont::DemiBold), KitSystemColors::green());
        m_text->setObjectName(name);
        row->addWidget(m_symbol);
        row->addWidget(m_text);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    // Fills the chip but does not make it visible: this name hides QWidget::show(), and callers
    // use setVisible() for that. The symbol becomes a pixmap in the resolved colour and for the
    // screen's pixel ratio, so the chip must be filled before it has anything to show.
    void show(const QString& symbol, const QString& text, const AdaptiveColor& color) {
        m_color = color;
        m_text->setText(text);
        m_text->setColor(color);
        const QColor resolved = color.resolve(KitEnvironment::appearance(this));
        m_symbol->setPixmap(KitSymbols::pixmap(symbol, 13, resolved, devicePixelRatioF()));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_color.resolve(KitEnvironment::appearance(this));
        // The opacity goes on the resolved copy, so m_color itself stays opaque for the next
        // paint.
        fill.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // A radius of half the height gives fully round ends: a chip 26 pixels high gets a radius
        // of 13.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    QLabel* m_symbol;
    KitText* m_text;
    AdaptiveColor m_color = KitSystemColors::green();
};

// The kind decides the symbol of a camera's row and the first words of its subtitle.
enum class CameraKind { builtIn, iPhone, external };

// By the lower-cased name and model: a phone used as a webcam, the computer's own camera, else a
// connected one. Linux names a laptop's own camera "Integrated Camera".
CameraKind kindOf(const QString& name, const QString& model) {
    // The phone test comes first and is the one test that also looks at the model. A name such as
    // "iPhone on MacBook" therefore counts as a phone, although "macbook" is in the list below.
    const QString lowerName = name.toLower();
    if (lowerName.contains(QLatin1StringView("iphone")) || model.toLower().contains(QLatin1StringView("iphone")))
        return CameraKind::iPhone;
    // The words must be lower case, because they are searched in the lowered name: "Integrated
    // Camera" becomes "integrated camera" and matches "integrated". A word matches anywhere in the
    // name.
    for (const char* word : {"facetime", "macbook", "built-in", "imac", "studio display", "integrated"})
        if (lowerName.contains(QLatin1StringView(word)))
            return CameraKind::builtIn;
    // Whatever matches no word ends here, an empty name included.
    return CameraKind::external;
}

QString kindSymbol(CameraKind kind) {
    // There is no default case, so a compiler that warns about unhandled enum values can point
    // here when a kind is added. The external kind leaves the switch for the common return below.
    switch (kind) {
    case CameraKind::builtIn:
        return QStringLiteral("web.camera.fill");
    case CameraKind::iPhone:
        return QStringLiteral("iphone");
    case CameraKind::external:
        break;
    }
    return QStringLiteral("video.fill");
}

V2Orb* orb(const QString& symbol, bool on, const AdaptiveColor& tint) {
    return new V2Orb(symbol, on, tint);
}

} // namespace

// Creates the widgets, connects them and leaves the first visible state to the refresh() at the
// end. m_camera is taken from m_deps because the parameter has been moved from by then; this needs
// m_deps to be declared before m_camera in the class, as members are initialised in declaration
// order.
CameraPage::CameraPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_deps(std::move(dependencies)), m_camera(m_deps.camera) {
    setObjectName(QStringLiteral("cameraPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = column(V3Page::columnSpacing);
    // The cast relies on column() installing a QVBoxLayout; static_cast does not check it. The
    // same holds for the other columns cast below.
    auto* body = static_cast<QVBoxLayout*>(content->layout());

    // Shared by two heroes here. refresh() writes the same sentence again when access is missing
    // but not denied, so a change of wording belongs in both places.
    const QString promise = QStringLiteral("Nothing is recorded; the preview stays on this computer.");
    m_offHero = new V2Hero(QStringLiteral("Camera is unavailable"),
                           m_deps.safeMode ? QStringLiteral("It's off while TALVORN runs in Safe Mode.")
                                           : QStringLiteral("Turn Camera Preview on to use the camera here."),
                           orb(QStringLiteral("video.slash"), false, KitSystemColors::accent()), {});
    m_offHero->setObjectName(QStringLiteral("cameraOff"));
    m_checkingHero = new V2Hero(QStringLiteral("Checking the camera…"), promise,
                                orb(QStringLiteral("video"), false, KitSystemColors::accent()), {});
    m_checkingHero->setObjectName(QStringLiteral("cameraChecking"));
    m_allow = new V2Button(QStringLiteral("Allow Camera"), std::nullopt, V2Button::Role::primary, accentFill);
    m_allow->setObjectName(QStringLiteral("allowCamera"));
    // This is the one call on the page that passes true; both Refresh buttons and showEvent() pass
    // false.
    connect(m_allow, &QAbstractButton::clicked, this, [this] { m_camera.refresh(true); });
    m_accessHero = new V2Hero(QStringLiteral("Let TALVORN use the camera"), promise,
                              orb(QStringLiteral("video"), false, KitSystemColors::accent()), {m_allow});
    m_accessHero->setObjectName(QStringLiteral("cameraAccess"));
    body->addWidget(m_offHero);
    body->addWidget(m_checkingHero);
    body->addWidget(m_accessHero);

    // Preview.
    QWidget* preview = column(12);
    // The picture, the starting hero and the stopped hero share one place in the section;
    // refresh() shows exactly one of them.
    m_picture = new CameraPicture(24, 120, 460, QStringLiteral("Live camera preview"));
    m_picture->setObjectName(QStringLiteral("livePreview"));
    m_startingHero = new V2Hero(QStringLiteral("Starting the camera…"), QString(),
                                orb(QStringLiteral("video"), true, accentMark), {});
    m_startingHero->setObjectName(QStringLiteral("previewStarting"));
    // With no camera listed the Cameras section (and its Refresh) is gone: the hero offers the check.
    m_listAgain = new V2Button(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), V2Button::Role::normal,
                               KitSystemColors::accent());
    m_listAgain->setObjectName(QStringLiteral("refreshNoCamera"));
    connect(m_listAgain, &QAbstractButton::clicked, this, [this] { m_camera.refresh(false); });
    m_stoppedHero = new V2Hero(QStringLiteral("The camera is off"), QString(),
                               orb(QStringLiteral("video.slash"), false, accentMark), {m_listAgain});
    m_stoppedHero->setObjectName(QStringLiteral("previewStopped"));
    preview->layout()->addWidget(m_picture);
    preview->layout()->addWidget(m_startingHero);
    preview->layout()->addWidget(m_stoppedHero);
    QHBoxLayout* chips = row(8);
    m_lightChip = new StatusChip(QStringLiteral("lightChip"));
    m_busyChip = new StatusChip(QStringLiteral("busyChip"));
    // This chip's content does not change, so it is set once and refreshChips() merely shows or
    // hides it. The light chip is filled again from each measured level.
    static_cast<StatusChip*>(m_busyChip)->show(QStringLiteral("video.badge.ellipsis"), QStringLiteral("Another app is using this camera"),
                                               KitSystemColors::orange());
    // Starts empty; refreshChips() fills it with one chip for each effect it knows that is on.
    m_effectChips = new QWidget;
    auto* effects = row(8);
    m_effectChips->setLayout(effects);
    chips->addWidget(m_lightChip);
    chips->addWidget(m_busyChip);
    chips->addWidget(m_effectChips);
    chips->addStretch();
    static_cast<QVBoxLayout*>(preview->layout())->addLayout(chips);
    QHBoxLayout* controls = row(8);
    m_start = new V2Button(QStringLiteral("Start Preview"), QStringLiteral("video.fill"), V2Button::Role::primary, accentFill);
    m_start->setObjectName(QStringLiteral("startPreview"));
    // The preview is started under the same view ID that showEvent() adds and hideEvent() removes,
    // so the controller can tie it to this page.
    connect(m_start, &QAbstractButton::clicked, this, [this] { m_camera.startPreview(m_viewID); });
    m_takePhoto = new V2Button(QStringLiteral("Take Photo"), QStringLiteral("camera.fill"), V2Button::Role::primary, accentFill);
    m_takePhoto->setObjectName(QStringLiteral("takePhoto"));
    connect(m_takePhoto, &QAbstractButton::clicked, this, [this] { m_camera.takeSnapshot(); });
    m_stop = new V2Button(QStringLiteral("Stop"), QStringLiteral("stop.fill"), V2Button::Role::destructive, KitSystemColors::accent());
    m_stop->setObjectName(QStringLiteral("stopPreview"));
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_camera.stop(QStringLiteral("Camera stopped."), false); });
    m_mirror = new KitSwitch;
    m_mirror->setObjectName(QStringLiteral("mirror"));
    m_mirror->setAccessibleName(QStringLiteral("Mirror"));
    m_mirror->setToolTip(QStringLiteral("See yourself as in a mirror, the way video calls show you to yourself"));
    connect(m_mirror, &QAbstractButton::toggled, this, [this](bool on) { m_camera.setMirrored(on); });
    controls->addWidget(m_start);
    controls->addWidget(m_takePhoto);
    controls->addWidget(m_stop);
    controls->addStretch();
    controls->addWidget(new KitText(QStringLiteral("Mirror"), KitFont::make(13, QFont::Normal), KitSystemColors::label()), 0,
                        Qt::AlignVCenter);
    controls->addWidget(m_mirror, 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout*>(preview->layout())->addLayout(controls);
    // The button exists only when a callback to open the window was given; refresh() tests the
    // pointer before using it.
    if (m_deps.openPreviewWindow) {
        // The module's own preview section in a window of its own: another view of the same preview,
        // which a window left open on another screen keeps showing while this page is left.
        m_openWindow = new KitBorderedButton(QStringLiteral("Open in Window"), KitBorderedButton::Size::small);
        m_openWindow->setObjectName(QStringLiteral("openPreviewWindow"));
        connect(m_openWindow, &QAbstractButton::clicked, this, [this] { m_deps.openPreviewWindow(); });
    }
    m_previewSection = new V3Section(QStringLiteral("preview"), QStringLiteral("Preview"), preview, m_openWindow);
    body->addWidget(m_previewSection);

    // Cameras.
    QWidget* cameras = column(8);
    // The grid stays empty here. refreshCameras() adds the rows and relies on nothing else being
    // put into this layout.
    m_cameraGrid = new QWidget;
    m_cameraGrid->setLayout(new EqualGrid(240, 12, 6));
    cameras->layout()->addWidget(m_cameraGrid);
    m_switchNote = new KitText(QStringLiteral("Stop the preview to switch cameras."), KitFont::make(11, QFont::Normal),
                               KitSystemColors::secondaryLabel());
    cameras->layout()->addWidget(m_switchNote);
    m_refresh = new KitBorderedButton(QStringLiteral("Refresh"), KitBorderedButton::Size::small);
    m_refresh->setObjectName(QStringLiteral("refreshCameras"));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_camera.refresh(false); });
    m_camerasSection = new V3Section(QStringLiteral("cameras"), QStringLiteral("Cameras"), cameras, m_refresh);
    body->addWidget(m_camerasSection);

    // Photo.
    auto* photo = new QWidget;
    QHBoxLayout* photoRow = row(16);
    photo->setLayout(photoRow);
    m_thumbnail = new CameraPicture(14, 120, 200, QStringLiteral("Camera photo"));
    m_thumbnail->setObjectName(QStringLiteral("photo"));
    m_thumbnail->setMaximumWidth(280);
    photoRow->addWidget(m_thumbnail, 0, Qt::AlignTop);
    QWidget* photoActions = column(8);
    m_save = new V2Button(QStringLiteral("Save as PNG…"), QStringLiteral("square.and.arrow.down"), V2Button::Role::primary, accentFill);
    m_save->setObjectName(QStringLiteral("savePhoto"));
    connect(m_save, &QAbstractButton::clicked, this, &CameraPage::saveAsPNG);
    m_discard = new V2Button(QStringLiteral("Discard"), QStringLiteral("trash"), V2Button::Role::normal, KitSystemColors::accent());
    m_discard->setObjectName(QStringLiteral("discardPhoto"));
    connect(m_discard, &QAbstractButton::clicked, this, [this] { m_camera.clearSnapshot(); });
    m_show = new KitLinkButton(QString());
    m_show->setObjectName(QStringLiteral("showPhoto"));
    // Both conditions are tested again at the click, because the output is read from the
    // controller at that moment and not kept from when the link was drawn.
    connect(m_show, &QAbstractButton::clicked, this, [this] {
        if (m_deps.reveal && m_camera.output())
            m_deps.reveal(m_camera.output()->url.toLocalFile());
    });
    photoActions->layout()->addWidget(m_save);
    photoActions->layout()->addWidget(m_discard);
    photoActions->layout()->addWidget(m_show);
    static_cast<QVBoxLayout*>(photoActions->layout())->addStretch();
    photoRow->addWidget(photoActions, 1, Qt::AlignTop);
    m_photoSection = new V3Section(QStringLiteral("photo"), QStringLiteral("Photo"), photo);
    body->addWidget(m_photoSection);

    // More with the camera: the camera bubble and a recording with it. Linux has no system video
    // effects, so the card that opens them is not offered.
    const Dependencies::Capture& capture = m_deps.capture;
    // The section exists if at least one of the two actions was given, and each card only with its
    // own action. Later code tests m_moreSection and m_bubbleCard instead of the callbacks, so the
    // click handlers can call theirs without a check.
    if (capture.toggleBubble || capture.recordScreenWithYou) {
        auto* cards = new QWidget;
        cards->setLayout(new EqualGrid(210, 12, 3));
        if (capture.toggleBubble) {
            m_bubbleCard = new CameraActionCard(QStringLiteral("person.crop.circle.fill"), QStringLiteral("Camera Bubble"),
                                                QStringLiteral("You in a small circle on the screen. Drag it anywhere, for presentations and tutorials."),
                                                false);
            m_bubbleCard->setObjectName(QStringLiteral("cameraBubbleCard"));
            connect(m_bubbleCard, &QAbstractButton::clicked, this, [this] { m_deps.capture.toggleBubble(); });
            cards->layout()->addWidget(m_bubbleCard);
        }
        if (capture.recordScreenWithYou) {
            m_recordCard = new CameraActionCard(QStringLiteral("record.circle"), QStringLiteral("Record Screen with You"),
                                                QStringLiteral("A screen recording with the camera bubble in it, from the Capture bar."),
                                                false);
            m_recordCard->setObjectName(QStringLiteral("recordWithYouCard"));
            connect(m_recordCard, &QAbstractButton::clicked, this, [this] { m_deps.capture.recordScreenWithYou(); });
            cards->layout()->addWidget(m_recordCard);
        }
        m_moreSection = new V3Section(QStringLiteral("more"), QStringLiteral("More with the camera"), cards);
        body->addWidget(m_moreSection);
        // Each call of the callback runs refresh(), where refreshCards() asks for the bubble's
        // state again. It must not be called from within watchBubble() itself, since refresh()
        // uses m_message and m_page, which are created further down.
        if (capture.watchBubble)
            capture.watchBubble(this, [this] { refresh(); });
    }

    m_message = new KitText({}, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
    m_message->setObjectName(QStringLiteral("cameraMessage"));
    body->addWidget(m_message);
    body->addStretch();

    V3Page::Inputs inputs;
    inputs.destination = {QStringLiteral("camera"), QStringLiteral("Camera"), QStringLiteral("video"), std::nullopt};
    // The page starts with the preview entry alone; refreshSections() adds the others once there
    // is something to list.
    inputs.sections = {{QStringLiteral("preview"), QStringLiteral("Preview"), QStringLiteral("video"), true}};
    inputs.openSheet = [](const V3SectionItem&) {};
    inputs.content = content;
    m_page = new V3Page(std::move(inputs), m_deps.defaults, this);
    layout->addWidget(m_page);

    // The guard gets the page's own view ID and the page as its parent, so it acts for the same
    // view as showEvent() and hideEvent().
    new CameraViewLifetime(m_camera, m_viewID, this);
    // The signals are connected last, since both slots end up in refresh(), which touches nearly
    // every widget built above.
    connect(&m_camera, &CameraController::stateChanged, this, &CameraPage::refresh);
    connect(&m_camera, &CameraController::frameChanged, this, &CameraPage::frameChanged);
    refresh();
}

// Takes the view ID out of the controller even if the page is destroyed while visible: once this
// destructor is done, QWidget's own can no longer reach this class's hideEvent().
CameraPage::~CameraPage() {
    m_camera.removeView(m_viewID);
}

void CameraPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_camera.addView(m_viewID);
    // Each visit reads the cameras again (refused while a preview runs), so one plugged in meanwhile shows.
    m_camera.refresh(false);
    // Redraws at once, so the page is current even when the controller refuses the read above and
    // nothing changes.
    refresh();
}

void CameraPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising hides the page too; the lifetime guard has already told the controller then.
    m_camera.removeView(m_viewID);
    m_camera.viewClosed(m_viewID);
}

// Returns the mean brightness from 0 (black) to 1 (white), or nothing for an image that is null or
// can't be converted. A white picture gives 1, one that is half white and half black about 0.5.
std::optional<double> CameraPage::measureLight(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    // The format fixes the byte order as red, green, blue, alpha on every platform, which the
    // offsets below depend on. Scaling to 8 by 8 with the fast mode picks single pixels instead of
    // averaging, so the result is a sample of 64 points; the distorted proportions don't matter
    // for a mean.
    const QImage reduced = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                               .scaled(8, 8, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The loops below read 8 lines of 8 pixels without further checks, so a failed conversion or
    // scaling has to stop here.
    if (reduced.isNull() || reduced.size() != QSize(8, 8))
        return std::nullopt;
    // The weights add up to 1, so a grey pixel keeps its value, while colours count by how bright
    // they look: full green gives 0.7152 of the range and full blue 0.0722.
    double sum = 0;
    for (int y = 0; y < 8; ++y) {
        const uchar* line = reduced.constScanLine(y);
        for (int x = 0; x < 8; ++x)
            sum += 0.2126 * line[x * 4] + 0.7152 * line[x * 4 + 1] + 0.0722 * line[x * 4 + 2];
    }
    // 64 is the number of pixels and 255 the largest value of one. If each pixel is grey at 51,
    // the sum is 3264, the mean 51 and the result 0.2.
    return sum / 64.0 / 255.0;
}

// Both comparisons are strict, so a level exactly on a limit still counts as good. refreshChips()
// picks symbol and colour with the same comparisons; they must change together, or the chip's text
// and look would disagree.
QString CameraPage::lightText(double level) {
    if (level < darkLimit)
        return QStringLiteral("Too dark. Add light in front of you");
    if (level > brightLimit)
        return QStringLiteral("Very bright. The picture may wash out");
    return QStringLiteral("Good light");
}

// Joins the kind of camera with at most one state, for example "This computer's camera · Live" for
// an "Integrated Camera" that is previewing.
QString CameraPage::deviceDetail(const QString& name, const QString& model, bool live, bool inUseElsewhere) {
    QString detail;
    switch (kindOf(name, model)) {
    case CameraKind::builtIn:
        detail = QStringLiteral("This computer's camera");
        break;
    case CameraKind::iPhone:
        detail = QStringLiteral("iPhone's back camera, used as a webcam");
        break;
    case CameraKind::external:
        detail = QStringLiteral("Connected camera");
        break;
    }
    // Live is tested first, so a camera for which both flags are true reads as live and not as
    // used by another app.
    if (live)
        detail += QStringLiteral(" · Live");
    else if (inUseElsewhere)
        detail += QStringLiteral(" · In use by another app");
    return detail;
}

// Without a frame a null image goes to the picture, so it doesn't keep the last one; refresh()
// then hides it as well. m_light is left alone in that case.
void CameraPage::frameChanged() {
    const std::optional<CameraFrame>& frame = m_camera.frame();
    static_cast<CameraPicture*>(m_picture)->setPicture(frame ? frame->image : QImage(), m_camera.mirrored());
    if (frame && m_deps.now) {
        const std::chrono::nanoseconds now = m_deps.now();
        // The first frame is measured at once, since no time is noted yet. After a measurement at
        // 10.0 s, a frame at 10.5 s is skipped and one at 11.0 s is measured again.
        if (!m_lightCheckedAt || now - *m_lightCheckedAt >= lightPace) {
            // The time is noted before the result is known, so an image that can't be measured
            // also waits a full interval before the next try.
            m_lightCheckedAt = now;
            m_light = measureLight(frame->image);
        }
    }
    // This makes refresh() run for every frame, which is why the parts that rebuild widgets
    // compare their lists first.
    refresh();
}

// Brings the page in line with the controller, whatever was shown before, so it may be called at
// any time after construction and as often as needed. Apart from the widgets, it acts on the
// controller in one place: the pending export at the end.
void CameraPage::refresh() {
    using Phase = CameraController::Phase;
    const bool on = m_camera.isEnabled();
    const CameraAccess access = m_camera.permission();
    // Access counts only while the feature is on, so everything that depends on this value
    // disappears when it is turned off.
    const bool granted = on && access == CameraAccess::granted;
    const Phase phase = m_camera.phase();
    m_offHero->setVisible(!on);
    m_checkingHero->setVisible(on && access == CameraAccess::unchecked);
    // Together with the lines around it this leaves exactly one of four views: the off hero when
    // the feature is off, the checking hero while access is unchecked, the preview when it is
    // granted, and the access hero for any other answer.
    const bool asking = on && access != CameraAccess::unchecked && access != CameraAccess::granted;
    m_accessHero->setVisible(asking);
    if (asking) {
        // Linux asks no one: a login that may not open the camera nodes is let in by the system's
        // group or access rules, so there is no settings pane to open.
        m_accessHero->setTexts(QStringLiteral("Let TALVORN use the camera"),
                               access == CameraAccess::denied
                                   ? QStringLiteral("Your login may not open the camera. Add yourself to the \"video\" group, then sign in again.")
                                   : QStringLiteral("Nothing is recorded; the preview stays on this computer."));
        // With access denied the text tells the user what to do outside the program, so the button
        // goes. With access restricted it stays visible but disabled, and during a running check
        // it is disabled as well.
        m_allow->setVisible(access != CameraAccess::denied);
        m_allow->setEnabled(!m_camera.isChecking() && access != CameraAccess::restricted);
    }

    m_previewSection->setVisible(granted);
    // A frame outranks the phase: as long as the controller holds one, the picture stays, even
    // while the preview is stopping. Without a frame the phase chooses between the two heroes.
    const bool hasFrame = m_camera.frame().has_value();
    m_picture->setVisible(hasFrame);
    m_startingHero->setVisible(!hasFrame && phase == Phase::starting);
    m_stoppedHero->setVisible(!hasFrame && phase != Phase::starting);
    const std::optional<CameraDevice> selected = m_camera.selectedDevice();
    const bool noCamera = m_camera.devices().empty();
    // A selected camera wins over an empty list, and the request to pick one is left for when
    // cameras exist but none is selected. Both heroes get the text, although at most one is
    // visible.
    const QString subtitle = selected   ? QStringLiteral("%1 is ready. Check how you look before a call.").arg(selected->name)
                             : noCamera ? QStringLiteral("No available cameras were reported. Connect a camera and refresh.")
                                        : QStringLiteral("Pick a camera below.");
    m_startingHero->setTexts(QStringLiteral("Starting the camera…"), subtitle);
    m_stoppedHero->setTexts(QStringLiteral("The camera is off"), subtitle);
    refreshChips();
    m_listAgain->setVisible(noCamera);
    m_listAgain->setEnabled(phase == Phase::idle && !m_camera.isChecking());
    // Start gives way to Take Photo and Stop as soon as the phase leaves idle, so the two groups
    // are not shown together.
    m_start->setVisible(phase == Phase::idle);
    m_start->setEnabled(m_camera.canStartPreview());
    m_takePhoto->setVisible(phase != Phase::idle);
    m_takePhoto->setEnabled(m_camera.canTakeSnapshot());
    m_stop->setVisible(phase != Phase::idle);
    // While stopping, the button stays in place but can't be pressed a second time.
    m_stop->setEnabled(phase != Phase::stopping);
    // Not blocked: the switch slides on its own toggled signal, and setting the value it already has
    // changes nothing in the controller.
    m_mirror->setChecked(m_camera.mirrored());

    refreshCameras();
    m_camerasSection->setVisible(granted && !m_camera.devices().empty());
    m_refresh->setEnabled(phase == Phase::idle);
    // The note explains why the rows are disabled: refreshCameras() enables them under the same
    // condition, the idle phase.
    m_switchNote->setVisible(phase != Phase::idle);

    refreshPhoto();
    m_photoSection->setVisible(granted && m_camera.snapshot().has_value());

    const std::optional<QString>& message = m_camera.message();
    // A message by itself is not enough: it appears after a failure or when there is an output to
    // report. Other messages of the controller stay hidden here.
    const bool showMessage = message && (m_camera.failed() || m_camera.output());
    m_message->setVisible(showMessage);
    if (showMessage) {
        m_message->setText(*message);
        m_message->setColor(m_camera.failed() ? KitSystemColors::orange() : KitSystemColors::secondaryLabel());
    }
    if (m_openWindow)
        m_openWindow->setVisible(granted);
    refreshCards();
    refreshSections();

    // Second half of saveAsPNG(): the folder was accepted, and the export starts with the first
    // refresh() that finds the controller no longer saving. The flag is cleared before the call,
    // because the export may change the controller's state and so lead back into refresh(), which
    // would otherwise export again.
    if (m_exportAfterFolder && !m_camera.isSaving()) {
        m_exportAfterFolder = false;
        m_camera.exportSnapshot();
    }
}

void CameraPage::refreshChips() {
    using Phase = CameraController::Phase;
    const Phase phase = m_camera.phase();
    // m_light outlives the preview it was measured in, so the phase decides whether it may be
    // shown.
    const bool showLight = phase == Phase::previewing && m_light.has_value();
    m_lightChip->setVisible(showLight);
    if (showLight) {
        const bool off = *m_light < darkLimit || *m_light > brightLimit;
        const QString symbol = *m_light < darkLimit   ? QStringLiteral("sun.min")
                               : *m_light > brightLimit ? QStringLiteral("sun.max.trianglebadge.exclamationmark")
                                                        : QStringLiteral("sun.max.fill");
        static_cast<StatusChip*>(m_lightChip)
            ->show(symbol, lightText(*m_light), off ? KitSystemColors::orange() : KitSystemColors::green());
    }
    const std::optional<CameraDevice> selected = m_camera.selectedDevice();
    // The order of the conditions matters: the selection is tested before its ID is read. Outside
    // the idle phase the chip is hidden, whatever the controller reports about other apps.
    m_busyChip->setVisible(phase == Phase::idle && selected && m_camera.inUseElsewhere(selected->id));

    // The effect chips are made anew only when the effects that are on changed; a title is its chip.
    const QStringList& effects = m_camera.activity().videoEffects;
    // Chips are destroyed and created here, so this must not happen on each frame; the remembered
    // list keeps it to real changes, a changed order included.
    if (effects != m_shownEffects) {
        m_shownEffects = effects;
        QLayout* layout = m_effectChips->layout();
        emptyLayout(layout);
        // The table sets the order of the chips and their symbols. Titles are compared exactly,
        // case included, and an effect that isn't listed here gets no chip.
        static const std::pair<const char*, const char*> symbols[] = {
            {"Center Stage", "person.crop.rectangle"}, {"Portrait", "person.crop.circle"}, {"Studio Light", "lightbulb"}};
        for (const auto& [title, symbol] : symbols) {
            if (!effects.contains(QLatin1StringView(title)))
                continue;
            auto* chip = new StatusChip(QStringLiteral("effect:") + QLatin1StringView(title));
            chip->show(QString::fromLatin1(symbol), QString::fromLatin1(title), accentMark);
            layout->addWidget(chip);
        }
    }
    m_effectChips->setVisible(!m_shownEffects.isEmpty());
}

void CameraPage::refreshCards() {
    // This section depends on the feature being on, not on camera access, so its cards can be
    // visible while the access hero is.
    if (m_moreSection)
        m_moreSection->setVisible(m_camera.isEnabled());
    if (m_bubbleCard) {
        // Without a bubbleShown callback the bubble counts as hidden. The click handler is the
        // same in both states; just the symbol, the title and the active look change.
        const bool shown = m_deps.capture.bubbleShown && m_deps.capture.bubbleShown();
        m_bubbleCard->setContent(shown ? QStringLiteral("person.crop.circle.badge.xmark") : QStringLiteral("person.crop.circle.fill"),
                                 shown ? QStringLiteral("Hide Camera Bubble") : QStringLiteral("Camera Bubble"), shown);
    }
}

void CameraPage::refreshCameras() {
    const std::vector<CameraDevice>& devices = m_camera.devices();
    const bool idle = m_camera.phase() == CameraController::Phase::idle;
    const bool previewing = m_camera.phase() == CameraController::Phase::previewing;
    // The IDs stand for the list: a camera added, removed or moved to another place makes the
    // lists differ.
    QStringList ids;
    for (const CameraDevice& device : devices)
        ids.append(device.id);
    // The rows are rebuilt only when the list itself changed; selection and details change in place.
    if (ids != m_shownCameras) {
        m_shownCameras = ids;
        QLayout* grid = m_cameraGrid->layout();
        emptyLayout(grid);
        for (const CameraDevice& device : devices) {
            auto* pick = new V2PickRow(device.name, kindSymbol(kindOf(device.name, device.model)), QString(), false, accentFill);
            pick->setObjectName(QStringLiteral("camera:") + device.id);
            // The ID is copied for the handler, because the device belongs to the controller's
            // list, which may have changed by the time of the click.
            const QString id = device.id;
            connect(pick, &QAbstractButton::clicked, this, [this, id] {
                // The phase is checked again at the click. refresh() follows even when the choice
                // isn't passed on, so the rows go back to showing the controller's selection.
                if (m_camera.phase() == CameraController::Phase::idle)
                    m_camera.setSelectedID(id);
                refresh();
            });
            grid->addWidget(pick);
        }
    }
    QLayout* grid = m_cameraGrid->layout();
    // Row i belongs to device i, since the rows were added in the order of the list. The cast
    // holds because this grid contains nothing but pick rows.
    for (int i = 0; i < grid->count() && size_t(i) < devices.size(); ++i) {
        auto* pick = static_cast<V2PickRow*>(grid->itemAt(i)->widget());
        const CameraDevice& device = devices[size_t(i)];
        const bool selected = m_camera.selectedID() == device.id;
        pick->setSelected(selected);
        pick->setEnabled(idle);
        // Live needs both the selection and the previewing phase, so a camera that is still
        // starting is not called live yet.
        pick->subtitleView()->setText(deviceDetail(device.name, device.model, selected && previewing,
                                                   m_camera.inUseElsewhere(device.id)));
    }
}

void CameraPage::refreshPhoto() {
    const std::optional<ScreenshotImage>& snapshot = m_camera.snapshot();
    QImage picture;
    // With no snapshot, or with data that isn't readable as PNG, the image stays null, which
    // clears the thumbnail and hides it.
    if (snapshot)
        picture.loadFromData(snapshot->png, "PNG");
    static_cast<CameraPicture*>(m_thumbnail)->setPicture(picture, false);
    m_thumbnail->setVisible(!picture.isNull());
    // Both buttons are blocked while the controller is saving, so the photo can't be discarded or
    // saved a second time from here in the meantime.
    m_save->setEnabled(!m_camera.isSaving());
    m_discard->setEnabled(!m_camera.isSaving());
    const std::optional<ArchiveOutput>& output = m_camera.output();
    m_show->setVisible(output.has_value() && bool(m_deps.reveal));
    // The link shows the file name without its folder: an output at /home/user/Pictures/photo.png
    // reads as “photo.png”.
    if (output)
        m_show->setText(QStringLiteral("Show “%1” in the File Manager").arg(QFileInfo(output->url.toLocalFile()).fileName()));
}

// Builds the list of sections from scratch and hands it to the page only if it changed. The
// preview entry is there in every state.
void CameraPage::refreshSections() {
    QList<V3SectionItem> sections{{QStringLiteral("preview"), QStringLiteral("Preview"), QStringLiteral("video"), true}};
    if (!m_camera.devices().empty())
        sections.append({QStringLiteral("cameras"), QStringLiteral("Cameras"), QStringLiteral("web.camera"), true});
    // Listed before Photo, although the page shows Photo above it.
    if (m_moreSection)
        sections.append({QStringLiteral("more"), QStringLiteral("More with the camera"), QStringLiteral("sparkles"), true});
    if (m_camera.snapshot())
        sections.append({QStringLiteral("photo"), QStringLiteral("Photo"), QStringLiteral("photo"), true});
    const auto ids = [](const QList<V3SectionItem>& items) {
        QStringList listed;
        for (const V3SectionItem& item : items)
            listed.append(item.id);
        return listed;
    };
    // Comparing the IDs is enough, because the title and symbol that go with each ID are constant
    // in this method.
    if (ids(sections) != ids(m_page->sections()))
        m_page->setSections(sections);
}

// Asks for a folder and passes it to the controller. The dialog runs its own event loop, so the
// camera's state may have changed by the time it returns; the controller's answer to
// chooseDestination() decides how to go on.
void CameraPage::saveAsPNG() {
    const QString folder = m_deps.chooseFolder
                               ? m_deps.chooseFolder()
                               : QFileDialog::getExistingDirectory(this, QStringLiteral("Choose where to save the photo."),
                                                                   QString(), QFileDialog::ShowDirsOnly);
    // An empty path means that the dialog was cancelled, and nothing changes.
    if (folder.isEmpty())
        return;
    // The photo is written once the folder was checked; a refused check still asks the controller,
    // which refuses in the same states and writes nothing.
    if (m_camera.chooseDestination(folder))
        m_exportAfterFolder = true;
    else
        m_camera.exportSnapshot();
}

} // namespace talvorn
