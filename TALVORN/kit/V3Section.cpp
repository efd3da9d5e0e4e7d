/*
 * Shows a titled section of a page: a heading row with an optional guide button and trailing
 * widget, and the content below it. When it is shown or reparented, the section looks up its host
 * among its ancestors and follows that host's guide settings. A click on the guide button only
 * changes those settings; their change signal then leads through refresh() to showContent(), which
 * folds or unfolds the content. Separately, reportPosition() tells the host's scroll spy where the
 * section's top edge is.
 */
#include "TALVORN/kit/V3Section.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3GuideSettings.h"
#include "TALVORN/kit/V3Motion.h"
#include "TALVORN/kit/V3ScrollSpy.h"
#include "TALVORN/kit/V3SectionHost.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Shared by sizeHint() and paintEvent(), so the width measured is that of the text drawn.
const QFont& guideFont() {
    return KitFont::cached(11, QFont::Medium);
}

// The Show/Hide capsule of a guide section.
class GuideButton final : public QAbstractButton {
public:
    explicit GuideButton(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // Reachable with the Tab key, while a click does not move the focus here.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setCollapsed(bool collapsed, const QString& sectionTitle) {
        m_collapsed = collapsed;
        setText(collapsed ? QStringLiteral("Show") : QStringLiteral("Hide"));
        // Read as the button's description too: what it shows or hides, this section and the page's
        // other guides with it, not the same words on every page.
        setToolTip(collapsed ? QStringLiteral("Show “%1” and the page's other guides").arg(sectionTitle)
                             : QStringLiteral("Hide “%1” and the page's other guides. Show brings them back").arg(sectionTitle));
        setAccessibleName((collapsed ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + sectionTitle);
        // "Show" and "Hide" differ in width, so the layout must ask for the size hint again.
        updateGeometry();
        update();
    }

    bool isCollapsed() const { return m_collapsed; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(guideFont());
        const qreal chevron = KitSymbols::sideForFont(9);
        // Left margin, chevron, gap, text and right margin, rounded up so the text is not cut.
        // With a chevron of 10 and a text of 28.3 the sum is 58.3, giving 59. paintEvent() uses
        // the same 8 and 4 and must change with them.
        return {static_cast<int>(std::ceil(8 + chevron + 4 + metrics.horizontalAdvance(text()) + 8)), 20};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const platform::AppearanceState appearance = KitEnvironment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = KitSystemColors::label().resolve(appearance);
        wash.setAlphaF(0.05f);
        painter.fillPath(KitShapes::capsule(QRectF(rect())), wash);
        const QColor foreground = KitSystemColors::secondaryLabel().resolve(appearance);
        const qreal chevron = KitSymbols::sideForFont(9);
        const QRectF glyph(8, (height() - chevron) / 2, chevron, chevron);
        painter.save();
        // Pointing right while collapsed: a quarter turn against the clock.
        painter.translate(glyph.center());
        // The painter turns about its origin, so the glyph's centre is moved there first and back
        // afterwards. The restore() below keeps the label from being turned as well.
        painter.rotate(m_collapsed ? -90 : 0);
        painter.translate(-glyph.center());
        KitSymbols::paint(painter, glyph, QStringLiteral("chevron.down"), chevron, foreground);
        painter.restore();
        painter.setFont(guideFont());
        painter.setPen(foreground);
        painter.drawText(QRectF(glyph.right() + 4, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }

private:
    bool m_collapsed = false;
};

} // namespace

// Both content and trailing may be null; otherwise they become children of the section and are
// destroyed with it.
V3Section::V3Section(const QString& id, const QString& title, QWidget* content, QWidget* trailing,
                     QWidget* parent)
    : QWidget(parent)
    , m_id(id)
    , m_title(title)
    , m_content(content)
    , m_trailing(trailing) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    m_titleText = new KitText(title, KitFont::make(19, QFont::Bold, KitFont::Design::rounded),
                              KitSystemColors::label(), this);
    m_titleText->setMaxLines(1);
    m_titleText->setHeading(true);
    // The title keeps its width before the other items of the row shrink.
    m_titleText->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    heading->addWidget(m_titleText, 0, Qt::AlignVCenter);
    m_guideButton = new GuideButton(this);
    // Stays hidden until refresh() finds that the section is a guide, which takes a host and so
    // cannot be known here.
    m_guideButton->hide();
    heading->addWidget(m_guideButton, 0, Qt::AlignVCenter);
    heading->addStretch(1);
    if (trailing) {
        trailing->setParent(this);
        heading->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    stack->addLayout(heading);
    if (content) {
        content->setParent(this);
        stack->addWidget(content);
    }

    connect(m_guideButton, &QAbstractButton::clicked, this, &V3Section::toggleGuide);
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (!m_content)
            return;
        // Easing may overshoot its end values; clamping keeps the height within the content's full
        // height and the opacity within 0 to 1.
        const qreal progress = std::clamp(value.toReal(), 0.0, 1.0);
        // Measured on each step, so a change of the section's width or of the content during the
        // animation is followed. At progress 0.5 a full height of 201 gives a cap of 101.
        const int full = m_content->hasHeightForWidth() ? m_content->heightForWidth(width())
                                                        : m_content->sizeHint().height();
        m_content->setMaximumHeight(static_cast<int>(std::lround(progress * full)));
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_content->graphicsEffect()))
            fade->setOpacity(progress);
    });
    connect(&m_transition, &QVariantAnimation::finished, this, [this] {
        if (!m_content)
            return;
        // Removes what the animation added, so the content is again drawn without an effect and
        // free to grow. Hiding waits until here because the content must stay visible while it
        // folds.
        m_content->setGraphicsEffect(nullptr);
        m_content->setMaximumHeight(QWIDGETSIZE_MAX);
        m_content->setVisible(m_contentShown);
    });
}

void V3Section::setTitle(const QString& title) {
    m_title = title;
    m_titleText->setText(title);
}

V3Section::~V3Section() {
    // Cut before the members go, so a settings change during destruction cannot call refresh() on
    // a half-destroyed section.
    disconnect(m_guideConnection);
}

// The nearest host decides: if the section lies outside its scrolling content, such as in a page's
// header, the result is null and no outer host is tried. The search includes the section's window
// and ends there. The host is an interface beside QWidget, hence dynamic_cast.
V3SectionHost* V3Section::host() const {
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* host = dynamic_cast<V3SectionHost*>(ancestor))
            return host->holdsInContent(this) ? host : nullptr;
        if (ancestor->isWindow())
            break;
    }
    return nullptr;
}

std::optional<QString> V3Section::pageID() const {
    if (const V3SectionHost* owner = host())
        return owner->sectionHostID();
    return std::nullopt;
}

V3ScrollSpy* V3Section::spy() const {
    V3SectionHost* owner = host();
    return owner ? &owner->spy() : nullptr;
}

// Requires a host as well as one of the two ids. A true result therefore lets isGuideHidden() and
// toggleGuide() use host() without a null check.
bool V3Section::isGuide() const {
    return (m_id == QLatin1String("how") || m_id == QLatin1String("ideas")) && pageID().has_value();
}

// False for a section that is not a guide, which makes refresh() keep its content shown.
bool V3Section::isGuideHidden() const {
    if (!isGuide())
        return false;
    V3SectionHost* owner = host();
    return owner->guideSettings().isGuideHidden(owner->sectionHostID());
}

void V3Section::toggleGuide() {
    if (!isGuide())
        return;
    V3SectionHost* owner = host();
    // Every guide section of the page follows through the settings' change signal.
    owner->guideSettings().toggleGuides(owner->sectionHostID());
}

void V3Section::reportPosition() {
    V3SectionHost* owner = host();
    if (!owner)
        return;
    // The top is relative to the visible area: a section 300 points down the content reads 180
    // once the page has scrolled by 120, and goes negative after leaving through the top. mapTo()
    // needs the viewport to be an ancestor, so this must follow the host check.
    const qreal top = mapTo(owner->scrollViewport(), QPoint(0, 0)).y();
    // An unchanged position is not sent again, which spares the spy a recompute.
    if (m_lastTop && *m_lastTop == top)
        return;
    m_lastTop = top;
    owner->spy().report(m_id, top);
}

bool V3Section::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    // ParentChange reaches the section only when its own parent changes. If a container holding it
    // is put into a page later, Show is what brings attach() about.
    case QEvent::Show:
        attach();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void V3Section::attach() {
    V3SectionHost* owner = host();
    QWidget* ownerWidget = dynamic_cast<QWidget*>(owner);
    // The section is shown many times under one host; this keeps the connection and the last
    // reported position in those cases.
    if (ownerWidget == m_hostWidget)
        return;
    disconnect(m_guideConnection);
    m_hostWidget = ownerWidget;
    // A new host has its own spy, which must get the first position even if it equals the last one
    // sent.
    m_lastTop.reset();
    if (owner)
        m_guideConnection =
            connect(&owner->guideSettings(), &V3GuideSettings::changed, this, [this] { refresh(true); });
    // Not animated, as the section is taking on a stored state and not answering a toggle. Without
    // a host this hides the guide button and shows the content.
    refresh(false);
}

void V3Section::refresh(bool animated) {
    auto* button = static_cast<GuideButton*>(m_guideButton);
    const bool guide = isGuide();
    const bool hidden = isGuideHidden();
    if (guide)
        button->setCollapsed(hidden, m_title);
    // True when the button's state differs from the wanted one: hidden on a guide, or shown on
    // another section. isHidden() reads the button's own flag, whereas isVisible() would also be
    // false while the page is not on screen.
    if (button->isHidden() == guide) {
        button->setVisible(guide);
        // Shown from inside the section's own show, the button would keep its first, unplaced geometry
        // over the title until something else relaid the row: place it now, at its labelled width.
        if (QLayout* own = layout()) {
            own->invalidate();
            own->activate();
        }
    }
    showContent(!hidden, animated);
}

void V3Section::showContent(bool shown, bool animated) {
    if (shown == m_contentShown)
        return;
    // Recorded before the animation starts, because the finished handler reads it to decide
    // whether the content stays visible.
    m_contentShown = shown;
    if (!m_content)
        return;
    // Stopping midway does not emit finished, so the code below must itself replace the effect and
    // height cap of the interrupted run.
    m_transition.stop();
    const bool reduceMotion = KitEnvironment::appearance(this).reduceMotion;
    // Goes straight to the end state when no animation is wanted or the section is not on screen.
    if (!animated || reduceMotion || !isVisible()) {
        m_content->setGraphicsEffect(nullptr);
        m_content->setMaximumHeight(QWIDGETSIZE_MAX);
        m_content->setVisible(shown);
        return;
    }
    // Fades in while unrolling from the top edge, and back out the same way.
    auto* fade = new QGraphicsOpacityEffect(m_content);
    fade->setOpacity(shown ? 0 : 1);
    // The content takes over the effect and deletes any earlier one. Its opacity already matches
    // the start value set below, so the content does not flash at the wrong strength.
    m_content->setGraphicsEffect(fade);
    m_content->setVisible(true);
    V3Motion::configure(m_transition, V3Motion::spring(), false);
    // Must follow configure(), whose curve it replaces for folding; unfolding keeps the configured
    // one.
    if (!shown)
        m_transition.setEasingCurve(QEasingCurve::OutCubic);
    m_transition.setStartValue(shown ? 0.0 : 1.0);
    m_transition.setEndValue(shown ? 1.0 : 0.0);
    m_transition.start();
}

} // namespace talvorn
