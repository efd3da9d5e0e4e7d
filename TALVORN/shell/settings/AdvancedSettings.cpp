#include "TALVORN/shell/settings/AdvancedSettings.h"

#include "TALVORN/shell/entry/scenes/ConfirmRestart.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/settings/SettingsPage.h"

#include <QVBoxLayout>

namespace talvorn {

AdvancedSettings::AdvancedSettings(AppModel& model, OpenWindow openWindow, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_openWindow(std::move(openWindow))
    , m_page(new SettingsPage(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    const bool inSafeMode = m_model.safeMode().has_value();
    m_troubleshooting =
        new V3OptionGroup(QStringLiteral("Troubleshooting"),
                          QStringLiteral("Safe Mode starts TALVORN with every background feature off."));
    m_safeModeButton = new KitBorderedButton(inSafeMode ? QStringLiteral("Restart Normally…")
                                                        : QStringLiteral("Restart in Safe Mode…"));
    connect(m_safeModeButton, &KitBorderedButton::clicked, this, &AdvancedSettings::restart);
    m_safeModeRow =
        new V3OptionRow(inSafeMode ? QStringLiteral("Running in Safe Mode") : QStringLiteral("Safe Mode"),
                        std::nullopt, m_safeModeButton);
    auto* diagnostics = new KitBorderedButton(QStringLiteral("Open…"));
    diagnostics->setObjectName(QStringLiteral("open-diagnostics"));
    connect(diagnostics, &KitBorderedButton::clicked, this, [this] {
        if (m_openWindow)
            m_openWindow(QStringLiteral("diagnostics"));
    });
    m_troubleshooting->addContent(
        new V3OptionRow(QStringLiteral("Diagnostics"), QStringLiteral("A report to check what's going on."), diagnostics));
    m_troubleshooting->addContent(m_safeModeRow);
    m_page->addContent(m_troubleshooting);

    // Moving settings to or from another computer happens in a window of its own.
    auto* transfer = new V3OptionGroup(QStringLiteral("Configuration"), std::nullopt);
    auto* openTransfer = new KitBorderedButton(QStringLiteral("Open Configuration…"));
    openTransfer->setObjectName(QStringLiteral("open-configuration"));
    connect(openTransfer, &KitBorderedButton::clicked, this, [this] {
        if (m_openWindow)
            m_openWindow(QStringLiteral("configuration"));
    });
    transfer->addContent(new V3OptionRow(QStringLiteral("Export, import and recovery copies"),
                                         QStringLiteral("Share chosen settings with another computer, review a shared "
                                                        "file, and keep local recovery copies."),
                                         openTransfer));
    m_page->addContent(transfer);

    auto* about = new V3OptionGroup(QStringLiteral("About"), std::nullopt);
    m_acknowledgementsButton = new KitBorderedButton(QStringLiteral("Show…"));
    connect(m_acknowledgementsButton, &KitBorderedButton::clicked, this, [this] {
        if (m_openWindow)
            m_openWindow(QStringLiteral("acknowledgements"));
    });
    m_acknowledgementsRow =
        new V3OptionRow(QStringLiteral("Acknowledgements"), std::nullopt, m_acknowledgementsButton);
    about->addContent(m_acknowledgementsRow);
    m_page->addContent(about);
}

QStringList AdvancedSettings::relaunchArguments(bool intoSafeMode) {
    return intoSafeMode ? QStringList{QStringLiteral("--safe-mode")} : QStringList{};
}

void AdvancedSettings::restart() {
    if (!m_model.canRelaunch())
        return;
    const bool intoSafeMode = !m_model.safeMode().has_value();
    if (!confirmRestart(intoSafeMode, window()))
        return;
    m_model.relaunch(relaunchArguments(intoSafeMode));
}

} // namespace talvorn
