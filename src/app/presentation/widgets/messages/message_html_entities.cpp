/*
 * Decodes HTML character references in two ways: across a whole text by replacing a short list of
 * fixed spellings, and for one single reference by its number or name. Whatever is not recognised
 * stays as written.
 */
#include "presentation/widgets/messages/message_html_entities.h"

#include <QHash>

namespace vintorra {

// Each step runs over the whole result of the step before, so the order of the table shapes the
// outcome. "&amp;quot;" turns into "&quot;" and then into a quotation mark, because the quote
// steps follow the ampersand step, while "&amp;lt;" stops at "&lt;", whose step has already run.
QString decodeMessageHtmlEntities(const QString &text) {
    if (!text.contains(QLatin1Char('&'))) return text;
    static const std::pair<QLatin1StringView, QLatin1StringView> kSteps[] = {
        {QLatin1StringView("&gt;"), QLatin1StringView(">")},     {QLatin1StringView("&lt;"), QLatin1StringView("<")},
        {QLatin1StringView("&amp;"), QLatin1StringView("&")},    {QLatin1StringView("&quot;"), QLatin1StringView("\"")},
        {QLatin1StringView("&#34;"), QLatin1StringView("\"")},   {QLatin1StringView("&#x22;"), QLatin1StringView("\"")},
        {QLatin1StringView("&#X22;"), QLatin1StringView("\"")},  {QLatin1StringView("&#39;"), QLatin1StringView("'")},
        {QLatin1StringView("&#039;"), QLatin1StringView("'")},   {QLatin1StringView("&#x27;"), QLatin1StringView("'")},
        {QLatin1StringView("&#X27;"), QLatin1StringView("'")},   {QLatin1StringView("&apos;"), QLatin1StringView("'")},
    };
    QString result = text;
    for (const auto &[from, to] : kSteps) result.replace(from, to);
    return result;
}

// Expects the whole reference, from "&" to ";". For "&#x41;" the body is "#x41", the digits "41"
// are read as hexadecimal 65, and the result is "A"; "&#65;" gives the same.
QString decodeCharacterReference(const QString &reference) {
    // Three characters is the least that leaves something between "&" and ";".
    if (reference.size() < 3 || !reference.startsWith(QLatin1Char('&')) || !reference.endsWith(QLatin1Char(';')))
        return reference;
    const QString body = reference.mid(1, reference.size() - 2);
    if (body.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex = body.size() > 1 && (body.at(1) == QLatin1Char('x') || body.at(1) == QLatin1Char('X'));
        const uint code = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
        // Fails for missing or wrong digits, as in "&#x;", and for numbers too large for the type.
        if (!ok) return reference;
        // As CommonMark: nothing, surrogates and values past Unicode read as the replacement character.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return QString(QChar(0xFFFD));
        const char32_t c = code;
        // Values above 0xFFFF need two UTF-16 units, which this conversion makes and a single
        // QChar could not hold.
        return QString::fromUcs4(&c, 1);
    }
    // The references people write by hand; a name outside this list stays as written.
    static const QHash<QString, QString> kNamed = {
        {QStringLiteral("amp"), QStringLiteral("&")},      {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},       {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},     {QStringLiteral("nbsp"), QString(QChar(0x00A0))},
        {QStringLiteral("copy"), QString(QChar(0x00A9))},  {QStringLiteral("reg"), QString(QChar(0x00AE))},
        {QStringLiteral("trade"), QString(QChar(0x2122))}, {QStringLiteral("hellip"), QString(QChar(0x2026))},
        {QStringLiteral("mdash"), QString(QChar(0x2014))}, {QStringLiteral("ndash"), QString(QChar(0x2013))},
        {QStringLiteral("laquo"), QString(QChar(0x00AB))}, {QStringLiteral("raquo"), QString(QChar(0x00BB))},
        {QStringLiteral("bull"), QString(QChar(0x2022))},  {QStringLiteral("middot"), QString(QChar(0x00B7))},
        {QStringLiteral("times"), QString(QChar(0x00D7))}, {QStringLiteral("deg"), QString(QChar(0x00B0))},
        {QStringLiteral("euro"), QString(QChar(0x20AC))},  {QStringLiteral("rarr"), QString(QChar(0x2192))},
        {QStringLiteral("larr"), QString(QChar(0x2190))},  {QStringLiteral("shy"), QString(QChar(0x00AD))},
    };
    // The lookup is case-sensitive: "&AMP;" comes back unchanged.
    const auto it = kNamed.constFind(body);
    return it == kNamed.cend() ? reference : *it;
}

} // namespace vintorra
