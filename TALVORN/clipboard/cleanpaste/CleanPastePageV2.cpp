#include "TALVORN/clipboard/cleanpaste/CleanPastePageV2.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitDivider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSwitch.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/PressableSurface.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3OptionGroup.h"
#include "TALVORN/kit/V3OptionRow.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteAppsList.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteReplacementsEditor.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteTryIt.h"
#include "TALVORN/clipboard/cleanpaste/ClipboardPickerSection.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/shortcuts/ShortcutRecorderButton.h"
#include "platform/apps/ApplicationIdentity.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace talvorn {

namespace {

KitText* secondary(const QString& text, qreal size) {
    return new KitText(text, KitFont::make(size, QFont::Normal), KitSystemColors::secondaryLabel());
}

// A card that opens a sheet: the symbol on a tinted tile, title and subtitle, and "Edit…".
PressableSurface* summaryCard(const QString& symbol, const QString& title, KitText* subtitle) {
    auto* card = new PressableSurface(16);
    card->setAccessibleName(title);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new SymbolTile(symbol, 15, CleanPastePageV2::accent(), QSizeF(36, 36)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new KitText(title, KitFont::make(14, QFont::DemiBold), KitSystemColors::label()));
    subtitle->setMaxLines(1);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(new KitText(QStringLiteral("Edit…"), KitFont::make(12.5, QFont::Medium), CleanPastePageV2::accent()));
    return card;
}

} // namespace

const QList<V3SectionItem>& CleanPastePageV2::sections() {
    static const QList<V3SectionItem> items{
        {QStringLiteral("clean"), QStringLiteral("Every copy"), QStringLiteral("wand.and.sparkles"), true},
        {QStringLiteral("try"), QStringLiteral("Try it"), QStringLiteral("text.cursor"), true},
        {QStringLiteral("options"), QStringLiteral("Options"), QStringLiteral("slider.horizontal.3"), false},
        {QStringLiteral("replacements"), QStringLiteral("Your replacements"), QStringLiteral("arrow.left.arrow.right"), false},
        {QStringLiteral("apps"), QStringLiteral("Apps left alone"), QStringLiteral("hand.raised"), false},
    };
    return items;
}

const QList<PageSheet>& CleanPastePageV2::pageSheets() {
    static const QList<PageSheet> sheets{{QStringLiteral("options"), QStringLiteral("Options"), false},
                                         {QStringLiteral("replacements"), QStringLiteral("Your Replacements"), false},
                                         {QStringLiteral("apps"), QStringLiteral("Apps Left Alone"), false}};
    return sheets;
}

const AdaptiveColor& CleanPastePageV2::accent() {
    static const AdaptiveColor color{QColor(0x73, 0x57, 0xE8), QColor(0x9D, 0x88, 0xFF), QColor(0x5E, 0x43, 0xD6),
                                     QColor(0x9D, 0x88, 0xFF)};
    return color;
}

const QStringList& CleanPastePageV2::spreadsheetApps() {
    return CleanPasteOptions::defaultExcludedApps();
}

QString CleanPastePageV2::knownAppName(const QString& id) {
    if (id == QLatin1String("libreoffice-calc"))
        return QStringLiteral("LibreOffice Calc");
    if (id == QLatin1String("org.gnome.Gnumeric"))
        return QStringLiteral("Gnumeric");
    return {};
}

CleanPastePageV2::CleanPastePageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_cleaner(m_dependencies.cleaner) {
    if (!m_dependencies.chooseApplication) {
        m_dependencies.chooseApplication = [](QWidget* parent) {
            return QFileDialog::getOpenFileName(parent, {}, QStringLiteral("/usr/share/applications"),
                                                QStringLiteral("Applications (*.desktop)"));
        };
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(V3Page::columnSpacing);
    column->addWidget(buildEveryCopy());
    m_tryIt = new CleanPasteTryIt(m_cleaner);
    column->addWidget(new V3Section(QStringLiteral("try"), QStringLiteral("Try it"), m_tryIt));
    if (m_dependencies.picker) {
        m_pickerSection = new ClipboardPickerSection(ClipboardPickerSection::Dependencies{
            *m_dependencies.picker, m_dependencies.picker->clipboard(), m_dependencies.setShortcutRecording,
            m_dependencies.canPasteForUser});
        column->addWidget(m_pickerSection);
    }

    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    inputs.sections = sections();
    inputs.openSheet = [this](const V3SectionItem& item) { m_page->setSheet(sheetFor(item)); };
    inputs.content = content;
    inputs.sheetContent = [this](const PageSheet& sheet) { return sheetContent(sheet); };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    for (auto signal : {&CleanPasteController::optionsChanged, &CleanPasteController::statsChanged,
                        &CleanPasteController::lastChanged, &CleanPasteController::skipsNextChanged,
                        &CleanPasteController::messageChanged})
        connect(&m_cleaner, signal, this, &CleanPastePageV2::refresh);
    refresh();
}

QWidget* CleanPastePageV2::buildEveryCopy() {
    auto* trailing = new QWidget;
    auto* buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_keepFormatting = new KitBorderedButton(QStringLiteral("Keep Formatting Once"));
    m_keepFormatting->setToolTip(QStringLiteral("The next copy stays exactly as copied, for a spreadsheet formula or a styled table"));
    connect(m_keepFormatting, &QAbstractButton::clicked, this, &CleanPastePageV2::toggleKeepFormatting);
    m_cleanNow = new KitBorderedButton(QStringLiteral("Clean Clipboard Now"));
    m_cleanNow->setToolTip(QStringLiteral("Cleans what is on the clipboard now, from any app"));
    connect(m_cleanNow, &QAbstractButton::clicked, this, [this] { m_cleaner.cleanNow(); });
    buttons->addWidget(m_keepFormatting);
    buttons->addWidget(m_cleanNow);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* card = new V3Card(16);
    auto* hero = new QWidget;
    auto* row = new QHBoxLayout(hero);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new SymbolTile(QStringLiteral("wand.and.sparkles"), 22, accent(), QSizeF(54, 54)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new KitText({}, KitFont::make(19, QFont::Bold, KitFont::Design::rounded), KitSystemColors::label());
    m_description = secondary({}, 12);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    m_switch = new KitSwitch;
    m_switch->setAccessibleName(QStringLiteral("Clean every copy"));
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        setOption(m_cleaner, &CleanPasteOptions::automatic, on);
    });
    row->addWidget(m_switch);
    card->addContent(hero);
    m_messageRow = new QWidget;
    auto* messageLine = new QHBoxLayout(m_messageRow);
    messageLine->setContentsMargins(0, 0, 0, 0);
    messageLine->setSpacing(6);
    messageLine->addWidget(new SymbolTile(QStringLiteral("info.circle"), 12, KitSystemColors::secondaryLabel(), QSizeF(14, 14)),
                           0, Qt::AlignTop);
    m_message = secondary({}, 12);
    m_message->setObjectName(QStringLiteral("cleanPasteMessage"));
    messageLine->addWidget(m_message, 1);
    card->addContent(m_messageRow);
    m_last = secondary({}, 11);
    card->addContent(m_last);
    column->addWidget(card);

    auto* facts = new QWidget;
    auto* factGrid = new EqualGrid(120, 12, 4, facts);
    for (const QString& label : {QStringLiteral("Copies cleaned"), QStringLiteral("Trackers removed"),
                                 QStringLiteral("Hidden characters"), QStringLiteral("Redirects opened")}) {
        auto* fact = new QWidget;
        auto* factColumn = new QVBoxLayout(fact);
        factColumn->setContentsMargins(0, 0, 0, 0);
        factColumn->setSpacing(2);
        factColumn->addWidget(secondary(label, 11));
        auto* value = new KitText({}, KitFont::make(17, QFont::DemiBold, KitFont::Design::rounded), KitSystemColors::label());
        factColumn->addWidget(value);
        m_facts.append(value);
        factGrid->addWidget(fact);
    }
    column->addWidget(facts);

    auto* cards = new QWidget;
    auto* cardGrid = new EqualGrid(260, 12, 2, cards);
    m_replacementsSubtitle = secondary({}, 11);
    auto* replacements = summaryCard(QStringLiteral("arrow.left.arrow.right"), QStringLiteral("Your replacements"),
                                     m_replacementsSubtitle);
    connect(replacements, &QAbstractButton::clicked, this, [this] { m_page->setSheet(pageSheets().at(1)); });
    m_appsSubtitle = secondary({}, 11);
    auto* apps = summaryCard(QStringLiteral("hand.raised"), QStringLiteral("Apps left alone"), m_appsSubtitle);
    connect(apps, &QAbstractButton::clicked, this, [this] { m_page->setSheet(pageSheets().at(2)); });
    cardGrid->addWidget(replacements);
    cardGrid->addWidget(apps);
    column->addWidget(cards);

    return new V3Section(QStringLiteral("clean"), QStringLiteral("Every copy"), body, trailing);
}

std::optional<PageSheet> CleanPastePageV2::sheetFor(const V3SectionItem& item) {
    for (const PageSheet& sheet : pageSheets()) {
        if (sheet.id == item.id)
            return sheet;
    }
    return std::nullopt;
}

QWidget* CleanPastePageV2::sheetContent(const PageSheet& sheet) {
    if (sheet.id == QLatin1String("apps")) {
        auto* group = new V3OptionGroup(QStringLiteral("Copies from these apps stay as they are"),
                                        QStringLiteral("Spreadsheets need it: their cells lose formulas, and cut stops working."));
        group->addContent(new CleanPasteAppsList(
            m_cleaner, [this](const QString& id) { return appName(id); },
            [this] { addExcludedApp(m_dependencies.chooseApplication(this)); }));
        return group;
    }
    if (sheet.id == QLatin1String("replacements")) {
        auto* group = new V3OptionGroup(QStringLiteral("Find and replace after cleaning"),
                                        QStringLiteral("Applied last, in order. With Pattern on, Find is a regular "
                                                       "expression and $1 inserts a group."));
        group->addContent(new CleanPasteReplacementsEditor(m_cleaner));
        return group;
    }
    return optionsSheet();
}

QWidget* CleanPastePageV2::optionsSheet() {
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    auto* steps = new V3OptionGroup(QStringLiteral("What gets cleaned"),
                                    QStringLiteral("Formatting is always cleared. The steps below change the text itself."));
    const struct {
        bool CleanPasteOptions::*field;
        QString title;
        QString hint;
    } rows[] = {
        {&CleanPasteOptions::removesTracking, QStringLiteral("Tracking in links"),
         QStringLiteral("utm_, fbclid, gclid and about 200 more. Redirects go straight to the page.")},
        {&CleanPasteOptions::removesInvisible, QStringLiteral("Hidden characters"),
         QStringLiteral("Zero-width spaces, direction marks, invisible watermarks.")},
        {&CleanPasteOptions::plainSpaces, QStringLiteral("Plain spaces"),
         QStringLiteral("No-break and thin spaces become ordinary spaces.")},
        {&CleanPasteOptions::tidiesLines, QStringLiteral("Tidy lines"),
         QStringLiteral("At most one empty line in a row, no spaces at line ends.")},
        {&CleanPasteOptions::tidiesLists, QStringLiteral("Tidy lists"),
         QStringLiteral("A bullet and a tab before an item, from Word or a PDF, become “• item”, sub-items indented.")},
        {&CleanPasteOptions::straightQuotes, QStringLiteral("Straight quotes"),
         QStringLiteral("“ ” and ‘ ’ become \" and ', for code and terminals.")},
        {&CleanPasteOptions::joinsLines, QStringLiteral("Join lines from PDFs"),
         QStringLiteral("Lines of one paragraph become one line again.")},
        {&CleanPasteOptions::keepsLinks, QStringLiteral("Keep links clickable"),
         QStringLiteral("Styles go, links stay where the app accepts rich text.")},
    };
    bool first = true;
    for (const auto& row : rows) {
        if (!std::exchange(first, false))
            steps->addContent(new KitDivider);
        auto* option = V3OptionRow::withSwitch(row.title, row.hint, m_cleaner.options().*row.field);
        option->setObjectName(row.title);
        connect(option, &V3OptionRow::toggled, this, [this, field = row.field](bool on) { setOption(m_cleaner, field, on); });
        connect(&m_cleaner, &CleanPasteController::optionsChanged, option, [this, option, field = row.field] {
            option->setChecked(m_cleaner.options().*field);
        });
        steps->addContent(option);
    }
    column->addWidget(steps);
    if (m_dependencies.picker)
        column->addWidget(cleanAndPasteGroup());
    return sheet;
}

QWidget* CleanPastePageV2::cleanAndPasteGroup() {
    ClipboardPickerController& picker = *m_dependencies.picker;
    auto* group = new V3OptionGroup(QStringLiteral("Clean and paste in one go"),
                                    QStringLiteral("Works even with “Clean every copy” off. Pasting for you needs "
                                                   "a desktop that lets TALVORN type keys (X11); without it, TALVORN "
                                                   "cleans and you press Ctrl+V."));
    auto* recorder = new ShortcutRecorderButton(QStringLiteral("Paste as Plain Text"));
    m_plainPasteRecorder = recorder;
    const auto sync = [&picker, recorder] {
        const auto& shortcuts = picker.preferences().shortcuts;
        const auto found = shortcuts.constFind(ClipboardShortcutAction::plainPaste);
        recorder->setShortcut(found == shortcuts.cend() ? std::nullopt : std::optional(*found));
        recorder->setRegistrationState(
            picker.shortcutStates().value(ClipboardPickerPreferences::actionKey(ClipboardShortcutAction::plainPaste),
                                          GlobalHotKeyRegistrationState::inactive));
    };
    sync();
    connect(&picker, &ClipboardPickerController::preferencesChanged, recorder, sync);
    connect(&picker, &ClipboardPickerController::shortcutStatesChanged, recorder, sync);
    connect(recorder, &ShortcutRecorderButton::changeRequested, this,
            [this, sync](const std::optional<KeyboardShortcut>& shortcut) {
                setPlainPasteShortcut(shortcut);
                // A refused combination changes nothing the picker would report.
                sync();
            });
    connect(recorder, &ShortcutRecorderButton::recordingChanged, this, [this](bool recording) {
        if (m_dependencies.setShortcutRecording)
            m_dependencies.setShortcutRecording(recording);
    });
    group->addContent(new V3OptionRow(QStringLiteral("Paste as Plain Text"),
                                      QStringLiteral("Cleans what you copied and pastes it"), recorder));
    return group;
}

void CleanPastePageV2::setPlainPasteShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    if (m_dependencies.picker)
        ClipboardPickerSection::applyShortcut(*m_dependencies.picker, ClipboardShortcutAction::plainPaste, shortcut);
}

void CleanPastePageV2::setOption(CleanPasteController& cleaner, bool CleanPasteOptions::*field, bool value) {
    CleanPasteOptions options = cleaner.options();
    options.*field = value;
    cleaner.setOptions(options);
}

void CleanPastePageV2::toggleKeepFormatting() {
    const bool was = m_cleaner.skipsNext();
    m_cleaner.setSkipsNext(!was);
    m_cleaner.setMessage(was ? std::nullopt : std::optional<QString>(QStringLiteral("The next copy keeps its formatting.")));
}

QString CleanPastePageV2::appName(const QString& id) const {
    if (m_dependencies.identity) {
        if (const auto name = m_dependencies.identity->applicationName(id))
            return *name;
    }
    const QString known = knownAppName(id);
    return known.isEmpty() ? id : known;
}

QString CleanPastePageV2::replacementsSummary(const CleanPasteOptions& options) {
    if (options.replacements.isEmpty())
        return QStringLiteral("None yet, e.g. “--” to “–”");
    const auto on = std::count_if(options.replacements.cbegin(), options.replacements.cend(),
                                  [](const CleanPasteReplacement& rule) { return rule.isOn; });
    return QStringLiteral("%1 of %2 on").arg(on).arg(options.replacements.size());
}

QString CleanPastePageV2::appsSummary() const {
    const QStringList& apps = m_cleaner.options().excludedApps;
    if (apps.isEmpty())
        return QStringLiteral("Every app's copies are cleaned.");
    QStringList names;
    for (const QString& id : apps.mid(0, 3))
        names.append(appName(id));
    return names.join(QStringLiteral(", ")) + (apps.size() > 3 ? QStringLiteral(" and more") : QString());
}

void CleanPastePageV2::addExcludedApp(const QString& chosenEntry) {
    const QFileInfo entry(chosenEntry);
    if (chosenEntry.isEmpty() || entry.suffix() != QLatin1String("desktop"))
        return;
    // An application is named by its desktop-file id: the entry's name without ".desktop".
    const QString id = entry.completeBaseName();
    if (id.isEmpty())
        return;
    CleanPasteOptions options = m_cleaner.options();
    if (!options.excludedApps.contains(id))
        options.excludedApps.append(id);
    m_cleaner.setOptions(options);
}

QString CleanPastePageV2::relativeTime(const QDateTime& date, const QDateTime& now) {
    const qint64 seconds = date.secsTo(now);
    const auto unit = [](qint64 count, const char* name) {
        return QStringLiteral("%1 %2%3 ago").arg(count).arg(QLatin1String(name)).arg(count == 1 ? QString() : QStringLiteral("s"));
    };
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return unit(seconds / 60, "minute");
    const qint64 days = date.date().daysTo(now.date());
    if (days == 0)
        return unit(seconds / 3600, "hour");
    if (days == 1)
        return QStringLiteral("yesterday");
    return unit(days, "day");
}

QString CleanPastePageV2::lastCopyLine() const {
    const auto& last = m_cleaner.last();
    if (!last)
        return {};
    return QStringLiteral("Last copy: ") + last->summary + QStringLiteral(" · ")
           + relativeTime(last->date, m_dependencies.now());
}

void CleanPastePageV2::removeExcludedApp(CleanPasteController& cleaner, const QString& id) {
    CleanPasteOptions options = cleaner.options();
    options.excludedApps.removeAll(id);
    cleaner.setOptions(options);
}

void CleanPastePageV2::addSpreadsheetApps(CleanPasteController& cleaner, const QStringList& missing) {
    CleanPasteOptions options = cleaner.options();
    options.excludedApps.append(missing);
    cleaner.setOptions(options);
}

void CleanPastePageV2::addReplacement(CleanPasteController& cleaner) {
    CleanPasteOptions options = cleaner.options();
    options.replacements.append(CleanPasteReplacement{});
    cleaner.setOptions(options);
}

void CleanPastePageV2::removeReplacement(CleanPasteController& cleaner, const QUuid& id) {
    CleanPasteOptions options = cleaner.options();
    options.replacements.removeIf([&id](const CleanPasteReplacement& rule) { return rule.id == id; });
    cleaner.setOptions(options);
}

void CleanPastePageV2::updateReplacement(CleanPasteController& cleaner, const QUuid& id,
                                         const std::function<void(CleanPasteReplacement&)>& change) {
    CleanPasteOptions options = cleaner.options();
    for (CleanPasteReplacement& rule : options.replacements) {
        if (rule.id == id) {
            change(rule);
            cleaner.setOptions(options);
            return;
        }
    }
}

QStringList CleanPastePageV2::factValues() const {
    QStringList values;
    for (const KitText* fact : m_facts)
        values.append(fact->text());
    return values;
}

QString CleanPastePageV2::replacementsCardSubtitle() const {
    return m_replacementsSubtitle->text();
}

QString CleanPastePageV2::appsCardSubtitle() const {
    return m_appsSubtitle->text();
}

void CleanPastePageV2::refresh() {
    const CleanPasteOptions& options = m_cleaner.options();
    {
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(options.automatic);
    }
    m_title->setText(options.automatic ? QStringLiteral("Every copy is cleaned") : QStringLiteral("Copies stay as they are"));
    m_description->setText(options.automatic
                               ? QStringLiteral("Text pastes in the style of where it lands. Files, pictures and passwords are never changed.")
                               : QStringLiteral("Turn on to paste plain text everywhere, with no tracking in links. Or use the shortcut only when you want it."));
    m_keepFormatting->setVisible(options.automatic);
    m_keepFormatting->setText(m_cleaner.skipsNext() ? QStringLiteral("Clean Next Copy Again") : QStringLiteral("Keep Formatting Once"));
    m_messageRow->setVisible(m_cleaner.message().has_value());
    m_message->setVisible(m_cleaner.message().has_value());
    m_message->setText(m_cleaner.message().value_or(QString()));
    m_last->setVisible(m_cleaner.last().has_value());
    m_last->setText(lastCopyLine());
    const QLocale locale;
    const CleanPasteStats& stats = m_cleaner.stats();
    const qint64 values[] = {stats.copies, stats.trackers, stats.invisible, stats.redirects};
    for (int i = 0; i < m_facts.size(); ++i)
        m_facts[i]->setText(locale.toString(values[i]));
    m_replacementsSubtitle->setText(replacementsSummary(options));
    m_appsSubtitle->setText(appsSummary());
}

} // namespace talvorn
