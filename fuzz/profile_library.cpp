// The stored profile library and the portable profiles of an import file, as they are read back from the
// user defaults and from a settings file anyone may hand over. Whatever the bytes, what is read follows
// the library's rules and what is written reads back.
#include "TALVORN/automation/profiles/ProfileImport.h"
#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "fuzz/FuzzCheck.h"
#include "shared/JsonFields.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto library = talvorn::TalvornProfileLibrary::decode(bytes)) {
        require(bytes.size() <= talvorn::TalvornProfileLibrary::maxBytes, "only a library within its size is read", bytes);
        require(library->isValid(), "a read library is valid", bytes);
        const auto written = library->encode();
        require(written.has_value(), "a read library can be written", bytes);
        const auto again = talvorn::TalvornProfileLibrary::decode(*written);
        require(again.has_value() && *again == *library, "a written library reads back unchanged", bytes);
    }
    if (const auto object = talvorn::json::objectFrom(bytes)) {
        if (const auto portable = talvorn::PortableProfile::fromJson(*object)) {
            const auto again = talvorn::PortableProfile::fromJson(portable->toJson());
            require(again.has_value() && *again == *portable, "a written portable profile reads back unchanged", bytes);
            // Imported alone with Keep Awake left as it came and every route left unchanged: either a
            // valid library or a reason.
            talvorn::ProfileImportContext context;
            talvorn::ProfileImportChoices choices = talvorn::ProfileImportChoices::reset({talvorn::reviewedProfile(*portable)});
            choices.setChoice(std::nullopt, talvorn::SettingsAudioRole::output, portable->id);
            choices.setChoice(std::nullopt, talvorn::SettingsAudioRole::input, portable->id);
            if (const auto mapped = context.mapProfiles({*portable}, choices))
                require(mapped->isValid() && mapped->profiles.size() == 1, "a mapped import is a valid library", bytes);
        }
    }
    return 0;
}
