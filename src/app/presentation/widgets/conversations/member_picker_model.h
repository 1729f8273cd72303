#pragma once

#include "core/utils/clock.h"
#include "domain/entities/space_member.h"
#include "presentation/utils/keyed_list_model.h"

#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vintorra {

class EventBus;
class GetSpaceMembersUseCase;
class SpaceMembersProvider;

struct MemberPickerRow {
    SpaceMember member;
    bool selected = false;
    bool isMe = false;
    const QString &key() const { return member.userId; }
    bool operator==(const MemberPickerRow &other) const {
        return member.userId == other.member.userId && member.displayName() == other.member.displayName() &&
               member.username == other.member.username && member.role == other.member.role &&
               member.avatarUrl == other.member.avatarUrl && selected == other.selected && isMe == other.isMe;
    }
};

// The space members a private conversation can be given to, searched on the service: a members
// holder of its own (its searches never disturb the members screen's list), at most the first 50
// members or matches, searches from two characters after 450 ms without typing, and the unfiltered
// list again at once when the query is cleared or shortened to one character.
class MemberPickerModel : public KeyedListModel<MemberPickerRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by its page's controller")
    Q_PROPERTY(QString query READ query NOTIFY stateChanged)
    Q_PROPERTY(QString queryHint READ queryHint NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool noneFound READ noneFound NOTIFY stateChanged)

public:
    static constexpr Millis kSearchDebounce = 450ms;
    static constexpr qint64 kPageSize = 50;
    static constexpr qsizetype kMinSearchLength = 2;

    enum Role { UserIdRole = Qt::UserRole + 1, DisplayNameRole, SubtitleRole, AvatarUrlRole, SelectedRole, IsMeRole };
    Q_ENUM(Role)

    struct Dependencies {
        EventBus &bus;
        GetSpaceMembersUseCase &getMembers;
        Clock &clock;
    };
    // `isSelected` answers for each listed member; `found` hears every member listed.
    MemberPickerModel(Dependencies dependencies, std::function<bool(const QString &)> isSelected,
                      std::function<void(const SpaceMember &)> found, QObject *parent = nullptr);
    ~MemberPickerModel() override;

    // The signed-in user's row has no checkbox ("Вы"); none: everyone can be picked.
    void setMyId(std::optional<QString> id) { m_myId = std::move(id); }
    // People left out of the list (the conversation's members on the access screen).
    void setExcluded(QSet<QString> ids) { m_excluded = std::move(ids); }
    // Starts afresh on a space: no query, the first page.
    Q_INVOKABLE void start(const QString &spaceId);
    Q_INVOKABLE void setQuery(const QString &text);
    // The selection changed: the rows' ticks follow.
    void refreshSelection() { rebuild(); }

    QString query() const { return m_query; }
    QString queryHint() const;
    bool loading() const;
    QString error() const;
    bool noneFound() const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void stateChanged();

protected:
    QList<int> changedRoles(const MemberPickerRow &before, const MemberPickerRow &after) const override;

private:
    void load(const std::optional<QString> &query);
    void rebuild();

    std::function<bool(const QString &)> m_isSelected;
    std::function<void(const SpaceMember &)> m_found;
    std::unique_ptr<SpaceMembersProvider> m_members;
    std::unique_ptr<ClockTimer> m_searchTimer;
    QString m_spaceId;
    QString m_query;
    std::optional<QString> m_myId;
    QSet<QString> m_excluded;
};

} // namespace vintorra
