#pragma once

#include "TALVORN/maintenance/onboarding/OnboardingSlide.h"

namespace talvorn {

class FlowLayout;
class KitText;

// The last slide: what is now running, as chips, and where the tools live.
class DoneSlide final : public OnboardingSlide {
    Q_OBJECT

public:
    struct Entry {
        QString title;
        QString symbol;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit DoneSlide(const OnboardingDependencies& dependencies, QWidget* parent = nullptr);

    // What is on now, in a fixed order.
    static QList<Entry> summary(const OnboardingDependencies& dependencies);

    void refresh() override;
    KitText* subtitle() const { return m_subtitle; }
    QWidget* chips() const { return m_chips; }
    QStringList chipTitles() const;
    // Where the quick controls open: the tray's panel, or the window's menu without a tray.
    QWidget* quickControls() const { return m_quickControls; }

private:
    KitText* m_subtitle;
    QWidget* m_quickControls = nullptr;
    KitText* m_quickTitle = nullptr;
    KitText* m_quickText = nullptr;
    QWidget* m_chips;
    FlowLayout* m_flow;
};

} // namespace talvorn
