#include "app/base/trash.h"

#include <QFile>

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
    QFile file(QFile::decodeName(QByteArray::fromStdString(item.string())));
    if (!file.moveToTrash()) throw Error(file.errorString().toStdString());
}

void setFunction(Function function) {
    replacement() = std::move(function);
}

}  // namespace brindleaf::Trash
