#pragma once

#include "core/exceptions/api_exception.h"

#include "async_helpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace vintorra::testing {

// Runs the task and returns the ApiException it ended with; ending in any other way fails the test.
template <typename T>
std::shared_ptr<const ApiException> failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const ApiException &e) {
        return e.clone();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "not an ApiException: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no failure";
    return {};
}

} // namespace vintorra::testing
