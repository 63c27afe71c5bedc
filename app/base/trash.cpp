#include "app/base/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/base/error.h"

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
