#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace talvorn {

class KitText;
class StudioChips;

// The maximum output size of a studio that can aim at one: three preset chips and a field for a custom
// size in decimal kilobytes, with the limit in bytes under it. It keeps no copy of the limit: it reads and
// writes the caller's, who validates and stores it with its other options.
class FileSizeLimitPicker final : public QWidget {
public:
    struct Preset {
        const char* label;
        qint64 bytes;
    };
    static constexpr Preset presets[] = {{"Up to 500 KB", 500'000}, {"1 MB", 1'000'000}, {"5 MB", 5'000'000}};
    static constexpr qint64 largestLimit = 134'217'728;

    FileSizeLimitPicker(std::function<qint64()> read, std::function<void(qint64)> write, QWidget* parent = nullptr);

    // Shows the caller's current limit; called by the caller after its value changed.
    void refresh();

    StudioChips* chips() const { return m_chips; }
    QLineEdit* customField() const { return m_custom; }
    KitText* statusLine() const { return m_status; }

    // What a custom text writes: none for an empty text (nothing is written), else the kilobytes times
    // 1,000 rounded down for 1 to 128,000 in C-locale syntax with "," read as the decimal point, else 0.
    static std::optional<qint64> customBytes(const QString& text);
    static QString statusText(qint64 bytes);

private:
    std::function<qint64()> m_read;
    std::function<void(qint64)> m_write;
    StudioChips* m_chips = nullptr;
    QLineEdit* m_custom = nullptr;
    KitText* m_status = nullptr;
};

} // namespace talvorn
