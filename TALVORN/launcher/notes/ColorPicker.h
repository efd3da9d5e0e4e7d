#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <array>
#include <functional>
#include <optional>

namespace talvorn {

namespace platform {
class ColorSampler;
class Defaults;
class Pasteboard;
struct SampledColor;
} // namespace platform

// The texts a picked colour is copied as; the raw values are what the saved record holds.
enum class ColorFormat { hex, rgb, hsl };

struct ColorFormats {
    static const std::array<ColorFormat, 3>& all();
    static QString rawValue(ColorFormat format);
    static std::optional<ColorFormat> fromRawValue(const QString& raw);
    static QString title(ColorFormat format);
};

// One picked colour: sRGB components as sampled (not clamped), no alpha.
struct PickedColor {
    QUuid id;
    double red = 0;
    double green = 0;
    double blue = 0;
    QDateTime date;
    bool operator==(const PickedColor&) const = default;

    struct Hsl {
        int hue = 0;
        int saturation = 0;
        int lightness = 0;
        bool operator==(const Hsl&) const = default;
    };

    static PickedColor fromSample(const platform::SampledColor& sample, const QDateTime& now);
    QString text(ColorFormat format) const;
    QString hex() const { return text(ColorFormat::hex); }
    Hsl hsl() const;
};

// The screen colour picker: one per process. Picks through the sampler, keeps the twelve most recent
// distinct colours (by their hex text) and copies each pick as text in the chosen format. Saved under
// "talvorn.colors.v1". Main thread.
class ColorPickerController final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype historyLimit = 12;
    static const QString defaultsKey;

    struct Stored {
        ColorFormat format = ColorFormat::hex;
        QList<PickedColor> history;
    };
    static QByteArray encode(const Stored& stored);
    static std::optional<Stored> decode(const QByteArray& data);

    // All three must outlive the controller; a null sampler cancels every pick at once. `now` reads the
    // clock (the wall clock when empty).
    ColorPickerController(platform::Defaults& defaults, platform::Pasteboard& pasteboard,
                          platform::ColorSampler* sampler, std::function<QDateTime()> now = {},
                          QObject* parent = nullptr);

    const QList<PickedColor>& history() const { return m_history; }
    ColorFormat format() const { return m_format; }
    bool picking() const { return m_picking; }

    // The card writes these directly and saves afterwards.
    void setFormat(ColorFormat format);
    void setHistory(QList<PickedColor> history);

    // Starts a pick, unless one started at most two seconds ago is still running.
    void pick();
    // Puts the colour's text (in `format`, else the current one) on the clipboard and calls onPicked.
    // False when we do not own the clipboard after the write.
    bool copy(const PickedColor& color, std::optional<ColorFormat> format = std::nullopt);
    void record(const PickedColor& color);
    void save();
    // The completion of the pick that carried `token`; results of abandoned picks are ignored.
    void finishPick(const QUuid& token, const std::optional<platform::SampledColor>& sample);

    // After every copy, with the colour and exactly the text placed on the clipboard.
    std::function<void(const PickedColor&, const QString&)> onPicked;

Q_SIGNALS:
    void historyChanged();
    void formatChanged();
    void pickingChanged();
    // The text was written but the clipboard is not ours afterwards.
    void copyFailed();

private:
    void load();
    void setPicking(bool picking);

    platform::Defaults& m_defaults;
    platform::Pasteboard& m_pasteboard;
    platform::ColorSampler* m_sampler;
    std::function<QDateTime()> m_now;
    QList<PickedColor> m_history;
    ColorFormat m_format = ColorFormat::hex;
    bool m_picking = false;
    QDateTime m_pickStarted;
    QUuid m_pickToken = QUuid::createUuid();
};

} // namespace talvorn
