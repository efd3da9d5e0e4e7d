// The capture page's text recognition: the "Text found" section and its menu item, a recognition
// handed to the page, the reading card and the text card, and a picture's menu reading and sharing.
#include "TALVORN/capture/page/CaptureTextFoundSection.h"
#include "tests/capture/page/CapturePageFixture.h"
#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

using testing::CapturePageTest;

// The window's navigation as far as the page uses it: the module it asks for.
class ModuleNavigation final : public Navigation {
public:
    TalvornDestination destination() const override { return TalvornDestination::capture; }
    std::optional<TalvornModule> module() const override { return m_module; }
    std::optional<PageSection> section() const override { return std::nullopt; }
    const std::optional<QString>& requestedSheet() const override { return m_sheet; }
    void setDestination(TalvornDestination) override {}
    // Setting the module that is already held emits nothing. A listener that answers
    // moduleChanged() by setting another module therefore causes one more signal and no endless
    // chain.
    void setModule(std::optional<TalvornModule> module) override {
        if (module == m_module)
            return;
        m_module = module;
        emit moduleChanged();
    }
    void setSection(std::optional<PageSection>) override {}
    void setRequestedSheet(std::optional<QString>) override {}
    // The destination is dropped; a request to show one counts here only as a change of module,
    // with the same signal as setModule().
    void showDestination(TalvornDestination, std::optional<TalvornModule> module) override { setModule(module); }
    void showSection(PageSection) override {}

private:
    std::optional<TalvornModule> m_module;
    // Stays empty. It is a member because requestedSheet() returns a reference, which must stay
    // valid after the call.
    std::optional<QString> m_sheet;
};

// The page with text recognition as a published state the test sets, and the calls it receives.
class CapturePageTextFoundTest : public CapturePageTest {
protected:
    CapturePageTextFoundTest()
        : CapturePageTest(2, 0) {}

    // The hook has to be in place before make(), which builds the page from the dependencies. The
    // callbacks capture the fixture, so they read its members at the time of the call and not as
    // they were when the page was made.
    void makeWithText(bool textTools = true) {
        extend = [this, textTools](CapturePageV2::Dependencies& dependencies) {
            // Returns a copy of the state as it is at the call. The page sees a new state once it
            // asks again, which publish() brings about.
            dependencies.textFound = [this] { return state; };
            dependencies.textFoundActions.clear = [this] { ++clears; };
            dependencies.textFoundActions.cancel = [this] { ++cancels; };
            dependencies.textFoundActions.canCopy = [this] { return copyAllowed; };
            dependencies.textFoundActions.copy = [this] { ++copies; };
            dependencies.router = &router;
            if (textTools)
                dependencies.makeTextTools = [] { return new QWidget; };
        };
        make();
    }
    // The order matters: the state is stored first because refreshTextFound() reads it back
    // through the textFound callback. The events are then run so that visibility, layout and
    // wrapped text are settled when the test looks at them.
    void publish(CaptureTextFound next) {
        state = std::move(next);
        page->refreshTextFound();
        QApplication::processEvents();
    }
    // Keeps the order of the page's section list, so a test can check where "text" stands as well
    // as whether it is there.
    QStringList sectionIDs() const {
        QStringList ids;
        for (const V3SectionItem& item : page->page().sections())
            ids.append(item.id);
        return ids;
    }

    ModuleNavigation router;
    CaptureTextFound state;
    int clears = 0;
    int cancels = 0;
    int copies = 0;
    bool copyAllowed = false;
};

TEST_F(CapturePageTextFoundTest, TheSectionAndItsMenuItemFollowTheRecognitionBusyOrWithText) {
    makeWithText();
    CaptureTextFoundSection& section = *page->textFound();
    // Nothing has been published yet: a default state has no text and is not busy, so neither the
    // section nor its menu item may appear.
    EXPECT_FALSE(page->textSection()->isVisible());
    EXPECT_FALSE(sectionIDs().contains(QStringLiteral("text")));

    // Reading, with old text still there: the busy row, no Clear.
    publish({QStringLiteral("old text"), true, std::nullopt, QString(), std::nullopt});
    // The state holds both text and the busy flag, and busy wins: the old text stays hidden until
    // the reading ends.
    EXPECT_TRUE(page->textSection()->isVisible());
    EXPECT_EQ(sectionIDs(), (QStringList{"take", "text", "library", "tools", "textTools", "options"}));
    EXPECT_TRUE(section.busyRow()->isVisible());
    EXPECT_FALSE(section.textRow()->isVisible());
    EXPECT_FALSE(section.clearButton()->isVisible());
    EXPECT_EQ(section.progressBar()->maximum(), 0); // no fraction known: it only says that it works
    EXPECT_EQ(section.phaseText()->text(), QStringLiteral("Reading text…"));
    section.cancelButton()->click();
    EXPECT_EQ(cancels, 1);

    // A phase of its own replaces "Reading text…", which the section showed above when the
    // published phase was empty.
    publish({QString(), true, 0.5, QStringLiteral("Reading page 2"), std::nullopt});
    EXPECT_EQ(section.progressBar()->width(), CaptureTextFoundSection::progressWidth);
    // Compares the ratio, so the check does not depend on the bar's scale: for the fraction 0.5, a
    // maximum of 1000 would need a value of 500.
    EXPECT_EQ(section.progressBar()->value() * 2, section.progressBar()->maximum());
    EXPECT_EQ(section.phaseText()->text(), QStringLiteral("Reading page 2"));

    // Done: the text cut at 12 lines, Clear, Copy only when it may, Edit Text opens the tool's sheet.
    QStringList lines;
    // Thirty lines are well over the limit of 12, so the text row has to cut the view's height.
    for (int i = 1; i <= 30; ++i)
        lines.append(QStringLiteral("Line %1 of the scanned page").arg(i));
    publish({lines.join(QLatin1Char('\n')), false, std::nullopt, QString(),
             QStringLiteral("Text copied · 180 words. A second line of the message. And a third one that the card "
                            "leaves out, since the message keeps to two lines at most.")});
    EXPECT_TRUE(section.textRow()->isVisible());
    EXPECT_FALSE(section.busyRow()->isVisible());
    EXPECT_EQ(section.textView()->text(), lines.join(QLatin1Char('\n'))); // the whole text stays selectable
    // Exactly 12 whole lines: the height the label takes for the first 12 lines alone.
    QLabel twelve(QStringList(lines.mid(0, CaptureTextFoundSection::textLines)).join(QLatin1Char('\n')));
    // Without the same font the reference label would have another line height, and the comparison
    // of heights would say nothing about the number of lines.
    twelve.setFont(section.textView()->font());
    EXPECT_EQ(section.textView()->height(), twelve.sizeHint().height());
    EXPECT_TRUE(section.clearButton()->isVisible());
    // The published message has three sentences, more than fits, so the limit on visible lines is
    // really put to use here.
    EXPECT_LE(section.messageText()->visibleLines().size(), CaptureTextFoundSection::messageLines);
    // Brings the section to 40 pixels below the top of the visible area. The picture is taken
    // after the events have run, so it shows the page scrolled.
    page->page().scrollArea()->verticalScrollBar()->setValue(page->textSection()->y() - 40);
    QApplication::processEvents();
    testing::writeShot(*page, QStringLiteral("capture-page-text-found"));

    section.copyButton()->click();
    EXPECT_EQ(copies, 0); // not allowed now (too long, or recognition off)
    // Changed without publishing a state. The next click can copy only if the section asks canCopy
    // again and does not keep the answer from its last refresh.
    copyAllowed = true;
    section.copyButton()->click();
    EXPECT_EQ(copies, 1);
    section.clearButton()->click();
    EXPECT_EQ(clears, 1);
    section.editButton()->click();
    ASSERT_TRUE(page->page().sheet());
    EXPECT_EQ(page->page().sheet()->title, QStringLiteral("Text from an Image"));
    // Closes the sheet, so that it does not stay open over the section for the checks that follow.
    page->page().setSheet(std::nullopt);

    // An empty state, neither busy nor with text, takes away the section and its menu item
    // together.
    publish({});
    EXPECT_FALSE(page->textSection()->isVisible());
    EXPECT_FALSE(sectionIDs().contains(QStringLiteral("text")));
}

// The message is read under Copy and Edit Text across the section, not squeezed into what is left
// beside them.
TEST_F(CapturePageTextFoundTest, TheMessageIsShownWholeAcrossTheSection) {
    makeWithText();
    CaptureTextFoundSection& section = *page->textFound();
    const QString message = QStringLiteral("Text recognized. Review it before copying or sending it.");
    // The text has two short lines, so the room for the message is not affected by the cut at 12
    // lines.
    publish({QStringLiteral("Invoice 4711\nPaid on Tuesday"), false, std::nullopt, QString(), message});
    page->page().scrollArea()->verticalScrollBar()->setValue(page->textSection()->y() - 40);
    QApplication::processEvents();
    testing::writeShot(*page, QStringLiteral("capture-page-text-found-message"));
    KitText& shown = *section.messageText();
    ASSERT_TRUE(shown.isVisible());
    EXPECT_EQ(shown.text(), message);
    EXPECT_FALSE(shown.isTruncated());
    // The visible lines are joined with spaces and simplified, since a line may keep the space at
    // which it was wrapped. What remains has to equal the message word for word, so a line lost at
    // the end would show.
    EXPECT_EQ(shown.visibleLines().join(QLatin1Char(' ')).simplified(), message);
    // Both rectangles are mapped into the section's coordinates; positions relative to different
    // parents could not be compared.
    const QRect copy(section.copyButton()->mapTo(&section, QPoint(0, 0)), section.copyButton()->size());
    const QRect text(shown.mapTo(&section, QPoint(0, 0)), shown.size());
    // QRect::bottom() is the last row inside the rectangle: a button at y 10 with height 20 has
    // its bottom at 29, and a message starting at 30 lies directly below it.
    EXPECT_GE(text.top(), copy.bottom()) << "the message sits beside the buttons";
    EXPECT_LE(text.left(), copy.left());
}

TEST_F(CapturePageTextFoundTest, ARequestForTextRecognitionOpensItsSheetAndHandsTheRouterBack) {
    // Set before the page exists, so no moduleChanged() can reach the page: it has to look at the
    // router's module by itself when it comes on screen.
    router.setModule(TalvornModule::ocr); // waiting before the page comes on screen
    makeWithText();
    ASSERT_TRUE(page->page().sheet());
    EXPECT_EQ(page->page().sheet()->id, QStringLiteral("textTools"));
    // The page must set the module back. If it stayed at ocr, the second request below would be no
    // change, setModule() would return early and the page would never hear of it.
    EXPECT_EQ(router.module(), TalvornModule::screenshots);
    // Closed before the second request, so that the sheet found afterwards can only come from that
    // request.
    page->page().setSheet(std::nullopt);
    router.setModule(TalvornModule::ocr); // and while it is on screen
    ASSERT_TRUE(page->page().sheet());
    EXPECT_EQ(page->page().sheet()->id, QStringLiteral("textTools"));
    EXPECT_EQ(router.module(), TalvornModule::screenshots);
    // The sheet's ID alone does not prove that the tool is offered, so its card is looked up among
    // the page's tool cards by accessible name.
    EXPECT_TRUE(std::ranges::any_of(page->toolCards(), [](QAbstractButton* card) {
        return card->accessibleName() == QStringLiteral("Text from an Image File");
    }));
}

// A recognition engine that reads every picture as `text`, once the test lets it.
class GatedEngine final : public OCRProcessing {
public:
    explicit GatedEngine(QString text)
        : m_text(std::move(text)) {}
    // Loading is not held back by the gate. It reads the real file, so a test has to write a
    // picture that can be decoded first.
    std::expected<OCRImage, OCRError> loadImage(const QString& path, const QString& name, std::stop_token) override {
        return OCRImage::fromFile(path, name);
    }
    std::expected<QList<OCRLanguage>, OCRError> languages(OCRQuality, std::stop_token) override {
        return QList<OCRLanguage>{{QStringLiteral("en-US"), QStringLiteral("English")}};
    }
    // Reports a quarter done, then blocks its thread until open() is called or a stop is
    // requested. That gives a test a steady "still reading" state to inspect, with no race against
    // the end of the recognition.
    std::expected<OCRResult, OCRError> recognize(const OCRImage& image, const OCROptions& options, Progress progress,
                                                 std::stop_token stop) override {
        // Reported before the wait; afterwards it would not be seen while the gate is closed.
        progress(0.25);
        std::unique_lock held(m_lock);
        // The wait takes the stop token, so a cancellation wakes it even when open() is never
        // called. Without the token, Cancel would leave this thread blocked.
        m_changed.wait(held, stop, [&] { return m_open; });
        // Asked after the wait because the wait ends for either reason. A stop wins over an open
        // gate, so a cancelled reading returns no text.
        if (stop.stop_requested())
            return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
        OCRResult result;
        // The result carries the ID of the picture and the options it was asked with, so it can be
        // matched to its request.
        result.imageID = image.id;
        result.text = m_text;
        result.options = options;
        result.lineCount = 1;
        return result;
    }
    // Opens the gate for good: m_open is not reset, so later recognitions on the same engine run
    // straight through. The flag is set under the lock, so a thread between its check and its wait
    // cannot miss the wake-up.
    void open() {
        std::lock_guard held(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    QString m_text;
    std::mutex m_lock;
    // The plain std::condition_variable has no wait that takes a stop token, hence the "any" form.
    std::condition_variable_any m_changed;
    bool m_open = false;
};

// Text recognition on `engine`, switched on, as the coordinator's reader of pictures.
std::unique_ptr<OCRController> readerFor(std::shared_ptr<OCRProcessing> engine, CaptureCoordinator& capture) {
    OCRController::Dependencies recognition;
    recognition.engine = std::move(engine);
    auto ocr = std::make_unique<OCRController>(std::move(recognition));
    ocr->setEnabled(true);
    // The coordinator gets a plain pointer and no share in the ownership. The caller has to keep
    // the returned controller for as long as the coordinator may read through it.
    capture.textReader = [held = ocr.get()] { return held; };
    return ocr;
}

// The page handed a real text recognition: what it reads shows in "Text found", and the section's
// buttons act on the recognition itself.
TEST_F(CapturePageTextFoundTest, ARecognitionHandedToThePageShowsItsTextAndCopiesCancelsAndClearsIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("receipt.png"));
    QImage printed(200, 60, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before it is saved.
    printed.fill(Qt::white);
    ASSERT_TRUE(printed.save(picture));
    auto engine = std::make_shared<GatedEngine>(QStringLiteral("Total due 93 euros"));
    OCRController::Dependencies recognition;
    recognition.engine = engine;
    bool screenAccess = true;
    // Captured by reference: the test changes the answer later by changing the variable, with no
    // call to the controller.
    recognition.screenAccess = [&] { return screenAccess; };
    OCRController ocr(std::move(recognition));
    ocr.setEnabled(true);
    platform::FakePasteboard pasteboard;
    // Set before make(), like the hook in makeWithText(), but the callbacks now come from the
    // recognition itself and the copies go to the fake pasteboard.
    extend = [&](CapturePageV2::Dependencies& dependencies) { handTextRecognition(dependencies, ocr, &pasteboard); };
    make();
    // Needs the finished page, so it comes after make(). It links the recognition's changes to the
    // page, which is why this test never calls refreshTextFound().
    followTextRecognition(*page, ocr);
    CaptureTextFoundSection& section = *page->textFound();
    EXPECT_FALSE(page->textSection()->isVisible());
    const auto idle = [&] { return testing::waitUntil([&] { return !ocr.isBusy(); }); };

    // Coming on screen, the page has the recognition check screen access again.
    EXPECT_TRUE(ocr.hasScreenAccess());
    // The variable alone changes nothing in the controller, which still holds the earlier answer.
    // Hiding and showing the page is what makes it ask again.
    screenAccess = false;
    page->hide();
    page->show();
    QApplication::processEvents();
    EXPECT_FALSE(ocr.hasScreenAccess());

    // Cancelled while it reads: the busy row with the recognition's progress, then nothing to show.
    ASSERT_TRUE(ocr.chooseImage(picture, false));
    // The picture has to be loaded before recognize() is called, and chooseImage() returns before
    // the loading is done.
    ASSERT_TRUE(idle()) << "the picture never loaded";
    ASSERT_TRUE(ocr.recognize(false));
    // The engine has reported 0.25 and now waits at its gate, so the bar rests at a quarter of its
    // maximum until the test goes on.
    ASSERT_TRUE(testing::waitUntil([&] { return section.progressBar()->value() * 4 == section.progressBar()->maximum(); }))
        << "the section never showed the recognition's progress";
    EXPECT_TRUE(page->textSection()->isVisible());
    EXPECT_TRUE(section.busyRow()->isVisible());
    EXPECT_EQ(section.phaseText()->text(), QStringLiteral("Reading text…"));
    // Goes through the section to the controller's stop request. The gate is still closed, so the
    // engine can only return through the cancelled branch.
    section.cancelButton()->click();
    ASSERT_TRUE(idle()) << "Cancel did not stop the recognition";
    // The controller may be idle before the page has taken in the change, so the events are run
    // before the section is checked.
    QApplication::processEvents();
    EXPECT_TRUE(ocr.text().isEmpty());
    EXPECT_FALSE(page->textSection()->isVisible());

    // Read to the end: the text, Copy into the clipboard, Clear.
    engine->open();
    ASSERT_TRUE(ocr.recognize(false));
    ASSERT_TRUE(idle()) << "the recognition never ended";
    QApplication::processEvents();
    ASSERT_TRUE(page->textSection()->isVisible());
    EXPECT_EQ(section.textView()->text(), QStringLiteral("Total due 93 euros"));
    EXPECT_TRUE(section.clearButton()->isVisible());
    section.copyButton()->click();
    // UTF8_STRING is the X11 clipboard target for UTF-8 text, so the copy is checked as the bytes
    // another application would get.
    EXPECT_EQ(pasteboard.data(QStringLiteral("UTF8_STRING")), QByteArray("Total due 93 euros"));
    EXPECT_TRUE(section.messageText()->text().startsWith(QStringLiteral("Text copied")))
        << section.messageText()->text().toStdString();
    section.editButton()->click();
    ASSERT_TRUE(page->page().sheet());
    EXPECT_EQ(page->page().sheet()->title, QStringLiteral("Text from an Image"));
    page->page().setSheet(std::nullopt);
    // Clears the recognition's own text and not just the view, so the section disappears because
    // there is nothing left to show.
    section.clearButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(ocr.text().isEmpty());
    EXPECT_FALSE(page->textSection()->isVisible());
}

// Reading text through the coordinator: the reading card while recognition reads, a notice when the
// reading did not copy, and the text card whose Copy Again says "Copied" only after a copy that worked
// and copies what recognition holds then, not the card's own text.
TEST_F(CapturePageTextFoundTest, TheReadingCardGivesWayToANoticeOrTheTextCardAndCopyAgainSaysCopiedOnlyWhenItCopied) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("sign.png"));
    QImage printed(200, 60, QImage::Format_RGB32);
    printed.fill(Qt::white);
    ASSERT_TRUE(printed.save(picture));
    auto engine = std::make_shared<GatedEngine>(QStringLiteral("Platform 9 closed"));
    CaptureCoordinator& capture = *fixture.coordinator;
    // Kept in a local variable for the whole test, since the coordinator holds only a pointer to
    // this controller.
    const auto reader = readerFor(engine, capture);
    OCRController& ocr = *reader;
    const auto idle = [&] { return testing::waitUntil([&] { return !ocr.isBusy(); }); };
    ASSERT_TRUE(ocr.chooseImage(picture, false));
    ASSERT_TRUE(idle()) << "the picture never loaded";

    // The gate is closed, so the recognition is still under way when the coordinator starts to
    // follow it on the next line.
    ASSERT_TRUE(ocr.recognize(false));
    capture.beginReadingText(ocr);
    EXPECT_TRUE(capture.busy());
    // The panel is tested for null first: the card comes up later, and until then there may be no
    // panel to search.
    ASSERT_TRUE(testing::waitUntil([&] { return capture.cardPanel() && capture.cardPanel()->findChild<CaptureReadingTextCardView*>(); }))
        << "no reading card while recognition reads";
    EXPECT_EQ(capture.cardPanel()->windowTitle(), QStringLiteral("Reading text")) << "a reader names the card's window";
    QApplication::processEvents();
    testing::writeShot(*capture.cardPanel(), QStringLiteral("capture-reading-card"));
    engine->open();
    ASSERT_TRUE(testing::waitUntil([&] { return !capture.readingText(); })) << "the reading never ended";
    // The end of the reading also has to release the coordinator, which was busy since
    // beginReadingText().
    EXPECT_FALSE(capture.busy());
    // The reading ended without copying: recognition's own message stands on a notice.
    ASSERT_NE(capture.cardPanel(), nullptr);
    EXPECT_NE(capture.cardPanel()->findChild<CaptureNoticeView*>(), nullptr);
    EXPECT_EQ(capture.message(), ocr.message());

    // Shown directly, with a second line that the engine did not read, so the counts can be
    // checked on a text with an accent and a symbol.
    capture.showTextCard(QStringLiteral("Platform 9 closed\ncafé ☕"));
    auto* card = capture.cardPanel()->findChild<CaptureTextCardView*>();
    ASSERT_NE(card, nullptr);
    // The words are Platform, 9, closed, café and ☕.
    EXPECT_EQ(card->title(), QStringLiteral("Text copied · 5 words"));
    // The first line has 17 characters, the line break is one, "café" has 4, the space is one and
    // the cup is one: 17 + 1 + 4 + 1 + 1 = 24.
    EXPECT_EQ(card->characters(), QStringLiteral("24 characters"));
    // The first press meets a clipboard that refuses the write, so the button has to keep its
    // label. Writing is then allowed again for the second press on the same card.
    fixture.pasteboard.refuseWrites(true);
    card->copyAgainButton()->click();
    EXPECT_EQ(card->copyAgainButton()->text(), QStringLiteral("Copy Again")) << "a failed copy read Copied";
    fixture.pasteboard.refuseWrites(false);
    card->copyAgainButton()->click();
    EXPECT_EQ(card->copyAgainButton()->text(), QStringLiteral("Copied"));
    // The expected bytes are both lines given to the card, encoded as UTF-8, where the engine had
    // read the first line alone.
    EXPECT_EQ(fixture.pasteboard.data(QStringLiteral("UTF8_STRING")), QStringLiteral("Platform 9 closed\ncafé ☕").toUtf8())
        << "Copy Again copies the card's own text, not what recognition holds now";
    QApplication::processEvents();
    testing::writeShot(*capture.cardPanel(), QStringLiteral("capture-text-card"));
    bool editing = false;
    capture.showTextRecognition = [&editing] { editing = true; };
    // Edit has two effects: it asks for text recognition through the callback set above, and it
    // takes the card away.
    card->editButton()->click();
    EXPECT_TRUE(editing);
    EXPECT_EQ(capture.cardPanel(), nullptr);

    // A screenshot's card reads its text: Text gives way to the reading, then to the text card.
    ASSERT_TRUE(fixture.list());
    const auto& items = capture.library().items();
    const auto firstPicture = std::ranges::find_if(items, [](const CaptureItem& item) { return item.kind == CaptureItem::Kind::image; });
    ASSERT_NE(firstPicture, items.end());
    // A copy, so that the item does not depend on the library's list while the cards come and go.
    const CaptureItem shot = *firstPicture;
    capture.showCard(shot);
    auto* after = capture.cardPanel()->findChild<CaptureCardView*>();
    ASSERT_NE(after, nullptr);
    QAbstractButton* text = nullptr;
    for (QAbstractButton* tile : after->findChildren<QAbstractButton*>())
        if (tile->text() == QStringLiteral("Text"))
            text = tile;
    ASSERT_NE(text, nullptr) << "a screenshot's card has no Text";
    // The gate was opened further up and stays open, so this reading does not wait.
    text->click();
    // readingText() alone would not do: it is also false before a reading starts. The text card
    // has to be there too, and the panel may be null while one card replaces another.
    ASSERT_TRUE(testing::waitUntil([&] { return !capture.readingText() && capture.cardPanel() &&
                                                capture.cardPanel()->findChild<CaptureTextCardView*>(); }))
        << "reading the screenshot's text ended without the text card: " << capture.message().value_or(QString()).toStdString();
    // The clipboard last held the two-line text from Copy Again, so finding the single line proves
    // that this reading made a copy of its own.
    EXPECT_EQ(fixture.pasteboard.data(QStringLiteral("UTF8_STRING")), QByteArray("Platform 9 closed"));
}

// The text card counts words at every kind of white space, and characters as a reader sees them.
TEST(CaptureTextFoundSectionTest, BuildingTheSectionShowsNoWindowOfItsOwn) {
    // Has to exist before the section is built, so that it notices windows shown during the
    // construction.
    testing::WindowsShown shown;
    // Built without a parent and never shown by the test. A child widget made visible before it
    // has a parent would open as a window, and that is what the next line would catch.
    CaptureTextFoundSection section({{}, {}, [] { return true; }, [] {}, [] {}});
    EXPECT_TRUE(shown.classes.isEmpty()) << "shown as windows: " << shown.classes.join(u' ').toStdString();
}

// Words are separated by runs of white space, so blanks at the ends and repeated blanks add none.
// "  two\t\twords\n " has two words, but each blank is a character: 2 + 3 + 2 + 5 + 1 + 1 = 14.
TEST(CaptureTextCardCountTest, WordsSplitAtAnyWhiteSpaceAndCharactersAreWhatAReaderSees) {
    struct Case {
        const char* name;
        QString text;
        int words;
        int characters;
    };
    // The last case tells characters from code units: the accented e, the space and the joined
    // family are 3 characters to a reader, while the string has 11 UTF-16 units.
    const Case cases[] = {
        {"nothing", QString(), 0, 0},
        {"one word, still counted in words", QStringLiteral("word"), 1, 4},
        {"runs of spaces, tabs and line breaks", QStringLiteral("  two\t\twords\n "), 2, 14},
        {"a no-break space", QStringLiteral("no\u00a0break"), 2, 8},
        {"a line separator and an ideographic space", QStringLiteral("a\u2028b\u3000c"), 3, 5},
        {"a combining accent and a family emoji", QStringLiteral("e\u0301 \U0001F469\u200D\U0001F469\u200D\U0001F467"), 2, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureTextCardView::wordCount(c.text), c.words) << c.name;
        EXPECT_EQ(CaptureTextCardView::characterCount(c.text), c.characters) << c.name;
    }
    CaptureTextCardView card(QStringLiteral("word"), {});
    // The title keeps the plural for a single word.
    EXPECT_EQ(card.title(), QStringLiteral("Text copied · 1 words"));
    EXPECT_EQ(card.characters(), QStringLiteral("4 characters"));
}

// A picture's menu reads its text through the coordinator and shares the file with the applications
// that open its type; a failed start says why on the page.
TEST_F(CapturePageTextFoundTest, ATilesMenuCopiesThePicturesTextAndSharesItWithTheApplicationsForItsType) {
    const QString data = testing::temporaryFolder() + QStringLiteral("/data");
    const QString apps = data + QStringLiteral("/applications/");
    QDir().mkpath(apps);
    // The ASSERT inside works because the lambda returns nothing, and it leaves only the lambda.
    // The file is closed when the lambda ends, so its contents are written by the time of the next
    // call.
    const auto put = [&](const QString& name, const QByteArray& contents) {
        QFile file(apps + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    put(QStringLiteral("viewer.desktop"), "[Desktop Entry]\nType=Application\nName=Picture Viewer\nExec=/usr/bin/viewer --view %f\n");
    put(QStringLiteral("painter.desktop"), "[Desktop Entry]\nType=Application\nName=Painter\nExec=/usr/bin/painter %U\n");
    // The cache maps a type to desktop files, and their order here is the order expected in the
    // Share menu. The text editor is listed for another type, so it must not turn up for a PNG.
    put(QStringLiteral("mimeinfo.cache"), "[MIME Cache]\nimage/png=viewer.desktop;painter.desktop;\ntext/plain=editor.desktop;\n");
    platform::FakeProcessLauncher launcher;
    auto sharing = std::make_shared<CaptureSharing>(launcher, DefaultApplicationLookup({}, {data}, {}));
    auto engine = std::make_shared<GatedEngine>(QStringLiteral("Platform 9 closed"));
    // Opened at once: this test is about the menu, so the recognition need not be held.
    engine->open();
    CaptureCoordinator& capture = *fixture.coordinator;
    const auto reader = readerFor(engine, capture);
    extend = [&](CapturePageV2::Dependencies& dependencies) { dependencies.sharing = sharing; };
    make();
    CaptureItemTile* tile = browser().tiles().at(0);
    // The checks below rely on the entries a picture has in its menu, so the first tile has to be
    // a picture.
    ASSERT_EQ(tile->item().kind, CaptureItem::Kind::image);

    // The test owns the menu. The actions and the submenu found in it are plain pointers, good for
    // as long as this menu lives.
    std::unique_ptr<QMenu> menu(tile->makeMenu());
    QStringList titles;
    QMenu* share = nullptr;
    QAction* copyText = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        titles.append(action->text());
        if (action->text() == QStringLiteral("Copy Text in It"))
            copyText = action;
        // The submenu is needed itself, because its entries are read again and triggered further
        // down.
        if (action->menu() && action->text() == QStringLiteral("Share…"))
            share = action->menu();
    }
    EXPECT_EQ(titles, QStringList({"Edit", "Preview", "Copy", "Add to Favorites", "Details…", "Copy Text in It",
                                   "Pin Above Windows", "Organize", "Share…", "Show in Files", "Move to Trash"}));
    ASSERT_NE(copyText, nullptr);
    ASSERT_NE(share, nullptr);

    copyText->trigger();
    ASSERT_TRUE(testing::waitUntil([&] { return !capture.readingText() && capture.cardPanel() &&
                                                capture.cardPanel()->findChild<CaptureTextCardView*>(); }))
        << "Copy Text in It ended without the text card: " << capture.message().value_or(QString()).toStdString();
    EXPECT_EQ(fixture.pasteboard.data(QStringLiteral("UTF8_STRING")), QByteArray("Platform 9 closed"));

    // Reads the entries anew at every call, since the submenu is filled after the menu has been
    // made.
    const auto shareTitles = [&] {
        QStringList names;
        for (QAction* action : share->actions())
            names.append(action->text());
        return names;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return shareTitles() == QStringList({"Picture Viewer", "Painter"}); }))
        << "the applications for PNG pictures never came: " << shareTitles().join(", ").toStdString();
    share->actions().at(0)->trigger();
    // %f in the viewer's Exec line becomes the file's path. As a separate argument it needs no
    // quoting, and a space in it would not split it.
    const platform::FakeProcessLauncher::Spawn viewed{QStringLiteral("/usr/bin/viewer"), {QStringLiteral("--view"), tile->item().path}};
    ASSERT_TRUE(testing::waitUntil([&] { return !launcher.spawns().isEmpty(); })) << "the viewer never started";
    EXPECT_EQ(launcher.spawns().front(), viewed) << "the file goes as one argument of its own";

    // From here on the fake launcher fails, so the second application's start has to end in the
    // message shown by the browser.
    launcher.failWith(platform::PlatformError{QStringLiteral("Painter could not be started.")});
    share->actions().at(1)->trigger();
    ASSERT_TRUE(testing::waitUntil([&] { return browser().issue().has_value(); })) << "a failed start said nothing";
    EXPECT_EQ(*browser().issue(), QStringLiteral("Painter could not be started."));

    // A file no application opens says so instead of an empty menu.
    QMenu none;
    sharing->fillMenu(&none, apps + QStringLiteral("mimeinfo.cache.unknown-type-xyz"), {});
    // While the lookup runs, the menu may hold a passing entry that ends in an ellipsis (U+2026).
    // The wait goes on until the one entry has another ending, so the text checked next is the
    // final answer.
    ASSERT_TRUE(testing::waitUntil([&] { return none.actions().size() == 1 && !none.actions().front()->text().endsWith(QChar(0x2026)); }));
    EXPECT_EQ(none.actions().front()->text(), QStringLiteral("No application opens this file"));
    EXPECT_FALSE(none.actions().front()->isEnabled());
}

} // namespace
} // namespace talvorn
