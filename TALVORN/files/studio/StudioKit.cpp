/*
 * Supplies parts for the studio pages: the accent colour, small widget builders, file name and
 * size texts, and dialogs that ask for paths. The files-and-folders dialog works in steps: one
 * function makes it, its `accept` override works out what was taken and stores it, and another
 * function reads that back once the dialog was accepted. The widget builders return objects
 * without a parent, so the caller has to place them in a layout or give them one.
 */
#include "TALVORN/files/studio/StudioKit.h"

#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/FolderPanel.h"
#include "TALVORN/kit/KitLinkButton.h"
#include "TALVORN/kit/V2Button.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTreeView>

#include <cmath>

namespace talvorn {

const AdaptiveColor& studioAccentColor()
{
    static const AdaptiveColor accent{QColor(0x2F, 0x6F, 0xDE), QColor(0x5E, 0x9B, 0xFF), QColor(0x1F, 0x55, 0xB8),
                                      QColor(0x8B, 0xB8, 0xFF)};
    return accent;
}

V2Button* studioTurnOnButton(std::function<void()> turnOn)
{
    auto* button = new V2Button(QStringLiteral("Turn On"), std::nullopt, V2Button::Role::primary, studioAccentColor());
    QObject::connect(button, &QAbstractButton::clicked, button, [turnOn = std::move(turnOn)] {
        if (turnOn)
            turnOn();
    });
    return button;
}

QWidget* studioClassicFace(QWidget* classic, int spacing, int stretch, const std::function<void()>& back,
                           QAbstractButton** link)
{
    auto* face = new QWidget;
    auto* column = flushColumn(face, spacing);
    auto* backLink = new KitLinkButton(QStringLiteral("‹ Back to the simple view"));
    // `back` is copied into the connection, so the caller's function object may go away. It must
    // not be empty, because nothing checks it before the call.
    QObject::connect(backLink, &QAbstractButton::clicked, face, back);
    column->addWidget(backLink, 0, Qt::AlignLeft);
    column->addWidget(classic, stretch);
    if (link)
        *link = backLink;
    return face;
}

QScrollArea* studioTileStrip(int height, Qt::ScrollBarPolicy sideways, bool transparent, QHBoxLayout*& row)
{
    auto* strip = new QScrollArea;
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(sideways);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->setFixedHeight(height);
    if (transparent)
        strip->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* tiles = new QWidget;
    row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    strip->setWidget(tiles);
    return strip;
}

QString numberedFileName(const QString& base, int index, const std::optional<QString>& extension)
{
    QString name = base;
    if (index != 1)
        name += QLatin1Char(' ') + QString::number(index);
    if (extension)
        name += QLatin1Char('.') + *extension;
    return name;
}

QString decimalFileSize(qint64 bytes)
{
    if (bytes < 1000)
        return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    // Kilobytes whole; larger units with one decimal place, always in the C locale's digits.
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // The limits are where rounding would print 1000 of a unit. 999,499 bytes gives "999 KB",
    // while 999,500 moves on to 0.9995 and prints "1.0 MB". From megabytes on, the one decimal
    // place puts the limit at 999.95. TB is the last unit, so larger values stay in it.
    while (value >= (unit == 0 ? 999.5 : 999.95) && unit < 3) {
        value /= 1000.0;
        ++unit;
    }
    const QString number = unit == 0 ? QString::number(qRound64(value)) : QString::number(value, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

std::optional<QString> formatSizeChange(qint64 input, qint64 output)
{
    if (input < 1 || output < 1)
        return std::nullopt;
    // From 1000 to 120 bytes the change is -88, giving "88 % smaller"; from 1000 to 1500 it is 50,
    // giving "50 % larger". The wording follows the sign before rounding, so 1000 to 999 reads "0
    // % smaller".
    const double change = (double(output) / double(input) - 1.0) * 100.0;
    // Halves away from zero, as std::round does.
    if (change < 0)
        return QString::number(qint64(std::round(-change))) + QStringLiteral(" % smaller");
    return QString::number(qint64(std::round(change))) + QStringLiteral(" % larger");
}

QStringList chooseFilesToAdd(QWidget* parent, const QString& filter)
{
    QFileDialog panel(parent, QString(), QString(), filter);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
    if (panel.exec() != QDialog::Accepted)
        return {};
    return panel.selectedFiles();
}

std::optional<QString> chooseOutputFolder(QWidget* parent)
{
    return FolderPanel{QString(), QStringLiteral("Save Here")}.choose(parent);
}

namespace {

// Qt's own (non-native) dialog in folder mode shows files and folders; its views are opened to several
// items, and confirming takes what is selected, files and folders alike, where the folder mode alone
// would take folders only.
class FilesAndFoldersPanel final : public QFileDialog {
public:
    explicit FilesAndFoldersPanel(QWidget* parent)
        : QFileDialog(parent)
    {
        // The dialog must be Qt's own before its views can be found among its children. The mode
        // comes before the selection setting because `setFileMode` sets the selection mode itself.
        setOption(QFileDialog::DontUseNativeDialog, true);
        setFileMode(QFileDialog::Directory);
        const auto views = findChildren<QAbstractItemView*>();
        for (QAbstractItemView* view : views)
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }

    QStringList chosen;

    // Settles `chosen` in three steps: an existing path typed in the name field, then the selected
    // rows, then Qt's own rules. The first two close through `QDialog::accept`, because
    // `QFileDialog::accept` in folder mode would turn files down.
    void accept() override
    {
        chosen.clear();
        // A path typed into the name field is what the user asked for, whatever is selected.
        if (const QLineEdit* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); field && field->isVisible()) {
            QString typed = field->text().trimmed();
            // Only a bare tilde or a leading "~/" stands for the home folder: "~/a" becomes the
            // home path plus "/a", while "~a" is looked up in the shown folder.
            if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
                typed = QDir::homePath() + typed.mid(1);
            if (!typed.isEmpty()) {
                const QFileInfo item(QDir::isAbsolutePath(typed) ? typed : directory().absoluteFilePath(typed));
                // Text that names nothing existing falls through to the selected rows.
                if (item.exists()) {
                    chosen = {QDir::cleanPath(item.absoluteFilePath())};
                    QDialog::accept();
                    return;
                }
            }
        }
        const auto views = findChildren<QAbstractItemView*>();
        for (QAbstractItemView* view : views) {
            if (!view->isVisible() || !view->selectionModel())
                continue;
            const QModelIndexList rows = view->selectionModel()->selectedRows();
            for (const QModelIndex& row : rows) {
                const QString path = directory().absoluteFilePath(row.data().toString());
                if (!chosen.contains(path))
                    chosen.append(path);
            }
        }
        if (chosen.isEmpty()) {
            // Qt's version may leave the panel open, so what is stored here counts only when the
            // result is Accepted; `filesAndFoldersChosen` checks that.
            QFileDialog::accept();
            chosen = selectedFiles();
            return;
        }
        QDialog::accept();
    }
};

} // namespace

std::unique_ptr<QFileDialog> makeFilesAndFoldersPanel(QWidget* parent, const QString& prompt)
{
    auto panel = std::make_unique<FilesAndFoldersPanel>(parent);
    panel->setWindowTitle(QStringLiteral("Choose Files and Folders"));
    panel->setLabelText(QFileDialog::Accept, prompt);
    panel->setDirectory(QDir::homePath());
    return panel;
}

QStringList filesAndFoldersChosen(const QFileDialog& panel)
{
    // A dialog of another type gives an empty list, as does ours when it was not accepted.
    const auto* ours = dynamic_cast<const FilesAndFoldersPanel*>(&panel);
    return ours && panel.result() == QDialog::Accepted ? ours->chosen : QStringList();
}

QStringList chooseFilesAndFolders(QWidget* parent, const QString& prompt)
{
    const auto panel = makeFilesAndFoldersPanel(parent, prompt);
    if (panel->exec() != QDialog::Accepted)
        return {};
    return filesAndFoldersChosen(*panel);
}

void showFieldText(QLineEdit* field, const QString& text)
{
    if (field->text() == text)
        return;
    // The blocker drops the `textChanged` that `setText` would emit, and lifts itself when the
    // function returns.
    const QSignalBlocker quiet(field);
    field->setText(text);
}

} // namespace talvorn
