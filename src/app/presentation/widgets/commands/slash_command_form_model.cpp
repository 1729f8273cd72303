/*
 * Turns the fields of a form into its final command: build() of the derived class makes it, and
 * submit() keeps either the result or the error before telling the view.
 */
#include "presentation/widgets/commands/slash_command_form_model.h"

namespace vintorra {

void SlashCommandFormModel::setHasAttachments(bool hasAttachments) {
    if (m_hasAttachments == hasAttachments) return;
    m_hasAttachments = hasAttachments;
    Q_EMIT changed();
}

bool SlashCommandFormModel::submit() {
    if (m_result) return true;
    if (!canSubmit()) return false;
    QString error;
    std::optional<SlashCommandFormResult> result = build(error);
    if (!result) {
        m_error = error;
        Q_EMIT changed();
        return false;
    }
    m_result = std::move(result);
    m_error.clear();
    // The result is already stored here, so a slot on either signal can read it.
    Q_EMIT changed();
    Q_EMIT completed();
    return true;
}

} // namespace vintorra
