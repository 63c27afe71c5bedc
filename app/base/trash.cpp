#include "app/base/trash.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/files.h"

namespace brindleaf::Trash {

namespace {

Function& replacement() {
    static Function function;
    return function;
}

// QFile names a file by a QString, which cannot carry bytes that are not UTF-8; its trash writes
// the path into the record without encoding control characters, so a line feed in a name would
// break the record; and it follows links to see whether the item exists, so a link that points
// nowhere is "missing".
bool qtCanTrash(const std::filesystem::path& item) {
    const QByteArray bytes = QByteArray::fromStdString(item.native());
    if (QFile::encodeName(QFile::decodeName(bytes)) != bytes) return false;
    if (std::any_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return false;
    struct stat status {};
    return ::lstat(item.c_str(), &status) != 0 || !S_ISLNK(status.st_mode) || ::stat(item.c_str(), &status) == 0;
}

[[noreturn]] void fail(int code) {
    throw Error(files::errnoMessage(code));
}

// A trash folder of the user's own on the given device: a real folder, not a link.
bool isOwnFolder(const std::filesystem::path& folder, dev_t device) {
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
           status.st_dev == device;
}

// The trash of the device an item lives on, below the top folder of that device:
// ".Trash/<uid>" when the administrator made a sticky ".Trash" there, else ".Trash-<uid>".
std::optional<std::filesystem::path> deviceTrash(const std::filesystem::path& item, dev_t device) {
    std::filesystem::path top = std::filesystem::absolute(item).parent_path();
    struct stat above {};
    while (top.has_relative_path() && ::stat(top.parent_path().c_str(), &above) == 0 && above.st_dev == device)
        top = top.parent_path();
    const std::string uid = std::to_string(::getuid());
    struct stat shared {};
    const std::filesystem::path sharedTrash = top / ".Trash";
    if (::lstat(sharedTrash.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const std::filesystem::path own = sharedTrash / uid;
        ::mkdir(own.c_str(), 0700);
        if (isOwnFolder(own, device)) return own;
    }
    const std::filesystem::path own = top / (".Trash-" + uid);
    ::mkdir(own.c_str(), 0700);
    if (isOwnFolder(own, device)) return own;
    return std::nullopt;
}

// The freedesktop.org trash done by hand, for the items Qt cannot trash: the record first,
// made exclusively, then the item renamed beside it, in the trash on the item's own device (the
// home trash when that is where it lives), where that rename is all it takes.
void moveToTrashByName(const std::filesystem::path& item, const QString& data) {
    struct stat itemStatus {};
    if (::lstat(item.c_str(), &itemStatus) != 0) fail(errno);
    std::filesystem::path trash = std::filesystem::path(QFile::encodeName(data).toStdString()) / "Trash";
    struct stat homeStatus {};
    if (::stat(QFile::encodeName(data).constData(), &homeStatus) != 0) fail(errno);
    if (homeStatus.st_dev != itemStatus.st_dev) {
        std::optional<std::filesystem::path> own = deviceTrash(item, itemStatus.st_dev);
        if (!own) fail(EXDEV);
        trash = *own;
    }
    for (const std::filesystem::path& folder : {trash, trash / "files", trash / "info"}) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail(errno);
    }
    struct stat trashStatus {};
    if (::stat((trash / "files").c_str(), &trashStatus) != 0) fail(errno);
    if (trashStatus.st_dev != itemStatus.st_dev) fail(EXDEV);

    const std::string name = item.filename().native();
    const QByteArray record =
        "[Trash Info]\nPath=" +
        QByteArray::fromStdString(std::filesystem::absolute(item).native()).toPercentEncoding("/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
    for (int counter = 0; counter < 10000; ++counter) {
        std::string trashed = name;
        if (counter > 0) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, "-%04d", counter);
            trashed += suffix;
        }
        const std::filesystem::path target = trash / "files" / trashed;
        const std::filesystem::path info = trash / "info" / (trashed + ".trashinfo");
        struct stat taken {};
        if (::lstat(target.c_str(), &taken) == 0) continue;
        files::FileDescriptor descriptor(::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!descriptor.valid()) {
            if (errno == EEXIST) continue;
            fail(errno);
        }
        if (!files::writeAll(descriptor.get(), std::string_view(record.constData(), record.size()))) {
            const int code = errno;
            ::unlink(info.c_str());
            fail(code);
        }
        descriptor.reset();
        if (::syscall(SYS_renameat2, AT_FDCWD, item.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            const int code = errno;
            ::unlink(info.c_str());
            if (code == EEXIST) continue;
            fail(code);
        }
        return;
    }
    fail(EEXIST);
}

}  // namespace

void moveToTrash(const std::filesystem::path& item) {
    if (const Function& function = replacement()) {
        function(item);
        return;
    }
    moveToDesktopTrash(item);
}

void moveToDesktopTrash(const std::filesystem::path& item) {
    // Qt files the item's record as its name (with "-NNNN" when the name is taken) plus
    // ".trashinfo" and retries for as long as that file cannot be made, so a name without room
    // for both would never come back.
    constexpr std::string_view kRecordSuffix = "-9999.trashinfo";
    if (item.filename().native().size() + kRecordSuffix.size() > NAME_MAX)
        throw Error(files::errnoMessage(ENAMETOOLONG));
    // Moving an item means writing its folder: where that cannot be done (a read-only file system, a
    // folder of another user's), that is the reason, not what the trash's fallbacks then met.
    const std::filesystem::path folder = std::filesystem::absolute(item).parent_path();
    if (::access(folder.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES)) fail(errno);
    const QString original = QFile::decodeName(QByteArray::fromStdString(item.string()));
    // The home trash lives in the user's data folder, which a fresh account may not have yet; Qt
    // does not make it and would file the item under the working folder instead.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) QDir().mkpath(data);
    if (!data.isEmpty() && !qtCanTrash(item)) return moveToTrashByName(item, data);
    QFile file(original);
    if (!file.moveToTrash()) throw Error(file.errorString().toStdString());
    // Where no trash folder could be set up, Qt still moves the item, to a relative place: put
    // it back and say so rather than leave it somewhere the user would never look.
    if (QFileInfo(file.fileName()).isRelative()) {
        const QFileInfo misplaced(QFileInfo(file.fileName()).absoluteFilePath());
        QFile::rename(misplaced.filePath(), original);
        const QDir files = misplaced.dir();
        const QString root = QFileInfo(files.path()).path();
        QFile::remove(root + "/info/" + misplaced.fileName() + ".trashinfo");
        QDir().rmdir(files.path());  // only when empty: the working folder may have its own
        QDir().rmdir(root + "/info");
        throw Error("The Trash could not be set up in " + data.toStdString() + ".");
    }
}

void setFunction(Function function) {
    replacement() = std::move(function);
}

}  // namespace brindleaf::Trash
