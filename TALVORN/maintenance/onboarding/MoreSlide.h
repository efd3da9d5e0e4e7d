#pragma once

#include "TALVORN/maintenance/onboarding/OnboardingSlide.h"

#include <QMap>
#include <QStringList>

namespace talvorn {

class AccessTrust;
class MiniFeatureCard;

// The fourth slide: seven more tools as switchable cards, and the capture shortcut. Each card shows the
// feature's live state, never a state of its own.
class MoreSlide final : public OnboardingSlide {
    Q_OBJECT

public:
    explicit MoreSlide(const OnboardingDependencies& dependencies, QWidget* parent = nullptr);

    void refresh() override;
    // The card with this title, or none when its feature is not built here.
    MiniFeatureCard* card(const QString& title) const { return m_cards.value(title); }
    // The cards' titles in their order on the slide.
    QStringList cardTitles() const;
    AccessTrust& access() const { return *m_access; }

    // "Hold fn, speak, let go. The words appear where you type."
    static QString dictationText(const QString& keyName);
    // The radial menu's line for a held key, or for any other trigger.
    static QString radialText(const std::optional<QString>& holdKeyName);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Card {
        QString title;
        QString symbol;
        std::function<bool()> isOn;
        std::function<void(bool)> set;
        std::function<QString()> text;
        std::function<QString()> note;
        bool needsAccess = false;
    };
    std::vector<Card> cards() const;

    AccessTrust* m_access;
    std::vector<Card> m_rows;
    QMap<QString, MiniFeatureCard*> m_cards;
};

} // namespace talvorn
