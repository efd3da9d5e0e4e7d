/*
 * Builds a settings sheet whose controls edit a private copy of the clipboard preferences. A
 * control's handler copies the draft, changes one field and hands the result to setDraft(), which
 * redraws the controls through refreshDraft() and restarts a short timer; when that ends, save()
 * gives the draft to the controller. The history switch skips the draft and acts on the controller
 * at once. Controller signals lead to refreshFromController(), which updates the enabled state,
 * that switch and the message but leaves the draft alone. refreshDraft() writes into widgets the
 * constructor makes, so it first runs at the constructor's end.
 */
#include "TALVORN/clipboard/page/ClipboardOptions.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitStepper.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteboard.h"
#include "TALVORN/clipboard/store/ClipboardText.h"
#include "platform/apps/ApplicationIdentity.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// The bound is inclusive: 168 hours, seven days of 24, still gets the first text, and the next
// fixed choice of 720 hours gets the second. The hint follows the retention time, not the switch
// it sits under, so refreshDraft() sets it again after a change of the draft.
QString keepHint(qint64 retentionHours) {
    return retentionHours <= 168
               ? QStringLiteral("Saved on this computer only. Kept longer than a week, it's encrypted.")
               : QStringLiteral("Saved on this computer only, encrypted. The key stays in your keyring. Favorites are always kept.");
}

} // namespace

ClipboardOptions::ClipboardOptions(ClipboardController& clipboard, ClipboardPreferences draft, Environment environment,
                                   QWidget* parent)
    : QWidget(parent)
    , m_clipboard(clipboard)
    , m_draft(std::move(draft))
    , m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("clipboardOptions"));
    // The member is tested, not the parameter, which has been moved from by now. The file dialog
    // answers an empty string when cancelled, which addApplication() takes as no choice.
    if (!m_environment.chooseApplication) {
        m_environment.chooseApplication = [](QWidget* parent) {
            return QFileDialog::getOpenFileName(parent, {}, QStringLiteral("/usr/share/applications"),
                                                QStringLiteral("Applications (*.desktop)"));
        };
    }
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMilliseconds);
    connect(&m_saveTimer, &QTimer::timeout, this, &ClipboardOptions::save);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    auto* history = new V3OptionGroup(QStringLiteral("History"), QStringLiteral("On until you turn it off, also after a restart."));
    m_historyRow = V3OptionRow::withSwitch(QStringLiteral("Remember what I copy"), std::nullopt, m_clipboard.isMonitoring());
    connect(m_historyRow, &V3OptionRow::toggled, this, [this](bool on) {
        if (on)
            m_clipboard.startMonitoring(true);
        else
            m_clipboard.pauseHistoryByUser();
        // The switch shows what the controller did, not what was asked.
        m_historyRow->setChecked(m_clipboard.isMonitoring());
    });
    history->addContent(m_historyRow);
    history->addContent(new KitDivider);
    m_stepper = new KitStepper(1, 1000, 1, int(m_draft.maximumItems));
    m_stepper->setSuffix(QStringLiteral(" items"));
    // Only the direction of the control's new value counts; stepped() works out the amount from
    // the draft. From 100, a value of 101 is higher, so the draft becomes 110, and refreshDraft()
    // writes 110 back into the control.
    connect(m_stepper, &KitStepper::valueChanged, this, [this](int value) {
        const qint64 next = stepped(m_draft.maximumItems, value > m_draft.maximumItems);
        ClipboardPreferences changed = m_draft;
        changed.maximumItems = next;
        setDraft(changed);
    });
    history->addContent(new V3OptionRow(QStringLiteral("Keep the last"), std::nullopt, m_stepper));
    history->addContent(new KitDivider);
    // An empty picker holds the place for now: m_retentionHours is empty too, so the first
    // refreshDraft() sees a different list and puts a filled picker into this holder. The holder
    // stays in the row while pickers are replaced.
    m_retention = new KitPicker({});
    m_retention->setAccessibleName(QStringLiteral("Forget items after"));
    auto* retentionHolder = new QWidget;
    auto* holderLayout = new QHBoxLayout(retentionHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(m_retention);
    history->addContent(new V3OptionRow(QStringLiteral("Forget items after"), std::nullopt, retentionHolder));
    history->addContent(new KitDivider);
    m_keepRow = V3OptionRow::withSwitch(QStringLiteral("Keep after restart"), keepHint(m_draft.retentionHours),
                                        m_draft.keepsHistoryAfterRestart);
    connect(m_keepRow, &V3OptionRow::toggled, this, [this](bool on) {
        ClipboardPreferences changed = m_draft;
        changed.keepsHistoryAfterRestart = on;
        setDraft(changed);
    });
    history->addContent(m_keepRow);
    column->addWidget(history);

    auto* remember = new V3OptionGroup(QStringLiteral("Remember"), std::nullopt);
    // The order is a rule: refreshDraft() walks the same four kinds by position, and kindRow()
    // uses the kind's number as an index into m_kindRows.
    const std::pair<ClipboardKind, QString> kinds[] = {{ClipboardKind::text, QStringLiteral("Text")},
                                                       {ClipboardKind::link, QStringLiteral("Links")},
                                                       {ClipboardKind::image, QStringLiteral("Images")},
                                                       {ClipboardKind::files, QStringLiteral("Files")}};
    for (const auto& [kind, title] : kinds) {
        if (!m_kindRows.isEmpty())
            remember->addContent(new KitDivider);
        auto* row = V3OptionRow::withSwitch(title, std::nullopt, m_draft.allowedKinds.contains(kind));
        connect(row, &V3OptionRow::toggled, this, [this, kind](bool on) {
            ClipboardPreferences changed = m_draft;
            if (on)
                changed.allowedKinds.insert(kind);
            else
                changed.allowedKinds.remove(kind);
            setDraft(changed);
        });
        m_kindRows.append(row);
        remember->addContent(row);
    }
    column->addWidget(remember);

    auto* never = new V3OptionGroup(QStringLiteral("Never remember from"),
                                    QStringLiteral("Password managers are on this list from the start."));
    m_excluded = new QWidget;
    auto* excludedColumn = new QVBoxLayout(m_excluded);
    excludedColumn->setContentsMargins(0, 0, 0, 0);
    excludedColumn->setSpacing(0);
    never->addContent(m_excluded);
    auto* add = new QToolButton;
    add->setText(QStringLiteral("Add App…"));
    add->setAutoRaise(true);
    add->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_addApp = add;
    connect(m_addApp, &QAbstractButton::clicked, this, [this] { addApplication(m_environment.chooseApplication(this)); });
    auto* addHolder = new QWidget;
    auto* addLayout = new QVBoxLayout(addHolder);
    addLayout->setContentsMargins(0, 10, 0, 10);
    addLayout->setSpacing(4);
    addLayout->addWidget(m_addApp, 0, Qt::AlignLeft);
    m_chooserNote = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::orange());
    m_chooserNote->setObjectName(QStringLiteral("chooserNote"));
    m_chooserNote->hide();
    addLayout->addWidget(m_chooserNote);
    m_untracedNote = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_untracedNote->setObjectName(QStringLiteral("untracedNote"));
    m_untracedNote->hide();
    addLayout->addWidget(m_untracedNote);
    never->addContent(addHolder);
    column->addWidget(never);

    m_message = new KitText({}, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    column->addWidget(m_message);

    for (auto signal : {&ClipboardController::isEnabledChanged, &ClipboardController::isMonitoringChanged,
                        &ClipboardController::accessChanged, &ClipboardController::messageChanged,
                        &ClipboardController::preferencesChanged})
        connect(&m_clipboard, signal, this, &ClipboardOptions::refreshFromController);
    refreshDraft();
    refreshFromController();
}

// The cast relies on the row having been made by withSwitch(); a row with another sort of control
// would break it.
QAbstractButton& ClipboardOptions::historySwitch() const {
    return *static_cast<QAbstractButton*>(m_historyRow->control());
}

// Five lengths have names of their own; the rest are told in days when they divide by 24 and in
// hours otherwise. So 72 gives 72 / 24 = 3 days, while 36 leaves a remainder and stays 36 hours.
QString ClipboardOptions::retentionLabel(qint64 hours) {
    switch (hours) {
    case 1:
        return QStringLiteral("1 hour");
    case 24:
        return QStringLiteral("1 day");
    case 168:
        return QStringLiteral("1 week");
    case 720:
        return QStringLiteral("1 month");
    case 8760:
        return QStringLiteral("1 year");
    default:
        break;
    }
    if (hours % 24 == 0)
        return QStringLiteral("%1 days").arg(hours / 24);
    return QStringLiteral("%1 hours").arg(hours);
}

// The draft's own length is added so that the picker can show a setting outside the fixed list: 48
// gives 1, 8, 24, 48, 72, 168, 720, 8760. refreshDraft() relies on the current value being in the
// result when it looks up its index.
QList<qint64> ClipboardOptions::retentionChoices(qint64 current) {
    QList<qint64> hours{1, 8, 24, 72, 168, 720, 8760};
    if (!hours.contains(current))
        hours.append(current);
    std::sort(hours.begin(), hours.end());
    return hours;
}

// The step comes from the value before the change, so up and down differ around 200: 195 goes up
// to 205, 205 goes down to 155, and 155 goes up to 165. The clamp catches the ends: 5 down would
// be -5 and becomes 1, from where up gives 11.
qint64 ClipboardOptions::stepped(qint64 value, bool up) {
    const qint64 step = value < 200 ? 10 : 50;
    return std::clamp<qint64>(up ? value + step : value - step, 1, 1000);
}

QString ClipboardOptions::knownPasswordManager(const QString& identifier) {
    static const QHash<QString, QString> names{
        {QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC")},
        {QStringLiteral("com.bitwarden.desktop"), QStringLiteral("Bitwarden")},
        {QStringLiteral("com.onepassword.OnePassword"), QStringLiteral("1Password")},
        {QStringLiteral("org.gnome.seahorse.Application"), QStringLiteral("Passwords and Keys")},
        {QStringLiteral("org.kde.kwalletmanager5"), QStringLiteral("KWalletManager")},
        {QStringLiteral("com.dashlane.dashlanephonefinal"), QStringLiteral("Dashlane")},
        {QStringLiteral("me.proton.pass.electron"), QStringLiteral("Proton Pass")},
    };
    return names.value(identifier);
}

// Three sources are tried in order: the name of the installed application, the table of known
// password managers, which can also name one that is not installed, and the identifier itself. The
// prefix cut off has six characters, so local.foo is shown as foo.
QString ClipboardOptions::applicationDisplayName(const QString& identifier) const {
    if (m_environment.identity) {
        if (const auto name = m_environment.identity->applicationName(identifier))
            return *name;
    }
    const QString known = knownPasswordManager(identifier);
    if (!known.isEmpty())
        return known;
    // A program known by its executable's name is shown by that name.
    return identifier.startsWith(QLatin1String("local.")) ? identifier.mid(6) : identifier;
}

// The controls' edits come through here. An equal draft returns before the timer is touched, so a
// control that reports the value it was just given causes neither a loop nor a delay of a waiting
// save. A real change stops the timer first; a draft changed back to the saved settings therefore
// cancels the save that was waiting.
void ClipboardOptions::setDraft(ClipboardPreferences draft) {
    if (draft == m_draft)
        return;
    m_draft = std::move(draft);
    refreshDraft();
    m_saveTimer.stop();
    // A draft equal to the saved settings, or one the controller would refuse, is not saved.
    if (!(m_draft == m_clipboard.preferences()) && m_draft.isValid())
        m_saveTimer.start();
}

void ClipboardOptions::addApplication(const QString& desktopEntry) {
    // Hidden before anything is checked, so a refusal of an earlier choice does not stay on after
    // a new one or a cancelled chooser.
    m_chooserNote->hide();
    if (desktopEntry.isEmpty())
        return;
    const QFileInfo entry(desktopEntry);
    // completeBaseName() cuts only the last suffix: org.example.App.desktop gives org.example.App,
    // where baseName() would stop at org. A file with another suffix is refused without asking
    // applicationID().
    const auto id = entry.suffix() == QLatin1String("desktop")
                        ? ClipboardPasteboard::applicationID(entry.completeBaseName())
                        : std::nullopt;
    if (!id) {
        // Leaving an application out must not fail unnoticed: the user would think it is left out.
        m_chooserNote->setText(QStringLiteral("“") + entry.fileName()
                               + QStringLiteral("” was not added: it does not name an application that history can recognise."));
        m_chooserNote->show();
        return;
    }
    ClipboardPreferences changed = m_draft;
    changed.excludedBundleIDs.insert(*id);
    setDraft(changed);
}

// Writes the draft into the controls. It also runs inside the handlers that change the draft, so a
// widget it replaces may still be sending its signal; such widgets are hidden at once and deleted
// later.
void ClipboardOptions::refreshDraft() {
    {
        // Showing the draft is no edit of it.
        const QSignalBlocker quiet(m_stepper);
        // The stepper's handler is not neutral to an equal value, hence the blocker: with the
        // draft at 210, a report of 210 is not higher, so it would count as a step down to 160.
        m_stepper->setValue(int(m_draft.maximumItems));
    }
    const QList<qint64> choices = retentionChoices(m_draft.retentionHours);
    // The picker is replaced only when the list of hours differs. A draft of 48 hours puts 48 in
    // the list; choosing 24 drops that entry, so a shorter picker takes its place. The list is
    // stored along with the picker because the handler turns an index into hours through it.
    if (choices != m_retentionHours) {
        m_retentionHours = choices;
        QStringList labels;
        for (qint64 hours : choices)
            labels << retentionLabel(hours);
        QWidget* holder = m_retention->parentWidget();
        m_retention->hide();
        m_retention->deleteLater();
        m_retention = new KitPicker(labels, holder);
        m_retention->setAccessibleName(QStringLiteral("Forget items after"));
        holder->layout()->addWidget(m_retention);
        connect(m_retention, &KitPicker::activated, this, [this](int index) {
            if (index < 0 || index >= m_retentionHours.size())
                return;
            ClipboardPreferences changed = m_draft;
            changed.retentionHours = m_retentionHours[index];
            setDraft(changed);
        });
    }
    m_retention->setCurrentIndex(int(m_retentionHours.indexOf(m_draft.retentionHours)));
    m_keepRow->setChecked(m_draft.keepsHistoryAfterRestart);
    if (m_keepRow->hintText())
        m_keepRow->hintText()->setText(keepHint(m_draft.retentionHours));
    const ClipboardKind kinds[] = {ClipboardKind::text, ClipboardKind::link, ClipboardKind::image, ClipboardKind::files};
    for (int i = 0; i < 4; ++i)
        m_kindRows[i]->setChecked(m_draft.allowedKinds.contains(kinds[i]));

    QLayout* list = m_excluded->layout();
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The button whose click led here may still be running.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_excludedRows.clear();
    // A set has no fixed order; sorting by identifier keeps the rows in place from one refresh to
    // the next.
    QStringList ids(m_draft.excludedBundleIDs.begin(), m_draft.excludedBundleIDs.end());
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
        const QString name = applicationDisplayName(id);
        auto* remove = new V3IconButton(QStringLiteral("minus"), QStringLiteral("Remove ") + name,
                                        KitSystemColors::secondaryLabel());
        connect(remove, &QAbstractButton::clicked, this, [this, id] {
            ClipboardPreferences changed = m_draft;
            changed.excludedBundleIDs.remove(id);
            setDraft(changed);
        });
        auto* row = new V3OptionRow(name, std::nullopt, remove);
        m_excludedRows.append(row);
        list->addWidget(row);
        list->addWidget(new KitDivider);
    }
    // At 99 exclusions one more can be added, which makes 100; from 100 on the button is off.
    m_addApp->setEnabled(m_draft.excludedBundleIDs.size() <= 99);

    // Said once, of the first exclusion that makes it so: which copies history then holds out.
    const auto cause = m_environment.identity
                           ? ClipboardPasteboard::untracedCause(m_draft.excludedBundleIDs, [this](const QString& id) {
                                 return ClipboardPasteboard::copiesThroughCopiers(*m_environment.identity, id);
                             })
                           : std::nullopt;
    m_untracedNote->setText(cause ? untracedNote(applicationDisplayName(*cause)) : QString());
    m_untracedNote->setVisible(cause.has_value());
}

QString ClipboardOptions::untracedNote(const QString& name) {
    return QStringLiteral("%1 may copy through command-line copiers (xclip, xsel, wl-copy). While it is on this list, "
                          "such a copy is not kept when nothing tells which program ran the copier, even one you "
                          "made yourself in a terminal.")
        .arg(name);
}

// The draft is not reloaded here, so an edit still waiting for its save survives a signal from the
// controller. Messages that begin with the words for a new copy are held back, so ordinary copying
// does not put a line under the settings.
void ClipboardOptions::refreshFromController() {
    setEnabled(m_clipboard.isEnabled());
    m_historyRow->setChecked(m_clipboard.isMonitoring());
    const auto& message = m_clipboard.message();
    const bool shown = message && !message->startsWith(QStringLiteral("New copy added"));
    m_message->setText(shown ? *message : QString());
    m_message->setVisible(shown);
}

// Checked again although setDraft() did so, because the controller's settings can change while the
// timer runs; a draft that equals them by now is not sent.
void ClipboardOptions::save() {
    if (m_draft == m_clipboard.preferences() || !m_draft.isValid())
        return;
    m_clipboard.savePreferences(m_draft);
}

} // namespace talvorn
