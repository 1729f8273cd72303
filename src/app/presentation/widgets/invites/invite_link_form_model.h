#pragma once

#include "domain/entities/space_invite_outcomes.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vintorra {

class SnackBarService;
class SpaceInvitesProvider;
class SpaceTagsProvider;

// What the create-link form asks for, read from the typed texts: the lifetime in minutes (a
// typed one when "Свой срок" is chosen) and the use limit (0 while the limit is off). A text
// that is not a whole number reads as -1 and is refused.
struct InviteLinkFormValues {
    qint64 ttlMinutes = 10080;
    bool customTtl = false;
    QString customTtlText;
    bool limitUses = false;
    QString limitText;

    qint64 lifetime() const;
    qint64 useLimit() const;
    bool isValid() const { return lifetime() >= 0 && useLimit() >= 0; }
};

// The "Новая ссылка" dialog: its choices, the creation, and the created link shown (and copied)
// in place of the form. A refusal keeps every value for another try.
class InviteLinkFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString spaceId MEMBER m_spaceId NOTIFY changed)
    Q_PROPERTY(QString label MEMBER m_label NOTIFY changed)
    Q_PROPERTY(int ttlMinutes READ ttlMinutes NOTIFY changed)
    Q_PROPERTY(bool customTtl READ customTtl NOTIFY changed)
    Q_PROPERTY(QString customTtlText READ customTtlText WRITE setCustomTtlText NOTIFY changed)
    Q_PROPERTY(bool requireApproval MEMBER m_requireApproval NOTIFY changed)
    Q_PROPERTY(bool limitUses READ limitUses WRITE setLimitUses NOTIFY changed)
    Q_PROPERTY(QString limitText READ limitText WRITE setLimitText NOTIFY changed)
    Q_PROPERTY(QStringList selectedTagIds READ selectedTagIds NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString generatedUrl READ generatedUrl NOTIFY changed)
    Q_PROPERTY(QVariantList tagChoices READ tagChoices NOTIFY changed)

public:
    explicit InviteLinkFormModel(QObject *parent = nullptr);
    InviteLinkFormModel(SpaceInvitesProvider *invites, SpaceTagsProvider *tags, SnackBarService *snackBar,
                        QObject *parent = nullptr);

    int ttlMinutes() const { return int(m_values.ttlMinutes); }
    bool customTtl() const { return m_values.customTtl; }
    QString customTtlText() const { return m_values.customTtlText; }
    void setCustomTtlText(const QString &text);
    bool limitUses() const { return m_values.limitUses; }
    void setLimitUses(bool on);
    QString limitText() const { return m_values.limitText; }
    void setLimitText(const QString &text);
    QStringList selectedTagIds() const { return m_tagIds; }
    bool busy() const;
    QString errorText() const { return m_error; }
    QString generatedUrl() const { return m_generated ? m_generated->url : QString(); }
    QVariantList tagChoices() const;

    // A fixed lifetime (1440, 10080, 43200 or 0 for none).
    Q_INVOKABLE void chooseTtl(int minutes);
    Q_INVOKABLE void chooseCustomTtl();
    Q_INVOKABLE void setTagChosen(const QString &tagId, bool chosen);
    Q_INVOKABLE void create();
    Q_INVOKABLE void copyGenerated();

    const InviteLinkFormValues &values() const { return m_values; }

Q_SIGNALS:
    void changed();

private:
    QPointer<SpaceInvitesProvider> m_invites;
    QPointer<SpaceTagsProvider> m_tags;
    QPointer<SnackBarService> m_snackBar;
    QString m_spaceId;
    QString m_label;
    bool m_requireApproval = true;
    InviteLinkFormValues m_values;
    QStringList m_tagIds;
    bool m_creating = false;
    QString m_error;
    std::optional<GenerateSpaceInviteLinkResult> m_generated;
};

} // namespace vintorra
