#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace talvorn {

class ClipboardPickerController;
struct ClipboardEntry;

// The picker panel's content: a search field, the matching records (kind mark or thumbnail, title,
// pin, source application and the first nine numbered), a preview of the selected one, and the key
// hints; when nothing matches, why instead of the list. It draws the picker controller's state and
// turns clicks into its calls; the keys go to the controller. Main thread.
class ClipboardPickerView final : public QWidget {
    Q_OBJECT

public:
    // Data of a row of the list, besides its title (the display role).
    enum Role {
        idRole = Qt::UserRole + 1,
        // The kind's symbol name, drawn until (or when no) thumbnail is there.
        symbolRole,
        // A loaded thumbnail (QImage) of an image record.
        thumbnailRole,
        // 1 to 9 for the first nine rows, else 0.
        numberRole,
        favoriteRole,
        // The source application's icon (QIcon), when one is known.
        applicationIconRole,
    };

    explicit ClipboardPickerView(ClipboardPickerController& picker, QWidget* parent = nullptr);

    // One line of a record: the text with line feeds shown as " ⏎ ", a link's address, else the title.
    static QString rowTitle(const ClipboardEntry& entry);
    // "12 characters · from Editor · 5 minutes ago", "example.org · now", "800 × 600", "2 files";
    // `now` in the records' clock (ClipboardDate), the current time when absent.
    static QString recordDetails(const ClipboardEntry& entry, std::optional<double> now = std::nullopt);
    // The kind's symbol: "text.alignleft", "link", "photo" or "doc".
    static QString kindSymbol(const ClipboardEntry& entry);
    // The icon of the application with this desktop-file id, 32 by 32; none when no installed entry
    // names one. Each id is looked up once per run, misses included. Main thread.
    static std::optional<QIcon> cachedApplicationIcon(const QString& applicationID);
    // The picker's accent, for the light or the dark appearance.
    static QColor tint(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showSelection();
    void loadThumbnail(const ClipboardEntry& entry);
    void showPreviewPicture(const ClipboardEntry& entry);

    ClipboardPickerController& m_picker;
    QColor m_tint;
    QLineEdit* m_search;
    QLabel* m_historyOff;
    QListWidget* m_list;
    QWidget* m_previewStrip;
    QLabel* m_preview;
    QLabel* m_previewPicture;
    QLabel* m_details;
    QWidget* m_emptyState;
    QLabel* m_emptySymbol;
    QLabel* m_empty;
    QPushButton* m_turnOn;
    // The record whose full picture the preview waits for; a late answer for another is dropped.
    QString m_previewDigest;
};

} // namespace talvorn
