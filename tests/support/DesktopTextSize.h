#pragma once

#include <QApplication>
#include <QFont>

namespace talvorn::testing {

// The desktop's text size for as long as it lives, set as a desktop's font setting sets the application
// font; the font from before comes back when it goes, a failed assertion included.
class DesktopTextSize final {
public:
    explicit DesktopTextSize(qreal points)
        : m_original(QApplication::font()) {
        set(points);
    }
    ~DesktopTextSize() { QApplication::setFont(m_original); }
    DesktopTextSize(const DesktopTextSize&) = delete;
    DesktopTextSize& operator=(const DesktopTextSize&) = delete;

    void set(qreal points) {
        QFont font = m_original;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }

private:
    QFont m_original;
};

} // namespace talvorn::testing
