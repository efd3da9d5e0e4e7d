/*
 * Edits a private copy of the clipboard preferences in a modal form and saves it through the
 * controller. Number fields and check boxes write straight into m_value, while the excluded
 * applications stay as raw text in m_excluded until editedPreferences parses them. Edits end in
 * refresh, which updates the storage note and the Save button from the parsed result. Saving is
 * tied to the library revision seen when the form opened, and a change of revision is also how
 * save recognises success.
 */
#include "TALVORN/clipboard/sheets/ClipboardPreferencesView.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardJob.h"
#include "platform/apps/DesktopEntry.h"
#include "platform/files/SmallFileReading.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// The limit handed to readSmallFile for a chosen desktop entry: 262,144 bytes.
constexpr qsizetype largestDesktopEntry = 256 * 1024;

// A cancelled dialog gives an empty path, which becomes an empty optional so that callers can tell
// it from a choice.
std::optional<QString> chooseWithDialog() {
    const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Choose Application"),
                                                      QStringLiteral("/usr/share/applications"),
                                                      QStringLiteral("Applications (*.desktop)"));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// Scales the font from the label's own size, so captions stay at 85 percent of whatever base font
// the user has.
QLabel* caption(const QString& text, QWidget* parent, bool secondary) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A whole-number field in the user's locale; text that does not parse leaves the number as it was.
QLineEdit* numberField(const QString& title, qint64 value, QWidget* parent, std::function<void(qint64)> changed) {
    auto* field = new QLineEdit(QLocale().toString(value), parent);
    field->setAccessibleName(title);
    field->setToolTip(title);
    field->setFixedWidth(75);
    // Listens to textEdited, so only typing reports a number. Parsing follows the locale: where
    // the comma groups digits, 1,000 gives 1000. Range is not checked here, so 0 is passed on and
    // it is left to isValid to judge it in canSave.
    QObject::connect(field, &QLineEdit::textEdited, parent, [changed = std::move(changed)](const QString& text) {
        bool ok = false;
        const qint64 number = QLocale().toLongLong(text.trimmed(), &ok);
        if (ok)
            changed(number);
    });
    return field;
}

} // namespace

// Takes the preferences to edit and remembers the controller's current revision for canSave. An
// empty chooser falls back to the file dialog; passing one lets a caller supply the path without a
// dialog.
ClipboardPreferencesView::ClipboardPreferencesView(ClipboardController& controller, ClipboardPreferences preferences,
                                                   Chooser chooser, QWidget* parent)
    : ClipboardSheet(controller, parent)
    , m_value(std::move(preferences))
    , m_revision(controller.revision())
    , m_chooser(chooser ? std::move(chooser) : Chooser(chooseWithDialog)) {
    // A QSet has no fixed order, so the identifiers are sorted to give the same text each time the
    // form opens.
    QStringList sorted(m_value.excludedBundleIDs.cbegin(), m_value.excludedBundleIDs.cend());
    std::sort(sorted.begin(), sorted.end());
    m_excluded = sorted.join(u'\n');

    setModal(true);
    setFixedWidth(620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* heading = new QLabel(tr("Clipboard Preferences"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto* limits = new QHBoxLayout;
    limits->addWidget(new QLabel(tr("History items (1–1,000)"), this));
    m_maximumItems = numberField(tr("Maximum items"), m_value.maximumItems, this, [this](qint64 number) {
        m_value.maximumItems = number;
        refresh();
    });
    limits->addWidget(m_maximumItems);
    limits->addSpacing(12);
    limits->addWidget(new QLabel(tr("Hours (1–8,760)"), this));
    m_retentionHours = numberField(tr("Retention hours"), m_value.retentionHours, this, [this](qint64 number) {
        m_value.retentionHours = number;
        refresh();
    });
    limits->addWidget(m_retentionHours);
    limits->addStretch(1);
    layout->addLayout(limits);

    m_keep = new QCheckBox(tr("Keep History Across Restarts"), this);
    // Set before the connection is made, because toggled would otherwise run refresh while the
    // note, message and buttons it uses do not exist yet. The check boxes for kinds below keep the
    // same order.
    m_keep->setChecked(m_value.keepsHistoryAfterRestart);
    connect(m_keep, &QCheckBox::toggled, this, [this](bool on) {
        m_value.keepsHistoryAfterRestart = on;
        refresh();
    });
    layout->addWidget(m_keep);
    layout->addWidget(caption(tr("Off by default. Turning it off removes saved history but keeps the current "
                                 "in-memory records until expiry, Clear History, or module Off. Favorites remain "
                                 "saved. History recording never resumes automatically."),
                              this, true));

    auto* kinds = new QHBoxLayout;
    for (const ClipboardKind kind : ClipboardKinds::all()) {
        auto* toggle = new QCheckBox(ClipboardKinds::text(kind), this);
        toggle->setChecked(m_value.allowedKinds.contains(kind));
        // The handler captures its own kind, so each box adds or removes just that one member of
        // the allowed set.
        connect(toggle, &QCheckBox::toggled, this, [this, kind](bool on) {
            if (on)
                m_value.allowedKinds.insert(kind);
            else
                m_value.allowedKinds.remove(kind);
            refresh();
        });
        m_kinds.insert(kind, toggle);
        kinds->addWidget(toggle);
    }
    kinds->addStretch(1);
    layout->addLayout(kinds);

    auto* excludedHeading = new QLabel(tr("Excluded Applications"), this);
    QFont headline = excludedHeading->font();
    headline.setBold(true);
    excludedHeading->setFont(headline);
    layout->addWidget(excludedHeading);
    m_excludedEditor = new QPlainTextEdit(this);
    // Filled before textChanged is connected, for the same reason as the check boxes: refresh
    // needs widgets created further down.
    m_excludedEditor->setPlainText(m_excluded);
    m_excludedEditor->setFixedHeight(140);
    m_excludedEditor->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_excludedEditor->setLineWidth(1);
    m_excludedEditor->setAccessibleName(tr("Excluded application bundle identifiers"));
    // The text is kept as typed and not parsed back into the editor, so half-written lines are not
    // rearranged under the cursor.
    connect(m_excludedEditor, &QPlainTextEdit::textChanged, this, [this] {
        m_excluded = m_excludedEditor->toPlainText();
        refresh();
    });
    layout->addWidget(m_excludedEditor);
    auto* chooseRow = new QHBoxLayout;
    auto* choose = new QPushButton(tr("Choose Application…"), this);
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &ClipboardPreferencesView::chooseApplication);
    chooseRow->addWidget(choose);
    chooseRow->addWidget(caption(tr("One bundle identifier per line; up to 100."), this, true), 1);
    layout->addLayout(chooseRow);
    m_storageNote = caption(QString(), this, true);
    layout->addWidget(m_storageNote);
    m_message = caption(QString(), this, false);
    layout->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setAutoDefault(false);
    m_saveButton = new QPushButton(tr("Save Preferences"), this);
    m_saveButton->setDefault(true);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, &ClipboardPreferencesView::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &ClipboardPreferencesView::save);
    for (QLineEdit* field : {m_maximumItems, m_retentionHours})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (canSave())
                save();
        });
    for (auto signal : {&ClipboardController::isBusyChanged, &ClipboardController::messageChanged,
                        &ClipboardController::revisionChanged, &ClipboardController::isEnabledChanged,
                        &ClipboardController::isMonitoringChanged, &ClipboardController::phaseChanged})
        connect(&m_controller, signal, this, &ClipboardPreferencesView::refresh);
    // Runs last, once all the widgets exist, to set the note, the message and the buttons for the
    // first time.
    refresh();
}

// Combines m_value with the identifiers parsed from the editor and leaves both untouched.
// Splitting on runs of white space accepts spaces as well as line breaks, empty pieces are
// skipped, and the set drops duplicates: the lines a.b, an empty one, and a.b c.d give a.b and
// c.d.
ClipboardPreferences ClipboardPreferencesView::editedPreferences() const {
    ClipboardPreferences edited = m_value;
    // The Unicode option makes the pattern also match spaces outside ASCII, such as a no-break
    // space pasted along with an identifier. Being static, the expression is set up only once.
    static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList pieces = m_excluded.split(space, Qt::SkipEmptyParts);
    edited.excludedBundleIDs = QSet<QString>(pieces.cbegin(), pieces.cend());
    return edited;
}

// m_revision is not updated after construction, so once the library has changed the form can no
// longer be saved and has to be opened again.
bool ClipboardPreferencesView::canSave() const {
    return m_controller.isReady() && m_controller.revision() == m_revision && editedPreferences().isValid();
}

// Return in a number field and the Save button both lead here, and canSave is tested again for any
// other caller.
void ClipboardPreferencesView::save() {
    if (!canSave())
        return;
    // Read before the job starts, so that a job which has already finished on return still shows
    // as a change of revision.
    const QUuid starting = m_controller.revision();
    const ClipboardController::Job job = m_controller.savePreferences(editedPreferences());
    if (!job)
        return;
    // The form or the controller may be destroyed before the job ends; the guarded pointers let
    // settle notice that and do nothing.
    QPointer<ClipboardPreferencesView> self(this);
    QPointer<ClipboardController> controller(&m_controller);
    const auto settle = [self, controller, starting] {
        // Only a job that stored the preferences closes the form; otherwise its message row says why.
        if (self && controller && controller->revision() != starting)
            self->accept();
    };
    // A finished job will not signal again, so its outcome is handled at once.
    if (job->isFinished()) {
        settle();
        return;
    }
    connect(job.get(), &ClipboardJob::finished, this, settle);
}

// Adds the id of a chosen desktop entry to the excluded list. A cancelled choice, another suffix,
// an unreadable file, an entry that does not parse and an empty id each leave the text as it is.
void ClipboardPreferencesView::chooseApplication() {
    const std::optional<QString> path = m_chooser();
    if (!path)
        return;
    const QFileInfo file(*path);
    if (file.suffix() != QLatin1String("desktop"))
        return;
    const auto content = platform::readSmallFile(*path, largestDesktopEntry);
    if (!content)
        return;
    // completeBaseName drops only the last suffix, so org.example.App.desktop yields
    // org.example.App; baseName would stop at the first dot and yield org.
    const auto entry = platform::DesktopEntry::parse(file.completeBaseName(), *content);
    if (!entry || entry->id.isEmpty())
        return;
    // Compares with the parsed set and not the raw text, so an id that is merely part of a longer
    // one does not count as present.
    if (editedPreferences().excludedBundleIDs.contains(entry->id))
        return;
    // Setting the text emits textChanged, which updates m_excluded and calls refresh, so neither
    // is done here. If the editor was empty the text starts with a line break, which parsing
    // skips.
    m_excludedEditor->setPlainText(m_excluded + u'\n' + entry->id);
}

QString ClipboardPreferencesView::storageNote(const ClipboardPreferences& preferences) {
    // Saved history is sealed only under some settings; the note must not claim either way otherwise.
    return ClipboardController::seals(preferences)
        ? tr("Records stay on this computer in a private app folder. Saved records are encrypted by TALVORN. "
             "Exclusions apply to future capture; clear existing history separately.")
        : tr("Records stay on this computer in a private app folder. They are not encrypted by TALVORN. "
             "Exclusions apply to future capture; clear existing history separately.");
}

// The note is worked out from the edited values and not the saved ones, so it describes what Save
// would bring about and changes as the user edits.
void ClipboardPreferencesView::refresh() {
    m_storageNote->setText(storageNote(editedPreferences()));
    m_cancelButton->setEnabled(!m_controller.isBusy());
    m_saveButton->setEnabled(canSave());
    const auto& message = m_controller.message();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
}

} // namespace talvorn
