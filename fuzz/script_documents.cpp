// Script documents dropped on the teleprompter: RTF, Word (.docx) and OpenDocument text. Whatever the
// bytes, every reader ends without a crash or a hang, and what it reads cleans up without growing.
#include "TALVORN/launcher/teleprompter/TeleprompterImport.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using namespace talvorn;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (auto reader : {TeleprompterImport::rtfText, TeleprompterImport::docxText, TeleprompterImport::odtText,
                        TeleprompterImport::plainText}) {
        const auto text = reader(bytes);
        if (text)
            require(TeleprompterImport::cleaned(*text).size() <= text->size(), "clean-up never grows a text", bytes);
    }
    return 0;
}
