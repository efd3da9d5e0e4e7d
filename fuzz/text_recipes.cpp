// Text pasted from anywhere into the structured recipes (JSON, CSV, query strings, tokens, entities,
// XML): each ends, keeps within the output limit or fails with a sentence, and the suggestions never
// offer more than six recipes. The first byte picks the recipe.
#include "TALVORN/launcher/textactions/TextRecipe.h"
#include "fuzz/FuzzCheck.h"

#include <array>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static constexpr std::array ids{"jsonPretty", "jsonMinify", "jsonSort", "jsonToCSV",  "csvToJSON", "queryToJSON",
                                    "jwt",        "htmlDecode", "xmlPretty", "jsonUnescape", "urlDecode", "stripHTML"};
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);
    const talvorn::TextRecipe* recipe = talvorn::TextRecipe::lookup(QString::fromLatin1(ids[data[0] % ids.size()]));
    require(recipe != nullptr, "every fuzzed recipe is in the catalogue");
    const auto result = talvorn::TextActions::checkInput(*recipe, text);
    if (result)
        require(result->toUtf8().size() <= 1048576, "a result keeps within the output limit", bytes);
    else
        require(!talvorn::failureMessage(result.error()).isEmpty(), "a failure has a sentence", bytes);
    require(talvorn::detectedTransforms(text).size() <= 6, "at most six suggestions", bytes);
    return 0;
}
