#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QThreadPool>

#include "app/shell/shortcut_comparison.h"

namespace brindleaf {

// The automation actions on the session bus, under the bus name `kServiceName`, at `kObjectPath`,
// interface `kInterface`. Each file argument is a struct (s ay s): a full path, or (with an empty
// path) the file's bytes and its name.
//
//   CompareFilesOrFolders(first, second, s result, b ignoreWhitespace, b ignoreCase,
//                         b ignoreBlankLines) -> (s value, s dialog)
//   AreFilesTheSame(first, second, b ignoreWhitespace) -> b
//   OpenComparison(first, second)
//
// The comparisons run off the main thread and answer when done; a failure is the D-Bus error
// `kFailedError` with the sentence as its message. They run on a small pool of their own, so that
// what the user does in a window never waits behind them, and a call beyond `kMaximumJobs`
// waiting or running ones is refused. Bytes over `kMaximumInputBytes` are refused before they are
// copied. Scratch copies of the comparing actions are removed when they answer; those of opened
// comparisons stay, since the user may edit and save them (see `ShortcutComparison::removeStale`).
class AutomationService : public QDBusVirtualObject {
    Q_OBJECT

public:
    static constexpr std::string_view kServiceName = "org.brindleaf.Brindleaf";
    static constexpr std::string_view kObjectPath = "/org/brindleaf/Brindleaf";
    static constexpr std::string_view kInterface = "org.brindleaf.Brindleaf.Automation";
    static constexpr std::string_view kFailedError = "org.brindleaf.Brindleaf.Error.Failed";
    // Bytes of one input. The bus library stops reading a connection while its received messages
    // hold more than 63 MiB, and a running comparison holds its call: a call stays within half that.
    static constexpr std::uint64_t kMaximumInputBytes = 16'777'216;
    // Comparisons that run at once, and those that may run or wait.
    static constexpr int kConcurrentJobs = 2;
    static constexpr int kMaximumJobs = 8;
    // The pool the comparisons run on.
    static QThreadPool& jobPool();

    // What "Open Comparison" does with the two locations; by default the router opens them.
    using Open = std::function<void(std::filesystem::path first, std::filesystem::path second)>;

    explicit AutomationService(Open open = {}, QObject* parent = nullptr);
    ~AutomationService() override;

    // Registers the object and, when `claimName`, the bus name; false when either fails.
    bool registerOn(QDBusConnection connection, bool claimName);

    // The application's service on the session bus, for the life of the process.
    static void start();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // Comparisons still running or waiting to run.
    int runningCount() const { return m_running; }

private:
    void compareLater(const QDBusMessage& message, const QDBusConnection& connection, ShortcutComparison::Input first,
                      ShortcutComparison::Input second, DiffOptions options, ShortcutResultKind kind, bool sameOnly);

    Open m_open;
    int m_running = 0;
};

}  // namespace brindleaf
