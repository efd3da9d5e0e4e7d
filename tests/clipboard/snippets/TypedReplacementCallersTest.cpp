// Every tool that types text into another window by pasting it: what the window's paste key reads,
// and what the user has again once the window fetched it. The table runs each caller over the same
// fakes, so a caller that lends PRIMARY and keeps it, or restores the clipboard it should leave, shows
// as one failing row.

#include "tests/clipboard/controller/ClipboardControllerFixture.h"

#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/clipboard/picker/ClipboardPickerController.h"
#include "TALVORN/clipboard/snippets/SnippetExpander.h"
#include "TALVORN/kit/TypedReplacement.h"
#include "TALVORN/launcher/selectionbar/TextServiceKeys.h"
#include "TALVORN/launcher/textactions/TextActionServices.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeHotKeys.h"
#include "platform/testing/FakeKeyListener.h"
#include "platform/testing/FakeKeySender.h"
#include "platform/testing/FakeSelectionReader.h"
#include "platform/testing/FakeSpeechRecognizer.h"
#include "platform/testing/FakeWindowSystem.h"

#include <QSignalSpy>
#include <array>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Item = platform::Pasteboard::Item;
using Chord = platform::KeySender::Chord;

constexpr quint32 frontWindow = 42;
const QString usersCopy = QStringLiteral("the user's copy");
const Item usersSelection = platform::Pasteboard::plainTextItem(QStringLiteral("git status"));

enum class Caller { snippet, picker, cleanPaste, textService, dictation };

// The window in front, by the key it pastes with.
struct Place {
    const char* name;
    Chord chord;
    // The user had text selected (what a middle-click pastes); else nobody owned PRIMARY.
    bool selected;
};
// A stock xterm's Shift+Insert reads PRIMARY; an editor's Control+V reads the clipboard.
const Place terminalWithSelection{"a terminal where text is selected", {118, platform::KeyModifier::shift, true}, true};
const Place terminalWithout{"a terminal where nothing is selected", {118, platform::KeyModifier::shift, true}, false};
const Place editorWithSelection{"an editor where text is selected", {55, platform::KeyModifier::control}, true};

struct Row {
    Caller caller;
    Place place;
    // The paste key goes out; a text service types nothing into a terminal (it would reach the shell).
    bool pastes = true;
    friend void PrintTo(const Row& row, std::ostream* os) { *os << int(row.caller) << " into " << row.place.name; }
};

class TypedReplacementCallersTest : public testing::ClipboardControllerFixture, public ::testing::WithParamInterface<Row> {
protected:
    ~TypedReplacementCallersTest() override {
        if (dictation)
            dictation->shutDown();
        testing::waitForPooledWork();
    }

    // What the caller pastes, and what the clipboard holds once the window fetched it.
    struct Expected {
        QString pasted;
        QString clipboardAfter;
    };

    // Builds the caller on the shared fakes and asks it for one replacement in the window in front.
    Expected start(Caller caller) {
        switch (caller) {
        case Caller::snippet: {
            board.copyTextElsewhere(usersCopy);
            makeSnippets();
            listener.typeText(QStringLiteral(";sig"), frontWindow);
            // Snippets borrow the clipboard: the user's copy comes back.
            return {QStringLiteral("Best, 2031"), usersCopy};
        }
        case Caller::picker: {
            startWatching();
            for (const QString& text : {QStringLiteral("oldest"), QStringLiteral("middle"), QStringLiteral("newest")}) {
                now += 1;
                copyText(text);
                tick();
            }
            picker = std::make_unique<ClipboardPickerController>(ClipboardPickerController::Dependencies{
                *controller, defaults, std::make_unique<GlobalShortcutRegistry>(hotKeys, GlobalShortcutRegistry::signatureFrom("TVCL")),
                keys, board, [] { return std::optional(ClipboardPickerController::Target{frontWindow, 500}); },
                [this](quint32 window) { keys.setFocusedWindow(window); }, [](qint64) { return true; },
                [](const QString& text) { return text; }, {}, {}});
            picker->setEnabled(true);
            picker->showPicker();
            picker->moveSelection(1);
            pickerJob = picker->choose(*picker->selectedEntry(), ClipboardPickerController::Choice::paste);
            // The picker copies the record: it stays on the clipboard.
            return {QStringLiteral("middle"), QStringLiteral("middle")};
        }
        case Caller::cleanPaste: {
            const QString dirty = QStringLiteral("Read https://example.org/a?id=1&utm_source=x\u200B now");
            const QString cleaned = QStringLiteral("Read https://example.org/a?id=1 now");
            board.copyTextElsewhere(dirty);
            cleanPaste = std::make_unique<CleanPasteController>(CleanPasteController::Dependencies{
                defaults, board, keys, &identity, [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 30)); }});
            cleanPaste->cleanAndPaste();
            // Clean paste cleans the copy in place: the cleaned text stays.
            return {cleaned, cleaned};
        }
        case Caller::textService: {
            board.copyTextElsewhere(usersCopy);
            windows.setActiveWindow(frontWindow);
            // An X selection only, with no accessible field to write into: the result is pasted.
            reader->setSelection(platform::SelectedText{QStringLiteral("alpha"), std::nullopt, 4242, std::nullopt});
            textActions.setEnabled(true);
            serviceKeys = std::make_unique<TextServiceKeys>(
                TextServiceKeys::Dependencies{defaults, nullptr, reader, services, &windows, &keys, &board});
            serviceFinished = std::make_unique<QSignalSpy>(serviceKeys.get(), &TextServiceKeys::finished);
            serviceKeys->run(QStringLiteral("uppercase"));
            // Pasted, the user's copy comes back; refused, the result waits on the clipboard.
            return {QStringLiteral("ALPHA"), GetParam().pastes ? usersCopy : QStringLiteral("ALPHA")};
        }
        case Caller::dictation: {
            board.copyTextElsewhere(usersCopy);
            speech->setTranscript(QStringLiteral("hello world"), 1600);
            dictation = std::make_unique<DictationController>(DictationController::Dependencies{
                .defaults = defaults,
                .clock = clock,
                .input = nullptr,
                .keys = &keys,
                .pasteboard = &board,
                .audio = audio,
                .speech = speech,
                .frontmost =
                    [] {
                        return std::optional(DictationController::Target{frontWindow, QStringLiteral("org.example.Editor"),
                                                                         QStringLiteral("Editor")});
                    },
                .activate = {},
                .recordingsFolder = testing::temporaryFolder()});
            dictation->setEnabled(true);
            dictation->startListening(false);
            if (!waitUntil([&] { return audio->openRecordings() == 1; }))
                ADD_FAILURE() << "the microphone never opened";
            audio->play(std::vector<qint16>(3200, 1000));
            if (!waitUntil([&] { return dictation->partial() == QStringLiteral("hello world"); }))
                ADD_FAILURE() << "the running text never arrived";
            dictation->stopListening();
            if (!waitUntil([&] { return dictation->phase() == DictationController::Phase::idle(); }))
                ADD_FAILURE() << "the dictation never finished";
            // The paste waits on the dictation's own (virtual) clock.
            clock.advance(60ms);
            return {QStringLiteral("Hello world"), usersCopy};
        }
        }
        return {};
    }

    // The snippet ";sig", expanded at once, on the shared fakes.
    void makeSnippets() {
        snippets = std::make_unique<SnippetExpander>(SnippetExpander::Dependencies{
            listener, keys, board, [] { return QDateTime(QDate(2031, 1, 2), QTime(3, 4)); }, [] { return QTimeZone::utc(); }});
        snippets->replacement().setTiming({1ms, 1ms, 3, 5000ms});
        snippets->update({TextSnippet{QUuid::createUuid(), QStringLiteral("Sig"), {}, QStringLiteral("Best, {{year}}"), QStringLiteral(";sig")}},
                         {true, SnippetExpansionTrigger::immediately}, true);
    }

    bool pasteKeySent(const Chord& chord) const {
        return std::ranges::any_of(keys.sent(), [&](const platform::FakeKeySender::Sent& sent) {
            return sent.kind == platform::FakeKeySender::Sent::Kind::keyPress && sent.keyCode == chord.keyCode;
        });
    }
    // The caller is through with the replacement.
    bool ended(Caller caller) const {
        switch (caller) {
        case Caller::snippet:
            return !snippets->isExpanding();
        case Caller::picker:
            return pickerJob && pickerJob->isFinished();
        case Caller::textService:
            return !serviceFinished->isEmpty();
        case Caller::cleanPaste:
        case Caller::dictation:
            return true;
        }
        return true;
    }
    static std::string textOf(const std::optional<Item>& item) {
        return item && !item->entries.isEmpty() ? item->entries.first().second.toStdString() : "(nobody owns PRIMARY)";
    }

    platform::FakeKeySender keys;
    platform::FakeKeyListener listener;
    platform::FakeHotKeys hotKeys;
    platform::FakeApplicationIdentity identity;
    platform::FakeWindowSystem windows;
    platform::FakeContinuousClock clock;
    std::shared_ptr<platform::FakeSelectionReader> reader = std::make_shared<platform::FakeSelectionReader>();
    std::shared_ptr<platform::FakeAudioSystem> audio = std::make_shared<platform::FakeAudioSystem>();
    std::shared_ptr<platform::FakeSpeechRecognizer> speech = std::make_shared<platform::FakeSpeechRecognizer>();
    TextActionsController textActions{TextActionsController::Dependencies{defaults, [](const QUrl&) { return true; }}};
    TextActionServices services{textActions, &board};

    std::unique_ptr<SnippetExpander> snippets;
    std::unique_ptr<ClipboardPickerController> picker;
    std::shared_ptr<ClipboardJob> pickerJob;
    std::unique_ptr<CleanPasteController> cleanPaste;
    std::unique_ptr<TextServiceKeys> serviceKeys;
    std::unique_ptr<QSignalSpy> serviceFinished;
    std::unique_ptr<DictationController> dictation;
};

TEST_P(TypedReplacementCallersTest, ThePasteKeyReadsTheTextAndTheUserHasTheirSelectionAndClipboardBack) {
    const Row& row = GetParam();
    keys.setFocusedWindow(frontWindow);
    keys.setPasteChord(row.place.chord);
    const std::optional<Item> selected = row.place.selected ? std::optional(usersSelection) : std::nullopt;
    board.selectElsewhere(selected);

    const Expected expected = start(row.caller);
    if (!row.pastes) {
        ASSERT_TRUE(waitUntil([&] { return ended(row.caller); }, 5000)) << "the caller never ended";
        EXPECT_FALSE(pasteKeySent(row.place.chord)) << "the paste key went out";
        EXPECT_EQ(textOf(board.primary()), textOf(selected));
        EXPECT_EQ(board.string(), expected.pasted) << "the result waits on the clipboard";
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return pasteKeySent(row.place.chord); }, 5000)) << "the paste key never went out";
    EXPECT_EQ(board.string(), expected.pasted);
    // Only a terminal's paste key may read PRIMARY: the text is lent there for the paste alone.
    EXPECT_EQ(textOf(board.primary()), row.place.chord.terminal ? expected.pasted.toStdString() : textOf(selected))
        << "what the paste key reads on PRIMARY";

    board.fetchBy(frontWindow);
    ASSERT_TRUE(waitUntil([&] { return ended(row.caller); }, 5000)) << "the caller never ended";
    EXPECT_EQ(textOf(board.primary()), textOf(selected)) << "a middle-click pastes what the user selected";
    EXPECT_EQ(board.primary().has_value(), selected.has_value());
    EXPECT_EQ(board.string(), expected.clipboardAfter);
}

// Two tools typing at once (a dictation still waiting to be fetched when an expansion starts) lend the
// clipboard through its one lender: the user's copy comes back once, after both, and never over a
// copy the user made meanwhile.
class OverlappingLoansTest : public TypedReplacementCallersTest {};

TEST_P(OverlappingLoansTest, TheUsersCopyComesBackOnceAfterBothAndNeverOverANewerCopy) {
    keys.setFocusedWindow(frontWindow);
    keys.setPasteChord(GetParam().place.chord);
    board.selectElsewhere(usersSelection);
    const auto pasteKeys = [this] {
        return std::ranges::count_if(keys.sent(), [this](const platform::FakeKeySender::Sent& sent) {
            return sent.kind == platform::FakeKeySender::Sent::Kind::keyPress && sent.keyCode == GetParam().place.chord.keyCode;
        });
    };
    for (const bool copiesMeanwhile : {false, true}) {
        SCOPED_TRACE(copiesMeanwhile ? "the user copies while both wait" : "both are fetched");
        keys.clearSent();
        start(Caller::dictation);
        ASSERT_TRUE(waitUntil([&] { return pasteKeys() == 1; }, 5000)) << "the dictation's paste key never went out";
        if (!snippets)
            makeSnippets();
        listener.typeText(QStringLiteral(";sig"), frontWindow);
        ASSERT_TRUE(waitUntil([&] { return pasteKeys() == 2; }, 5000)) << "the expansion's paste key never went out";
        EXPECT_EQ(board.string(), QStringLiteral("Best, 2031"));
        if (copiesMeanwhile) {
            board.copyTextElsewhere(QStringLiteral("a newer copy"));
        } else {
            board.fetchBy(frontWindow);
            // The dictation's text was replaced before it was read: its wait ends at its limit.
            board.expireWaiters();
        }
        ASSERT_TRUE(waitUntil([&] { return !snippets->isExpanding(); }, 5000)) << "the expansion never ended";
        EXPECT_EQ(board.string(), copiesMeanwhile ? QStringLiteral("a newer copy") : usersCopy);
        EXPECT_EQ(board.loansOut(), 0);
        EXPECT_EQ(textOf(board.primary()), textOf(usersSelection));
        dictation->shutDown();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OverlappingLoansTest,
                         ::testing::Values(Row{Caller::dictation, editorWithSelection}, Row{Caller::dictation, terminalWithSelection}),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.place.chord.terminal ? "IntoATerminal" : "IntoAnEditor");
                         });

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    static const std::array<const char*, 5> callers{"Snippet", "Picker", "CleanPaste", "TextService", "Dictation"};
    const Place& place = info.param.place;
    return std::string(callers.at(std::size_t(info.param.caller))) +
           (place.chord.terminal ? (place.selected ? "IntoATerminalWithASelection" : "IntoATerminalWithNone") : "IntoAnEditor");
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedReplacementCallersTest,
    ::testing::Values(Row{Caller::snippet, terminalWithSelection}, Row{Caller::snippet, terminalWithout},
                      Row{Caller::snippet, editorWithSelection}, Row{Caller::picker, terminalWithSelection},
                      Row{Caller::picker, terminalWithout}, Row{Caller::picker, editorWithSelection},
                      Row{Caller::cleanPaste, terminalWithSelection}, Row{Caller::cleanPaste, terminalWithout},
                      Row{Caller::cleanPaste, editorWithSelection}, Row{Caller::textService, terminalWithSelection, false},
                      Row{Caller::textService, terminalWithout, false}, Row{Caller::textService, editorWithSelection},
                      Row{Caller::dictation, terminalWithSelection}, Row{Caller::dictation, terminalWithout},
                      Row{Caller::dictation, editorWithSelection}),
    rowName);

} // namespace
} // namespace talvorn
