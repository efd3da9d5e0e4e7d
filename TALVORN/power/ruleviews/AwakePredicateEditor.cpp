/*
 * Edits one rule condition and reports user changes through predicateChanged. m_predicate holds
 * the truth: fill() writes it into the widgets, and the input handlers write user edits back. For
 * conditions with a text value it also offers a menu of current values, which loadChoices()
 * gathers only after the user has pressed Refresh. Application lists are read at once, while other
 * kinds come from a sampler and arrive later. m_refreshID and m_cancelled mark the current
 * request, so that a late answer cannot fill the menu for another kind.
 */
#include "TALVORN/power/ruleviews/AwakePredicateEditor.h"

#include "TALVORN/kit/KitActionText.h"
#include "TALVORN/kit/KitSymbols.h"

#include <QCheckBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {
namespace {

using Kind = AwakePredicateKind;

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

QIcon symbol(const QString& name, const QWidget& widget) {
    return QIcon(KitSymbols::pixmap(name, 16, widget.palette().color(QPalette::ButtonText),
                                    widget.devicePixelRatioF()));
}

// These kinds take their choices from the running applications and bypass the sampler.
bool isApplicationKind(Kind kind) {
    return kind == Kind::frontmostApplication || kind == Kind::runningApplication;
}

// Turns bare texts into choices whose id and name are the same. Sorting is needed because a QSet
// has no stable order. It compares characters, not numbers, so "eth10" comes before "eth2".
QList<AwakeDeviceChoice> named(QSet<QString> texts) {
    QStringList sorted(texts.begin(), texts.end());
    std::sort(sorted.begin(), sorted.end());
    QList<AwakeDeviceChoice> result;
    for (const QString& text : sorted)
        result.append({text, text});
    return result;
}

// A part the snapshot does not hold gives an empty list, the same as one with no devices. For
// audio there is only the one output in the snapshot, so at most one choice.
QList<AwakeDeviceChoice> choicesOf(Kind kind, const AwakeSystemSnapshot& snapshot) {
    switch (kind) {
    case Kind::mountedVolume:
        return snapshot.volumes.value_or(QList<AwakeDeviceChoice>{});
    case Kind::networkInterface:
        return named(snapshot.interfaces.value_or(QSet<QString>{}));
    case Kind::ipAddress:
        return named(snapshot.addresses.value_or(QSet<QString>{}));
    case Kind::usbDevice:
        return snapshot.usbDevices.value_or(QList<AwakeDeviceChoice>{});
    case Kind::bluetoothDevice:
        return snapshot.bluetoothDevices.value_or(QList<AwakeDeviceChoice>{});
    case Kind::audioOutput:
        return snapshot.audioOutput ? QList<AwakeDeviceChoice>{*snapshot.audioOutput}
                                    : QList<AwakeDeviceChoice>{};
    default:
        return {};
    }
}

// Uses the shortest digits that read back as the same number, in the user's locale: 12.5 shows as
// "12.5" or "12,5". The threshold field parses with the same locale, so the two must change
// together.
QString thresholdText(double threshold) {
    return QLocale().toString(threshold, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// The inputs for a text value are children of m_valueGroup, so fill() can show or hide them in one
// step. The sampler is made once per editor and may be null, in which case loadChoices() ends with
// an empty list.
AwakePredicateEditor::AwakePredicateEditor(AwakePredicate predicate, const KeepAwakeRuleSources& sources,
                                           QWidget* parent)
    : QWidget(parent)
    , m_predicate(std::move(predicate))
    , m_sources(sources)
    , m_sampler(sources.makeSampler ? sources.makeSampler() : nullptr)
    , m_flag(new QCheckBox(this))
    , m_thresholdRow(new QWidget(this))
    , m_thresholdLabel(new QLabel(m_thresholdRow))
    , m_threshold(new QLineEdit(m_thresholdRow))
    , m_valueGroup(new QWidget(this))
    , m_value(new QLineEdit(m_valueGroup))
    , m_choose(new QToolButton(m_valueGroup))
    , m_menu(new QMenu(m_choose))
    , m_refresh(new QPushButton(tr("Refresh"), m_valueGroup))
    , m_progress(new QProgressBar(m_valueGroup))
    , m_allowBluetooth(new QPushButton(tr("Allow Bluetooth…"), m_valueGroup))
    , m_bluetoothCaption(
          caption(tr("Uses connected paired devices only. Bluetooth permission is required; no "
                     "scanning or connecting."),
                  m_valueGroup))
    , m_usbCaption(
          caption(tr("Matches a USB vendor/product model; multiple identical devices share this identifier."),
                  m_valueGroup))
    , m_volumeCaption(
          caption(tr("Matches a local mount path. Any volume mounted at that exact path satisfies the "
                     "condition."),
                  m_valueGroup)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_flag);

    auto* threshold = new QHBoxLayout(m_thresholdRow);
    threshold->setContentsMargins(0, 0, 0, 0);
    threshold->addWidget(m_thresholdLabel);
    threshold->addWidget(m_threshold, 1);
    m_thresholdLabel->setBuddy(m_threshold);
    column->addWidget(m_thresholdRow);

    auto* value = new QVBoxLayout(m_valueGroup);
    value->setContentsMargins(0, 0, 0, 0);
    value->setSpacing(10);
    m_value->setToolTip(tr("Choose from the available values below, or enter an exact identifier."));
    value->addWidget(m_value);
    auto* current = new QHBoxLayout;
    m_choose->setText(tr("Choose Current Value"));
    m_choose->setMenu(m_menu);
    m_choose->setPopupMode(QToolButton::InstantPopup);
    m_choose->setToolButtonStyle(Qt::ToolButtonTextOnly);
    current->addWidget(m_choose);
    m_refresh->setIcon(symbol(QStringLiteral("arrow.clockwise"), *this));
    // In a dialog a push button is an auto-default button, so Enter in a text field could press
    // it. This keeps Enter from starting a reading; the Bluetooth button is set the same way.
    m_refresh->setAutoDefault(false);
    current->addWidget(m_refresh);
    // An empty range makes the bar show activity without a percentage, as the length of a reading
    // is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumSize(48, 10);
    m_progress->setAccessibleName(tr("Loading"));
    current->addWidget(m_progress);
    current->addStretch();
    value->addLayout(current);
    m_allowBluetooth->setAutoDefault(false);
    value->addWidget(m_allowBluetooth, 0, Qt::AlignLeft);
    value->addWidget(m_bluetoothCaption);
    value->addWidget(m_usbCaption);
    value->addWidget(m_volumeCaption);
    column->addWidget(m_valueGroup);

    connect(m_flag, &QCheckBox::toggled, this, [this](bool on) {
        if (m_predicate.flag == on)
            return;
        m_predicate.flag = on;
        emit predicateChanged();
    });
    // textEdited fires for typing but not for setText, so fill() causes no change signal here.
    // Text that is not a number is ignored and the last valid threshold stays: after typing "75"
    // and clearing the field, the predicate still holds 75. The range is not checked here.
    connect(m_threshold, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const double number = QLocale().toDouble(text, &ok);
        if (!ok)
            return;
        m_predicate.threshold = number;
        emit predicateChanged();
    });
    // The text is stored exactly as typed, without trimming or checking.
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_predicate.value = text;
        emit predicateChanged();
    });
    connect(m_refresh, &QPushButton::clicked, this, &AwakePredicateEditor::refresh);
    connect(m_allowBluetooth, &QPushButton::clicked, this, [this] {
        // The desktop's Bluetooth stack asks no permission of an application; what the user can do
        // is switch the adapter on and pair devices in its settings. Refresh reads them afterwards.
        if (m_sources.openBluetoothSettings)
            m_sources.openBluetoothSettings();
    });

    // The widgets must exist and be connected before this first fill. setLoading(false) then hides
    // the progress bar, and fillMenu() adds the hint shown while there are no choices.
    fill();
    setLoading(false);
    fillMenu();
    // The row's load starts with it, and reads nothing until the user asks.
    loadChoices();
}

AwakePredicateEditor::~AwakePredicateEditor() {
    // The flag is shared with the cancel check given to the sampler, so a reading still under way
    // can see it after the editor is gone.
    m_cancelled->store(true);
}

// Value and threshold are reset because they mean something else under another kind: 50 may be a
// percentage or a number of seconds. The flag is kept.
void AwakePredicateEditor::kindChanged(AwakePredicateKind kind) {
    m_predicate.kind = kind;
    m_choices.clear();
    // Takes back the user's request, so the loadChoices() call below returns at once and the new
    // kind reads nothing until Refresh is pressed.
    m_hasRequestedChoices = false;
    newGeneration();
    m_predicate.value.clear();
    m_predicate.threshold = 50;
    fill();
    fillMenu();
    emit predicateChanged();
    loadChoices();
}

// The request stays in force until the kind changes. A new generation comes before loading, so an
// earlier reading is cancelled and its result ignored.
void AwakePredicateEditor::refresh() {
    m_hasRequestedChoices = true;
    newGeneration();
    loadChoices();
}

// setText does not fire textEdited, so the predicate is set here directly and the change is
// signalled once.
void AwakePredicateEditor::choose(const AwakeDeviceChoice& choice) {
    m_predicate.value = choice.id;
    m_value->setText(choice.id);
    emit predicateChanged();
}

// Serves as both placeholder and accessible name of the value field. The default covers kinds
// edited by flag or threshold, for which that field is hidden.
QString AwakePredicateEditor::valuePrompt(AwakePredicateKind kind) {
    switch (kind) {
    case Kind::frontmostApplication:
    case Kind::runningApplication:
        return tr("Application Bundle ID");
    case Kind::mountedVolume:
        return tr("Mount Path");
    case Kind::networkInterface:
        return tr("Interface Name");
    case Kind::ipAddress:
        return tr("IP Address");
    case Kind::usbDevice:
        return tr("USB Vendor:Product ID");
    case Kind::bluetoothDevice:
        return tr("Bluetooth Address");
    case Kind::audioOutput:
        return tr("Audio Device UID");
    default:
        return tr("Value");
    }
}

// The old flag is set and then replaced, never reset. The earlier reading still holds it, and
// setting it back to false would revive that reading.
void AwakePredicateEditor::newGeneration() {
    m_cancelled->store(true);
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_refreshID = QUuid::createUuid();
}

void AwakePredicateEditor::loadChoices() {
    if (!m_hasRequestedChoices)
        return;
    const Kind kind = m_predicate.kind;
    setLoading(true);

    if (isApplicationKind(kind)) {
        QList<AwakeDeviceChoice> found;
        QSet<QString> seen;
        const QList<KeepAwakeRuleApplication> running = m_sources.runningApplications
                                                            ? m_sources.runningApplications()
                                                            : QList<KeepAwakeRuleApplication>{};
        // An application can run as several processes but should be offered once. The first entry
        // with an identifier wins, which keeps the order of the source; entries without an
        // identifier could not be matched and are skipped.
        for (const KeepAwakeRuleApplication& application : running) {
            if (application.bundleIdentifier.isEmpty() || seen.contains(application.bundleIdentifier))
                continue;
            seen.insert(application.bundleIdentifier);
            found.append({application.bundleIdentifier, application.name});
        }
        m_choices = found;
        fillMenu();
        setLoading(false);
        return;
    }

    if (!m_sampler) {
        m_choices.clear();
        fillMenu();
        setLoading(false);
        return;
    }
    // Copied now because m_refreshID may have moved on when the reading ends. The callback
    // compares the two to see whether its answer is still wanted.
    const QUuid generation = m_refreshID;
    // Owned by the editor, so destroying the editor also drops the pending callback. The signal is
    // connected before setFuture, so that a future that is already finished is not missed.
    auto* watcher = new QFutureWatcher<AwakeSystemSnapshot>(this);
    connect(watcher, &QFutureWatcher<AwakeSystemSnapshot>::finished, this, [this, watcher, generation, kind] {
        watcher->deleteLater();
        // A late reading never fills the list of another kind or of a newer request.
        if (generation == m_refreshID && kind == m_predicate.kind && !watcher->isCanceled()) {
            // Reached only for a future that was not cancelled, since a cancelled one may hold no
            // result to read.
            m_choices = choicesOf(kind, watcher->result());
            fillMenu();
        }
        // Also runs for a dropped reading. After a change of kind loadChoices() returns early
        // without touching the loading state, so this is what hides the progress bar and enables
        // Refresh again.
        setLoading(false);
    });
    // The lambda holds its own reference to the flag of this generation, so it neither follows
    // later generations nor depends on the editor's lifetime.
    watcher->setFuture(m_sampler->sample({kind}, [cancelled = m_cancelled] { return cancelled->load(); }));
}

// Refresh is disabled while loading, so repeated clicks cannot start overlapping readings.
void AwakePredicateEditor::setLoading(bool loading) {
    m_loading = loading;
    m_refresh->setEnabled(!loading);
    m_progress->setVisible(loading);
}

// Shows one of three inputs: the check box for flag kinds, the number field for threshold kinds,
// the value group for the rest. It only writes to widgets and emits no predicateChanged.
void AwakePredicateEditor::fill() {
    const Kind kind = m_predicate.kind;
    const bool flag = awakepredicatekind::usesFlag(kind);
    const bool threshold = awakepredicatekind::usesThreshold(kind);
    m_flag->setVisible(flag);
    m_thresholdRow->setVisible(threshold);
    m_valueGroup->setVisible(!flag && !threshold);

    m_flag->setText(kind == Kind::externalPower || kind == Kind::externalDisplay ? tr("Connected")
                                                                                 : tr("Active"));
    {
        // toggled also fires when code changes the state, so it is blocked here. The text fields
        // need no blocker because their handlers listen to textEdited.
        const QSignalBlocker blocker(m_flag);
        m_flag->setChecked(m_predicate.flag);
    }
    m_thresholdLabel->setText(kind == Kind::idleAtLeast ? tr("At least (seconds)") : tr("At least (%)"));
    m_threshold->setAccessibleName(m_thresholdLabel->text());
    m_threshold->setText(thresholdText(m_predicate.threshold));
    m_value->setPlaceholderText(valuePrompt(kind));
    m_value->setAccessibleName(valuePrompt(kind));
    m_value->setText(m_predicate.value);

    const bool bluetooth = kind == Kind::bluetoothDevice;
    m_allowBluetooth->setVisible(bluetooth && bool(m_sources.openBluetoothSettings));
    m_bluetoothCaption->setVisible(bluetooth);
    m_usbCaption->setVisible(kind == Kind::usbDevice);
    m_volumeCaption->setVisible(kind == Kind::mountedVolume);
}

void AwakePredicateEditor::fillMenu() {
    // Clearing deletes the actions the menu owns and their connections with them, so old choices
    // cannot be triggered.
    m_menu->clear();
    if (m_choices.isEmpty()) {
        // A disabled entry lets the menu still open and explain why it offers nothing.
        m_menu->addAction(tr("No available values. Refresh to check."))->setEnabled(false);
        return;
    }
    for (const AwakeDeviceChoice& choice : m_choices) {
        // A sampled name may hold "&", which a menu would take for a mnemonic.
        const QString title = KitActionText::literal(choice.name + QStringLiteral(" · ") + choice.id);
        // The choice is captured by copy, because m_choices may be replaced while the action
        // exists.
        connect(m_menu->addAction(title), &QAction::triggered, this, [this, choice] { choose(choice); });
    }
}

} // namespace talvorn
