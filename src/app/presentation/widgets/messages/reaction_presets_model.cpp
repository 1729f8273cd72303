/*
 * Holds the reaction presets of one space as rows and writes changes to them back through the
 * messages provider. A new space id starts a load; switching a preset and adding one both go
 * through the same save, which on success loads the list again instead of editing it in place.
 * Loads are numbered so that only the latest one may fill the rows, while a flag marks a save in
 * progress.
 */
#include "presentation/widgets/messages/reaction_presets_model.h"

#include "core/utils/task.h"
#include "presentation/providers/messages/messages_provider.h"
#include "presentation/utils/emoji_text.h"
#include "presentation/utils/registered.h"

#include <exception>

namespace vintorra {

ReactionPresetsModel::ReactionPresetsModel(QObject *parent)
    : ReactionPresetsModel(registeredOrNull<MessagesProvider>(), parent) {}

ReactionPresetsModel::ReactionPresetsModel(MessagesProvider *messages, QObject *parent)
    : QObject(parent), m_messages(messages) {}

void ReactionPresetsModel::setSpaceId(const QString &id) {
    if (id == m_spaceId) return;
    m_spaceId = id;
    Q_EMIT changed();
    load();
}

// Also runs after each successful save. The number is raised at the call, so from here on any load
// still waiting is outdated.
void ReactionPresetsModel::load() {
    if (m_spaceId.isEmpty()) return;
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    spawn(loadPresets(++m_generation), "ReactionPresets: load");
}

QCoro::Task<> ReactionPresetsModel::loadPresets(quint64 generation) {
    QPointer<ReactionPresetsModel> self(this);
    QPointer<MessagesProvider> messages = m_messages;
    QList<ReactionPreset> loaded;
    QString error;
    if (!messages) {
        error = QStringLiteral("Сообщения недоступны");
    } else {
        try {
            loaded = co_await messages->loadReactionPresets(m_spaceId);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    }
    // If the space changes while load 1 waits, load 2 starts; answer 1 then leaves here without
    // touching the rows or the loading flag, which now belong to load 2.
    if (!self || generation != m_generation) co_return;  // the page went, or a newer load runs
    // After an error the loaded list is empty, so the rows are cleared and the error text stands
    // alone.
    m_presets = std::move(loaded);
    m_error = error;
    m_loading = false;
    showRows();
    Q_EMIT changed();
}

void ReactionPresetsModel::toggle(const QString &key) {
    if (m_saving) return;
    for (const ReactionPreset &p : m_presets) {
        if (p.reactionKey != key) continue;
        // The change is made on a copy, so a failed save leaves the shown state as it was.
        ReactionPreset changedPreset = p;
        changedPreset.isActive = !p.isActive;
        spawn(save(changedPreset), "ReactionPresets: switch");
        return;
    }
}

// False means the emoji or the key is blank after trimming, as with a key of two spaces; the label
// may be empty.
bool ReactionPresetsModel::add(const QString &emoji, const QString &key, const QString &label) {
    ReactionPreset preset;
    preset.reactionValue = emoji.trimmed();
    preset.reactionKey = key.trimmed();
    preset.label = label.trimmed();
    preset.isDefault = false;
    preset.isActive = true;
    if (preset.reactionValue.isEmpty() || preset.reactionKey.isEmpty()) return false;
    if (!m_saving) spawn(save(preset), "ReactionPresets: add");
    return true;
}

QCoro::Task<> ReactionPresetsModel::save(ReactionPreset preset) {
    QPointer<ReactionPresetsModel> self(this);
    QPointer<MessagesProvider> messages = m_messages;
    if (!messages) co_return;
    m_saving = true;
    Q_EMIT changed();
    const Result<ReactionPreset> result = co_await messages->upsertReactionPreset(m_spaceId, preset);
    // The model may be destroyed during the wait, so no member may be touched before this check.
    if (!self) co_return;
    m_saving = false;
    if (result.isSuccess()) {
        load();  // the list comes fresh from the service
    } else {
        Q_EMIT changed();
        Q_EMIT failed(result.errorMessage());
    }
}

void ReactionPresetsModel::showRows() {
    QList<VariantRow> rows;
    for (const ReactionPreset &p : m_presets)
        rows.append({p.reactionKey,
                     {{"key", p.reactionKey}, {"value", emojitext::forEmojiFont(p.reactionValue)}, {"label", p.label},
                      {"isDefault", p.isDefault}, {"isActive", p.isActive}}});
    m_rows.setRows(std::move(rows));
}

} // namespace vintorra
