/*
 * Offers three features side by side, each as a column with an animated scene, a text and a
 * switch. A click on a switch writes to the dependencies and then calls refresh, which reads the
 * actual state back and sets every switch, hint and prompt from it, so the widgets hold no state
 * of their own that could drift. AccessTrust reports whether windows may be moved; it is watched
 * only while the slide is shown, and its changes also end in refresh. The helpers above the
 * constructor build the columns and paint a cached, blurred shadow behind each scene.
 */
#include "TALVORN/maintenance/onboarding/EssentialsSlide.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/maintenance/onboarding/AccessTrust.h"
#include "TALVORN/maintenance/onboarding/ClipboardScene.h"
#include "TALVORN/maintenance/onboarding/NotchScene.h"
#include "TALVORN/maintenance/onboarding/OnboardingLook.h"
#include "TALVORN/maintenance/onboarding/ScenePalette.h"
#include "TALVORN/maintenance/onboarding/SceneThumb.h"
#include "TALVORN/maintenance/onboarding/WindowsScene.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace talvorn {

namespace {

const QColor teal(18, 181, 165);
// Dragging to an edge is offered only while the Windows page's snapping is on; the keys always work.
const QString snappingText =
    QStringLiteral("Drag a window to an edge of the screen, or press Ctrl+Alt+Super+← for the left half.");
const QString keysText = QStringLiteral("Press Ctrl+Alt+Super+← to put a window on the left half of the screen.");
const QSizeF sceneSize(240, 150);

// These are logical units: blurredShadow multiplies them by the pixel ratio, while paintEvent uses
// them unscaled to place the image.
constexpr int shadowBlur = 16;
constexpr int shadowDrop = 8;
constexpr qreal sceneCorner = 18;

// A soft shadow of a rounded card, blurred once: three box blurs, close to a Gaussian of the same reach.
QImage blurredShadow(QSize card, qreal corner, const QColor& tint, qreal ratio) {
    // From here on sizes are in device pixels. The image gets a margin of one reach on each side
    // so the blur has room to fade: a 240 by 150 card at ratio 2 has a reach of 32 and an image of
    // 544 by 364.
    const int reach = qRound(shadowBlur * ratio);
    const QSize size = card * ratio + QSize(2 * reach, 2 * reach);
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The painter lives in a block of its own so that it has finished with the mask before the
        // passes below change its bytes directly.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPath(KitShapes::continuousRoundedRect(QRectF(QPointF(reach, reach), QSizeF(card) * ratio),
                                                          corner * ratio));
    }
    // Each of the three rounds spreads the edge by one radius, so a third of the reach keeps the
    // result inside the margin: reach 16 gives radius 5 and a spread of 15. The lower bound of 1
    // keeps some blur at very small ratios.
    const int radius = std::max(1, reach / 3);
    std::vector<int> line;
    // Blurs the mask along one axis with a running sum, so the cost per pixel does not grow with
    // the radius. Running it across and then down gives the same effect as a square box.
    const auto pass = [&](bool horizontal) {
        const int length = horizontal ? size.width() : size.height();
        const int lines = horizontal ? size.height() : size.width();
        line.resize(std::size_t(length));
        for (int other = 0; other < lines; ++other) {
            // Returns a reference into the mask, a row or a column depending on the direction, so
            // one loop can read and write both ways.
            const auto at = [&](int index) -> uchar& {
                return horizontal ? mask.scanLine(other)[index] : mask.scanLine(index)[other];
            };
            // The line is copied first because the loop below overwrites the mask while later sums
            // still need the original values.
            for (int index = 0; index < length; ++index)
                line[std::size_t(index)] = at(index);
            // The first window is centred on index 0, so its left half lies outside the image;
            // positions outside count as 0, here and in the sliding step.
            int sum = 0;
            for (int index = -radius; index <= radius; ++index)
                sum += index >= 0 && index < length ? line[std::size_t(index)] : 0;
            for (int index = 0; index < length; ++index) {
                // The divisor is the full window width even at the borders, which lets the shadow
                // fade out there. The sum is at most 255 times that width, so the result fits in a
                // byte.
                at(index) = uchar(sum / (2 * radius + 1));
                const int leaving = index - radius;
                const int coming = index + radius + 1;
                // Moves the window on by one. With radius 5, going from index 10 to 11 drops the
                // value at 5 and adds the one at 16.
                sum += (coming < length ? line[std::size_t(coming)] : 0) - (leaving >= 0 ? line[std::size_t(leaving)] : 0);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* alpha = mask.constScanLine(y);
        auto* pixel = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The format is premultiplied, so each colour channel is scaled by the final alpha
            // too. A mask value of 128 with a tint alpha of 100 gives a = 50, and a red of 204 is
            // then stored as 40.
            const int a = alpha[x] * tint.alpha() / 255;
            pixel[x] = qRgba(tint.red() * a / 255, tint.green() * a / 255, tint.blue() * a / 255, a);
        }
    }
    // With the ratio set, the image is drawn at its logical size: 544 pixels at ratio 2 cover 272
    // units, the 240 of the card plus 16 on each side.
    shadow.setDevicePixelRatio(ratio);
    return shadow;
}

// A column: the scene card with its shadow, title, text, actions. The shadow is drawn here, from an
// image blurred once, and not by a graphics effect on the card: the scene changes every second, and an
// effect blurred the whole card again at each change for as long as the slide was shown.
class FeatureColumn final : public QWidget {
public:
    FeatureColumn(QWidget* scene, QColor tint)
        : m_scene(scene), m_tint(tint) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // m_scene is a QPointer and turns null if the scene is destroyed before the column, in
        // which case there is nothing to place a shadow under.
        if (!m_scene)
            return;
        const qreal ratio = devicePixelRatioF();
        // The blur is redone only when the pixel ratio or the card's size changes. The tint needs
        // no check, as it is set only in the constructor.
        if (m_shadow.isNull() || m_shadowRatio != ratio || m_shadowCard != m_scene->size()) {
            m_shadow = blurredShadow(m_scene->size(), sceneCorner, m_tint, ratio);
            m_shadowRatio = ratio;
            m_shadowCard = m_scene->size();
        }
        QPainter painter(this);
        // Moves the image back by its margin and down by the drop: 16 to the left of the card and
        // 8 above it, which puts the shadow's shape 8 below the card. Child widgets paint after
        // their parent, so the scene covers the middle.
        painter.drawImage(m_scene->geometry().topLeft() + QPoint(-shadowBlur, shadowDrop - shadowBlur), m_shadow);
    }

private:
    QPointer<QWidget> m_scene;
    QColor m_tint;
    QImage m_shadow;
    qreal m_shadowRatio = 0;
    QSize m_shadowCard;
};

// Takes a scene, text and actions created without a parent; adding them to the layout makes them
// children of the column. The closing stretch keeps the content at the top when a neighbouring
// column is taller.
QWidget* featureColumn(QWidget* scene, QColor tint, const QString& title, KitText* text, QWidget* actions) {
    auto* column = new FeatureColumn(scene, tint);
    column->setObjectName(title);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(scene);
    layout->addWidget(OnboardingLook::title(title, 17));
    layout->addWidget(text);
    layout->addSpacing(4);
    layout->addWidget(actions);
    layout->addStretch();
    return column;
}

// A scene as a card; its shadow, in the scene's own first colour, is its column's.
QWidget* miniSceneCard(const QList<QColor>& colors, SceneThumb::Anchor anchor, std::unique_ptr<TourScene> scene) {
    auto* thumb = new SceneThumb(colors, anchor, sceneSize, sceneCorner, std::move(scene));
    thumb->setFixedSize(sceneSize.toSize());
    return thumb;
}

// An empty palette falls back to black.
QColor shadowTint(const QList<QColor>& colors) {
    QColor tint = colors.value(0, Qt::black);
    tint.setAlphaF(0.3f);
    return tint;
}

} // namespace

// m_access is created before the body because the connections and the closing refresh use it.
// refresh also uses the switches, the windows text and the access prompt without null checks, so
// it must not run before all of them exist.
EssentialsSlide::EssentialsSlide(const OnboardingDependencies& dependencies, QWidget* parent)
    : OnboardingSlide(dependencies, parent)
    , m_access(new AccessTrust(dependencies.trust, dependencies.trustPoll, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(44, 48, 44, 0);
    layout->setSpacing(16);
    KitText* eyebrow = OnboardingLook::eyebrow(QStringLiteral("Three to try"), teal);
    KitText* title = OnboardingLook::title(QStringLiteral("The three most people turn on first."), 30);
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(eyebrow);
    header->addWidget(title);
    layout->addLayout(header);
    rise(eyebrow, 0);
    rise(title, 1);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(14);
    columns->setAlignment(Qt::AlignTop);

    // No screen of an X11 desktop reports a camera housing: the island is always drawn.
    m_notchText = OnboardingLook::body(
        QStringLiteral("An island drawn at the top of the screen, with music, quick controls, the Shelf and your "
                       "clipboard."),
        12.5);
    m_notch = new FeatureSwitch(QStringLiteral("Turn On the Island"), ScenePalette::notch());
    QWidget* notchScene = miniSceneCard(ScenePalette::notch(), SceneThumb::Anchor::top, std::make_unique<NotchScene>());
    QWidget* notch = featureColumn(notchScene, shadowTint(ScenePalette::notch()), QStringLiteral("Island"),
                                   m_notchText, m_notch);
    // After the write, refresh asks the feature for its state, so the switch shows what the
    // feature reports and not merely what was clicked. The other switches follow the same pattern.
    connect(m_notch, &FeatureSwitch::turnOnRequested, this, [this] {
        if (m_dependencies.notch)
            m_dependencies.notch.set(true);
        refresh();
    });
    connect(m_notch, &FeatureSwitch::turnOffRequested, this, [this] {
        if (m_dependencies.notch)
            m_dependencies.notch.set(false);
        refresh();
    });

    auto* windowsActions = new QWidget;
    auto* windowsLayout = new QVBoxLayout(windowsActions);
    windowsLayout->setContentsMargins(0, 0, 0, 0);
    windowsLayout->setSpacing(8);
    // Named as the Windows page names its switch: snapping by dragging is a setting of its own there.
    m_windows = new FeatureSwitch(QStringLiteral("Turn On Window Controls"), ScenePalette::windows());
    windowsLayout->addWidget(m_windows);
    // Holds the permission hint and its button; refresh shows it only while the windows module is
    // on without access.
    m_accessPrompt = new QWidget;
    m_accessPrompt->setObjectName(QStringLiteral("accessPrompt"));
    auto* prompt = new QHBoxLayout(m_accessPrompt);
    prompt->setContentsMargins(0, 0, 0, 0);
    prompt->setSpacing(8);
    prompt->addWidget(OnboardingLook::symbolTile(QStringLiteral("lock.shield"), 18,
                                                 {KitSystemColors::orange().light}, false),
                      0, Qt::AlignTop);
    prompt->addWidget(OnboardingLook::body(
                          QStringLiteral("Allow TALVORN in the desktop's accessibility settings. It starts by "
                                         "itself once you do."),
                          11.5),
                      1);
    auto* allow = new KitBorderedButton(QStringLiteral("Allow…"));
    allow->setObjectName(QStringLiteral("allowAccess"));
    prompt->addWidget(allow, 0, Qt::AlignTop);
    connect(allow, &QAbstractButton::clicked, m_access, &AccessTrust::prompt);
    windowsLayout->addWidget(m_accessPrompt);
    // Completed by refresh with what switching windows takes on this desktop.
    const QString windowsText = snappingText;
    // m_windowsText is assigned inside this argument list, so it has no value until the call is
    // made.
    QWidget* windows = featureColumn(
        miniSceneCard(ScenePalette::windows(), SceneThumb::Anchor::centre, std::make_unique<WindowsScene>()),
        shadowTint(ScenePalette::windows()), QStringLiteral("Windows"),
        m_windowsText = OnboardingLook::body(windowsText, 12.5), windowsActions);
    // One switch drives two modules, which are turned on and off together. Access is asked for
    // only when it is lacking, and the modules stay on whatever the answer, leaving the prompt
    // below the switch visible until access is there.
    connect(m_windows, &FeatureSwitch::turnOnRequested, this, [this] {
        m_dependencies.modules.setModuleEnabled(TalvornModule::windows, true);
        m_dependencies.modules.setModuleEnabled(TalvornModule::switcher, true);
        if (!m_access->trusted())
            m_access->prompt();
        refresh();
    });
    connect(m_windows, &FeatureSwitch::turnOffRequested, this, [this] {
        m_dependencies.modules.setModuleEnabled(TalvornModule::windows, false);
        m_dependencies.modules.setModuleEnabled(TalvornModule::switcher, false);
        refresh();
    });

    m_clipboard = new FeatureSwitch(QStringLiteral("Turn On Clipboard History"), ScenePalette::clipboard());
    QWidget* clipboard = featureColumn(
        miniSceneCard(ScenePalette::clipboard(), SceneThumb::Anchor::centre,
                      std::make_unique<ClipboardScene>(ClipboardScene::demoItems())),
        shadowTint(ScenePalette::clipboard()), QStringLiteral("Clipboard"),
        OnboardingLook::body(QStringLiteral("Keeps what you copy: text, links, pictures and files. Ctrl+Super+V "
                                            "brings any of it back."),
                             12.5),
        m_clipboard);
    connect(m_clipboard, &FeatureSwitch::turnOnRequested, this, [this] {
        if (m_dependencies.clipboardHistory)
            m_dependencies.clipboardHistory.set(true);
        refresh();
    });
    connect(m_clipboard, &FeatureSwitch::turnOffRequested, this, [this] {
        if (m_dependencies.clipboardHistory)
            m_dependencies.clipboardHistory.set(false);
        refresh();
    });

    // A column whose feature is not provided is hidden, and the layout shares its width among the
    // rest. The windows column has no such condition.
    notch->setVisible(bool(m_dependencies.notch));
    clipboard->setVisible(bool(m_dependencies.clipboardHistory));
    columns->addWidget(notch, 1);
    columns->addWidget(windows, 1);
    columns->addWidget(clipboard, 1);
    rise(notch, 2);
    rise(windows, 3);
    rise(clipboard, 4);
    layout->addLayout(columns);
    layout->addStretch();

    // Passes a change of access on to the rest of the program before the slide redraws its own
    // hints, so that refresh reads the dependencies after they have been told.
    connect(m_access, &AccessTrust::trustedChanged, this, [this] {
        if (m_dependencies.setWindowPermission)
            m_dependencies.setWindowPermission(m_access->trusted());
        refresh();
    });
    refresh();
}

// Only the windows module decides what the switch shows, although the switch also sets the
// switcher. A module without a state counts as off.
bool EssentialsSlide::windowsOn() const {
    const auto state = m_dependencies.modules.moduleState(TalvornModule::windows);
    return state && state->isEnabled;
}

// Reads everything again on each call and keeps nothing between calls, so it can be run at any
// time once the constructor has built the widgets. Switches of features that are not provided are
// left alone.
void EssentialsSlide::refresh() {
    if (m_dependencies.notch) {
        // Said as the Island page's Opening is set: by default a click opens it, pointing does not.
        const bool pointing = m_dependencies.notchOpensOnPointing && m_dependencies.notchOpensOnPointing();
        m_notch->setState(m_dependencies.notch.isOn(),
                          pointing ? QStringLiteral("Point at the top centre of your screen to try it.")
                                   : QStringLiteral("Click the top centre of your screen to try it."),
                          {});
    }
    const bool windows = windowsOn();
    // Three cases have a hint. On with access suggests a shortcut to try, on without access names
    // the missing step, and off without access says what is needed. Off with access has none.
    m_windows->setState(windows,
                        m_access->trusted() ? QStringLiteral("Try Ctrl+Alt+Super+← on this window.")
                                            : QStringLiteral("One more step: start a window manager."),
                        // What moving windows needs is said only where this desktop lacks it.
                        windows || m_access->trusted()
                            ? QString()
                            : QStringLiteral("Moving windows needs an X11 session with a window manager."));
    m_accessPrompt->setVisible(windows && !m_access->trusted());
    // Who holds the switcher's keys changes while the tour is open (the module turned on here, another
    // program started): the sentence is read again each time.
    const std::optional<QString> switching =
        m_dependencies.windowSwitching ? m_dependencies.windowSwitching() : std::nullopt;
    const QString arranging =
        m_dependencies.edgeSnapping && m_dependencies.edgeSnapping() ? snappingText : keysText;
    // The switcher's sentence is added after a space only if there is one; a missing callback, no
    // value and an empty string all leave the arranging sentence by itself.
    const QString windowsText =
        switching && !switching->isEmpty() ? arranging + QLatin1Char(' ') + *switching : arranging;
    if (m_windowsText->text() != windowsText)
        m_windowsText->setText(windowsText);
    if (m_dependencies.clipboardHistory) {
        const bool history = m_dependencies.clipboardHistory.isOn();
        m_clipboard->setState(history, QStringLiteral("Copy something, then press Ctrl+Super+V."),
                              history ? QString() : QStringLiteral("Starts with your next copy. The desktop may ask once."));
    }
}

// Watching starts here and not in the constructor, so a slide that was built but not yet shown
// does not watch for access. hideEvent is the counterpart, and the two must stay paired.
void EssentialsSlide::showEvent(QShowEvent* event) {
    OnboardingSlide::showEvent(event);
    m_access->watch();
}

void EssentialsSlide::hideEvent(QHideEvent* event) {
    m_access->stop();
    OnboardingSlide::hideEvent(event);
}

} // namespace talvorn
