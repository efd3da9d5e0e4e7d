#include "TALVORN/output/ImageHeif.h"

#include "platform/libraries/SystemLibrary.h"

#include <libheif/heif.h>

#include <QCoreApplication>
#include <QPainter>

#include <cstring>
#include <expected>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// libx265 keeps about a kilobyte of each encoder it makes until the process ends, out of our reach;
// the leak checker of the sanitizer builds is told so rather than failing every HEIC encode. Qt's
// gesture manager likewise keeps the flick recognizer a PDF view takes (16 bytes) after it is given back.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libx265.so\n"
           "leak:QScroller::grabGesture\n";
}
#endif

namespace talvorn::ImageHeif {

namespace {

// libheif is opened on first use (see SystemLibrary): its codecs (x265, aom, dav1d, libde265) are among
// the largest libraries there are, and most runs never meet a HEIF picture. These are the functions
// this file calls, all through the one table below (one name a line, in order).
#define TALVORN_HEIF_FUNCTIONS(X) \
    X(heif_context_alloc) \
    X(heif_context_encode_image) \
    X(heif_context_free) \
    X(heif_context_get_encoder_for_format) \
    X(heif_context_get_number_of_top_level_images) \
    X(heif_context_get_primary_image_handle) \
    X(heif_context_read_from_memory_without_copy) \
    X(heif_context_set_maximum_image_size_limit) \
    X(heif_context_write) \
    X(heif_decode_image) \
    X(heif_decoding_options_alloc) \
    X(heif_decoding_options_free) \
    X(heif_encoder_release) \
    X(heif_encoder_set_lossy_quality) \
    X(heif_encoder_set_parameter_integer) \
    X(heif_encoder_set_parameter_string) \
    X(heif_encoding_options_alloc) \
    X(heif_encoding_options_free) \
    X(heif_have_encoder_for_format) \
    X(heif_image_add_plane) \
    X(heif_image_create) \
    X(heif_image_get_height) \
    X(heif_image_get_plane) \
    X(heif_image_get_plane_readonly) \
    X(heif_image_get_width) \
    X(heif_image_handle_get_height) \
    X(heif_image_handle_get_number_of_auxiliary_images) \
    X(heif_image_handle_get_width) \
    X(heif_image_handle_has_alpha_channel) \
    X(heif_image_handle_has_depth_image) \
    X(heif_image_handle_release) \
    X(heif_image_release) \
    X(heif_init)

struct HeifFunctions {
#define TALVORN_HEIF_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_HEIF_FUNCTIONS(TALVORN_HEIF_SLOT)
#undef TALVORN_HEIF_SLOT
};

// The table once libheif loaded and its plugins were initialised, or the sentence of what failed, told
// once in the log: the callers' answer to a missing library is the same as to a picture they cannot
// read or a codec that is not installed.
const std::expected<HeifFunctions, QString>& heifFunctions()
{
    static const std::expected<HeifFunctions, QString> loaded = []() -> std::expected<HeifFunctions, QString> {
        const auto failed = [](const platform::PlatformError& error) {
            qWarning("%s", qPrintable(error.message));
            return std::unexpected(error.message);
        };
        // libheif 1 keeps this interface version in its file name.
        auto library = platform::SystemLibrary::open(
            {"libheif.so.1"}, QCoreApplication::translate("ImageHeif", "reading and writing HEIC and AVIF pictures"));
        if (!library)
            return failed(library.error());
        HeifFunctions functions;
#define TALVORN_HEIF_RESOLVE(name) library->resolve(functions.name, #name);
        TALVORN_HEIF_FUNCTIONS(TALVORN_HEIF_RESOLVE)
#undef TALVORN_HEIF_RESOLVE
        if (auto complete = library->finish(); !complete)
            return failed(complete.error());
        // The library's plugins are loaded once; a process that never meets a HEIF file never loads them.
        functions.heif_init(nullptr);
        return functions;
    }();
    return loaded;
}

bool loaded() { return heifFunctions().has_value(); }

// Only reached after `loaded()` said yes.
const HeifFunctions& heif() { return *heifFunctions(); }

struct ContextFree {
    void operator()(heif_context* context) const { heif().heif_context_free(context); }
};
struct HandleFree {
    void operator()(heif_image_handle* handle) const { heif().heif_image_handle_release(handle); }
};
struct ImageFree {
    void operator()(heif_image* image) const { heif().heif_image_release(image); }
};
struct EncoderFree {
    void operator()(heif_encoder* encoder) const { heif().heif_encoder_release(encoder); }
};
struct EncodingOptionsFree {
    void operator()(heif_encoding_options* options) const { heif().heif_encoding_options_free(options); }
};
struct DecodingOptionsFree {
    void operator()(heif_decoding_options* options) const { heif().heif_decoding_options_free(options); }
};

using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleFree>;

// The side limit of the image tools, so a crafted header cannot make the decoder reserve gigabytes.
constexpr int sideLimit = 24'000;

std::optional<std::pair<Context, Handle>> open(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !loaded())
        return std::nullopt;
    Context context(heif().heif_context_alloc());
    if (!context)
        return std::nullopt;
    heif().heif_context_set_maximum_image_size_limit(context.get(), sideLimit);
    if (heif().heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr).code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* primary = nullptr;
    if (heif().heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok || !primary)
        return std::nullopt;
    Handle handle(primary);
    return std::make_pair(std::move(context), std::move(handle));
}

heif_compression_format format(Codec codec)
{
    return codec == Codec::hevc ? heif_compression_HEVC : heif_compression_AV1;
}

} // namespace

bool canEncode(Codec codec)
{
    if (!loaded())
        return false;
    static const bool hevc = heif().heif_have_encoder_for_format(heif_compression_HEVC) != 0;
    static const bool av1 = heif().heif_have_encoder_for_format(heif_compression_AV1) != 0;
    return codec == Codec::hevc ? hevc : av1;
}

std::optional<Facts> inspect(const QByteArray& bytes)
{
    auto opened = open(bytes);
    if (!opened)
        return std::nullopt;
    heif_image_handle* handle = opened->second.get();
    Facts facts;
    facts.width = heif().heif_image_handle_get_width(handle);
    facts.height = heif().heif_image_handle_get_height(handle);
    facts.hasAlpha = heif().heif_image_handle_has_alpha_channel(handle) != 0;
    facts.pictures = heif().heif_context_get_number_of_top_level_images(opened->first.get());
    facts.hasAuxiliary = heif().heif_image_handle_has_depth_image(handle) != 0
                         || heif().heif_image_handle_get_number_of_auxiliary_images(handle, 0) > 0;
    return facts;
}

std::optional<QImage> decode(const QByteArray& bytes)
{
    auto opened = open(bytes);
    if (!opened)
        return std::nullopt;
    std::unique_ptr<heif_decoding_options, DecodingOptionsFree> options(heif().heif_decoding_options_alloc());
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    if (heif().heif_decode_image(opened->second.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get())
            .code
        != heif_error_Ok
        || !decoded)
        return std::nullopt;
    std::unique_ptr<heif_image, ImageFree> image(decoded);
    const int width = heif().heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif().heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif().heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || width < 1 || height < 1 || stride < width * 4)
        return std::nullopt;
    QImage result(width, height, QImage::Format_RGBA8888);
    if (result.isNull())
        return std::nullopt;
    for (int y = 0; y < height; ++y)
        std::memcpy(result.scanLine(y), plane + qsizetype(y) * stride, size_t(width) * 4);
    if (!heif().heif_image_handle_has_alpha_channel(opened->second.get()))
        return result.convertToFormat(QImage::Format_RGB32);
    return result;
}

std::optional<QByteArray> encode(const QImage& source, Codec codec, int quality, int orientation)
{
    if (source.isNull() || !canEncode(codec))
        return std::nullopt;
    const bool alpha = source.hasAlphaChannel();
    const QImage pixels = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    Context context(heif().heif_context_alloc());
    if (!context)
        return std::nullopt;
    heif_image* created = nullptr;
    if (heif().heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &created)
            .code
        != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, ImageFree> image(created);
    if (heif().heif_image_add_plane(image.get(), heif_channel_interleaved, pixels.width(), pixels.height(), 8).code != heif_error_Ok)
        return std::nullopt;
    int stride = 0;
    uint8_t* plane = heif().heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    if (!plane)
        return std::nullopt;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* line = pixels.constScanLine(y);
        uint8_t* target = plane + qsizetype(y) * stride;
        if (alpha) {
            std::memcpy(target, line, size_t(pixels.width()) * 4);
        } else {
            for (int x = 0; x < pixels.width(); ++x)
                std::memcpy(target + x * 3, line + x * 4, 3);
        }
    }
    heif_encoder* made = nullptr;
    if (heif().heif_context_get_encoder_for_format(context.get(), format(codec), &made).code != heif_error_Ok || !made)
        return std::nullopt;
    std::unique_ptr<heif_encoder, EncoderFree> encoder(made);
    heif().heif_encoder_set_lossy_quality(encoder.get(), std::clamp(quality, 0, 100));
    // Both encoders' defaults are tuned for archival: the size fitter renders a picture up to nine
    // times, so each runs at a quicker setting whose files differ little in size.
    if (codec == Codec::av1)
        heif().heif_encoder_set_parameter_integer(encoder.get(), "speed", 7);
    else
        heif().heif_encoder_set_parameter_string(encoder.get(), "preset", "fast");
    std::unique_ptr<heif_encoding_options, EncodingOptionsFree> options(heif().heif_encoding_options_alloc());
    options->save_alpha_channel = alpha ? 1 : 0;
    options->image_orientation = heif_orientation(std::clamp(orientation, 1, 8));
    if (heif().heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    QByteArray bytes;
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* userdata) -> heif_error {
                           static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                       }};
    if (heif().heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace talvorn::ImageHeif
