/*
 * Fills a menu with fan actions and keeps them in step with the controller. Both of the
 * controller's change signals lead to update(), which rereads its state and sets the texts, the
 * enabled flags and the profile submenu. Clicks go the other way, as operations on the controller,
 * except for the page item, which calls the given callback. The constructor creates the fixed
 * items before its own first update(), which dereferences them.
 */
#include "TALVORN/power/fans/FanControlMenu.h"

#include "TALVORN/kit/KitActionText.h"
#include "TALVORN/power/fans/FanControlController.h"

#include <QAction>
#include <QMenu>

namespace talvorn {

FanControlMenu::FanControlMenu(QMenu& menu, FanControlController& controller, std::function<void()> openPage)
    : QObject(&menu)
    , m_menu(menu)
    , m_controller(controller) {
    m_status = m_menu.addAction(QString());
    m_status->setEnabled(false);
    m_open = m_menu.addAction(QStringLiteral("Fan Control\u2026"));
    connect(m_open, &QAction::triggered, this, [openPage = std::move(openPage)] {
        if (openPage)
            openPage();
    });
    m_refresh = m_menu.addAction(QStringLiteral("Refresh Fan State"));
    connect(m_refresh, &QAction::triggered, this,
            [this] { m_controller.perform(FanControlController::Operation::status); });
    m_automatic = m_menu.addAction(QStringLiteral("Return Fans to Automatic"));
    connect(m_automatic, &QAction::triggered, this,
            [this] { m_controller.perform(FanControlController::Operation::stop); });
    connect(&m_controller, &FanControlController::changed, this, &FanControlMenu::update);
    connect(&m_controller, &FanControlController::stateChanged, this, &FanControlMenu::update);
    update();
}

void FanControlMenu::update() {
    m_status->setText(KitActionText::literal(m_controller.enabled() ? m_controller.statusTitle()
                                                                    : QStringLiteral("Fan Control Off")));
    m_refresh->setEnabled(!m_controller.busy());
    m_automatic->setEnabled(!m_controller.busy() &&
                            m_controller.serviceStatus() == FanControlController::ServiceStatus::enabled);

    const auto& library = m_controller.library();
    const bool hasProfiles = library && !library->profiles.isEmpty();
    // A library that is not loaded and an empty one are treated alike. Deleting the submenu also
    // takes its entry out of the parent menu, and the QPointer turns null, so a later update with
    // profiles builds a new one.
    if (!hasProfiles) {
        delete m_profiles;
        return;
    }
    if (!m_profiles) {
        m_profiles = m_menu.addMenu(QStringLiteral("Start Fan Profile"));
        m_profiles->setObjectName(QStringLiteral("startFanProfile"));
    }
    // The submenu's items are the saved profiles in library order; each is kept while its profile is.
    const QList<QAction*> existing = m_profiles->actions();
    qsizetype index = 0;
    for (const FanProfile& profile : library->profiles) {
        QAction* item = index < existing.size() ? existing[index] : nullptr;
        if (!item) {
            item = m_profiles->addAction(QString());
            // An item can come to stand for another profile when the list shifts, so the click
            // reads the id stored in the item at that moment and looks the profile up afresh. An
            // id no longer in the library does nothing.
            connect(item, &QAction::triggered, this, [this, item] {
                const QUuid id = item->data().toUuid();
                if (!m_controller.library())
                    return;
                for (const FanProfile& candidate : m_controller.library()->profiles) {
                    if (candidate.id == id) {
                        m_controller.perform(FanControlController::Operation::start, candidate);
                        return;
                    }
                }
            });
        }
        item->setText(KitActionText::literal(profile.name));
        item->setData(profile.id);
        item->setEnabled(m_controller.canStart(profile));
        ++index;
    }
    // With five items and three profiles index ends at 3, so items 4 and 3 are deleted.
    for (qsizetype extra = existing.size() - 1; extra >= index; --extra)
        delete existing[extra];
}

} // namespace talvorn
