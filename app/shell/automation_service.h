#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <QDBusConnection>
#include <QDBusVirtualObject>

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
// `kFailedError` with the sentence as its message. Scratch copies of the comparing actions are
// removed when they answer, those of opened comparisons when the service goes (at quit).
class AutomationService : public QDBusVirtualObject {
    Q_OBJECT

public:
    static constexpr std::string_view kServiceName = "org.brindleaf.Brindleaf";
    static constexpr std::string_view kObjectPath = "/org/brindleaf/Brindleaf";
    static constexpr std::string_view kInterface = "org.brindleaf.Brindleaf.Automation";
    static constexpr std::string_view kFailedError = "org.brindleaf.Brindleaf.Error.Failed";

    // What "Open Comparison" does with the two locations; by default the router opens them.
    using Open = std::function<void(std::filesystem::path first, std::filesystem::path second)>;

    explicit AutomationService(Open open = {}, QObject* parent = nullptr);
    ~AutomationService() override;

    // Registers the object and, when `claimName`, the bus name; false when either fails.
    bool registerOn(QDBusConnection connection, bool claimName);

    // The application's service on the session bus, for the life of the process (scratch copies
    // of opened comparisons removed when the application ends).
    static void start();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // Comparisons still running.
    int runningCount() const { return m_running; }
    const ShortcutComparison::ScratchCopies& openedCopies() const { return m_opened; }
    void removeOpenedCopies() noexcept { m_opened.removeAll(); }

private:
    void compareLater(const QDBusMessage& message, const QDBusConnection& connection, ShortcutComparison::Input first,
                      ShortcutComparison::Input second, DiffOptions options, ShortcutResultKind kind, bool sameOnly);

    Open m_open;
    ShortcutComparison::ScratchCopies m_opened;
    int m_running = 0;
};

}  // namespace brindleaf
