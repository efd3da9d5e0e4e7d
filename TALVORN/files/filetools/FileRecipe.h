#pragma once

#include "TALVORN/files/filetools/AudioConverter.h"
#include "TALVORN/vocabulary/TalvornModule.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace talvorn {

// The one-drop jobs of the File Tools page and the island's drop targets, in the order every list of
// them keeps. The raw values are stored and passed around by other parts of the program.
enum class FileRecipe {
    smallerImages,
    jpegImages,
    pngImages,
    heicImages,
    webImages,
    cutOut,
    smallerVideo,
    shareVideo,
    bestVideo,
    gifVideo,
    audioVideo,
    audioM4A,
    audioMP3,
    audioLossless,
    audioFLAC,
    audioWAV,
    audioAIFF,
    combinePDF,
    smallerPDF,
    zip,
    unzip,
};

// The tools that run recipes; the runner keeps one state per tool, so at most one recipe of a tool runs.
enum class FileRecipeTool { images, videos, pdf, zip };

namespace FileRecipes {

const std::array<FileRecipe, 21>& all();
const std::array<FileRecipeTool, 4>& allTools();

QString rawValue(FileRecipe recipe);
// Exactly the 21 raw values, compared case-sensitively.
std::optional<FileRecipe> fromRawValue(const QString& raw);
QString rawValue(FileRecipeTool tool);
std::optional<FileRecipeTool> toolFromRawValue(const QString& raw);

FileRecipeTool tool(FileRecipe recipe);
TalvornModule module(FileRecipeTool tool);
QString title(FileRecipe recipe);
// The MP3 recipe's line says whether an encoder is installed, looked up in `encoderFolders` each time.
QString subtitle(FileRecipe recipe, const QStringList& encoderFolders = AudioConverter::encoderFolders());
QString symbolName(FileRecipe recipe);
QString outputBaseName(FileRecipe recipe);
// What the recipe's file panel offers, as MIME types; empty for Zip Files, whose panel takes anything.
QStringList acceptedMimeTypes(FileRecipe recipe);
std::optional<AudioFormat> soundFormat(FileRecipe recipe);

} // namespace FileRecipes

} // namespace talvorn
