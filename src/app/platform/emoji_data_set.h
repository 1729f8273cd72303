#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vintorra {

// The groups the emoji pickers show, in their tab order.
enum class EmojiCategory { smileys, animals, foods, activities, travel, objects, symbols, flags };
inline constexpr int kEmojiCategoryCount = 8;

struct Emoji {
    QString text;   // one or more code points, as shown and as sent
    QString name;   // the English name, e.g. "grinning face"
    bool hasSkinTones = false;  // the set also holds variants of it with a skin-tone modifier

    bool operator==(const Emoji &other) const { return text == other.text && name == other.name; }
};

// The emoji set of the pickers, read from Unicode's emoji test file (Debian's unicode-data installs
// it): every fully-qualified emoji, grouped into the eight picker categories ("People & Body" joins
// the smileys; the component group of skin tones and hair styles is left out). Skin-tone variants
// are not listed of their own: their base emoji carries `hasSkinTones`. Read once, then read-only.
class EmojiDataSet {
public:
    EmojiDataSet() = default;

    // Parses the test file's text; lines it does not understand are skipped.
    static EmojiDataSet parse(const QByteArray &content);
    // Reads the file; a missing or unreadable file gives an empty set and a logged warning.
    static EmojiDataSet load(const QString &path);
    // Where the system keeps the file (Debian's unicode-data on Linux; beside the program elsewhere).
    static QString systemFilePath();
    // The picker category of a group of the file, none for a group the pickers do not show.
    static std::optional<EmojiCategory> categoryForGroup(QStringView group);

    const QList<Emoji> &category(EmojiCategory category) const {
        return m_categories[static_cast<size_t>(category)];
    }
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }

    // The emoji whose name matches the text: every word of the (trimmed, case-blind) text must
    // begin a word of the name, or the text is the emoji itself. Best first: the exact name, then
    // names that begin with the whole text, then the rest; each tier in the set's order. Blank
    // text finds nothing.
    QList<Emoji> search(QStringView text) const;

private:
    struct Entry {
        QString folded;  // lower-case name
        int category = 0;
        qsizetype at = 0;
    };
    void index();

    std::array<QList<Emoji>, kEmojiCategoryCount> m_categories;
    QList<Entry> m_entries;  // every emoji, in category order, for the search
};

} // namespace vintorra
