#include "TALVORN/kit/KitAccessibleWindows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <mutex>

namespace talvorn {

namespace {

QAccessibleInterface* windowFactory(const QString& className, QObject* object) {
    // Only where Qt would make a bare widget's interface: every other class keeps its own.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow())
        return nullptr;
    const Qt::WindowType type = widget->windowType();
    const bool dialog = type == Qt::Dialog || type == Qt::Sheet;
    return new QAccessibleWidget(widget, dialog ? QAccessible::Dialog : QAccessible::Window);
}

} // namespace

void KitAccessibleWindows::install() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&windowFactory); });
}

} // namespace talvorn
