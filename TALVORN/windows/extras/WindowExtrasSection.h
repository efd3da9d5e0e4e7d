#pragma once

#include "TALVORN/windows/core/WindowSnapshot.h"
#include "TALVORN/windows/extras/WindowExtrasPreferences.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class KitBorderedButton;
class KitPicker;
class KitText;
class V3OptionRow;
class WindowExtrasController;

// The settings of the two window extras, in two cards: the layout palette (on or off, and what opens
// it), and tucking (the page's selected window to the left or right edge, revealing at the edge, the
// tucked windows with Bring Back, and the controller's last message). It is the only writer of the
// stored preferences: each change is published on the controller, stored and followed by a refresh
// of the palette's monitor.
class WindowExtrasSection final : public QWidget {
public:
    WindowExtrasSection(WindowExtrasController& controller, std::optional<WindowSnapshot> target, QColor tint,
                        bool embedded, QWidget* parent = nullptr);

    // The window that "Tuck Left" and "Tuck Right" act on; none disables both.
    void setTarget(std::optional<WindowSnapshot> target);

    // Applies one edited record: nothing when it equals the current one; otherwise published, stored
    // under "talvorn.windowExtras.v1" and followed by the monitor's refresh.
    void setPreference(const WindowExtrasPreferences& edited);

    static QString triggerText(WindowExtrasPreferences::PaletteTrigger trigger);
    static QString triggerHint(WindowExtrasPreferences::PaletteTrigger trigger);

    V3OptionRow* paletteRow() const { return m_paletteRow; }
    V3OptionRow* triggerRow() const { return m_triggerRow; }
    KitPicker* triggerPicker() const { return m_triggerPicker; }
    V3OptionRow* revealRow() const { return m_revealRow; }
    KitBorderedButton* tuckLeftButton() const { return m_tuckLeft; }
    KitBorderedButton* tuckRightButton() const { return m_tuckRight; }
    // One row per tucked window, in the controller's order; none while nothing is tucked.
    QList<QWidget*> tuckedRows() const { return m_tuckedRows; }
    KitBorderedButton* bringAllBackButton() const { return m_bringAllBack; }
    KitText* messageText() const { return m_message; }

private:
    QWidget* makePaletteCard();
    QWidget* makeTuckCard(QColor tint);
    void refresh();
    void rebuildTucked();

    WindowExtrasController& m_controller;
    std::optional<WindowSnapshot> m_target;
    V3OptionRow* m_paletteRow = nullptr;
    QWidget* m_triggerDivider = nullptr;
    V3OptionRow* m_triggerRow = nullptr;
    KitPicker* m_triggerPicker = nullptr;
    V3OptionRow* m_revealRow = nullptr;
    KitBorderedButton* m_tuckLeft = nullptr;
    KitBorderedButton* m_tuckRight = nullptr;
    QVBoxLayout* m_tuckedStack = nullptr;
    QList<QWidget*> m_tuckedRows;
    QPointer<KitBorderedButton> m_bringAllBack;
    KitText* m_message = nullptr;
};

} // namespace talvorn
