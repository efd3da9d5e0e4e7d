/*
 * Turns a click on a preset chip or a size typed in the field into a byte limit, hands it to the
 * caller's write function and then redraws from the caller's read function. Because refresh reads
 * the value back, the chips and the status line show what the caller kept, even where that differs
 * from what was written. Typed text that cannot be used is written as 0, which the status line
 * turns into a prompt for a usable size.
 */
#include "TALVORN/files/filetools/FileSizeLimitPicker.h"

#include "TALVORN/files/studio/StudioChips.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace talvorn {

namespace {

// Return in the field stays here: passed on, it would press the default button of the hosting sheet.
class CustomField final : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

FileSizeLimitPicker::FileSizeLimitPicker(std::function<qint64()> read, std::function<void(qint64)> write, QWidget* parent)
    : QWidget(parent), m_read(std::move(read)), m_write(std::move(write))
{
    auto* column = flushColumn(this, 8);
    QStringList labels;
    for (const Preset& preset : presets)
        labels.append(QString::fromLatin1(preset.label));
    m_chips = new StudioChips(labels, QStringLiteral("Maximum size"));
    column->addWidget(m_chips);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_custom = new CustomField;
    m_custom->setPlaceholderText(QStringLiteral("Custom KB"));
    m_custom->setFixedWidth(110);
    m_custom->setAccessibleName(QStringLiteral("Custom maximum size in kilobytes"));
    row->addWidget(m_custom, 0, Qt::AlignVCenter);
    m_status = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    row->addWidget(m_status, 1, Qt::AlignVCenter);
    column->addLayout(row);

    connect(m_chips, &StudioChips::chosen, this, [this](int index) {
        if (index < 0 || index >= int(std::size(presets)))
            return;
        // Clearing the field by code does not raise textEdited, so the emptied field cannot write
        // over the preset chosen here.
        m_custom->clear();
        m_write(presets[index].bytes);
        refresh();
    });
    connect(m_custom, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const std::optional<qint64> bytes = customBytes(text)) {
            m_write(*bytes);
            refresh();
        }
    });
    refresh();
}

void FileSizeLimitPicker::refresh()
{
    const qint64 bytes = m_read();
    // -1 stands for no matching preset. A limit of 750,000 bytes keeps it, while a typed 500 gives
    // 500,000 bytes and so selects the first chip.
    int chosen = -1;
    for (int i = 0; i < int(std::size(presets)); ++i)
        if (presets[i].bytes == bytes)
            chosen = i;
    m_chips->setCurrentIndex(chosen);
    m_status->setText(statusText(bytes));
}

std::optional<qint64> FileSizeLimitPicker::customBytes(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QByteArray number = text.trimmed().toLatin1();
    number.replace(',', '.');
    double kilobytes = 0;
    const char* end = number.constData() + number.size();
    // from_chars ignores the locale, skips no spaces and stops at the first character it cannot
    // read, so the text is trimmed before and must be used up to its end. "1,5" is read as 1.5 and
    // gives 1,500 bytes, "1,000" is 1 KB, and "12 KB" gives 0.
    const auto [stopped, error] = std::from_chars(number.constData(), end, kilobytes);
    if (number.isEmpty() || error != std::errc() || stopped != end || !std::isfinite(kilobytes) || kilobytes < 1
        || kilobytes > 128'000)
        return 0;
    return qint64(std::floor(kilobytes * 1000.0));
}

QString FileSizeLimitPicker::statusText(qint64 bytes)
{
    // The largest size that can be typed, 128,000 KB, is 128,000,000 bytes and stays under
    // largestLimit. The 0 of an unusable text lands in this prompt.
    if (bytes < 1000 || bytes > largestLimit)
        return QStringLiteral("Enter 1\u2013128,000 KB");
    return QStringLiteral("Limit: ") + QLocale().toString(bytes) + QStringLiteral(" bytes");
}

} // namespace talvorn
