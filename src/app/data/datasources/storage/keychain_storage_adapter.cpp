/*
 * Reads, writes and deletes string values in the system keychain as coroutines. Each operation
 * builds its own job from the service name and the key, suspends until that job signals that it
 * has finished, and then turns the job's error code into a result or a thrown std::runtime_error.
 * The operations share nothing but the service name, which is fixed at construction.
 */
#include "data/datasources/storage/keychain_storage_adapter.h"

#include <qt6keychain/keychain.h>

#include <QPointer>

#include <coroutine>
#include <memory>
#include <stdexcept>

namespace vintorra {

namespace {

struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
};

// The one place where a keychain job (start, then a finished signal) becomes an awaitable. The
// awaiting coroutine resumes straight from the job's signal.
struct JobAwaiter {
    // Not owned: the JobPtr in the awaiting coroutine must keep the job alive until await_resume()
    // has read its outcome.
    QKeychain::Job *job;
    QMetaObject::Connection connection;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        // Connected before start(), so even a job that finishes at once is noticed. The disconnect
        // comes before the resume because the resumed coroutine destroys this awaiter, and
        // `connection` with it.
        connection = QObject::connect(job, &QKeychain::Job::finished, job, [this, handle](QKeychain::Job *) {
            QObject::disconnect(connection);
            handle.resume();
        });
        job->start();
    }
    JobOutcome await_resume() const { return JobOutcome{job->error(), job->errorString()}; }
};

// Jobs are deleted later, never from inside their own finished signal.
struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};
template <typename T>
using JobPtr = std::unique_ptr<T, JobDeleter>;

template <typename T>
JobPtr<T> makeJob(const QString &service, const QString &key) {
    JobPtr<T> job(new T(service));
    // The JobPtr alone decides when the job goes, since the error and the text are read from it
    // after it has finished.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

[[noreturn]] void fail(const char *operation, const QString &key, const JobOutcome &outcome) {
    throw std::runtime_error(QStringLiteral("Secure storage %1 of \"%2\" failed (%3): %4")
                                 .arg(QLatin1String(operation), key)
                                 .arg(static_cast<int>(outcome.error))
                                 .arg(outcome.errorString)
                                 .toStdString());
}

} // namespace

KeychainStorageAdapter::KeychainStorageAdapter(QString service) : m_service(std::move(service)) {}

// The key is taken by value, so the coroutine frame holds its own copy across the suspension.
QCoro::Task<std::optional<QString>> KeychainStorageAdapter::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    const JobOutcome outcome = co_await JobAwaiter{job.get(), {}};
    // Tested before the general error check: a missing entry is an ordinary answer, while any
    // other keychain error throws instead of passing for "no value".
    if (outcome.error == QKeychain::EntryNotFound) co_return std::nullopt;
    if (outcome.error != QKeychain::NoError) fail("read", key, outcome);
    co_return job->textData();
}

QCoro::Task<> KeychainStorageAdapter::write(QString key, QString value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    const JobOutcome outcome = co_await JobAwaiter{job.get(), {}};
    if (outcome.error != QKeychain::NoError) fail("write", key, outcome);
}

QCoro::Task<> KeychainStorageAdapter::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    const JobOutcome outcome = co_await JobAwaiter{job.get(), {}};
    // Removing what is not there leaves the store as asked.
    if (outcome.error == QKeychain::EntryNotFound) co_return;
    if (outcome.error != QKeychain::NoError) fail("delete", key, outcome);
}

} // namespace vintorra
