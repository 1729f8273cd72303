/*
 * Turns the text of Unicode's emoji test file into one list per picker category and a flat table
 * for name search. load reads the file and hands it to parse, which walks the lines once, carries
 * the current group from its header to the lines below, and ends by calling index. The search
 * entries refer to emoji by category and position, so the lists must not change after index
 * without building it again.
 */
#include "platform/emoji_data_set.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>

namespace vintorra {

namespace {

bool isSkinToneModifier(char32_t codePoint) { return codePoint >= 0x1F3FB && codePoint <= 0x1F3FF; }

bool isWordCharacter(QChar c) { return c.isLetterOrNumber(); }

// Whether `term` occurs in `name` at the start of one of its words.
bool beginsAWord(const QString &name, const QString &term) {
    // Each round resumes one character after the last hit: in "smart art" the term "art" fails at
    // 2, after an "m", and succeeds at 6, after the space.
    for (qsizetype at = name.indexOf(term); at >= 0; at = name.indexOf(term, at + 1)) {
        if (at == 0 || !isWordCharacter(name.at(at - 1))) return true;
    }
    return false;
}

} // namespace

std::optional<EmojiCategory> EmojiDataSet::categoryForGroup(QStringView group) {
    static const QHash<QString, EmojiCategory> groups{
        {QStringLiteral("Smileys & Emotion"), EmojiCategory::smileys},
        {QStringLiteral("People & Body"), EmojiCategory::smileys},
        {QStringLiteral("Animals & Nature"), EmojiCategory::animals},
        {QStringLiteral("Food & Drink"), EmojiCategory::foods},
        {QStringLiteral("Activities"), EmojiCategory::activities},
        {QStringLiteral("Travel & Places"), EmojiCategory::travel},
        {QStringLiteral("Objects"), EmojiCategory::objects},
        {QStringLiteral("Symbols"), EmojiCategory::symbols},
        {QStringLiteral("Flags"), EmojiCategory::flags},
    };
    // The text after the group mark begins with a space, so it is trimmed before the exact,
    // case-sensitive lookup.
    const auto it = groups.constFind(group.trimmed().toString());
    if (it == groups.constEnd()) return std::nullopt;
    return *it;
}

EmojiDataSet EmojiDataSet::parse(const QByteArray &content) {
    EmojiDataSet set;
    std::optional<EmojiCategory> current;
    // Where each listed emoji stands, to mark a base emoji when its skin-tone variants follow.
    QHash<QString, std::pair<int, qsizetype>> listed;
    static const QByteArray groupMark = "# group:";
    for (const QByteArray &raw : content.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) continue;
        // A "# subgroup:" line does not begin with this mark; it falls through to the comment
        // check below and leaves the current group as it is.
        if (line.startsWith(groupMark)) {
            // A group outside the table clears `current`, so its emoji lines are skipped until the
            // next known group.
            current = categoryForGroup(QString::fromUtf8(line.mid(groupMark.size())));
            continue;
        }
        if (line.startsWith('#') || !current) continue;
        // "1F600 ; fully-qualified # 😀 E1.0 grinning face"
        const qsizetype semicolon = line.indexOf(';');
        const qsizetype hash = line.indexOf('#');
        // A missing hash is -1 and so also less than the semicolon's position; this one test
        // covers both cases.
        if (semicolon < 0 || hash < semicolon) continue;
        if (line.mid(semicolon + 1, hash - semicolon - 1).trimmed() != "fully-qualified") continue;

        QList<char32_t> codePoints;
        bool valid = true;
        for (const QByteArray &hex : line.first(semicolon).trimmed().split(' ')) {
            if (hex.isEmpty()) continue;
            bool ok = false;
            const uint value = hex.toUInt(&ok, 16);
            // One bad code point discards the whole line; keeping the others would list a
            // different emoji.
            if (!ok || value == 0 || value > 0x10FFFF) { valid = false; break; }
            codePoints.append(static_cast<char32_t>(value));
        }
        if (!valid || codePoints.isEmpty()) continue;

        // The comment: the emoji, its version ("E1.0") and its name.
        const QString comment = QString::fromUtf8(line.mid(hash + 1)).trimmed();
        const QStringList words = comment.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // At least three words are needed: the emoji, the version and one word of name.
        if (words.size() < 3 || !words.at(1).startsWith(QLatin1Char('E'))) continue;
        const QString name = words.mid(2).join(QLatin1Char(' '));

        const QString text = QString::fromUcs4(codePoints.constData(), codePoints.size());
        QList<char32_t> base;
        for (char32_t cp : codePoints)
            if (!isSkinToneModifier(cp)) base.append(cp);
        const int category = static_cast<int>(*current);
        // A shorter base means the sequence holds a skin-tone modifier. "1F44B 1F3FB" reduces to
        // "1F44B", and `listed` tells which entry to mark. The base has to come earlier in the
        // file for that; the variant itself is dropped either way.
        if (base.size() != codePoints.size()) {
            const auto it = listed.constFind(QString::fromUcs4(base.constData(), base.size()));
            if (it != listed.constEnd()) set.m_categories[it->first][it->second].hasSkinTones = true;
            continue;
        }
        if (listed.contains(text)) continue;
        // The size before the append is the position the new emoji gets, so this line must stay
        // ahead of the append.
        listed.insert(text, {category, set.m_categories[category].size()});
        set.m_categories[category].append(Emoji{text, name, false});
    }
    set.index();
    return set;
}

EmojiDataSet EmojiDataSet::load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Emoji: cannot read the emoji set at" << path << "(" << file.errorString()
                             << "); the pickers stay empty";
        return {};
    }
    return parse(file.readAll());
}

QString EmojiDataSet::systemFilePath() {
#ifdef Q_OS_WIN
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("emoji-test.txt"));
#else
    return QStringLiteral("/usr/share/unicode/emoji/emoji-test.txt");
#endif
}

qsizetype EmojiDataSet::size() const { return m_entries.size(); }

void EmojiDataSet::index() {
    m_entries.clear();
    for (int c = 0; c < kEmojiCategoryCount; ++c) {
        const QList<Emoji> &list = m_categories[c];
        // A position, unlike a pointer, stays valid when the whole set is copied.
        for (qsizetype i = 0; i < list.size(); ++i) m_entries.append(Entry{list.at(i).name.toLower(), c, i});
    }
}

QList<Emoji> EmojiDataSet::search(QStringView text) const {
    // Inner runs of white space shrink to one space, so " Grinning   FACE " becomes "grinning
    // face" and can equal a folded name.
    const QString query = text.trimmed().toString().toLower().simplified();
    if (query.isEmpty()) return {};
    const QStringList terms = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // One pass fills three tiers, which keeps the set's order inside each. For "face", a name
    // "face with tears of joy" goes to `prefix` and "grinning face" to `other`.
    QList<Emoji> exact;
    QList<Emoji> prefix;
    QList<Emoji> other;
    for (const Entry &entry : m_entries) {
        const Emoji &emoji = m_categories[entry.category].at(entry.at);
        if (entry.folded == query || emoji.text == query) {
            exact.append(emoji);
            continue;
        }
        bool all = true;
        for (const QString &term : terms) {
            // The order of the terms does not matter: "fa gr" also finds "grinning face".
            if (!beginsAWord(entry.folded, term)) { all = false; break; }
        }
        if (!all) continue;
        (entry.folded.startsWith(query) ? prefix : other).append(emoji);
    }
    exact.append(prefix);
    exact.append(other);
    return exact;
}

} // namespace vintorra
