/*
 * Translates the soundboard provider's state into what the panel and its button display. The free
 * functions hold the rules and formatting, while the model's getters feed them from the provider
 * on each read. The provider's changed signal is forwarded as the model's own, which makes QML
 * read the getters again.
 */
#include "presentation/widgets/soundboard/soundboard_panel_model.h"

#include <cmath>

namespace vintorra {

namespace soundboardpanel {

QString formatDuration(Millis remaining) {
    // An expired wait can be negative; it reads as "0s".
    const qint64 ms = std::max<qint64>(0, remaining.count());
    // Adding 999 before the integer division rounds up: 1 ms and 1000 ms give "1s", 1001 ms gives
    // "2s".
    return QString::number((ms + 999) / 1000) + QLatin1Char('s');
}

// Rounded because the product can fall just short: 0.29 * 100 is slightly below 29 and would
// truncate to 28.
QString volumeText(double volume) { return QString::number(std::lround(volume * 100)) + QLatin1Char('%'); }

QString bodyFor(SoundboardProvider::Status status) {
    using Status = SoundboardProvider::Status;
    switch (status) {
    case Status::idle:
    case Status::loading: return QStringLiteral("spinner");
    case Status::ready: return QStringLiteral("grid");
    case Status::empty: return QStringLiteral("empty");
    case Status::error: return QStringLiteral("error");
    case Status::unavailable: return QStringLiteral("unavailable");
    }
    // Reached only by a value outside the enumerators; it is needed so that each path returns.
    return QStringLiteral("spinner");
}

bool buttonShown(bool attached, SoundboardProvider::Status status) {
    return attached && status != SoundboardProvider::Status::unavailable;
}

bool buttonEnabled(bool attached, SoundboardProvider::Status status) {
    using Status = SoundboardProvider::Status;
    // Empty and error count too, since the panel has a body for each of them; idle and loading
    // keep the button disabled.
    return attached && (status == Status::ready || status == Status::empty || status == Status::error);
}

} // namespace soundboardpanel

SoundboardPanelModel::SoundboardPanelModel(QObject *parent) : QObject(parent) {}

void SoundboardPanelModel::setProvider(SoundboardProvider *provider) {
    if (m_provider == provider) return;
    disconnect(m_connection);
    m_provider = provider;
    if (provider) m_connection = connect(provider, &SoundboardProvider::changed, this, &SoundboardPanelModel::changed);
    Q_EMIT providerChanged();
    // Sent as well as providerChanged because the other properties listen to changed alone.
    Q_EMIT changed();
}

bool SoundboardPanelModel::buttonShown() const {
    // The QPointer turns null when the provider is destroyed, which hides the button instead of
    // reading a dead object.
    return m_provider && soundboardpanel::buttonShown(m_provider->roomId().has_value(), m_provider->status());
}

bool SoundboardPanelModel::buttonEnabled() const {
    return m_provider && soundboardpanel::buttonEnabled(m_provider->roomId().has_value(), m_provider->status());
}

QString SoundboardPanelModel::body() const {
    return soundboardpanel::bodyFor(m_provider ? m_provider->status() : SoundboardProvider::Status::idle);
}

QString SoundboardPanelModel::errorText() const {
    const std::optional<QString> message = m_provider ? m_provider->errorMessage() : std::nullopt;
    return message && !message->isEmpty() ? *message : QStringLiteral("Попробуйте ещё раз.");
}

bool SoundboardPanelModel::permissionHintShown() const { return m_provider && !m_provider->canPlay(); }

QString SoundboardPanelModel::busyHint() const {
    // The room is tested first because the optional is dereferenced below; without a room the hint
    // is empty.
    if (!m_provider || !m_provider->roomId()) return {};
    const Millis busy = m_provider->roomBusyRemaining(*m_provider->roomId());
    return busy.count() > 0 ? QStringLiteral("Слишком много звуков. ") + soundboardpanel::formatDuration(busy) : QString();
}

QString SoundboardPanelModel::cooldownHint() const {
    if (!m_provider || !m_provider->roomId()) return {};
    const Millis cooldown = m_provider->cooldownRemaining(*m_provider->roomId());
    return cooldown.count() > 0 ? QStringLiteral("Подождите ") + soundboardpanel::formatDuration(cooldown) : QString();
}

QString SoundboardPanelModel::volumeText() const { return soundboardpanel::volumeText(m_provider ? m_provider->volume() : 0.0); }

} // namespace vintorra
