// A file's tag attribute as another program left it: whatever the bytes, the list splits without a
// crash, every name comes from the bytes, and appending a tag the way Add Tag does adds one name.
#include "TALVORN/files/rules/FileRuleFiles.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList tags = talvorn::files::fileTagsFromAttribute(bytes);
    require(bytes.isEmpty() == tags.isEmpty(), "only an empty attribute holds no tags", bytes);
    const QByteArray appended = bytes.isEmpty() ? QByteArray("Invoice") : bytes + ",Invoice";
    const QStringList after = talvorn::files::fileTagsFromAttribute(appended);
    require(after.size() == tags.size() + 1 && after.last() == QStringLiteral("Invoice"), "Add Tag appends one name",
            bytes);
    return 0;
}
