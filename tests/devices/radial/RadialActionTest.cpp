/*
 * Checks how one step of the radial menu is stored, read back and described. The first tests send
 * actions through toJson and fromJson and pin the stored keys, which must stay as they are for
 * saved menus to remain readable. The others feed fromJson hand-written JSON it must take or
 * refuse, and compare titles and symbols with their exact texts.
 */
#include "TALVORN/devices/radial/RadialAction.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLocale>

namespace talvorn {
namespace {

using namespace Qt::StringLiterals;

// Text that is not valid JSON becomes an empty object here, so a slip in a test string looks like
// "{}" to fromJson and does not fail at this point.
QJsonValue parsed(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The command flag is the one that titles show as Super.
KeyboardShortcut shiftSuperK() {
    return KeyboardShortcut{40, u"K"_s, ShortcutModifiers(ShortcutModifiers::shift | ShortcutModifiers::command)};
}

TEST(RadialActionTest, EveryKindRoundTripsThroughItsStoredForm) {
    const RadialAction actions[] = {
        {RadialAction::OpenApp{u"/usr/share/applications/org.gnome.Calculator.desktop"_s}},
        {RadialAction::OpenFile{u"/home/ada/notes.txt"_s}},
        {RadialAction::OpenURL{u"https://example.org/a"_s}},
        {RadialAction::Keys{shiftSuperK()}},
        {RadialAction::TypeText{u"Kind regards"_s}},
        {RadialAction::Shortcut{u"Morning"_s}},
        {RadialAction::Shell{u"notify-send hi"_s}},
        {RadialAction::AppleScript{u"beep"_s}},
        {RadialAction::Talvorn{RadialCommand::nextTrack}},
        {RadialAction::Delay{0.25}},
    };
    for (const RadialAction& action : actions) {
        const auto read = RadialAction::fromJson(action.toJson());
        ASSERT_OK(read);
        EXPECT_EQ(*read, action) << RadialAction::kindName(action.kind()).toStdString();
        // Equal actions must have equal hashes, or a QSet or QHash would fail to find an action
        // that was read back.
        EXPECT_EQ(qHash(*read), qHash(action));
    }
}

// The name inside the payload differs by kind: "path" for a file, "name" for a shortcut, "_0" for
// a command or a delay. A payload under the wrong name is refused, as the next test shows with
// "text" and with an openApp under "_0".
TEST(RadialActionTest, StoredFormKeysThePayloadByCase) {
    EXPECT_EQ(RadialAction{RadialAction::Talvorn{RadialCommand::maximize}}.toJson(), parsed(R"({"talvorn":{"_0":"maximize"}})").toObject());
    EXPECT_EQ(RadialAction{RadialAction::OpenFile{u"/tmp/a"_s}}.toJson(), parsed(R"({"openFile":{"path":"/tmp/a"}})").toObject());
    EXPECT_EQ(RadialAction{RadialAction::Shortcut{u"S"_s}}.toJson(), parsed(R"({"shortcut":{"name":"S"}})").toObject());
    EXPECT_EQ(RadialAction{RadialAction::Delay{2}}.toJson(), parsed(R"({"delay":{"_0":2}})").toObject());
}

TEST(RadialActionTest, DecodingIsStrict) {
    struct Case {
        const char* json;
        bool decodes;
    };
    // Exactly one known kind must be present. Unknown keys beside it, such as "colour", are
    // ignored, but two known kinds or none fail. Payload types are not converted, so the text "1"
    // is no delay, command names are matched by case, and a key without its modifiers is refused.
    const Case cases[] = {
        {R"({"typeText":{"_0":"hi"},"colour":1,"x":{}})", true},
        {R"({})", false},
        {R"({"typeText":{"_0":"hi"},"shell":{"_0":"ls"}})", false},
        {R"({"typeText":{"text":"hi"}})", false},
        {R"({"typeText":{"_0":3}})", false},
        {R"({"typeText":"hi"})", false},
        {R"({"talvorn":{"_0":"Maximize"}})", false},
        {R"({"talvorn":{"_0":"maximize"}})", true},
        {R"({"delay":{"_0":"1"}})", false},
        {R"({"keys":{"_0":{"keyCode":40,"keyLabel":"K"}}})", false},
        {R"({"keys":{"_0":{"keyCode":40,"keyLabel":"K","modifiers":9}}})", true},
        {R"({"openApp":{"_0":"/a"}})", false},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(RadialAction::fromJson(parsed(entry.json)).has_value(), entry.decodes) << entry.json;
    const auto empty = RadialAction::fromJson(parsed("{}"));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message, u"Invalid number of keys found, expected one."_s);
}

TEST(RadialActionTest, TitlesDescribeTheStep) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // 24 is the longest text a title shows whole. With one letter more, the title keeps the first
    // 24 characters and ends in an ellipsis.
    const QString twentyFour = u"abcdefghijklmnopqrstuvwx"_s;
    struct Case {
        RadialAction action;
        QString title;
    };
    // An app loses its folder and the .desktop ending, a file its folder, and a web address all
    // but its host. An address without a scheme is shown as it was typed.
    const Case cases[] = {
        {{RadialAction::OpenApp{u"/usr/share/applications/org.gnome.Calculator.desktop"_s}}, u"Open org.gnome.Calculator"_s},
        {{RadialAction::OpenFile{u"/home/ada/notes.txt"_s}}, u"Open notes.txt"_s},
        {{RadialAction::OpenURL{u"https://example.org/path?q=1"_s}}, u"Open example.org"_s},
        {{RadialAction::OpenURL{u"example.org"_s}}, u"Open example.org"_s},
        {{RadialAction::Keys{shiftSuperK()}}, u"Press Shift+Super+K"_s},
        {{RadialAction::TypeText{twentyFour}}, u"Type “"_s + twentyFour + u"”"_s},
        {{RadialAction::TypeText{twentyFour + u"y"_s}}, u"Type “"_s + twentyFour + u"…”"_s},
        // An emoji with a skin tone is one character: the 24 shown end after it, not inside it.
        {{RadialAction::TypeText{u"👍🏽"_s + twentyFour}}, u"Type “👍🏽"_s + twentyFour.left(23) + u"…”"_s},
        {{RadialAction::Shortcut{u"Morning"_s}}, u"Run Shortcut “Morning”"_s},
        {{RadialAction::Shell{u"ls"_s}}, u"Run Shell Command"_s},
        {{RadialAction::Talvorn{RadialCommand::cleanClipboard}}, u"Clean the Clipboard"_s},
        {{RadialAction::Delay{0.5}}, u"Wait 0.5 s"_s},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(entry.action.title(english), entry.title);
    // The locale changes only the number, 0.5 to 0,5; the words stay English.
    EXPECT_EQ(RadialAction{RadialAction::Delay{0.5}}.title(QLocale(QLocale::German)), u"Wait 0,5 s"_s);
    // A TALVORN step borrows the symbol of its command, while a delay has one of its own.
    EXPECT_EQ(RadialAction{RadialAction::Talvorn{RadialCommand::volumeUp}}.symbol(), u"speaker.wave.3.fill"_s);
    EXPECT_EQ(RadialAction{RadialAction::Delay{1}}.symbol(), u"hourglass"_s);
}

} // namespace
} // namespace talvorn
