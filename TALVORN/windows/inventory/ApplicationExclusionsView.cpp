/*
 * Shows the excluded set as rows and the running applications as a menu, both drawn anew by
 * rebuild() from m_excluded, m_applications and m_error. An edit never touches m_excluded:
 * include(), exclude() and importChosen() copy it, change the copy and pass that to m_update. The
 * rows change once setExcluded() brings a set back, so a host that refuses an edit leaves the view
 * as it was. The running applications are a sorted snapshot that refreshApplications() takes,
 * first in the constructor and then on each press of the refresh button.
 */
#include "TALVORN/windows/inventory/ApplicationExclusionsView.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitLayouts.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "platform/apps/DesktopEntry.h"
#include "platform/files/SmallFileReading.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

// 262,144 bytes, the limit importChosen() passes to readSmallFile. When that read yields nothing,
// the user sees the same error as for a file of another type.
constexpr qsizetype largestDesktopEntry = 256 * 1024;

// The dialog returns an empty path on cancel. It becomes nullopt here, so chooseApplication()
// skips the import and an error already on show stays.
std::optional<QString> chooseWithDialog() {
    const QString path = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Choose Application"),
                                                      QStringLiteral("/usr/share/applications"),
                                                      QStringLiteral("Applications (*.desktop)"));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// The file manager's order of names: case ignored, runs of digits compared by their value. Qt's
// collator keeps numeric mode only where it is built with ICU, so the runs are compared here.
int compareNames(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    // Each turn compares one run of digits or one run of text from both names. "App 2" and "App
    // 10" tie on "app ", then 2 against 10 decides.
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            QStringView digitsA = QStringView(a).sliced(i, endA - i);
            QStringView digitsB = QStringView(b).sliced(j, endB - j);
            // Leading zeros go, but one digit always stays, so "000" still compares as "0". "a07"
            // and "a7" therefore tie, and the stable sort keeps them in the order they came.
            while (digitsA.size() > 1 && digitsA.front() == u'0')
                digitsA = digitsA.sliced(1);
            while (digitsB.size() > 1 && digitsB.front() == u'0')
                digitsB = digitsB.sliced(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare digit by digit. No conversion to an integer takes place, so a run of any
            // length cannot overflow.
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size() ? -1 : 1;
            if (const int order = digitsA.compare(digitsB))
                return order;
            i = endA;
            j = endB;
            continue;
        }
        // At most one side stands at a digit here, and its text run is then empty. That puts
        // "7zip" before "Archive", and since the other side's run has at least one character, the
        // loop always moves on.
        qsizetype endA = i;
        qsizetype endB = j;
        while (endA < a.size() && !a[endA].isDigit())
            ++endA;
        while (endB < b.size() && !b[endB].isDigit())
            ++endB;
        const int order = QString::localeAwareCompare(a.sliced(i, endA - i).toCaseFolded(),
                                                      b.sliced(j, endB - j).toCaseFolded());
        if (order != 0)
            return order;
        i = endA;
        j = endB;
    }
    // Reached when one name is used up with no difference found; the one with text left sorts
    // later. For "App" and "App2" this gives 0 - 1 = -1.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

} // namespace

// An empty chooser is replaced by the file dialog, so chooseApplication() can call m_chooser
// without a check. m_update and m_running may stay empty and are tested at each use.
ApplicationExclusionsView::ApplicationExclusionsView(QSet<QString> excluded, Update update, Running running,
                                                     Chooser chooser, QWidget* parent)
    : QWidget(parent)
    , m_excluded(std::move(excluded))
    , m_update(std::move(update))
    , m_running(std::move(running))
    , m_chooser(chooser ? std::move(chooser) : Chooser(&chooseWithDialog))
    , m_rows(new QVBoxLayout)
    , m_menu(new QMenu(this))
    , m_errorText(new KitText(QString(), KitFont::make(13, QFont::Normal), KitSystemColors::orange())) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 10, 0, 10);
    stack->setSpacing(8);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    stack->addLayout(m_rows);

    auto* excludeButton = new QPushButton(QStringLiteral("Exclude Running Application"));
    // The menu is filled by rebuild(), not when it opens, so it lists the applications known at
    // the last refresh.
    excludeButton->setMenu(m_menu);
    stack->addWidget(excludeButton, 0, Qt::AlignLeft);
    auto* choose = new KitBorderedButton(QStringLiteral("Choose Application…"));
    connect(choose, &QAbstractButton::clicked, this, &ApplicationExclusionsView::chooseApplication);
    stack->addWidget(choose, 0, Qt::AlignLeft);
    stack->addWidget(m_errorText);
    auto* refresh =
        new KitBorderedButton(QStringLiteral("Refresh Applications"), KitBorderedButton::Size::small);
    connect(refresh, &QAbstractButton::clicked, this, &ApplicationExclusionsView::refreshApplications);
    stack->addWidget(refresh, 0, Qt::AlignLeft);

    // Has to come last: it ends in rebuild(), which uses the row layout, the menu and the error
    // text.
    refreshApplications();
}

// Does not call m_update, so a host may call it from within its own update callback without
// starting a loop. The error and the list of running applications stay as they are.
void ApplicationExclusionsView::setExcluded(QSet<QString> excluded) {
    m_excluded = std::move(excluded);
    rebuild();
}

void ApplicationExclusionsView::refreshApplications() {
    QList<SwitcherApplication> applications = m_running ? m_running() : QList<SwitcherApplication>();
    std::stable_sort(applications.begin(), applications.end(),
                     [](const SwitcherApplication& a, const SwitcherApplication& b) {
                         return compareNames(a.name, b.name) < 0;
                     });
    m_applications = applications;
    rebuild();
}

QString ApplicationExclusionsView::displayName(const QString& identifier) const {
    for (const SwitcherApplication& application : m_applications) {
        if (application.bundleID == identifier)
            return application.name;
    }
    return identifier;
}

// Repeated identifiers are kept: two processes sharing one bundleID give two menu entries, and
// both disappear once that identifier is in m_excluded.
QList<SwitcherApplication> ApplicationExclusionsView::eligible() const {
    QList<SwitcherApplication> list;
    for (const SwitcherApplication& application : m_applications) {
        if (!application.bundleID.isEmpty() && !m_excluded.contains(application.bundleID))
            list.append(application);
    }
    return list;
}

QStringList ApplicationExclusionsView::rowIdentifiers() const {
    // A QSet has no dependable iteration order, so without the sort rows could change places
    // between rebuilds. The comparison goes by code unit, which puts "Zed" before "apple".
    QStringList identifiers(m_excluded.cbegin(), m_excluded.cend());
    // Ordinary string order of the normalised text, not the names shown.
    std::sort(identifiers.begin(), identifiers.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C) < b.normalized(QString::NormalizationForm_C);
    });
    return identifiers;
}

void ApplicationExclusionsView::include(const QString& identifier) {
    QSet<QString> next = m_excluded;
    next.remove(identifier);
    if (m_update)
        m_update(next);
}

void ApplicationExclusionsView::exclude(const SwitcherApplication& application) {
    QSet<QString> next = m_excluded;
    next.insert(application.bundleID);
    if (m_update)
        m_update(next);
}

void ApplicationExclusionsView::chooseApplication() {
    if (const auto path = m_chooser())
        importChosen(*path);
}

void ApplicationExclusionsView::importChosen(const QString& path) {
    const QFileInfo file(path);
    std::optional<platform::DesktopEntry> entry;
    if (file.suffix() == QLatin1String("desktop")) {
        // completeBaseName() cuts just the last suffix, so "org.example.App.desktop" gives
        // "org.example.App" and a dotted name stays whole.
        if (const auto content = platform::readSmallFile(path, largestDesktopEntry))
            entry = platform::DesktopEntry::parse(file.completeBaseName(), *content);
    }
    // A wrong suffix, a failed read, a failed parse and an empty id all end here, and m_update is
    // not called.
    if (!entry || entry->id.isEmpty()) {
        m_error = QStringLiteral("This application has no bundle identifier.");
        rebuild();
        return;
    }
    QSet<QString> next = m_excluded;
    next.insert(entry->id);
    if (m_update)
        m_update(next);
    // A successful import is the one place that clears the error. The host may already have called
    // setExcluded() inside m_update, while the old error was still set, so the rebuild below is
    // needed to hide it.
    m_error.reset();
    rebuild();
}

void ApplicationExclusionsView::rebuild() {
    emptyLayout(m_rows);
    for (const QString& identifier : rowIdentifiers()) {
        auto* row = new QWidget;
        row->setObjectName(identifier);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name =
            new KitText(displayName(identifier), KitFont::make(13, QFont::Normal), KitSystemColors::label());
        name->setMaxLines(1);
        line->addWidget(name, 1);
        auto* includeButton = new KitBorderedButton(QStringLiteral("Include"));
        // The identifier is captured by value, because the list that the loop walks is gone by the
        // time of a click.
        connect(includeButton, &QAbstractButton::clicked, this, [this, identifier] { include(identifier); });
        line->addWidget(includeButton);
        m_rows->addWidget(row);
    }
    m_menu->clear();
    for (const SwitcherApplication& application : eligible()) {
        QAction* action = m_menu->addAction(application.name);
        action->setData(application.processID);
        // The action holds its own copy of the application, so it does not depend on
        // m_applications, which a refresh replaces.
        connect(action, &QAction::triggered, this, [this, application] { exclude(application); });
    }
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());
}

} // namespace talvorn
