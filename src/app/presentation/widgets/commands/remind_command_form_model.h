#pragma once

#include "core/utils/clock.h"
#include "domain/entities/mention.h"
#include "presentation/widgets/commands/slash_command_form_model.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace vintorra {

class MessagesProvider;

// The "/remind" form: who is reminded (oneself or a member picked from the space's mention search),
// the text, and when (in a number of minutes, hours or days, or at a clock time). Its command is
// "/remind <who> <quoted text> <when>", with the picked member as the message's one mention.
// The member search goes through the composer's message list, 300 ms after the last edit of the
// member field, and only for two characters or more.
class RemindCommandFormModel : public vintorra::SlashCommandFormModel {
    Q_OBJECT
    QML_ELEMENT
    // The composer's message list, whose mention search finds the members.
    Q_PROPERTY(QObject *messages READ messagesObject WRITE setMessagesObject NOTIFY changed)
    Q_PROPERTY(QString spaceId READ spaceId WRITE setSpaceId NOTIFY changed)
    Q_PROPERTY(Target target READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(QString memberQuery READ memberQuery WRITE setMemberQuery NOTIFY changed)
    Q_PROPERTY(bool hasSelectedMember READ hasSelectedMember NOTIFY changed)
    Q_PROPERTY(bool memberSearching READ memberSearching NOTIFY changed)
    // At most 5 people or bots found: {id, displayName, mentionName ("@name")}.
    Q_PROPERTY(QVariantList memberResults READ memberResults NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(TimeMode timeMode READ timeMode WRITE setTimeMode NOTIFY changed)
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY changed)
    // 0 minutes, 1 hours, 2 days (`unitLabels`); `unit` is its letter.
    Q_PROPERTY(int unitIndex READ unitIndex WRITE setUnitIndex NOTIFY changed)
    Q_PROPERTY(QString unit READ unit NOTIFY changed)
    Q_PROPERTY(QStringList unitLabels READ unitLabels CONSTANT)
    Q_PROPERTY(QString time READ time WRITE setTime NOTIFY changed)

public:
    enum Target { Me, User };
    Q_ENUM(Target)
    enum TimeMode { Relative, At };
    Q_ENUM(TimeMode)

    static constexpr Millis kMemberSearchDelay{300};
    static constexpr int kMaxMemberResults = 5;

    explicit RemindCommandFormModel(QObject *parent = nullptr);
    ~RemindCommandFormModel() override;

    QObject *messagesObject() const;
    void setMessagesObject(QObject *messages);
    void setMessages(MessagesProvider *messages);
    const QString &spaceId() const { return m_spaceId; }
    void setSpaceId(const QString &spaceId);
    Target target() const { return m_target; }
    void setTarget(Target target);
    const QString &memberQuery() const { return m_memberQuery; }
    // Every edit of the member field: the picked member is dropped and a new search is due.
    void setMemberQuery(const QString &query);
    bool hasSelectedMember() const { return m_selected.has_value(); }
    const std::optional<MentionTarget> &selectedMember() const { return m_selected; }
    bool memberSearching() const;
    QVariantList memberResults() const;
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    TimeMode timeMode() const { return m_timeMode; }
    void setTimeMode(TimeMode mode);
    const QString &amount() const { return m_amount; }
    void setAmount(const QString &amount);
    int unitIndex() const { return m_unitIndex; }
    void setUnitIndex(int index);
    QString unit() const;
    QStringList unitLabels() const;
    const QString &time() const { return m_time; }
    void setTime(const QString &time);

    // Picks a row of `memberResults`: its "@name" goes into the member field without a new search.
    Q_INVOKABLE void selectMember(int index);

protected:
    std::optional<SlashCommandFormResult> build(QString &error) const override;

private:
    QList<MentionTarget> candidates() const;
    void searchNow();

    QPointer<MessagesProvider> m_messages;
    QMetaObject::Connection m_suggestionsConnection;
    std::unique_ptr<ClockTimer> m_searchTimer;
    QString m_pendingQuery;
    bool m_searched = false;
    QString m_spaceId;
    Target m_target = Me;
    QString m_memberQuery;
    std::optional<MentionTarget> m_selected;
    QString m_text;
    TimeMode m_timeMode = Relative;
    QString m_amount = QStringLiteral("30");
    int m_unitIndex = 0;
    QString m_time = QStringLiteral("14:00");
};

} // namespace vintorra
