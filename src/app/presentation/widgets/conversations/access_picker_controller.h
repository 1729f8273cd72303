#pragma once

#include "core/utils/clock.h"
#include "presentation/widgets/conversations/access_selection.h"
#include "presentation/widgets/conversations/member_picker_model.h"
#include "presentation/widgets/conversations/tag_picker_model.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vintorra {

class EventBus;
class GetSpaceMembersUseCase;
class SpaceTagsProvider;

// What the members-and-tags step and the access screen share: the header, the two tabs with their
// pickers, the picked people and tags with their chips, the busy flag and the error banner.
// Switching tabs starts the shown picker afresh; the picks and the known items stay.
class AccessPickerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the access pages' controllers")
    Q_PROPERTY(QString conversationName READ conversationName NOTIFY setupChanged)
    Q_PROPERTY(bool voice READ voice NOTIFY setupChanged)
    Q_PROPERTY(int activeTab READ activeTab NOTIFY activeTabChanged)
    Q_PROPERTY(QString selectionCaption READ selectionCaption NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(vintorra::MemberPickerModel *memberPicker READ memberPicker CONSTANT)
    Q_PROPERTY(vintorra::TagPickerModel *tagPicker READ tagPicker CONSTANT)

public:
    struct Dependencies {
        EventBus *bus = nullptr;
        GetSpaceMembersUseCase *getMembers = nullptr;
        SpaceTagsProvider *tags = nullptr;
        Clock *clock = nullptr;
    };
    static Dependencies fromRegistry();

    AccessPickerController(Dependencies dependencies, std::optional<QString> myId, QObject *parent = nullptr);
    ~AccessPickerController() override;

    QString conversationName() const { return m_name; }
    bool voice() const { return m_voice; }
    int activeTab() const { return m_activeTab; }
    QString selectionCaption() const { return m_selection.caption(); }
    QVariantList chips() const { return m_selection.chips(); }
    virtual bool hasSelection() const { return !m_selection.isEmpty(); }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    MemberPickerModel *memberPicker() { return &m_memberPicker; }
    TagPickerModel *tagPicker() { return &m_tagPicker; }
    const AccessSelection &selection() const { return m_selection; }

    // 0 "Участники", 1 "Теги": the tab's picker starts afresh.
    Q_INVOKABLE void setActiveTab(int tab);
    Q_INVOKABLE void toggleMember(const QString &userId);
    Q_INVOKABLE void toggleTag(const QString &tagId);
    Q_INVOKABLE void removeMember(const QString &userId);
    Q_INVOKABLE void removeTag(const QString &tagId);

Q_SIGNALS:
    void setupChanged();
    void activeTabChanged();
    void selectionChanged();
    void busyChanged();
    void errorChanged();
    // The page closes; `changed` is its result (true: something was created or granted).
    void finished(bool changed);

protected:
    // Sets the header and starts the first tab's picker.
    void setUp(const QString &name, const QString &spaceId, bool voice);
    void setBusy(bool busy);
    void setError(const QString &error);
    void selectionEdited();
    const QString &spaceId() const { return m_spaceId; }
    Clock &clock() { return *m_deps.clock; }

private:
    void startActivePicker();

    Dependencies m_deps;
    AccessSelection m_selection;
    MemberPickerModel m_memberPicker;
    TagPickerModel m_tagPicker;
    QString m_name;
    QString m_spaceId;
    bool m_voice = false;
    int m_activeTab = 0;
    bool m_busy = false;
    QString m_error;
};

} // namespace vintorra
