/*
 * Keeps the fixed facts about each recipe in one table and answers questions about a recipe from
 * its row. The enum's value is the index into the table, so the rows must stand in the order the
 * enum declares. Stored names come back in through a search that answers nothing for an unknown
 * name. Facts that belong to a tool, such as its module, are chosen by switches instead, and the
 * MP3 subtitle is worked out at the time of the call.
 */
#include "TALVORN/files/filetools/FileRecipe.h"

#include "TALVORN/output/StoredChoice.h"

namespace talvorn::FileRecipes {

namespace {

// One recipe's texts as plain literals, which lets the whole table be constexpr. `title` and
// `subtitle` are read as UTF-8, while `raw`, `symbol` and `outputBase` are read as Latin-1, so
// those three must stay plain ASCII to come out as written.
struct Row {
    FileRecipe recipe;
    const char* raw;
    FileRecipeTool tool;
    const char* title;
    const char* subtitle;
    const char* symbol;
    const char* outputBase;
};

// Texts as the tiles show them; "…" and "→" are single characters.
constexpr std::array<Row, 21> kRows{{
    {FileRecipe::smallerImages, "smallerImages", FileRecipeTool::images, "Make Smaller", "Any picture, keeps its format",
     "arrow.down.right.and.arrow.up.left", "Smaller Images"},
    {FileRecipe::jpegImages, "jpegImages", FileRecipeTool::images, "Convert to JPEG", "From HEIC, WebP, PNG\u2026", "photo",
     "JPEG Images"},
    {FileRecipe::pngImages, "pngImages", FileRecipeTool::images, "Convert to PNG", "Lossless, keeps transparency",
     "photo.badge.checkmark", "PNG Images"},
    {FileRecipe::heicImages, "heicImages", FileRecipeTool::images, "Convert to HEIC", "The photo format phones save", "photo.stack",
     "HEIC Images"},
    {FileRecipe::webImages, "webImages", FileRecipeTool::images, "Ready for the Web", "1600 px, small files", "globe",
     "Web Images"},
    {FileRecipe::cutOut, "cutOut", FileRecipeTool::images, "Remove Background", "Keeps the subject, transparent PNG",
     "person.crop.rectangle", "Cut Out"},
    {FileRecipe::smallerVideo, "smallerVideo", FileRecipeTool::videos, "Make Smaller", "Choose a size limit, preview first",
     "arrow.down.right.and.arrow.up.left", "Smaller Videos"},
    {FileRecipe::shareVideo, "shareVideo", FileRecipeTool::videos, "Ready to Share", "720p for messages and mail",
     "paperplane", "Videos to Share"},
    {FileRecipe::bestVideo, "bestVideo", FileRecipeTool::videos, "Convert to MP4", "Plays everywhere", "film", "MP4 Videos"},
    {FileRecipe::gifVideo, "gifVideo", FileRecipeTool::videos, "Make a GIF", "Loops in messages",
     "square.stack.3d.forward.dottedline", "GIF"},
    {FileRecipe::audioVideo, "audioVideo", FileRecipeTool::videos, "Sound Only", "The sound track as M4A", "waveform", "Sound"},
    {FileRecipe::audioM4A, "audioM4A", FileRecipeTool::videos, "Sound to M4A", "AAC, small and plays anywhere", "music.note",
     "Sound"},
    {FileRecipe::audioMP3, "audioMP3", FileRecipeTool::videos, "Sound to MP3", "", "music.note", "Sound"},
    {FileRecipe::audioLossless, "audioLossless", FileRecipeTool::videos, "Sound Lossless", "Apple Lossless (ALAC), in M4A",
     "music.note", "Sound"},
    {FileRecipe::audioFLAC, "audioFLAC", FileRecipeTool::videos, "Sound to FLAC", "Lossless, open format", "music.note", "Sound"},
    {FileRecipe::audioWAV, "audioWAV", FileRecipeTool::videos, "Sound to WAV", "Uncompressed, for editing", "music.note",
     "Sound"},
    {FileRecipe::audioAIFF, "audioAIFF", FileRecipeTool::videos, "Sound to AIFF", "Uncompressed, for audio editors",
     "music.note", "Sound"},
    {FileRecipe::combinePDF, "combinePDF", FileRecipeTool::pdf, "Combine into One", "Several PDFs \u2192 one file",
     "doc.on.doc", "Combined"},
    {FileRecipe::smallerPDF, "smallerPDF", FileRecipeTool::pdf, "Make Smaller", "Compress the pictures inside",
     "arrow.down.doc", "Smaller"},
    {FileRecipe::zip, "zip", FileRecipeTool::zip, "Zip Files", "Files or folders \u2192 one .zip", "doc.zipper", "Archive"},
    {FileRecipe::unzip, "unzip", FileRecipeTool::zip, "Extract", "ZIP, RAR, 7-Zip, ISO, tar\u2026 \u2192 a folder",
     "archivebox", "Extracted"},
}};

// The index is not checked: smallerImages is 0 and reads the first row, unzip is 20 and reads the
// last of 21. A recipe added in the middle of the enum needs its row at the same place, or the
// ones after it answer with a neighbour's texts.
const Row& row(FileRecipe recipe) { return kRows[size_t(recipe)]; }

} // namespace

const std::array<FileRecipe, 21>& all()
{
    // Filled from the table on the first call, so the order is the rows' own. It is static because
    // callers get a reference.
    static const std::array<FileRecipe, 21> recipes = [] {
        std::array<FileRecipe, 21> list{};
        for (size_t i = 0; i < kRows.size(); ++i)
            list[i] = kRows[i].recipe;
        return list;
    }();
    return recipes;
}

const std::array<FileRecipeTool, 4>& allTools()
{
    static constexpr std::array<FileRecipeTool, 4> tools{FileRecipeTool::images, FileRecipeTool::videos,
                                                         FileRecipeTool::pdf, FileRecipeTool::zip};
    return tools;
}

QString rawValue(FileRecipe recipe) { return QString::fromLatin1(row(recipe).raw); }

std::optional<FileRecipe> fromRawValue(const QString& raw)
{
    // The loop compares against the table's names, none of which is empty, so an empty string ends
    // in nothing just as an unknown one does.
    for (const Row& candidate : kRows)
        if (raw == QLatin1String(candidate.raw))
            return candidate.recipe;
    return std::nullopt;
}

QString rawValue(FileRecipeTool tool)
{
    // There is no default case, so a compiler can warn when a new tool has no name here. The empty
    // string below is reached only by a value outside the enum.
    switch (tool) {
    case FileRecipeTool::images: return QStringLiteral("images");
    case FileRecipeTool::videos: return QStringLiteral("videos");
    case FileRecipeTool::pdf: return QStringLiteral("pdf");
    case FileRecipeTool::zip: return QStringLiteral("zip");
    }
    return {};
}

std::optional<FileRecipeTool> toolFromRawValue(const QString& raw)
{
    // The names are not repeated here: the search is given the tools and the function that names
    // them.
    return choiceStoredAs(allTools(), rawValue, raw);
}

FileRecipeTool tool(FileRecipe recipe) { return row(recipe).tool; }

TalvornModule module(FileRecipeTool tool)
{
    switch (tool) {
    case FileRecipeTool::images: return TalvornModule::images;
    case FileRecipeTool::videos: return TalvornModule::videos;
    case FileRecipeTool::pdf: return TalvornModule::pdf;
    case FileRecipeTool::zip: return TalvornModule::archives;
    }
    return TalvornModule::images;
}

QString title(FileRecipe recipe) { return QString::fromUtf8(row(recipe).title); }

QString subtitle(FileRecipe recipe, const QStringList& encoderFolders)
{
    // The MP3 row's own subtitle is empty and is not read; this line takes its place and depends
    // on whether an encoder is found.
    if (recipe == FileRecipe::audioMP3)
        return AudioConverter::mp3Encoder(encoderFolders) ? QStringLiteral("For old players and websites")
                                                          : QStringLiteral("Needs LAME or FFmpeg (sudo apt install lame)");
    return QString::fromUtf8(row(recipe).subtitle);
}

QString symbolName(FileRecipe recipe) { return QString::fromLatin1(row(recipe).symbol); }

QString outputBaseName(FileRecipe recipe) { return QString::fromLatin1(row(recipe).outputBase); }

QStringList acceptedMimeTypes(FileRecipe recipe)
{
    switch (tool(recipe)) {
    case FileRecipeTool::images: return {QStringLiteral("image/*")};
    case FileRecipeTool::videos:
        // The recipes that turn sound into sound take sound files only. audioVideo has no sound
        // format, so it falls through to the wider list and takes videos as well.
        if (soundFormat(recipe))
            return {QStringLiteral("audio/*")};
        return {QStringLiteral("video/*"), QStringLiteral("audio/*")};
    case FileRecipeTool::pdf: return {QStringLiteral("application/pdf")};
    case FileRecipeTool::zip:
        if (recipe == FileRecipe::zip)
            return {};
        // The last type is the general one for binary data, so an archive whose kind was not
        // recognised can still be chosen.
        return {QStringLiteral("application/zip"), QStringLiteral("application/x-7z-compressed"),
                QStringLiteral("application/vnd.rar"), QStringLiteral("application/x-tar"),
                QStringLiteral("application/gzip"), QStringLiteral("application/x-xz"),
                QStringLiteral("application/x-bzip2"), QStringLiteral("application/x-iso9660-image"),
                QStringLiteral("application/octet-stream")};
    }
    return {};
}

std::optional<AudioFormat> soundFormat(FileRecipe recipe)
{
    // Also serves as the test for a sound recipe, both here and in the runner. audioVideo is left
    // to the default because the quick video converter makes it, not the sound converter.
    switch (recipe) {
    case FileRecipe::audioM4A: return AudioFormat::m4a;
    case FileRecipe::audioMP3: return AudioFormat::mp3;
    case FileRecipe::audioLossless: return AudioFormat::alac;
    case FileRecipe::audioFLAC: return AudioFormat::flac;
    case FileRecipe::audioWAV: return AudioFormat::wav;
    case FileRecipe::audioAIFF: return AudioFormat::aiff;
    default: return std::nullopt;
    }
}

} // namespace talvorn::FileRecipes
