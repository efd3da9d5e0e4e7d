/*
 * Builds the settings panel for updates and keeps it in step with an UpdateController. The
 * constructor lays out a status row with one button, a notice and a switch, then connects them.
 * Clicks go to the controller, and its change signals lead to refresh, which reads the current
 * state again and rewrites the texts. The panel holds only a reference to the controller, so the
 * controller must outlive it.
 */
#include "TALVORN/maintenance/update/UpdateSettingsGroup.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/maintenance/update/UpdateController.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace talvorn {

namespace {

using Kind = UpdateController::Phase::Kind;

} // namespace

// Works from the controller's phase alone and touches no widget, so refresh can call it at any
// time.
QString UpdateSettingsGroup::statusFor(const UpdateController& updates) {
    const UpdateController::Phase& phase = updates.phase();
    switch (phase.kind) {
    case Kind::upToDate:
        // The date is converted to local time before its time part is taken; the day is not shown.
        return QStringLiteral("Up to date · checked ") + QLocale().toString(phase.date.toLocalTime().time(), QLocale::ShortFormat);
    case Kind::available:
        // The release is tested first, because the phase may hold none; the version is then left
        // blank.
        return QStringLiteral("Version %1 is available").arg(phase.release ? phase.release->version : QString());
    case Kind::downloading:
        return QStringLiteral("Downloading an update…");
    // Both phases show one text, so the line does not change when verifying gives way to ready.
    case Kind::verifying:
    case Kind::ready:
        return QStringLiteral("Installing an update…");
    case Kind::failed:
        return phase.message;
    case Kind::checking:
        return QStringLiteral("Checking…");
    // Idle has no news of its own and leaves the switch for the general line below.
    case Kind::idle:
        break;
    }
    return QStringLiteral("Works on Debian 12 or later and systems like it, on this computer's processor.");
}

// offerMove may be empty; the notice then appears without its button.
UpdateSettingsGroup::UpdateSettingsGroup(UpdateController& updates, std::function<void()> offerMove, QWidget* parent)
    : QWidget(parent)
    , m_updates(updates) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new V3OptionGroup(QStringLiteral("Updates"), std::nullopt);
    layout->addWidget(group);

    auto* status = new QWidget;
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 10, 0, 10);
    statusRow->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    m_version = new KitText(QStringLiteral("TALVORN %1 (%2)").arg(updates.currentVersion()).arg(updates.currentBuild()),
                            KitFont::make(14, QFont::Normal), KitSystemColors::label());
    // Starts empty; refresh fills it at the end of the constructor.
    m_status = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    lines->addWidget(m_version);
    lines->addWidget(m_status);
    statusRow->addLayout(lines, 1);
    m_action = new KitBorderedButton(QStringLiteral("Check Now"));
    statusRow->addWidget(m_action);
    group->addContent(status);
    // The phase is read at the time of the click, since one button serves two purposes. The test
    // must stay the same as the one refresh uses for the label, or the button would do something
    // other than it says.
    connect(m_action, &QAbstractButton::clicked, this, [this] {
        if (m_updates.phase().kind == Kind::available)
            m_updates.showWindow();
        else
            m_updates.check(true);
    });

    m_notice = new QWidget;
    auto* noticeColumn = new QVBoxLayout(m_notice);
    noticeColumn->setContentsMargins(0, 0, 0, 0);
    // The divider belongs to the notice, so it disappears together with the text when the notice
    // is hidden.
    noticeColumn->addWidget(new KitDivider);
    auto* noticeRow = new QHBoxLayout;
    noticeRow->setContentsMargins(0, 8, 0, 8);
    noticeRow->setSpacing(12);
    m_noticeText = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    noticeRow->addWidget(m_noticeText, 1);
    m_move = new KitBorderedButton(QStringLiteral("Move to ~/Applications…"));
    noticeRow->addWidget(m_move);
    m_move->setVisible(static_cast<bool>(offerMove));
    // The handler keeps its own copy of offerMove, as the parameter is gone by the time of a
    // click. Calling an empty std::function would throw, hence the test.
    connect(m_move, &QAbstractButton::clicked, this, [this, offerMove] {
        m_updates.dismiss();
        if (offerMove)
            offerMove();
    });
    noticeColumn->addLayout(noticeRow);
    group->addContent(m_notice);

    group->addContent(new KitDivider);
    m_automatic = V3OptionRow::withSwitch(QStringLiteral("Check for updates automatically"),
                                          QStringLiteral("Every hour. A new version pops up by itself; you decide when to install."),
                                          updates.checksAutomatically());
    connect(m_automatic, &V3OptionRow::toggled, this, [this](bool on) { m_updates.setChecksAutomatically(on); });
    group->addContent(m_automatic);

    // Both signals lead to the same full refresh, so no handler needs to know what changed.
    connect(&m_updates, &UpdateController::phaseChanged, this, &UpdateSettingsGroup::refresh);
    connect(&m_updates, &UpdateController::checksAutomaticallyChanged, this, &UpdateSettingsGroup::refresh);
    // The signals report only later changes; without this first call the status would stay empty
    // and the notice would not yet depend on locationProblem.
    refresh();
}

// Gives the text last set by refresh rather than working it out anew from the phase.
QString UpdateSettingsGroup::statusLine() const {
    return m_status->text();
}

// Sets every changing part from the controller on each call, so it can be repeated and does not
// depend on the phase before.
void UpdateSettingsGroup::refresh() {
    m_status->setText(statusFor(m_updates));
    const bool available = m_updates.phase().kind == Kind::available;
    m_action->setText(available ? QStringLiteral("Install Update…") : QStringLiteral("Check Now"));
    // Disabled while a check runs, so a click cannot ask for another one meanwhile.
    m_action->setEnabled(m_updates.phase().kind != Kind::checking);
    // The switch takes the controller's value, so a change made elsewhere shows here too.
    m_automatic->setChecked(m_updates.checksAutomatically());
    const std::optional<UpdateFailure> problem = m_updates.locationProblem();
    m_notice->setVisible(problem.has_value());
    if (problem) {
        // Only translocated gets the wording about a temporary copy; any other problem gets the
        // one about ~/Applications. The button's text follows the same choice, while its click
        // handler stays the same. Without a problem the old texts remain, hidden with the notice.
        const bool temporary = problem->kind == UpdateFailure::Kind::translocated;
        m_noticeText->setText(temporary ? QStringLiteral("TALVORN runs from a temporary copy, so updates can't install by themselves.")
                                        : QStringLiteral("TALVORN isn't in ~/Applications, where an update can replace it, so "
                                                         "updates can't install by themselves."));
        m_move->setText(temporary ? QStringLiteral("Fix and Reopen…") : QStringLiteral("Move to ~/Applications…"));
    }
}

} // namespace talvorn
