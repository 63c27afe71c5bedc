#include "app/base/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <string_view>

#include "core/base/error.h"
#include "core/base/files.h"

namespace brindleaf::Trash {

namespace {

Function& replacement() {
    static Function function;
    return function;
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
    const QString original = QFile::decodeName(QByteArray::fromStdString(item.string()));
    // The home trash lives in the user's data folder, which a fresh account may not have yet; Qt
    // does not make it and would file the item under the working folder instead.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) QDir().mkpath(data);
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
