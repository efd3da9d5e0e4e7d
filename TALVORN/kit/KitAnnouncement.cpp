#include "TALVORN/kit/KitAnnouncement.h"

#include "TALVORN/kit/KitAccessibleEvents.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <mutex>

namespace talvorn {

namespace {

const char* const announcerName = "kitAnnouncement";

// Never drawn and never in the way: it exists only for assistive technologies.
// (Its name is held apart from the accessible name, which Qt would announce as a change of its own.)
class Announcer final : public QWidget {
public:
    explicit Announcer(QWidget* window) : QWidget(window) {
        setObjectName(QLatin1String(announcerName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    QString message;
};

// A notification named by the result it tells. It reads as showing while the window is: a reader
// ignores a notification that it is told is hidden.
class AnnouncerInterface final : public QAccessibleWidget {
public:
    explicit AnnouncerInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? static_cast<const Announcer*>(widget())->message : QString();
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const bool shown = widget()->window()->isVisible();
        state.invisible = !shown;
        state.offscreen = !shown;
        state.focusable = false;
        return state;
    }
};

QAccessibleInterface* announcerFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || !object || object->objectName() != QLatin1String(announcerName))
        return nullptr;
    return dynamic_cast<Announcer*>(object) ? new AnnouncerInterface(static_cast<QWidget*>(object)) : nullptr;
}

} // namespace

void KitAnnouncement::tell(QWidget* from, const std::optional<QString>& message) {
    if (!message || message->isEmpty()) {
        m_told.clear();
        return;
    }
    if (*message == m_told)
        return;
    m_told = *message;
    announce(from, *message);
}

void KitAnnouncement::announce(QWidget* from, const QString& message) {
    if (!from || message.isEmpty())
        return;
    QWidget* window = from->window();
    if (!window->isVisible())
        return;
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&announcerFactory); });
    auto* announcer = static_cast<Announcer*>(KitAnnouncement::announcer(window));
    if (!announcer)
        announcer = new Announcer(window);
    announcer->message = message;
    if (!KitAccessibleEvents::wanted())
        return;
    // The name first, so that a reader asking on the showing event reads the new result.
    QAccessibleEvent named(announcer, QAccessible::NameChanged);
    KitAccessibleEvents::send(named);
    QAccessibleEvent shown(announcer, QAccessible::ObjectShow);
    KitAccessibleEvents::send(shown);
}

void KitAnnouncement::tellShown(QWidget& shower, const QString& message, Showing showing) {
    static const char* const shownTold = "talvorn.shownTold";
    static const char* const shows = "talvorn.showsMessage";
    QWidget* window = shower.window();
    if (message.isEmpty() || !window->isVisible())
        return;
    const bool marked = shower.property(shows).isValid();
    shower.setProperty(shows, message);
    if (!marked) {
        // Once the message may have left the window, it is forgotten there unless another shown widget
        // still shows it: the next showing of it is told again.
        const auto forget = [window = QPointer<QWidget>(window), message] {
            QTimer::singleShot(settleMilliseconds, window, [window, message] {
                if (!window || window->property(shownTold).toString() != message)
                    return;
                for (const QWidget* other : window->findChildren<QWidget*>())
                    if (other->isVisible() && other->property(shows).toString() == message)
                        return;
                window->setProperty(shownTold, QVariant());
            });
        };
        QObject::connect(&shower, &QObject::destroyed, window, forget);
        struct HideWatch final : QObject {
            std::function<void()> hidden;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Hide)
                    hidden();
                return false;
            }
        };
        auto* watch = new HideWatch;
        watch->hidden = forget;
        watch->setParent(&shower);
        shower.installEventFilter(watch);
    }
    if (showing == Showing::whileShown && window->property(shownTold).toString() == message)
        return;
    window->setProperty(shownTold, message);
    announce(&shower, message);
}

void KitAnnouncement::tellUnlessFocused(QWidget& control, const QString& message, bool renamed) {
    if (!renamed || !control.hasFocus())
        announce(&control, message);
}

QWidget* KitAnnouncement::announcer(const QWidget* window) {
    if (!window)
        return nullptr;
    auto* found = window->findChild<QWidget*>(QLatin1String(announcerName), Qt::FindDirectChildrenOnly);
    return dynamic_cast<Announcer*>(found);
}

} // namespace talvorn
