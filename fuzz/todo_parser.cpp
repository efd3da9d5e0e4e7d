// The one-line to-do parser: any typed line parses, in a zone with daylight-saving changes, to a
// title that is never empty for a line that is not blank.
#include "TALVORN/launcher/todo/TodoParser.h"
#include "fuzz/FuzzCheck.h"

#include <QTimeZone>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const talvorn::TodoCalendar calendar("Europe/Berlin", "en_GB");
    const QDateTime now = QDateTime(QDate(2025, 3, 29), QTime(23, 30), QTimeZone::utc());
    const QString text = QString::fromUtf8(bytes).trimmed();
    const auto result = talvorn::TodoParser(now, calendar).parse(text);
    require(text.isEmpty() || !result.title.isEmpty(), "a line that is not blank keeps a title", bytes);
    require(result.priority >= 0 && result.priority <= 3, "a priority is 0 to 3", bytes);
    return 0;
}
