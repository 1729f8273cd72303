/*
 * Carries the outcome of an operation as data, so that callers branch instead of catching. The
 * general template holds either the value or the error pointer in a variant, while the void form
 * needs only the pointer and reads null as success. Objects come from the static factories, as the
 * constructors are private. Callers test the outcome before reading either side, and both forms
 * send a wrong error read to the same throwing helper.
 */
#pragma once

#include "core/exceptions/api_exception.h"

#include <QString>

#include <concepts>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace vintorra {

namespace detail {
// The order of the tests matters: QString also has size(), and bool also counts as arithmetic, so
// both must be caught earlier. A type with toString() and size() uses toString(); a three-element
// list without toString() becomes "[3 items]".
template <typename T>
QString textForm(const T &value) {
    if constexpr (std::is_same_v<T, QString>) return value;
    else if constexpr (std::is_same_v<T, bool>) return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_arithmetic_v<T>) return QString::number(value);
    else if constexpr (requires { value.toString(); }) return value.toString();
    else if constexpr (requires { value.size(); }) return QStringLiteral("[%1 items]").arg(value.size());
    else return QStringLiteral("<value>");
}
[[noreturn]] void throwErrorOfSuccess();
} // namespace detail

// Outcome of a use case: a value or an ApiException. Use cases return it and never throw.
template <typename T>
class Result {
public:
    static Result success(T value) { return Result(std::move(value)); }
    // The clone gives the Result its own error, since the argument may be a reference that ends
    // with the caller's catch block.
    static Result failure(const ApiException &error) { return Result(error.clone()); }
    static Result failure(ApiError error) { return Result(std::move(error)); }

    bool isSuccess() const { return m_data.index() == 0; }
    bool isFailure() const { return m_data.index() == 1; }

    // Read only after checking isSuccess().
    const T &value() const & { return std::get<0>(m_data); }
    T &value() & { return std::get<0>(m_data); }
    // Moves the value out of an expiring Result; on a failure std::get throws
    // std::bad_variant_access, as in the overloads above.
    T &&value() && { return std::get<0>(std::move(m_data)); }

    // On a success this is a programming error (std::logic_error).
    const ApiException &error() const {
        if (!isFailure()) detail::throwErrorOfSuccess();
        return *std::get<1>(m_data);
    }
    const ApiError &errorPtr() const {
        if (!isFailure()) detail::throwErrorOfSuccess();
        return std::get<1>(m_data);
    }
    // The failure's message, or an empty text on a success.
    QString errorMessage() const { return isFailure() ? std::get<1>(m_data)->message() : QString(); }

    QString toString() const {
        return isSuccess() ? QStringLiteral("Result.success(%1)").arg(detail::textForm(value()))
                           : QStringLiteral("Result.failure(%1)").arg(error().toString());
    }

private:
    // The alternative is picked by index, not by type, so the outcome never depends on how T
    // converts.
    explicit Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    explicit Result(ApiError error) : m_data(std::in_place_index<1>, std::move(error)) {}
    std::variant<T, ApiError> m_data;
};

template <>
class Result<void> {
public:
    static Result success() { return Result(nullptr); }
    static Result failure(const ApiException &error) { return Result(error.clone()); }
    // The pointer must not be null, because a null one would make isSuccess() true.
    static Result failure(ApiError error) { return Result(std::move(error)); }

    bool isSuccess() const { return !m_error; }
    bool isFailure() const { return static_cast<bool>(m_error); }
    const ApiException &error() const {
        if (!m_error) detail::throwErrorOfSuccess();
        return *m_error;
    }
    const ApiError &errorPtr() const {
        if (!m_error) detail::throwErrorOfSuccess();
        return m_error;
    }
    QString errorMessage() const { return m_error ? m_error->message() : QString(); }
    QString toString() const {
        return isSuccess() ? QStringLiteral("Result.success(null)")
                           : QStringLiteral("Result.failure(%1)").arg(m_error->toString());
    }

private:
    explicit Result(ApiError error) : m_error(std::move(error)) {}
    ApiError m_error;
};

using VoidResult = Result<void>;

} // namespace vintorra
