#pragma once

#include <QWidget>

namespace talvorn {

class LidAwakeController;

// The note under "Stay awake with the lid closed" and the one action the lid controller's state needs
// (Install Service, Open Login Items, Repair Service). It follows every state change. Main thread only.
class LidAwakeStatus final : public QWidget {
    Q_OBJECT

public:
    explicit LidAwakeStatus(LidAwakeController& lid, QWidget* parent = nullptr);

    QString noteText() const;
    // Empty when the state offers no action.
    QString buttonTitle() const;

private:
    void rebuild();

    LidAwakeController& m_lid;
};

} // namespace talvorn
