#pragma once

#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class KitSurface;
class KitText;

// A titled block of settings rows: the title (15 points, bold, rounded, a heading), the rows stacked
// on the surface colour in a rectangle of radius 16 with V2Shadow (16 points of padding at the sides,
// 6 above and below), and an optional note 8 points under the surface, indented by 4.
class V3OptionGroup final : public QWidget {
public:
    V3OptionGroup(const QString& title, const std::optional<QString>& note, QWidget* parent = nullptr);

    // Appends to the group's rows (option rows, dividers between them); the group takes it over.
    void addContent(QWidget* content);

    KitText* titleText() const { return m_title; }
    KitText* noteText() const { return m_note; }
    KitSurface* surface() const { return m_surface; }

private:
    KitText* m_title;
    KitText* m_note = nullptr;
    KitSurface* m_surface;
    QVBoxLayout* m_rows;
};

} // namespace talvorn
