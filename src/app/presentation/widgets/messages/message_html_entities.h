#pragma once

#include <QString>

namespace vintorra {

// Message texts may carry the HTML entities the service or other clients write for "<", ">", "&",
// double and single quotes. Every view that shows message text decodes them first: the Markdown
// body, system rows, reply previews and the copy action. Each replacement runs once over the
// whole text, in a fixed order ("&gt;", "&lt;", "&amp;", then the quote forms), so "&amp;lt;"
// gives "&lt;" and "&amp;quot;" gives a double quote. A text without "&" comes back unchanged.
QString decodeMessageHtmlEntities(const QString &text);

// The value of one character reference as CommonMark reads it in ordinary text ("&amp;",
// "&#169;", "&#x1F600;"); the reference itself when it names nothing this client knows.
QString decodeCharacterReference(const QString &reference);

} // namespace vintorra
