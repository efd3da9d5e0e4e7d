/*
 * Answers a typed query as a unit conversion, a "percent of" or an arithmetic expression, tried in
 * that order, and gives back the value with a description. Conversions go through a table of
 * factors to one base unit per dimension. Expressions are cleaned of spaces, brought to one set of
 * operator signs and evaluated directly by a recursive-descent parser, without building a tree.
 * Failure at any step travels up as an empty optional, so a half-typed expression simply shows no
 * answer. Values meant for display go through one formatting function.
 */
#include "TALVORN/launcher/search/LauncherCalculator.h"

#include "TALVORN/launcher/search/LauncherEntry.h"
#include "TALVORN/kit/TrimmedNumber.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <numbers>

namespace talvorn {

namespace {

enum class Dimension { length, mass, temperature, volume, speed, duration, information, area, energy };

// A unit as a factor (and, for temperatures, an offset) to its dimension's base unit.
struct Unit {
    // Conversion is refused between different dimensions, so "5 kg to m" gives nothing.
    Dimension dimension;
    // Multiplying by this gives base units: 1 km is 1000 m, the base of length.
    double factor;
    // Added after the factor, in base units. It is zero except where a scale's zero is not the
    // base's zero: 0 °C is 273.15 K.
    double offset = 0;
};

// The keys are lower case because queries are lower-cased before the lookup; a key with a capital
// would never be found.
const QHash<QString, Unit>& launcherUnits() {
    // Built once; a function-local static is initialised once even when two threads meet it.
    static const QHash<QString, Unit> units = [] {
        QHash<QString, Unit> table;
        const auto add = [&table](std::initializer_list<const char*> keys, Unit unit) {
            for (const char* key : keys)
                table.insert(QString::fromUtf8(key), unit);
        };
        using D = Dimension;
        add({"mm"}, {D::length, 0.001});
        add({"cm"}, {D::length, 0.01});
        add({"m"}, {D::length, 1});
        add({"km"}, {D::length, 1000});
        add({"in", "inch", "inches"}, {D::length, 0.0254});
        add({"ft", "feet"}, {D::length, 0.3048});
        add({"yd"}, {D::length, 0.9144});
        add({"mi", "mile", "miles"}, {D::length, 1609.344});
        add({"g"}, {D::mass, 0.001});
        add({"kg"}, {D::mass, 1});
        add({"lb", "lbs"}, {D::mass, 0.45359237});
        add({"oz"}, {D::mass, 0.028349523125});
        add({"t"}, {D::mass, 1000});
        add({"c", "°c"}, {D::temperature, 1, 273.15});
        // Fahrenheit counts from 459.67 degrees above absolute zero, and the offset must be in
        // kelvin, hence the 5/9 on it as well. 212 °F is 117.78 + 255.37 = 373.15 K.
        add({"f", "°f"}, {D::temperature, 5.0 / 9.0, 459.67 * 5.0 / 9.0});
        add({"k"}, {D::temperature, 1, 0});
        add({"ml"}, {D::volume, 0.001});
        add({"l"}, {D::volume, 1});
        add({"gal"}, {D::volume, 3.785411784});
        add({"cup", "cups"}, {D::volume, 0.24});
        add({"kmh", "km/h"}, {D::speed, 1 / 3.6});
        add({"mph"}, {D::speed, 0.44704});
        add({"m/s"}, {D::speed, 1});
        add({"s", "sec"}, {D::duration, 1});
        add({"min"}, {D::duration, 60});
        add({"h", "hr"}, {D::duration, 3600});
        add({"b"}, {D::information, 1});
        add({"kb"}, {D::information, 1e3});
        add({"mb"}, {D::information, 1e6});
        add({"gb"}, {D::information, 1e9});
        add({"tb"}, {D::information, 1e12});
        add({"kib"}, {D::information, 1024});
        add({"mib"}, {D::information, 1024.0 * 1024});
        add({"gib"}, {D::information, 1024.0 * 1024 * 1024});
        add({"ha"}, {D::area, 1e4});
        add({"m2"}, {D::area, 1});
        add({"km2"}, {D::area, 1e6});
        add({"ft2"}, {D::area, 0.09290304});
        add({"acre", "acres"}, {D::area, 4046.8564224});
        add({"kwh"}, {D::energy, 3.6e6});
        add({"kcal"}, {D::energy, 4184});
        add({"kj"}, {D::energy, 1000});
        return table;
    }();
    return units;
}

// The comma is a decimal sign here, never a thousands separator: "7,5" is 7.5. Two signs, as in
// "1,000.5", make the text unreadable and give nothing.
std::optional<double> decimal(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// One evaluation's tokens (single characters) and position.
class ExpressionParser {
public:
    // Expects text without spaces, in lower case, with "*", "/" and "." as the signs;
    // calculatorAnswer prepares it so. A parser serves one evaluation, as the position only moves
    // forward.
    explicit ExpressionParser(const QString& normalized) : m_tokens(normalized) {}

    // A successful parse does not mean that the whole text was used. The caller has to ask this
    // afterwards: "2pi" yields 2 and stops at the "p".
    bool atEnd() const { return m_position >= m_tokens.size(); }

    // Sums and differences, the weakest binding. The loop folds from the left, so 10-4-3 is 3 and
    // not 9.
    std::optional<double> parseExpression() {
        std::optional<double> value = parseTerm();
        while (value && (peek('+') || peek('-'))) {
            const bool add = next() == '+';
            const std::optional<double> right = parseTerm();
            if (!right)
                return std::nullopt;
            *value = add ? *value + *right : *value - *right;
        }
        return value;
    }

    // Products and quotients, also from the left: 8/4/2 is 1. Division by zero gives an infinity
    // or NaN here, which calculatorAnswer turns away at the end.
    std::optional<double> parseTerm() {
        std::optional<double> value = parsePower();
        while (value && (peek('*') || peek('/'))) {
            const bool multiply = next() == '*';
            const std::optional<double> right = parsePower();
            if (!right)
                return std::nullopt;
            *value = multiply ? *value * *right : *value / *right;
        }
        return value;
    }

    // Calls itself for the exponent, so powers group from the right: 2^3^2 is 2^9 = 512. The base
    // comes from parseUnary with its sign, so -2^2 is 4, and the exponent may carry a sign too, as
    // in 2^-1.
    std::optional<double> parsePower() {
        const std::optional<double> base = parseUnary();
        if (!base || !peek('^'))
            return base;
        next();
        const std::optional<double> exponent = parsePower();
        if (!exponent)
            return std::nullopt;
        return std::pow(*base, *exponent);
    }

    // Signs may be stacked: --5 is 5. The percent sign belongs to the number directly before it,
    // so 200+10% is 200.1, not 220.
    std::optional<double> parseUnary() {
        if (peek('-')) {
            next();
            const std::optional<double> value = parseUnary();
            return value ? std::optional(-*value) : std::nullopt;
        }
        if (peek('+')) {
            next();
            return parseUnary();
        }
        std::optional<double> value = parsePrimary();
        if (value && peek('%')) {
            next();
            *value /= 100;
        }
        return value;
    }

    // A bracketed expression, a constant, a function with its argument, or a number. An unclosed
    // bracket fails the whole evaluation.
    std::optional<double> parsePrimary() {
        if (atEnd())
            return std::nullopt;
        if (peek('(')) {
            next();
            const std::optional<double> value = parseExpression();
            if (!value || !peek(')'))
                return std::nullopt;
            next();
            return value;
        }
        if (isLetter(m_tokens[m_position])) {
            QString name;
            // The whole run of letters is one name, so "pi" inside a longer word is not taken for
            // the constant.
            while (!atEnd() && isLetter(m_tokens[m_position]))
                name.append(m_tokens[m_position++]);
            if (name == QLatin1String("pi"))
                return std::numbers::pi;
            if (name == QLatin1String("e"))
                return std::numbers::e;
            // The argument is a primary of its own, so brackets are optional and an operator after
            // it stays outside: sqrt9+1 is 4. A signed argument needs brackets, as in abs(-3).
            const std::optional<double> argument = parsePrimary();
            if (!argument)
                return std::nullopt;
            if (name == QLatin1String("sqrt"))
                return std::sqrt(*argument);
            if (name == QLatin1String("abs"))
                return std::abs(*argument);
            if (name == QLatin1String("ln"))
                return std::log(*argument);
            // "log" is the logarithm to base 10 and "ln" the natural one; the angles below are in
            // radians.
            if (name == QLatin1String("log"))
                return std::log10(*argument);
            if (name == QLatin1String("sin"))
                return std::sin(*argument);
            if (name == QLatin1String("cos"))
                return std::cos(*argument);
            if (name == QLatin1String("tan"))
                return std::tan(*argument);
            return std::nullopt;
        }
        QString digits;
        while (!atEnd() && (m_tokens[m_position].isDigit() || m_tokens[m_position] == QLatin1Char('.')))
            digits.append(m_tokens[m_position++]);
        // ".5" is a number, while a lone point or "1.2.3" is not. An operator where a number
        // should stand also ends here, with no digits.
        if (digits.isEmpty() || digits.count(QLatin1Char('.')) > 1 || digits == QLatin1String("."))
            return std::nullopt;
        return digits.toDouble();
    }

private:
    static bool isLetter(QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }
    bool peek(char c) const { return !atEnd() && m_tokens[m_position] == QLatin1Char(c); }
    char next() { return m_tokens[m_position++].toLatin1(); }

    QString m_tokens;
    qsizetype m_position = 0;
};

} // namespace

// The two ranges written with an exponent are those where fixed notation would be a long row of
// digits or would lose its digits to the rounding: 0.0000002 gives "2e-07". Zero is kept out of
// them by its own test.
QString formatAnswerNumber(double value) {
    const double magnitude = std::abs(value);
    if (magnitude >= 1e15 || (value != 0 && magnitude < 1e-6))
        return QString::asprintf("%.6g", value);
    const QLocale locale;
    QString text = trimmedNumber(value, 8, locale);
    // "-0" after rounding a tiny negative reads as nothing but noise.
    if (text == locale.negativeSign() + locale.zeroDigit())
        text = locale.zeroDigit();
    return text.isEmpty() ? QString::number(value) : text;
}

std::optional<std::pair<QString, QString>> convertUnits(const QString& query) {
    // The pattern checks the shape only; the parts are taken from the split on spaces below, as
    // the number and its unit may be typed together or apart.
    static const QRegularExpression form(
        QStringLiteral("^(-?[\\d.,]+)\\s*([a-z°/0-9]+)\\s+(to|in|→)\\s+([a-z°/0-9]+)$"));
    if (!form.match(query).hasMatch())
        return std::nullopt;
    const QStringList pieces = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString number;
    QString source;
    QString target;
    if (pieces.size() == 4) {
        number = pieces[0];
        source = pieces[1];
        target = pieces[3];
    } else if (pieces.size() == 3) {
        // "20°c to f" comes in three pieces. The number ends at the first letter or degree sign,
        // giving "20" and "°c".
        const QString& first = pieces[0];
        qsizetype split = 0;
        while (split < first.size() && !first[split].isLetter() && first[split] != QChar(u'°'))
            ++split;
        // The pattern can take the last digit of a number for a unit: "12 to m" matches as "1" and
        // "2". No letter means there is no unit.
        if (split == first.size())
            return std::nullopt;
        number = first.left(split);
        source = first.mid(split);
        target = pieces[2];
    } else {
        return std::nullopt;
    }
    const std::optional<double> amount = decimal(number);
    const QHash<QString, Unit>& units = launcherUnits();
    const auto from = units.constFind(source);
    const auto to = units.constFind(target);
    if (!amount || from == units.cend() || to == units.cend() || from->dimension != to->dimension)
        return std::nullopt;
    // Through the base unit and back. For 212 °f to °c the base is 373.15, and taking off 273.15
    // leaves 100.
    const double base = *amount * from->factor + from->offset;
    const double converted = (base - to->offset) / to->factor;
    return std::pair{formatAnswerNumber(converted) + QLatin1Char(' ') + target,
                     number + QLatin1Char(' ') + source + QStringLiteral(" in ") + target};
}

std::optional<std::pair<QString, QString>> calculatorAnswer(const QString& query) {
    const QString typed = trimSpacesAndTabs(query);
    const QString s = typed.toLower();
    // The upper limit also bounds how deep brackets and signs can make the parser recurse.
    if (s.size() < 2 || s.size() > 200)
        return std::nullopt;
    // Tried before arithmetic, so the slash in "km/h" is read as part of a unit and not as a
    // division.
    if (auto conversion = convertUnits(s))
        return conversion;

    static const QRegularExpression percentOf(QStringLiteral("^([\\d.,]+)\\s*%\\s*of\\s*([\\d.,]+)$"));
    if (percentOf.match(s).hasMatch()) {
        // A set of single characters, not the word "of": splitting "7,5% of 200" at each of them
        // leaves "7,5" and "200", which makes 15.
        static const QRegularExpression separators(QStringLiteral("[% of]"));
        const QStringList pieces = s.split(separators, Qt::SkipEmptyParts);
        if (pieces.size() == 2) {
            const std::optional<double> share = decimal(pieces[0]);
            const std::optional<double> whole = decimal(pieces[1]);
            if (share && whole)
                return std::pair{formatAnswerNumber(*share / 100 * *whole), pieces[0] + QStringLiteral(" % of ") + pieces[1]};
        }
    }

    static const QString operators = QStringLiteral("+-*/^×÷()");
    // Without an operator or a root, a text is taken for a search: "2024" and "pi" get no answer
    // row.
    if (std::none_of(s.cbegin(), s.cend(), [](QChar c) { return operators.contains(c); }) &&
        !s.contains(QLatin1String("sqrt")))
        return std::nullopt;
    static const QString allowed = QStringLiteral("0123456789.,+-*/^×÷() %abcdefghijklmnopqrstuvwxyz");
    if (!std::all_of(s.cbegin(), s.cend(), [](QChar c) { return allowed.contains(c); }))
        return std::nullopt;

    QString normalized = s;
    normalized.replace(QChar(u'×'), QLatin1Char('*'));
    normalized.replace(QChar(u'÷'), QLatin1Char('/'));
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    // Numbers typed in groups are joined by this: "1 000+5" is 1000+5.
    normalized.remove(QLatin1Char(' '));
    ExpressionParser parser(normalized);
    const std::optional<double> value = parser.parseExpression();
    // Ordinary words can come this far, such as "e-mail", and fail in the parser or leave text
    // unread. The last test drops 1/0 and the root of a negative number.
    if (!value || !parser.atEnd() || !std::isfinite(*value))
        return std::nullopt;
    return std::pair{formatAnswerNumber(*value), typed};
}

} // namespace talvorn
