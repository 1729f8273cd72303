#pragma once

#include "domain/entities/space_permission_item.h"
#include "domain/entities/space_tag.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QAbstractItemModel;

namespace vintorra {

class SpaceMembersProvider;
class SpaceTagsProvider;
class VariantRowsModel;

// The editing state of the tag editor page, made and released with it: the name, colour, icon,
// mention flag, granted codes and (for an existing tag) its carriers, what differs from what the
// page opened with, and the save: one update (or create), then for an existing tag one batch with
// the members added and removed, after which the tags holder reloads. Reads the holders once when
// the page opens and again only for its own changes.
class TagEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isEdit READ isEdit NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString tagId READ tagId NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString trimmedName READ trimmedName NOTIFY changed)
    Q_PROPERTY(QString color READ color NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(bool isMentionable READ isMentionable WRITE setMentionable NOTIFY changed)
    Q_PROPERTY(QStringList paletteEntries READ paletteEntries NOTIFY changed)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool catalogLoaded READ catalogLoaded NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *permissionsModel READ permissionsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *membersModel READ membersModel CONSTANT)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY changed)
    Q_PROPERTY(QString assignedText READ assignedText NOTIFY changed)
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY changed)
    // A user to give a newly created tag to once it is saved (the inline assigner's "new tag").
    Q_PROPERTY(QString assignToUserId READ assignToUserId WRITE setAssignToUserId NOTIFY changed)

public:
    struct Dependencies {
        SpaceTagsProvider *tags = nullptr;
        SpaceMembersProvider *members = nullptr;
    };

    explicit TagEditorModel(QObject *parent = nullptr);  // the registry's holders
    TagEditorModel(Dependencies dependencies, QObject *parent = nullptr);
    ~TagEditorModel() override;

    // Opens the page for the tag with this id (as the tags holder lists it), or for a new tag.
    Q_INVOKABLE void open(const QString &tagId);

    bool isEdit() const { return m_tag.has_value(); }
    QString title() const;
    QString tagId() const { return m_tag ? m_tag->id : QString(); }
    bool canDelete() const { return m_tag && !m_tag->isProtected; }
    QString name() const { return m_name; }
    QString trimmedName() const { return m_name.trimmed(); }
    QString color() const { return m_color; }
    QString icon() const { return m_icon; }
    bool isMentionable() const { return m_isMentionable; }
    QStringList paletteEntries() const;
    const QStringList &selectedPermissions() const { return m_permissions; }
    const QStringList &selectedMemberIds() const { return m_memberIds; }
    bool hasUnsavedChanges() const;
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }
    bool catalogLoaded() const;
    QAbstractItemModel *permissionsModel() const;
    QAbstractItemModel *membersModel() const;
    int memberCount() const;
    QString assignedText() const;
    QString deleteQuestion() const;
    QString assignToUserId() const { return m_assignTo; }
    void setAssignToUserId(const QString &userId);

    Q_INVOKABLE void setName(const QString &name);
    // The palette's tap: the chosen colour again clears it.
    Q_INVOKABLE void chooseColor(const QString &color);
    Q_INVOKABLE void chooseIcon(const QString &key);
    void setMentionable(bool on);
    Q_INVOKABLE void setPermission(const QString &code, bool on);
    Q_INVOKABLE void setMember(const QString &userId, bool on);
    Q_INVOKABLE void resetChanges();
    Q_INVOKABLE void save();
    QCoro::Task<> runSave();
    Q_INVOKABLE void deleteTag();
    QCoro::Task<> runDelete();

Q_SIGNALS:
    void changed();
    // Saved: close the page; `tagId` names the saved tag as the holder now lists it (empty: not found).
    void saved(const QString &tagId);
    void deleted();
    void deleteFailed(const QString &text);

private:
    void notify();
    void refreshRows();

    Dependencies m_deps;
    std::optional<SpaceTag> m_tag;
    QString m_name, m_color, m_icon;
    bool m_isMentionable = true;
    QStringList m_permissions, m_memberIds;
    QString m_initialName, m_initialColor, m_initialIcon;
    bool m_initialMentionable = true;
    QStringList m_initialPermissions, m_initialMemberIds;
    bool m_saving = false;
    QString m_error;
    QString m_assignTo;
    std::unique_ptr<VariantRowsModel> m_permissionRows;
    std::unique_ptr<VariantRowsModel> m_memberRows;
};

// The switches of a permission catalog as view rows: a heading row per group, then its items.
void fillPermissionRows(VariantRowsModel &model, const QList<SpacePermissionItem> &items, const QStringList &selected,
                        bool readOnly);
QList<QByteArray> permissionRowRoles();

} // namespace vintorra
