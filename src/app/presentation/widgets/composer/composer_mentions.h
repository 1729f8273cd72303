#pragma once

#include "domain/entities/mention.h"

#include <QList>
#include <QString>

#include <optional>

namespace vintorra::composermentions {

// An "@" query at the caret: where its "@" stands and what follows it up to the caret.
struct MentionQuery {
    int start = 0;
    QString query;
    bool operator==(const MentionQuery &) const = default;
};

// The query the caret is in, if any: the last "@" before a collapsed caret, at the start of the
// text or after a space or line break, with no space between it and the caret (a line break or a
// tab does not end a query).
std::optional<MentionQuery> detect(const QString &text, int caret, bool rangeSelected);

// The mention a chosen candidate becomes: "here" or "all" for the special audiences (no target),
// "tag" for tags, "user" for everyone else, bots included; named "@" + its mention name.
MentionDetail detailFor(const MentionTarget &target);

// The text after choosing `target` for the query at `start`: "@", the name and a space replace the
// query, and the caret stands after the space. None when the caret is outside the query's reach or
// the candidate has no name to write.
struct MentionInsertion {
    QString text;
    int replaceStart = 0;  // the range of the old text that was replaced
    int replaceEnd = 0;
    QString inserted;
    int caret = 0;
    MentionDetail detail;
};
std::optional<MentionInsertion> insert(const QString &text, int caret, int start, const MentionTarget &target);

// The details whose names still stand in the text; a mention deleted from the text is dropped.
QList<MentionDetail> stillInText(const QList<MentionDetail> &details, const QString &text);

// Appends unless an equal detail (same type and target) is there.
void addDetail(QList<MentionDetail> &details, const MentionDetail &detail);

// Where each recorded mention's name stands in the text (for drawing them), as [start, end) pairs.
QList<std::pair<int, int>> spans(const QList<MentionDetail> &details, const QString &text);

// A suggestion row's two labels: the name, and what it is ("тег", "все участники", "@name · бот").
QString primaryLabel(const MentionTarget &target);
QString secondaryLabel(const MentionTarget &target);

} // namespace vintorra::composermentions
