#include "TALVORN/apps/inventory/AppInventoryView.h"

#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/inventory/AppListRow.h"
#include "TALVORN/apps/inventory/InventoryCSV.h"
#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/kit/KitSearchField.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Palette.h"

#include <QAction>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

QString folded(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            plain.append(c);
    return plain.toCaseFolded();
}

AdaptiveColor findTint() {
    return AdaptiveColor{QColor(0x2F7FEA), QColor(0x2F7FEA), QColor(0x1F68CC), QColor(0x1F68CC)};
}

QLabel* secondaryLine(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

bool AppInventoryView::containsFolded(const QString& text, const QString& query) {
    return folded(text).contains(folded(query));
}

QString AppInventoryView::relativeTime(const QDateTime& time, const QDateTime& now) {
    const qint64 seconds = time.secsTo(now);
    auto unit = [](qint64 n, const char* one, const char* many) {
        return n == 1 ? QStringLiteral("1 %1 ago").arg(QLatin1String(one))
                      : QStringLiteral("%1 %2 ago").arg(n).arg(QLatin1String(many));
    };
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return unit(seconds / 60, "minute", "minutes");
    if (seconds < 86400)
        return unit(seconds / 3600, "hour", "hours");
    const qint64 days = time.toLocalTime().date().daysTo(now.toLocalTime().date());
    if (days <= 1)
        return QStringLiteral("yesterday");
    if (days < 7)
        return unit(days, "day", "days");
    if (days < 31)
        return unit(days / 7, "week", "weeks");
    if (days < 365)
        return unit(days / 30, "month", "months");
    return unit(days / 365, "year", "years");
}

AppInventoryView::AppInventoryView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_controller(dependencies.controller), m_choose(std::move(dependencies.chooseSavePath)) {
    if (!m_choose)
        m_choose = [](QWidget* parent, const QString& suggested) -> std::optional<QString> {
            const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export List as CSV"), suggested,
                                                              QStringLiteral("CSV (*.csv)"));
            if (path.isEmpty())
                return std::nullopt;
            return path;
        };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_off = new V2Empty(QStringLiteral("app.badge"),
                        QStringLiteral("Installed Apps is off. Turn it on to list the apps on this computer."));
    outer->addWidget(m_off);

    m_on = new QWidget;
    auto* page = new QVBoxLayout(m_on);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(16);
    m_message = secondaryLine({}, V3Palette::detail());
    page->addWidget(m_message);

    m_waitRow = new QWidget;
    auto* wait = new QHBoxLayout(m_waitRow);
    wait->setContentsMargins(0, 0, 0, 0);
    wait->setSpacing(8);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setFixedSize(60, 8);
    spinner->setTextVisible(false);
    wait->addWidget(spinner);
    wait->addWidget(secondaryLine(QStringLiteral("Waiting for the desktop to open it\u2026"), V3Palette::detail()));
    auto* stop = new QPushButton(QStringLiteral("Stop Waiting"));
    connect(stop, &QPushButton::clicked, this, [this] { m_controller.stopWaiting(); });
    wait->addWidget(stop);
    wait->addStretch(1);
    page->addWidget(m_waitRow);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(12);
    m_count = new QLabel;
    m_count->setFont(V3Palette::emphasis());
    toolbar->addWidget(m_count);
    toolbar->addStretch(1);
    m_search = new KitSearchField(QStringLiteral("Find an app"), QStringLiteral("Find an app"));
    m_search->setFixedWidth(220);
    connect(m_search, &KitSearchField::textEdited, this, [this](const QString& text) { setQuery(text); });
    toolbar->addWidget(m_search);
    m_menuButton = new QToolButton;
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setIcon(QIcon(KitSymbols::pixmap(QStringLiteral("ellipsis.circle"), 18, QColor(0x6E6E73), 2)));
    m_menuButton->setToolTip(QStringLiteral("Find apps again, export or copy the list"));
    m_menuButton->setAccessibleName(m_menuButton->toolTip());
    m_menu = new QMenu(m_menuButton);
    m_menuButton->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, [this] { rebuild(); });
    toolbar->addWidget(m_menuButton);
    page->addLayout(toolbar);

    m_listHost = new QVBoxLayout;
    m_listHost->setContentsMargins(0, 0, 0, 0);
    page->addLayout(m_listHost);
    m_summaryHost = new QVBoxLayout;
    m_summaryHost->setContentsMargins(0, 0, 0, 0);
    page->addLayout(m_summaryHost);
    outer->addWidget(m_on);

    // Ctrl+F moves to the search field from anywhere on the page.
    auto* find = new QShortcut(QKeySequence::Find, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason); });

    m_lastControllerMessage = m_controller.message();
    connect(&m_controller, &AppInventoryController::changed, this, [this] {
        // The newest message wins: a new one from the controller replaces the export's.
        if (m_controller.message() != m_lastControllerMessage) {
            m_lastControllerMessage = m_controller.message();
            m_exportMessage.reset();
        }
        rebuild();
        rebuildList();
    });
    rebuild();
    rebuildList();
}

QList<InstalledApplication> AppInventoryView::apps() const {
    if (!m_controller.snapshot())
        return {};
    QList<InstalledApplication> sorted = m_controller.snapshot()->apps;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const InstalledApplication& a, const InstalledApplication& b) {
        return compareApplicationNames(a.name, b.name) < 0;
    });
    return sorted;
}

QList<InstalledApplication> AppInventoryView::matching(const QList<InstalledApplication>& apps) const {
    if (m_query.isEmpty())
        return apps;
    QList<InstalledApplication> found;
    for (const InstalledApplication& app : apps)
        if (containsFolded(app.name + QLatin1Char(' ') + app.bundleID + QLatin1Char(' ') + app.sourceHint, m_query))
            found << app;
    return found;
}

void AppInventoryView::setQuery(const QString& query) {
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    rebuildList();
}

QString AppInventoryView::messageLine() const {
    const std::optional<QString> text = m_exportMessage ? m_exportMessage : m_controller.message();
    if (!text || text->startsWith(QLatin1String("Found ")))
        return {};
    return *text;
}

void AppInventoryView::rebuild() {
    const bool on = m_controller.isEnabled();
    m_off->setVisible(!on);
    m_on->setVisible(on);
    const QString line = messageLine();
    m_message->setText(line);
    m_message->setVisible(!line.isEmpty());
    m_waitRow->setVisible(m_controller.openingApplicationID().has_value());
    const QList<InstalledApplication> all = apps();
    m_count->setText(QStringLiteral("All Apps (%1)").arg(all.size()));

    m_menu->clear();
    if (m_controller.isScanning()) {
        m_menu->addAction(QStringLiteral("Stop Finding Apps"), this, [this] { m_controller.cancelScan(); });
    } else {
        QAction* again = m_menu->addAction(QStringLiteral("Find Apps Again"), this, [this] { m_controller.refresh(); });
        again->setEnabled(!m_controller.openingApplicationID());
    }
    QAction* exportAction = m_menu->addAction(QStringLiteral("Export List as CSV\u2026"), this, [this] { exportCSV(); });
    exportAction->setEnabled(!all.isEmpty());
    QAction* copyAction = m_menu->addAction(QStringLiteral("Copy All Details"), this, [this] { copyAllDetails(); });
    copyAction->setEnabled(!all.isEmpty());
}

void AppInventoryView::rebuildList() {
    if (m_list) {
        m_listHost->removeWidget(m_list);
        delete m_list;
        m_list = nullptr;
    }
    if (m_summary) {
        m_summaryHost->removeWidget(m_summary);
        delete m_summary;
        m_summary = nullptr;
    }
    if (!m_controller.isEnabled())
        return;
    const std::optional<AppInventorySnapshot>& snapshot = m_controller.snapshot();
    if (!snapshot) {
        if (m_controller.isScanning()) {
            m_list = new V2Empty(QStringLiteral("app.badge"), QStringLiteral("Finding your apps\u2026"));
        } else {
            auto* find = new V2Button(QStringLiteral("Find Apps"), std::nullopt, V2Button::Role::primary, findTint());
            connect(find, &QAbstractButton::clicked, this, [this] { m_controller.refresh(); });
            m_list = new V2Empty(QStringLiteral("app.badge"),
                                 QStringLiteral("See what's installed: names, versions and where each one updates from."),
                                 find);
        }
        m_listHost->addWidget(m_list);
        return;
    }
    const QList<InstalledApplication> shown = matching(apps());
    if (shown.isEmpty()) {
        m_list = new V2Empty(QStringLiteral("magnifyingglass"),
                             QStringLiteral("No app matches \u201C") + m_query + QStringLiteral("\u201D."));
    } else {
        m_list = new QWidget;
        auto* rows = new QVBoxLayout(m_list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        for (const InstalledApplication& app : shown)
            rows->addWidget(new AppListRow(app, m_controller));
    }
    m_listHost->addWidget(m_list);

    m_summary = new QWidget;
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(4);
    summary->addWidget(secondaryLine(QStringLiteral("Found ") +
                                         relativeTime(snapshot->capturedAt, QDateTime::currentDateTimeUtc()) +
                                         QStringLiteral(" in your application folders, Flatpak, Snap and ~/Applications."),
                                     V3Palette::caption()));
    if (!snapshot->issues.isEmpty()) {
        const qsizetype n = snapshot->issues.size();
        auto* issues = new QPushButton(n == 1 ? QStringLiteral("1 app couldn't be read")
                                              : QStringLiteral("%1 apps couldn't be read").arg(n));
        issues->setFlat(true);
        issues->setCursor(Qt::PointingHandCursor);
        issues->setFont(V3Palette::caption());
        issues->setObjectName(QStringLiteral("issuesButton"));
        connect(issues, &QPushButton::clicked, this, [this, issues] { showIssues(issues); });
        summary->addWidget(issues, 0, Qt::AlignLeft);
    }
    m_summaryHost->addWidget(m_summary);
}

void AppInventoryView::showIssues(QWidget* anchor) {
    if (!m_controller.snapshot())
        return;
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("issuesPopover"));
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setFixedWidth(360 + 32);
    auto* lines = new QVBoxLayout(popup);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(6);
    for (const QString& issue : m_controller.snapshot()->issues) {
        QLabel* label = secondaryLine(issue, V3Palette::caption());
        label->setForegroundRole(QPalette::WindowText);
        lines->addWidget(label);
    }
    popup->adjustSize();
    popup->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    popup->show();
}

void AppInventoryView::exportCSV() {
    const std::optional<AppInventorySnapshot>& snapshot = m_controller.snapshot();
    if (!snapshot)
        return;
    const QList<InstalledApplication> list = matching(apps());
    const std::optional<QString> path = m_choose(this, QString::fromLatin1(InventoryCSV::fileName));
    if (!path || path->isEmpty())
        return;
    QSaveFile file(*path);
    const QByteArray bytes = InventoryCSV::text(list, snapshot->capturedAt).toUtf8();
    QString error;
    if (!file.open(QIODevice::WriteOnly))
        error = file.errorString();
    else if (file.write(bytes) != bytes.size())
        error = file.errorString();
    else if (!file.commit())
        error = file.errorString();
    if (error.isEmpty())
        m_exportMessage = list.size() == 1 ? QStringLiteral("Exported 1 application.")
                                           : QStringLiteral("Exported %1 applications.").arg(list.size());
    else
        m_exportMessage = QStringLiteral("Export failed. ") + error + QStringLiteral(". Choose another file and try again.");
    rebuild();
}

void AppInventoryView::copyAllDetails() {
    m_controller.copyDetails(matching(apps()));
}

} // namespace talvorn
