#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace brindleaf {

// An optional value kept on the heap: one pointer wide where `std::optional` holds the whole value.
// For the fields of folder nodes that most nodes leave empty (children of files, messages of
// readable entries, tags, link destinations): a wide comparison makes one node per entry. Copies
// copy the value, as an optional's do.
template <class T>
class Boxed {
public:
    Boxed() noexcept = default;
    Boxed(std::nullopt_t) noexcept {}  // NOLINT: implicit, as an optional's
    template <class U = T>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Boxed> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> && std::is_constructible_v<T, U&&>)
        Boxed(U&& value)
        : m_value(std::make_unique<T>(std::forward<U>(value))) {}  // NOLINT: implicit
    Boxed(const std::optional<T>& value) {                         // NOLINT: implicit
        if (value) m_value = std::make_unique<T>(*value);
    }
    Boxed(std::optional<T>&& value) {  // NOLINT: implicit
        if (value) m_value = std::make_unique<T>(std::move(*value));
    }
    Boxed(const Boxed& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(std::nullopt_t) noexcept {
        m_value.reset();
        return *this;
    }
    ~Boxed() = default;

    bool has_value() const noexcept { return m_value != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    T& operator*() noexcept { return *m_value; }
    const T& operator*() const noexcept { return *m_value; }
    T* operator->() noexcept { return m_value.get(); }
    const T* operator->() const noexcept { return m_value.get(); }
    const T& value() const {
        if (!m_value) throw std::bad_optional_access();
        return *m_value;
    }
    T& value() {
        if (!m_value) throw std::bad_optional_access();
        return *m_value;
    }
    template <class U>
    T value_or(U&& fallback) const {
        return m_value ? *m_value : static_cast<T>(std::forward<U>(fallback));
    }
    template <class... Args>
    T& emplace(Args&&... args) {
        m_value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_value;
    }
    void reset() noexcept { m_value.reset(); }
    std::optional<T> optional() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

    friend bool operator==(const Boxed& a, const Boxed& b) { return a.m_value ? b.m_value && *a == *b : !b.m_value; }
    friend bool operator==(const Boxed& a, std::nullopt_t) noexcept { return !a.m_value; }
    friend bool operator==(const Boxed& a, const T& b) { return a.m_value && *a == b; }
    friend bool operator==(const Boxed& a, const std::optional<T>& b) { return b ? a == *b : !a.m_value; }

private:
    std::unique_ptr<T> m_value;
};

}  // namespace brindleaf
