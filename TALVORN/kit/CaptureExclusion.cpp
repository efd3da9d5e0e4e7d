#include "TALVORN/kit/CaptureExclusion.h"

#include <QEvent>

namespace talvorn {
namespace {

// Read by our capture tools on any of our windows; the owner sets it through setExcluded.
constexpr const char* excludedProperty = "talvornExcludedFromCapture";
// Set while a hold has the window off the screen; cleared when its owner hides it for good.
constexpr const char* heldProperty = "talvornHeldOffCapture";

} // namespace

CaptureExclusion& CaptureExclusion::instance() {
    static CaptureExclusion* exclusion = new CaptureExclusion;
    return *exclusion;
}

void CaptureExclusion::setExcluded(QWidget& window, bool excluded, std::function<void()> showAgain) {
    CaptureExclusion& self = instance();
    if (isExcluded(window) == excluded)
        return;
    window.setProperty(excludedProperty, excluded);
    self.m_windows.removeIf([&window](const Marked& known) { return known.window.isNull() || known.window == &window; });
    if (excluded) {
        self.m_windows.append(Marked{&window, std::move(showAgain)});
        window.installEventFilter(&self);
    } else {
        window.removeEventFilter(&self);
    }
    emit self.changed();
}

bool CaptureExclusion::isExcluded(const QWidget& window) { return window.property(excludedProperty).toBool(); }

QList<quint32> CaptureExclusion::shownWindowNumbers() {
    QList<quint32> numbers;
    for (const Marked& marked : std::as_const(instance().m_windows))
        if (marked.window && marked.window->isVisible() && isExcluded(*marked.window))
            numbers.append(quint32(marked.window->winId()));
    return numbers;
}

std::unique_ptr<CaptureExclusion::Hold> CaptureExclusion::takeOff(const platform::ScreenCapture& screen) {
    const QList<quint32> leaving = shownWindowNumbers();
    if (leaving.isEmpty())
        return nullptr;
    auto hold = std::make_unique<Hold>();
    // Watched while they still show: once one is gone from the server, nothing tells whether what lay
    // beneath it was drawn over already.
    if (auto watch = screen.watchOffScreen(leaving))
        hold->m_offScreen.append(std::move(watch));
    for (const Marked& marked : std::as_const(instance().m_windows)) {
        QWidget* window = marked.window.data();
        if (!window || !window->isVisible() || !isExcluded(*window))
            continue;
        window->setProperty(heldProperty, true);
        window->hide();
        hold->m_hidden.append({window, marked.showAgain});
    }
    if (hold->m_hidden.isEmpty())
        return nullptr;
    return hold;
}

void CaptureExclusion::hideForGood(QWidget& window) {
    window.setProperty(heldProperty, false);
    window.hide();
}

void CaptureExclusion::Hold::adopt(Hold&& other) {
    m_hidden += std::exchange(other.m_hidden, {});
    m_offScreen += std::exchange(other.m_offScreen, {});
}

CaptureExclusion::Hold::~Hold() {
    for (const auto& [window, showAgain] : std::as_const(m_hidden)) {
        if (!window || !window->property(heldProperty).toBool())
            continue;
        window->setProperty(heldProperty, false);
        // Unmarked meanwhile too: the user let it show, and it had been shown.
        if (showAgain)
            showAgain();
        else
            window->show();
    }
}

bool CaptureExclusion::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        emit changed();
    return QObject::eventFilter(watched, event);
}

} // namespace talvorn
