#pragma once

#include "domain/entities/message.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <qqmlintegration.h>

#include <functional>
#include <optional>

namespace vintorra {

// One piece of bot content under a message's body, as the row's bot content place shows it: its
// kind, the view made for it and what the kind read from the message for that view.
struct BotContentPart {
    Q_GADGET
    QML_VALUE_TYPE(botContentPart)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QUrl view MEMBER view)
    Q_PROPERTY(QVariant content MEMBER content)

public:
    QString kind;
    // A QML file whose root is a `BotContentView`; a relative address is taken from the folder of
    // the timeline's views (presentation/widgets/messages/).
    QUrl view;
    QVariant content;

    bool operator==(const BotContentPart &) const = default;
};

// The kinds of bot content the timeline can show, each with its view and the reader that tells
// whether a message carries content of that kind and what. A message's parts stand in the order the
// kinds were added; a deleted or system message has none. None is known until a feature adds its
// kind (at its registration, before any view exists), so by default the place stays empty.
class BotContentKinds {
public:
    using Reader = std::function<std::optional<QVariant>(const Message &)>;

    struct Kind {
        QString name;
        QUrl view;
        Reader read;
    };

    // A name added twice is refused (false), as two views would fight over one content.
    bool add(Kind kind);
    bool isEmpty() const { return m_kinds.isEmpty(); }
    // The parts as the timeline's `botContent` role hands them: a list of `BotContentPart`s.
    QVariantList partsOf(const Message &message) const;

private:
    QList<Kind> m_kinds;
};

} // namespace vintorra
