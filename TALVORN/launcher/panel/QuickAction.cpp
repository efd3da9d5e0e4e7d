/*
 * Turns a palette action's kind and the fields that go with it into the texts shown for it and
 * into a yes or no for a typed query. The methods title, symbol, section and keywords each switch
 * on the kind and read the field that kind needs, such as the module, the arrangement or the
 * item's name. The query test in matches joins title, section and keywords into one text, folds it
 * and looks for the typed words there, so changing a title or a section also changes what finds
 * the action. Nothing here runs an action or changes its state.
 */
#include "TALVORN/launcher/panel/QuickAction.h"

#include <QRegularExpression>
#include <algorithm>
#include <QStringList>

namespace talvorn {

namespace {

// Maximize and restore get words of their own, and other arrangements share one list. So "snap" is
// a keyword of the shared list but not of those two, while "undo" belongs to restore.
QString arrangementKeywords(WindowArrangement arrangement) {
    if (arrangement == WindowArrangement::maximize)
        return QStringLiteral("fill screen resize");
    if (arrangement == WindowArrangement::restore)
        return QStringLiteral("undo reset previous position size");
    return QStringLiteral("snap move resize layout");
}

// Extra search words for a module, not shown as its title. The words are matched as substrings, so
// a typed beginning is enough: "uninst" is found in "uninstall", and "hevc mp4" finds videos
// because both are in its list, whatever their order. The rescan actions in keywords() use these
// lists too, so an edit here changes what finds them as well.
QString navigateKeywords(TalvornModule module) {
    using M = TalvornModule;
    switch (module) {
    case M::uninstaller:
        return QStringLiteral("uninstall remove app application trash related preferences cache logs container helper "
                              "shared models");
    case M::fileRules:
        return QStringLiteral("file rules automation simulate simulation watch folder copy move rename archive zip "
                              "optimize image tag");
    case M::diskSpace:
        return QStringLiteral("disk space analyzer largest files folders allocated logical storage size scan");
    case M::duplicates:
        return QStringLiteral("duplicate files identical contents checksum sha256 keep copies compare");
    case M::displays:
        return QStringLiteral("display monitor inventory resolution scale retina refresh frequency hz modes pixels "
                              "software dimming brightness clear reset");
    case M::ocr:
        return QStringLiteral("ocr recognize image screenshot screen area scan text vision");
    case M::modelData:
        return QStringLiteral("model data ai llm ollama hugging face lm studio large storage size shared owner scan");
    case M::tasks:
        return QStringLiteral("task monitor build render terminal export shortcut running waiting completed failed "
                              "cancelled unknown");
    case M::audioDevices:
        return QStringLiteral("audio sound speaker microphone input output device default route preferred connection "
                              "mute unmute push talk hold");
    case M::pdf:
        return QStringLiteral("pdf document pages merge combine extract reorder rotate duplicate preview compress "
                              "optimize quality target size");
    case M::images:
        return QStringLiteral("image photo jpeg jpg png convert compress resize target size quality transparency "
                              "batch preview");
    case M::videos:
        return QStringLiteral("video movie mov mp4 h264 hevc audio convert compress size target batch preset "
                              "resolution preview");
    case M::screenshots:
        return QStringLiteral("screenshot capture display window area crop annotate arrow text highlight redact "
                              "privacy png image");
    case M::clipboard:
        return QStringLiteral("clipboard history favorites collections copy paste sequence separator privacy text "
                              "image files");
    case M::camera:
        return QStringLiteral("camera preview mirror snapshot webcam video stop");
    case M::screenRecording:
        return QStringLiteral("screen recording record display window region video mp4 microphone system audio "
                              "capture");
    case M::archives:
        return QStringLiteral("zip archive compress extract unpack files folder preview");
    // A module without a list yields no extra words and is still found by its titles and its
    // section.
    default:
        return {};
    }
}

} // namespace

// Inside the class this name hides the free function talvorn::moduleTitle. An unqualified call
// from a member, as in title(), therefore gets the navigation title, and matches() has to qualify
// the name to reach the other one.
QString QuickAction::moduleTitle(TalvornModule module) {
    return moduleNavigationTitle(module);
}

// The kind decides which field is read. Where a kind depends on a field that may be unset, the
// field is tested before it is dereferenced and an unset one gives an empty title. The outer
// switch has no default, so a compiler that warns about unhandled enumerators can point out a new
// kind that has no title.
QString QuickAction::title() const {
    switch (kind) {
    case Kind::overview:
        return QStringLiteral("Home");
    case Kind::navigate:
        return module ? moduleTitle(*module) : QString();
    case Kind::page:
        return destination ? destinationTitle(*destination) : QString();
    case Kind::arrange:
        return arrangement ? arrangementTitle(*arrangement) : QString();
    case Kind::region:
        // A region is listed under its bare name, without a prefix such as the one snippets and
        // folders get; its section tells what it is.
        return itemName;
    case Kind::refreshBattery:
        return QStringLiteral("Refresh Battery Status");
    case Kind::refreshWindows:
        return QStringLiteral("Refresh Window Inventory");
    case Kind::refreshMetrics:
        return QStringLiteral("Refresh System Metrics");
    case Kind::refreshDisplays:
        return QStringLiteral("Refresh Display Inventory");
    case Kind::toggleInputMute:
        return QStringLiteral("Toggle Input Mute");
    case Kind::endMicrophoneHold:
        return QStringLiteral("End Microphone Hold");
    case Kind::media:
        // The command must be tested before the inner switch dereferences it. An action of this
        // kind without a command has an empty title, and symbol() and keywords() treat it the same
        // way.
        if (!mediaCommand)
            return {};
        switch (*mediaCommand) {
        case MediaCommand::previous:
            return QStringLiteral("Previous Track");
        case MediaCommand::playPause:
            return QStringLiteral("Play or Pause");
        case MediaCommand::next:
            return QStringLiteral("Next Track");
        }
        return {};
    case Kind::refreshFans:
        return QStringLiteral("Refresh Fan State");
    case Kind::automaticFans:
        return QStringLiteral("Return Fans to Automatic");
    case Kind::stopCameraPreview:
        return QStringLiteral("Stop Camera Preview");
    case Kind::clearSoftwareDimming:
        return QStringLiteral("Clear All Software Dimming");
    case Kind::recognizeImage:
        return QStringLiteral("Recognize Text in Current Image");
    case Kind::rescanModelData:
        return QStringLiteral("Scan Model Data Again");
    case Kind::rescanDuplicates:
        return QStringLiteral("Find Duplicates Again");
    case Kind::rescanDiskSpace:
        return QStringLiteral("Scan Selected Folder Again");
    case Kind::profiles:
        return QStringLiteral("TALVORN Profiles");
    case Kind::startKeepAwake:
        return QStringLiteral("Start Keep Awake Session");
    case Kind::endKeepAwake:
        return QStringLiteral("End All Keep Awake Sessions");
    case Kind::toggleManualSession:
        return QStringLiteral("Toggle a Manual Keep Awake Session");
    case Kind::awakeRules:
        return QStringLiteral("Manage Keep Awake Rules");
    case Kind::pauseAwakeRules:
        // The title names what choosing the action will do, not the present state: while the rules
        // are paused it offers to resume them. The symbol follows the same flag, so the two have
        // to change together.
        return rulesPaused ? QStringLiteral("Resume Keep Awake Rules") : QStringLiteral("Pause Keep Awake Rules");
    case Kind::sleepDiagnostics:
        // The escape is a single right-pointing angle mark. As it is not ASCII, it sends this
        // action's whole search text through the slower path of folded(), which keeps the mark,
        // and the words on both sides of it still match.
        return QStringLiteral("Keep Awake \u203A Sleep History");
    case Kind::snippet:
        // The prefix is part of the searched text, so typing "snippet" finds these actions
        // whatever the item is called, and "snippet sig" narrows them to names that contain "sig".
        return QStringLiteral("Use Snippet: ") + itemName;
    case Kind::folder:
        return QStringLiteral("Open Folder: ") + itemName;
    case Kind::settings:
        return QStringLiteral("Open Settings");
    case Kind::shortcutSettings:
        return QStringLiteral("Manage Keyboard Shortcuts");
    case Kind::configuration:
        return QStringLiteral("Export or Import Settings");
    case Kind::welcome:
        return QStringLiteral("Welcome to TALVORN");
    case Kind::shelfCollection:
        return QStringLiteral("Open Shelf Collection: ") + itemName;
    case Kind::openShelfItem:
        return QStringLiteral("Open: ") + itemName;
    case Kind::copyShelfText:
        return QStringLiteral("Copy Text: ") + itemName;
    case Kind::openApp:
        return QStringLiteral("Open App: ") + itemName;
    case Kind::refreshApps:
        return QStringLiteral("Refresh Installed Apps");
    }
    return {};
}

// Gives a symbol name in the SF Symbols style, not a picture. Several kinds share a name, for
// instance "doc.on.doc" for finding duplicates and for copying shelf text, so a symbol cannot
// serve to identify an action. An unset field gives an empty name, as in title().
QString QuickAction::symbol() const {
    switch (kind) {
    case Kind::overview:
        return QStringLiteral("house");
    case Kind::navigate:
        return module ? moduleSymbol(*module) : QString();
    case Kind::page:
        return destination ? destinationSymbol(*destination) : QString();
    case Kind::arrange:
        return arrangement ? arrangementSymbol(*arrangement) : QString();
    case Kind::region:
        return QStringLiteral("rectangle.dashed");
    case Kind::refreshBattery:
        return QStringLiteral("arrow.clockwise");
    case Kind::refreshWindows:
        return QStringLiteral("macwindow.on.rectangle");
    case Kind::refreshMetrics:
        return QStringLiteral("chart.xyaxis.line");
    case Kind::refreshDisplays:
        return QStringLiteral("display");
    case Kind::toggleInputMute:
    case Kind::endMicrophoneHold:
        return QStringLiteral("mic.slash");
    case Kind::media:
        if (!mediaCommand)
            return {};
        switch (*mediaCommand) {
        case MediaCommand::previous:
            return QStringLiteral("backward.fill");
        case MediaCommand::playPause:
            return QStringLiteral("playpause.fill");
        case MediaCommand::next:
            return QStringLiteral("forward.fill");
        }
        return {};
    case Kind::refreshFans:
        return QStringLiteral("fan");
    case Kind::automaticFans:
        return QStringLiteral("arrow.uturn.backward");
    case Kind::stopCameraPreview:
        return QStringLiteral("video.slash");
    case Kind::clearSoftwareDimming:
        return QStringLiteral("sun.max");
    case Kind::recognizeImage:
        return QStringLiteral("text.viewfinder");
    case Kind::rescanModelData:
        return QStringLiteral("externaldrive");
    case Kind::rescanDuplicates:
        return QStringLiteral("doc.on.doc");
    case Kind::rescanDiskSpace:
        return QStringLiteral("internaldrive");
    case Kind::profiles:
        return QStringLiteral("slider.horizontal.3");
    case Kind::startKeepAwake:
        return QStringLiteral("play.fill");
    case Kind::endKeepAwake:
        return QStringLiteral("stop.fill");
    case Kind::toggleManualSession:
        return QStringLiteral("power");
    case Kind::awakeRules:
        return QStringLiteral("bolt.badge.clock");
    case Kind::pauseAwakeRules:
        return rulesPaused ? QStringLiteral("play.circle") : QStringLiteral("pause.circle");
    case Kind::sleepDiagnostics:
        return QStringLiteral("moon.stars");
    case Kind::snippet:
        return QStringLiteral("text.quote");
    case Kind::folder:
        return QStringLiteral("folder");
    case Kind::settings:
        return QStringLiteral("gearshape");
    case Kind::shortcutSettings:
        return QStringLiteral("keyboard");
    case Kind::configuration:
        return QStringLiteral("doc.badge.gearshape");
    case Kind::welcome:
        return QStringLiteral("sparkles");
    case Kind::shelfCollection:
        return QStringLiteral("tray.full");
    case Kind::openShelfItem:
        return QStringLiteral("arrow.up.forward.app");
    case Kind::copyShelfText:
        return QStringLiteral("doc.on.doc");
    case Kind::openApp:
        return QStringLiteral("app");
    case Kind::refreshApps:
        return QStringLiteral("arrow.clockwise");
    }
    return {};
}

// The heading an action is grouped under, which is also searched: typing "shelf" finds all three
// shelf kinds through it.
QString QuickAction::section() const {
    switch (kind) {
    case Kind::overview:
    case Kind::navigate:
    case Kind::page:
        return QStringLiteral("Go To");
    case Kind::arrange:
    case Kind::region:
        return QStringLiteral("Arrange Window");
    case Kind::snippet:
        return QStringLiteral("Text Snippets");
    case Kind::folder:
        // The desktop's file manager, whichever it is.
        return QStringLiteral("Folder Favorites");
    case Kind::shelfCollection:
    case Kind::openShelfItem:
    case Kind::copyShelfText:
        return QStringLiteral("Shelf");
    case Kind::openApp:
        return QStringLiteral("Apps");
    // Kinds not named above land here, among them media, settings and profiles. A new kind joins
    // this group without a compiler warning unless it gets a case of its own.
    default:
        return QStringLiteral("Actions");
    }
}

// Words a user might type that the title lacks. They only widen the search, so a kind without any,
// such as a snippet or a folder, is still found by its title and section.
QString QuickAction::keywords() const {
    switch (kind) {
    case Kind::overview:
        // The title of this kind is "Home", so "overview" and "dashboard" find it only through
        // these words.
        return QStringLiteral("overview dashboard active now effects what is running changing watching recording status");
    case Kind::navigate:
        return module ? navigateKeywords(*module) : QString();
    case Kind::page:
        // Built from the page's own title, so a new destination needs no entry here. A page titled
        // "Rules" would give "rules page open show".
        return destination ? destinationTitle(*destination).toLower() + QStringLiteral(" page open show") : QString();
    case Kind::arrange:
        return arrangement ? arrangementKeywords(*arrangement) : QString();
    case Kind::region:
        return QStringLiteral("custom region snap move resize layout");
    case Kind::media:
        if (!mediaCommand)
            return {};
        switch (*mediaCommand) {
        case MediaCommand::previous:
            // "music" and "playback" are in all three lists and bring up the three commands
            // together, while "rewind" here and "skip" under next single out one.
            return QStringLiteral("media music song playback player back rewind restart");
        case MediaCommand::playPause:
            return QStringLiteral("media music song track playback player now playing play pause resume");
        case MediaCommand::next:
            return QStringLiteral("media music song playback player skip forward");
        }
        return {};
    case Kind::toggleInputMute:
    case Kind::endMicrophoneHold:
        // The same words as the audio devices module has in navigateKeywords(), written out a
        // second time. A change there does not reach this list; the camera, display and text
        // recognition actions below are in the same position.
        return QStringLiteral("audio sound speaker microphone input output device default route preferred connection "
                              "mute unmute push talk hold");
    case Kind::refreshFans:
    case Kind::automaticFans:
        return QStringLiteral("fan control speed rpm stop system cooling");
    case Kind::stopCameraPreview:
        return QStringLiteral("camera preview mirror snapshot webcam video stop");
    case Kind::refreshDisplays:
    case Kind::clearSoftwareDimming:
        return QStringLiteral("display monitor inventory resolution scale retina refresh frequency hz modes pixels "
                              "software dimming brightness clear reset");
    case Kind::recognizeImage:
        return QStringLiteral("ocr recognize image screenshot screen area scan text vision");
    case Kind::rescanModelData:
        // Borrowing the module's list keeps the two in step: "ollama" finds both the module and
        // the action that scans it again.
        return navigateKeywords(TalvornModule::modelData);
    case Kind::rescanDuplicates:
        return navigateKeywords(TalvornModule::duplicates);
    case Kind::rescanDiskSpace:
        return navigateKeywords(TalvornModule::diskSpace);
    case Kind::profiles:
        return QStringLiteral("profile desk travel call audio awake preset preview rollback");
    case Kind::toggleManualSession:
        return QStringLiteral("toggle awake global shortcut manual independent session");
    case Kind::awakeRules:
    case Kind::pauseAwakeRules:
        return QStringLiteral("automatic triggers automation schedule application display");
    case Kind::sleepDiagnostics:
        return QStringLiteral("sleep diagnostics wake last night blockers history battery");
    case Kind::shortcutSettings:
        return QStringLiteral("shortcut manager hotkey key bindings combinations conflicts defaults");
    case Kind::configuration:
        return QStringLiteral("configuration settings transfer share export import backup recovery copy restore "
                              "migrate other computer");
    case Kind::welcome:
        return QStringLiteral("welcome setup onboarding getting started choose tools modules");
    case Kind::openShelfItem:
        return QStringLiteral("launch file document folder web link url");
    case Kind::copyShelfText:
        return QStringLiteral("clipboard text copy");
    case Kind::openApp:
        return QStringLiteral("application launch run start program");
    case Kind::refreshApps:
        return QStringLiteral("installed apps applications inventory scan versions sources updates");
    // Reached by kinds whose title and section have to suffice, for example the battery refresh or
    // starting a keep awake session.
    default:
        return {};
    }
}

// Brings text to a form in which case and accents do not count, so "Café" and "cafe" both become
// "cafe". It has to be applied to the query words as well as to the searched text, or the two
// would not meet. One character outside ASCII sends the whole string down the longer path.
QString QuickAction::folded(const QString& text) {
    // Titles and keywords are mostly plain ASCII, which has no marks to drop and folds by lowering: the
    // palette filters every action again at each key, so the decomposition is kept for the rest.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    // Compatibility decomposition splits an accented letter into its base letter and separate
    // marks, which the loop can then drop, and also takes apart forms such as the "fi" ligature,
    // which becomes two plain letters. Without this step a precomposed "é" would be a single
    // letter and keep its accent.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        // Only nonspacing marks are dropped. The halves of a surrogate pair have a category of
        // their own, so characters beyond 16 bits come through whole.
        if (character.category() != QChar::Mark_NonSpacing)
            kept.append(character);
    }
    return kept.toCaseFolded();
}

// Each typed word must occur somewhere in the action's text, in any order and also inside a longer
// word. "act mute" finds "Toggle Input Mute": "mute" is in the title and "act" in the section
// "Actions". An empty or blank query matches every action.
bool QuickAction::matches(const QString& query) const {
    // Static, so the pattern is built once and not for each action at each key.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList words = query.split(whitespace, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    // A module has a second title besides the navigation title that title() returns. Adding it
    // lets the user find the entry by either name.
    const QString moduleName = kind == Kind::navigate && module ? talvorn::moduleTitle(*module) : QString();
    // Shelf items can also be found by the name of the collection that holds them. A collection's
    // own entry does not need this, as its title already carries its name.
    const QString detail = kind == Kind::openShelfItem || kind == Kind::copyShelfText ? collectionName : QString();
    // Joining with spaces keeps the end of one piece and the start of the next from running
    // together into a false match. Folding once after the join covers all pieces, whatever their
    // case.
    const QString text = folded(QStringList{title(), section(), detail, moduleName, keywords()}.join(QLatin1Char(' ')));
    for (const QString& word : words) {
        // The first word not found settles the answer. A word made up only of combining marks
        // folds to an empty string, which every text contains, so it rules nothing out.
        if (!text.contains(folded(word)))
            return false;
    }
    return true;
}

} // namespace talvorn
