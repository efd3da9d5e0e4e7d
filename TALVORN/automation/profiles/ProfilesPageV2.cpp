/*
 * Shows the profiles page: the running profile, the saved ones, a few ideas to start from, and a
 * sheet for editing or starting. The page keeps no profile state of its own; its buttons call the
 * controller, and the controller's `changed` signal makes refresh build the top card and the list
 * anew. A draft or a preview in the controller decides what the sheet's buttons say and do, so the
 * draft or preview is made first and the sheet opened after it. Ideas only fill in a draft, and
 * nothing is saved or started until the user confirms in the sheet.
 */
#include "TALVORN/automation/profiles/ProfilesPageV2.h"

#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/automation/profiles/TalvornProfilesView.h"
#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V2Orb.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3Idea.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3Steps.h"
#include "TALVORN/kit/V3Tips.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace talvorn {
namespace {

KitText* explanation(const QString& text) {
    return new KitText(text, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
}

// Fields not set here, the id among them, keep the defaults of TalvornProfile.
TalvornProfile idea(const QString& name, qint64 minutes, std::optional<AudioPreferredDevice> output,
                    std::optional<AudioPreferredDevice> input, bool keepAwake, bool keepDisplayAwake) {
    TalvornProfile profile;
    profile.name = name;
    profile.maximumMinutes = minutes;
    profile.output = std::move(output);
    profile.input = std::move(input);
    profile.keepAwake = keepAwake;
    profile.keepDisplayAwake = keepDisplayAwake;
    return profile;
}

} // namespace

// The first four ids are those of the V3Section widgets built in the constructor. "manage" has no
// section in the column; it is the id of the editor sheet.
const QList<V3SectionItem>& ProfilesPageV2::sections() {
    static const QList<V3SectionItem> items{
        {QStringLiteral("profiles"), QStringLiteral("Your profiles"), QStringLiteral("rectangle.stack"), true},
        {QStringLiteral("ideas"), QStringLiteral("Ideas"), QStringLiteral("lightbulb"), true},
        {QStringLiteral("how"), QStringLiteral("How it works"), QStringLiteral("questionmark.circle"), true},
        {QStringLiteral("know"), QStringLiteral("Good to know"), QStringLiteral("info.circle"), true},
        {QStringLiteral("manage"), QStringLiteral("New & edit"), QStringLiteral("square.and.pencil"), false},
    };
    return items;
}

const PageSheet& ProfilesPageV2::editorSheet() {
    static const PageSheet sheet{QStringLiteral("manage"), QStringLiteral("Profiles"), true};
    return sheet;
}

const AdaptiveColor& ProfilesPageV2::accent() {
    return DSCategory(DSCategory::automation).tint();
}

// Gives the first match in the order of the reading, for the microphone side when `input` is true
// and for the sound side otherwise.
std::optional<AudioPreferredDevice> ProfilesPageV2::firstExternal(const QList<AudioDeviceRecord>& devices, bool input) {
    for (const AudioDeviceRecord& device : devices) {
        // An unknown channel count is taken as 0, so a device that does not report its channels is
        // passed over.
        const bool eligible = input ? device.inputEligible && device.inputChannels.value_or(0) > 0
                                    : device.outputEligible && device.outputChannels.value_or(0) > 0;
        // The computer's own speakers and microphone are never an idea's pick.
        if (device.alive && eligible && !device.transport.contains(QLatin1String("built"), Qt::CaseInsensitive))
            return AudioPreferredDevice{device.uid, audioDeviceLabel(device, devices)};
    }
    // With no match the idea leaves that route unset, and the user can pick a device in the
    // editor.
    return std::nullopt;
}

// Each entry holds a function rather than a finished profile, so devices are picked from the list
// known when the idea is used. The list is built once, and its order gives the index that useIdea
// takes.
const QList<ProfilesPageV2::Idea>& ProfilesPageV2::ideas() {
    static const QList<Idea> list{
        {QStringLiteral("phone.fill"), QStringLiteral("Call"),
         QStringLiteral("Your headset for sound and mic; the computer stays awake for 90 minutes."),
         [](const QList<AudioDeviceRecord>& devices) {
             // Sound and microphone are looked up separately, so they may come from two different
             // devices, or one of them may be none.
             return idea(QStringLiteral("Call"), 90, firstExternal(devices, false), firstExternal(devices, true), true, false);
         }},
        {QStringLiteral("person.wave.2.fill"), QStringLiteral("Presenting"),
         QStringLiteral("Computer and screen stay on for 2 hours, sound to the room speakers."),
         [](const QList<AudioDeviceRecord>&) {
             return idea(QStringLiteral("Presenting"), 120, std::nullopt, std::nullopt, true, true);
         }},
        {QStringLiteral("music.note"), QStringLiteral("Music at the desk"),
         QStringLiteral("Sound to your speakers or DAC for the afternoon."),
         [](const QList<AudioDeviceRecord>& devices) {
             return idea(QStringLiteral("Music"), 240, firstExternal(devices, false), std::nullopt, false, false);
         }},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("Long download"),
         QStringLiteral("Stays awake 4 hours; the screen may sleep."),
         [](const QList<AudioDeviceRecord>&) {
             return idea(QStringLiteral("Long Download"), 240, std::nullopt, std::nullopt, true, false);
         }},
    };
    return list;
}

// Gives for instance "Headset · Keep Awake · up to 90 min". The screen is mentioned only if the
// computer is kept awake too, and the time limit is there even when nothing else is.
QString ProfilesPageV2::summaryLine(const TalvornProfile& profile) {
    QStringList parts;
    if (profile.output)
        parts.push_back(profile.output->name);
    if (profile.input)
        parts.push_back(profile.input->name);
    if (profile.keepAwake)
        parts.push_back(profile.keepDisplayAwake ? QStringLiteral("Computer and screen awake") : QStringLiteral("Keep Awake"));
    parts.push_back(QStringLiteral("up to %1 min").arg(profile.maximumMinutes));
    return parts.join(QStringLiteral(" \u00b7 "));
}

// Builds the fixed parts once and leaves two empty slots, for the running profile and for the
// list, which refresh fills. The controller is taken from m_dependencies because the parameter has
// already been moved from.
ProfilesPageV2::ProfilesPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_controller(m_dependencies.controller) {
    setObjectName(QStringLiteral("profiles-page"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(V3Page::columnSpacing);
    column->addWidget(explanation(QStringLiteral(
        "A profile switches several things at once (sound, microphone, staying awake) and puts them back when it ends.")));
    // Stays empty, with no margins, while no profile is running.
    m_heroSlot = new QVBoxLayout;
    m_heroSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_heroSlot);

    auto* listBody = new QWidget;
    m_listSlot = new QVBoxLayout(listBody);
    m_listSlot->setContentsMargins(0, 0, 0, 0);
    m_listSlot->setSpacing(8);
    auto* add = new KitBorderedButton(QStringLiteral("New Profile"));
    add->setAccessibleName(QStringLiteral("New Profile"));
    connect(add, &QAbstractButton::clicked, this, &ProfilesPageV2::newProfile);
    // Kept so that refresh can hide it when the list is empty.
    m_newButton = add;
    column->addWidget(new V3Section(QStringLiteral("profiles"), QStringLiteral("Your profiles"), listBody, add));

    auto* ideasBody = new QWidget;
    auto* ideasColumn = new QVBoxLayout(ideasBody);
    ideasColumn->setContentsMargins(0, 0, 0, 0);
    ideasColumn->setSpacing(12);
    ideasColumn->addWidget(explanation(QStringLiteral("Pick one and the editor opens filled in. Choose the devices, then save.")));
    auto* grid = new QWidget;
    auto* gridLayout = new EqualGrid(190, 12, 4, grid);
    for (int index = 0; index < ideas().size(); ++index) {
        const Idea& each = ideas()[index];
        auto* card = new V3Idea(each.symbol, each.title, each.text, accent(), QStringLiteral("Use"));
        // Captures the index by value, since the loop variable is gone when the card is clicked.
        connect(card, &QAbstractButton::clicked, this, [this, index] { useIdea(index); });
        gridLayout->addWidget(card);
    }
    ideasColumn->addWidget(grid);
    column->addWidget(new V3Section(QStringLiteral("ideas"), QStringLiteral("Start from an idea"), ideasBody));

    column->addWidget(new V3Section(
        QStringLiteral("how"), QStringLiteral("How it works"),
        V3Steps::make({{QStringLiteral("slider.horizontal.3"), QStringLiteral("Pick the changes"),
                        QStringLiteral("Sound output, microphone, keep awake, keep the screen on, for how long.")},
                       {QStringLiteral("eye"), QStringLiteral("See before it starts"),
                        QStringLiteral("Start shows exactly what will change. Nothing happens until you confirm.")},
                       {QStringLiteral("arrow.uturn.backward.circle"), QStringLiteral("It puts things back"),
                        QStringLiteral("When the time is up or you press End, every change is undone.")}},
                      accent())));
    column->addWidget(new V3Section(
        QStringLiteral("know"), QStringLiteral("Good to know"),
        V3Tips::make({{QStringLiteral("1.circle"), QStringLiteral("One profile runs at a time.")},
                      {QStringLiteral("cable.connector"), QStringLiteral("Its devices need to be connected when it starts.")},
                      {QStringLiteral("clock"), QStringLiteral("Up to 12 hours; it always ends by itself.")},
                      {QStringLiteral("lock.shield"), QStringLiteral("Only changes you chose; your settings stay as they were.")}},
                     accent())));

    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    inputs.sections = sections();
    // The same editor sheet opens whichever section asks for it.
    inputs.openSheet = [this](const V3SectionItem&) { openEditor(); };
    inputs.content = content;
    // The page calls this when it wants the sheet's content; m_view then points to the view made
    // last.
    inputs.sheetContent = [this](const PageSheet&) -> QWidget* {
        m_view = new TalvornProfilesView(
            TalvornProfilesView::Dependencies{m_controller, m_dependencies.openSound, m_dependencies.openKeepAwake});
        return m_view;
    };
    // Asked for anew on each refreshSheetActions, so the buttons follow the controller's state at
    // that moment.
    inputs.sheetActions = [this](const PageSheet&) { return sheetActions(); };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    // Connected and called only now, because refresh uses both slots, m_newButton and m_page.
    connect(&m_controller, &TalvornProfileController::changed, this, &ProfilesPageV2::refresh);
    refresh();
}

void ProfilesPageV2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Waits for the event loop, so the page is shown before a device reading is asked for. With
    // `this` as the context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Devices are read only if none are known yet, and not while a profile is running. Showing
        // the page again later does not read them again.
        if (m_controller.devices().isEmpty() && !m_controller.active())
            m_controller.refreshDevices();
    });
}

void ProfilesPageV2::openEditor() {
    m_page->setSheet(editorSheet());
    // The sheet may be open already with buttons for another state, such as Start for a preview
    // when a draft has just begun, so they are asked for again.
    m_page->refreshSheetActions();
}

// The page opens the sheet whether or not the controller took the call; the sheet shows its state.
void ProfilesPageV2::newProfile() {
    m_controller.beginDraft();
    openEditor();
}

// Gives the controller a profile to fill the draft with; the sheet's title then says Edit if a
// saved profile has the same id.
void ProfilesPageV2::editProfile(const TalvornProfile& profile) {
    m_controller.beginDraft(profile);
    openEditor();
}

// Starts nothing yet: it asks for a preview, and the real start is the Start button in the sheet.
// If the preview comes later, the sheet's buttons appear when the controller reports a change.
void ProfilesPageV2::startProfile(const QUuid& id) {
    m_controller.previewProfile(id);
    openEditor();
}

void ProfilesPageV2::useIdea(int index) {
    if (index < 0 || index >= ideas().size())
        return;
    // The devices known at the click are used. If none have been read yet, the draft has no
    // devices and the user picks them in the editor.
    m_controller.beginDraft(ideas()[index].make(m_controller.devices()));
    openEditor();
}

void ProfilesPageV2::cancelEdit() {
    // With nothing to lose, the draft is dropped and the sheet closes without a question.
    if (!m_controller.hasUnsavedDraft()) {
        m_controller.discardDraft();
        m_page->setSheet(std::nullopt);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Discard the changes to this profile?"),
                                QStringLiteral("Discard the changes to this profile?"), QMessageBox::Cancel, this);
    QPushButton* discard = box->addButton(QStringLiteral("Discard Changes"), QMessageBox::DestructiveRole);
    // The box outlives this method, so it deletes itself once it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, discard] {
        // Cancel, Escape or closing the box keep the draft and leave the sheet open.
        if (box->clickedButton() != discard)
            return;
        m_controller.discardDraft();
        m_page->setSheet(std::nullopt);
    });
    m_discard = box;
    // open returns at once, unlike exec, so the answer is handled in the `finished` connection
    // above, which has to be made first.
    box->open();
}

// Chooses the sheet's title and buttons from the controller's state. A draft goes before a
// preview, and with neither there are no actions.
std::optional<V3SheetActions> ProfilesPageV2::sheetActions() {
    if (const std::optional<TalvornProfile>& draft = m_controller.draft()) {
        // An idea or an empty draft has an id that no saved profile has, so it is titled New
        // Profile; editing a saved one finds its id here.
        const bool saved = std::ranges::any_of(m_controller.profiles(),
                                               [&](const TalvornProfile& p) { return p.id == draft->id; });
        V3SheetActions actions;
        actions.title = saved ? QStringLiteral("Edit \u201c%1\u201d").arg(draft->name) : QStringLiteral("New Profile");
        actions.primary = QStringLiteral("Save");
        // Save needs a draft without a validation message and a controller that allows editing.
        // Both can change while the sheet is open, which is why refresh asks for the actions
        // again.
        actions.enabled = !draft->validationMessage() && m_controller.canEdit();
        actions.cancel = [this] { cancelEdit(); };
        actions.run = [this] {
            m_controller.saveDraft();
            // The draft being gone is the sign that saving worked. If the controller still has it,
            // the sheet stays open and the user's input is not lost.
            if (!m_controller.draft())
                m_page->setSheet(std::nullopt);
        };
        return actions;
    }
    // The name comes from the preview, not from the saved list, so the question names the profile
    // that the preview was made for.
    if (const std::optional<ProfileAudioPreview>& preview = m_controller.preview()) {
        V3SheetActions actions;
        actions.title = QStringLiteral("Start \u201c%1\u201d?").arg(preview->profile.name);
        actions.primary = QStringLiteral("Start");
        actions.enabled = m_controller.canStart();
        // Dropping the preview before closing keeps it from giving the sheet Start buttons when it
        // is next opened.
        actions.cancel = [this] {
            m_controller.cancelPreview();
            m_page->setSheet(std::nullopt);
        };
        // Unlike Save, this closes the sheet whatever start came to; a message of the controller
        // then shows below the list.
        actions.run = [this] {
            m_controller.start();
            m_page->setSheet(std::nullopt);
        };
        return actions;
    }
    return std::nullopt;
}

// Brings everything that depends on the controller up to date by building it again. It runs on
// each `changed` signal and once from the constructor.
void ProfilesPageV2::refresh() {
    const std::optional<TalvornProfile>& active = m_controller.active();
    if (m_hero) {
        // The old card may hold the very button whose click led here, so it is not deleted at
        // once. Hiding it keeps it from showing beside the new one until the event loop deletes
        // it.
        m_hero->hide();
        m_hero->deleteLater();
        m_hero = nullptr;
    }
    if (active) {
        auto* end = new V2Button(QStringLiteral("End Now"), QStringLiteral("stop.fill"), V2Button::Role::destructive,
                                 KitSystemColors::accent());
        connect(end, &QAbstractButton::clicked, this, [this] { m_controller.end(TalvornProfileController::endedReason); });
        // The end time is turned into local time and written in the short form of the user's
        // locale. When the controller has no end time, the line leaves it out.
        const QString subtitle =
            m_controller.endsAt()
                ? QStringLiteral("Ends by %1. Then everything goes back.")
                      .arg(QLocale().toString(m_controller.endsAt()->toLocalTime().time(), QLocale::ShortFormat))
                : QStringLiteral("Its changes undo when it ends.");
        m_hero = new V2Hero(QStringLiteral("\u201c%1\u201d is on").arg(active->name), subtitle,
                            new V2Orb(QStringLiteral("rectangle.stack.fill"), true, accent()), {end});
        m_heroSlot->addWidget(m_hero);
        m_hero->show();
    }

    if (m_list) {
        // Removed in the same way as the top card, since a click in one of its rows can lead here
        // too.
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget;
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QList<TalvornProfile>& profiles = m_controller.profiles();
    // The empty state below has its own New Profile button, so the one in the section's header is
    // shown only beside a list.
    m_newButton->setVisible(!profiles.isEmpty());
    if (profiles.isEmpty()) {
        auto* create = new V2Button(QStringLiteral("New Profile"), std::nullopt, V2Button::Role::primary,
                                    DSCategory(DSCategory::automation).solid());
        connect(create, &QAbstractButton::clicked, this, &ProfilesPageV2::newProfile);
        column->addWidget(new V2Empty(QStringLiteral("rectangle.stack"),
                                      QStringLiteral("No profiles yet. Start from an idea below, or make your own."), create));
    } else {
        auto* list = new V3List;
        for (const TalvornProfile& profile : profiles) {
            // Compared by id, so the row is marked even if the saved profile was renamed after it
            // was started.
            const bool isActive = active && active->id == profile.id;
            // The row keeps the function below and may call it later, so it holds a guarded
            // pointer that turns null when the page is destroyed.
            QPointer<ProfilesPageV2> self(this);
            list->addRow(new V3Row(
                profile.name, summaryLine(profile),
                isActive ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("rectangle.stack"), accent(), std::nullopt,
                [self, profile, isActive](bool hovering) -> QWidget* {
                    if (!self)
                        return nullptr;
                    auto* trailing = new QWidget;
                    auto* row = new QHBoxLayout(trailing);
                    row->setContentsMargins(0, 0, 0, 0);
                    // The running profile's row offers only End, hovered or not, so it cannot be
                    // edited or started from here.
                    if (isActive) {
                        auto* end = new KitBorderedButton(QStringLiteral("End"));
                        QObject::connect(end, &QAbstractButton::clicked, self, [self] {
                            self->m_controller.end(TalvornProfileController::endedReason);
                        });
                        row->addWidget(end);
                        return trailing;
                    }
                    if (hovering) {
                        auto* edit = new V3IconButton(QStringLiteral("pencil"), QStringLiteral("Edit"),
                                                      KitSystemColors::secondaryLabel());
                        // The page is the context of the connection, so the handler no longer runs
                        // once the page is gone.
                        QObject::connect(edit, &QAbstractButton::clicked, self, [self, profile] { self->editProfile(profile); });
                        row->addWidget(edit);
                    }
                    auto* start = new KitBorderedButton(QStringLiteral("Start…"));
                    start->setToolTip(QStringLiteral("Shows exactly what changes before anything does"));
                    // Only one profile runs at a time, so Start is off on the other rows while one
                    // is active or the controller is busy. The value is fixed when the button is
                    // made.
                    start->setEnabled(!self->m_controller.active() && !self->m_controller.isBusy());
                    // Passes the id alone, so the controller looks up the profile itself rather
                    // than getting this row's copy.
                    QObject::connect(start, &QAbstractButton::clicked, self, [self, id = profile.id] { self->startProfile(id); });
                    row->addWidget(start);
                    return trailing;
                }));
        }
        column->addWidget(list);
    }
    // A message from the controller goes before a problem with the stored library, so the latter
    // shows only when there is no message.
    const std::optional<QString> note = m_controller.message() ? m_controller.message() : m_controller.libraryIssue();
    if (note) {
        KitText* line = explanation(*note);
        line->setObjectName(QStringLiteral("profiles-page-message"));
        column->addWidget(line);
    }
    m_listSlot->addWidget(m_list);
    // Shown explicitly, because a widget added to a page that is already visible stays hidden
    // otherwise.
    m_list->show();
    // An open sheet gets its buttons again, for instance when a preview has arrived or Save has
    // become possible.
    if (m_page->sheet())
        m_page->refreshSheetActions();
}

} // namespace talvorn
