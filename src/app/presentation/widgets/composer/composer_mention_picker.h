#pragma once

#include "domain/entities/mention.h"
#include "presentation/widgets/composer/composer_mentions.h"
#include "presentation/widgets/composer/rich_text_controller.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vintorra {

class MessagesProvider;

// The composer's mention pop-up: the "@" query the caret stands in, searched as soon as it changes
// (in the current space, on the message list, which keeps only the newest query's answer), the
// highlighted row and the suggestions the list found. The composer owns one and writes the picked
// name into its text itself.
class ComposerMentionPicker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ComposerMentionPicker() override;

    // The list that searches, and where the current space's id is read.
    void bind(MessagesProvider *messages, std::function<QString()> spaceId);

    bool isActive() const { return m_query.has_value(); }
    const std::optional<composermentions::MentionQuery> &query() const { return m_query; }
    // After every change of the text or the caret: opens, moves or closes the query.
    void follow(const TextValue &value);
    void close();

    bool popupVisible() const;
    bool searching() const;
    // The highlighted row, kept inside the suggestions as they are now.
    int highlight() const;
    void setHighlight(int index);
    void resetHighlight() { m_highlight = 0; }
    int suggestionCount() const;
    // Rows of {id, type, primary, secondary, avatarUrl, here} while a query is open.
    QVariantList suggestionRows() const;
    // The suggestion a pick of row `index` takes (clamped to the list); none while no query is open
    // or nothing was found.
    std::optional<MentionTarget> target(int index) const;

Q_SIGNALS:
    void changed();

private:
    void searchNow();

    QPointer<MessagesProvider> m_messages;
    std::function<QString()> m_spaceId;
    std::optional<composermentions::MentionQuery> m_query;
    int m_highlight = 0;
    QMetaObject::Connection m_suggestionsConnection;
};

} // namespace vintorra
