#pragma once

#include <QWidget>

namespace talvorn {

class KitText;

// The caption above a group of rows in a panel detail: 11 points semibold in the secondary label
// colour, 2 points of space above it. Main thread only.
class PanelSectionTitle final : public QWidget {
public:
    explicit PanelSectionTitle(const QString& title, QWidget* parent = nullptr);

    KitText* text() const { return m_text; }

private:
    KitText* m_text;
};

} // namespace talvorn
