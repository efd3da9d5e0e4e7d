#include "TALVORN/maintenance/transferpage/ConfigurationProfilesReview.h"
#include "TALVORN/maintenance/transferpage/ConfigurationLook.h"

#include "TALVORN/maintenance/transfer/ConfigurationTransferController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

using configurationlook::reviewLine;

QString roleTitle(SettingsAudioRole role) {
    return role == SettingsAudioRole::output ? QObject::tr("Output") : QObject::tr("Input");
}

// The picker of one route of one imported profile: no choice, leave unchanged, a stale device, then
// the devices that can take the route now.
QComboBox* devicePicker(ConfigurationTransferController& controller, const SettingsSectionProfile& profile,
                        SettingsAudioRole role, bool busy) {
    const QList<SettingsAudioDevice> candidates = controller.profileDeviceCandidates(role);
    const QHash<QUuid, SettingsDeviceChoice>& table =
        role == SettingsAudioRole::input ? controller.mappings.profiles.inputs : controller.mappings.profiles.outputs;
    const auto stored = table.constFind(profile.id);
    QString tag;
    if (stored != table.cend())
        tag = stored->has_value() ? (*stored)->uid : ConfigurationProfilesReview::leaveUnchangedTag;
    const bool unavailable = stored != table.cend() && stored->has_value() &&
                             std::none_of(candidates.cbegin(), candidates.cend(),
                                          [&](const SettingsAudioDevice& device) { return device.uid == (*stored)->uid; });

    auto* picker = new QComboBox;
    picker->setObjectName(QStringLiteral("profile-device:") + (role == SettingsAudioRole::output ? QStringLiteral("output:") : QStringLiteral("input:")) +
                          profile.id.toString(QUuid::WithoutBraces).toUpper());
    picker->addItem(QObject::tr("Choose a Device"), QString());
    picker->addItem(QObject::tr("Leave ") + roleTitle(role) + QObject::tr(" Unchanged"),
                    ConfigurationProfilesReview::leaveUnchangedTag);
    if (unavailable)
        picker->addItem(QObject::tr("Unavailable Device"), tag);
    for (const SettingsAudioDevice& device : candidates)
        picker->addItem(device.name, device.uid);
    picker->setCurrentIndex(std::max(picker->findData(tag), 0));
    picker->setEnabled(!busy);
    QObject::connect(picker, &QComboBox::activated, picker, [&controller, picker, role, id = profile.id] {
        const QString chosen = picker->currentData().toString();
        if (chosen == ConfigurationProfilesReview::leaveUnchangedTag)
            controller.setProfileDevice(std::nullopt, true, role, id);
        else
            controller.setProfileDevice(chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen), false, role, id);
    });
    return picker;
}

QWidget* profileRow(ConfigurationTransferController& controller, const SettingsSectionProfile& profile, qsizetype position,
                    const QHash<QUuid, SettingsSavedProfile>& matched, bool busy) {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    const bool selected = controller.mappings.profiles.selected.contains(profile.id);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* box = new QCheckBox;
    box->setObjectName(QStringLiteral("profile:") + profile.id.toString(QUuid::WithoutBraces).toUpper());
    box->setChecked(selected);
    box->setEnabled(!busy);
    box->setAccessibleName(QObject::tr("Profile ") + QLocale().toString(qlonglong(position)));
    QObject::connect(box, &QCheckBox::toggled, box,
                     [&controller, id = profile.id](bool on) { controller.setProfileSelected(id, on); });
    head->addWidget(box, 0, Qt::AlignTop);
    auto* label = new QVBoxLayout;
    label->setSpacing(2);
    label->addWidget(reviewLine(QObject::tr("Profile ") + QLocale().toString(qlonglong(position))));
    label->addWidget(reviewLine(profile.summary, true, true));
    head->addLayout(label, 1);
    layout->addLayout(head);
    if (!selected)
        return row;

    // Titles in one column, their pickers beside them in the next.
    auto* details = new QGridLayout;
    details->setContentsMargins(22, 0, 0, 0);
    details->setHorizontalSpacing(12);
    details->setVerticalSpacing(8);
    details->setColumnStretch(1, 1);
    const auto title = [](const QString& text) {
        QLabel* label = reviewLine(text);
        label->setWordWrap(false);
        return label;
    };
    int rows = 0;
    if (const auto saved = matched.constFind(profile.id); saved != matched.cend()) {
        const int at = rows++;
        details->addWidget(title(QObject::tr("Also saved on this computer as \u201C") + saved->name + QStringLiteral("\u201D")),
                           at, 0);
        auto* picker = new QComboBox;
        picker->setObjectName(QStringLiteral("profile-replace:") + profile.id.toString(QUuid::WithoutBraces).toUpper());
        picker->addItem(QObject::tr("Add as a New Profile"), false);
        picker->addItem(QObject::tr("Replace \u201C") + saved->name + QStringLiteral("\u201D"), true);
        picker->setCurrentIndex(controller.mappings.profiles.replacing.contains(profile.id) ? 1 : 0);
        picker->setEnabled(!busy);
        QObject::connect(picker, &QComboBox::activated, picker, [&controller, picker, id = profile.id] {
            controller.setProfileReplacing(id, picker->currentData().toBool());
        });
        details->addWidget(picker, at, 1);
    }
    for (const SettingsAudioRole role : {SettingsAudioRole::output, SettingsAudioRole::input}) {
        if (!(role == SettingsAudioRole::output ? profile.usesOutput : profile.usesInput))
            continue;
        const int at = rows++;
        details->addWidget(title(roleTitle(role) + QObject::tr(" Device")), at, 0);
        details->addWidget(devicePicker(controller, profile, role, busy), at, 1);
    }
    layout->addLayout(details);
    return row;
}

} // namespace

ConfigurationProfilesReview::ConfigurationProfilesReview(ConfigurationTransferController& controller, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("configuration-profiles"));
    const bool busy = controller.isBusy();
    const QList<SettingsSectionProfile> profiles = controller.sharedProfiles();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* title = reviewLine(tr("Choose Profiles"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(reviewLine(tr("Profile names and audio devices are not shared. Choose this computer's devices for "
                              "each profile, or leave that audio route unchanged. Imported profiles are only "
                              "saved; they never start automatically."),
                           true, true));
    if (profiles.isEmpty()) {
        layout->addWidget(reviewLine(tr("This file contains no profiles.")));
        return;
    }

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    auto* refresh = new QPushButton(tr("Refresh Audio Devices"));
    refresh->setObjectName(QStringLiteral("Refresh Audio Devices"));
    refresh->setEnabled(!busy);
    connect(refresh, &QPushButton::clicked, this, [&controller] { controller.refreshImportChoices(); });
    top->addWidget(refresh);
    auto* count = reviewLine(QLocale().toString(qlonglong(controller.profileCountAfterImport())) + tr(" of ") +
                           QLocale().toString(libraryLimit) + tr(" profiles after import"),
                       true, true);
    count->setObjectName(QStringLiteral("configuration-profile-count"));
    top->addWidget(count, 1);
    layout->addLayout(top);

    if (const std::optional<QString>& issue = controller.profileDeviceIssue()) {
        auto* text = reviewLine(*issue, true);
        text->setObjectName(QStringLiteral("configuration-profile-device-issue"));
        layout->addWidget(text);
    }
    const QHash<QUuid, SettingsSavedProfile> matched = controller.matchedLocalProfiles();
    for (qsizetype index = 0; index < profiles.size(); ++index)
        layout->addWidget(profileRow(controller, profiles.at(index), index + 1, matched, busy));
    if (const std::optional<QString> issue = controller.profileImportIssue()) {
        auto* text = reviewLine(*issue, true, true);
        text->setObjectName(QStringLiteral("configuration-profile-issue"));
        layout->addWidget(text);
    }
}

} // namespace talvorn
