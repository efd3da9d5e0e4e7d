/*
 * Builds a settings page of four option groups whose buttons lead elsewhere: to one of the
 * application's windows, to a web address, or to a relaunch. The constructor does all the
 * building, with two local helpers that make the window and link buttons. A click on those goes
 * out through the two callbacks given at construction, while the safe-mode button goes through
 * restart(), which asks the model, then the user, and only then relaunches. The safe-mode texts
 * are chosen once, from the model's state while the page is built.
 */
#include "TALVORN/shell/settings/AdvancedSettings.h"

#include "TALVORN/shell/entry/scenes/ConfirmRestart.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/settings/HelpLinks.h"
#include "TALVORN/shell/settings/SettingsPage.h"

#include <QDesktopServices>
#include <QVBoxLayout>

namespace talvorn {

AdvancedSettings::AdvancedSettings(AppModel& model, OpenWindow openWindow, OpenLink openLink, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_openWindow(std::move(openWindow))
    , m_openLink(openLink ? std::move(openLink) : OpenLink([](const QUrl& address) { QDesktopServices::openUrl(address); }))
    , m_page(new SettingsPage(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    // The click handler keeps its own copy of the identifier, because it runs long after the
    // string passed in here is gone. The object name is built from the same identifier:
    // "configuration" gives "open-configuration".
    const auto windowButton = [this](const QString& title, const QString& identifier) {
        auto* button = new KitBorderedButton(title);
        button->setObjectName(QStringLiteral("open-") + identifier);
        connect(button, &KitBorderedButton::clicked, this, [this, identifier] {
            if (m_openWindow)
                m_openWindow(identifier);
        });
        return button;
    };
    // The tooltip shows where the button leads before it is pressed. The address is parsed once,
    // and the click opens that same QUrl.
    const auto linkButton = [this](const QString& title, const char* link) {
        auto* button = new KitBorderedButton(title);
        const QUrl address(QString::fromLatin1(link));
        button->setToolTip(address.toDisplayString());
        connect(button, &KitBorderedButton::clicked, this, [this, address] { m_openLink(address); });
        return button;
    };

    // Moving settings to or from another computer happens in a window of its own.
    auto* backup = new V3OptionGroup(QStringLiteral("Backup"), std::nullopt);
    backup->addContent(new V3OptionRow(QStringLiteral("Import, export & recovery"),
                                       QStringLiteral("Move your settings to another computer, or go back to a "
                                                      "recovery copy."),
                                       windowButton(QStringLiteral("Open…"), QStringLiteral("configuration"))));
    m_page->addContent(backup);

    // An engaged optional means this run is in safe mode. It picks both the row's title and the
    // button's label: with a value they read "Running in Safe Mode" and "Restart Normally…".
    const bool inSafeMode = m_model.safeMode().has_value();
    m_troubleshooting =
        new V3OptionGroup(QStringLiteral("Troubleshooting"),
                          QStringLiteral("Safe Mode starts TALVORN with every background feature off."));
    m_troubleshooting->addContent(new V3OptionRow(QStringLiteral("Diagnostics"),
                                                  QStringLiteral("A report to check what's going on."),
                                                  windowButton(QStringLiteral("Open…"), QStringLiteral("diagnostics"))));
    m_troubleshooting->addContent(new KitDivider);
    m_safeModeButton = new KitBorderedButton(inSafeMode ? QStringLiteral("Restart Normally…")
                                                        : QStringLiteral("Restart in Safe Mode…"));
    connect(m_safeModeButton, &KitBorderedButton::clicked, this, &AdvancedSettings::restart);
    m_safeModeRow =
        new V3OptionRow(inSafeMode ? QStringLiteral("Running in Safe Mode") : QStringLiteral("Safe Mode"),
                        std::nullopt, m_safeModeButton);
    m_troubleshooting->addContent(m_safeModeRow);
    m_page->addContent(m_troubleshooting);

    auto* help = new V3OptionGroup(QStringLiteral("Help and community"), std::nullopt);
    m_helpCenterButton = linkButton(QStringLiteral("Open"), helpCenterLink);
    help->addContent(new V3OptionRow(QStringLiteral("Help Center"),
                                     QStringLiteral("Guides for installing TALVORN and for using each of its tools."),
                                     m_helpCenterButton));
    help->addContent(new KitDivider);
    m_communityButton = linkButton(QStringLiteral("Join"), communityLink);
    help->addContent(new V3OptionRow(QStringLiteral("Discord"),
                                     QStringLiteral("Ask questions, suggest tools and talk with other TALVORN users."),
                                     m_communityButton));
    m_page->addContent(help);

    auto* about = new V3OptionGroup(QStringLiteral("About"), std::nullopt);
    m_acknowledgementsButton = windowButton(QStringLiteral("Show…"), QStringLiteral("acknowledgements"));
    m_acknowledgementsRow =
        new V3OptionRow(QStringLiteral("Acknowledgements"), std::nullopt, m_acknowledgementsButton);
    about->addContent(m_acknowledgementsRow);
    m_page->addContent(about);
}

// A normal restart passes an empty list, so leaving safe mode means leaving the flag out rather
// than passing an opposite one.
QStringList AdvancedSettings::relaunchArguments(bool intoSafeMode) {
    return intoSafeMode ? QStringList{QStringLiteral("--safe-mode")} : QStringList{};
}

// The model is asked first, so nobody confirms a restart that cannot happen. The target is the
// opposite of the present mode: with no safe mode now, intoSafeMode is true and the relaunch gets
// "--safe-mode". A declined confirmation leaves everything as it was.
void AdvancedSettings::restart() {
    if (!m_model.canRelaunch())
        return;
    const bool intoSafeMode = !m_model.safeMode().has_value();
    if (!confirmRestart(intoSafeMode, window()))
        return;
    m_model.relaunch(relaunchArguments(intoSafeMode));
}

} // namespace talvorn
