#pragma once

#include <QWidget>

class QVBoxLayout;

namespace talvorn {

class ExternalDisplayController;
class KitBorderedButton;
class KitText;

// The Displays page's "Monitor controls": one card per external monitor with a slider for each
// control it answers for; a slider hands its value over when the drag ends. Looks for monitors the
// first time it is shown and on "Look Again". Main thread.
class MonitorControlsSection final : public QWidget {
    Q_OBJECT

public:
    explicit MonitorControlsSection(ExternalDisplayController& controller, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    ExternalDisplayController& m_controller;
    KitBorderedButton* m_lookAgain;
    QVBoxLayout* m_cards;
    KitText* m_empty;
    KitText* m_message;
    bool m_looked = false;
};

} // namespace talvorn
