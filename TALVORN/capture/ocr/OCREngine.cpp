/*
 * Turns an encoded image into text and codes, and lists the languages that can be read. A
 * recognition checks the request, decodes the picture upright, turns language ids into Tesseract
 * names, runs a VisionJob under a time limit through BlockingCall, and cuts the output to fixed
 * limits while assembling the result. The pairs of id and Tesseract name are shared state: listing
 * the languages scans them afresh and stores them under the lock, and a recognition uses the
 * stored pairs when there are any. The conversion helpers keep no state.
 */
#include "TALVORN/capture/ocr/OCREngine.h"

#include "TALVORN/capture/ocr/OCRMarkdown.h"

#include <QBuffer>
#include <QCollator>
#include <QImageReader>
#include <QLocale>
#include <QTransform>
#include <cmath>
#include <mutex>

namespace talvorn {

namespace {

using Kind = OCRError::Kind;

// One row maps a Tesseract name to the id used in the options and to the English name shown. The
// table is searched before QLocale, so its rows win even for a three-letter name such as "frk".
struct ScriptName {
    const char* tesseract;
    const char* id;
    const char* name;
};

// Tesseract names that are scripts or variants rather than one language of a country.
constexpr ScriptName scriptNames[] = {
    {"chi_sim", "zh-Hans", "Chinese (Simplified)"},   {"chi_tra", "zh-Hant", "Chinese (Traditional)"},
    {"chi_sim_vert", "zh-Hans-vert", "Chinese (Simplified, vertical)"},
    {"chi_tra_vert", "zh-Hant-vert", "Chinese (Traditional, vertical)"},
    {"jpn_vert", "ja-vert", "Japanese (vertical)"},   {"kor_vert", "ko-vert", "Korean (vertical)"},
    {"frk", "de-Latf", "German (Fraktur)"},           {"srp_latn", "sr-Latn", "Serbian (Latin)"},
    {"aze_cyrl", "az-Cyrl", "Azerbaijani (Cyrillic)"}, {"uzb_cyrl", "uz-Cyrl", "Uzbek (Cyrillic)"},
};

const ScriptName* scriptName(const QString& tesseract) {
    for (const ScriptName& entry : scriptNames)
        if (tesseract == QLatin1String(entry.tesseract))
            return &entry;
    return nullptr;
}

// Only three-letter names are tried as ISO 639-2 codes, so "deu" gives German, while longer names
// without a table row give AnyLanguage and the callers then keep the raw name.
QLocale::Language languageOf(const QString& tesseract) {
    if (tesseract.size() != 3)
        return QLocale::AnyLanguage;
    return QLocale::codeToLanguage(tesseract, QLocale::ISO639Part2);
}

// Decodes the bytes and turns the picture by the orientation recorded in the image. An orientation
// outside 1 to 8 is refused here, because upright() would pass it through unturned.
std::expected<QImage, OCRError> decode(const OCRImage& image) {
    QByteArray bytes = image.data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader must not apply the orientation itself, or upright() would turn the picture a
    // second time.
    reader.setAutoTransform(false);
    const QImage decoded = reader.read();
    if (decoded.isNull() || image.orientation < 1 || image.orientation > 8)
        return std::unexpected(OCRError::of(Kind::unsupportedImage));
    return OCREngine::upright(decoded, image.orientation);
}

} // namespace

OCREngine::OCREngine() : OCREngine(Settings{}) {}

// Fills only the hooks the caller left empty, so the other methods can call them without a null
// check.
OCREngine::OCREngine(Settings settings) : m_settings(std::move(settings)) {
    if (!m_settings.gate)
        m_settings.gate = &BlockingCall::visionGate();
    if (!m_settings.preferredLanguages)
        m_settings.preferredLanguages = [] { return QLocale::system().uiLanguages(); };
    if (!m_settings.installedLanguages)
        m_settings.installedLanguages = [] { return VisionJob::installedLanguages(); };
    if (!m_settings.perform)
        m_settings.perform = [](VisionJob& job) { return job.perform(); };
}

// The id carries the default territory QLocale picks: "deu" becomes "de_DE" and then "de-DE".
// automaticChoice() relies on this form when it looks for the prefix "en-".
QString OCREngine::localeID(const QString& tesseractName) {
    if (const ScriptName* script = scriptName(tesseractName))
        return QString::fromLatin1(script->id);
    const QLocale::Language language = languageOf(tesseractName);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return tesseractName;
    return QLocale(language).name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString OCREngine::englishName(const QString& tesseractName) {
    if (const ScriptName* script = scriptName(tesseractName))
        return QString::fromLatin1(script->name);
    const QLocale::Language language = languageOf(tesseractName);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return tesseractName;
    return QLocale::languageToString(language);
}

// Picks ids in the user's order of preference, first by an exact match without regard to case,
// then by the primary subtag. With "de-DE" and "en-US" supported, "de_AT" becomes "de-at", finds
// no exact match, and takes "de-DE" through "de". Preferences without a match don't count towards
// the limit.
QStringList OCREngine::automaticChoice(const QStringList& preferred, const QStringList& supported) {
    QStringList chosen;
    for (const QString& language : preferred) {
        if (chosen.size() >= automaticLanguageLimit)
            break;
        const QString normal = QString(language).replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
        QString base;
        for (const QString& part : normal.split(QLatin1Char('-')))
            if (!part.isEmpty()) {
                base = part;
                break;
            }
        std::optional<QString> match;
        for (const QString& id : supported)
            if (id.toLower() == normal) {
                match = id;
                break;
            }
        if (!match)
            for (const QString& id : supported)
                if (id.toLower().section(QLatin1Char('-'), 0, 0) == base) {
                    match = id;
                    break;
                }
        // Two preferences can land on one id, as "de-DE" and "de-AT" do when only "de-DE" is
        // supported; it is kept once.
        if (match && !chosen.contains(*match))
            chosen.append(*match);
    }
    if (!chosen.isEmpty())
        return chosen;
    // With no preference matched, English is tried and then the first supported id. The answer is
    // empty only when nothing is supported, which recognize() reports as an unsupported language.
    for (const QString& id : supported)
        if (id.startsWith(QLatin1String("en-")))
            return {id};
    return supported.isEmpty() ? QStringList() : QStringList{supported.front()};
}

// Joins the non-empty lines with newlines, keeping the total within the limit in UTF-8 bytes
// rather than characters. A line that had to be cut still counts as a line.
OCREngine::PlainText OCREngine::plainText(const std::vector<VisionJob::Line>& lines) {
    PlainText plain;
    qsizetype used = 0;
    for (const VisionJob::Line& line : lines) {
        if (line.text.isEmpty())
            continue;
        const qsizetype separator = plain.lineCount > 0 ? 1 : 0;
        // The newline is paid for before the text: with one byte left, a further line has no room,
        // so the text ends without a dangling newline and is marked truncated.
        const qsizetype room = OCRResult::textByteLimit - used - separator;
        if (room <= 0) {
            plain.truncated = true;
            break;
        }
        bool shortened = false;
        const QString cut = ocrByteCut(line.text, room, &shortened);
        if (separator)
            plain.text += QLatin1Char('\n');
        plain.text += cut;
        used += separator + utf8Length(cut);
        ++plain.lineCount;
        // NaN compares false with everything, so it needs its own test to count as low confidence.
        if (!std::isfinite(line.confidence) || line.confidence < lowConfidence)
            ++plain.lowConfidenceLines;
        if (shortened) {
            plain.truncated = true;
            break;
        }
    }
    return plain;
}

// Keeps the codes in the order found. An empty or oversized payload is dropped whole, since a
// shortened one would be a different code.
QList<OCRCode> OCREngine::collectCodes(const std::vector<VisionJob::Code>& found) {
    QList<OCRCode> codes;
    for (const VisionJob::Code& code : found) {
        const qsizetype bytes = utf8Length(code.payload);
        if (bytes < 1 || bytes > OCRCode::payloadByteLimit)
            continue;
        const OCRCode made{QUuid::createUuid(), code.payload, code.kind};
        if (codes.contains(made))
            continue;
        codes.append(made);
        if (codes.size() >= codeLimit)
            break;
    }
    return codes;
}

// The surplus lines are removed first, so the plain text and the Markdown are built from the same
// lines.
OCRResult OCREngine::assemble(const OCRImage& image, const OCROptions& options, VisionJob::Output output) {
    const bool tooMany = output.lines.size() > size_t(observationLimit);
    if (tooMany)
        output.lines.resize(observationLimit);
    const PlainText plain = plainText(output.lines);
    OCRResult result;
    result.imageID = image.id;
    result.completedAt = QDateTime::currentDateTime();
    result.lineCount = plain.lineCount;
    result.lowConfidenceLines = plain.lowConfidenceLines;
    result.truncated = plain.truncated || tooMany;
    result.text = plain.text;
    // The line counts come from the plain pass in both formats. A truncation it noticed stays
    // flagged even if the rendered Markdown fits.
    if (options.output == OCROutput::markdown) {
        std::vector<OCRLine> lines;
        lines.reserve(output.lines.size());
        for (const VisionJob::Line& line : output.lines)
            lines.push_back({line.text, line.box});
        bool shortened = false;
        result.text = ocrByteCut(OCRMarkdown::render(lines), OCRResult::textByteLimit, &shortened);
        result.truncated = shortened || tooMany || plain.truncated;
    }
    result.options = options;
    result.engineRevision = output.revision;
    result.codes = collectCodes(output.codes);
    return result;
}

// Applies the EXIF orientation; 1 and unknown values leave the picture as it is. Values 5 to 8
// swap the sides, so a 40×30 picture with orientation 6 comes out 30×40.
QImage OCREngine::upright(const QImage& decoded, quint32 orientation) {
    switch (orientation) {
    case 2: return decoded.mirrored(true, false);
    case 3: return decoded.transformed(QTransform().rotate(180));
    case 4: return decoded.mirrored(false, true);
    // The order matters: at height h, the turn takes (x, y) to (h-1-y, x) and the mirror takes
    // that to (y, x). Mirroring first would give orientation 7.
    case 5: return decoded.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return decoded.transformed(QTransform().rotate(90));
    case 7: return decoded.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8: return decoded.transformed(QTransform().rotate(270));
    default: return decoded;
    }
}

std::expected<OCRImage, OCRError> OCREngine::loadImage(const QString& path, const QString& name, std::stop_token stop) {
    return OCRImage::fromFile(path, name, [stop] { return stop.stop_requested(); });
}

// The lock covers only the cache, not the scan, so a slow scan doesn't hold up other readers. Two
// calls may therefore scan at once, and the later one to finish sets the cache. A failed scan
// leaves the earlier cache in place.
std::expected<OCREngine::Supported, OCRError> OCREngine::supported(bool fresh) {
    {
        std::lock_guard held(m_lock);
        if (!fresh && m_supported)
            return *m_supported;
    }
    const auto installed = m_settings.installedLanguages();
    if (!installed)
        return std::unexpected(installed.error());
    Supported ids;
    for (const QString& name : *installed) {
        const QString id = localeID(name);
        // Ids must be unique and differ from the automatic choice, because recognize() maps each
        // id back to its Tesseract name. Of two names with the same id, the first wins.
        if (OCROptions::isValidLanguage(id) && id != OCROptions::automaticLanguage
            && std::none_of(ids.cbegin(), ids.cend(), [&id](const auto& known) { return known.first == id; }))
            ids.append({id, name});
    }
    std::lock_guard held(m_lock);
    m_supported = ids;
    return ids;
}

std::expected<QList<OCRLanguage>, OCRError> OCREngine::languages(OCRQuality, std::stop_token stop) {
    if (stop.stop_requested())
        return std::unexpected(OCRError::of(Kind::cancelled));
    // Both qualities read with the same installed models; Accurate differs in how the picture is prepared.
    const auto ids = supported(true);
    if (!ids)
        return std::unexpected(ids.error());
    // The scan takes no stop token, so a stop during it is noticed only here.
    if (stop.stop_requested())
        return std::unexpected(OCRError::of(Kind::cancelled));
    QList<OCRLanguage> languages;
    for (const auto& [id, name] : *ids) {
        // The limit applies in scan order, before sorting. Ids beyond it are missing from the list
        // but stay in the cache, where recognize() still accepts them.
        if (languages.size() >= languageLimit)
            break;
        languages.append({id, englishName(name)});
    }
    QCollator collator(QLocale::system());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(languages.begin(), languages.end(),
                     [&collator](const OCRLanguage& a, const OCRLanguage& b) { return collator.compare(a.name, b.name) < 0; });
    return languages;
}

std::expected<OCRResult, OCRError> OCREngine::recognize(const OCRImage& image, const OCROptions& options,
                                                        Progress progress, std::stop_token stop) {
    if (stop.stop_requested())
        return std::unexpected(OCRError::of(Kind::cancelled));
    if (!OCROptions::isValidLanguage(options.language))
        return std::unexpected(OCRError::of(Kind::unsupportedLanguage));
    // The bytes are examined again and compared with the image's own fields, so a record that
    // doesn't match its data is refused before the full decode.
    const auto checked = OCRImage::fromData(image.data, image.name, [stop] { return stop.stop_requested(); });
    if (!checked)
        return std::unexpected(checked.error());
    if (checked->width != image.width || checked->height != image.height || checked->orientation != image.orientation)
        return std::unexpected(OCRError::of(Kind::unsupportedImage));
    const auto picture = decode(image);
    if (!picture)
        return std::unexpected(picture.error());

    const auto ids = supported(false);
    if (!ids)
        return std::unexpected(ids.error());
    QStringList supportedIDs;
    for (const auto& entry : *ids)
        supportedIDs.append(entry.first);
    // An explicit language must be installed; there is no falling back to another one. Only the
    // automatic setting chooses for itself.
    QStringList chosen;
    if (options.language == OCROptions::automaticLanguage)
        chosen = automaticChoice(m_settings.preferredLanguages(), supportedIDs);
    else if (supportedIDs.contains(options.language))
        chosen = {options.language};
    else
        return std::unexpected(OCRError::of(Kind::unsupportedLanguage));
    if (chosen.isEmpty())
        return std::unexpected(OCRError::of(Kind::unsupportedLanguage));
    QStringList tesseractNames;
    // Walks the chosen ids on the outside to keep their order of preference: "de-DE" and "en-US"
    // become "deu+eng".
    for (const QString& id : chosen)
        for (const auto& entry : *ids)
            if (entry.first == id)
                tesseractNames.append(entry.second);

    VisionJob::Request request;
    request.languages = tesseractNames.join(QLatin1Char('+'));
    request.correctLanguage = options.correctLanguage;
    request.upscale = options.quality == OCRQuality::accurate;
    request.readCodes = true;
    // At most one report per interval reaches the caller; none once the call was stopped.
    struct Throttle {
        std::mutex lock;
        std::chrono::steady_clock::time_point last{};
        bool stopped = false;
    };
    // Shared by the progress and cancel closures, so it lives as long as either of them. A report
    // that comes too early is dropped, not delayed.
    auto throttle = std::make_shared<Throttle>();
    if (progress)
        request.progress = [throttle, progress](std::optional<double> value) {
            {
                std::lock_guard held(throttle->lock);
                const auto now = std::chrono::steady_clock::now();
                if (throttle->stopped || now - throttle->last < progressInterval)
                    return;
                throttle->last = now;
            }
            // Called after the lock is released, so a slow receiver can't block cancelling; a
            // report already past the check may still arrive after the stop. Values outside 0 to 1
            // become "no value": 0.5 passes, 1.2 doesn't.
            progress(value && std::isfinite(*value) && *value >= 0 && *value <= 1 ? value : std::nullopt);
        };
    // Both closures below share ownership, so the job stays alive until the last of them is gone.
    auto job = std::make_shared<VisionJob>(*picture, std::move(request));
    const auto limit = options.quality == OCRQuality::accurate ? m_settings.accurateLimit : m_settings.fastLimit;
    auto perform = m_settings.perform;
    auto run = BlockingCall::run<std::expected<VisionJob::Output, OCRError>>(
        limit, *m_settings.gate,
        [job, throttle] {
            {
                std::lock_guard held(throttle->lock);
                // Set before the job is cancelled, so that reports made while it winds down are
                // dropped.
                throttle->stopped = true;
            }
            job->cancel();
        },
        [job, perform] { return perform(*job); }, stop);
    // Two layers of failure: the outer one says the call didn't complete, the inner one, checked
    // further down, is the job's own error.
    if (!run) {
        switch (run.error()) {
        case BlockingCall::Failure::timedOut: return std::unexpected(OCRError::of(Kind::timedOut));
        case BlockingCall::Failure::busy: return std::unexpected(OCRError::of(Kind::busy));
        case BlockingCall::Failure::cancelled: return std::unexpected(OCRError::of(Kind::cancelled));
        }
    }
    // A stop that came as the job finished still wins over its result.
    if (stop.stop_requested())
        return std::unexpected(OCRError::of(Kind::cancelled));
    if (!*run)
        return std::unexpected(run->error());
    return assemble(image, options, std::move(**run));
}

} // namespace talvorn
