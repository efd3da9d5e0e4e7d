#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QGroupBox>
#include <QImage>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace talvorn {

// One record shown in full: its text or web address, its picture once loaded, or its file paths, with
// its size and whether it is a saved favorite. The full picture is loaded once per shown record.
class ClipboardItemPreview final : public QGroupBox {
    Q_OBJECT

public:
    static constexpr int textHeightLimit = 150;
    static constexpr int imageHeightLimit = 180;

    explicit ClipboardItemPreview(ClipboardEntry entry, QWidget* parent = nullptr);

    // A record with another id drops the picture and loads its own.
    void setEntry(ClipboardEntry entry);
    const ClipboardEntry& entry() const { return m_entry; }
    const std::optional<QImage>& image() const { return m_image; }

    // "1,234 payload bytes · Saved favorite", the number grouped as the locale groups it.
    static QString caption(const ClipboardEntry& entry);

    QPlainTextEdit& textView() const { return *m_text; }
    QLabel& imageView() const { return *m_imageView; }
    QLabel& pathsView() const { return *m_paths; }
    QLabel& captionView() const { return *m_caption; }

signals:
    void imageChanged();

private:
    void present();
    void load();

    ClipboardEntry m_entry;
    std::optional<QImage> m_image;
    // Only the latest load may answer.
    quint64 m_generation = 0;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_imageView = nullptr;
    QLabel* m_paths = nullptr;
    QLabel* m_caption = nullptr;
};

} // namespace talvorn
