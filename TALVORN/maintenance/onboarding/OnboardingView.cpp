/*
 * Runs the tour as a fixed-size column: the slide area above a bar with the dots and buttons.
 * Dots, Back, the primary button and the arrow keys change the step through go(), which checks the
 * target, notes the direction and has showStep() rebuild what depends on the step. Skip, and the
 * primary button on the last step, save the tour as finished before they close the window. The
 * slides work from the view's own copy of the dependencies, handed to them by reference.
 */
#include "TALVORN/maintenance/onboarding/OnboardingView.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitShapes.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/maintenance/onboarding/DoneSlide.h"
#include "TALVORN/maintenance/onboarding/EssentialsSlide.h"
#include "TALVORN/maintenance/onboarding/MoreSlide.h"
#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "TALVORN/maintenance/onboarding/OnboardingLook.h"
#include "TALVORN/maintenance/onboarding/PresetSlide.h"
#include "TALVORN/maintenance/onboarding/WelcomeSlide.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// Taken from the step array, so the range check in go() and the spoken step count follow when a
// step is added.
constexpr int stepCount = int(allOnboardingSteps.size());

// One dot of the step row: a wide gradient capsule for the current step, a faint dot otherwise.
class StepDot final : public QAbstractButton {
public:
    StepDot(OnboardingStep step, QWidget* parent)
        : QAbstractButton(parent)
        , m_step(step) {
        setToolTip(onboardingStepTitle(step));
        // Read out as "More, step 4 of 5", for example: the enum counts from 0, the text from 1.
        setAccessibleName(QStringLiteral("%1, step %2 of %3").arg(onboardingStepTitle(step)).arg(int(step) + 1).arg(stepCount));
        setCursor(Qt::PointingHandCursor);
        // A click on a dot leaves the keyboard focus where it is, so the view goes on receiving
        // the arrow keys.
        setFocusPolicy(Qt::NoFocus);
    }

    // Every dot is told the current step, not just whether it is the current one, because the
    // others are painted differently before and after it. The size hint depends on the step too,
    // so the row has to be laid out again.
    void setCurrent(OnboardingStep current) {
        m_current = current;
        setCheckable(true);
        setChecked(current == m_step);
        updateGeometry();
        update();
    }

    // The dot's rectangle plus 6 points on every side, for an easier hit.
    QSize sizeHint() const override { return {(m_current == m_step ? 22 : 7) + 12, 7 + 12}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The current dot is 22 by 7 inside a 34 by 19 widget, the others 7 by 7 inside 19 by 19.
        // These numbers and those in sizeHint() must change together.
        const QRectF dot(6, 6, m_current == m_step ? 22 : 7, 7);
        if (m_current == m_step) {
            const QList<QColor> colors = onboardingStepColors(m_step);
            QLinearGradient gradient(dot.topLeft(), dot.topRight());
            gradient.setColorAt(0, colors.value(0));
            gradient.setColorAt(1, colors.value(1));
            painter.setBrush(gradient);
        } else {
            QColor fill = KitSystemColors::label().resolve(KitEnvironment::appearance(this));
            // Steps already passed are stronger than those ahead: with the third step current, the
            // first two dots get 0.35 and the last two 0.14.
            fill.setAlphaF(int(m_step) < int(m_current) ? 0.35f : 0.14f);
            painter.setBrush(fill);
        }
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(dot, 3.5, 3.5);
    }

private:
    OnboardingStep m_step;
    OnboardingStep m_current = OnboardingStep::welcome;
};

// The bar of dots and buttons under the slides, under the standard text size.
constexpr int barHeight = 74;

QString primaryTitle(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::welcome:
        return QStringLiteral("Get Started");
    case OnboardingStep::done:
        return QStringLiteral("Start Using TALVORN");
    default:
        return QStringLiteral("Continue");
    }
}

} // namespace

// Both sides go through the same text scaling as the bar height in showStep(), so the slides'
// share of the window grows along with the bar.
QSize OnboardingView::windowSize() {
    return {KitFont::textLength(designSize.width()), KitFont::textLength(designSize.height())};
}

OnboardingView::OnboardingView(OnboardingDependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies)) {
    // Set before showStep() runs at the end of the constructor, since that works out the slide's
    // area from width() and height().
    setFixedSize(windowSize());
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("onboarding"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The slide area gets no layout of its own: showStep() places the slides by hand, and a layout
    // would work against the animation of their position.
    m_slideArea = new QWidget;
    layout->addWidget(m_slideArea, 1);

    auto* bar = new QWidget;
    m_bar = new QHBoxLayout(bar);
    m_bar->setContentsMargins(32, 20, 32, 20);
    m_bar->setSpacing(12);
    auto* dots = new QHBoxLayout;
    dots->setSpacing(7 - 12);
    for (OnboardingStep step : allOnboardingSteps) {
        auto* dot = new StepDot(step, bar);
        dots->addWidget(dot);
        m_dots.append(dot);
        connect(dot, &QAbstractButton::clicked, this, [this, step] { go(int(step)); });
    }
    m_bar->addLayout(dots);
    m_bar->addStretch();
    m_back = OnboardingLook::secondaryButton(QStringLiteral("Back"));
    m_skip = OnboardingLook::secondaryButton(QStringLiteral("Skip"));
    m_bar->addWidget(m_back);
    m_bar->addWidget(m_skip);
    layout->addWidget(bar);
    connect(m_back, &QAbstractButton::clicked, this, &OnboardingView::back);
    connect(m_skip, &QAbstractButton::clicked, this, &OnboardingView::skip);
    // Comes last because it uses the dots, Back, Skip, the bar and the slide area, which must all
    // exist by now.
    showStep();
}

// The slides are children, deleted by the QWidget base after this class's members are gone, so a
// slide's destructor must not read the dependencies.
OnboardingView::~OnboardingView() = default;

// The constructor appends the dots in the enum's order, so a step's number is its index. A number
// outside the list gives null.
QAbstractButton* OnboardingView::stepDot(OnboardingStep step) const {
    return m_dots.value(int(step));
}

// A function supplied with the dependencies decides when there is one; otherwise the setting comes
// from the widget's appearance.
bool OnboardingView::reduceMotion() const {
    if (m_dependencies.reduceMotion)
        return m_dependencies.reduceMotion();
    return KitEnvironment::appearance(this).reduceMotion;
}

// Takes a plain number so that callers can add or subtract one without checking: Back on the first
// step asks for -1 and the right arrow on the last for 5, and both are turned away here.
void OnboardingView::go(int target) {
    if (target < 0 || target >= stepCount || target == int(m_step))
        return;
    // Has to be worked out before m_step is overwritten. showStep() reads it to choose the side
    // the new slide comes from.
    m_forward = int(m_step) < target;
    m_step = OnboardingStep(target);
    showStep();
}

void OnboardingView::back() {
    go(int(m_step) - 1);
}

void OnboardingView::skip() {
    finish();
    dismiss();
}

// On the last step the progress is saved first, then the window closes, then the main window is
// asked for. That last part still reads a member, so closing must not delete the view on the spot.
void OnboardingView::advance() {
    if (m_step != OnboardingStep::done) {
        go(int(m_step) + 1);
        return;
    }
    finish();
    dismiss();
    if (m_dependencies.showMainWindow)
        m_dependencies.showMainWindow();
}

// Runs each time the view is shown but saves only while the tour is unseen. The version and the
// finished flag are passed on as read, so showing the tour doesn't undo an earlier finish.
void OnboardingView::markSeen() {
    const OnboardingController::Progress progress = m_dependencies.onboarding.progress();
    if (!progress.seen)
        m_dependencies.onboarding.save({progress.version, true, progress.finished});
}

// Sets seen along with finished and keeps the stored version, as save() is given the whole record.
void OnboardingView::finish() {
    m_dependencies.onboarding.save({m_dependencies.onboarding.progress().version, true, true});
}

// window() returns the view itself when it has no window around it; it then closes itself.
void OnboardingView::dismiss() {
    if (QWidget* top = window(); top && top != this)
        top->close();
    else
        close();
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    markSeen();
    // Without the focus, the arrows, Escape and Return would not reach keyPressEvent() until the
    // user clicked into the view.
    setFocus(Qt::OtherFocusReason);
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
    // The arrows are the tour's own at either end too: nothing else moves with them.
    if (event->key() == Qt::Key_Right) {
        go(int(m_step) + 1);
        return;
    }
    if (event->key() == Qt::Key_Left) {
        go(int(m_step) - 1);
        return;
    }
    // Escape answers Skip, only where Skip is shown; Return answers the primary button.
    if (event->key() == Qt::Key_Escape) {
        // The key is taken on the last slide as well, so it doesn't travel on to a parent widget.
        if (m_step != OnboardingStep::done)
            skip();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        advance();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), KitSystemColors::windowBackground().resolve(KitEnvironment::appearance(this)));
    QColor tint = onboardingStepColors(m_step).value(0);
    tint.setAlphaF(0.05f);
    KitShapes::fillInBands(painter, rect(), tint);
}

// Brings the dots, buttons, slide and backdrop in line with m_step. The slide is built anew each
// time, so what a slide keeps in itself, such as the chosen preset, is gone once the user moves to
// another step.
void OnboardingView::showStep() {
    for (QAbstractButton* dot : std::as_const(m_dots))
        static_cast<StepDot*>(dot)->setCurrent(m_step);
    const bool first = m_step == OnboardingStep::welcome;
    const bool last = m_step == OnboardingStep::done;
    // The last slide keeps Back: what it lists can be changed on the slides before it.
    m_back->setVisible(!first);
    m_skip->setVisible(!last);
    m_skip->setText(first ? QStringLiteral("Skip Tour") : QStringLiteral("Skip"));
    m_skip->updateGeometry();
    // The primary button takes the step's colours, so it is made anew for each step.
    delete m_primary;
    m_primary = OnboardingLook::primaryButton(primaryTitle(m_step), onboardingStepColors(m_step).value(0), false);
    m_primary->setObjectName(QStringLiteral("primary"));
    m_bar->addWidget(m_primary);
    connect(m_primary, &QAbstractButton::clicked, this, &OnboardingView::advance);

    OnboardingSlide* previous = m_slide;
    OnboardingSlide* next = nullptr;
    switch (m_step) {
    case OnboardingStep::welcome:
        next = new WelcomeSlide(m_dependencies, m_slideArea);
        break;
    case OnboardingStep::preset:
        next = new PresetSlide(m_dependencies, m_slideArea);
        break;
    case OnboardingStep::essentials:
        next = new EssentialsSlide(m_dependencies, m_slideArea);
        break;
    case OnboardingStep::more:
        next = new MoreSlide(m_dependencies, m_slideArea);
        break;
    case OnboardingStep::done:
        next = new DoneSlide(m_dependencies, m_slideArea);
        break;
    }
    next->setObjectName(QStringLiteral("slide-%1").arg(int(m_step)));
    m_slide = next;
    // Worked out from the view's fixed size because the slide area has not been laid out yet when
    // the constructor calls this. At the standard text size it is 880 by 600 - 74 = 526.
    const QRect area(QPoint(), QSize(width(), height() - KitFont::textLength(barHeight)));
    next->setGeometry(area);
    const bool still = reduceMotion();
    const int travel = still ? 0 : slideTravel;
    if (previous) {
        // Hidden at once but deleted only when control is back in the event loop, so a handler of
        // the old slide that led here could still finish.
        previous->hide();
        previous->deleteLater();
    }
    // Moving forward starts the slide 70 to the right, moving back 70 to the left. Under reduce
    // motion it starts at 0, where it also ends, so nothing travels.
    next->move(m_forward ? travel : -travel, 0);
    next->show();
    // No start value is given, so the animation sets out from the position set just above. As a
    // child of the slide it goes away with it if the step changes midway.
    auto* arrive = new QPropertyAnimation(next, "pos", next);
    arrive->setDuration(still ? 200 : 420);
    arrive->setEasingCurve(still ? QEasingCurve::InOutQuad : QEasingCurve::OutCubic);
    arrive->setEndValue(QPoint(0, 0));
    arrive->start(QAbstractAnimation::DeleteWhenStopped);
    update();
}

} // namespace talvorn
