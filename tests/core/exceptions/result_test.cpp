/*
 * Checks Result, which holds either a value or an API error, and guardResult, which awaits an
 * operation and turns whatever it throws into a failed Result. runTask drives a coroutine to its
 * end, so the tests can inspect the outcome like a plain value.
 */
#include "core/exceptions/result.h"
#include "core/exceptions/use_case_guard.h"

#include "async_helpers.h"

#include <gtest/gtest.h>

using namespace vintorra;
using vintorra::testing::runTask;

TEST(Result, SuccessAndFailureAndTheirTextForms) {
    const auto ok = Result<QString>::success("done");
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_FALSE(ok.isFailure());
    EXPECT_EQ(ok.value(), "done");
    // Asking a success for its message gives an empty string, while asking it for the error itself
    // throws, as the next test shows.
    EXPECT_EQ(ok.errorMessage(), "");
    EXPECT_EQ(ok.toString(), "Result.success(done)");
    EXPECT_EQ(Result<int>::success(3).toString(), "Result.success(3)");
    EXPECT_EQ(Result<bool>::success(true).toString(), "Result.success(true)");

    const auto failed = Result<QString>::failure(NetworkException("Down"));
    EXPECT_TRUE(failed.isFailure());
    EXPECT_FALSE(failed.isSuccess());
    EXPECT_EQ(failed.error().kindName(), "NetworkException");
    EXPECT_TRUE(failed.error().isRetryable());  // the concrete kind survives the copy
    EXPECT_EQ(failed.errorMessage(), "Down");
    EXPECT_EQ(failed.toString(), "Result.failure(NetworkException: Down)");

    EXPECT_EQ(VoidResult::success().toString(), "Result.success(null)");
    EXPECT_EQ(VoidResult::failure(StaleSyncException()).errorMessage(),
              "Sync data is stale (>7 days). Full resync required.");
}

TEST(Result, ErrorOfASuccessIsAProgrammingError) {
    const char *expected = "Cannot get error from successful Result. Check isFailure first.";
    // Takes the read as a callable so that the throw happens inside the try block, and one check
    // serves error(), errorPtr() and the void variant.
    auto expectStateError = [&](const std::function<void()> &read) {
        try {
            read();
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error &e) {
            EXPECT_STREQ(e.what(), expected);
        }
    };
    const auto ok = Result<int>::success(1);
    expectStateError([&] { ok.error(); });
    expectStateError([&] { ok.errorPtr(); });
    const auto okVoid = VoidResult::success();
    expectStateError([&] { okVoid.error(); });
}

TEST(GuardResult, ApiKindsPassThroughAndOtherErrorsGetThePrefix) {
    // Returns an operation that fails with the given error, thrown by its concrete type. The
    // unreachable co_return is needed: it makes the lambda a coroutine, so the error travels in
    // the task and surfaces when that is awaited, not at the call.
    auto throwing = [](auto error) {
        return [error]() -> QCoro::Task<int> {
            throw error;
            co_return 0;
        };
    };
    const auto passed = runTask(guardResult<int>("Unexpected error loading spaces: ", throwing(RateLimitException::tooManyRequests())));
    EXPECT_EQ(passed.error().kindName(), "RateLimitException");

    const auto wrapped = runTask(guardResult<int>("Unexpected error loading spaces: ", throwing(std::runtime_error("bad"))));
    EXPECT_EQ(wrapped.error().kindName(), "UnknownApiException");
    // The prefix is joined to the original text without a separator, so it has to bring its own
    // colon and space.
    EXPECT_EQ(wrapped.errorMessage(), "Unexpected error loading spaces: bad");

    const auto value = runTask(guardResult<int>("p: ", []() -> QCoro::Task<int> { co_return 7; }));
    EXPECT_EQ(value.value(), 7);

    const auto done = runTask(guardResult<void>("p: ", []() -> QCoro::Task<> { co_return; }));
    EXPECT_TRUE(done.isSuccess());
}
