#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

#include <nlohmann/json.hpp>

namespace brindleaf {

// What a window kind's request brings for the shell to hold it: its stored form (`toJson` and
// `fromJson`), equality and a hash.
template <typename Request>
concept SceneRequest = std::copyable<Request> && std::equality_comparable<Request> &&
    requires(const Request& request, const nlohmann::ordered_json& json) {
    { request.toJson() } -> std::convertible_to<nlohmann::ordered_json>;
    { Request::fromJson(json) } -> std::same_as<Request>;
    { std::hash<Request>()(request) } -> std::convertible_to<std::size_t>;
};

// The value a window of a scene is opened with: a window kind's request, held without the shell
// knowing its type, or empty for the scenes without one (and for a window of a group opened
// without a request). Copies share the held request, which never changes.
class SceneValue {
public:
    SceneValue() = default;
    template <SceneRequest Request>
    SceneValue(Request request) : m_held(std::make_shared<const Held<Request>>(std::move(request))) {}

    bool empty() const noexcept { return !m_held; }
    // The held request when it is a `Request`, else nullptr.
    template <SceneRequest Request>
    const Request* get() const noexcept {
        if (!m_held || m_held->type() != typeid(Request)) return nullptr;
        return &static_cast<const Held<Request>&>(*m_held).request;
    }

    // Equal when both are empty or both hold equal requests of one type.
    bool operator==(const SceneValue& other) const;
    std::size_t hash() const noexcept;
    // The request's stored form; null when empty.
    nlohmann::ordered_json toJson() const;

    // Reads a stored `Request`: the decoder a kind registers with its scene.
    template <SceneRequest Request>
    static SceneValue decode(const nlohmann::ordered_json& json) {
        return SceneValue(Request::fromJson(json));
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual const std::type_info& type() const noexcept = 0;
        virtual bool equals(const Base& other) const = 0;
        virtual std::size_t hash() const noexcept = 0;
        virtual nlohmann::ordered_json toJson() const = 0;
    };
    template <typename Request>
    struct Held final : Base {
        explicit Held(Request held) : request(std::move(held)) {}
        const std::type_info& type() const noexcept override { return typeid(Request); }
        bool equals(const Base& other) const override {
            return other.type() == typeid(Request) && static_cast<const Held&>(other).request == request;
        }
        std::size_t hash() const noexcept override { return std::hash<Request>()(request); }
        nlohmann::ordered_json toJson() const override { return request.toJson(); }
        Request request;
    };

    std::shared_ptr<const Base> m_held;
};

}  // namespace brindleaf

template <>
struct std::hash<brindleaf::SceneValue> {
    std::size_t operator()(const brindleaf::SceneValue& value) const noexcept { return value.hash(); }
};
