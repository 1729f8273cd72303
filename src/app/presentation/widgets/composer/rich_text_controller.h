#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vintorra {

// Inline formats of one character, as bits of its mask.
namespace textformat {
inline constexpr int bold = 1;
inline constexpr int italic = 2;
inline constexpr int strikethrough = 4;
inline constexpr int code = 8;
} // namespace textformat

// The text of the field with its selection (base and extent in UTF-16 positions; -1 when there is
// no valid selection).
struct TextValue {
    QString text;
    int base = -1;
    int extent = -1;

    bool isValid() const { return base >= 0 && extent >= 0; }
    bool isCollapsed() const { return base == extent; }
    int start() const { return qMin(base, extent); }
    int end() const { return qMax(base, extent); }
    bool operator==(const TextValue &) const = default;
};

// Edits behind the formatting actions: they write Markdown syntax into the text itself (markers
// other than the four inline formats, line prefixes, links, fences). Each returns the new value, or
// the given one when its selection is invalid. A selection that ends inside a surrogate pair is
// first widened to the whole pair.
namespace textediting {
TextValue wrapSelection(const TextValue &value, const QString &open, const QString &close);
TextValue toggleLinePrefix(const TextValue &value, const QString &prefix);
TextValue insertLink(const TextValue &value);
TextValue insertCodeBlock(const TextValue &value);
// The same selection widened so that neither end splits a surrogate pair.
TextValue wholePairs(const TextValue &value);
// The lines toggleLinePrefix works on: from the start of the selection's first line to the end of
// its last (a selection ending right after a line break leaves the next line out).
struct LineBlock {
    int start;
    int end;
};
LineBlock linePrefixBlock(const TextValue &value);
} // namespace textediting

// How a line's block syntax is drawn in the field (the text stays as typed).
enum class BlockDecor : quint8 {
    none = 0,
    quotePrefix = 1,
    quoteText = 2,
    bulletPrefix = 3,
    numberPrefix = 4,
    fence = 5,
    linkText = 6,
    linkSyntax = 7,
};

// A line's block prefix drawn other than typed, over the same number of code units so offsets stay
// those of the text: "-" of "- " as "•", a numbered line's number as its place in its run.
struct ShownPrefix {
    int position = 0;  // in the line, or in the text for `shownPrefixes`
    int length = 0;
    QString shown;
    bool operator==(const ShownPrefix &) const = default;
};

// The composer's text with one format mask per UTF-16 code unit. The user sees formatted text
// without markers; `toMarkdown` writes the Markdown that is sent, saved as a draft and measured,
// `loadFromMarkdown` reads a message or draft back.
//
// Every change of the text goes through `setValue`, which keeps the masks aligned by a common
// prefix and suffix of the old and new text: removed characters lose their masks, inserted ones take
// the typing format when one is set, else the mask of the character before them (at the very start,
// of the character after). The two halves of a surrogate pair always share one mask, so no export
// ever puts a marker inside an emoji.
//
// The typing format is the whole mask the next insertion takes at a collapsed caret: a toggle there
// flips one bit of what typing would otherwise inherit, so bold can be switched off right after bold
// text as well as on.
class RichTextEditingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the composer")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(int activeFormats READ activeFormats NOTIFY changed)

public:
    explicit RichTextEditingController(QObject *parent = nullptr) : QObject(parent) {}

    const TextValue &value() const { return m_value; }
    const QString &text() const { return m_value.text; }
    // The edit rule above; a value whose text is unchanged only moves the selection.
    void setValue(const TextValue &value);
    void setSelection(int base, int extent);
    // Replaces [start, end) with `text` exactly there; the inserted characters take `mask`, or when
    // none is given the mask of the character before them (not the typing format). The formatting
    // actions edit through this, marker by marker, so the characters they leave alone keep their
    // masks.
    void replaceRange(int start, int end, const QString &text, std::optional<int> mask = std::nullopt);
    // The bits every character of [start, end) has.
    int commonMask(int start, int end) const;

    // A collapsed caret changes the typing format; a range sets the bit on all of it unless all of
    // it already has it, which clears it.
    void toggleFormat(int bit);
    // Whether the format applies at the selection (the toolbar's highlight).
    bool isFormatActive(int bit) const;
    // The bits of isFormatActive, for the toolbar's bindings.
    int activeFormats() const;

    QString toMarkdown() const;
    // Inline bold, strikethrough, code and italic are read (earlier ones win overlaps); block syntax
    // stays in the text. The caret ends after the text; no typing format.
    void loadFromMarkdown(const QString &markdown);
    void clear();

    // Masks of the text, one per code unit.
    QList<quint8> formats() const;
    std::optional<int> typingFormat() const { return m_typing; }

    // How each character of one line (no line break inside) is decorated.
    static QList<BlockDecor> lineDecorations(const QString &line);
    // How one line's prefix is shown, given `run`, the numbered lines right above it; `run` becomes
    // the count for the next line (any line that is not numbered ends a run). A number is shown in
    // order only when it is as long as the typed one ("9. " on the tenth line stays 9), and only
    // when it differs from it.
    static std::optional<ShownPrefix> shownLinePrefix(const QString &line, int &run);
    // Every such prefix of a text, by its offset in the text.
    static QList<ShownPrefix> shownPrefixes(const QString &text);

Q_SIGNALS:
    void changed();  // text, selection or masks
    void textChanged();
    void formatsChanged();

private:
    void syncFormatsLength() const;
    void adjustFormatsForEdit(const QString &oldText, const QString &newText);
    void unifyPairs(int from, int to);
    int inheritedMask(int caret) const;

    TextValue m_value{QString(), 0, 0};
    mutable QList<quint8> m_formats;
    std::optional<int> m_typing;
    mutable std::optional<QString> m_cachedMarkdown;
};

} // namespace vintorra
