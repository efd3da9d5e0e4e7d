#pragma once

#include "TALVORN/maintenance/onboarding/OnboardingDependencies.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QParallelAnimationGroup;

namespace talvorn {

// One slide of the tour. It shows the live state of what it switches (refresh runs whenever a module
// or a feature publishes a change) and lets its items rise into place one after another when it first
// comes on screen: 70 milliseconds apart by their order, or a short fade of all under reduce motion.
class OnboardingSlide : public QWidget {
    Q_OBJECT

public:
    static constexpr int riseStagger = 70;
    static constexpr int riseDelay = 100;

    explicit OnboardingSlide(const OnboardingDependencies& dependencies, QWidget* parent = nullptr);
    ~OnboardingSlide() override;

    // Reads the live state again.
    virtual void refresh() {}

protected:
    // `widget` rises with the others of its order.
    void rise(QWidget* widget, int order);
    bool reduceMotion() const;
    void showEvent(QShowEvent* event) override;

    const OnboardingDependencies& m_dependencies;

private:
    struct Riser {
        QPointer<QWidget> widget;
        int order;
    };
    QList<Riser> m_risers;
    bool m_risen = false;
    QParallelAnimationGroup* m_rising = nullptr;
};

} // namespace talvorn
