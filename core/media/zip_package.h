#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace brindleaf {

// A ZIP package read in process, members looked up by their exact names (no pattern matching).
class ZipPackage {
public:
    // Thrown when the package can't be listed or a member can't be read; `message` is the
    // archive reader's explanation ("" when it gave none).
    struct Error {
        std::string message;
    };
    // Thrown when reading a member would pass the byte budget.
    struct BudgetExceeded {};

    // Opens and lists the package. Throws Error when it is not a readable ZIP file.
    explicit ZipPackage(const std::filesystem::path& path);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    bool contains(const std::string& name) const { return m_declaredSizes.count(name) > 0; }
    // The sum of the members' declared expanded sizes.
    std::uint64_t declaredTotal() const noexcept { return m_declaredTotal; }

    // The member's bytes, or nothing when there is no such member. Every byte read counts against
    // `budget`, which is reduced accordingly; passing it throws BudgetExceeded.
    std::optional<std::string> read(const std::string& name, std::uint64_t& budget) const;

private:
    int m_fd = -1;
    std::map<std::string, std::uint64_t> m_declaredSizes;
    std::uint64_t m_declaredTotal = 0;
};

}  // namespace brindleaf
