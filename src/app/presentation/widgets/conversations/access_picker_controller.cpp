/*
 * Joins a member picker and a tag picker over one shared selection, for choosing who gets access.
 * Both pickers ask the selection whether an item is picked and report listed items back to it, so
 * it can name its picks. Edits go to the selection first, then both pickers refresh and
 * selectionChanged is sent. Only the picker of the active tab is started, on setup and on each tab
 * switch.
 */
#include "presentation/widgets/conversations/access_picker_controller.h"

#include "core/di/service_locator.h"
#include "core/events/event_bus.h"
#include "domain/use_cases/spaces/get_space_members_use_case.h"
#include "presentation/providers/space_tags_provider.h"

namespace vintorra {

AccessPickerController::Dependencies AccessPickerController::fromRegistry() {
    return {&getIt<EventBus>(), &getIt<GetSpaceMembersUseCase>(), &getIt<SpaceTagsProvider>(), &getIt<Clock>()};
}

// The bus, use case, clock and tags pointers are dereferenced here, so none may be null.
AccessPickerController::AccessPickerController(Dependencies dependencies, std::optional<QString> myId, QObject *parent)
    : QObject(parent),
      m_deps(dependencies),
      m_selection(std::move(myId)),
      m_memberPicker({*dependencies.bus, *dependencies.getMembers, *dependencies.clock},
                     [this](const QString &id) { return m_selection.isUserSelected(id); },
                     [this](const SpaceMember &member) { m_selection.noteMember(member); }),
      m_tagPicker(*dependencies.tags, [this](const QString &id) { return m_selection.isTagSelected(id); },
                  [this](const SpaceTag &tag) { m_selection.noteTag(tag); }) {
    // Read back from the selection because myId was moved into it above.
    m_memberPicker.setMyId(m_selection.myId());
    // A listed item may name a pick for the first time: the caption and the chips follow.
    connect(&m_memberPicker, &MemberPickerModel::stateChanged, this, &AccessPickerController::selectionChanged);
    connect(&m_tagPicker, &TagPickerModel::stateChanged, this, &AccessPickerController::selectionChanged);
}

AccessPickerController::~AccessPickerController() = default;

// The space id is stored before the picker starts, since startActivePicker reads it. The hidden
// tab's picker gets the new space when its tab is opened.
void AccessPickerController::setUp(const QString &name, const QString &spaceId, bool voice) {
    m_name = name;
    m_spaceId = spaceId;
    m_voice = voice;
    Q_EMIT setupChanged();
    startActivePicker();
}

void AccessPickerController::startActivePicker() {
    if (m_activeTab == 0) m_memberPicker.start(m_spaceId);
    else m_tagPicker.start(m_spaceId);
}

// Any tab but 0 and 1 is ignored, and choosing the current one again does not restart its picker.
void AccessPickerController::setActiveTab(int tab) {
    if (tab != 0 && tab != 1) return;
    if (tab == m_activeTab) return;
    m_activeTab = tab;
    Q_EMIT activeTabChanged();
    startActivePicker();
}

void AccessPickerController::toggleMember(const QString &userId) {
    m_selection.toggleUser(userId);
    selectionEdited();
}

void AccessPickerController::toggleTag(const QString &tagId) {
    m_selection.toggleTag(tagId);
    selectionEdited();
}

void AccessPickerController::removeMember(const QString &userId) {
    m_selection.removeUser(userId);
    selectionEdited();
}

void AccessPickerController::removeTag(const QString &tagId) {
    m_selection.removeTag(tagId);
    selectionEdited();
}

// Runs after the selection has changed, since the pickers read their marks from it. Both refresh
// whichever kind was edited, so the hidden tab does not keep old marks.
void AccessPickerController::selectionEdited() {
    m_memberPicker.refreshSelection();
    m_tagPicker.refreshSelection();
    Q_EMIT selectionChanged();
}

// An unchanged value sends no signal; setError follows the same rule.
void AccessPickerController::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void AccessPickerController::setError(const QString &error) {
    if (error == m_error) return;
    m_error = error;
    Q_EMIT errorChanged();
}

} // namespace vintorra
