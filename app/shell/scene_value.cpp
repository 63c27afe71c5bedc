/*
 * Forwards comparison, hashing and JSON to the held request, and settles the empty value here.
 */
#include "app/shell/scene_value.h"

namespace brindleaf {

bool SceneValue::operator==(const SceneValue& other) const {
    if (!m_held || !other.m_held) return !m_held && !other.m_held;
    // Copies share one pointer, which spares them the request's own comparison.
    return m_held == other.m_held || m_held->equals(*other.m_held);
}

std::size_t SceneValue::hash() const noexcept {
    return m_held ? m_held->hash() : 0;
}

nlohmann::ordered_json SceneValue::toJson() const {
    return m_held ? m_held->toJson() : nlohmann::ordered_json();
}

}  // namespace brindleaf
