#pragma once

// Helpers for the comparison session's tests only (header-only, not part of the library).

#include <memory>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/comparison/comparison_session.h"
#include "app/comparison/file_watcher.h"
#include "app/shell/app_defaults.h"
#include "app/shell/recording_alerts.h"
#include "app/shell/test_application.h"
#include "core/base/test_support.h"

namespace brindleaf::testing {

// Runs a session operation to its end, processing events meanwhile.
template <class T>
T run(QCoro::Task<T> task) {
    return QCoro::waitFor(task);
}
inline void run(QCoro::Task<> task) {
    QCoro::waitFor(task);
}

// A temporary folder with its own settings store, recorded alerts, and sessions over the
// widget-free editor.
class ComparisonSessionFixture : public ::testing::Test {
public:
    void SetUp() override {
        application();
        AppDefaults::useFileForShared(folder / "settings.json");
    }
    // A session over a fresh widget-free editor, which `plain` then names.
    std::unique_ptr<ComparisonSession> makePlainSession() {
        auto editor = std::make_unique<PlainSessionEditor>();
        plain = editor.get();
        return std::make_unique<ComparisonSession>(std::move(editor));
    }

    TemporaryFolder folder;
    RecordingAlerts alerts;
    PlainSessionEditor* plain = nullptr;
};

}  // namespace brindleaf::testing
