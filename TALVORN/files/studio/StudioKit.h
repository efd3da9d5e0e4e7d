#pragma once

#include <memory>

#include "TALVORN/kit/AdaptiveColor.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractButton;
class QFileDialog;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QWidget;

namespace talvorn {

class V2Button;

// The studio pages' accent: one value for the light and one for the dark appearance.
const AdaptiveColor& studioAccentColor();

// The "Turn On" of a studio page whose tool is off; it runs `turnOn` when there is one.
V2Button* studioTurnOnButton(std::function<void()> turnOn);

// A studio page's classic face: "‹ Back to the simple view", which runs `back`, over the `classic` page,
// which takes `stretch` of the height, the two `spacing` apart (the style's when below zero). `link`,
// when given, receives the back link.
QWidget* studioClassicFace(QWidget* classic, int spacing, int stretch, const std::function<void()>& back,
                           QAbstractButton** link = nullptr);

// The strip of tiles in a studio page's drop area: `height` tall, scrolled sideways by `sideways`, never
// up and down; `row` is where the tiles go, 8 apart from the left. A `transparent` strip lies on the
// drop area's own fill.
QScrollArea* studioTileStrip(int height, Qt::ScrollBarPolicy sideways, bool transparent, QHBoxLayout*& row);

// "base", then " index" when the index is not 1, then ".extension" when there is one:
// ("Archive", 1, "zip") gives "Archive.zip", ("Archive", 2, "zip") gives "Archive 2.zip".
QString numberedFileName(const QString& base, int index, const std::optional<QString>& extension);

// A file size as the file manager shows it, in decimal units: "12 bytes", "340 KB", "1.2 MB", "3.4 GB".
QString decimalFileSize(qint64 bytes);

// How much smaller or larger the output is than the input, rounded: "88 % smaller", "0 % larger"; none
// when either count is below 1.
std::optional<QString> formatSizeChange(qint64 input, qint64 output);

// Asks for existing files matching `filter` with the button "Add"; empty when the user cancels.
QStringList chooseFilesToAdd(QWidget* parent, const QString& filter);

// Asks for one folder with the button "Save Here"; none when the user cancels.
std::optional<QString> chooseOutputFolder(QWidget* parent);

// Asks for files and folders together with the button `prompt`; empty when the user cancels. The
// desktop's own dialogs choose either files or folders, so this is our own panel that takes both.
QStringList chooseFilesAndFolders(QWidget* parent, const QString& prompt);

// The panel `chooseFilesAndFolders` runs, for callers that show it themselves; after it is accepted,
// `filesAndFoldersChosen` answers what it took: a path typed into its name field when that names an
// existing item (absolute, "~/…" or within the shown folder), else the selected rows.
std::unique_ptr<QFileDialog> makeFilesAndFoldersPanel(QWidget* parent, const QString& prompt);
QStringList filesAndFoldersChosen(const QFileDialog& panel);

// Shows `text` in `field` only when it differs, and without telling the field's listeners: the caret
// of a field being typed in stays where it is, and the view does not hear its own update as an edit.
void showFieldText(QLineEdit* field, const QString& text);

// A tool's Clear: empties `controller` unless a job runs, then calls its `onStateChanged`, which a
// reset leaves to its caller. False while busy.
template <typename Controller>
bool resetUnlessBusy(Controller& controller)
{
    if (controller.isBusy())
        return false;
    controller.reset();
    if (controller.onStateChanged)
        controller.onStateChanged();
    return true;
}

} // namespace talvorn
