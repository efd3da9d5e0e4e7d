#pragma once

#include "shared/FanProfile.h"
#include "shared/FanReply.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QSlider;

namespace talvorn {

class FanControlController;
class KitBorderedButton;
class KitText;

// The custom speed of the quick controls: a fraction of each fan's range (0 its minimum, 1 its maximum)
// and whether the user moved the slider since the last applied speed. Never stored.
struct FanSpeedDraft {
    double fraction = 0.5;
    bool isEdited = false;
};

// The card from which the user picks a fan speed without editing a profile: Automatic, Quiet, Half and
// Max, and a custom speed confirmed with Apply. A speed becomes a one-off "Quick: N %" profile that runs
// every fan at the same fraction of its own range, started in place of a profile of ours that runs.
// It warns while other fan software runs. Main thread only.
class FanQuickControls final : public QWidget {
    Q_OBJECT

public:
    enum class Choice { automatic, quiet, half, max };
    struct ChoiceRow {
        Choice choice;
        const char* title;
        const char* symbol;
        std::optional<double> fraction;
    };
    static constexpr std::array<ChoiceRow, 4> choices{{
        {Choice::automatic, "Automatic", "sparkles", std::nullopt},
        {Choice::quiet, "Quiet", "wind", 0.0},
        {Choice::half, "Half", "fan", 0.5},
        {Choice::max, "Max", "tornado", 1.0},
    }};

    // `enable` switches the Fan Control module on; it runs before every speed change.
    FanQuickControls(FanControlController& controller, std::function<void()> enable,
                     QWidget* parent = nullptr);

    const FanSpeedDraft& draft() const { return m_draft; }
    // As the slider does: the fraction clamped to 0…1, marked edited.
    void setDraftFraction(double fraction);
    // The one path by which the card changes the fans.
    void applySpeed(double fraction, bool automatic);

    // The quick profile for a fraction over the reply's fans with usable limits; none when no fan has any.
    static std::optional<FanProfile> quickProfile(double fraction, const std::optional<FanReply>& reply);
    // The draft as the first fan's speed ("2798 rpm"), or as a percentage without usable limits.
    static QString speedLabel(const FanSpeedDraft& draft, const std::optional<FanReply>& reply);
    // The warning about other fan programs; `anyRunsAsApplication` says whether one of them is an
    // application the user could quit (a daemon is only named).
    static QString otherAppsMessage(const QStringList& names, bool anyRunsAsApplication);
    static QString hintText(const FanSpeedDraft& draft);

    QAbstractButton* choiceButton(Choice choice) const {
        return m_choiceButtons[static_cast<size_t>(choice)];
    }
    QSlider* slider() const { return m_slider; }
    KitBorderedButton* applyButton() const { return m_apply; }
    KitText* speedText() const { return m_speed; }
    KitText* hint() const { return m_hint; }
    // Null while hidden.
    QWidget* warningRow() const { return m_warning->isVisible() ? m_warning : nullptr; }
    KitText* warningText() const { return m_warningText; }

private:
    void refresh();
    void syncDraft(std::optional<double> fraction);
    void showDraft();

    FanControlController& m_controller;
    std::function<void()> m_enable;
    FanSpeedDraft m_draft;
    std::array<QAbstractButton*, 4> m_choiceButtons{};
    QSlider* m_slider = nullptr;
    KitText* m_speed = nullptr;
    KitBorderedButton* m_apply = nullptr;
    KitText* m_hint = nullptr;
    QWidget* m_warning = nullptr;
    KitText* m_warningText = nullptr;
    std::optional<double> m_lastQuickFraction;
    bool m_lastBusy = false;
    bool m_settingSlider = false;
};

} // namespace talvorn
