/*
 * Draws the whole profiles page from the controller's current state. The controller's changed
 * signal leads to rebuild(), which either puts up the editor for a draft or throws the old content
 * away and builds new sections from top to bottom. Buttons hold no state of their own: a click
 * calls the controller or opens a confirmation, and the page follows when the controller reports a
 * change. The confirmations are children of the view and not of the rebuilt content, so a rebuild
 * beneath an open one leaves it standing.
 */
#include "TALVORN/automation/profiles/TalvornProfilesView.h"

#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/automation/profiles/TalvornProfileEditor.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {
namespace {

KitText* text(const QString& value, qreal size, const AdaptiveColor& color, QFont::Weight weight = QFont::Normal) {
    return new KitText(value, KitFont::make(size, weight), color);
}

// The suffix needs both identifiers to match, since names can repeat. Two different devices both
// called "Null Output" read "Null Output → Null Output" without it; the same device on both sides
// gets " (already selected)".
QString changeValue(const ProfileAudioChange& change) {
    QString value = change.before.name + QStringLiteral(" \u2192 ") + change.target.name;
    if (change.before.objectID == change.target.objectID && change.before.uid == change.target.uid)
        value += QStringLiteral(" (already selected)");
    return value;
}

} // namespace

// m_controller is bound through m_dependencies, so m_dependencies must stay declared before it in
// the class: members are initialised in declaration order, whatever order is written here.
TalvornProfilesView::TalvornProfilesView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_controller(m_dependencies.controller) {
    setObjectName(QStringLiteral("profiles-view"));
    setMinimumSize(640, 540);
    m_column = new QVBoxLayout(this);
    // The sheet frame puts the content edge to edge: the form and the preview keep their own margin.
    m_column->setContentsMargins(20, 16, 20, 16);
    connect(&m_controller, &TalvornProfileController::changed, this, &TalvornProfilesView::rebuild);
    // The signal only tells of later changes, so the first content has to be built by hand.
    rebuild();
}

QString TalvornProfilesView::durationText(qint64 minutes) {
    return QString::number(minutes) + (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
}

// A 60 minute profile with the output "Speakers", no input and Keep Awake on gives "60 minutes ·
// Output: Speakers · Keep Awake". The duration comes first in each summary, and the display
// setting is left out; the preview shows that one.
QString TalvornProfilesView::summaryLine(const TalvornProfile& profile) {
    QStringList parts{durationText(profile.maximumMinutes)};
    if (profile.output)
        parts.push_back(QStringLiteral("Output: ") + profile.output->name);
    if (profile.input)
        parts.push_back(QStringLiteral("Input: ") + profile.input->name);
    if (profile.keepAwake)
        parts.push_back(QStringLiteral("Keep Awake"));
    return parts.join(QStringLiteral(" \u00b7 "));
}

// Returns a box without a parent, which the caller must add to a layout to give it an owner.
// `rows` is overwritten with the box's inner layout, so a caller that reuses one pointer fills the
// newest section from then on. An empty title gives a box with no heading.
QWidget* TalvornProfilesView::section(const QString& title, QVBoxLayout*& rows) {
    auto* box = new QWidget;
    rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    if (!title.isEmpty()) {
        KitText* heading = text(title, 13, KitSystemColors::label(), QFont::DemiBold);
        heading->setHeading(true);
        rows->addWidget(heading);
    }
    return box;
}

// Returns as soon as the box is open; the answer arrives later through finished. Until then
// m_deleteID holds the profile in question, and the list below may be rebuilt without touching it.
void TalvornProfilesView::askToDelete(const QUuid& id) {
    m_deleteID = id;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete this saved profile?"),
                                QStringLiteral("Delete this saved profile?"), QMessageBox::Cancel, this);
    box->setInformativeText(QStringLiteral("Only the saved profile is removed. Current device settings are unchanged."));
    QPushButton* confirm = box->addButton(QStringLiteral("Delete Profile"), QMessageBox::DestructiveRole);
    // The box deletes itself when closed, and m_confirmation, being a QPointer, then turns null by
    // itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        // Found by the id the button was pressed for, whatever the list did meanwhile.
        if (box->clickedButton() == confirm && m_deleteID)
            m_controller.deleteProfile(*m_deleteID);
        // Cleared on every answer, Cancel included, and only after the delete call, so the id
        // handed to the controller stays valid for the whole of that call.
        m_deleteID.reset();
    });
    m_confirmation = box;
    box->open();
}

// Works like askToDelete(), with a flag in place of an id because it concerns the one active
// profile. The flag drops on either answer; only the confirm button reaches the controller.
void TalvornProfilesView::askToLeaveAudio() {
    m_leaveAudio = true;
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Leave the current audio routes?"),
                                QStringLiteral("Leave the current audio routes?"), QMessageBox::Cancel, this);
    box->setInformativeText(QStringLiteral(
        "TALVORN will stop trying to restore this profile's audio routes. You can choose devices yourself in Audio "
        "Devices. The profile's own Keep Awake session will still be ended."));
    QPushButton* confirm = box->addButton(QStringLiteral("Leave Current Audio"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        if (box->clickedButton() == confirm)
            m_controller.leaveCurrentAudio();
        m_leaveAudio = false;
    });
    m_confirmation = box;
    box->open();
}

void TalvornProfilesView::rebuild() {
    // A view's own button may be what changed the controller: what it stood in goes once its click is over.
    const auto retire = [](QWidget*& widget) {
        if (!widget)
            return;
        // deleteLater() waits for the event loop, so the old widget is hidden now; otherwise it
        // would share the column with its replacement until then.
        widget->hide();
        widget->deleteLater();
        // Nulling the caller's pointer makes a second retire a no-op and keeps anyone from
        // reaching a widget that is about to go.
        widget = nullptr;
    };
    // A draft takes precedence over everything else on the page: the running profile, the preview
    // and the list are not built while it exists.
    if (m_controller.draft()) {
        retire(m_content);
        // An editor that is already up is left alone, so changes reported during an edit do not
        // cost the user the focus or the cursor position.
        if (!m_editor) {
            m_editor = new TalvornProfileEditor(m_controller);
            m_column->addWidget(m_editor);
            m_editor->show();
        }
        return;
    }
    // retire() takes a QWidget*&, which cannot bind to a TalvornProfileEditor*. The pointer is
    // therefore copied and the member nulled by hand, so editor() reports null as soon as the
    // draft is gone.
    QWidget* editor = m_editor;
    m_editor = nullptr;
    retire(editor);
    retire(m_content);
    // Built anew each time instead of being updated, so no label or enabled state can be left over
    // from an earlier controller state.
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    const AdaptiveColor& secondary = KitSystemColors::secondaryLabel();
    const bool busy = m_controller.isBusy();

    // Shared by the sections below: each call to section() points it at that section's rows, so
    // the order of these calls decides where a row lands.
    QVBoxLayout* rows = nullptr;
    column->addWidget(section({}, rows));
    rows->addWidget(text(QStringLiteral("Bring audio routes and an independent Keep Awake session together. Preview a "
                                        "saved profile, then start it when you need it."),
                         13, KitSystemColors::label()));
    rows->addWidget(text(QStringLiteral("Profiles run one at a time and end at their duration limit, when a required "
                                        "module is turned off, when the computer sleeps or leaves the active session, "
                                        "or when TALVORN quits. They never start or resume automatically."),
                         11, secondary));

    if (busy) {
        auto* progress = new QWidget;
        auto* line = new QHBoxLayout(progress);
        line->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QProgressBar;
        // An equal minimum and maximum of 0 turn the bar into a moving busy indicator, as no
        // progress figure is available here.
        bar->setRange(0, 0);
        bar->setMaximumWidth(120);
        line->addWidget(bar);
        line->addWidget(text(QStringLiteral("Checking or restoring profile…"), 12, KitSystemColors::label()), 1);
        column->addWidget(progress);
    }
    if (m_controller.message()) {
        auto* message = new QLabel(*m_controller.message());
        message->setObjectName(QStringLiteral("profiles-message"));
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(message);
    }

    if (const std::optional<TalvornProfile>& active = m_controller.active()) {
        column->addWidget(section(QStringLiteral("Active Profile"), rows));
        auto* facts = new QFormLayout;
        facts->addRow(QStringLiteral("Profile"), new QLabel(active->name));
        // Without an end time the row is left out. With one, only the local clock time is shown,
        // not the date: an end at 23:30 UTC appears as 01:30 for a user two hours ahead.
        if (m_controller.endsAt())
            facts->addRow(QStringLiteral("Ends"),
                          new QLabel(QLocale().toString(m_controller.endsAt()->toLocalTime().time(), QLocale::LongFormat)));
        rows->addLayout(facts);
        // Both labels stand for the same call to end(). A restoration issue means an earlier
        // attempt left something undone, so the press is named a retry.
        auto* end = new KitBorderedButton(m_controller.restorationIssue() ? QStringLiteral("Retry Ending Profile")
                                                                          : QStringLiteral("End Profile"));
        end->setEnabled(!busy);
        connect(end, &QAbstractButton::clicked, this, [this] { m_controller.end(TalvornProfileController::endedReason); });
        rows->addWidget(end, 0, Qt::AlignLeft);
        // Giving up the routes is offered only while there is an issue to give up on; otherwise
        // ending the profile is the one way out.
        if (m_controller.restorationIssue()) {
            KitText* issue = text(*m_controller.restorationIssue(), 12, KitSystemColors::orange());
            issue->setObjectName(QStringLiteral("profiles-restoration"));
            rows->addWidget(issue);
            auto* leave = new KitBorderedButton(QStringLiteral("Leave Current Audio…"));
            leave->setEnabled(!busy);
            connect(leave, &QAbstractButton::clicked, this, &TalvornProfilesView::askToLeaveAudio);
            rows->addWidget(leave, 0, Qt::AlignLeft);
        }
        rows->addWidget(text(QStringLiteral("Only routes still owned by this profile are restored. Manual changes and "
                                            "other Keep Awake sessions are preserved. An unexpected app exit can leave "
                                            "audio as it is; no old profile is replayed at the next launch."),
                             11, secondary));
    }

    // Independent of the active section: a preview can stand below a running profile.
    if (const std::optional<ProfileAudioPreview>& preview = m_controller.preview()) {
        column->addWidget(section(QStringLiteral("Preview: ") + preview->profile.name, rows));
        auto* facts = new QFormLayout;
        // One row for each change, so a profile without audio changes adds none. A role other than
        // output is labelled as input.
        for (const ProfileAudioChange& change : preview->changes)
            facts->addRow(change.role == AudioDeviceRole::output ? QStringLiteral("Audio Output") : QStringLiteral("Audio Input"),
                          new QLabel(changeValue(change)));
        const QString duration = durationText(preview->profile.maximumMinutes);
        // The display row sits inside this branch because the display choice only counts as part
        // of a Keep Awake session.
        if (preview->profile.keepAwake) {
            facts->addRow(QStringLiteral("Keep Awake"), new QLabel(QStringLiteral("New independent session \u00b7 ") + duration));
            facts->addRow(QStringLiteral("Display"), new QLabel(preview->profile.keepDisplayAwake ? QStringLiteral("Keep awake")
                                                                                                 : QStringLiteral("Allow sleep")));
        }
        facts->addRow(QStringLiteral("Maximum duration"), new QLabel(duration));
        rows->addLayout(facts);
        if (preview->profile.usesAudio())
            rows->addWidget(text(QStringLiteral("Audio changes affect the system's default inputs and outputs. Apps can "
                                                "use their own audio routes. This profile does not change volume or "
                                                "microphone mute."),
                                 11, secondary));
        // The reason comes with both links, whichever module it concerns; the text is not examined
        // to pick one.
        if (const std::optional<QString> blocker = m_controller.startBlocker()) {
            rows->addWidget(text(*blocker, 12, KitSystemColors::label()));
            auto* links = new QHBoxLayout;
            auto* sound = new KitBorderedButton(QStringLiteral("Open Sound"));
            auto* awake = new KitBorderedButton(QStringLiteral("Open Keep Awake"));
            // The page callbacks are optional. Calling an empty std::function throws, so without
            // one the click does nothing.
            connect(sound, &QAbstractButton::clicked, this, [this] {
                if (m_dependencies.openSound)
                    m_dependencies.openSound();
            });
            connect(awake, &QAbstractButton::clicked, this, [this] {
                if (m_dependencies.openKeepAwake)
                    m_dependencies.openKeepAwake();
            });
            links->addWidget(sound);
            links->addWidget(awake);
            links->addStretch(1);
            rows->addLayout(links);
        }
    }

    column->addWidget(section(QStringLiteral("Saved Profiles"), rows));
    // Tested before the empty list, so a library that failed to load is not described as having no
    // saved profiles. The loop below runs in either case and shows whatever profiles the
    // controller holds.
    if (m_controller.libraryIssue()) {
        rows->addWidget(text(*m_controller.libraryIssue(), 12, KitSystemColors::label()));
        auto* reload = new KitBorderedButton(QStringLiteral("Try Loading Again"));
        connect(reload, &QAbstractButton::clicked, this, [this] { m_controller.reloadLibrary(); });
        rows->addWidget(reload, 0, Qt::AlignLeft);
    } else if (m_controller.profiles().isEmpty()) {
        rows->addWidget(text(QStringLiteral("No saved profiles."), 13, secondary));
    }
    // Read once for all the rows; the buttons follow a later change only through the next rebuild.
    const bool canEdit = m_controller.canEdit();
    for (const TalvornProfile& profile : m_controller.profiles()) {
        auto* row = new QWidget;
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 4, 0, 4);
        lines->setSpacing(6);
        lines->addWidget(text(profile.name, 13, KitSystemColors::label(), QFont::DemiBold));
        lines->addWidget(text(summaryLine(profile), 11, secondary));
        auto* buttons = new QHBoxLayout;
        auto* preview = new KitBorderedButton(QStringLiteral("Preview…"));
        auto* edit = new KitBorderedButton(QStringLiteral("Edit…"));
        auto* remove = new KitBorderedButton(QStringLiteral("Delete…"));
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(preview), static_cast<QAbstractButton*>(edit),
                                        static_cast<QAbstractButton*>(remove)}) {
            button->setEnabled(canEdit);
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        // The handlers outlive this loop, so they capture copies and not the loop's reference.
        // Preview and Delete carry just the id, while Edit carries the whole profile and starts
        // the draft from the values this row shows.
        const QUuid id = profile.id;
        connect(preview, &QAbstractButton::clicked, this, [this, id] { m_controller.previewProfile(id); });
        connect(edit, &QAbstractButton::clicked, this, [this, profile] { m_controller.beginDraft(profile); });
        connect(remove, &QAbstractButton::clicked, this, [this, id] { askToDelete(id); });
        lines->addLayout(buttons);
        rows->addWidget(row);
    }
    auto* add = new KitBorderedButton(QStringLiteral("New Profile…"));
    // The button goes dead once the count reaches maxProfiles, so the last profile that can be
    // added brings the list exactly to the limit.
    add->setEnabled(canEdit && m_controller.profiles().size() < TalvornProfileLibrary::maxProfiles);
    connect(add, &QAbstractButton::clicked, this, [this] { m_controller.beginDraft(); });
    rows->addWidget(add, 0, Qt::AlignLeft);
    // Takes up the spare height, so a short page stays packed at the top.
    column->addStretch(1);
    m_column->addWidget(m_content);
    // A child added to a parent that is already visible starts out hidden, which is the case on
    // every rebuild after the first showing.
    m_content->show();
}

} // namespace talvorn
