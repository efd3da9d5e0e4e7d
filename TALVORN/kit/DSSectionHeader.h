#pragma once

#include <QWidget>

namespace talvorn {

class KitText;

// A section heading (the heading font, read as a heading) with a slot for the caller's controls at the
// trailing end, at least 8 points away.
class DSSectionHeader final : public QWidget {
public:
    // Takes over `trailing`, which may be null.
    explicit DSSectionHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    KitText* titleView() const { return m_title; }
    QWidget* trailing() const { return m_trailing; }

private:
    KitText* m_title;
    QWidget* m_trailing;
};

} // namespace talvorn
