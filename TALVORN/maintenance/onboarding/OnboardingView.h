#pragma once

#include "TALVORN/maintenance/onboarding/OnboardingDependencies.h"
#include "TALVORN/maintenance/onboarding/OnboardingSlide.h"
#include "TALVORN/maintenance/onboarding/OnboardingStep.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QPropertyAnimation;

namespace talvorn {

class OnboardingSlide;

// The tour window's content: five slides over a backdrop tinted in the step's colours, with step dots,
// Back, Skip and the primary button at the bottom, and the arrow keys to move. It marks the tour seen
// when it comes on screen and finished on Skip or the last button, then closes its window; the last
// button also brings the main window forward. Main thread only.
class OnboardingView final : public QWidget {
    Q_OBJECT

public:
    // The window's size under the standard text size.
    static constexpr QSize designSize{880, 600};
    static constexpr int slideTravel = 70;
    // The window's size, grown with the desktop's text size so that the slides' texts keep their room.
    static QSize windowSize();

    explicit OnboardingView(OnboardingDependencies dependencies, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingStep step() const { return m_step; }
    bool forward() const { return m_forward; }
    OnboardingSlide* slide() const { return m_slide; }

    // The one way the step changes: a number outside the steps, or the current step, does nothing.
    void go(int target);
    void back();
    void skip();
    void advance();

    QAbstractButton* backButton() const { return m_back; }
    QAbstractButton* skipButton() const { return m_skip; }
    QAbstractButton* primaryButton() const { return m_primary; }
    QAbstractButton* stepDot(OnboardingStep step) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void markSeen();
    void finish();
    void showStep();
    void dismiss();
    bool reduceMotion() const;

    OnboardingDependencies m_dependencies;
    OnboardingStep m_step = OnboardingStep::welcome;
    bool m_forward = true;
    QWidget* m_slideArea;
    QPointer<OnboardingSlide> m_slide;
    QList<QAbstractButton*> m_dots;
    QAbstractButton* m_back;
    QAbstractButton* m_skip;
    QAbstractButton* m_primary = nullptr;
    QHBoxLayout* m_bar;
};

} // namespace talvorn
