#pragma once

#include <QWidget>

class QScrollArea;
class QStackedWidget;

namespace talvorn {

class AppModel;
class SafeModeBanner;

// The content of every window of the "main" group: the safe-mode banner on top while the model runs
// in safe mode, and below it the page area. A page appears here only once its page exists; there is
// no sidebar entry for one that does not. Main thread only.
class MainWindowView final : public QWidget {
    Q_OBJECT

public:
    // Padding around a page, on every side.
    static constexpr int pagePadding = 24;

    explicit MainWindowView(AppModel& model, QWidget* parent = nullptr);

    // Wraps `page` in the vertically scrolling container the page area shows, named `name`: the page
    // spans the width inside the padding (up to its own maximum width, centred beyond it) and keeps its
    // natural height. Takes over `page`.
    static QScrollArea* hostPage(QWidget* page, const QString& name);

    // None outside safe mode.
    SafeModeBanner* safeModeBanner() const { return m_banner; }
    QStackedWidget* pageArea() const { return m_pages; }

private:
    SafeModeBanner* m_banner = nullptr;
    QStackedWidget* m_pages;
};

} // namespace talvorn
