#pragma once

#include <QWidget>

#include <optional>

namespace talvorn {

// A titled section of a studio page: the title, an optional hint line, and its content below.
class StudioStep final : public QWidget {
public:
    StudioStep(const QString& title, const std::optional<QString>& hint, QWidget* content, QWidget* parent = nullptr);
};

} // namespace talvorn
