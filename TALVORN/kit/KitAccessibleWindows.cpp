#include "TALVORN/kit/KitAccessibleWindows.h"

#include "TALVORN/kit/KitAccessibleEvents.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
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

// A button of our own drawing (a switch, an island tab or action): a check box while it is checkable,
// a button otherwise, whose toggle or press action is a click. Qt's own button interface toggles a
// checkable button without a click, so a screen reader's user saw it change while what follows its
// click, as a pointer's or a key's does, stayed as it was. The interface is made once, maybe before the
// button turns checkable, so it reads the button afresh each time.
class DrawnButtonAccessible final : public QAccessibleWidget {
public:
    explicit DrawnButtonAccessible(QAbstractButton* target)
        : QAccessibleWidget(target, QAccessible::Button) {}

    QAccessible::Role role() const override {
        return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }
    QString text(QAccessible::Text t) const override {
        QString said = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && said.isEmpty())
            said = button()->text();
        return said;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = button()->isCheckable();
        state.checked = button()->isCheckable() && button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }
    QStringList actionNames() const override {
        if (!button()->isEnabled())
            return QAccessibleWidget::actionNames();
        return QStringList{button()->isCheckable() ? toggleAction() : pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == toggleAction() || name == pressAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Qt renames a window without telling assistive technologies, so a screen reader that keeps the names
// it read went on calling the main window by the page it first showed after another page had opened.
class WindowTitleTeller final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && KitAccessibleEvents::wanted()) {
            QAccessibleEvent renamed(watched, QAccessible::NameChanged);
            KitAccessibleEvents::send(renamed);
        }
        return QObject::eventFilter(watched, event);
    }
};

const char* const drawnButtonProperty = "talvorn.readAsDrawnButton";

// Only the buttons that asked: others of the kit's own drawing read as page tabs, radio buttons or
// chips through interfaces of their own.
QAccessibleInterface* drawnButtonFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button || !button->property(drawnButtonProperty).toBool())
        return nullptr;
    return new DrawnButtonAccessible(button);
}

} // namespace

void KitAccessibleWindows::readAsDrawnButton(QAbstractButton& button) {
    install();
    button.setProperty(drawnButtonProperty, true);
}

void KitAccessibleWindows::install() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        QAccessible::installFactory(&windowFactory);
        QAccessible::installFactory(&drawnButtonFactory);
        if (QCoreApplication* application = QCoreApplication::instance())
            application->installEventFilter(new WindowTitleTeller(application));
    });
}

} // namespace talvorn
