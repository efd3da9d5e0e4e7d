/*
 * Builds the dictation page and keeps it in step with the DictationController, which holds the
 * settings, the history and the file job. Most clicks go to the controller; its signals come back
 * to the refresh methods, which empty a layout and build its content afresh from the controller's
 * current state. What must outlive such a redraw, such as half-typed words, problem texts and the
 * saved-note mark, therefore lives in members of the page. The start and file columns are made in
 * the constructor before the first refresh, while a sheet's holder exists only once that sheet has
 * been opened.
 */
#include "TALVORN/capture/dictation/DictationPageV2.h"

#include "TALVORN/capture/dictation/DictatedTextShaping.h"
#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/capture/dictation/DictationPlayback.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitPicker.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3IconButton.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3Steps.h"
#include "TALVORN/kit/KitTextField.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/pasteboard/Pasteboard.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

KitText* text(const QString& value, qreal size, QFont::Weight weight = QFont::Normal,
              const AdaptiveColor& color = KitSystemColors::label()) {
    return new KitText(value, KitFont::make(size, weight), color);
}

KitText* secondary(const QString& value, qreal size) {
    return text(value, size, QFont::Normal, KitSystemColors::secondaryLabel());
}

// Empties a part of the page that is drawn again. Its widgets leave the page at once and go once the
// event that asked for the redraw (often a click on one of them) is over.
void clear(QLayout* layout) {
    emptyLayout(layout);
}

// Shows what a redraw added to an already visible part at once, not at the next turn of the event
// loop, so the page never shows the emptied part in between.
void showAdded(QLayout* layout) {
    // Only the widgets placed directly in the layout need show(): Qt shows their children with
    // them. While the page itself is hidden this merely marks them to appear with it.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* widget = layout->itemAt(i)->widget())
            widget->show();
}

// Draws a part of the page again: emptied, filled, shown.
void redraw(QLayout* layout, const std::function<void()>& fill) {
    clear(layout);
    fill();
    showAdded(layout);
}

QWidget* row(std::initializer_list<QWidget*> widgets, int stretchAfter = -1, int spacing = 12) {
    return kitRow(widgets, stretchAfter, spacing);
}

// The message with its warning sign, as the key card and the file card show a problem.
QWidget* problem(const QString& message) {
    auto* sign = new SymbolTile(QStringLiteral("exclamationmark.triangle"), 12, KitSystemColors::secondaryLabel(), QSizeF(16, 16));
    KitText* words = secondary(message, 12);
    words->setObjectName(QStringLiteral("dictationProblem"));
    // fillFile appends a button to this row through its QHBoxLayout, so the row must keep that
    // kind of layout.
    return row({sign, words}, 1, 6);
}

// Whole seconds, rounded down, with hours only when there are some: 75.9 gives 1:15 and 3725 gives
// 1:02:05. Negative, infinite and NaN values give 0:00; the test comes before the cast to qint64,
// which has no defined result for infinity or NaN.
QString clockText(double seconds) {
    const qint64 n = seconds > 0 && std::isfinite(seconds) ? qint64(seconds) : 0;
    if (n < 3600)
        return QString::asprintf("%lld:%02lld", n / 60, n % 60);
    return QString::asprintf("%lld:%02lld:%02lld", n / 3600, (n % 3600) / 60, n % 60);
}

// Minutes and hours come from the elapsed time, days from the local calendar. The minute test
// comes first, so a dictation at 23:30 reads “45 minutes ago” at 00:15 but “yesterday” at 00:45,
// though only 75 minutes have passed. A date ahead of now gives negative seconds and reads “just
// now”.
QString relativeDate(const QDateTime& date, const QDateTime& now) {
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QStringLiteral("%1 minute%2 ago").arg(seconds / 60).arg(seconds / 60 == 1 ? "" : "s");
    const qint64 days = date.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (days == 0)
        return QStringLiteral("%1 hour%2 ago").arg(seconds / 3600).arg(seconds / 3600 == 1 ? "" : "s");
    if (days == 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return QStringLiteral("%1 days ago").arg(days);
    return QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat);
}

// The order of the key picker: fillStart makes its labels from this list and uses it again to turn
// the chosen index into a key, so labels and keys cannot drift apart.
const QList<DictationKey> keys{DictationKey::rightCommand, DictationKey::rightOption, DictationKey::rightControl,
                               DictationKey::function};
const QList<DictationRecordingRetention> retentions{DictationRecordingRetention::off, DictationRecordingRetention::day,
                                                    DictationRecordingRetention::week,
                                                    DictationRecordingRetention::forever_};

QString retentionTitle(DictationRecordingRetention retention) {
    switch (retention) {
    case DictationRecordingRetention::off:
        return QStringLiteral("Don't keep");
    case DictationRecordingRetention::day:
        return QStringLiteral("For a day");
    case DictationRecordingRetention::week:
        return QStringLiteral("For a week");
    case DictationRecordingRetention::forever_:
        return QStringLiteral("Until I delete them");
    }
    return {};
}

// The file card: takes drops of local files.
class DropCard final : public QWidget {
public:
    // The callback must not be empty, as dropEvent calls it without a test; it returns whether the
    // drop was taken.
    explicit DropCard(std::function<bool(const QList<QUrl>&)> dropped) : m_dropped(std::move(dropped)) {
        setAcceptDrops(true);
    }

protected:
    // Qt sends the drop only if the enter event was accepted. Any URL passes here; whether one is
    // a local file and no job is running is decided at the drop, by dropFiles.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        if (m_dropped(event->mimeData()->urls()))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    std::function<bool(const QList<QUrl>&)> m_dropped;
};

} // namespace

// The ids tie several places together: the entries marked true have the ids of the sections the
// constructor builds, and those marked false have the ids in pageSheets(), which openSheet looks
// up and sheetContent branches on. Renaming one means renaming it in all of them.
const QList<V3SectionItem>& DictationPageV2::sections() {
    static const QList<V3SectionItem> items{
        {QStringLiteral("start"), QStringLiteral("Speak"), QStringLiteral("mic"), true},
        {QStringLiteral("how"), QStringLiteral("How it works"), QStringLiteral("questionmark.circle"), true},
        {QStringLiteral("try"), QStringLiteral("Try it"), QStringLiteral("text.cursor"), true},
        {QStringLiteral("file"), QStringLiteral("Transcribe a file"), QStringLiteral("waveform.and.magnifyingglass"), true},
        {QStringLiteral("words"), QStringLiteral("Your words"), QStringLiteral("character.book.closed"), false},
        {QStringLiteral("apps"), QStringLiteral("Per app"), QStringLiteral("square.grid.2x2"), false},
        {QStringLiteral("options"), QStringLiteral("Options"), QStringLiteral("slider.horizontal.3"), false},
        {QStringLiteral("history"), QStringLiteral("History"), QStringLiteral("clock.arrow.circlepath"), false},
    };
    return items;
}

const QList<PageSheet>& DictationPageV2::pageSheets() {
    static const QList<PageSheet> sheets{{QStringLiteral("words"), QStringLiteral("Your Words"), false},
                                         {QStringLiteral("apps"), QStringLiteral("Per App"), false},
                                         {QStringLiteral("options"), QStringLiteral("Options"), false},
                                         {QStringLiteral("history"), QStringLiteral("History"), false}};
    return sheets;
}

const AdaptiveColor& DictationPageV2::tint() {
    static const AdaptiveColor color{QColor(0x73, 0x57, 0xE8), QColor(0x9D, 0x88, 0xFF), QColor(0x5E, 0x43, 0xD6),
                                     QColor(0x9D, 0x88, 0xFF)};
    return color;
}

const AdaptiveColor& DictationPageV2::buttonTint() {
    static const AdaptiveColor color{QColor(0x73, 0x57, 0xE8), QColor(0x73, 0x57, 0xE8), QColor(0x5E, 0x43, 0xD6),
                                     QColor(0x5E, 0x43, 0xD6)};
    return color;
}

// Gives four texts in the order of the labels in fillStart, which pairs them by index. Speed is
// words per minute, rounded: 150 words in 90 seconds are 150 / 1.5 = 100 wpm. At one second or
// less, or when the result rounds to 0, it stays a dash, so there is no division by zero.
QStringList DictationPageV2::statisticTexts(const DictationStatistics& totals, qsizetype dictations, const QLocale& locale) {
    QString speed = QStringLiteral("\u2014");
    if (totals.seconds > 1) {
        const qint64 n = std::llround(double(totals.words) / (totals.seconds / 60));
        if (n >= 1)
            speed = QString::number(n) + QStringLiteral(" wpm");
    }
    return {locale.toString(totals.words), speed, QString::number(totals.streak), QString::number(dictations)};
}

// Without a known length above 0 only the elapsed time is given. After 75 seconds of a file of
// 3725 seconds the line reads “1:15 so far · the file is 1:02:05 long”.
QString DictationPageV2::fileProgressText(const QDateTime& since, const QDateTime& now, std::optional<double> length) {
    const QString elapsed = clockText(double(since.msecsTo(now)) / 1000);
    if (length && *length > 0)
        return elapsed + QStringLiteral(" so far") + separator + QStringLiteral("the file is ") + clockText(*length) +
               QStringLiteral(" long");
    return elapsed + QStringLiteral(" so far");
}

// The caller has already asked for the recording, and it passes in the time so that all rows of
// one redraw are measured from the same moment.
QString DictationPageV2::historySubtitle(const DictationRecord& record, bool hasRecording, const QDateTime& now) {
    QString subtitle = record.app.value_or(QString()) + separator + relativeDate(record.date, now) + separator +
                       QString::number(dictatedWordCount(record.text)) + QStringLiteral(" words");
    if (hasRecording)
        subtitle += separator + QStringLiteral("recording");
    return subtitle;
}

// Works in a fixed order: fill in missing choosers, build the content, hand it to V3Page, connect
// the signals, then draw once. The build methods set m_startColumn, m_tryHint and m_fileColumn,
// which the refresh calls at the end write into.
DictationPageV2::DictationPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(dependencies))
    , m_playback(new DictationPlayback(platform::makePulseSoundPlayer(), this)) {
    // A chooser passed in by the caller is kept; otherwise a Qt file dialog is used. Either way an
    // empty path means that nothing was chosen, which chooseFile, addApplication and
    // saveTranscript test for.
    if (!m_deps.chooseFile) {
        m_deps.chooseFile = [](QWidget* parent) {
            return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose an audio or video file to transcribe."), {},
                                                QStringLiteral("Sound and video (*.m4a *.mp3 *.wav *.ogg *.oga *.opus *.flac "
                                                               "*.aac *.caf *.mp4 *.mov *.mkv *.webm *.avi);;All files (*)"));
        };
    }
    if (!m_deps.chooseApplication) {
        m_deps.chooseApplication = [](QWidget* parent) {
            return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose an application"),
                                                QStringLiteral("/usr/share/applications"),
                                                QStringLiteral("Applications (*.desktop)"));
        };
    }
    if (!m_deps.chooseSaveFile) {
        m_deps.chooseSaveFile = [](QWidget* parent, const QString& suggested) {
            return QFileDialog::getSaveFileName(parent, {}, suggested, QStringLiteral("Plain text (*.txt)"));
        };
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(V3Page::columnSpacing);
    column->addWidget(secondary(QStringLiteral("Hold a key, say what you mean, let go. Your words appear where you're "
                                               "typing, in any app."),
                                12));
    column->addWidget(new V3Section(QStringLiteral("start"), QStringLiteral("Speak"), buildStart()));
    column->addWidget(new V3Section(
        QStringLiteral("how"), QStringLiteral("How it works"),
        V3Steps::make({{QStringLiteral("hand.tap"), QStringLiteral("Hold the key"),
                        QStringLiteral("Right Super unless you choose another. Shortcuts with it still work.")},
                       {QStringLiteral("waveform"), QStringLiteral("Speak"),
                        QStringLiteral("A small bar at the bottom shows it's listening. “New line” and “scratch that” work.")},
                       {QStringLiteral("text.cursor"), QStringLiteral("Let go"),
                        QStringLiteral("Tidied text is typed where your cursor is; your clipboard comes back.")},
                       {QStringLiteral("hand.tap"), QStringLiteral("Or tap twice"),
                        QStringLiteral("Talk hands-free; tap once more to finish.")}},
                      tint())));
    column->addWidget(new V3Section(QStringLiteral("try"), QStringLiteral("Try it"), buildTry()));
    column->addWidget(new V3Section(QStringLiteral("file"), QStringLiteral("Transcribe a file"), buildFile()));
    column->addStretch(1);

    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    inputs.sections = sections();
    // Looks up the sheet with the id of the given entry; with no match it sets none. m_page is
    // read when this runs, as it is not yet assigned while the inputs are being filled.
    inputs.openSheet = [this](const V3SectionItem& item) {
        std::optional<PageSheet> sheet;
        for (const PageSheet& candidate : pageSheets())
            if (candidate.id == item.id)
                sheet = candidate;
        m_page->setSheet(sheet);
    };
    inputs.content = content;
    inputs.sheetContent = [this](const PageSheet& sheet) { return sheetContent(sheet); };
    m_page = new V3Page(std::move(inputs), m_deps.defaults);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    DictationController& d = m_deps.dictation;
    // One loop works only because these signals share one type; a signal with other parameters
    // needs its own connect. Each of them redraws the start card, the history and any open
    // settings sheet.
    for (auto signal : {&DictationController::preferencesChanged, &DictationController::phaseChanged,
                        &DictationController::messageChanged, &DictationController::stateChanged,
                        &DictationController::historyChanged})
        connect(&d, signal, this, &DictationPageV2::refresh);
    // refresh() leaves the file card out, so a change of the file job redraws that card alone.
    connect(&d, &DictationController::fileJobChanged, this, &DictationPageV2::refreshFile);
    connect(&d, &DictationController::retranscribingChanged, this, &DictationPageV2::refreshHistory);
    connect(m_playback, &DictationPlayback::playingChanged, this, &DictationPageV2::refreshHistory);
    if (d.languages().isEmpty())
        d.refreshLanguages();
    refresh();
    refreshFile();
}

DictationPageV2::~DictationPageV2() = default;

void DictationPageV2::hideEvent(QHideEvent* event) {
    // The Stop button is on this page, so a recording must not go on playing once the page is
    // hidden.
    m_playback->stop();
    QWidget::hideEvent(event);
}

// Runs for each of the five signals connected in the constructor, so nothing called from here may
// cause one of them, or the page would redraw itself without end.
void DictationPageV2::refresh() {
    refreshStart();
    refreshHistory();
    refreshSheet();
    // Only the hint is changed: rebuilding the box would lose its text and cursor while a
    // dictation is being typed into it.
    if (m_tryHint)
        m_tryHint->setText(QStringLiteral("Click in the box, hold ") + dictationKeyDisplayName(m_deps.dictation.preferences().key) +
                           QStringLiteral(" and say something."));
}

// MARK: Speak

QWidget* DictationPageV2::buildStart() {
    auto* holder = new QWidget;
    m_startColumn = new QVBoxLayout(holder);
    m_startColumn->setContentsMargins(0, 0, 0, 0);
    m_startColumn->setSpacing(12);
    return holder;
}

void DictationPageV2::refreshStart() {
    redraw(m_startColumn, [this] { fillStart(); });
}

// Draws either the card that offers to turn dictation on, or the key card with the facts under it.
// It only adds to m_startColumn; redraw empties the column before and shows the result after.
void DictationPageV2::fillStart() {
    DictationController& d = m_deps.dictation;
    const DictationPreferences& p = d.preferences();
    if (!p.enabled) {
        auto* turnOn = new V2Button(QStringLiteral("Turn On"), std::nullopt, V2Button::Role::primary, buttonTint());
        turnOn->setObjectName(QStringLiteral("dictationTurnOn"));
        connect(turnOn, &QAbstractButton::clicked, this, [this] {
            // If enabling makes the controller report a change, this card is redrawn in the middle
            // of the click. The handler therefore uses only the page, not the button.
            m_deps.dictation.setEnabled(true);
            m_deps.dictation.requestPermissions();
        });
        const QString offText =
            QStringLiteral("Off. Nothing listens until you hold the key, and nothing you say leaves this computer.");
        m_startColumn->addWidget(m_deps.offCard ? m_deps.offCard(offText, turnOn)
                                                : new V2Empty(QStringLiteral("mic"), offText, turnOn));
        return;
    }
    auto* card = new V3Card(16);
    const bool listening = d.phase().kind == DictationController::Phase::Kind::listening;
    auto* icon = new SymbolTile(listening ? QStringLiteral("waveform") : QStringLiteral("mic.fill"), 24, tint(), QSizeF(58, 58));
    icon->setBackground(SymbolTile::Shape::circle, tint().withOpacity(0.14));
    auto* texts = new QWidget;
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(3);
    auto* title = new KitText(listening ? QStringLiteral("Listening…")
                                        : QStringLiteral("Hold ") + dictationKeyDisplayName(p.key) + QStringLiteral(" and speak"),
                              KitFont::make(20, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label());
    title->setObjectName(QStringLiteral("dictationKeyTitle"));
    textColumn->addWidget(title);
    const bool ready = d.isReady();
    KitText* subtitle = secondary(ready ? (p.handsFree ? QStringLiteral("Or tap it twice to talk hands-free.")
                                                       : QStringLiteral("Let go and the text appears."))
                                        : d.deliveryProblem(),
                                  12);
    subtitle->setObjectName(QStringLiteral("dictationKeySubtitle"));
    textColumn->addWidget(subtitle);
    QStringList keyNames;
    for (DictationKey key : keys)
        keyNames.append(dictationKeyDisplayName(key));
    auto* picker = new KitPicker(keyNames);
    picker->setAccessibleName(QStringLiteral("Key"));
    picker->setObjectName(QStringLiteral("dictationKeyPicker"));
    // Set before the connection below is made, so filling in the current key cannot end in a call
    // to setKey. indexOf gives -1 for a key missing from keys.
    picker->setCurrentIndex(int(keys.indexOf(p.key)));
    connect(picker, &KitPicker::activated, this, [this](int index) {
        if (index >= 0 && index < keys.size())
            m_deps.dictation.setKey(keys[index]);
    });
    card->addContent(row({icon, texts, picker}, 1, 16));
    if (d.message())
        card->addContent(problem(*d.message()));
    if (!ready) {
        auto* check = new KitBorderedButton(QStringLiteral("Check Again"), KitBorderedButton::Size::small);
        connect(check, &QAbstractButton::clicked, this, [this] { m_deps.dictation.requestPermissions(); });
        card->addContent(row({check}, 0));
    }
    m_startColumn->addWidget(card);

    const DictationStatistics totals = dictationStatistics(d.history(), d.now());
    const QStringList values = statisticTexts(totals, d.history().size(), QLocale());
    // Same length and order as the list from statisticTexts: the loop runs over the labels and
    // reads values[i], so a fifth label needs a fifth text there.
    const QStringList labels{QStringLiteral("Words"), QStringLiteral("Speed"), QStringLiteral("Days in a row"),
                             QStringLiteral("Dictations")};
    auto* facts = new QWidget;
    facts->setObjectName(QStringLiteral("dictationFacts"));
    auto* factRow = new QHBoxLayout(facts);
    factRow->setContentsMargins(0, 0, 0, 0);
    factRow->setSpacing(12);
    for (int i = 0; i < labels.size(); ++i) {
        auto* fact = new QWidget;
        auto* factColumn = new QVBoxLayout(fact);
        factColumn->setContentsMargins(0, 0, 0, 0);
        factColumn->setSpacing(2);
        factColumn->addWidget(secondary(labels[i], 11));
        auto* value = new KitText(values[i], KitFont::make(17, QFont::DemiBold, KitFont::Design::rounded), KitSystemColors::label());
        value->setObjectName(QStringLiteral("dictationFact") + QString::number(i));
        factColumn->addWidget(value);
        factRow->addWidget(fact, 1);
    }
    m_startColumn->addWidget(facts);
}

// MARK: Try it

QWidget* DictationPageV2::buildTry() {
    auto* card = new V3Card(16);
    m_trial = new QPlainTextEdit;
    m_trial->setObjectName(QStringLiteral("dictationTrial"));
    m_trial->setAccessibleName(QStringLiteral("Try dictation here"));
    m_trial->setFont(KitFont::make(14, QFont::Normal));
    m_trial->setMinimumHeight(90);
    card->addContent(m_trial);
    m_tryHint = secondary({}, 11);
    card->addContent(m_tryHint);
    return card;
}

// MARK: Options

QWidget* DictationPageV2::buildOptions() {
    // Makes a fresh card from the settings as they are now, on opening the sheet and again at
    // every refresh. No handler keeps a pointer to a control; the new value comes with the signal
    // and goes straight to the controller.
    DictationController& d = m_deps.dictation;
    const DictationPreferences& p = d.preferences();
    auto* card = new V3Card(16);
    const auto add = [card](QWidget* optionRow) {
        // A divider goes before every row but the first: the new row is not yet a child of the
        // card here, so the first call finds no V3OptionRow.
        if (!card->findChildren<V3OptionRow*>().isEmpty())
            card->addContent(new KitDivider);
        card->addContent(optionRow);
    };

    // Names and ids run side by side, so every append to one needs an append to the other. Index 0
    // stands for following the computer and carries an empty id.
    QStringList languageNames{QStringLiteral("This computer's language")};
    QStringList languageIDs{QString()};
    // A chosen language that the list lacks, for instance because the list is still empty, gets an
    // entry of its own right after the first. Without it the picker would fall back to index 0 and
    // show the computer's language although another is set.
    if (p.language && std::none_of(d.languages().begin(), d.languages().end(),
                                   [&](const DictationLanguage& l) { return l.id == *p.language; })) {
        languageIDs.append(*p.language);
        languageNames.append(DictationController::displayName(*p.language));
    }
    for (const DictationLanguage& language : d.languages()) {
        languageIDs.append(language.id);
        languageNames.append(language.name);
    }
    auto* languages = new KitPicker(languageNames);
    languages->setAccessibleName(QStringLiteral("Language"));
    languages->setMaximumWidth(KitFont::textLength(260));
    // With no language set the empty id is looked up and found at 0. The lower bound keeps a -1
    // from indexOf away from the picker.
    languages->setCurrentIndex(int(std::max<qsizetype>(0, languageIDs.indexOf(p.language.value_or(QString())))));
    connect(languages, &KitPicker::activated, this, [this, languageIDs](int index) {
        // QStringList::value gives an empty string for an index out of range, so that case is
        // passed on like the first entry instead of failing.
        m_deps.dictation.setLanguage(languageIDs.value(index));
    });
    add(new V3OptionRow(QStringLiteral("Language"),
                        d.modelState().summary().value_or(
                            QStringLiteral("What you speak; this computer's language unless you choose.")),
                        languages));

    // Describes a switch by its title, hint and the member of DictationPreferences it sets, so one
    // loop serves them all and a switch for another bool setting needs only a line in the list.
    struct Flag {
        QString title;
        std::optional<QString> hint;
        bool DictationPreferences::*field;
    };
    const QList<Flag> flags{
        {QStringLiteral("Tap twice for hands-free"), std::nullopt, &DictationPreferences::handsFree},
        {QStringLiteral("Leave out “um” and “uh”"), std::nullopt, &DictationPreferences::removesFillers},
        {QStringLiteral("Spoken commands"), QStringLiteral("“New line”, “new paragraph”, “scratch that”."),
         &DictationPreferences::spokenCommands},
        {QStringLiteral("Quiet this computer while I speak"), QStringLiteral("Sound comes back when you let go."),
         &DictationPreferences::mutesSound},
        {QStringLiteral("Keep a history"), QStringLiteral("Only the text, only on this computer."),
         &DictationPreferences::keepsHistory},
    };
    for (const Flag& flag : flags) {
        auto* option = V3OptionRow::withSwitch(flag.title, flag.hint, p.*(flag.field));
        // The handler holds the member pointer by value, since flags is gone when the switch is
        // used. The inner lambda captures by reference and is valid only during the call, so
        // updatePreferences must apply it before returning.
        const auto field = flag.field;
        connect(option, &V3OptionRow::toggled, this,
                [this, field](bool on) { m_deps.dictation.updatePreferences([&](DictationPreferences& q) { q.*field = on; }); });
        add(option);
    }

    QStringList retentionTitles;
    for (DictationRecordingRetention retention : retentions)
        retentionTitles.append(retentionTitle(retention));
    auto* retention = new KitPicker(retentionTitles);
    retention->setAccessibleName(QStringLiteral("Keep recordings"));
    retention->setObjectName(QStringLiteral("dictationRetention"));
    retention->setCurrentIndex(int(retentions.indexOf(p.keepsRecordings)));
    // Recordings belong to the history, so without one the picker is disabled and the hint below
    // says why.
    retention->setEnabled(p.keepsHistory);
    connect(retention, &KitPicker::activated, this, [this](int index) {
        if (index >= 0 && index < retentions.size())
            m_deps.dictation.setRecordingRetention(retentions[index]);
    });
    add(new V3OptionRow(QStringLiteral("Keep recordings"),
                        p.keepsHistory ? QStringLiteral("The sound of each dictation, only on this computer. “Don't keep” "
                                                        "deletes the kept ones.")
                                       : QStringLiteral("Recordings belong to the history. Turn the history on first."),
                        retention));

    auto* turnOff = new KitBorderedButton(QStringLiteral("Turn Off"));
    turnOff->setEnabled(p.enabled);
    connect(turnOff, &QAbstractButton::clicked, this, [this] {
        m_deps.dictation.setEnabled(false);
        m_deps.dictation.shutDown();
    });
    add(new V3OptionRow(QStringLiteral("Dictation"), std::nullopt, turnOff));
    return card;
}

// Draws the open settings sheet again from the published settings.
void DictationPageV2::refreshSheet() {
    // Pairs each holder with the method that makes its content. The table keeps the address of the
    // QPointer, so the loop sees whether the widget still exists. The history is not listed, as
    // refresh() calls refreshHistory for it.
    const std::pair<QPointer<QWidget>*, QWidget* (DictationPageV2::*)()> sheets[] = {
        {&m_optionsHolder, &DictationPageV2::buildOptions},
        {&m_wordsHolder, &DictationPageV2::buildWords},
        {&m_appsHolder, &DictationPageV2::buildApps},
    };
    for (const auto& [holder, build] : sheets) {
        // A QPointer turns null when its widget is destroyed, so a sheet that is gone is skipped,
        // as is one that was never opened.
        if (!*holder)
            continue;
        QLayout* layout = (*holder)->layout();
        redraw(layout, [this, layout, build] { layout->addWidget((this->*build)()); });
    }
}

// MARK: Your Words and Per App

QWidget* DictationPageV2::buildWords() {
    // Lists the saved words, then a row for adding one, then the reason the last one was refused.
    // Half-typed text is kept in m_heard and m_written, because any refresh of the sheet replaces
    // the fields.
    auto* card = new V3Card(16);
    card->addContent(secondary(QStringLiteral("Names and jargon it gets wrong: say how it writes them now and how they should be."), 12));
    for (const DictationWord& word : m_deps.dictation.preferences().words) {
        auto* arrow = new SymbolTile(QStringLiteral("arrow.right"), 10, KitSystemColors::tertiaryLabel(), QSizeF(14, 14));
        auto* remove = new V3IconButton(QStringLiteral("minus.circle"), QStringLiteral("Remove"), KitSystemColors::secondaryLabel());
        // A copy, as the loop's reference ends with this method. The removal waits for the next
        // turn of the event loop, because it changes the list that this button's row is drawn
        // from.
        const QUuid id = word.id;
        connect(remove, &QAbstractButton::clicked, this,
                [this, id] { QTimer::singleShot(0, this, [this, id] { m_deps.dictation.removeWord(id); }); });
        card->addContent(row({secondary(word.heard, 12), arrow, text(word.written, 12, QFont::DemiBold), remove}, 2, 8));
    }
    auto* heard = new KitTextField(QStringLiteral("It writes"), QStringLiteral("It writes…"));
    heard->setObjectName(QStringLiteral("dictationWordHeard"));
    heard->setText(m_heard);
    auto* written = new KitTextField(QStringLiteral("You want"), QStringLiteral("You want…"));
    written->setObjectName(QStringLiteral("dictationWordWritten"));
    written->setText(m_written);
    auto* add = new KitBorderedButton(QStringLiteral("Add"));
    add->setObjectName(QStringLiteral("dictationAddWord"));
    // Both texts must hold something after trimming. addWord makes the same test again, since
    // Return in the second field gets there without the button.
    const auto enable = [this, add] {
        add->setEnabled(!trimmedHorizontally(m_heard).isEmpty() && !trimmedHorizontally(m_written).isEmpty());
    };
    enable();
    connect(heard, &QLineEdit::textChanged, this, [this, enable](const QString& value) {
        m_heard = value;
        enable();
    });
    connect(written, &QLineEdit::textChanged, this, [this, enable](const QString& value) {
        m_written = value;
        enable();
    });
    // Runs after the click or key event, because addWord rebuilds the row with the very field and
    // button that sent the signal. The texts are read from the members at that time.
    const auto submit = [this] { QTimer::singleShot(0, this, [this] { addWord(m_heard, m_written); }); };
    connect(add, &QAbstractButton::clicked, this, submit);
    connect(written, &QLineEdit::returnPressed, this, submit);
    auto* arrow = new SymbolTile(QStringLiteral("arrow.right"), 10, KitSystemColors::tertiaryLabel(), QSizeF(14, 14));
    auto* addRow = row({heard, arrow, written, add}, -1, 8);
    // Items 0 and 2 are the two fields, which share the spare width equally while the arrow and
    // the button get none. The cast relies on row() using a QHBoxLayout.
    static_cast<QHBoxLayout*>(addRow->layout())->setStretch(0, 1);
    static_cast<QHBoxLayout*>(addRow->layout())->setStretch(2, 1);
    card->addContent(addRow);
    if (!m_wordProblem.isEmpty())
        card->addContent(problem(m_wordProblem));
    return card;
}

// Passes the trimmed pair to the controller, which answers with a reason when it refuses. A
// refusal puts the untrimmed texts back, so the user can correct what was typed; acceptance leaves
// the fields empty.
void DictationPageV2::addWord(const QString& typedHeard, const QString& typedWritten) {
    // Copies: the page's own add-row texts are passed in, and emptied below.
    const QString heard = typedHeard;
    const QString written = typedWritten;
    const QString h = trimmedHorizontally(heard);
    const QString w = trimmedHorizontally(written);
    if (h.isEmpty() || w.isEmpty())
        return;
    // Emptied first: the accepted word redraws the sheet with empty fields.
    m_heard.clear();
    m_written.clear();
    m_wordProblem.clear();
    if (std::optional<QString> refused = m_deps.dictation.addWord(h, w)) {
        m_heard = heard;
        m_written = written;
        m_wordProblem = *refused;
    }
    // A refusal changes only members of the page, which no controller signal reports, so the sheet
    // is redrawn from here.
    refreshSheet();
}

// Names only the flags that are on, in a fixed order: sendsReturn with noFinalPeriod gives “sends
// right away · no full stop”, and no flag gives “As usual”.
QString DictationPageV2::appRuleSummary(const DictationAppRule& rule) {
    QStringList parts;
    if (rule.sendsReturn)
        parts.append(QStringLiteral("sends right away"));
    if (rule.lowercase)
        parts.append(QStringLiteral("starts small"));
    if (rule.noFinalPeriod)
        parts.append(QStringLiteral("no full stop"));
    return parts.isEmpty() ? QStringLiteral("As usual") : parts.join(separator);
}

// Turns the path of a desktop file into an application id:
// “/usr/share/applications/org.example.Editor.desktop” becomes “org.example.Editor”. A name
// without that ending is used as it is. An empty path, from a cancelled dialog, changes nothing
// and leaves an earlier problem on show.
void DictationPageV2::addApplication(const QString& desktopFile) {
    if (desktopFile.isEmpty())
        return;
    QString id = QFileInfo(desktopFile).fileName();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    std::optional<QString> name = m_deps.applications ? m_deps.applications->applicationName(id) : std::nullopt;
    // A returned text is shown as the problem; none clears the earlier one.
    m_appProblem = m_deps.dictation.addApp(id, name).value_or(QString());
    refreshSheet();
}

QWidget* DictationPageV2::buildApps() {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    KitText* intro = secondary(QStringLiteral("Give an app its own style: send the message right away in chats, or no full "
                                              "stop in AI prompts."),
                               12);
    auto* add = new KitBorderedButton(QStringLiteral("Add App…"));
    add->setObjectName(QStringLiteral("dictationAddApp"));
    // The dialog runs its own event loop, so it is opened after the click has ended and not inside
    // it, where a refresh could replace the button being clicked.
    connect(add, &QAbstractButton::clicked, this,
            [this] { QTimer::singleShot(0, this, [this] { addApplication(m_deps.chooseApplication(this)); }); });
    column->addWidget(row({intro, add}, 0));
    if (!m_appProblem.isEmpty())
        column->addWidget(problem(m_appProblem));
    const QList<DictationAppRule>& apps = m_deps.dictation.preferences().apps;
    if (apps.isEmpty()) {
        column->addWidget(new V2Empty(QStringLiteral("square.grid.2x2"), QStringLiteral("No app has its own style yet.")));
        return holder;
    }
    auto* list = new V3List;
    for (const DictationAppRule& rule : apps) {
        const QString bundleID = rule.bundleID;
        // The row gets this as a callback and may run it after the loop has ended, so the rule is
        // looked up anew by its id on each call. If it is gone by then, the boxes are unchecked.
        // The flag passed in makes no difference here.
        auto trailing = [this, bundleID](bool) -> QWidget* {
            auto* controls = new QWidget;
            auto* line = new QHBoxLayout(controls);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(10);
            const std::optional<DictationAppRule> current = m_deps.dictation.preferences().rule(bundleID);
            const std::tuple<QString, QString, bool DictationAppRule::*> flags[] = {
                {QStringLiteral("Send"), QStringLiteral("Press Return after the text"), &DictationAppRule::sendsReturn},
                {QStringLiteral("small start"), QString(), &DictationAppRule::lowercase},
                {QStringLiteral("No full stop"), QString(), &DictationAppRule::noFinalPeriod},
            };
            for (const auto& [title, help, field] : flags) {
                auto* box = new QCheckBox(title);
                box->setToolTip(help);
                // Done before toggled is connected: otherwise drawing a checked box would write
                // the flag again and could set off another redraw.
                box->setChecked(current && (*current).*field);
                const auto flag = field;
                connect(box, &QCheckBox::toggled, this, [this, bundleID, flag](bool on) {
                    // Deferred, as writing the flag can redraw the list while the box is still
                    // handling its own toggle.
                    QTimer::singleShot(0, this, [this, bundleID, flag, on] { m_deps.dictation.setAppFlag(bundleID, flag, on); });
                });
                line->addWidget(box);
            }
            auto* remove = new V3IconButton(QStringLiteral("minus.circle"), QStringLiteral("Remove"), KitSystemColors::secondaryLabel());
            connect(remove, &QAbstractButton::clicked, this, [this, bundleID] {
                QTimer::singleShot(0, this, [this, bundleID] {
                    // An old refusal no longer fits once the list changes. It is cleared first, so
                    // a redraw caused by the removal does not show it.
                    m_appProblem.clear();
                    m_deps.dictation.removeApp(bundleID);
                });
            });
            line->addWidget(remove);
            return controls;
        };
        auto* item = new V3Row(rule.name, appRuleSummary(rule), std::nullopt, KitSystemColors::accent(), std::nullopt, trailing);
        item->setObjectName(QStringLiteral("dictationApp-") + rule.bundleID);
        list->addRow(item);
    }
    column->addWidget(list);
    return holder;
}

// MARK: History

QWidget* DictationPageV2::sheetContent(const PageSheet& sheet) {
    // The holder is remembered in a member, which is how refreshSheet and refreshHistory find it
    // later. Its layout must hold only the built widget, since a redraw empties it completely.
    // Opening a sheet again puts a new holder in the member.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (sheet.id == QLatin1String("options")) {
        m_optionsHolder = holder;
        column->addWidget(buildOptions());
    } else if (sheet.id == QLatin1String("words")) {
        m_wordsHolder = holder;
        column->addWidget(buildWords());
    } else if (sheet.id == QLatin1String("apps")) {
        m_appsHolder = holder;
        column->addWidget(buildApps());
    } else {
        // Reached for the history and for any id not named above, so a new sheet needs its own
        // branch.
        m_historyHolder = holder;
        column->addWidget(buildHistory());
    }
    return holder;
}

void DictationPageV2::refreshHistory() {
    if (!m_historyHolder)
        return;
    QLayout* layout = m_historyHolder->layout();
    redraw(layout, [this, layout] { layout->addWidget(buildHistory()); });
}

// Draws at most the first historyRows records, while the facts on the start card are worked out
// from the whole history.
QWidget* DictationPageV2::buildHistory() {
    DictationController& d = m_deps.dictation;
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    KitText* note = secondary(QStringLiteral("Only the text, only on this computer."), 12);
    if (d.history().isEmpty()) {
        column->addWidget(row({note}, 0));
        column->addWidget(new V2Empty(QStringLiteral("clock"),
                                      QStringLiteral("What you dictate shows up here, so you can copy it again.")));
        return holder;
    }
    auto* clearButton = new KitBorderedButton(QStringLiteral("Clear"));
    clearButton->setObjectName(QStringLiteral("dictationClearHistory"));
    connect(clearButton, &QAbstractButton::clicked, this, &DictationPageV2::clearHistory);
    column->addWidget(row({note, clearButton}, 0));
    auto* list = new V3List;
    const QDateTime now = d.now();
    for (const DictationRecord& record : d.history().mid(0, historyRows)) {
        // Asked once for each row, then used for the icon, the subtitle and the Play button. A
        // record without a recording gets neither Play nor the button that transcribes again.
        const std::optional<QString> recording = d.recordingURL(record);
        // Holds copies of the record and the path, since it can run after this loop has ended.
        // What may change in between, playback and repeated transcription, is read afresh at each
        // call.
        auto trailing = [this, record, recording](bool hovering) -> QWidget* {
            DictationController& dictation = m_deps.dictation;
            const bool playing = m_playback->playing() == record.id;
            auto* buttons = new QWidget;
            auto* line = new QHBoxLayout(buttons);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(2);
            // A running transcription comes first: the bar replaces Play and the repeat button, so
            // the same record cannot be sent twice from here. Copy and Remove still follow the
            // pointer.
            if (dictation.retranscribing().contains(record.id)) {
                auto* busy = new QProgressBar;
                // Equal limits make Qt show a busy bar with no percentage.
                busy->setRange(0, 0);
                busy->setMaximumWidth(60);
                busy->setToolTip(QStringLiteral("Transcribing again…"));
                busy->setObjectName(QStringLiteral("dictationRetranscribing"));
                line->addWidget(busy);
            } else if (recording && (hovering || playing)) {
                // Also there without hovering while this record plays, so that Stop stays in
                // reach.
                auto* play = new V3IconButton(playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"),
                                              playing ? QStringLiteral("Stop") : QStringLiteral("Play"),
                                              KitSystemColors::secondaryLabel());
                connect(play, &QAbstractButton::clicked, this, [this, record, recording] { togglePlayback(record, *recording); });
                line->addWidget(play);
                auto* again = new V3IconButton(QStringLiteral("arrow.clockwise"),
                                               QStringLiteral("Transcribe again with today's model and your words"),
                                               KitSystemColors::secondaryLabel());
                connect(again, &QAbstractButton::clicked, this, [this, record] { m_deps.dictation.retranscribe(record); });
                line->addWidget(again);
            }
            if (hovering) {
                if (m_deps.pasteboard) {
                    auto* copyButton = new V3IconButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"),
                                                        KitSystemColors::secondaryLabel());
                    connect(copyButton, &QAbstractButton::clicked, this, [this, record] { copy(record.text); });
                    line->addWidget(copyButton);
                }
                auto* remove = new V3IconButton(QStringLiteral("trash"), QStringLiteral("Remove"), KitSystemColors::secondaryLabel());
                const QUuid id = record.id;
                // Later: the row that holds this button goes with the record.
                connect(remove, &QAbstractButton::clicked, this,
                        [this, id] { QTimer::singleShot(0, this, [this, id] { m_deps.dictation.deleteRecord(id); }); });
                line->addWidget(remove);
            }
            // A row with no buttons gives null instead of an empty widget. The unused widget is
            // deleted here because it has no parent that would do so.
            return line->count() ? buttons : (delete buttons, nullptr);
        };
        auto* item = new V3Row(record.text, historySubtitle(record, recording.has_value(), now),
                               recording ? QStringLiteral("waveform") : QStringLiteral("text.quote"), tint(), std::nullopt,
                               trailing);
        item->setObjectName(QStringLiteral("dictationRecord-") + record.id.toString(QUuid::WithoutBraces));
        list->addRow(item);
    }
    column->addWidget(list);
    if (d.message())
        column->addWidget(problem(*d.message()));
    return holder;
}

void DictationPageV2::togglePlayback(const DictationRecord& record, const QString& recording) {
    m_playback->toggle(record.id, recording);
}

void DictationPageV2::clearHistory() {
    // Stopped first, while the row with its Stop button is still there; afterwards no row would be
    // left to end the playback from.
    m_playback->stop();
    m_deps.dictation.clearHistory();
}

void DictationPageV2::copy(const QString& value) {
    // The buttons that call this are drawn only with a pasteboard; the test covers any other
    // caller.
    if (m_deps.pasteboard)
        m_deps.pasteboard->write(platform::Pasteboard::plainTextItem(value));
}

// MARK: Transcribe a file

QWidget* DictationPageV2::buildFile() {
    // Nests three layers: the drop area, the card surface and the column that fillFile fills. Only
    // the innermost is redrawn, so the drop area stays in place in every state and dropFiles
    // decides what to take.
    auto* card = new DropCard([this](const QList<QUrl>& urls) { return dropFiles(urls); });
    card->setObjectName(QStringLiteral("dictationFileCard"));
    auto* frame = new QVBoxLayout(card);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* surface = new V3Card(16);
    frame->addWidget(surface);
    auto* holder = new QWidget;
    m_fileColumn = new QVBoxLayout(holder);
    m_fileColumn->setContentsMargins(0, 0, 0, 0);
    m_fileColumn->setSpacing(8);
    surface->addContent(holder);
    // Keeps the elapsed time moving, which is shown in whole seconds, hence one redraw a second.
    // fillFile starts and stops it with the job.
    m_fileTicker = new QTimer(this);
    m_fileTicker->setInterval(1000);
    connect(m_fileTicker, &QTimer::timeout, this, &DictationPageV2::refreshFile);
    return card;
}

void DictationPageV2::refreshFile() {
    redraw(m_fileColumn, [this] { fillFile(); });
}

// Draws one of four states: no job, or a job that is working, done or failed. The first three
// return after adding their widgets, which leaves only the failed state for the end.
void DictationPageV2::fillFile() {
    const std::optional<DictationFileJob>& job = m_deps.dictation.fileJob();
    const bool working = job && std::holds_alternative<DictationFileJob::Working>(job->state);
    // Started only when idle, because start() on a running QTimer begins its interval again:
    // redraws coming faster than once a second would then keep the tick from firing.
    if (working && !m_fileTicker->isActive())
        m_fileTicker->start();
    else if (!working)
        m_fileTicker->stop();
    if (!job) {
        auto* icon = new SymbolTile(QStringLiteral("waveform.and.magnifyingglass"), 22, tint(), QSizeF(46, 46));
        icon->setBackground(SymbolTile::Shape::circle, tint().withOpacity(0.14));
        auto* texts = new QWidget;
        auto* column = new QVBoxLayout(texts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(text(QStringLiteral("An interview, a voice memo, a video"), 14, QFont::DemiBold));
        column->addWidget(secondary(QStringLiteral("Its words as text, made on this computer in the language from Options. "
                                                   "Drop a file here or choose one."),
                                    11));
        auto* choose = new KitBorderedButton(QStringLiteral("Choose File…"));
        choose->setObjectName(QStringLiteral("dictationChooseFile"));
        connect(choose, &QAbstractButton::clicked, this, &DictationPageV2::chooseFile);
        m_fileColumn->addWidget(row({icon, texts, choose}, 1, 16));
        return;
    }
    if (const auto* progress = std::get_if<DictationFileJob::Working>(&job->state)) {
        auto* bar = new QProgressBar;
        bar->setRange(0, 100);
        // The cast rounds down: 0.437 shows 43, and 100 appears only at a full 1.0.
        bar->setValue(int(progress->progress * 100));
        bar->setTextVisible(false);
        bar->setMaximumWidth(80);
        bar->setObjectName(QStringLiteral("dictationFileProgress"));
        auto* texts = new QWidget;
        auto* column = new QVBoxLayout(texts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        KitText* title = text(QStringLiteral("Transcribing “") + job->name + QStringLiteral("”…"), 14, QFont::DemiBold);
        title->setMaxLines(1);
        column->addWidget(title);
        KitText* line = secondary(fileProgressText(progress->since, m_deps.dictation.now(), job->duration), 11);
        line->setObjectName(QStringLiteral("dictationFileProgressText"));
        column->addWidget(line);
        auto* cancel = new KitBorderedButton(QStringLiteral("Cancel"));
        connect(cancel, &QAbstractButton::clicked, this, [this] { m_deps.dictation.clearFileJob(); });
        m_fileColumn->addWidget(row({bar, texts, cancel}, 1));
        return;
    }
    if (const auto* done = std::get_if<DictationFileJob::Done>(&job->state)) {
        // Copied for the buttons: job refers to the controller's own state, which may be replaced
        // while they are on screen.
        const QString transcript = done->text;
        auto* icon = new SymbolTile(QStringLiteral("doc.text"), 14, KitSystemColors::label(), QSizeF(18, 18));
        KitText* name = text(job->name, 14, QFont::DemiBold);
        name->setMaxLines(1);
        auto* headerRow = new QWidget;
        auto* line = new QHBoxLayout(headerRow);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(icon);
        line->addWidget(name);
        line->addStretch(1);
        if (m_deps.pasteboard) {
            auto* copyButton = new KitBorderedButton(QStringLiteral("Copy"));
            connect(copyButton, &QAbstractButton::clicked, this, [this, transcript] { copy(transcript); });
            line->addWidget(copyButton);
        }
        // Offered only if the caller can save notes. m_savedNote keeps the button disabled through
        // redraws, so one transcript is not saved twice from here; a new file or Close resets it.
        if (m_deps.saveNote) {
            auto* note = new KitBorderedButton(m_savedNote ? QStringLiteral("Saved to Notes") : QStringLiteral("Save as Note"));
            note->setObjectName(QStringLiteral("dictationSaveNote"));
            note->setEnabled(!m_savedNote);
            // A note that could not be written leaves the button as it was; the notes say why.
            connect(note, &QAbstractButton::clicked, this, [this, transcript] {
                m_savedNote = m_deps.saveNote(transcript);
                refreshFile();
            });
            line->addWidget(note);
        }
        auto* save = new KitBorderedButton(QStringLiteral("Save…"));
        save->setObjectName(QStringLiteral("dictationSaveTranscript"));
        connect(save, &QAbstractButton::clicked, this, [this, transcript, name = job->name] { saveTranscript(transcript, name); });
        line->addWidget(save);
        auto* close = new V3IconButton(QStringLiteral("xmark"), QStringLiteral("Close"), KitSystemColors::secondaryLabel());
        connect(close, &QAbstractButton::clicked, this, [this] {
            m_saveProblem.clear();
            m_savedNote = false;
            m_deps.dictation.clearFileJob();
        });
        line->addWidget(close);
        m_fileColumn->addWidget(headerRow);
        auto* body = new QPlainTextEdit(transcript);
        body->setReadOnly(true);
        body->setObjectName(QStringLiteral("dictationTranscript"));
        body->setFont(KitFont::make(13, QFont::Normal));
        body->setMaximumHeight(240);
        m_fileColumn->addWidget(body);
        m_fileColumn->addWidget(secondary(QString::number(dictatedWordCount(transcript)) + QStringLiteral(" words"), 11));
        if (!m_saveProblem.isEmpty())
            m_fileColumn->addWidget(problem(m_saveProblem));
        return;
    }
    // Failed is the only state left. std::get throws for any other, so a new state needs its
    // branch above this line.
    const auto& failed = std::get<DictationFileJob::Failed>(job->state);
    auto* again = new KitBorderedButton(QStringLiteral("Choose Another File…"));
    connect(again, &QAbstractButton::clicked, this, &DictationPageV2::chooseFile);
    auto* line = problem(failed.message);
    static_cast<QHBoxLayout*>(line->layout())->addWidget(again);
    m_fileColumn->addWidget(line);
}

// The buttons leading here are shown only without a job or after a failure, so unlike dropFiles it
// does not test for a running one.
void DictationPageV2::chooseFile() {
    const QString path = m_deps.chooseFile(this);
    if (path.isEmpty())
        return;
    // These belong to the previous transcript and are reset before the new job starts, since a
    // redraw for that job reads them.
    m_saveProblem.clear();
    m_savedNote = false;
    m_deps.dictation.transcribeFile(path);
}

// Takes the first local file of a drop and leaves the others. Returns false, which refuses the
// drop, when there is no local file or a job is still working. True only says that the path was
// handed over, not that the file can be read.
bool DictationPageV2::dropFiles(const QList<QUrl>& urls) {
    const auto local = std::find_if(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    if (local == urls.end())
        return false;
    const std::optional<DictationFileJob>& job = m_deps.dictation.fileJob();
    if (job && std::holds_alternative<DictationFileJob::Working>(job->state))
        return false;
    m_saveProblem.clear();
    m_savedNote = false;
    m_deps.dictation.transcribeFile(local->toLocalFile());
    return true;
}

// Suggests the source name with its last ending replaced: “talk.part1.mp3” gives “talk.part1.txt”.
// An empty path from the chooser leaves everything as it was, including an earlier problem.
void DictationPageV2::saveTranscript(const QString& transcript, const QString& name) {
    const QString suggested = QFileInfo(name).completeBaseName() + QStringLiteral(".txt");
    const QString path = m_deps.chooseSaveFile(this, suggested);
    if (path.isEmpty())
        return;
    // Written beside the target and moved into place; a failure says so and keeps the transcript.
    QSaveFile file(path);
    const QByteArray bytes = transcript.toUtf8();
    // The steps run in order and stop at the first failure. Only commit() puts the new content in
    // place of the target, so an error before it leaves an existing file untouched. Comparing the
    // byte count catches a short write, and an empty transcript passes with 0 of 0.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        m_saveProblem = QStringLiteral("The transcript couldn't be saved: ") + file.errorString() + QLatin1Char('.');
    else
        m_saveProblem.clear();
    // The outcome is kept only in m_saveProblem, so the card has to be redrawn from here to show
    // or remove it.
    refreshFile();
}

} // namespace talvorn
