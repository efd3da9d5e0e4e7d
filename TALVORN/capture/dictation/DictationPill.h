#pragma once

#include <QWidget>

namespace talvorn {

class DictationHUDState;

// The overlay's content: a capsule with the level bars, the title and the hint, or a check mark and
// the closing note. Redrawn whenever its state changes.
class DictationPill final : public QWidget {
    Q_OBJECT

public:
    explicit DictationPill(DictationHUDState& state, QWidget* parent = nullptr);

    static constexpr QSize panelSize{320, 56};

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DictationHUDState& m_state;
};

} // namespace talvorn
