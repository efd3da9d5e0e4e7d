/*
 * Shows the state of AppsExtrasController as a title, three buttons, two text lines and a list,
 * and turns clicks into controller calls. The section keeps no copy of the data: the controller's
 * changed signal leads to rebuild, which reads everything again and replaces the list widget. A
 * click on a command therefore leaves labels and rows alone, and they follow with the next changed
 * signal. Uninstalling is the one command that goes through a dialog first.
 */
#include "TALVORN/apps/leftovers/PackagesSection.h"

#include "TALVORN/apps/leftovers/AppsExtrasController.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

PackagesSection::PackagesSection(AppsExtrasController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(m_controller.packageManagerName());
    title->setFont(KitFont::make(13, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    m_refresh = new QPushButton(QStringLiteral("Refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_controller.refreshPackages(); });
    m_updateAll = new QPushButton(QStringLiteral("Update All"));
    connect(m_updateAll, &QPushButton::clicked, this, [this] { m_controller.updateAllPackages(); });
    m_cleanUp = new QPushButton(QStringLiteral("Clean Up"));
    connect(m_cleanUp, &QPushButton::clicked, this, [this] { m_controller.cleanUpPackages(); });
    header->addWidget(m_refresh);
    header->addWidget(m_updateAll);
    header->addWidget(m_cleanUp);
    column->addLayout(header);
    m_summary = new QLabel;
    m_summary->setFont(V3Palette::detail());
    column->addWidget(m_summary);
    m_message = new QLabel;
    m_message->setFont(V3Palette::detail());
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_message);
    m_listHost = new QVBoxLayout;
    column->addLayout(m_listHost);
    connect(&m_controller, &AppsExtrasController::changed, this, &PackagesSection::rebuild);
    // The first fill; the connection above only brings later changes.
    rebuild();
}

// While a command runs, its text replaces the counts. Before the first read the result is empty,
// and rebuild then hides the line. With 3 apps, 12 tools and no cleanup size it starts "3 apps ·
// 12 tools installed with" and ends "Nothing to clean".
QString PackagesSection::summary() const {
    if (m_controller.packagesBusy())
        return *m_controller.packagesBusy();
    if (!m_controller.hasReadPackages())
        return {};
    int apps = 0, tools = 0;
    for (const PackageManager::Package& package : m_controller.packages())
        (package.app ? apps : tools)++;
    // The manager's name is joined on after both numbers are filled in, so a percent sign in it
    // can't be taken for a placeholder.
    QString text = QStringLiteral("%1 apps \u00B7 %2 tools installed with ").arg(apps).arg(tools) + m_controller.packageManagerName();
    text += m_controller.cleanupSize() ? QStringLiteral(" \u00B7 a cleanup frees about ") + *m_controller.cleanupSize()
                                       : QStringLiteral(" \u00B7 Nothing to clean");
    return text;
}

// Updates the fixed widgets in place but drops the list and makes it anew. It ends in one of three
// states: the not-installed notice, no list at all before the first read, or the rows.
void PackagesSection::rebuild() {
    const bool installed = m_controller.packagesInstalled();
    const bool busy = m_controller.packagesBusy().has_value();
    const bool read = m_controller.hasReadPackages();
    m_refresh->setVisible(installed);
    m_refresh->setEnabled(!busy);
    m_updateAll->setVisible(installed && read);
    // Update All needs an outdated entry, and Clean Up below needs a known size, so neither can be
    // clicked without something to act on.
    m_updateAll->setEnabled(!busy && !m_controller.outdated().isEmpty());
    m_cleanUp->setVisible(installed && read);
    m_cleanUp->setEnabled(!busy && m_controller.cleanupSize().has_value());
    m_summary->setText(summary());
    m_summary->setVisible(!m_summary->text().isEmpty());
    m_message->setText(m_controller.packagesMessage().value_or(QString()));
    m_message->setVisible(m_controller.packagesMessage().has_value());
    if (m_list) {
        // Later, not now: the button whose click led here may be inside it.
        m_listHost->removeWidget(m_list);
        // Leaving the layout doesn't hide a widget: until the event loop deletes it, the old list
        // would still be drawn under the new one.
        m_list->hide();
        m_list->deleteLater();
        // Cleared at once because the returns below may set no new list, and the next rebuild must
        // not touch a widget already due for deletion.
        m_list = nullptr;
    }
    if (!installed) {
        m_list = new V2Empty(QStringLiteral("archivebox"),
                             m_controller.packageManagerName() +
                                 QStringLiteral(" isn't installed. Install it with the system's software tool to list "
                                                "and update its apps here."));
        m_listHost->addWidget(m_list);
        return;
    }
    if (!read)
        return;
    m_list = new QWidget;
    auto* rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    // Builds one row and ties its button to run. The lambda borrows rows and busy by reference, so
    // it may only be used inside this call; the handlers outlive it, which is why the loops below
    // hand them copies of the name and not the loop variable.
    auto addRow = [&](const QString& name, const QString& detail, const QString& action, std::function<void()> run) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 2, 8, 2);
        auto* label = new QLabel(name);
        label->setFont(KitFont::make(13, QFont::DemiBold));
        auto* more = new QLabel(detail);
        more->setFont(V3Palette::caption());
        more->setForegroundRole(QPalette::PlaceholderText);
        line->addWidget(label);
        line->addWidget(more, 1);
        auto* button = new QPushButton(action);
        button->setEnabled(!busy);
        connect(button, &QPushButton::clicked, this, std::move(run));
        line->addWidget(button);
        rows->addWidget(row);
    };
    // Updates come before the installed apps, tools included. An app found in both lists gets two
    // rows, one to update and one to uninstall.
    for (const PackageManager::Outdated& item : m_controller.outdated()) {
        const QString name = item.name;
        const bool app = item.app;
        addRow(name, item.current.isEmpty() ? QStringLiteral("a new version is available") : item.current + QStringLiteral(" available"),
               QStringLiteral("Update"), [this, name, app] { m_controller.updatePackage(name, app); });
    }
    // Tools get no uninstall row; they are counted in the summary and appear above when outdated.
    for (const PackageManager::Package& package : m_controller.packages()) {
        if (!package.app)
            continue;
        const QString name = package.name;
        addRow(name, package.version, QStringLiteral("Uninstall\u2026"), [this, name] { askToUninstall(name); });
    }
    m_listHost->addWidget(m_list);
}

// Returns before the user has answered, so the name is copied into the handler. The box deletes
// itself once finished, and a caller must not keep the pointer beyond that.
QMessageBox* PackagesSection::askToUninstall(const QString& name) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Uninstall ") + name + QStringLiteral("?"),
                                QStringLiteral("Uninstall ") + name + QStringLiteral("?"), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("uninstallConfirmation"));
    box->setInformativeText(m_controller.packageManagerName() +
                            QStringLiteral(" removes the app. What it saved in your home folder stays, and Leftovers "
                                           "can show it later."));
    QPushButton* remove = box->addButton(QStringLiteral("Uninstall"), QMessageBox::DestructiveRole);
    // Cancel is the default: a destructive step is never one Return away.
    box->setDefaultButton(box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    // Only the Uninstall button itself leads to the command; any other way out of the box leaves
    // the app alone.
    connect(box, &QMessageBox::buttonClicked, this, [this, remove, name](QAbstractButton* clicked) {
        if (clicked == remove)
            m_controller.uninstallPackage(name);
    });
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    box->setWindowModality(Qt::WindowModal);
    box->show();
    return box;
}

} // namespace talvorn
