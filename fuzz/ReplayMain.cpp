// A fuzz program without libFuzzer: feeds the empty input, then every file under the folders (or the
// files) named on its command line, each once, to the program's LLVMFuzzerTestOneInput. A broken
// property aborts, as it does under the fuzzer; the input that broke it is named first, so the suite
// says which seed or regression case came back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Only some programs set themselves up before their first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

bool replay(const std::string& name, const std::vector<char>& bytes) {
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", name.c_str(), bytes.size());
    std::fflush(stderr);
    // libFuzzer hands a copy in a buffer of exactly the input's size; so does this, so that a read
    // one past the end lands outside it under AddressSanitizer too.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    return LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else if (std::filesystem::is_regular_file(path, error)) {
            inputs.push_back(path);
        } else if (std::filesystem::exists(path, error)) {
            std::fprintf(stderr, "%s is neither a file nor a folder.\n", argv[i]);
            return 2;
        } else {
            // Each program is handed its seed and regression folders, whichever of them it has.
            std::fprintf(stderr, "no inputs in %s: it does not exist\n", argv[i]);
        }
    }
    std::sort(inputs.begin(), inputs.end());

    int refused = 0;
    if (!replay("the empty input", {}))
        ++refused;
    for (const std::filesystem::path& path : inputs) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "%s could not be read.\n", path.c_str());
            return 2;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (!replay(path.string(), bytes))
            ++refused;
    }
    // A non-zero answer is reserved by libFuzzer; no program here gives one, so it counts as a fault.
    if (refused > 0) {
        std::fprintf(stderr, "%d inputs were answered with a non-zero value.\n", refused);
        return 1;
    }
    std::printf("replayed %zu inputs and the empty one\n", inputs.size());
    return 0;
}
