/*
 * Shows the controller's scan results and sends the user's choices back to it. Clicks and ticks
 * call the controller, its changed() signal leads to rebuild(), and rebuild() draws everything
 * anew from the controller's state. The section keeps no copy of the results or the selection,
 * only pointers to its widgets. Moving to the Trash takes one more step, the confirmation box of
 * askToTrash().
 */
#include "TALVORN/apps/leftovers/LeftoversSection.h"

#include "TALVORN/apps/leftovers/AppsExtrasController.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V3Palette.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvorn {

namespace {

// The C locale keeps the decimal point whatever the user's region, and SI units count in
// thousands: 1500000 gives "1.5 MB".
QString byteText(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// Names each kind once, in the order of the group's items, so two cache folders still read
// "Cache".
QString kinds(const LeftoverGroup& group) {
    QStringList names;
    for (const LeftoverItem& item : group.items)
        if (!names.contains(item.kind))
            names << item.kind;
    return names.join(QStringLiteral(", "));
}

} // namespace

// Builds the parts that stay for the section's lifetime; only the list below them is replaced
// later. The controller is held by reference and has to outlive the section.
LeftoversSection::LeftoversSection(AppsExtrasController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Leftovers"));
    title->setFont(KitFont::make(13, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    m_find = new QPushButton(QStringLiteral("Find Leftovers"));
    connect(m_find, &QPushButton::clicked, this, [this] { m_controller.scanLeftovers(); });
    header->addWidget(m_find);
    m_trash = new QPushButton(QStringLiteral("Move to Trash\u2026"));
    connect(m_trash, &QPushButton::clicked, this, [this] { askToTrash(); });
    header->addWidget(m_trash);
    column->addLayout(header);
    m_watch = new QCheckBox(QStringLiteral("Tell me when an app is removed"));
    // Set before the connection below, so that showing the stored choice isn't reported back as a
    // new one.
    m_watch->setChecked(m_controller.watchesRemovals());
    connect(m_watch, &QCheckBox::toggled, this, [this](bool on) { m_controller.setWatchesRemovals(on); });
    column->addWidget(m_watch);
    m_removed = new QLabel;
    m_removed->setFont(V3Palette::detail());
    m_removed->setWordWrap(true);
    column->addWidget(m_removed);
    m_message = new QLabel;
    m_message->setFont(V3Palette::detail());
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    m_listHost = new QVBoxLayout;
    column->addLayout(m_listHost);
    connect(&m_controller, &AppsExtrasController::changed, this, &LeftoversSection::rebuild);
    // changed() tells only of later changes, so the first state is drawn by hand. This has to come
    // last, as rebuild() uses the buttons, labels and layout made above.
    rebuild();
}

// May run at any time and any number of times, since it derives every text and state from the
// controller and keeps nothing from the previous drawing.
void LeftoversSection::rebuild() {
    m_find->setEnabled(!m_controller.isScanning());
    m_find->setText(m_controller.hasScanned() ? QStringLiteral("Find Again") : QStringLiteral("Find Leftovers"));
    // Off during a scan, when the list is about to change, and while nothing is ticked.
    m_trash->setEnabled(!m_controller.isScanning() && !m_controller.selected().isEmpty());
    QStringList removed;
    for (const AppsExtrasController::Removed& app : m_controller.removed())
        removed << app.name;
    m_removed->setText(QStringLiteral("Removed lately: ") + removed.join(QStringLiteral(", ")));
    m_removed->setVisible(!removed.isEmpty());
    m_message->setText(m_controller.message().value_or(QString()));
    m_message->setVisible(m_controller.message().has_value());
    if (m_list) {
        // Later, not now: the button whose click led here may be inside it.
        m_listHost->removeWidget(m_list);
        // Out of the layout, the old list is still a child of this widget and would go on being
        // painted until its deletion.
        m_list->hide();
        m_list->deleteLater();
        m_list = nullptr;
    }
    // Scanning is tested first, so a repeated search replaces the old results with the progress
    // text. hasScanned() then separates "not looked yet" from "looked and found nothing". Each
    // branch sets m_list, which the last line relies on.
    if (m_controller.isScanning()) {
        m_list = new V2Empty(QStringLiteral("trash.slash"), QStringLiteral("Looking for what removed apps left behind\u2026"));
    } else if (!m_controller.hasScanned()) {
        m_list = new V2Empty(QStringLiteral("trash.slash"),
                             QStringLiteral("Find settings, caches and data that apps you removed left in your home folder."));
    } else if (m_controller.leftovers().isEmpty()) {
        m_list = new V2Empty(QStringLiteral("checkmark.seal"), QStringLiteral("No leftovers of removed apps were found."));
    } else {
        m_list = new QWidget;
        auto* rows = new QVBoxLayout(m_list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        for (const LeftoverGroup& group : m_controller.leftovers()) {
            auto* row = new QWidget;
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(8, 4, 8, 4);
            auto* pick = new QCheckBox;
            pick->setAccessibleName(LeftoverFinder::displayName(group.bundleID));
            // Ticked before toggled() is connected; otherwise restoring a tick would call
            // setSelected() in the middle of the rebuild.
            pick->setChecked(m_controller.selected().contains(group.bundleID));
            // Copied for the lambda, which runs long after the loop's `group` is gone.
            const QString id = group.bundleID;
            connect(pick, &QCheckBox::toggled, this, [this, id](bool on) { m_controller.setSelected(id, on); });
            line->addWidget(pick);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto* name = new QLabel(LeftoverFinder::displayName(group.bundleID));
            name->setFont(KitFont::make(13.5, QFont::DemiBold));
            auto* detail = new QLabel(group.bundleID + QStringLiteral(" \u00B7 ") + kinds(group));
            detail->setFont(V3Palette::caption());
            detail->setForegroundRole(QPalette::PlaceholderText);
            texts->addWidget(name);
            texts->addWidget(detail);
            line->addLayout(texts, 1);
            // One measured item is enough to show a size. A container alone reads "Not measured"
            // rather than "0 bytes", while a 2 MB cache beside a container reads "2.0 MB", the
            // container left out.
            const bool measured = std::any_of(group.items.begin(), group.items.end(),
                                              [](const LeftoverItem& item) { return item.bytes.has_value(); });
            auto* bytes = new QLabel(measured ? byteText(group.totalBytes()) : QStringLiteral("Not measured"));
            bytes->setFont(V3Palette::detail());
            line->addWidget(bytes);
            rows->addWidget(row);
        }
    }
    // The new list has had no parent until now; the layout gives it one, and with it an owner.
    m_listHost->addWidget(m_list);
}

// Opens the confirmation and returns at once, without waiting for the answer. The result is null
// when no listed group is ticked; otherwise the box deletes itself once closed, so callers must
// neither delete nor keep it.
QMessageBox* LeftoversSection::askToTrash() {
    QStringList names;
    qint64 total = 0;
    int count = 0;
    for (const LeftoverGroup& group : m_controller.leftovers()) {
        // Goes through the listed groups rather than the selected ids, so a selected id that is no
        // longer listed adds nothing to the text.
        if (!m_controller.selected().contains(group.bundleID))
            continue;
        names << LeftoverFinder::displayName(group.bundleID) + QStringLiteral(" (") + group.bundleID + QStringLiteral(")");
        // Containers add to the count but not to the size, as they carry no measurement.
        total += group.totalBytes();
        count += static_cast<int>(group.items.size());
    }
    if (names.isEmpty())
        return nullptr;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Move leftovers to the Trash?"),
                                QStringLiteral("Move leftovers to the Trash?"), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("leftoversConfirmation"));
    // Reads, say, "3 items of 2 removed apps (1.5 MB) go to the Trash". The names are appended
    // after the last arg(), so nothing in them can be taken for a place marker.
    box->setInformativeText(QStringLiteral("%1 items of %2 (%3) go to the Trash, where you can restore them: ")
                                .arg(count)
                                .arg(names.size() == 1 ? QStringLiteral("1 removed app") : QStringLiteral("%1 removed apps").arg(names.size()))
                                .arg(byteText(total)) +
                            names.join(QStringLiteral(", ")) + QStringLiteral("."));
    QPushButton* move = box->addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
    // Cancel is the default: a destructive step is never one Return away.
    box->setDefaultButton(box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    // Only a click on the move button acts; any other way of closing the box changes nothing.
    // trashSelected() is given no list and goes by the controller's own selection, which the
    // window-modal box keeps the user from altering in this window meanwhile.
    connect(box, &QMessageBox::buttonClicked, this, [this, move](QAbstractButton* clicked) {
        if (clicked == move)
            m_controller.trashSelected();
    });
    // finished() follows every way of closing the box, so it is freed after Cancel and Escape too.
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    box->setWindowModality(Qt::WindowModal);
    box->show();
    return box;
}

} // namespace talvorn
