/*
 * Shows items in the desktop's file manager over D-Bus and opens their folder when that fails. A
 * call to reveal goes to the replacement function if one is set, otherwise to revealOnDesktop,
 * which builds the URIs, sends the call and leaves the fallback to the reply handler.
 */
#include "app/base/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include "core/base/file_url.h"
#include "core/base/paths.h"

namespace brindleaf::FileManager {

namespace {

// One function for the whole process, returned by reference so that setRevealFunction writes the
// same object that reveal reads. It starts out empty, which means the desktop is used.
RevealFunction& replacement() {
    static RevealFunction function;
    return function;
}

void openFolder(const std::string& uri) {
    // The URI is percent-encoded already; strict parsing takes it as it stands instead of trying
    // to repair it.
    if (!uri.empty()) QDesktopServices::openUrl(QUrl(QString::fromStdString(uri), QUrl::StrictMode));
}

}  // namespace

std::vector<std::string> itemUris(const std::vector<std::filesystem::path>& items) {
    std::vector<std::string> uris;
    for (const std::filesystem::path& item : items) uris.push_back(FileUrl::fromPath(paths::standardized(item)));
    return uris;
}

std::string fallbackFolderUri(const std::vector<std::filesystem::path>& items) {
    if (items.empty()) return {};
    // Standardizing first drops a trailing slash, so "/home/ann/project/" yields its parent
    // "/home/ann" and not the project folder itself.
    return FileUrl::fromPath(paths::deletingLastPathComponent(paths::standardized(items.front())));
}

void reveal(const std::vector<std::filesystem::path>& items) {
    if (const RevealFunction& function = replacement()) {
        function(items);
        return;
    }
    revealOnDesktop(items);
}

void revealOnDesktop(const std::vector<std::filesystem::path>& items) {
    if (items.empty()) return;
    std::string fallback = fallbackFolderUri(items);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(fallback);
        return;
    }
    QStringList uris;
    for (const std::string& uri : itemUris(items)) uris.append(QString::fromStdString(uri));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the list of URIs first and a startup ID second.
    call << uris << QString();
    // Asynchronous: a file manager that is slow to start must not hold the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The handler runs after this function has returned, so it holds its own copy of the fallback.
    // The watcher has no parent and frees itself here, with deleteLater because it is still
    // emitting the signal.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, fallback] {
        if (watcher->isError()) openFolder(fallback);
        watcher->deleteLater();
    });
}

void setRevealFunction(RevealFunction function) {
    replacement() = std::move(function);
}

}  // namespace brindleaf::FileManager
