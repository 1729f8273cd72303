#include "core/utils/task.h"

#include <QDebug>

#include <exception>

namespace vintorra {

namespace {

QCoro::Task<> guarded(QCoro::Task<> task, const char *what) {
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Unhandled error in" << what << ":" << e.what();
    } catch (...) {
        qWarning().noquote() << "Unhandled error in" << what;
    }
}

} // namespace

void spawn(QCoro::Task<> task, const char *what) {
    // The wrapper runs eagerly and destroys itself when it finishes; dropping its handle is fine.
    (void)guarded(std::move(task), what);
}

} // namespace vintorra
