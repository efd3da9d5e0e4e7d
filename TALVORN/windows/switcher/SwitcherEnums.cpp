/*
 * Converts the switcher's enums to and from text and lists their members, with one constant table
 * per enum as the single source. name() searches a table by value, parse() searches it by text,
 * and members() copies the values out at compile time; the public functions only pick the table. A
 * new enum member needs a table entry and a larger count, or it turns into an empty string, cannot
 * be parsed and is missing from the list.
 */
#include "TALVORN/windows/switcher/SwitcherEnums.h"

#include <array>
#include <utility>

namespace talvorn {

namespace {

// The count must match the entries: too many entries do not compile, while too few leave trailing
// pairs with a null name and the enum's zero value, which would then be listed twice.
template <typename E, std::size_t N> using Table = std::array<std::pair<E, const char*>, N>;

// The entry order here is what allSwitcherOrders() returns. The texts are the exchanged format, so
// renaming one makes previously stored values decode to nothing.
constexpr Table<SwitcherOrder, 3> orders{{{SwitcherOrder::recent, "recent"},
                                           {SwitcherOrder::alphabetical, "alphabetical"},
                                           {SwitcherOrder::stacking, "stacking"}}};
constexpr Table<SwitcherAppScope, 3> appScopes{
    {{SwitcherAppScope::all, "all"}, {SwitcherAppScope::current, "current"}, {SwitcherAppScope::other, "other"}}};
constexpr Table<SwitcherScreenScope, 3> screenScopes{{{SwitcherScreenScope::all, "all"},
                                                       {SwitcherScreenScope::pointer, "pointer"},
                                                       {SwitcherScreenScope::active, "active"}}};
constexpr Table<SwitcherPresentation, 3> presentations{{{SwitcherPresentation::thumbnails, "thumbnails"},
                                                         {SwitcherPresentation::icons, "icons"},
                                                         {SwitcherPresentation::list, "list"}}};
// "explicit" is a C++ keyword, hence the underscore in the member; the text goes without it.
constexpr Table<SwitcherConfirmation, 2> confirmations{
    {{SwitcherConfirmation::release, "release"}, {SwitcherConfirmation::explicit_, "explicit"}}};

// A value outside the table, such as one cast from an integer, yields a null string.
template <typename E, std::size_t N> QString name(const Table<E, N>& table, E value) {
    for (const auto& [member, raw] : table) {
        if (member == value)
            return QString::fromLatin1(raw);
    }
    return {};
}

// The match is exact and case-sensitive: "recent" gives SwitcherOrder::recent, while "Recent" or
// "recent " gives nothing, leaving the fallback to the caller.
template <typename E, std::size_t N> std::optional<E> parse(const Table<E, N>& table, const QString& text) {
    for (const auto& [member, raw] : table) {
        if (text == QLatin1String(raw))
            return member;
    }
    return std::nullopt;
}

template <typename E, std::size_t N> constexpr std::array<E, N> members(const Table<E, N>& table) {
    std::array<E, N> result{};
    for (std::size_t i = 0; i < N; ++i)
        result[i] = table[i].first;
    return result;
}

// These arrays have static storage because the public functions return spans that point into them.
constexpr auto orderList = members(orders);
constexpr auto appScopeList = members(appScopes);
constexpr auto screenScopeList = members(screenScopes);
constexpr auto presentationList = members(presentations);
constexpr auto confirmationList = members(confirmations);

} // namespace

QString toString(SwitcherOrder value) { return name(orders, value); }
QString toString(SwitcherAppScope value) { return name(appScopes, value); }
QString toString(SwitcherScreenScope value) { return name(screenScopes, value); }
QString toString(SwitcherPresentation value) { return name(presentations, value); }
QString toString(SwitcherConfirmation value) { return name(confirmations, value); }

// Unlike toString(), these cannot share one name, since overloads may not differ in return type
// alone.
std::optional<SwitcherOrder> switcherOrderFromString(const QString& raw) { return parse(orders, raw); }
std::optional<SwitcherAppScope> switcherAppScopeFromString(const QString& raw) { return parse(appScopes, raw); }
std::optional<SwitcherScreenScope> switcherScreenScopeFromString(const QString& raw) {
    return parse(screenScopes, raw);
}
std::optional<SwitcherPresentation> switcherPresentationFromString(const QString& raw) {
    return parse(presentations, raw);
}
std::optional<SwitcherConfirmation> switcherConfirmationFromString(const QString& raw) {
    return parse(confirmations, raw);
}

// The span owns nothing, but it stays valid for the whole program run, so callers may keep it.
std::span<const SwitcherOrder> allSwitcherOrders() { return orderList; }
std::span<const SwitcherAppScope> allSwitcherAppScopes() { return appScopeList; }
std::span<const SwitcherScreenScope> allSwitcherScreenScopes() { return screenScopeList; }
std::span<const SwitcherPresentation> allSwitcherPresentations() { return presentationList; }
std::span<const SwitcherConfirmation> allSwitcherConfirmations() { return confirmationList; }

} // namespace talvorn
