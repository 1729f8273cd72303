/*
 * Carries a refused soundboard command's code, waiting time and availability flag, and holds the
 * fixed tables that sort codes and give them a Russian text. The static helpers work on a bare
 * code, so they can be asked before an exception exists. The constructor does not consult them:
 * message and `unavailable` are whatever the caller passes in.
 */
#include "domain/entities/soundboard_exception.h"

#include <QHash>

namespace vintorra {

// The base is initialised before the members, so it must get `code` as a copy; moving it there
// would leave `m_errorCode` empty. The move into the member comes last and is the only one.
SoundboardException::SoundboardException(QString message, QString code, std::optional<std::chrono::milliseconds> retryAfter,
                                         bool unavailable)
    : ApiException(std::move(message), code, std::nullopt, std::nullopt),
      m_errorCode(std::move(code)),
      m_retryAfter(retryAfter),
      m_unavailable(unavailable) {}

// The flag alone is enough, whatever the code. A cooldown or busy room is not retryable by its
// code, even when `retryAfter` is set; those have their own tests.
bool SoundboardException::isRetryable() const {
    return m_unavailable || m_errorCode == QLatin1StringView("RTC_UNAVAILABLE") ||
           m_errorCode == QLatin1StringView("ROOM_CONTEXT_UNAVAILABLE") || m_errorCode == QLatin1StringView("INTERNAL");
}

// Wider in one way and narrower in another than `isRetryable`: "SOUNDBOARD_DISABLED" is listed
// here but not retryable by code, while "INTERNAL" is retryable but not listed here.
bool SoundboardException::isUnavailableCode(const QString &code) {
    // The match is exact and case-sensitive, so both spellings of the precondition code need their
    // own entry.
    static const QStringList codes{QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("FailedPrecondition"),
                                   QStringLiteral("SOUNDBOARD_DISABLED"), QStringLiteral("RTC_UNAVAILABLE"),
                                   QStringLiteral("CHAT_UNAVAILABLE")};
    return codes.contains(code);
}

std::optional<QString> SoundboardException::defaultMessageForCode(const QString &code) {
    // Built once, on the first call, and then only read. A new code needs an entry here to get a
    // text.
    static const QHash<QString, QString> messages{
        {QStringLiteral("SOUNDBOARD_NOT_IN_ROOM"), QStringLiteral("Войди в звонок, чтобы играть.")},
        {QStringLiteral("SOUNDBOARD_FORBIDDEN"), QStringLiteral("Нет прав играть звуки в этом пространстве.")},
        {QStringLiteral("SOUNDBOARD_NOT_FOUND"), QStringLiteral("Звук не найден.")},
        {QStringLiteral("SOUNDBOARD_NOT_READY"), QStringLiteral("Звук ещё обрабатывается.")},
        {QStringLiteral("SOUNDBOARD_COOLDOWN"), QStringLiteral("Подожди немного.")},
        {QStringLiteral("SOUNDBOARD_ROOM_BUSY"), QStringLiteral("Слишком много звуков в звонке.")},
        {QStringLiteral("SOUNDBOARD_LIMIT_REACHED"), QStringLiteral("Достигнут лимит звуков.")},
        {QStringLiteral("SOUNDBOARD_INVALID_FORMAT"), QStringLiteral("Формат не поддерживается.")},
        {QStringLiteral("SOUNDBOARD_TOO_LONG"), QStringLiteral("Длительность звука слишком большая.")},
        {QStringLiteral("SOUNDBOARD_TOO_LARGE"), QStringLiteral("Размер файла слишком большой.")},
        {QStringLiteral("SOUNDBOARD_NAME_INVALID"), QStringLiteral("Имя звука некорректно.")},
        {QStringLiteral("SOUNDBOARD_EMOJI_INVALID"), QStringLiteral("Выберите одну эмодзи.")},
        {QStringLiteral("SOUNDBOARD_VOLUME_OUT_OF_RANGE"), QStringLiteral("Громкость вне диапазона.")},
        {QStringLiteral("SOUNDBOARD_TRIM_INVALID"), QStringLiteral("Выбранный фрагмент некорректен.")},
        {QStringLiteral("SOUNDBOARD_FILE_NOT_READY"), QStringLiteral("Файл ещё загружается.")},
        {QStringLiteral("SOUNDBOARD_FILE_ALREADY_REGISTERED"), QStringLiteral("Файл уже зарегистрирован.")},
        {QStringLiteral("ROOM_CONTEXT_UNAVAILABLE"), QStringLiteral("Контекст звонка временно недоступен.")},
        {QStringLiteral("RTC_UNAVAILABLE"), QStringLiteral("Сервис временно недоступен.")},
        {QStringLiteral("CHAT_UNAVAILABLE"), QStringLiteral("Сервис временно недоступен.")},
    };
    // A lookup by iterator keeps "no entry" apart from an empty text; "INTERNAL", for one, gives
    // none.
    const auto found = messages.constFind(code);
    if (found == messages.cend()) return std::nullopt;
    return *found;
}

} // namespace vintorra
