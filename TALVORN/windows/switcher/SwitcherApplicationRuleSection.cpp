/*
 * Shows one list of application identifiers as rows and lets the user shorten it there, or extend
 * it from a menu of running applications or a desktop entry on disk. The row buttons, the menu and
 * the file path all end in modify(), which changes the preferences through the controller and
 * touches no widget. The controller's two change signals lead to refresh(), which rebuilds the
 * rows, the menu and the enabled states from the published state. A chosen file takes a detour:
 * readIdentifier() runs on a pool thread, and the watcher's finished handler adds the result or
 * opens the alert.
 */
#include "TALVORN/windows/switcher/SwitcherApplicationRuleSection.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"
#include "platform/apps/DesktopEntry.h"
#include "platform/files/SmallFileReading.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace talvorn {

namespace {

QIcon symbolIcon(const QString& symbol, const QWidget* widget) {
    return QIcon(KitSymbols::pixmap(symbol, 14, KitSystemColors::label().light, widget->devicePixelRatioF()));
}

std::optional<QString> chooseWithDialog(const QString& prompt) {
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // value(0, …) falls back to the system-wide folder when the platform reports no applications
    // location, where indexing an empty list would be out of range.
    QFileDialog dialog(nullptr, prompt, folders.value(0, QStringLiteral("/usr/share/applications")),
                       QStringLiteral("Applications (*.desktop)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    // exec() runs a nested event loop, so other events, including the controller's signals, can be
    // handled before the choice returns.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// A desktop entry's id is its path below an "applications" folder with "/" turned into "-", without
// the ".desktop" suffix; a file elsewhere is known by its base name.
QString desktopFileID(const QString& path) {
    // For example, "/usr/share/applications/kde/viewer.desktop" leaves "kde/viewer.desktop" after
    // the marker, then "kde/viewer", then "kde-viewer". Outside such a folder,
    // "/tmp/org.example.App.desktop" becomes "org.example.App", because completeBaseName() cuts
    // only at the last dot. The last marker counts when a path contains several.
    const QFileInfo file(path);
    const QString absolute = file.absoluteFilePath();
    const QString marker = QStringLiteral("/applications/");
    const qsizetype at = absolute.lastIndexOf(marker);
    if (at < 0)
        return file.completeBaseName();
    QString relative = absolute.mid(at + marker.size());
    // Removes exactly 8 characters without looking at them: sizeof counts the terminating zero,
    // hence the minus one. This relies on the caller having checked the suffix.
    relative.chop(qsizetype(sizeof(".desktop") - 1));
    return relative.replace(u'/', u'-');
}

// The identifier of the application a chosen file describes; none when it is no desktop entry.
std::optional<QString> readIdentifier(const QString& path) {
    // The comparison is case-sensitive, and desktopFileID() depends on it for cutting the suffix.
    // This function runs on a worker thread, so it must stay free of widgets and section members.
    if (!path.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    // The limit is 256 * 1024 = 262144 bytes, which bounds what a wrongly chosen file can make the
    // worker load.
    const auto content = platform::readSmallFile(path, SwitcherApplicationRuleSection::largestDesktopEntry);
    if (!content)
        return std::nullopt;
    // The identifier handed to the parser comes from the file's location, not from its text, so
    // the same entry in another folder can get another identifier.
    const auto entry = platform::DesktopEntry::parse(desktopFileID(path), *content);
    if (!entry)
        return std::nullopt;
    return entry->id;
}

} // namespace

// Builds the fixed frame once; rows and menu entries are left to refresh(), which uses the group,
// the row layout, the menu and both buttons and so can run only after all of them exist.
SwitcherApplicationRuleSection::SwitcherApplicationRuleSection(WindowSwitcherController& controller, Rule rule,
                                                               Chooser chooser, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_rule(rule)
    , m_chooser(chooser ? std::move(chooser) : Chooser(chooseWithDialog)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_group = new V3OptionGroup(title(rule), footer(rule), this);
    layout->addWidget(m_group);

    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 6, 0, 6);
    m_rows->setSpacing(6);
    m_group->addContent(rows);

    auto* actions = new QWidget;
    auto* line = new QHBoxLayout(actions);
    line->setContentsMargins(0, 6, 0, 6);
    m_addButton = new QPushButton(symbolIcon(QStringLiteral("plus"), this), addLabel(rule), actions);
    m_addMenu = new QMenu(m_addButton);
    m_addButton->setMenu(m_addMenu);
    line->addWidget(m_addButton);
    m_chooseButton =
        new QPushButton(symbolIcon(QStringLiteral("folder"), this), QStringLiteral("Choose Application…"), actions);
    // The visible label is the same for both rules, so the accessible name adds the title, as in
    // "Choose application for excluded applications".
    m_chooseButton->setAccessibleName(QStringLiteral("Choose application for ") + title(rule).toLower());
    connect(m_chooseButton, &QPushButton::clicked, this, &SwitcherApplicationRuleSection::chooseApplication);
    line->addWidget(m_chooseButton);
    line->addStretch();
    m_group->addContent(actions);

    // Delivered on the main thread through the watcher, which is why this handler may change
    // preferences and open widgets. Unreadable files, entries that do not parse, and empty or
    // overlong identifiers all arrive at the same message.
    connect(&m_reading, &QFutureWatcher<std::optional<QString>>::finished, this, [this] {
        const std::optional<QString> identifier = m_reading.result();
        if (identifier && !identifier->isEmpty() && identifier->size() <= SwitcherPreferences::identifierLength)
            add(*identifier);
        else
            showSelectionError(selectionFailure);
        // Emitted after either outcome, and without waiting for the user to close the alert, since
        // the alert opens without blocking.
        emit choosingFinished();
    });
    connect(&m_controller, &WindowSwitcherController::preferencesChanged, this,
            &SwitcherApplicationRuleSection::refresh);
    // Row names and the menu depend on which applications are running, so they go stale without
    // this even when the preferences stay the same.
    connect(&m_controller, &WindowSwitcherController::applicationsChanged, this,
            &SwitcherApplicationRuleSection::refresh);
    // The signals report only later changes; this call supplies the first contents.
    refresh();
}

SwitcherApplicationRuleSection::~SwitcherApplicationRuleSection() {
    // Blocks until a read in progress has ended, so no worker started here outlives the section.
    // It returns at once when no read was started. The finished handler is not run from here,
    // because its delivery needs the event loop.
    m_reading.waitForFinished();
}

QString SwitcherApplicationRuleSection::title(Rule rule) {
    return rule == Rule::exclude ? QStringLiteral("Excluded Applications") : QStringLiteral("Hidden Previews");
}

QString SwitcherApplicationRuleSection::addLabel(Rule rule) {
    return rule == Rule::exclude ? QStringLiteral("Exclude Running Application")
                                 : QStringLiteral("Hide Previews for Running Application");
}

QString SwitcherApplicationRuleSection::prompt(Rule rule) {
    return rule == Rule::exclude ? QStringLiteral("Exclude Application") : QStringLiteral("Hide Previews");
}

QString SwitcherApplicationRuleSection::removeLabel(Rule rule) {
    return rule == Rule::exclude ? QStringLiteral("Include") : QStringLiteral("Show Previews");
}

QString SwitcherApplicationRuleSection::footer(Rule rule) {
    return rule == Rule::exclude
               ? QStringLiteral("Excluded applications do not appear in the switcher and are never captured for "
                                "previews.")
               : QStringLiteral("These applications remain available by icon and window title. TALVORN does not "
                                "request window previews for them.");
}

QSet<QString> SwitcherApplicationRuleSection::bundleIDs() const {
    const SwitcherPreferences& preferences = m_controller.preferences();
    if (m_rule == Rule::exclude)
        return preferences.excludedBundleIDs;
    return preferences.previewExcludedBundleIDs.value_or(QSet<QString>{});
}

QList<SwitcherApplication> SwitcherApplicationRuleSection::availableApplications() const {
    // Starting from the stored list lets one set cover both exclusions. With "a" stored and "a",
    // "b", "b" running, "a" is skipped, the first "b" is taken and recorded, and the second is
    // skipped.
    QSet<QString> seen = bundleIDs();
    QList<SwitcherApplication> available;
    for (const SwitcherApplication& application : m_controller.applications()) {
        if (application.bundleID.isEmpty() || seen.contains(application.bundleID))
            continue;
        seen.insert(application.bundleID);
        available.append(application);
    }
    return available;
}

// An application that is not running has no name to look up here, so its row shows the identifier
// until applicationsChanged brings a refresh that finds it.
QString SwitcherApplicationRuleSection::displayName(const QString& bundleID) const {
    for (const SwitcherApplication& application : m_controller.applications()) {
        if (application.bundleID == bundleID)
            return application.name;
    }
    return bundleID;
}

void SwitcherApplicationRuleSection::add(const QString& bundleID) {
    modify(bundleID, true);
}

void SwitcherApplicationRuleSection::remove(const QString& bundleID) {
    modify(bundleID, false);
}

// Adding a present identifier or removing an absent one leaves the set's contents as they were, so
// callers need not check first. The rows follow only when the controller signals the change.
void SwitcherApplicationRuleSection::modify(const QString& bundleID, bool insert) {
    const Rule rule = m_rule;
    // The rule and the identifier are captured by value, so the edit uses neither the section nor
    // the caller's string.
    m_controller.updatePreferences([rule, bundleID, insert](SwitcherPreferences& preferences) {
        QSet<QString> list = rule == Rule::exclude ? preferences.excludedBundleIDs
                                                   : preferences.previewExcludedBundleIDs.value_or(QSet<QString>{});
        if (insert)
            list.insert(bundleID);
        else
            list.remove(bundleID);
        // The preview list is written back even when it was absent, so the first change stores it.
        if (rule == Rule::exclude)
            preferences.excludedBundleIDs = std::move(list);
        else
            preferences.previewExcludedBundleIDs = std::move(list);
    });
}

void SwitcherApplicationRuleSection::chooseApplication() {
    if (const std::optional<QString> path = m_chooser(prompt(m_rule)))
        finishChoosing(path);
}

void SwitcherApplicationRuleSection::finishChoosing(const std::optional<QString>& path) {
    // A choice made while another file is being read is dropped, with no choosingFinished() for
    // it. The single watcher follows one future, and setting a new one would lose the earlier
    // result.
    if (!path || path->isEmpty() || m_reading.isRunning())
        return;
    // The file is the user's choice and may be anything (a FIFO, a slow mount): it is read off the main
    // thread, and only when it is a regular file.
    m_reading.setFuture(QtConcurrent::run([file = *path] { return readIdentifier(file); }));
}

// One alert serves successive errors: while it is open only its text is replaced. Once closed it
// deletes itself, the QPointer turns null, and the next error builds a new one.
void SwitcherApplicationRuleSection::showSelectionError(const QString& message) {
    m_selectionError = message;
    if (!m_alert) {
        m_alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn’t Choose Application"),
                                  QString(), QMessageBox::NoButton, this);
        m_alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        // However it is dismissed, the error goes with it.
        connect(m_alert, &QDialog::finished, this, [this] { m_selectionError.reset(); });
    }
    m_alert->setText(m_selectionError.value_or(QStringLiteral("Choose another application.")));
    m_alert->open();
}

// reject() already clears the message through the finished connection; the explicit reset covers
// the case where no alert exists.
void SwitcherApplicationRuleSection::dismissSelectionError() {
    if (m_alert)
        m_alert->reject();
    m_selectionError.reset();
}

QStringList SwitcherApplicationRuleSection::rowIdentifiers() const {
    return m_rowIdentifiers;
}

QMessageBox* SwitcherApplicationRuleSection::alert() const {
    return m_alert;
}

KitText* SwitcherApplicationRuleSection::footerText() const {
    return m_group->noteText();
}

void SwitcherApplicationRuleSection::refresh() {
    const QSet<QString> list = bundleIDs();
    // QSet iterates in an unspecified order, so without sorting the rows could change places from
    // one refresh to the next.
    QStringList identifiers(list.begin(), list.end());
    // Plain character order of the identifiers, whatever names they show.
    std::sort(identifiers.begin(), identifiers.end());

    // A row's own button may be what changed the list, so the old rows go once its click is over.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // takeAt() passes ownership of the layout item only; its widget remains a child of the
        // container. It would stay visible until the deferred deletion if it were not hidden here.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const QString& identifier : identifiers) {
        auto* row = new QWidget;
        row->setObjectName(identifier);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        const QString name = displayName(identifier);
        auto* text = new QLabel(name, row);
        text->setFont(KitFont::make(13, QFont::Normal));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(text, 1);
        auto* removeButton = new QPushButton(symbolIcon(QStringLiteral("minus.circle"), this), removeLabel(m_rule), row);
        removeButton->setFlat(true);
        removeButton->setAccessibleName(removeLabel(m_rule) + QStringLiteral(" for ") + name);
        // The identifier is copied into the handler because the loop's list is gone by the time of
        // a click.
        connect(removeButton, &QPushButton::clicked, this, [this, identifier] { remove(identifier); });
        line->addWidget(removeButton);
        m_rows->addWidget(row);
    }
    // An empty container would still take up its 6-pixel margins above and below, so it is hidden
    // as a whole.
    m_rows->parentWidget()->setVisible(!identifiers.isEmpty());
    m_rowIdentifiers = identifiers;

    // At the limit both ways of adding are switched off, but the remove buttons stay active.
    // Taking one entry out enables adding again on the next refresh.
    const bool full = list.size() >= SwitcherPreferences::identifierLimit;
    m_addMenu->clear();
    const QList<SwitcherApplication> available = availableApplications();
    for (const SwitcherApplication& application : available) {
        QAction* action = m_addMenu->addAction(application.name);
        action->setData(application.bundleID);
        // Queued: the change rebuilds this menu, which must not happen while the action is still firing.
        connect(action, &QAction::triggered, this, [this, id = application.bundleID] { add(id); },
                Qt::QueuedConnection);
    }
    // The menu also needs something to offer. The chooser below depends on the limit alone, since
    // a desktop entry can be picked for an application that is not running.
    m_addButton->setEnabled(!available.isEmpty() && !full);
    m_chooseButton->setEnabled(!full);
    // The note is composed anew from the footer each time, so the limit sentence cannot pile up
    // and disappears once there is room.
    if (KitText* note = m_group->noteText())
        note->setText(full ? footer(m_rule) + QStringLiteral(" The limit of 256 applications has been reached.")
                           : footer(m_rule));
}

} // namespace talvorn
