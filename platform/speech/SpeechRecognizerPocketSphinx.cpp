/*
 * Recognises speech through the PocketSphinx C library, whose functions are looked up at run time
 * into one table shared by the process. A recogniser keeps a map from locale to model files;
 * asking for a decoder picks a model from it and ends in a load guarded by one mutex. For a known
 * script, a small language model and dictionary are first built from its words and put in place of
 * the model's own. The decoder handed back owns the library objects and turns samples into text
 * between start and finish.
 */
#include "platform/speech/SpeechRecognizerPocketSphinx.h"

#include "platform/libraries/SystemLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <err.h>
#include <pocketsphinx.h>

namespace talvorn::platform {

namespace {

// Expanded twice, once to declare a pointer for each function and once to resolve it by name, so a
// function added here gets both.
#define TALVORN_SPHINX_FUNCTIONS(X) \
    X(ps_args) \
    X(ps_init) \
    X(ps_free) \
    X(ps_start_utt) \
    X(ps_process_raw) \
    X(ps_end_utt) \
    X(ps_get_hyp) \
    X(cmd_ln_init) \
    X(cmd_ln_free_r) \
    X(err_set_logfp)

// Each pointer takes its type from the library's header through decltype, so calls through the
// table are type-checked like direct ones.
struct SphinxFunctions {
#define TALVORN_SPHINX_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_SPHINX_FUNCTIONS(TALVORN_SPHINX_SLOT)
#undef TALVORN_SPHINX_SLOT
};

const std::expected<SphinxFunctions, PlatformError>& sphinxFunctions() {
    // A local static is initialised once even when several threads arrive together. A failure is
    // kept as well: a library installed later is found only after a restart.
    static const std::expected<SphinxFunctions, PlatformError> loaded =
        []() -> std::expected<SphinxFunctions, PlatformError> {
        auto library = SystemLibrary::open({"libpocketsphinx.so.3", "libsphinxbase.so.3"},
                                           QStringLiteral("speech recognition"));
        if (!library)
            return std::unexpected(library.error());
        SphinxFunctions functions;
#define TALVORN_SPHINX_RESOLVE(name) library->resolve(functions.name, #name);
        TALVORN_SPHINX_FUNCTIONS(TALVORN_SPHINX_RESOLVE)
#undef TALVORN_SPHINX_RESOLVE
        if (auto complete = library->finish(); !complete)
            return std::unexpected(complete.error());
        // The decoder logs every step of loading to standard error otherwise.
        functions.err_set_logfp(nullptr);
        return functions;
    }();
    return loaded;
}

// "en-us" → "en-US"; "de" stays "de".
QString localeOfFolder(const QString& name) {
    // Only the first part is lowered and the others are raised, so "zh-hant" becomes "zh-HANT";
    // lookups ignore case, so this matters only for display.
    const QStringList parts = name.split(QLatin1Char('-'));
    QString locale = parts.value(0).toLower();
    for (int i = 1; i < parts.size(); ++i)
        locale += QLatin1Char('-') + parts[i].toUpper();
    return locale;
}

// Owns the configuration and the decoder. m_running is true exactly while an utterance is open,
// which keeps the library's start and end calls paired.
class PocketSphinxDecoder final : public SpeechDecoder {
public:
    PocketSphinxDecoder(const SphinxFunctions& ps, cmd_ln_t* config, ps_decoder_t* decoder)
        : m_ps(ps)
        , m_config(config)
        , m_decoder(decoder) {}
    ~PocketSphinxDecoder() override {
        if (m_running)
            m_ps.ps_end_utt(m_decoder);
        m_ps.ps_free(m_decoder);
        m_ps.cmd_ln_free_r(m_config);
    }

    std::expected<void, PlatformError> start() override {
        // The library refuses to start an utterance while another is open, so an unfinished one is
        // ended first and its text dropped.
        if (m_running)
            m_ps.ps_end_utt(m_decoder);
        m_running = m_ps.ps_start_utt(m_decoder) >= 0;
        if (!m_running)
            return std::unexpected(PlatformError{QStringLiteral("Speech recognition couldn't start.")});
        return {};
    }
    void feed(const qint16* samples, qsizetype count) override {
        // Samples outside an utterance are dropped silently. The two FALSE arguments ask for the
        // search to run now and say that this is not the whole utterance.
        if (m_running && count > 0)
            m_ps.ps_process_raw(m_decoder, samples, size_t(count), FALSE, FALSE);
    }
    QString partial() override { return hypothesis(); }
    QString finish() override {
        if (!m_running)
            return {};
        // Ending the utterance lets the library finish its search, so the text is read afterwards
        // and may differ from the last partial one. A second finish() returns an empty string.
        m_ps.ps_end_utt(m_decoder);
        m_running = false;
        return hypothesis();
    }

private:
    QString hypothesis() {
        int32 score = 0;
        // The library returns null when it has heard nothing, and it owns the text otherwise,
        // hence the copy into a QString.
        const char* text = m_ps.ps_get_hyp(m_decoder, &score);
        return text ? QString::fromUtf8(text).simplified() : QString();
    }

    const SphinxFunctions& m_ps;
    cmd_ln_t* m_config;
    ps_decoder_t* m_decoder;
    bool m_running = false;
};

} // namespace

SpeechRecognizerPocketSphinx::SpeechRecognizerPocketSphinx(QString modelRoot) {
    const QDir root(modelRoot);
    // A missing root lists no folders and leaves the map empty. If two folder names give the same
    // locale, emplace keeps the first in name order.
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (auto model = modelIn(root.filePath(name)))
            m_models.emplace(localeOfFolder(name), *model);
    }
}

SpeechRecognizerPocketSphinx::SpeechRecognizerPocketSphinx(QString locale, Model model) {
    m_models.emplace(std::move(locale), std::move(model));
}

std::optional<SpeechRecognizer::Model> SpeechRecognizerPocketSphinx::modelIn(const QString& folder) {
    const QDir dir(folder);
    const QString name = QFileInfo(folder).fileName();
    Model model;
    model.acousticModel = dir.filePath(name);
    model.languageModel = dir.filePath(name + QStringLiteral(".lm.bin"));
    const QStringList dictionaries = dir.entryList({QStringLiteral("*.dict")}, QDir::Files, QDir::Name);
    // For a folder "en-us" this needs the directory "en-us/en-us", the file "en-us/en-us.lm.bin"
    // and at least one dictionary, of which the first by name is used.
    if (dictionaries.isEmpty() || !QFileInfo(model.acousticModel).isDir() || !QFileInfo::exists(model.languageModel))
        return std::nullopt;
    model.dictionary = dir.filePath(dictionaries.first());
    return model;
}

QString SpeechRecognizerPocketSphinx::unsupportedReason() const {
    // Asking this opens the library if nothing has yet; its error takes precedence over a missing
    // model.
    const auto& functions = sphinxFunctions();
    if (!functions)
        return functions.error().message;
    if (m_models.empty())
        return QStringLiteral("No speech model is installed. Install the package pocketsphinx-en-us, then try again.");
    return {};
}

QStringList SpeechRecognizerPocketSphinx::locales() const {
    QStringList locales;
    for (const auto& entry : m_models)
        locales << entry.first;
    return locales;
}

std::optional<QString> SpeechRecognizerPocketSphinx::servingLocale(const QString& locale) const {
    const Model* model = modelFor(locale);
    if (!model)
        return std::nullopt;
    // Finds the key by the address of the model that modelFor returned, so the answer agrees with
    // what decoder() loads. The binding must stay a reference: the address of a copy would match
    // nothing.
    for (const auto& [installed, files] : m_models)
        if (&files == model)
            return installed;
    return std::nullopt;
}

QString SpeechRecognizerPocketSphinx::modelName(const QString& locale) const {
    const Model* model = modelFor(locale);
    return model ? QFileInfo(model->acousticModel).fileName() : QString();
}

// An exact match returns at once, while the first match by language is only remembered. With
// "en-GB" and "en-US" installed, "en-us" gives "en-US", but "en-AU" gives "en-GB", the first in
// key order. The pointer leads into m_models.
const SpeechRecognizer::Model* SpeechRecognizerPocketSphinx::modelFor(const QString& locale) const {
    auto match = m_models.end();
    for (auto it = m_models.begin(); it != m_models.end(); ++it) {
        if (it->first.compare(locale, Qt::CaseInsensitive) == 0)
            return &it->second;
        if (match == m_models.end() &&
            it->first.section(QLatin1Char('-'), 0, 0).compare(locale.section(QLatin1Char('-'), 0, 0), Qt::CaseInsensitive) == 0)
            match = it;
    }
    return match == m_models.end() ? nullptr : &match->second;
}

std::expected<std::unique_ptr<SpeechDecoder>, PlatformError>
SpeechRecognizerPocketSphinx::decoder(const QString& locale) {
    const auto& functions = sphinxFunctions();
    if (!functions)
        return std::unexpected(functions.error());
    const Model* model = modelFor(locale);
    if (!model)
        return std::unexpected(PlatformError{QStringLiteral("No speech model for %1 is installed.").arg(locale)});
    return load(locale, model->acousticModel.toUtf8(), model->languageModel.toUtf8(), model->dictionary.toUtf8());
}

std::expected<std::unique_ptr<SpeechDecoder>, PlatformError>
SpeechRecognizerPocketSphinx::restrictedDecoder(const QString& locale, const QStringList& vocabulary) {
    // A missing library or model is an error here, but each later obstacle, from an unreadable
    // dictionary to a failed temporary file, falls back to the full model.
    const auto& functions = sphinxFunctions();
    if (!functions)
        return std::unexpected(functions.error());
    const Model* model = modelFor(locale);
    if (!model)
        return std::unexpected(PlatformError{QStringLiteral("No speech model for %1 is installed.").arg(locale)});
    QFile full(model->dictionary);
    if (vocabulary.isEmpty() || !full.open(QIODevice::ReadOnly))
        return decoder(locale);
    const Restricted cut = restricted(full.readAll(), vocabulary);
    if (cut.words.isEmpty())
        return decoder(locale);
    // Read only while the decoder loads; the folder is the user's alone and goes right after.
    QTemporaryDir folder;
    if (!folder.isValid())
        return decoder(locale);
    const QString lmPath = folder.filePath(QStringLiteral("script.lm"));
    const QString dictPath = folder.filePath(QStringLiteral("script.dict"));
    for (const auto& [path, bytes] : {std::pair{lmPath, cut.languageModel}, std::pair{dictPath, cut.dictionary}}) {
        // Each file closes at the end of its round, which flushes it before the library opens it
        // by path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return decoder(locale);
    }
    return load(locale, model->acousticModel.toUtf8(), lmPath.toUtf8(), dictPath.toUtf8());
}

std::expected<std::unique_ptr<SpeechDecoder>, PlatformError>
SpeechRecognizerPocketSphinx::load(const QString& locale, const QByteArray& hmm, const QByteArray& lm,
                                   const QByteArray& dict) {
    // Not checked here: both callers have already returned if the library is missing. The locale
    // serves only the error messages.
    const auto& functions = sphinxFunctions();
    // Loading reads global defaults of the library: one load at a time.
    static std::mutex loading;
    std::lock_guard guard(loading);
    // The names and values form a variadic list that the null pointer ends; without it the library
    // would read past the arguments.
    cmd_ln_t* config = functions->cmd_ln_init(nullptr, functions->ps_args(), TRUE, "-hmm", hmm.constData(), "-lm",
                                              lm.constData(), "-dict", dict.constData(), "-logfn", "/dev/null",
                                              static_cast<const char*>(nullptr));
    if (!config)
        return std::unexpected(PlatformError{QStringLiteral("The speech model for %1 couldn't be read.").arg(locale)});
    ps_decoder_t* decoder = functions->ps_init(config);
    if (!decoder) {
        // No decoder object exists yet to own the configuration, so it is released here.
        functions->cmd_ln_free_r(config);
        return std::unexpected(PlatformError{QStringLiteral("The speech model for %1 couldn't be read.").arg(locale)});
    }
    return std::make_unique<PocketSphinxDecoder>(*functions, config, decoder);
}

namespace {

// A script's word as the dictionary spells its entries: lower case, without the punctuation around
// it ("Don't," → "don't").
QString dictionaryForm(const QString& word) {
    QString form = word.toLower();
    qsizetype start = 0;
    qsizetype end = form.size();
    // Only the ends are trimmed: "(well-known)" becomes "well-known", and a word made of
    // punctuation alone becomes empty.
    while (start < end && !form.at(start).isLetterOrNumber())
        ++start;
    while (end > start && !form.at(end - 1).isLetterOrNumber())
        --end;
    return form.mid(start, end - start);
}

// ARPA files hold base-10 logarithms; 0.001 becomes "-3.0000".
QByteArray logOf(double probability) { return QByteArray::number(std::log10(probability), 'f', 4); }

// The share of a word's context that goes to the words that follow it in the script: a reader mostly
// reads on, and the rest backs off to any word of the script (a skip, a repeat, an ad-lib).
constexpr double followOn = 0.999;

} // namespace

SpeechRecognizerPocketSphinx::Restricted SpeechRecognizerPocketSphinx::restricted(const QByteArray& dictionary,
                                                                                  const QStringList& vocabulary) {
    // Each entry's lines: "word PH O NES", then "word(2) …" for another pronunciation.
    std::map<QString, QByteArray> lines;
    QSet<QString> wanted;
    for (const QString& word : vocabulary)
        if (const QString form = dictionaryForm(word); !form.isEmpty()) {
            wanted.insert(form);
            // "dont" for "don't": a script without its apostrophes still finds the word.
            wanted.insert(QString(form).remove(QLatin1Char('\'')));
        }
    for (const QByteArray& line : dictionary.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        QByteArray head = line.left(space);
        // "read(2)" is filed under "read", so alternative pronunciations are kept along with the
        // main one.
        if (const qsizetype variant = head.indexOf('('); variant > 0)
            head.truncate(variant);
        const QString entry = QString::fromUtf8(head);
        // Entries are compared as they are spelt, so only lower-case ones can match the lowered
        // words.
        if (wanted.contains(entry))
            lines[entry] += line.trimmed() + '\n';
    }
    // The spoken order, with the words the dictionary does not know left out.
    QStringList spoken;
    for (const QString& word : vocabulary) {
        // The exact form wins over the bare one: "we're" becomes "were" only if the dictionary
        // lacks "we're". Repeats stay in the list, as the counts below need them.
        const QString form = dictionaryForm(word);
        if (lines.contains(form))
            spoken.append(form);
        else if (const QString bare = QString(form).remove(QLatin1Char('\'')); lines.contains(bare))
            spoken.append(bare);
    }
    Restricted result;
    if (spoken.isEmpty())
        return result;
    std::map<QString, int> counts;
    std::map<std::pair<QString, QString>, int> pairs;
    // How often each word stands first in a pair, the divisor for its bigrams. It differs from
    // counts by including the sentence start.
    std::map<QString, int> histories;
    QString previous = QStringLiteral("<s>");
    for (const QString& word : std::as_const(spoken)) {
        ++counts[word];
        ++pairs[{previous, word}];
        ++histories[previous];
        previous = word;
    }
    // The last word is paired with the sentence end, so it too has a successor.
    ++pairs[{previous, QStringLiteral("</s>")}];
    ++histories[previous];
    // Unigrams add one to every count, so each word stays reachable from anywhere in the script.
    const double total = double(spoken.size()) + 1 + double(counts.size()) + 1;
    const QByteArray backOff = logOf(1 - followOn);
    // The sentence start is only ever a context and never predicted, hence the conventional -99.
    QByteArray unigrams = "-99.0000 <s> " + backOff + "\n";
    // For "to be or not to be", total is 6 + 1 + 4 + 1 = 12. The end gets 2/12, "to" and "be" 3/12
    // each, "or" and "not" 2/12 each, which add up to 1.
    unigrams += logOf(2 / total) + " </s>\n";
    for (const auto& [word, count] : counts) {
        unigrams += logOf((count + 1) / total) + ' ' + word.toUtf8() + ' ' + backOff + '\n';
        result.dictionary += lines.at(word);
        result.words.append(word);
    }
    QByteArray bigrams;
    // In the same example "be" is followed once by "or" and once by the end, so each gets 0.999 *
    // 1 / 2, written as -0.3015.
    for (const auto& [pair, count] : pairs)
        bigrams += logOf(followOn * count / histories.at(pair.first)) + ' ' + pair.first.toUtf8() + ' ' + pair.second.toUtf8() + '\n';
    // The counts must match the lines that follow; the 2 stands for the sentence start and end,
    // giving 6 unigrams in the example.
    result.languageModel = "\\data\\\nngram 1=" + QByteArray::number(qsizetype(counts.size()) + 2) +
                           "\nngram 2=" + QByteArray::number(qsizetype(pairs.size())) + "\n\n\\1-grams:\n" + unigrams +
                           "\n\\2-grams:\n" + bigrams + "\n\\end\\\n";
    return result;
}

} // namespace talvorn::platform
