/*
 * Searches for members as the user types and offers the matches as rows. setText() delays each
 * search with a timer and numbers it; load() checks the text, asks the host's search provider and
 * drops an answer that a later text has overtaken.
 */
#include "presentation/widgets/search/from_user_picker_model.h"

#include "core/di/service_locator.h"
#include "core/utils/task.h"
#include "presentation/providers/search/search_ui_provider.h"
#include "presentation/screens/main_screen_model.h"

namespace vintorra {

FromUserPickerModel::FromUserPickerModel(QObject *parent)
    : QObject(parent), m_members({"displayName", "username", "avatarUrl"}, this) {}

void FromUserPickerModel::setHost(MainScreenModel *host) {
    if (host == m_host) return;
    m_host = host;
    Q_EMIT stateChanged();
}

// The order matters: a running search hides both hints, and a text that is too short is reported
// before an empty result.
QString FromUserPickerModel::hint() const {
    if (m_loading) return {};
    if (m_text.trimmed().size() < kMinimumLength) return QStringLiteral("Введите минимум 2 символа");
    return m_members.count() == 0 ? QStringLiteral("Пользователи не найдены") : QString();
}

void FromUserPickerModel::setText(const QString &text) {
    m_text = text;
    // Every edit makes earlier searches outdated, even those already waiting for an answer.
    const int generation = ++m_generation;
    m_debounce = getIt<Clock>().startTimer(kDebounce, false, this, [this, generation] {
        spawn(load(m_text, generation), "FromUserPickerModel.load");
    });
}

QCoro::Task<> FromUserPickerModel::load(QString text, int generation) {
    const QString trimmed = text.trimmed();
    // Spaces around the text do not count towards the minimum. Too short a text or a missing
    // provider clears the old rows, so no matches of an earlier search remain.
    if (trimmed.size() < kMinimumLength || !m_host || !m_host->searchUi()) {
        m_loading = false;
        m_members.setRows({});
        Q_EMIT stateChanged();
        co_return;
    }
    m_loading = true;
    Q_EMIT stateChanged();
    QPointer<FromUserPickerModel> self(this);
    SearchUiProvider *ui = m_host->searchUi();
    const QList<SpaceMember> found = co_await ui->searchMembers(trimmed, ui->spaceId());
    // An outdated answer leaves rows and loading state alone, as they now belong to the newer
    // search.
    if (!self || generation != m_generation) co_return;
    QList<VariantRow> rows;
    for (const SpaceMember &m : found) {
        // A name of nothing but spaces counts as missing, and the row then shows "@" and the
        // username.
        const QString name = m.displayName().trimmed();
        rows.append(VariantRow{m.userId,
                               {{"displayName", name.isEmpty() ? QStringLiteral("@") + m.username : name},
                                {"username", m.username},
                                {"avatarUrl", m.avatarUrl}}});
    }
    m_members.setRows(std::move(rows));
    m_loading = false;
    Q_EMIT stateChanged();
}

} // namespace vintorra
