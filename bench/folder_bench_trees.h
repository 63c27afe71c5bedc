#pragma once

// Two generated copies of a 100,000-file tree (2,000 folders, mixed sizes, 1 % of the files
// changed, some moved) for the folder benchmarks (header-only). Made once in
// $BRINDLEAF_BENCH_TREES (default /tmp/brindleaf-folders-bench) and kept for later runs and for
// timing other tools on them: "L" and "R" there.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace brindleaf::benchmarks {

namespace fs = std::filesystem;

inline constexpr int kTopFolders = 40;
inline constexpr int kSubFolders = 50;      // 2,000 folders
inline constexpr int kFilesPerFolder = 50;  // 100,000 files

inline fs::path treeRoot() {
    const char* chosen = std::getenv("BRINDLEAF_BENCH_TREES");
    return chosen ? fs::path(chosen) : fs::path("/tmp/brindleaf-folders-bench");
}

inline void writeFile(const fs::path& path, const std::string& bytes, long mtime) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline std::size_t sizeFor(std::mt19937_64& random) {
    unsigned bucket = static_cast<unsigned>(random() % 100);
    if (bucket < 85) return 64 + random() % 4000;
    if (bucket < 99) return 4096 + random() % 28672;
    return 32768 + random() % 229376;
}

inline const fs::path& trees() {
    static const fs::path root = [] {
        fs::path base = treeRoot();
        if (fs::exists(base / "complete")) return base;
        fs::remove_all(base);
        std::mt19937_64 random(20261221);
        std::string bytes;
        int index = 0;
        for (int top = 0; top < kTopFolders; ++top) {
            for (int sub = 0; sub < kSubFolders; ++sub) {
                fs::path folder = fs::path("t" + std::to_string(top)) / ("s" + std::to_string(sub));
                fs::create_directories(base / "L" / folder);
                fs::create_directories(base / "R" / folder);
                for (int file = 0; file < kFilesPerFolder; ++file, ++index) {
                    bytes.resize(sizeFor(random));
                    for (char& c : bytes) c = static_cast<char>('a' + random() % 26);
                    fs::path name = folder / ("file" + std::to_string(file) + ".txt");
                    long mtime = 1700000000 + index;
                    writeFile(base / "L" / name, bytes, mtime);
                    if (index % 1000 == 7) {
                        // Moved: the same file in the next folder under another name.
                        fs::path moved = fs::path("t" + std::to_string(top)) /
                                         ("s" + std::to_string((sub + 1) % kSubFolders)) /
                                         ("moved" + std::to_string(file));
                        fs::create_directories(base / "R" / moved.parent_path());
                        writeFile(base / "R" / moved, bytes, mtime);
                        continue;
                    }
                    if (index % 100 == 3) {
                        // Changed: half keep their size (last byte differs), half grow.
                        if (index % 200 == 3) {
                            bytes.back() = bytes.back() == 'a' ? 'b' : 'a';
                        } else {
                            bytes += "changed";
                        }
                        mtime += 60;
                    }
                    writeFile(base / "R" / name, bytes, mtime);
                }
            }
        }
        std::ofstream(base / "complete") << "done\n";
        return base;
    }();
    return root;
}

}  // namespace brindleaf::benchmarks
