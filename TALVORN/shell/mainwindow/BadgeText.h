#pragma once

#include <QWidget>

namespace talvorn {

class KitText;

// The text of a sidebar badge: a short count or time in the 11-point system font, secondary colour.
class BadgeText final : public QWidget {
    Q_OBJECT

public:
    static constexpr int textPixels = 11;

    explicit BadgeText(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

private:
    KitText* m_text;
};

} // namespace talvorn
