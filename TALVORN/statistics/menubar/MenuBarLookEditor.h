#pragma once

#include "TALVORN/statistics/valueitems/MenuBarItemContent.h"
#include "TALVORN/statistics/valueitems/MenuBarLook.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;

namespace talvorn {

class V3OptionRow;

// One style's tile: the item drawn in that style with its current value, and the style's name.
class MenuBarStyleChoice final : public QAbstractButton {
    Q_OBJECT

public:
    MenuBarStyleChoice(const QString& title, QWidget* parent = nullptr);
    void present(const MenuBarItemContent& content, const MenuBarLook& look, bool dark, bool selected);
    bool isSelectedStyle() const { return m_selected; }
    QSize sizeHint() const override { return {150, 86}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MenuBarItemContent m_content;
    MenuBarLook m_look;
    bool m_dark = false;
    bool m_selected = false;
};

// The look of one value item kind: its style among those it offers, colours, a label of the user's own
// of at most eight characters and, for the kinds that can, showing only while active. Every choice is
// previewed with the item's current value and stored at once; a look equal to the standard one is
// stored as none. Keeps no state: the look is read through `look` on every refresh. Main thread only.
class MenuBarLookEditor final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds redraw{2};

    struct Dependencies {
        MenuBarValueKind kind;
        bool dark = false;
        // The stored look, else the standard one.
        std::function<MenuBarLook()> look;
        // Stores the kind's new look among the others.
        std::function<void(const MenuBarLook&)> store;
        std::function<MenuBarItemContent(const QDateTime& now)> content;
        // Why the item's source is off, with the action that turns it on; none while it is on.
        std::optional<QString> notice;
        std::function<void()> turnOn;
    };

    explicit MenuBarLookEditor(Dependencies dependencies, QWidget* parent = nullptr);

    // Reads the stored look and the item's content again.
    void refresh();

    const QList<MenuBarStyleChoice*>& styleChoices() const { return m_choices; }
    V3OptionRow* coloursRow() const { return m_colours; }
    // Null for the icon style, which draws no caption.
    QLineEdit* labelField() const;
    V3OptionRow* onlyWhileRow() const { return m_onlyWhile; }
    QAbstractButton* standardButton() const { return m_standard; }

private:
    void edit(const std::function<void(MenuBarLook&)>& change);
    void labelTyped(const QString& text);

    Dependencies m_dependencies;
    QList<MenuBarStyleChoice*> m_choices;
    QList<MenuBarLook::Style> m_styles;
    V3OptionRow* m_colours = nullptr;
    QWidget* m_labelRow = nullptr;
    QLineEdit* m_label = nullptr;
    V3OptionRow* m_onlyWhile = nullptr;
    QAbstractButton* m_standard = nullptr;
    QTimer m_timer;
};

} // namespace talvorn
