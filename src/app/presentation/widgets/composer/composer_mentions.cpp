/*
 * Finds mention queries in plain text, writes the chosen name in their place and locates recorded
 * mentions again. The functions hold no state; a recorded mention is tied to the text by its
 * display name alone, not by a position, so stillInText and spans search for that name each time.
 * Positions are QString indexes, and ranges exclude their end.
 */
#include "presentation/widgets/composer/composer_mentions.h"

#include <algorithm>

namespace vintorra::composermentions {

std::optional<MentionQuery> detect(const QString &text, int caret, bool rangeSelected) {
    if (rangeSelected || caret < 0 || caret > text.size()) return std::nullopt;
    const QStringView before = QStringView(text).left(caret);
    const qsizetype at = before.lastIndexOf(QLatin1Char('@'));
    if (at < 0) return std::nullopt;
    // Only the last "@" is judged. "hi @bo" with the caret at 6 gives start 3 and query "bo",
    // while "a@b" and "@a@b" give none.
    if (at > 0 && before.at(at - 1) != QLatin1Char(' ') && before.at(at - 1) != QLatin1Char('\n')) return std::nullopt;
    const QStringView query = before.mid(at + 1);
    if (query.contains(QLatin1Char(' '))) return std::nullopt;
    return MentionQuery{int(at), query.toString()};
}

MentionDetail detailFor(const MentionTarget &target) {
    MentionDetail d;
    if (target.type == QLatin1StringView("special")) {
        d.type = target.isHere() ? QStringLiteral("here") : QStringLiteral("all");
    } else {
        d.type = target.type == QLatin1StringView("tag") ? QStringLiteral("tag") : QStringLiteral("user");
        d.targetId = target.id;
    }
    d.displayName = target.mentionDisplayName();
    return d;
}

std::optional<MentionInsertion> insert(const QString &text, int caret, int start, const MentionTarget &target) {
    const QString name = target.mentionName();
    if (name.isEmpty() || start < 0 || caret < start || caret > text.size()) return std::nullopt;
    MentionInsertion out;
    out.inserted = QLatin1Char('@') + name + QLatin1Char(' ');
    out.replaceStart = start;
    out.replaceEnd = caret;
    // Text after the caret is kept. For "hi @bo!" with start 3, caret 6 and the name "bob", the
    // result is "hi @bob !" with the caret at 3 + 5 = 8.
    out.text = text.left(start) + out.inserted + text.mid(caret);
    out.caret = start + int(out.inserted.size());
    out.detail = detailFor(target);
    return out;
}

QList<MentionDetail> stillInText(const QList<MentionDetail> &details, const QString &text) {
    QList<MentionDetail> kept;
    for (const MentionDetail &d : details)
        if (text.contains(d.displayName)) kept.append(d);
    return kept;
}

void addDetail(QList<MentionDetail> &details, const MentionDetail &detail) {
    if (!details.contains(detail)) details.append(detail);
}

QList<std::pair<int, int>> spans(const QList<MentionDetail> &details, const QString &text) {
    QList<std::pair<int, int>> out;
    for (const MentionDetail &d : details) {
        // An empty name would match without moving the search forward and loop forever; a single
        // character is skipped too.
        if (d.displayName.size() < 2) continue;
        for (qsizetype at = text.indexOf(d.displayName); at >= 0; at = text.indexOf(d.displayName, at + d.displayName.size())) {
            const qsizetype end = at + d.displayName.size();
            // A whole name only: "@op" does not mark the start of "@ops".
            const bool startsWord = at == 0 || text.at(at - 1).isSpace();
            // The two sides differ: whitespace or the text's start must come before, but
            // punctuation may follow. "@op," is marked as [0, 3), "(@op" is not marked.
            const bool endsWord = end == text.size() || !text.at(end).isLetterOrNumber();
            if (startsWord && endsWord) out.append({int(at), int(end)});
        }
    }
    // Matches were gathered mention by mention; sorting puts them in text order.
    std::sort(out.begin(), out.end());
    return out;
}

QString primaryLabel(const MentionTarget &t) {
    if (t.type == QLatin1StringView("tag") || t.type == QLatin1StringView("special")) return t.mentionDisplayName();
    // A display name of nothing but spaces counts as missing.
    const QString name = t.displayName.trimmed();
    return name.isEmpty() ? t.mentionName() : name;
}

QString secondaryLabel(const MentionTarget &t) {
    if (t.type == QLatin1StringView("tag")) return QStringLiteral("тег");
    if (t.type == QLatin1StringView("special")) {
        const QString name = t.displayName.trimmed();
        // The audience's own name is used only when it differs from the primary label, so the row
        // does not show the same text twice.
        if (!name.isEmpty() && name != t.mentionDisplayName()) return name;
        return t.isHere() ? QStringLiteral("сейчас в сети") : QStringLiteral("все участники");
    }
    if (t.type == QLatin1StringView("bot")) return t.mentionDisplayName() + QStringLiteral(" · бот");
    return t.mentionDisplayName();
}

} // namespace vintorra::composermentions
