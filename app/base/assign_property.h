#pragma once

#include <utility>

#include <QObject>

namespace brindleaf {

// A session's setter: stores `value` in `slot` and emits `object`'s change signal when the value
// differs from the stored one; writing an equal value does not notify. True when it notified.
template <class Object, class T, class U>
bool assignProperty(Object* object, T& slot, U&& value, void (Object::*changed)()) {
    const bool differs = !(slot == value);
    slot = std::forward<U>(value);
    if (differs) emit(object->*changed)();
    return differs;
}

}  // namespace brindleaf
