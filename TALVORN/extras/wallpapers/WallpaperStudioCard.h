#pragma once

#include "TALVORN/extras/wallpapers/StudioRecipe.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;

namespace talvorn {

namespace platform {
class Defaults;
}

class DSChip;
class KitBorderedButton;
class KitText;
class WallpaperController;

// The card that makes new desktop pictures: a look, a palette (or three colours of the user's own) and,
// for the words look, a line; a live preview in the main display's proportions; "Another One" for a
// new picture of the same kind; and "Save Only" or "Set as Wallpaper", which render the picture anew
// at the displays' size, save it into Pictures › TALVORN Wallpapers and add that folder to the user's
// own. The look, palette and colours are kept in the settings; the seed and line are the card's own.
// Renders and saves run off the main thread; everything else here is on it.
class WallpaperStudioCard final : public QWidget {
    Q_OBJECT
public:
    static inline const QString styleKey = QStringLiteral("talvorn.wallpapers.studio.style");
    static inline const QString paletteKey = QStringLiteral("talvorn.wallpapers.studio.palette");
    static inline const QString customKey = QStringLiteral("talvorn.wallpapers.studio.custom");
    static inline const QString defaultCustom = QStringLiteral("#0B1F3A,#E0142E,#FFFFFF");
    static inline const QString customName = QStringLiteral("Your Colours");
    static inline const QString failedNote = QStringLiteral(
        "The picture couldn't be saved in Pictures › TALVORN Wallpapers. Check there's free space and try again.");
    static constexpr int previewWidth = 720;
    static constexpr int lineLimit = 80;
    static constexpr int previewDelayMs = 60;

    // The twelve built-in lines, in order.
    static const QStringList& lines();

    struct Dependencies {
        WallpaperController& wallpapers;
        platform::Defaults& defaults;
        // Called after each saved picture with its path.
        std::function<void(const QString& path)> madeOne = {};
        // Where pictures are saved. Empty: Pictures › TALVORN Wallpapers.
        QString folder = {};
        // The size of saved pictures. Null: the widest display's.
        std::function<QSize()> outputSize = {};
        // The main display's size, for the preview's proportions; none without one. Null: the primary
        // screen's.
        std::function<std::optional<QSizeF>()> mainDisplay = {};
        // A 64-bit number from the system's random source. Null: QRandomGenerator::system().
        std::function<quint64()> random = {};
    };

    explicit WallpaperStudioCard(Dependencies dependencies, QWidget* parent = nullptr);
    ~WallpaperStudioCard() override;

    // The user's three colours: the stored list when it reads as exactly three, else the defaults.
    static QList<StudioColor> customColors(const QString& stored);

    StudioStyle style() const;
    QString paletteID() const;
    QList<StudioColor> customColors() const;
    StudioPalette currentPalette() const;
    StudioRecipe currentRecipe() const;
    quint64 seed() const { return m_seed; }
    const QString& text() const { return m_text; }
    const QImage& preview() const { return m_preview; }
    bool isWorking() const { return m_working; }
    const std::optional<QString>& note() const { return m_note; }
    // The preview's width over its height.
    double previewRatio() const;
    QSize previewSize() const;

    // What the chips, wells, field and buttons do.
    void chooseStyle(StudioStyle style);
    void choosePalette(const QString& id);
    void setCustomColor(int position, const QColor& color);
    void setText(const QString& text);
    void anotherLine();
    void anotherOne();
    void make(bool setAsWallpaper);

    QList<DSChip*> styleChips() const { return m_styleChips; }
    QList<QAbstractButton*> paletteChips() const { return m_paletteChips; }
    QWidget* customRow() const { return m_customRow; }
    QWidget* wordsColumn() const { return m_wordsColumn; }
    QLineEdit* lineField() const { return m_lineField; }
    QAbstractButton* anotherOneButton() const { return m_anotherOne; }
    QAbstractButton* saveOnlyButton() const;
    QAbstractButton* setButton() const;
    QWidget* previewView() const { return m_previewView; }

signals:
    void previewChanged();
    void workingChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void recipeChanged();
    void startPreview();
    void refreshControls();
    quint64 drawSeed();
    QString studioFolder() const;

    Dependencies m_dependencies;
    quint64 m_seed = 1;
    QString m_text;
    QImage m_preview;
    bool m_working = false;
    std::optional<QString> m_note;
    // The recipe of the preview asked for last; a change makes a new one.
    std::optional<StudioRecipe> m_previewed;
    // Renewed by every preview asked for and by leaving the screen: a render that ends after it was
    // overtaken is dropped.
    quint64 m_previewGeneration = 0;
    QTimer* m_delay = nullptr;

    QWidget* m_previewView = nullptr;
    QAbstractButton* m_anotherOne = nullptr;
    QList<DSChip*> m_styleChips;
    KitText* m_styleSummary = nullptr;
    QList<QAbstractButton*> m_paletteChips;
    QWidget* m_customRow = nullptr;
    QList<QAbstractButton*> m_wells;
    QWidget* m_wordsColumn = nullptr;
    QLineEdit* m_lineField = nullptr;
    QProgressBar* m_busy = nullptr;
    KitBorderedButton* m_saveOnly = nullptr;
    KitBorderedButton* m_set = nullptr;
    QLabel* m_noteLabel = nullptr;
};

} // namespace talvorn
