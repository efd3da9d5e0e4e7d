#pragma once

#include <QWidget>

namespace talvorn {

// A one-point horizontal rule in the separator colour, as wide as its container allows.
class KitDivider final : public QWidget {
public:
    explicit KitDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace talvorn
