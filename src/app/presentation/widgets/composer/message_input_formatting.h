#pragma once

#include <QString>

namespace vintorra {

class RichTextEditingController;
struct TextValue;

// The formatting toolbar's and shortcuts' actions on the composer's text. The four inline markers
// ("**", "*", "~~", a backtick) toggle a format bit, so no marker enters the text; anything else
// (other markers, line prefixes, links, code fences) is written into the text, marker by marker,
// so the characters around and between them keep their formats.
class MessageInputFormattingActions {
public:
    explicit MessageInputFormattingActions(RichTextEditingController &controller) : m_controller(controller) {}

    // The format bit of an inline marker pair, 0 for any other pair.
    static int formatBitFor(const QString &open, const QString &close);

    void applyFormat(const QString &open, const QString &close);
    void applyLinePrefix(const QString &prefix);
    void applyCodeBlock();
    void applyLink();

private:
    // `before` and `after` around the selection, or `atCaret` at a collapsed caret; `edit` is the
    // pure form of the same edit.
    void enclose(TextValue (*edit)(const TextValue &), const QString &before, const QString &after, const QString &atCaret);

    RichTextEditingController &m_controller;
};

} // namespace vintorra
