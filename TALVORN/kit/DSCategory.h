#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

#include <QHashFunctions>
#include <QString>
#include <array>
#include <optional>

namespace talvorn {

// The five page categories and their colour families. Components given a category colour their
// symbols with tint() and their filled badges with solid().
class DSCategory final {
public:
    enum Case {
        power,
        work,
        devices,
        files,
        automation,
    };

    constexpr DSCategory(Case value)
        : m_case(value) {}

    // Exact, case-sensitive match of a raw value ("power" … "automation").
    static std::optional<DSCategory> fromRawValue(QStringView rawValue);
    // The five categories in declaration order.
    static const std::array<DSCategory, 5>& allCases();
    // The category of a main-window page, by the page's identifier ("battery", "windows", …); none for
    // the home page and for identifiers that name no page.
    static std::optional<DSCategory> forPage(QStringView pageIdentifier);

    constexpr Case value() const { return m_case; }
    QString rawValue() const;
    QString id() const { return rawValue(); }

    // For symbols, text and strokes on neutral surfaces: base, bright in dark, deep with increased
    // contrast in light, bright with increased contrast in dark.
    const AdaptiveColor& tint() const;
    // For filled shapes with white content: base in light and dark, deep with increased contrast.
    const AdaptiveColor& solid() const;

    friend constexpr bool operator==(DSCategory, DSCategory) = default;

private:
    Case m_case;
};

inline size_t qHash(DSCategory category, size_t seed = 0) noexcept {
    return ::qHash(category.rawValue(), seed);
}

} // namespace talvorn
