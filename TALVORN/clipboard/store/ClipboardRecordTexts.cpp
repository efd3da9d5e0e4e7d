#include "TALVORN/clipboard/store/ClipboardRecordTexts.h"

#include "TALVORN/clipboard/store/ClipboardJsonWriter.h"
#include "TALVORN/clipboard/store/ClipboardRecordJson.h"

namespace talvorn {

void ClipboardRecordTexts::write(ClipboardJsonWriter& out, const ClipboardEntry& entry)
{
    // An image whose bytes are still attached is written as it is: keeping the record would keep its
    // bytes too, and the next library holds it without them anyway.
    const ClipboardImage* image = entry.payload.asImage();
    if (image && image->png) {
        ClipboardRecordJson::write(out, entry);
        return;
    }
    const auto found = m_texts.find(entry.id);
    if (found != m_texts.end() && found->entry == entry) {
        found->written = true;
        out.raw(std::string_view(found->text.constData(), size_t(found->text.size())));
        return;
    }
    ClipboardJsonWriter one(entry.payload.byteCount() + 320);
    ClipboardRecordJson::write(one, entry);
    Text text{entry, one.take(), true};
    out.raw(std::string_view(text.text.constData(), size_t(text.text.size())));
    m_texts.insert(entry.id, std::move(text));
}

void ClipboardRecordTexts::forgetUnwritten()
{
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        if (!it->written) {
            it = m_texts.erase(it);
            continue;
        }
        it->written = false;
        ++it;
    }
}

} // namespace talvorn
