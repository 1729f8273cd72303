#pragma once

#include <optional>
#include <utility>

namespace vintorra {

// One optional field of a `copyWith`: left out it keeps the current value, given a value it sets
// it, given `std::nullopt` it clears it. (A plain std::optional cannot tell "left out" from "none".)
template <typename T>
class Patch {
public:
    Patch() = default;
    Patch(T value) : m_given(true), m_value(std::move(value)) {}  // NOLINT: implicit on purpose
    Patch(std::nullopt_t) : m_given(true) {}                      // NOLINT: implicit on purpose

    bool isGiven() const { return m_given; }
    std::optional<T> applyTo(const std::optional<T> &current) const { return m_given ? m_value : current; }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

} // namespace vintorra
