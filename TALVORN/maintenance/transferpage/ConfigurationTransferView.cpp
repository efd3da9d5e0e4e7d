#include "TALVORN/maintenance/transferpage/ConfigurationTransferView.h"

#include "TALVORN/maintenance/transfer/ConfigurationExporter.h"
#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"
#include "TALVORN/maintenance/transfer/ConfigurationTransferController.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"
#include "TALVORN/maintenance/transferpage/ConfigurationLook.h"
#include "TALVORN/maintenance/transferpage/ConfigurationProfilesReview.h"
#include "TALVORN/maintenance/transferpage/ConfigurationSectionPicker.h"
#include "TALVORN/maintenance/transferpage/RectangleMigrationReview.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

const QString topAnchor = QStringLiteral("configuration-top");
const QString reviewAnchor = QStringLiteral("configuration-review");
constexpr qsizetype longestConditionValue = 512;
const QString dot = QStringLiteral(" \u00B7 ");

QLabel* textLine(const QString& text, bool caption = false, bool secondary = false, bool selectable = false) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (caption) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        label->setFont(font);
    }
    if (secondary) {
        configurationlook::makeSecondary(*label);
    }
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QLabel* headline(const QString& text) {
    auto* label = textLine(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A titled card in the accent colour; its content one column filling the card's width.
QGroupBox* group(const QString& title, int spacing, QVBoxLayout*& content) {
    auto* box = new QGroupBox(title);
    box->setObjectName(title);
    box->setAccessibleName(title);
    // No style sheet: a styled box freezes the palette of its buttons at the appearance of the moment.
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    content = new QVBoxLayout(box);
    content->setSpacing(spacing);
    content->setAlignment(Qt::AlignTop);
    return box;
}

QPushButton* button(const QString& text, bool enabled) {
    auto* made = new QPushButton(text);
    made->setObjectName(text);
    made->setEnabled(enabled);
    return made;
}

QString joinedTitles(const QList<ConfigurationSection>& sections) {
    QStringList titles;
    for (ConfigurationSection section : sections)
        titles.append(configurationSectionTitle(section));
    return titles.join(QStringLiteral(", "));
}

QString dateText(const QDateTime& date) {
    const QDateTime local = date.toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

// At most `limit` user-perceived characters, never splitting one.
QString firstGraphemes(const QString& text, qsizetype limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

QString number(qsizetype position) {
    return QLocale().toString(qlonglong(position + 1));
}

// A two-line mapping row with its button at the end.
QWidget* mappingRow(const QString& first, const QString& second, QPushButton* action) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLine(first));
    texts->addWidget(textLine(second, true, true, true));
    layout->addLayout(texts, 1);
    layout->addWidget(action, 0, Qt::AlignTop);
    return row;
}

} // namespace

ConfigurationTransferView::ConfigurationTransferView(ConfigurationTransferDependencies dependencies,
                                                     QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies)) {
    setObjectName(identifier);
    setMinimumSize(minimumContentSize);
    const auto all = allConfigurationSections();
    m_exportSections = QSet<ConfigurationSection>(all.begin(), all.end());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(m_scroll);

    auto* holder = new QWidget;
    auto* centring = new QHBoxLayout(holder);
    centring->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    m_content->setMaximumWidth(1080);
    centring->addStretch(0);
    centring->addWidget(m_content, 1);
    centring->addStretch(0);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(28, 28, 28, 28);
    m_column->setSpacing(20);
    m_column->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(holder);

    m_title = new QLabel(tr("Configuration"));
    m_title->setObjectName(topAnchor);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    m_column->addWidget(m_title);
    m_column->addWidget(
        textLine(tr("Share selected settings, map them to this computer, and keep a local recovery copy."),
                 false, true));

    m_controller = m_dependencies.makeController();
    m_controller->setMigrationPeers(m_dependencies.migrationPeers);
    connect(m_controller.get(), &ConfigurationTransferController::stateChanged, this,
            &ConfigurationTransferView::stateChanged);
    m_controller->refresh();
    m_wasBusy = m_controller->isBusy();
    m_hadPreparedRecord = m_controller->hasPreparedRecord();
    rebuild();
}

ConfigurationTransferView::~ConfigurationTransferView() {
    // The controller waits for its running job; nothing it publishes meanwhile reaches a half-gone page.
    if (m_controller)
        disconnect(m_controller.get(), nullptr, this, nullptr);
}

std::optional<QString> ConfigurationTransferView::pageMessage() const {
    return m_exportError ? m_exportError : m_controller->message();
}

QString ConfigurationTransferView::prepareMessage(bool rectangle, bool restoring) {
    if (rectangle)
        return tr("Only the selected window shortcuts will be replaced. A local recovery copy is saved "
                  "first. Other "
                  "shortcuts, window preferences and module enablement stay as they are.");
    if (!restoring)
        return tr(
            "Only the selected sections will be replaced; selected TALVORN Profiles are added or replace "
            "only "
            "the matching profiles you chose. A local recovery copy is saved first. Automatic rules are "
            "paused, imported profiles never start automatically, hardware profiles are not activated, and "
            "module enablement stays as it is.");
    return tr(
        "Only the selected sections return to the values saved in this recovery copy; a selected TALVORN "
        "Profiles library is restored as a whole. A new local recovery copy of the current values is saved "
        "first. Automatic rules are paused, profiles never start automatically, hardware profiles are not "
        "activated, and module enablement stays as it is.");
}

void ConfigurationTransferView::stateChanged() {
    const ConfigurationTransferController& controller = *m_controller;
    std::optional<QString> anchor;
    if (m_wasBusy && !controller.isBusy() && m_revealReviewAfterLoad) {
        m_revealReviewAfterLoad = false;
        // A failed job leaves its failure at the top; an opened review is shown where it lies.
        anchor = controller.message() ? topAnchor : controller.hasPendingImport() ? reviewAnchor : topAnchor;
    }
    if (!m_hadPreparedRecord && controller.hasPreparedRecord())
        anchor = topAnchor;
    m_wasBusy = controller.isBusy();
    m_hadPreparedRecord = controller.hasPreparedRecord();
    rebuild();
    if (anchor)
        scrollTo(*anchor);
}

void ConfigurationTransferView::scrollTo(const QString& anchor) {
    m_lastAnchor = anchor;
    // After the rebuilt page is laid out, so the anchor's place is known.
    QTimer::singleShot(0, this, [this, anchor] {
        m_scroll->widget()->layout()->activate();
        QWidget* target = anchor == reviewAnchor && m_review ? m_review.data() : m_title;
        m_scroll->verticalScrollBar()->setValue(target->mapTo(m_scroll->widget(), QPoint(0, 0)).y());
    });
}

void ConfigurationTransferView::setExportError(std::optional<QString> error) {
    const bool shown = error && error != m_exportError;
    m_exportError = std::move(error);
    rebuild();
    if (shown)
        scrollTo(topAnchor);
}

void ConfigurationTransferView::rebuild() {
    if (QWidget* old = m_body.data()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    const ConfigurationTransferController& controller = *m_controller;
    auto* body = new QWidget;
    m_body = body;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    if (controller.isBusy()) {
        auto* row = new QHBoxLayout;
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("configuration-progress"));
        progress->setRange(0, 0);
        progress->setMaximumWidth(80);
        progress->setMaximumHeight(8);
        progress->setTextVisible(false);
        row->addWidget(progress);
        row->addWidget(textLine(tr("Reading or saving configuration…")), 1);
        layout->addLayout(row);
    }
    // Preparing an import says so and records the same words, with a note on the recovery copy, as its
    // status: they are shown once, in the status with its date.
    const std::optional<QString> message = pageMessage();
    if (message && !(controller.status() && controller.status()->message.startsWith(*message))) {
        auto* line = textLine(*message, false, false, true);
        line->setObjectName(QStringLiteral("configuration-message"));
        layout->addWidget(line);
    }
    if (const auto& status = controller.status()) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* line = textLine(status->message, false, false, true);
        line->setObjectName(QStringLiteral("configuration-status"));
        column->addWidget(line);
        column->addWidget(textLine(dateText(status->date), true, true));
        layout->addLayout(column);
    }
    if (controller.hasPreparedRecord())
        layout->addWidget(preparedGroup());
    if (controller.hasPendingImport()) {
        layout->addWidget(reviewGroup());
    } else {
        m_review = nullptr;
        layout->addWidget(sharedGroup());
        layout->addWidget(rectangleGroup());
    }
    layout->addWidget(recoveryGroup());
    m_column->addWidget(body);
}

QWidget* ConfigurationTransferView::preparedGroup() {
    const ConfigurationTransferController& controller = *m_controller;
    QVBoxLayout* content = nullptr;
    QGroupBox* box = group(tr("Prepared for Next Launch"), 10, content);
    const QString named = controller.pending() ? joinedTitles(controller.pending()->sections)
                                               : tr("Unreadable prepared import");
    auto* line = textLine(named, false, false, true);
    line->setObjectName(QStringLiteral("configuration-prepared"));
    content->addWidget(line);
    content->addWidget(
        textLine(tr("Quit and reopen TALVORN when ready. Current sessions and open editors keep their "
                    "current settings until then. If settings change before the next launch, the "
                    "import will require a new review.")));
    auto* cancel = button(tr("Cancel Prepared Import"), !controller.isBusy());
    connect(cancel, &QPushButton::clicked, this, [this] { m_controller->cancelPrepared(); });
    content->addWidget(cancel, 0, Qt::AlignLeft);
    return box;
}

QWidget* ConfigurationTransferView::sharedGroup() {
    const ConfigurationTransferController& controller = *m_controller;
    QVBoxLayout* content = nullptr;
    QGroupBox* box = group(tr("Shared Configuration"), 14, content);
    const auto all = allConfigurationSections();
    content->addWidget(
        new ConfigurationSectionPicker(QList<ConfigurationSection>(all.begin(), all.end()), m_exportSections,
                                       controller.isBusy(), [this](const QSet<ConfigurationSection>& chosen) {
                                           m_exportSections = chosen;
                                           QTimer::singleShot(0, this, &ConfigurationTransferView::rebuild);
                                       }));
    content->addWidget(textLine(
        tr("Custom names become generic labels. Private paths, bookmarks, window titles, device/network "
           "values and "
           "rename text are removed. TALVORN Profiles keep only their duration, Keep Awake choices and which "
           "audio "
           "routes they change. Application IDs, display identities and the sensors that fan curves follow "
           "remain for mapping and hardware validation. Text Snippets and Shelf content use their own module "
           "workflows; histories, permissions, active sessions and charging automation are not included."),
        true, true));
    auto* row = new QHBoxLayout;
    auto* preview = button(tr("Preview Export…"), !controller.isBusy() && !m_exportSections.isEmpty());
    connect(preview, &QPushButton::clicked, this, &ConfigurationTransferView::previewExport);
    auto* open =
        button(tr("Import Shared Configuration…"), !controller.isBusy() && !controller.hasPreparedRecord());
    connect(open, &QPushButton::clicked, this, &ConfigurationTransferView::openSharedFile);
    row->addWidget(preview);
    row->addWidget(open);
    row->addStretch(1);
    content->addLayout(row);
    return box;
}

QWidget* ConfigurationTransferView::rectangleGroup() {
    const ConfigurationTransferController& controller = *m_controller;
    QVBoxLayout* content = nullptr;
    // Rectangle runs on the other platform only: the box is about its export file, brought from there.
    QGroupBox* box = group(tr("Window Shortcuts from Another Computer"), 12, content);
    content->addWidget(
        textLine(tr("Have a JSON configuration exported from Rectangle on another computer? Choose it, then pick the window "
                    "shortcuts to bring into TALVORN.")));
    auto* review =
        button(tr("Review Rectangle Export…"), !controller.isBusy() && !controller.hasPreparedRecord());
    connect(review, &QPushButton::clicked, this, &ConfigurationTransferView::openRectangleFile);
    content->addWidget(review, 0, Qt::AlignLeft);
    return box;
}

QWidget* ConfigurationTransferView::reviewGroup() {
    ConfigurationTransferController& controller = *m_controller;
    const bool busy = controller.isBusy();
    QVBoxLayout* content = nullptr;
    QGroupBox* box = group(controller.rectangle()   ? tr("Review Rectangle Shortcuts")
                           : controller.restoring() ? tr("Review Local Recovery")
                                                    : tr("Review Shared Import"),
                           14, content);
    box->setProperty("anchor", reviewAnchor);
    m_review = box;

    if (controller.rectangle()) {
        auto* review = new RectangleMigrationReview(controller, *controller.rectangle());
        connect(review, &RectangleMigrationReview::selectionChanged, this,
                [this] { QTimer::singleShot(0, this, &ConfigurationTransferView::rebuild); });
        content->addWidget(review);
    } else {
        content->addWidget(new ConfigurationSectionPicker(
            controller.availableSections(), controller.selectedSections, busy,
            [this](const QSet<ConfigurationSection>& chosen) {
                // Published later: the picker that asks is still running its own signal.
                QTimer::singleShot(0, this, [this, chosen] { m_controller->setSelectedSections(chosen); });
            }));
        if (!controller.restoring())
            content->addWidget(textLine(tr("Selected sections replace their current settings; TALVORN "
                                           "Profiles are merged profile by profile. "
                                           "Nothing changes until the next launch. Imported rules are "
                                           "disabled and paused. Shared exports omit "
                                           "private names and history recording. Hardware profiles still "
                                           "require validation on this computer."),
                                        true, true));
        else
            content->addWidget(
                textLine(tr("Selected sections return to the values saved in this copy; a selected TALVORN "
                            "Profiles library is restored as a whole. Nothing changes until the next "
                            "launch. Restored rules are paused. Hardware profiles still require "
                            "validation on this computer."),
                         true, true));
        if (!controller.shared())
            content->addWidget(
                textLine(tr("This is a local recovery copy and can contain private paths and references. "
                            "Locations may need to be relinked if a disk, app or window is no longer "
                            "available."),
                         true, true));
        else
            addMappingOverview(*content, *controller.shared());
    }

    auto* actions = new QHBoxLayout;
    auto* preview = button(tr("Preview Selected Settings…"), !busy && !controller.chosenSections().isEmpty());
    connect(preview, &QPushButton::clicked, this, &ConfigurationTransferView::previewSelectedSettings);
    auto* prepare = button(tr("Prepare for Next Launch…"), controller.canPrepareImport());
    connect(prepare, &QPushButton::clicked, this, &ConfigurationTransferView::askToPrepare);
    m_prepareButton = prepare;
    auto* cancel = button(tr("Cancel Review"), !busy);
    connect(cancel, &QPushButton::clicked, this, [this] { m_controller->cancelReview(); });
    actions->addWidget(preview);
    actions->addWidget(prepare);
    actions->addWidget(cancel);
    actions->addStretch(1);
    content->addLayout(actions);

    m_footnote =
        textLine(tr("Select at least one section and complete its required mappings. You can deselect "
                    "sections to leave their current settings unchanged."),
                 true, true);
    m_footnote->setObjectName(QStringLiteral("configuration-footnote"));
    content->addWidget(m_footnote);
    updateReviewActions();
    return box;
}

void ConfigurationTransferView::updateReviewActions() {
    const ConfigurationTransferController& controller = *m_controller;
    const bool ready = controller.canPrepareImport();
    if (m_prepareButton)
        m_prepareButton->setEnabled(ready);
    if (m_footnote)
        m_footnote->setVisible(!controller.rectangle() && !ready && !controller.isBusy());
}

void ConfigurationTransferView::addMappingOverview(QVBoxLayout& layout, const PortableConfiguration& file) {
    ConfigurationTransferController& controller = *m_controller;
    const bool busy = controller.isBusy();
    const QSet<ConfigurationSection>& selected = controller.selectedSections;

    if (!controller.missingApps().isEmpty()) {
        auto* toggle = new QToolButton;
        toggle->setObjectName(QStringLiteral("configuration-missing-apps"));
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setCheckable(true);
        toggle->setChecked(m_missingAppsOpen);
        toggle->setArrowType(m_missingAppsOpen ? Qt::DownArrow : Qt::RightArrow);
        toggle->setAutoRaise(true);
        toggle->setText(tr("Missing or Unavailable Applications (") +
                        QLocale().toString(qlonglong(controller.missingApps().size())) + QLatin1Char(')'));
        layout.addWidget(toggle, 0, Qt::AlignLeft);
        auto* list = new QWidget;
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(18, 0, 0, 0);
        for (const QString& identifier : controller.missingApps())
            lines->addWidget(textLine(identifier, true, false, true));
        lines->addWidget(
            textLine(tr("Rules stay paused. Exclusion settings can retain missing application IDs; app "
                        "rules and workspace windows require a valid selection before import."),
                     true, true));
        // Only hidden before it is placed: shown without a parent it would be mapped as a window of its own.
        if (!m_missingAppsOpen)
            list->hide();
        layout.addWidget(list);
        connect(toggle, &QToolButton::toggled, this, [this, toggle, list](bool open) {
            m_missingAppsOpen = open;
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            list->setVisible(open);
        });
    }

    const bool hasRules = !file.lent.value(ConfigurationSection::rules).toArray().isEmpty();
    const auto workspaces = file.lent.constFind(ConfigurationSection::workspaces);
    const auto windowLender = settingssections::find(configurationSectionName(ConfigurationSection::workspaces));
    const QList<SettingsSectionWindow> namedWindows = workspaces != file.lent.cend() && windowLender
                                                          ? windowLender->namedWindows(*workspaces)
                                                          : QList<SettingsSectionWindow>{};
    const bool hasWorkspaces = !namedWindows.isEmpty();
    if (hasRules || hasWorkspaces) {
        auto* refresh = button(tr("Refresh Mapping Choices"), !busy);
        connect(refresh, &QPushButton::clicked, this, &ConfigurationTransferView::refreshMappingChoices);
        layout.addWidget(refresh, 0, Qt::AlignLeft);
    }

    if (selected.contains(ConfigurationSection::profiles) && file.hasSection(ConfigurationSection::profiles))
        layout.addWidget(new ConfigurationProfilesReview(controller));

    const auto favorites = file.lent.constFind(ConfigurationSection::favorites);
    const auto folderLender = settingssections::find(configurationSectionName(ConfigurationSection::favorites));
    const QList<SettingsSectionFolder> folders = favorites != file.lent.cend() && folderLender
                                                     ? folderLender->namedFolders(*favorites)
                                                     : QList<SettingsSectionFolder>{};
    if (selected.contains(ConfigurationSection::favorites) && !folders.isEmpty()) {
        layout.addWidget(headline(tr("Map Folders")));
        for (qsizetype index = 0; index < folders.size(); ++index) {
            const SettingsSectionFolder& favorite = folders.at(index);
            const auto mapped = controller.mappings.folders.constFind(favorite.id);
            auto* choose = button(tr("Choose Folder…"), !busy);
            connect(choose, &QPushButton::clicked, this, [this, id = favorite.id] {
                if (!m_dependencies.chooseFolder)
                    return;
                if (const std::optional<QString> path = m_dependencies.chooseFolder(window()))
                    m_controller->mapFolder(*path, id);
            });
            layout.addWidget(
                mappingRow(tr("Folder ") + number(index) + dot + favorite.title,
                           mapped != controller.mappings.folders.cend()
                               ? mapped->lastKnownPath
                               : tr("Choose the corresponding folder on this computer."),
                           choose));
        }
    }

    const auto rules = file.lent.constFind(ConfigurationSection::rules);
    const auto ruleLender = settingssections::find(configurationSectionName(ConfigurationSection::rules));
    if (selected.contains(ConfigurationSection::rules) && rules != file.lent.cend() && ruleLender)
        addRuleRows(layout, ruleLender->namedApplicationChoices(*rules), ruleLender->namedValues(*rules));

    if (selected.contains(ConfigurationSection::workspaces) && hasWorkspaces) {
        layout.addWidget(headline(tr("Map Displays & Windows")));
        layout.addWidget(
            textLine(tr("Open the needed application windows first. Window Management may need access to "
                        "the desktop's windows. Refresh Mapping Choices after changing windows or "
                        "displays."),
                     true, true));
        QStringList identities;
        for (const SettingsSectionWindow& window : namedWindows)
            if (!identities.contains(window.displayIdentity))
                identities.append(window.displayIdentity);
        std::sort(identities.begin(), identities.end());
        const QList<SettingsDisplay>& displays = controller.currentDisplays();
        for (qsizetype index = 0; index < identities.size(); ++index) {
            const QString identity = identities[index];
            auto* row = new QHBoxLayout;
            row->addWidget(textLine(tr("Source Display ") + number(index)));
            auto* picker = new QComboBox;
            picker->setObjectName(QStringLiteral("display:") + identity);
            const bool connected =
                std::any_of(displays.cbegin(), displays.cend(),
                            [&](const SettingsDisplay& display) { return display.identity == identity; });
            picker->addItem(connected ? tr("Choose Display") : tr("Missing Display: Choose Replacement"),
                            QString());
            for (qsizetype at = 0; at < displays.size(); ++at) {
                const QSizeF frame = displays[at].size;
                picker->addItem(tr("Display ") + number(at) + dot + QString::number(qint64(frame.width())) +
                                    QStringLiteral(" \u00D7 ") + QString::number(qint64(frame.height())),
                                displays[at].identity);
            }
            const int chosen = picker->findData(controller.mappings.displays.value(identity));
            picker->setCurrentIndex(std::max(chosen, 0));
            picker->setEnabled(!busy);
            connect(picker, &QComboBox::activated, this, [this, picker, identity] {
                const QString target = picker->currentData().toString();
                if (target.isEmpty())
                    m_controller->mappings.displays.remove(identity);
                else
                    m_controller->mappings.displays.insert(identity, target);
                updateReviewActions();
            });
            row->addWidget(picker, 1);
            layout.addLayout(row);
        }
        for (const SettingsSectionWindow& window : namedWindows) {
            const QString key = window.key;
            QList<SettingsOpenWindow> candidates;
            for (const SettingsOpenWindow& open : controller.currentWindows())
                if (open.bundleID == window.bundleID)
                    candidates.append(open);
            auto* row = new QHBoxLayout;
            row->addWidget(textLine(tr("Workspace ") + number(window.record) + tr(", Window ") +
                                    number(window.position) + dot + window.bundleID));
            auto* picker = new QComboBox;
            picker->setObjectName(QStringLiteral("window:") + key);
            picker->addItem(tr("Choose an Open Window"), 0U);
            for (const SettingsOpenWindow& open : candidates)
                picker->addItem(open.title.isEmpty() ? open.ownerName : open.title, open.windowID);
            const auto mapped = controller.mappings.windows.constFind(key);
            const int chosen = mapped == controller.mappings.windows.cend() ? 0 : picker->findData(mapped->windowID);
            picker->setCurrentIndex(std::max(chosen, 0));
            picker->setEnabled(!busy);
            connect(picker, &QComboBox::activated, this, [this, picker, key, candidates] {
                const quint32 id = picker->currentData().toUInt();
                const auto found = std::find_if(candidates.cbegin(), candidates.cend(),
                                                [id](const SettingsOpenWindow& open) { return open.windowID == id; });
                if (id == 0 || found == candidates.cend())
                    m_controller->mappings.windows.remove(key);
                else
                    m_controller->mappings.windows.insert(key, *found);
                updateReviewActions();
            });
            row->addWidget(picker, 1);
            layout.addLayout(row);
        }
    }
}

void ConfigurationTransferView::addRuleRows(QVBoxLayout& layout, const QList<SettingsSectionApplication>& applications,
                                            const QList<SettingsSectionValue>& values) {
    ConfigurationTransferController& controller = *m_controller;
    const bool busy = controller.isBusy();
    qsizetype records = 0;
    for (const SettingsSectionApplication& rule : applications)
        records = std::max(records, rule.record + 1);
    for (const SettingsSectionValue& value : values)
        records = std::max(records, value.record + 1);
    for (qsizetype position = 0; position < records; ++position) {
        for (const SettingsSectionApplication& rule : applications) {
            if (rule.record != position)
                continue;
            const auto mapped = controller.mappings.applications.constFind(rule.id);
            auto* choose = button(tr("Choose Application…"), !busy);
            connect(choose, &QPushButton::clicked, this, [this, rule] {
                if (!m_dependencies.chooseApplication)
                    return;
                if (const std::optional<QString> path = m_dependencies.chooseApplication(window()))
                    m_controller->chooseApplication(QUrl::fromLocalFile(*path), rule);
            });
            layout.addWidget(mappingRow(tr("Rule ") + number(position) + dot + rule.bundleID,
                                        mapped != controller.mappings.applications.cend()
                                            ? mapped->location.toLocalFile()
                                            : tr("Application must be mapped."),
                                        choose));
        }
        for (const SettingsSectionValue& value : values) {
            if (value.record != position)
                continue;
            const QString key = value.key;
            layout.addWidget(textLine(tr("Rule ") + number(position) + dot + value.title));
            auto* field = new QLineEdit(controller.mappings.predicateValues.value(key));
            field->setObjectName(QStringLiteral("condition:") + key);
            field->setEnabled(!busy);
            connect(field, &QLineEdit::textEdited, this, [this, field, key](const QString& text) {
                const QString kept = firstGraphemes(text, longestConditionValue);
                if (kept != text)
                    field->setText(kept);
                // An emptied field keeps an empty value: the condition still counts as unmapped.
                m_controller->mappings.predicateValues.insert(key, kept);
                updateReviewActions();
            });
            layout.addWidget(field);
            layout.addWidget(textLine(tr("Enter the value used on this computer. ") + value.hint, true, true));
        }
    }
}

QWidget* ConfigurationTransferView::recoveryGroup() {
    const ConfigurationTransferController& controller = *m_controller;
    const bool busy = controller.isBusy();
    QVBoxLayout* content = nullptr;
    QGroupBox* box = group(tr("Local Recovery Copies"), 12, content);
    content->addWidget(
        textLine(tr("These copies preserve the selected sections before import. A manual backup covers "
                    "all supported configuration sections. They can contain private paths; they are "
                    "not shared exports. Keep up to 20 copies."),
                 true, true));
    const QList<ConfigurationRecoverySummary>& copies = controller.recoveries();
    auto* row = new QHBoxLayout;
    auto* backup =
        button(tr("Create Local Backup"), !busy && copies.size() < ConfigurationFileStore::recoveryLimit);
    connect(backup, &QPushButton::clicked, this, [this] { m_controller->createLocalBackup(); });
    auto* reveal = button(tr("Show in File Manager"), !copies.isEmpty());
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (m_dependencies.reveal)
            m_dependencies.reveal(m_dependencies.storeFolder);
    });
    auto* refresh = button(tr("Refresh"), !busy);
    connect(refresh, &QPushButton::clicked, this, [this] { m_controller->refresh(); });
    row->addWidget(backup);
    row->addWidget(reveal);
    row->addWidget(refresh);
    row->addStretch(1);
    content->addLayout(row);

    for (const ConfigurationRecoverySummary& copy : copies) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("recovery:") + copy.id.toString(QUuid::WithoutBraces));
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(
            textLine(copy.createdAt ? dateText(*copy.createdAt) : tr("Unreadable Recovery Copy")));
        texts->addWidget(textLine(copy.error ? *copy.error : joinedTitles(copy.sections), true, true));
        lineLayout->addLayout(texts, 1);
        auto* restore =
            button(tr("Review Restore…"), !busy && !controller.hasPreparedRecord() && !copy.error);
        const QUuid id = copy.id;
        connect(restore, &QPushButton::clicked, this, [this, id] {
            m_exportError.reset();
            m_revealReviewAfterLoad = true;
            m_controller->reviewRecovery(id);
        });
        const bool preparedFromIt = controller.pending() && controller.pending()->id == id;
        auto* remove = button(tr("Delete…"), !busy && !preparedFromIt);
        connect(remove, &QPushButton::clicked, this, [this, id] { askToDelete(id); });
        lineLayout->addWidget(restore, 0, Qt::AlignTop);
        lineLayout->addWidget(remove, 0, Qt::AlignTop);
        content->addWidget(line);
    }
    return box;
}

void ConfigurationTransferView::previewExport() {
    if (m_controller->isBusy() || m_exportSections.isEmpty() || !m_dependencies.defaults)
        return;
    auto record = ConfigurationExporter::fromDefaults(*m_dependencies.defaults, m_exportSections);
    if (!record) {
        setExportError(record.error().message);
        return;
    }
    const auto bytes = PortableConfiguration::encoded(*record);
    if (!bytes) {
        setExportError(bytes.error().message);
        return;
    }
    ConfigurationExportPreviewValue value;
    value.text = QString::fromUtf8(*bytes);
    value.document = settingsDocumentData(record->toJson());
    delete m_exportPreview.data();
    auto* sheet = new ConfigurationExportPreview(std::move(value), m_dependencies.chooseSaveFile, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_exportPreview = sheet;
    setExportError(std::nullopt);
    sheet->open();
}

void ConfigurationTransferView::openForReview(const QString& acceptLabel, bool rectangle) {
    const ConfigurationTransferController& controller = *m_controller;
    if (controller.isBusy() || controller.hasPreparedRecord() || !m_dependencies.chooseJSONFile)
        return;
    const std::optional<QString> path = m_dependencies.chooseJSONFile(window(), acceptLabel);
    if (!path || path->isEmpty())
        return;
    m_exportError.reset();
    m_revealReviewAfterLoad = true;
    if (rectangle)
        m_controller->openRectangleExport(*path);
    else
        m_controller->openSharedImport(*path);
    rebuild();
}

void ConfigurationTransferView::openSharedFile() {
    openForReview(tr("Review Import"), false);
}

void ConfigurationTransferView::openRectangleFile() {
    openForReview(tr("Review Shortcuts"), true);
}

void ConfigurationTransferView::previewSelectedSettings() {
    if (m_controller->isBusy() || m_controller->chosenSections().isEmpty())
        return;
    const auto text = m_controller->settingsPreviewText();
    if (!text) {
        setExportError(text.error().message);
        return;
    }
    ConfigurationSettingsPreviewValue value;
    value.text = *text;
    value.isMigration = m_controller->rectangle().has_value();
    delete m_settingsPreview.data();
    auto* sheet = new ConfigurationSettingsPreview(std::move(value), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_settingsPreview = sheet;
    m_exportError.reset();
    rebuild();
    sheet->open();
}

void ConfigurationTransferView::askToPrepare() {
    if (!m_controller->canPrepareImport())
        return;
    const bool restoring = m_controller->restoring().has_value();
    delete m_confirmation.data();
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("configuration-confirm-prepare"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(restoring ? tr("Prepare this restore for the next launch?")
                                  : tr("Prepare this import for the next launch?"));
    box->setText(box->windowTitle());
    box->setInformativeText(prepareMessage(m_controller->rectangle().has_value(), restoring));
    QPushButton* prepare =
        box->addButton(restoring ? tr("Prepare Restore") : tr("Prepare Import"), QMessageBox::AcceptRole);
    box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(prepare);
    connect(box, &QMessageBox::buttonClicked, this, [this, prepare](QAbstractButton* clicked) {
        if (clicked == prepare)
            m_controller->prepareForNextLaunch();
    });
    m_confirmation = box;
    box->open();
}

void ConfigurationTransferView::askToDelete(const QUuid& id) {
    if (m_controller->isBusy())
        return;
    m_deleteID = id;
    delete m_confirmation.data();
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("configuration-confirm-delete"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(tr("Delete this local recovery copy?"));
    box->setText(box->windowTitle());
    box->setInformativeText(tr("This removes only the selected backup. Current settings are unchanged."));
    QPushButton* remove = box->addButton(tr("Delete Recovery Copy"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* clicked) {
        if (clicked == remove && m_deleteID)
            m_controller->deleteRecovery(*m_deleteID);
    });
    // However it closes, nothing waits for deletion any more.
    connect(box, &QDialog::finished, this, [this] { m_deleteID.reset(); });
    m_confirmation = box;
    box->open();
}

void ConfigurationTransferView::refreshMappingChoices() {
    if (m_controller->isBusy() || !m_controller->shared())
        return;
    m_controller->refreshImportChoices();
}

} // namespace talvorn
