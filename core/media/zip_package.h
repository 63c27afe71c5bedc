#pragma once

#include <archive.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/base/error.h"
#include "core/base/files.h"

namespace brindleaf {

// A ZIP package read in process, members looked up by their exact names (no pattern matching).
// The members are listed once, when the package opens; reading them in the order they lie in the
// package is one pass through it, while a member before the last one read starts a new pass.
class ZipPackage {
public:
    // The package can't be listed or a member can't be read; the description is the archive
    // reader's explanation ("" when it gave none).
    class ReadError : public Error {
    public:
        using Error::Error;
    };
    // Reading a member would pass the byte budget.
    class BudgetExceeded : public Error {
    public:
        BudgetExceeded() : Error("The package's members expand to more bytes than allowed.") {}
    };

    // Opens and lists the package. Throws ReadError when it is not a readable ZIP file.
    explicit ZipPackage(const std::filesystem::path& path);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    bool contains(const std::string& name) const { return m_members.count(name) > 0; }
    // Where the member lies in the package (0 for the first), or nothing when there is no such member.
    std::optional<std::size_t> position(const std::string& name) const;
    // The sum of the members' declared expanded sizes.
    std::uint64_t declaredTotal() const noexcept { return m_declaredTotal; }

    // The member's bytes, or nothing when there is no such member. Every byte read counts against
    // `budget`, which is reduced accordingly; passing it throws BudgetExceeded. Checks for
    // cancellation while a large member expands (CancellationError).
    std::optional<std::string> read(const std::string& name, std::uint64_t& budget);

private:
    struct ArchiveCloser {
        void operator()(archive* a) const noexcept;
    };
    struct Member {
        std::size_t position = 0;
        std::uint64_t declaredSize = 0;
    };

    void rewind();

    files::FileDescriptor m_fd;
    std::unordered_map<std::string, Member> m_members;
    std::uint64_t m_declaredTotal = 0;
    // The pass in progress and the position of the header it reads next.
    std::unique_ptr<archive, ArchiveCloser> m_archive;
    std::size_t m_next = 0;
};

}  // namespace brindleaf
