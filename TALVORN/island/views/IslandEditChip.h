#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace talvorn {

class IslandButton;

// One choice of the layout editor: the main button switches it (a dashed, dim capsule while off; a
// locked one takes no clicks), and arrows either side move it when it has a place to move to.
class IslandEditChip final : public QWidget {
public:
    struct Choice {
        QString symbol;
        QString title;
        bool on = false;
        bool locked = false;
        std::function<void()> moveLeft = {};
        std::function<void()> moveRight = {};
        std::function<void()> toggle = {};
    };

    explicit IslandEditChip(Choice choice, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    bool isOn() const { return m_on; }
    IslandButton* mainButton() const { return m_main; }
    // Null without a place to move to.
    IslandButton* leftButton() const { return m_left; }
    IslandButton* rightButton() const { return m_right; }

private:
    QString m_title;
    bool m_on;
    IslandButton* m_main;
    IslandButton* m_left = nullptr;
    IslandButton* m_right = nullptr;
};

} // namespace talvorn
