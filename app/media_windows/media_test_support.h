#pragma once

// Helpers for the media windows' tests only (header-only, not part of the library).

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include "app/base/task_test_support.h"

namespace brindleaf::testing {

// Holds back background reads of the named files until released.
class ReadGate {
public:
    void hold(const std::filesystem::path& path) {
        std::lock_guard lock(m_mutex);
        m_held.insert(path);
    }
    void release(const std::filesystem::path& path) {
        {
            std::lock_guard lock(m_mutex);
            m_held.erase(path);
        }
        m_changed.notify_all();
    }
    void pass(const std::filesystem::path& path) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_held.count(path) == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::filesystem::path> m_held;
};

// A filled image with the given pixels set to another colour.
inline QImage filledImage(int width, int height, QColor colour = Qt::white,
                          const std::vector<std::pair<int, int>>& changed = {}) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    for (auto [x, y] : changed) image.setPixelColor(x, y, Qt::black);
    return image;
}

}  // namespace brindleaf::testing
