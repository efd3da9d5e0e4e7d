/*
 * Builds the archive's settings panel and keeps it in step with two controllers: the statistics
 * controller holds the preferences, the archive controller the folder and the saved points. Both
 * states of the panel, the start card and the recording group, are built once, and refresh()
 * chooses between them. User actions go to the controllers, whose change signals lead back to
 * refresh(), so widgets are not the place where settings live. Only the folder error and the open
 * retention question are state of the view itself.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveSettingsView.h"

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/output/LocalHistoryStore.h"
#include "TALVORN/statistics/archive/StatisticsArchiveController.h"
#include "TALVORN/statistics/core/StatisticsController.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

namespace talvorn {

namespace {

// A function-local static is built on first use, which avoids depending on the order in which
// globals of different source files are initialised.
const AdaptiveColor& archiveOrange() {
    static const AdaptiveColor color{QColor(0xD4, 0x6F, 0x00), QColor(0xFF, 0x9F, 0x0A),
                                     QColor(0xB4, 0x5E, 0x00), QColor(0xFF, 0x9F, 0x0A)};
    return color;
}

// Fill of the start button. Unlike archiveOrange(), its second and fourth shades repeat the first
// and third.
const AdaptiveColor& archiveOrangeFill() {
    static const AdaptiveColor color{QColor(0xD4, 0x6F, 0x00), QColor(0xD4, 0x6F, 0x00),
                                     QColor(0xB4, 0x5E, 0x00), QColor(0xB4, 0x5E, 0x00)};
    return color;
}

// The title is what the picker shows, the days are what the preferences store.
struct Retention {
    const char* title;
    qint64 days;
};

// The position here is the picker index. The fallback in retentionIndex() and the clamp in the
// picker's handler both rely on there being three entries in this order.
constexpr std::array<Retention, 3> retentions{{{"1 day", 1}, {"7 days", 7}, {"30 days", 30}}};

// A stored number that is not on offer, such as 14, shows as "7 days"; the stored value itself is
// not changed by this.
int retentionIndex(qint64 days) {
    for (std::size_t i = 0; i < retentions.size(); ++i) {
        if (retentions[i].days == days)
            return int(i);
    }
    return 1;
}

// The owner only lends its palette and pixel ratio for the icon. It does not become the parent, so
// the caller must put the button into a layout or row that takes ownership.
KitBorderedButton* button(const QString& title, const QString& symbol, const QString& name, QWidget* owner) {
    auto* result = new KitBorderedButton(title);
    result->setObjectName(name);
    if (!symbol.isEmpty())
        result->setIcon(QIcon(KitSymbols::pixmap(symbol, 13, owner->palette().color(QPalette::ButtonText),
                                                 owner->devicePixelRatioF())));
    return result;
}

// Hands the text widget back through `text` so that refresh() can fill it later. The row has no
// parent until the caller adds it to a layout, and the caller may append buttons to the row's own
// layout.
QWidget* warningRow(KitText** text, const QString& name, QWidget* owner) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* symbol = new QLabel;
    symbol->setPixmap(KitSymbols::pixmap(QStringLiteral("exclamationmark.triangle"), 12,
                                         owner->palette().color(QPalette::WindowText),
                                         owner->devicePixelRatioF()));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    *text = new KitText(QString(), KitFont::make(12, QFont::Normal), KitSystemColors::label());
    (*text)->setObjectName(name);
    layout->addWidget(*text, 1);
    return row;
}

QString daysText(qint64 days) {
    return days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
}

} // namespace

// Both controllers are used by reference for as long as the view lives, so they must outlive it.
// The folder chooser is kept as a callable, which lets chooseFolder() run without knowing which
// dialog is behind it.
StatisticsArchiveSettingsView::StatisticsArchiveSettingsView(StatisticsController& statistics,
                                                             StatisticsArchiveController& archive,
                                                             QWidget* parent)
    : QWidget(parent)
    , m_statistics(statistics)
    , m_archive(archive)
    , m_chooseFolder([](QWidget* owner) -> FolderChoice {
        // Cancelling gives an empty URL, returned as a choice that holds no folder. That differs
        // from a choice without a value, which folderChosen() reports as a failed chooser.
        const QUrl url = QFileDialog::getExistingDirectoryUrl(owner, {}, {}, QFileDialog::ShowDirsOnly);
        if (url.isEmpty())
            return std::optional<QUrl>();
        return std::optional(url);
    }) {
    setObjectName(QStringLiteral("statisticsArchiveSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Before any folder is known.
    m_startCard = new V3Card(16);
    m_startCard->setObjectName(QStringLiteral("archiveStartCard"));
    auto* heading = new QWidget;
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(16);
    auto* badge = new QLabel;
    badge->setFixedSize(46, 46);
    badge->setAlignment(Qt::AlignCenter);
    const QColor orange = archiveOrange().light;
    badge->setPixmap(
        KitSymbols::pixmap(QStringLiteral("clock.arrow.circlepath"), 20, orange, devicePixelRatioF()));
    // An alpha of 36 out of 255 tints the badge's background to about 14 percent of the icon's own
    // colour.
    badge->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 36); border-radius: 14px;")
                             .arg(orange.red())
                             .arg(orange.green())
                             .arg(orange.blue()));
    headingRow->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new KitText(QStringLiteral("Keep a long history of how your computer runs"),
                                 KitFont::make(16, QFont::DemiBold), KitSystemColors::label()));
    texts->addWidget(
        new KitText(QStringLiteral("CPU, memory, network, heat and power, summarised every five minutes and "
                                   "kept on this computer for up to 30 days. Off until you start it."),
                    KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel()));
    headingRow->addLayout(texts, 1);
    m_startCard->addContent(heading);
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(12);
    m_start = new V2Button(QStringLiteral("Start Recording"), QStringLiteral("record.circle"),
                           V2Button::Role::primary, archiveOrangeFill());
    m_start->setObjectName(QStringLiteral("startRecording"));
    connect(m_start, &QAbstractButton::clicked, this, &StatisticsArchiveSettingsView::startRecording);
    actionRow->addWidget(m_start);
    m_useAnother =
        button(QStringLiteral("Use Another Folder…"), QString(), QStringLiteral("useAnotherFolder"), this);
    // The folder dialog runs its own event loop. Starting it from a zero timer lets the click
    // handling finish first, and with `this` as context the call is dropped if the view is gone by
    // then.
    connect(m_useAnother, &QAbstractButton::clicked, this,
            [this] { QTimer::singleShot(0, this, &StatisticsArchiveSettingsView::chooseFolder); });
    actionRow->addWidget(m_useAnother);
    actionRow->addStretch(1);
    m_startCard->addContent(actions);
    column->addWidget(m_startCard);

    // Once a folder is in use.
    m_recording = new V3OptionGroup(QStringLiteral("Recording"), QStringLiteral("Paused."));
    m_recording->setObjectName(QStringLiteral("archiveRecording"));
    // The initial off state is only a placeholder; refresh() sets the stored one at the end of the
    // constructor.
    m_recordSwitch = V3OptionRow::withSwitch(QStringLiteral("Record history"), std::nullopt, false);
    m_recordSwitch->setObjectName(QStringLiteral("recordHistory"));
    connect(m_recordSwitch, &V3OptionRow::toggled, this, &StatisticsArchiveSettingsView::setRecordsHistory);
    m_recording->addContent(m_recordSwitch);
    m_recording->addContent(new KitDivider);
    QStringList choices;
    for (const Retention& retention : retentions)
        choices.append(QString::fromLatin1(retention.title));
    m_retention = new KitPicker(choices);
    m_retention->setObjectName(QStringLiteral("retention"));
    m_retention->setAccessibleName(QStringLiteral("Retention"));
    // Clamping keeps an index outside the three entries from reading past the array.
    connect(m_retention, &KitPicker::activated, this,
            [this](int index) { chooseRetention(retentions[std::size_t(std::clamp(index, 0, 2))].days); });
    m_recording->addContent(new V3OptionRow(QStringLiteral("Keep for"), std::nullopt, m_retention));
    m_recording->addContent(new KitDivider);
    auto* folderControl = new QWidget;
    auto* folderRow = new QHBoxLayout(folderControl);
    folderRow->setContentsMargins(0, 0, 0, 0);
    m_busy = new QLabel(QStringLiteral("…"));
    m_busy->setObjectName(QStringLiteral("archiveBusy"));
    folderRow->addWidget(m_busy);
    m_change = button(QStringLiteral("Change…"), QString(), QStringLiteral("changeFolder"), this);
    // Deferred for the same reason as the button on the start card.
    connect(m_change, &QAbstractButton::clicked, this,
            [this] { QTimer::singleShot(0, this, &StatisticsArchiveSettingsView::chooseFolder); });
    folderRow->addWidget(m_change);
    // The hint is an empty string rather than none, because refresh() writes the folder name into
    // the row's hint text.
    m_folderRow = new V3OptionRow(QStringLiteral("Folder"), QString(), folderControl);
    m_folderRow->setObjectName(QStringLiteral("archiveFolder"));
    m_recording->addContent(m_folderRow);
    column->addWidget(m_recording);

    // One row serves both kinds of archive error, with a retry button for each. refresh() shows at
    // most one of the two.
    m_errorRow = warningRow(&m_errorText, QStringLiteral("archiveError"), this);
    m_retrySave = button(QStringLiteral("Retry Save"), QStringLiteral("arrow.clockwise"),
                         QStringLiteral("retrySave"), this);
    connect(m_retrySave, &QAbstractButton::clicked, this, [this] { m_archive.retrySave(); });
    m_errorRow->layout()->addWidget(m_retrySave);
    m_retryOpening = button(QStringLiteral("Retry Opening"), QStringLiteral("arrow.clockwise"),
                            QStringLiteral("retryOpening"), this);
    connect(m_retryOpening, &QAbstractButton::clicked, this, [this] { m_archive.retryOpening(); });
    m_errorRow->layout()->addWidget(m_retryOpening);
    column->addWidget(m_errorRow);

    // Folder errors come from this view and archive errors from the controller, so each has its
    // own row and both can be visible at once.
    m_folderErrorRow = warningRow(&m_folderErrorText, QStringLiteral("folderError"), this);
    column->addWidget(m_folderErrorRow);

    connect(&m_archive, &StatisticsArchiveController::archiveChanged, this,
            &StatisticsArchiveSettingsView::refresh);
    connect(&m_statistics, &StatisticsController::preferencesChanged, this,
            &StatisticsArchiveSettingsView::refresh);
    // Must stay last: refresh() uses the widgets created above and gives them their first real
    // state.
    refresh();
}

StatisticsArchiveSettingsView::~StatisticsArchiveSettingsView() = default;

// Redraws everything from the controllers and the stored folder error without changing a setting,
// so it can be called at any time after construction and as often as needed.
void StatisticsArchiveSettingsView::refresh() {
    const StatisticsOptions options = m_statistics.preferences().effectiveOptions();
    const bool busy = m_archive.isBusy();
    const std::optional<QString>& folder = m_archive.folderName();
    // The presence of a folder name decides between the start card and the recording group, so
    // exactly one of them is shown.
    m_startCard->setVisible(!folder);
    m_start->setEnabled(!busy);
    m_useAnother->setEnabled(!busy);
    m_recording->setVisible(folder.has_value());
    // The note follows what the archive is doing, while the switch below follows the stored
    // option. The switch can therefore be on while the note says "Paused."
    if (KitText* note = m_recording->noteText())
        note->setText(m_archive.isRecording() ? QStringLiteral("Recording on this computer.")
                                              : QStringLiteral("Paused."));
    m_recordSwitch->setChecked(options.recordsHistory);
    m_recordSwitch->setEnabled(!busy);
    // While the retention question is open the picker is left alone, so a refresh set off by the
    // archive does not move it under the user.
    if (!m_retentionQuestion)
        m_retention->setCurrentIndex(retentionIndex(options.archiveDays));
    if (KitText* hint = m_folderRow->hintText())
        hint->setText(folder.value_or(QString()));
    m_busy->setVisible(busy);
    m_change->setEnabled(!busy);

    const std::optional<QString>& error = m_archive.error();
    m_errorRow->setVisible(error.has_value());
    m_errorText->setText(error.value_or(QString()));
    // Unsaved work decides which retry is offered. With an error and unsaved work it is saving;
    // with an error and nothing unsaved it is opening, provided the archive can retry that; with
    // no error neither button shows.
    const bool unsaved = m_archive.hasUnsavedWork();
    m_retrySave->setVisible(error && unsaved);
    m_retrySave->setEnabled(!busy);
    m_retryOpening->setVisible(error && !unsaved && m_archive.canRetryOpening());

    m_folderErrorRow->setVisible(m_folderError.has_value());
    m_folderErrorText->setText(m_folderError.value_or(QString()));
}

// The message outlives later refreshes and stays until the next call replaces it; nullopt clears
// it.
void StatisticsArchiveSettingsView::setFolderError(const std::optional<QString>& message) {
    m_folderError = message;
    refresh();
}

void StatisticsArchiveSettingsView::setRecordsHistory(bool on) {
    StatisticsPreferences preferences = m_statistics.preferences();
    StatisticsOptions options = preferences.effectiveOptions();
    // refresh() sets the switch from these same options, so a toggle reported by that update
    // matches here and ends instead of storing the preferences again.
    if (options.recordsHistory == on)
        return;
    options.recordsHistory = on;
    // The options are changed on a copy, normalized and stored as a whole, so the other options
    // keep their effective values.
    preferences.advanced = options.normalized();
    m_statistics.setPreferences(preferences);
}

// Stores the number without asking. chooseRetention() is the way in for the user's choice, since
// it first checks whether saved points would be lost.
void StatisticsArchiveSettingsView::setArchiveDays(qint64 days) {
    StatisticsPreferences preferences = m_statistics.preferences();
    StatisticsOptions options = preferences.effectiveOptions();
    if (options.archiveDays == days)
        return;
    options.archiveDays = days;
    preferences.advanced = options.normalized();
    m_statistics.setPreferences(preferences);
}

// Applies a retention at once when the archive counts no points to remove, for example when going
// from 7 to 30 days with nothing older than that. Otherwise it only opens a question, and the
// setting changes later in the dialog's finished handler, if at all.
void StatisticsArchiveSettingsView::chooseRetention(qint64 days) {
    const qsizetype removed = m_archive.isReady() ? m_archive.pointsRemovedBy(days) : 0;
    if (removed == 0) {
        setArchiveDays(days);
        return;
    }
    // Deleting saved summaries cannot be undone: the user confirms first, and the picker shows the
    // retention in force until then.
    if (m_retentionQuestion)
        m_retentionQuestion->deleteLater();
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Keep Saved History for %1?").arg(daysText(days)),
        QStringLiteral("Keep saved history for %1?").arg(daysText(days)), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("retentionQuestion"));
    box->setInformativeText(
        removed == 1 ? QStringLiteral("1 five-minute summary older than %1 will be deleted from the "
                                      "history folder. Export Saved History first to keep a copy.")
                           .arg(daysText(days))
                     : QStringLiteral("%1 five-minute summaries older than %2 will be deleted from "
                                      "the history folder. Export Saved History first to keep a copy.")
                           .arg(removed)
                           .arg(daysText(days)));
    QPushButton* remove =
        box->addButton(QStringLiteral("Delete Older Summaries"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Cancel as the default button means that pressing Enter by reflex deletes nothing.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The answer arrives after this method has returned, so the chosen days are captured by value.
    connect(box, &QMessageBox::finished, this, [this, box, remove, days] {
        const bool confirmed = box->clickedButton() == remove;
        // Cleared before the calls below because refresh() leaves the picker alone while a
        // question is set. After a cancelled change from 30 to 7 days, the final refresh() then
        // puts the picker back to "30 days".
        m_retentionQuestion = nullptr;
        if (confirmed)
            setArchiveDays(days);
        refresh();
    });
    m_retentionQuestion = box;
    // open() shows the box modally and returns at once, unlike exec(), so no nested event loop
    // runs here.
    box->open();
}

// The folder comes first: if the default one cannot be used, the recording option stays as it was
// and the error is shown. Turning the option on when it is already on changes nothing.
void StatisticsArchiveSettingsView::startRecording() {
    if (!m_archive.useDefaultFolder()) {
        setFolderError(defaultFolderFailedMessage);
        return;
    }
    setRecordsHistory(true);
    setFolderError(std::nullopt);
}

void StatisticsArchiveSettingsView::chooseFolder() {
    folderChosen(m_chooseFolder(this));
}

// Sorts the chooser's outcomes from failure through cancel to a usable folder. The order matters,
// as the inner value may only be read once both levels of the choice are known to hold something.
void StatisticsArchiveSettingsView::folderChosen(const FolderChoice& choice) {
    if (!choice) {
        setFolderError(chooserFailedMessage);
        return;
    }
    // Cancelling changes nothing, so an earlier folder error stays visible.
    if (!choice->has_value())
        return;
    // The button is disabled while the archive is busy, but work may have begun while the dialog
    // was open. The choice is then dropped, and the user can choose again once the archive is
    // idle.
    if (m_archive.isBusy()) {
        setFolderError(std::nullopt);
        return;
    }
    const QUrl& location = **choice;
    // A URL dialog can return a remote location, which has no local path to make a bookmark from.
    if (!location.isLocalFile()) {
        setFolderError(folderRefusedMessage);
        return;
    }
    const QString path = location.toLocalFile();
    const auto bookmark = LocalHistoryStore::makeBookmark(path);
    if (!bookmark) {
        setFolderError(folderRefusedMessage);
        return;
    }
    m_archive.open(*bookmark, path, true);
    // Clears the message of an earlier refused folder. Errors the archive reports about the new
    // one appear in the other row, through its error().
    setFolderError(std::nullopt);
}

} // namespace talvorn
