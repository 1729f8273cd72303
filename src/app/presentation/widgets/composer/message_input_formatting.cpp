#include "presentation/widgets/composer/message_input_formatting.h"

#include "presentation/widgets/composer/rich_text_controller.h"

namespace vintorra {

namespace {

// The edits above produce what the text helpers compute; should they ever differ, the helper's
// result wins, so what the user sees is always the documented edit.
void settle(RichTextEditingController &c, const TextValue &target) {
    if (c.text() != target.text) c.setValue(target);
    else c.setSelection(target.base, target.extent);
}

} // namespace

int MessageInputFormattingActions::formatBitFor(const QString &open, const QString &close) {
    if (open != close) return 0;
    if (open == QLatin1StringView("**")) return textformat::bold;
    if (open == QLatin1StringView("*")) return textformat::italic;
    if (open == QLatin1StringView("~~")) return textformat::strikethrough;
    if (open == QLatin1StringView("`")) return textformat::code;
    return 0;
}

void MessageInputFormattingActions::applyFormat(const QString &open, const QString &close) {
    RichTextEditingController &c = m_controller;
    if (const int bit = formatBitFor(open, close)) {
        c.toggleFormat(bit);
        return;
    }
    const TextValue v = textediting::wholePairs(c.value());
    if (!v.isValid()) return;
    const TextValue target = textediting::wrapSelection(v, open, close);
    const int start = v.start(), end = v.end();
    if (v.isCollapsed()) {
        c.replaceRange(start, start, open + close);
    } else if (target.text.size() > v.text.size()) {
        // Syntax written around text takes the formats all of that text shares, so no marker of a
        // format ends up between the syntax and what it encloses.
        const int mask = c.commonMask(start, end);
        c.replaceRange(end, end, close, mask);
        c.replaceRange(start, start, open, mask);
    } else if (const QStringView sel = QStringView(v.text).mid(start, end - start);
               sel.size() >= open.size() + close.size() && sel.startsWith(open) && sel.endsWith(close)) {  // inside
        c.replaceRange(end - int(close.size()), end, QString());
        c.replaceRange(start, start + int(open.size()), QString());
    } else {  // markers around it
        c.replaceRange(end, end + int(close.size()), QString());
        c.replaceRange(start - int(open.size()), start, QString());
    }
    settle(c, target);
}

void MessageInputFormattingActions::applyLinePrefix(const QString &prefix) {
    RichTextEditingController &c = m_controller;
    const TextValue v = textediting::wholePairs(c.value());
    if (!v.isValid()) return;
    const TextValue target = textediting::toggleLinePrefix(v, prefix);
    const auto block = textediting::linePrefixBlock(v);
    QList<int> starts{block.start};
    for (int i = block.start; i < block.end; ++i)
        if (v.text.at(i) == QLatin1Char('\n')) starts.append(i + 1);
    bool all = true;
    for (int s : starts) all = all && QStringView(v.text).mid(s).startsWith(prefix);
    // From the last line up, so the earlier lines' positions stay valid.
    for (qsizetype i = starts.size() - 1; i >= 0; --i) {
        const int s = starts.at(i);
        const bool has = QStringView(v.text).mid(s).startsWith(prefix);
        if (all) c.replaceRange(s, s + int(prefix.size()), QString());
        else if (!has) c.replaceRange(s, s, prefix);
    }
    settle(c, target);
}

void MessageInputFormattingActions::applyCodeBlock() {
    enclose(textediting::insertCodeBlock, QStringLiteral("```\n"), QStringLiteral("\n```"), QStringLiteral("```\n\n```"));
}

void MessageInputFormattingActions::applyLink() {
    enclose(textediting::insertLink, QStringLiteral("["), QStringLiteral("](url)"), QStringLiteral("[](url)"));
}

void MessageInputFormattingActions::enclose(TextValue (*edit)(const TextValue &), const QString &before, const QString &after,
                                            const QString &atCaret) {
    RichTextEditingController &c = m_controller;
    const TextValue v = textediting::wholePairs(c.value());
    if (!v.isValid()) return;
    const TextValue target = edit(v);
    if (v.isCollapsed()) {
        c.replaceRange(v.start(), v.start(), atCaret);
    } else {
        // Syntax written around text takes the formats all of that text shares.
        const int mask = c.commonMask(v.start(), v.end());
        c.replaceRange(v.end(), v.end(), after, mask);
        c.replaceRange(v.start(), v.start(), before, mask);
    }
    settle(c, target);
}

} // namespace vintorra
