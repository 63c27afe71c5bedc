#pragma once

// File systems for tests of the file primitives (header-only, tests only): a mounted exFAT image,
// a small tmpfs that fills up, bind mounts, and the primitives' fallback for file systems without an exclusive
// rename forced on any file system.

#include <stdio.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/files.h"
#include "core/base/test_support.h"

namespace brindleaf::testing {

// For the scope's life the file primitives behave as on FAT, exFAT or CIFS without Unix extensions:
// renameat2 has no flags there and hard links cannot be made.
class WithoutExclusiveRename {
public:
    WithoutExclusiveRename() { files::setExclusiveRenameUnsupportedForTesting(true); }
    ~WithoutExclusiveRename() { files::setExclusiveRenameUnsupportedForTesting(false); }
    WithoutExclusiveRename(const WithoutExclusiveRename&) = delete;
    WithoutExclusiveRename& operator=(const WithoutExclusiveRename&) = delete;
};

// A file system mounted on a folder for the scope's life. Mounting needs root and, for exFAT, the
// exfatprogs and exfat-fuse packages; `unavailable()` says why a mount could not be made.
class TestMount {
public:
    // An exFAT image of `megabytes` in `work`, mounted through FUSE on `work/mount`.
    static TestMount exfat(const std::filesystem::path& work, int megabytes = 32) {
        TestMount mount(work / "mount");
        if (!runningAsRoot()) return mount.failing("mounting needs root");
        const std::filesystem::path image = work / "exfat.img";
        const std::string quotedImage = "'" + image.string() + "'";
        if (run("truncate -s " + std::to_string(megabytes) + "M " + quotedImage) != 0 ||
            run("mkfs.exfat " + quotedImage) != 0)
            return mount.failing("mkfs.exfat (exfatprogs) is not installed");
        // FUSE's exFAT wants a block device.
        FILE* pipe = ::popen(("losetup -f --show " + quotedImage + " 2>/dev/null").c_str(), "r");
        if (!pipe) return mount.failing("no losetup");
        char line[256] = {};
        const bool read = ::fgets(line, sizeof line, pipe) != nullptr;
        ::pclose(pipe);
        mount.m_device = read ? std::string(line) : std::string();
        while (!mount.m_device.empty() && mount.m_device.back() == '\n') mount.m_device.pop_back();
        if (mount.m_device.empty()) return mount.failing("no loop device could be set up");
        std::filesystem::create_directories(mount.m_folder);
        if (run("mount.exfat-fuse " + mount.m_device + " '" + mount.m_folder.string() + "'") != 0)
            return mount.failing("mount.exfat-fuse (exfat-fuse) is not installed or not allowed");
        mount.m_mounted = true;
        return mount;
    }

    // A tmpfs of `kilobytes` on `work/mount`.
    static TestMount tmpfs(const std::filesystem::path& work, int kilobytes) {
        TestMount mount(work / "mount");
        if (!runningAsRoot()) return mount.failing("mounting needs root");
        std::filesystem::create_directories(mount.m_folder);
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
        if (::mount("tmpfs", mount.m_folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return mount.failing("mounting a tmpfs is not allowed here");
        mount.m_mounted = true;
        return mount;
    }

    // `source` shown again at `target` (made if missing) through a bind mount.
    static TestMount bind(const std::filesystem::path& source, const std::filesystem::path& target) {
        TestMount mount(target);
        if (!runningAsRoot()) return mount.failing("mounting needs root");
        std::filesystem::create_directories(target);
        if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return mount.failing("bind mounts are not allowed here");
        mount.m_mounted = true;
        return mount;
    }

    TestMount(TestMount&& other) noexcept
        : m_folder(std::move(other.m_folder)),
          m_device(std::move(other.m_device)),
          m_mounted(other.m_mounted),
          m_unavailable(std::move(other.m_unavailable)) {
        other.m_mounted = false;
        other.m_device.clear();
    }
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;
    ~TestMount() {
        if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
        if (!m_device.empty()) run("losetup -d " + m_device);
    }

    const std::filesystem::path& folder() const { return m_folder; }
    // Empty when mounted.
    const std::string& unavailable() const { return m_unavailable; }

private:
    explicit TestMount(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    TestMount&& failing(std::string why) {
        m_unavailable = std::move(why);
        return std::move(*this);
    }
    static int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

    std::filesystem::path m_folder;
    std::string m_device;
    bool m_mounted = false;
    std::string m_unavailable;
};

}  // namespace brindleaf::testing
