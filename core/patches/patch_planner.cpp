#include "core/patches/patch_planner.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "core/base/cancellation.h"
#include "core/base/files.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/text/file_operation_error.h"
#include "core/text/safe_file_writer.h"
#include "core/text/text_decoding.h"
#include "core/text/text_file_encoder.h"
#include "core/text/text_file_loader.h"

namespace brindleaf {

namespace fs = std::filesystem;
using Kind = PatchFilePlan::Status::Kind;

std::string PatchFilePlan::Status::title() const {
    switch (kind) {
        case Kind::partial:
            return std::to_string(failed) + " of " + std::to_string(total) +
                   (total == 1 ? " change doesn't match" : " changes don't match");
        case Kind::unreadable: return message;
        case Kind::ready: return "Applies";
        case Kind::readyWithOffsets: return "Applies (lines moved)";
        case Kind::alreadyApplied: return "Already applied";
        case Kind::create: return "New file";
        case Kind::createExists: return "A different file is already there";
        case Kind::deleteFile: return "Deletes the file";
        case Kind::missing: return "File not found";
        case Kind::binary: return "Binary change (can't apply)";
    }
    return {};
}

bool PatchFilePlan::Status::canApply() const {
    return kind == Kind::ready || kind == Kind::readyWithOffsets || kind == Kind::create || kind == Kind::deleteFile;
}

namespace {

bool itemExists(const fs::path& path) {
    struct ::stat status;
    return ::stat(path.c_str(), &status) == 0;
}

std::optional<fs::path> realPath(const fs::path& path) {
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    if (error) return std::nullopt;
    return real;
}

// True when `location` or, if it does not exist yet, its nearest existing ancestor resolves to a
// place inside the real `base`. A dangling symbolic link on the way is refused: writing through it
// would create its target wherever it points.
bool staysInside(const fs::path& location, const fs::path& base) {
    fs::path realBase = realPath(base).value_or(paths::standardized(base));
    fs::path probe = location;
    while (true) {
        struct ::stat status;
        if (::lstat(probe.c_str(), &status) == 0) {
            std::optional<fs::path> real = realPath(probe);
            return real && paths::isSameOrInside(*real, realBase);
        }
        fs::path parent = probe.parent_path();
        if (parent == probe || parent.empty()) return false;
        probe = parent;
    }
}

// The permission bits for a file made from one with `permissions` when the patch gives `gitMode`:
// Git's executable mode lets whoever may read also execute, its plain mode takes every execute bit
// away, and any other mode (a link, a submodule), or none, keeps `permissions`.
mode_t permissionsFor(mode_t permissions, std::optional<std::uint32_t> gitMode) {
    if (!gitMode || (*gitMode & 0170000) != 0100000) return permissions;
    if (*gitMode & 0111) return permissions | ((permissions & 0444) >> 2);
    return permissions & ~mode_t(0111);
}

// The target of the symbolic link at `path`, or absent when no link is there.
std::optional<std::u16string> linkTarget(const fs::path& path) {
    struct ::stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
    std::error_code error;
    fs::path target = fs::read_symlink(path, error);
    if (error) return std::nullopt;
    return unicode::toUtf16(target.string());
}

bool itemExistsHere(const fs::path& path) {
    struct ::stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// A patch whose lines carry a carriage return says how its lines end; it is matched against the
// file's own line ends and writes them as they stand.
bool carriesLineEnds(const FilePatch& file) {
    for (const Hunk& hunk : file.hunks)
        for (const Hunk::Line& line : hunk.lines)
            if (!line.text.empty() && line.text.back() == u'\r') return true;
    return false;
}

// A patch of a UTF-8 file with a byte-order mark has the mark on its first line, where the loaded
// text has none: then the mark is matched as part of that line, and written as such.
bool carriesByteOrderMark(const FilePatch& file) {
    return std::any_of(file.hunks.begin(), file.hunks.end(), [](const Hunk& hunk) {
        if (hunk.oldStart > 1) return false;
        for (const Hunk::Line& line : hunk.lines)
            if (line.kind != Hunk::Line::Kind::added) return !line.text.empty() && line.text.front() == u'\uFEFF';
        return false;
    });
}

// Makes the loaded text what the patch's lines are matched against: with the file's own line ends
// and its byte-order mark where the patch carries them.
void matchAsThePatchReads(const FilePatch& file, PatchPlanner::LoadedText& loaded) {
    if (carriesLineEnds(file)) {
        loaded.text = loaded.rawText;
        loaded.lineEnding = LineEnding::lf;  // written back as it stands
    }
    if (loaded.encoding.hasBOM && loaded.encoding.encoding == StringEncoding::utf8 && carriesByteOrderMark(file)) {
        loaded.text.insert(0, 1, u'\uFEFF');
        loaded.encoding.hasBOM = false;
    }
}

PatchFilePlan makePlan(const FilePatch& file, const fs::path& base, PatchFilePlan::Status status) {
    PatchFilePlan plan;
    plan.file = file;
    plan.status = std::move(status);
    plan.base = base;
    return plan;
}

void takeLoaded(PatchFilePlan& plan, const PatchPlanner::LoadedText& loaded) {
    plan.original = loaded.text;
    plan.encoding = loaded.encoding;
    plan.lineEnding = loaded.lineEnding;
    plan.snapshot = loaded.snapshot;
}

std::optional<PatchPlanner::LoadedText> tryLoad(const fs::path& path) {
    try {
        return PatchPlanner::LoadedText::load(path);
    } catch (const Error&) {
        return std::nullopt;
    }
}

bool appliesInReverse(const FilePatch& file, std::u16string_view text) {
    return PatchApplier::apply(file.reversed(), text).appliesFully();
}

std::vector<std::u16string_view> linesOf(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t feed = text.find(u'\n', start);
        if (feed == std::u16string_view::npos) feed = text.size();
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return lines;
}

// A hunk without old lines matches anywhere, so applying it again would duplicate its lines; but
// finding its lines where it puts them proves little, since they may be the text's own lines after
// the insertion point (inserting "y" after "x" in "x\ny"). Such a patch counts as applied only when
// its added lines stand exactly where it puts them and, read as not yet applied, the text does not
// already hold every hunk's lines right after its insertion point. In doubt it can be applied.
bool insertionsAlreadyPresent(const FilePatch& file, std::u16string_view text) {
    if (file.hunks.empty()) return false;
    for (const Hunk& hunk : file.hunks) {
        bool pureInsertion = std::none_of(hunk.lines.begin(), hunk.lines.end(),
                                          [](const Hunk::Line& line) { return line.kind != Hunk::Line::Kind::added; });
        if (!pureInsertion || hunk.lines.empty()) return false;
    }
    PatchApplier::Result reversed = PatchApplier::apply(file.reversed(), text);
    if (!reversed.appliesFully() || reversed.usedOffsets()) return false;

    std::vector<std::u16string_view> lines = linesOf(text);
    const std::int64_t count = std::int64_t(lines.size());
    return std::any_of(file.hunks.begin(), file.hunks.end(), [&](const Hunk& hunk) {
        std::int64_t point = std::clamp<std::int64_t>(hunk.oldStart, 0, count);
        if (count - point < std::int64_t(hunk.lines.size())) return true;
        for (std::size_t i = 0; i < hunk.lines.size(); ++i)
            if (lines[std::size_t(point) + i] != hunk.lines[i].text) return true;
        return false;
    });
}

// True when the two files hold the same bytes.
bool sameBytes(const fs::path& a, const fs::path& b) {
    files::OpenedFile first = files::openForReading(a);
    files::OpenedFile second = files::openForReading(b);
    if (!S_ISREG(first.status.st_mode) || !S_ISREG(second.status.st_mode)) return false;
    if (first.status.st_size != second.status.st_size) return false;
    std::vector<char> left(1 << 16), right(1 << 16);
    while (true) {
        std::size_t n = files::readUpTo(first.fd.get(), left.data(), left.size(), a);
        std::size_t m = files::readUpTo(second.fd.get(), right.data(), right.size(), b);
        if (n != m || !std::equal(left.begin(), left.begin() + std::ptrdiff_t(n), right.begin())) return false;
        if (n < left.size()) return true;
    }
}

}  // namespace

namespace PatchPlanner {

std::optional<std::string> safePath(std::string_view path, std::int64_t strip) {
    if (strip == 0 && !path.empty() && path[0] == '/') return std::nullopt;
    std::optional<std::string> stripped = PatchPaths::strip(path, strip);
    if (!stripped || stripped->find('\0') != std::string::npos) return std::nullopt;
    std::string_view rest = *stripped;
    bool anyPiece = false;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view piece = rest.substr(0, slash);
        if (piece == "..") return std::nullopt;
        anyPiece = anyPiece || !piece.empty();
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (!anyPiece) return std::nullopt;
    return stripped;
}

std::optional<fs::path> location(std::string_view path, const fs::path& base, std::int64_t strip) {
    std::optional<std::string> safe = safePath(path, strip);
    if (!safe) return std::nullopt;
    fs::path result = base / *safe;
    if (!staysInside(result, base)) return std::nullopt;
    return result;
}

LoadedText LoadedText::load(const fs::path& file) {
    const TextFileLoader::FileBytes bytes = TextFileLoader::readBytes(file, 67'108'864);
    DecodedContent decoded = TextDecoding::decode(bytes.view());
    DecodedText* text = decoded.text();
    if (!text) throw FileOperationError::readFailed(file, "It isn't a text file.");
    TextFileContent content(text->text, text->encoding);
    return {std::move(content.text), std::move(text->text), content.encoding, content.lineEnding, bytes.snapshot};
}

std::int64_t foundFileCount(const Patch& patch, const fs::path& base, std::int64_t strip) {
    std::int64_t score = 0;
    for (const FilePatch& file : patch.files) {
        std::vector<const std::string*> candidates;
        if (file.oldPath) candidates.push_back(&*file.oldPath);
        if (file.newPath && !file.isRename) candidates.push_back(&*file.newPath);
        bool hit = std::any_of(candidates.begin(), candidates.end(), [&](const std::string* path) {
            std::optional<fs::path> where = location(*path, base, strip);
            return where && itemExists(*where);
        });
        score += hit;
    }
    return score;
}

std::optional<fs::path> likelyBase(const Patch& patch, const fs::path& folder,
                                   const std::optional<fs::path>& workTreeTop) {
    const auto evidence = [&](const fs::path& candidate) {
        return foundFileCount(patch, candidate, detectStripLevel(patch, candidate));
    };
    const std::int64_t here = evidence(folder);
    if (workTreeTop && paths::standardized(*workTreeTop) != paths::standardized(folder)) {
        const std::int64_t atTop = evidence(*workTreeTop);
        if (atTop > 0 && atTop >= here) return *workTreeTop;
    }
    if (here > 0) return folder;
    return std::nullopt;
}

int detectStripLevel(const Patch& patch, const fs::path& base) {
    int bestLevel = 0;
    std::int64_t bestScore = 0;
    for (int level : {1, 0, 2, 3}) {
        std::int64_t score = foundFileCount(patch, base, level);
        if (score > bestScore) {
            bestScore = score;
            bestLevel = level;
        }
    }
    if (bestScore > 0) return bestLevel;
    std::vector<const std::string*> all;
    for (const FilePatch& file : patch.files) {
        if (file.oldPath) all.push_back(&*file.oldPath);
        if (file.newPath) all.push_back(&*file.newPath);
    }
    bool gitPrefixes = !all.empty() && std::all_of(all.begin(), all.end(), [](const std::string* path) {
        return path->rfind("a/", 0) == 0 || path->rfind("b/", 0) == 0;
    });
    return gitPrefixes ? 1 : 0;
}

namespace {

using Status = PatchFilePlan::Status;

// Loads the file a plan reads, or gives the status that says why it can't be read.
std::optional<Status> loadInto(const fs::path& file, LoadedText& loaded) {
    try {
        loaded = LoadedText::load(file);
        return std::nullopt;
    } catch (const Error& error) {
        return Status::unreadable(error.description());
    } catch (const std::exception& error) {
        return Status::unreadable(error.what());
    }
}

// A copy reads `from` and creates `to` from its patched text; `from` itself is never written.
PatchFilePlan planCopy(const FilePatch& file, const fs::path& base, const fs::path& from, const fs::path& to) {
    auto planned = [&](Status status) {
        PatchFilePlan plan = makePlan(file, base, std::move(status));
        plan.source = from;
        plan.destination = to;
        return plan;
    };
    if (!itemExists(from)) return planned(Status::of(Kind::missing));
    if (file.isBinary) return planned(Status::of(Kind::binary));
    LoadedText loaded;
    if (std::optional<Status> failure = loadInto(from, loaded)) return planned(std::move(*failure));
    PatchApplier::Result result = PatchApplier::apply(file, loaded.text);

    // As for a new file: the copy's place must be free, unless it already holds the copy.
    if (itemExists(to)) {
        std::optional<LoadedText> existing = tryLoad(to);
        bool same = existing && result.appliesFully() && existing->text == result.text;
        PatchFilePlan plan = planned(Status::of(same ? Kind::alreadyApplied : Kind::createExists));
        if (existing) takeLoaded(plan, *existing);
        plan.patched = std::move(result.text);
        return plan;
    }
    std::int64_t failed = result.failedCount();
    PatchFilePlan plan =
        planned(failed > 0 ? Status::partial(failed, std::int64_t(file.hunks.size())) : Status::of(Kind::create));
    takeLoaded(plan, loaded);
    plan.patched = std::move(result.text);
    plan.outcomes = std::move(result.outcomes);
    return plan;
}

// Undoing a copy deletes the copy, but only while it is exactly what the copy made of its source.
PatchFilePlan planCopyRemoval(const FilePatch& file, const fs::path& base, const fs::path& copy, const fs::path& from) {
    auto planned = [&](Status status) {
        PatchFilePlan plan = makePlan(file, base, std::move(status));
        plan.source = copy;
        return plan;
    };
    if (!itemExists(copy)) return planned(Status::of(Kind::alreadyApplied));
    if (file.isBinary) return planned(Status::of(Kind::binary));
    LoadedText loaded;
    if (std::optional<Status> failure = loadInto(copy, loaded)) return planned(std::move(*failure));
    PatchApplier::Result result = PatchApplier::apply(file, loaded.text);
    std::int64_t total = std::int64_t(file.hunks.size());
    auto withText = [&](Status status, std::u16string patched) {
        PatchFilePlan plan = planned(std::move(status));
        takeLoaded(plan, loaded);
        plan.patched = std::move(patched);
        plan.outcomes = result.outcomes;
        return plan;
    };
    if (result.failedCount() > 0) return withText(Status::partial(result.failedCount(), total), result.text);
    LoadedText source;
    if (std::optional<Status> failure = loadInto(from, source)) return planned(std::move(*failure));
    if (result.text == source.text) return withText(Status::of(Kind::deleteFile), std::u16string());
    // The copy or its source changed since: deleting the copy would lose those changes.
    return withText(Status::partial(1, std::max<std::int64_t>(total, 1)), result.text);
}

// A rename or copy that changes no line moves or copies the file itself, so any file will do,
// text or not; its text, when it has one, is still shown.
PatchFilePlan planWholeMove(const FilePatch& file, const fs::path& base, const fs::path& from, const fs::path& to) {
    const bool copy = file.createsCopy();
    auto planned = [&](Status status, const fs::path& source) {
        PatchFilePlan plan = makePlan(file, base, std::move(status));
        plan.source = source;
        plan.destination = to;
        if (std::optional<LoadedText> loaded = tryLoad(source)) {
            takeLoaded(plan, *loaded);
            if (plan.status.kind != Kind::alreadyApplied) plan.patched = loaded->text;
        }
        return plan;
    };
    auto refused = [&](Status status) {
        PatchFilePlan plan = makePlan(file, base, std::move(status));
        plan.source = from;
        plan.destination = to;
        return plan;
    };
    if (!itemExists(from)) {
        if (!copy && itemExists(to)) return planned(Status::of(Kind::alreadyApplied), to);
        return refused(Status::of(Kind::missing));
    }
    struct ::stat status;
    if (::stat(from.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        LoadedText ignored;
        std::optional<Status> failure = loadInto(from, ignored);
        return refused(failure.value_or(
            Status::unreadable(FileOperationError::readFailed(from, "It isn't a text file.").description())));
    }
    Kind kind = copy ? Kind::create : Kind::ready;
    if (itemExists(to)) {
        bool same = false;
        try {
            same = copy && sameBytes(from, to);
        } catch (const Error&) {
            // Something there that can't be read is not the copy.
        }
        kind = same ? Kind::alreadyApplied : Kind::createExists;
    }
    PatchFilePlan plan = planned(Status::of(kind), from);
    if (!plan.snapshot) {
        try {
            plan.snapshot = FileSnapshot::capture(from);
        } catch (const Error& error) {
            return refused(Status::unreadable(error.description()));
        }
    }
    return plan;
}

// Undoing a copy that changed no line deletes the copy while it still holds its source's bytes.
PatchFilePlan planWholeCopyRemoval(const FilePatch& file, const fs::path& base, const fs::path& copy,
                                   const fs::path& from) {
    PatchFilePlan plan = makePlan(file, base, Status::of(Kind::alreadyApplied));
    plan.source = copy;
    if (!itemExists(copy)) return plan;
    auto refused = [&](std::string message) {
        PatchFilePlan refusal = makePlan(file, base, Status::unreadable(std::move(message)));
        refusal.source = copy;
        return refusal;
    };
    if (!itemExists(from)) return refused(FileOperationError::notFound(from).description());
    try {
        if (std::optional<LoadedText> loaded = tryLoad(copy))
            takeLoaded(plan, *loaded);
        else
            plan.snapshot = FileSnapshot::capture(copy);
        bool same = sameBytes(copy, from);
        plan.status = same ? Status::of(Kind::deleteFile) : Status::partial(1, 1);
        if (same)
            plan.patched = std::u16string();
        else
            plan.patched = plan.original;
    } catch (const Error& error) {
        return refused(error.description());
    }
    return plan;
}

// A section that only changes a mode: the file's bytes stay, its execute bits follow the patch.
PatchFilePlan planModeChange(const FilePatch& file, const fs::path& base, const fs::path& at) {
    struct ::stat status;
    if (::stat(at.c_str(), &status) != 0) {
        PatchFilePlan plan = makePlan(file, base, Status::of(Kind::missing));
        plan.source = plan.destination = at;
        return plan;
    }
    PatchFilePlan plan = makePlan(file, base, Status::of(Kind::ready));
    plan.source = plan.destination = at;
    if (!S_ISREG(status.st_mode)) {
        plan.status = Status::unreadable(FileOperationError::isDirectory(at).description());
        return plan;
    }
    try {
        plan.snapshot = FileSnapshot::capture(at);
    } catch (const Error& error) {
        plan.status = Status::unreadable(error.description());
        return plan;
    }
    const mode_t permissions = status.st_mode & 07777;
    if (permissionsFor(permissions, file.newMode) == permissions) plan.status = Status::of(Kind::alreadyApplied);
    return plan;
}

// A symbolic link's section: its one line is the link's target, which is what is matched and made.
PatchFilePlan planLink(const FilePatch& file, const fs::path& base, std::int64_t strip) {
    // The link itself lies in the folder; where it points is its own business.
    const auto at = [&](const std::optional<std::string>& path) -> std::optional<fs::path> {
        if (!path) return std::nullopt;
        std::optional<std::string> safe = safePath(*path, strip);
        if (!safe) return std::nullopt;
        fs::path result = base / *safe;
        if (!staysInside(result.parent_path(), base)) return std::nullopt;
        return result;
    };
    const std::optional<fs::path> oldLocation = at(file.oldPath), newLocation = at(file.newPath);
    if ((file.oldPath && !oldLocation) || (file.newPath && !newLocation))
        return makePlan(file, base, Status::unreadable(kOutsideFolder));
    if (file.oldPath && file.newPath && (file.oldIsLink() != file.newIsLink() || *oldLocation != *newLocation))
        return makePlan(file, base, Status::unreadable(kLinkAndFile));

    if (!file.oldPath) {
        PatchApplier::Result created = PatchApplier::apply(file, u"");
        PatchFilePlan plan = makePlan(file, base, Status::of(Kind::create));
        plan.destination = newLocation;
        plan.patched = created.text;
        plan.outcomes = created.outcomes;
        if (itemExistsHere(*newLocation)) {
            std::optional<std::u16string> target = linkTarget(*newLocation);
            plan.status = Status::of(target == created.text ? Kind::alreadyApplied : Kind::createExists);
            plan.original = target;
            plan.outcomes.clear();
        }
        return plan;
    }
    PatchFilePlan plan = makePlan(file, base, Status::of(Kind::missing));
    plan.source = oldLocation;
    plan.destination = newLocation;
    if (!itemExistsHere(*oldLocation)) {
        if (!file.newPath) plan.status = Status::of(Kind::alreadyApplied);
        return plan;
    }
    const std::int64_t total = std::max<std::int64_t>(std::int64_t(file.hunks.size()), 1);
    std::optional<std::u16string> target = linkTarget(*oldLocation);
    if (!target) {
        plan.status = Status::partial(total, total);
        return plan;
    }
    plan.original = target;
    PatchApplier::Result result = PatchApplier::apply(file, *target);
    if (result.failedCount() > 0) {
        plan.status = !file.hunks.empty() && appliesInReverse(file, *target)
                          ? Status::of(Kind::alreadyApplied)
                          : Status::partial(result.failedCount(), total);
        return plan;
    }
    if (!file.newPath && !result.text.empty()) {
        plan.status = Status::partial(1, total);
        return plan;
    }
    plan.status = Status::of(file.newPath ? Kind::ready : Kind::deleteFile);
    plan.patched = std::move(result.text);
    plan.outcomes = std::move(result.outcomes);
    return plan;
}

// Where a section's plan leaves a file: with the plan's text, or gone.
bool leavesText(const PatchFilePlan& plan, const fs::path& at) {
    return plan.destination == at && plan.patched && plan.status.kind != Kind::deleteFile;
}

// A text section planned on what an earlier section of the same file leaves there.
std::optional<PatchFilePlan> planAfter(const FilePatch& file, const PatchFilePlan& earlier, const fs::path& at,
                                       const fs::path& base) {
    if (file.isBinary || file.isRename || file.isCopy || file.oldIsLink() || file.newIsLink() ||
        earlier.file.oldIsLink() || earlier.file.newIsLink() || file.changesModeOnly() ||
        earlier.file.changesModeOnly())
        return std::nullopt;
    PatchFilePlan plan = makePlan(file, base, Status::of(Kind::missing));
    plan.follows = earlier.id();
    if (!file.oldPath) {
        plan.destination = at;
        PatchApplier::Result created = PatchApplier::apply(file, u"");
        plan.patched = created.text;
        if (leavesText(earlier, at)) {
            plan.status = Status::of(*earlier.patched == created.text ? Kind::alreadyApplied : Kind::createExists);
        } else {
            plan.status = Status::of(Kind::create);
            plan.outcomes = created.outcomes;
        }
        return plan;
    }
    plan.source = at;
    if (file.newPath) plan.destination = at;
    if (!leavesText(earlier, at)) return plan;  // an earlier section removes it
    const std::u16string& text = *earlier.patched;
    plan.original = text;
    plan.encoding = earlier.encoding;
    plan.lineEnding = earlier.lineEnding;
    PatchApplier::Result result = PatchApplier::apply(file, text);
    const std::int64_t total = std::int64_t(file.hunks.size());
    if (result.failedCount() > 0) {
        plan.status = !file.hunks.empty() && appliesInReverse(file, text)
                          ? Status::of(Kind::alreadyApplied)
                          : Status::partial(result.failedCount(), total);
        return plan;
    }
    if (file.newPath) {
        plan.status = Status::of(result.usedOffsets() ? Kind::readyWithOffsets : Kind::ready);
    } else {
        plan.status =
            result.text.empty() ? Status::of(Kind::deleteFile) : Status::partial(1, std::max<std::int64_t>(total, 1));
    }
    plan.patched = std::move(result.text);
    plan.outcomes = std::move(result.outcomes);
    return plan;
}

}  // namespace

PatchFilePlan plan(const FilePatch& file, const fs::path& base, std::int64_t strip) {
    std::optional<fs::path> oldLocation = file.oldPath ? location(*file.oldPath, base, strip) : std::nullopt;
    std::optional<fs::path> newLocation = file.newPath ? location(*file.newPath, base, strip) : std::nullopt;
    if ((file.oldPath && !oldLocation) || (file.newPath && !newLocation))
        return makePlan(file, base, Status::unreadable(kOutsideFolder));
    if (file.isWholeFileMove() && (file.isRename || file.createsCopy()) && oldLocation && newLocation)
        return planWholeMove(file, base, *oldLocation, *newLocation);
    if (file.oldIsLink() || file.newIsLink()) return planLink(file, base, strip);
    if (file.changesModeOnly()) return planModeChange(file, base, *oldLocation);
    if (file.createsCopy()) return planCopy(file, base, *oldLocation, *newLocation);
    if (file.removesCopy()) {
        std::optional<fs::path> sourceLocation = location(*file.copySource, base, strip);
        if (!sourceLocation) return makePlan(file, base, Status::unreadable(kOutsideFolder));
        if (file.isWholeFileMove()) return planWholeCopyRemoval(file, base, *oldLocation, *sourceLocation);
        return planCopyRemoval(file, base, *oldLocation, *sourceLocation);
    }

    if (!file.oldPath) {
        if (!newLocation) return makePlan(file, base, Status::unreadable(kNamesNoFile));
        PatchApplier::Result created = PatchApplier::apply(file, u"");
        if (!itemExists(*newLocation)) {
            PatchFilePlan plan = makePlan(file, base, Status::of(file.isBinary ? Kind::binary : Kind::create));
            plan.destination = newLocation;
            if (!file.isBinary) {
                plan.patched = created.text;
                plan.outcomes = created.outcomes;
            }
            return plan;
        }
        std::optional<LoadedText> loaded = tryLoad(*newLocation);
        if (loaded) matchAsThePatchReads(file, *loaded);
        bool same = loaded && loaded->text == created.text;
        PatchFilePlan plan = makePlan(file, base, Status::of(same ? Kind::alreadyApplied : Kind::createExists));
        plan.destination = newLocation;
        plan.patched = created.text;
        if (loaded) takeLoaded(plan, *loaded);
        return plan;
    }

    std::optional<fs::path> target;
    if (itemExists(*oldLocation))
        target = oldLocation;
    else if (!file.isRename && newLocation && itemExists(*newLocation))
        target = newLocation;

    if (!target) {
        if (!file.newPath) {
            PatchFilePlan plan = makePlan(file, base, Status::of(Kind::alreadyApplied));
            plan.source = oldLocation;
            return plan;
        }
        if (file.isRename && itemExists(*newLocation)) {
            std::optional<LoadedText> loaded = tryLoad(*newLocation);
            if (loaded) matchAsThePatchReads(file, *loaded);
            if (loaded && appliesInReverse(file, loaded->text)) {
                PatchFilePlan plan = makePlan(file, base, Status::of(Kind::alreadyApplied));
                plan.source = newLocation;
                plan.destination = newLocation;
                takeLoaded(plan, *loaded);
                return plan;
            }
        }
        PatchFilePlan plan = makePlan(file, base, Status::of(Kind::missing));
        plan.source = oldLocation;
        plan.destination = newLocation;
        return plan;
    }

    std::optional<fs::path> written;
    if (file.isDeletion())
        written = std::nullopt;
    else if (file.isRename)
        written = newLocation;
    else
        written = target;

    auto withTarget = [&](Status status) {
        PatchFilePlan plan = makePlan(file, base, std::move(status));
        plan.source = target;
        plan.destination = written;
        return plan;
    };
    if (file.isBinary) return withTarget(Status::of(Kind::binary));

    LoadedText loaded;
    try {
        loaded = LoadedText::load(*target);
        matchAsThePatchReads(file, loaded);
    } catch (const Error& error) {
        return withTarget(Status::unreadable(error.description()));
    } catch (const std::exception& error) {
        return withTarget(Status::unreadable(error.what()));
    }
    PatchApplier::Result result = PatchApplier::apply(file, loaded.text);
    std::int64_t total = std::int64_t(file.hunks.size());

    if (result.failedCount() > 0) {
        if (!file.hunks.empty() && appliesInReverse(file, loaded.text)) {
            PatchFilePlan plan = withTarget(Status::of(Kind::alreadyApplied));
            takeLoaded(plan, loaded);
            return plan;
        }
        PatchFilePlan plan = withTarget(Status::partial(result.failedCount(), total));
        takeLoaded(plan, loaded);
        plan.patched = std::move(result.text);
        plan.outcomes = std::move(result.outcomes);
        return plan;
    }

    if (file.newPath) {
        if (file.isRename && itemExists(*newLocation)) {
            PatchFilePlan plan = withTarget(Status::of(Kind::createExists));
            plan.destination = newLocation;
            takeLoaded(plan, loaded);
            plan.patched = std::move(result.text);
            return plan;
        }
        if (insertionsAlreadyPresent(file, loaded.text)) {
            PatchFilePlan plan = withTarget(Status::of(Kind::alreadyApplied));
            takeLoaded(plan, loaded);
            return plan;
        }
        PatchFilePlan plan = withTarget(Status::of(result.usedOffsets() ? Kind::readyWithOffsets : Kind::ready));
        takeLoaded(plan, loaded);
        plan.patched = std::move(result.text);
        plan.outcomes = std::move(result.outcomes);
        return plan;
    }

    bool emptied = result.text.empty();
    PatchFilePlan plan =
        withTarget(emptied ? Status::of(Kind::deleteFile) : Status::partial(1, std::max<std::int64_t>(total, 1)));
    takeLoaded(plan, loaded);
    plan.patched = emptied ? std::u16string() : std::move(result.text);
    plan.outcomes = std::move(result.outcomes);
    return plan;
}

std::vector<PatchFilePlan> plan(const Patch& patch, const fs::path& base, std::int64_t strip, bool reverse) {
    std::vector<PatchFilePlan> plans(patch.files.size());
    // Sections for one file (patches one after the other) are planned in order, each on the text
    // the one before leaves; undone, from the last one back.
    std::map<fs::path, std::size_t> lastWriter;
    for (std::size_t step = 0; step < patch.files.size(); ++step) {
        const std::size_t index = reverse ? patch.files.size() - 1 - step : step;
        const FilePatch file = reverse ? patch.files[index].reversed() : patch.files[index];
        std::optional<fs::path> at;
        if (file.oldPath)
            at = location(*file.oldPath, base, strip);
        else if (file.newPath)
            at = location(*file.newPath, base, strip);
        std::optional<PatchFilePlan> chained;
        if (auto prior = at ? lastWriter.find(*at) : lastWriter.end(); prior != lastWriter.end())
            chained = planAfter(file, plans[prior->second], *at, base);
        plans[index] = chained ? std::move(*chained) : plan(file, base, strip);
        const PatchFilePlan& made = plans[index];
        if (!made.status.canApply()) continue;
        if (made.source) lastWriter[*made.source] = index;
        if (made.destination) lastWriter[*made.destination] = index;
    }
    return plans;
}

}  // namespace PatchPlanner

namespace PatchExecutor {

namespace {

// The file must still be the one that was planned.
void requireUnchanged(const fs::path& path, const std::optional<FileSnapshot>& snapshot) {
    if (!snapshot) throw FileOperationError::modifiedExternally(path);
    try {
        if (FileSnapshot::capture(path) == *snapshot) return;
    } catch (const Error&) {
        // A file that can no longer be examined is not the planned one either.
    }
    throw FileOperationError::modifiedExternally(path);
}

void requireInside(const fs::path& path, const fs::path& base) {
    if (!base.empty() && !staysInside(path, base))
        throw FileOperationError::writeFailed(path, std::string(PatchPlanner::kOutsideFolder) + ".");
}

void makeFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw FileOperationError::writeFailed(folder, files::errnoMessage(error.value()) + ".");
}

// After a file left its folder, that folder and the ones above it inside `base` go once they are
// empty, so an undone patch takes away the folders it made and a deletion leaves no empty folder.
void removeEmptiedFolders(const fs::path& file, const fs::path& base) {
    if (base.empty()) return;
    const fs::path top = paths::standardized(base);
    for (fs::path folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        const fs::path here = paths::standardized(folder);
        if (here == top || !paths::isSameOrInside(here, top)) return;
        if (::rmdir(folder.c_str()) != 0) return;
    }
}

// The permission bits of the file at `path`.
mode_t permissionsOf(const fs::path& path) {
    struct ::stat status;
    if (::stat(path.c_str(), &status) != 0) files::throwSystemError(errno, "Could not read", path);
    return status.st_mode & 07777;
}

// Gives a regular file the mode the patch asks for; links and other items are left as they are.
void applyMode(const fs::path& path, std::optional<std::uint32_t> gitMode) {
    if (!gitMode) return;
    struct ::stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    mode_t wanted = permissionsFor(status.st_mode & 07777, gitMode);
    if (wanted != (status.st_mode & 07777) && ::chmod(path.c_str(), wanted) != 0)
        throw FileOperationError::writeFailed(path, files::errnoMessage(errno) + ".");
}

// Writes a new file completely beside its place, then moves it there without replacing anything.
void writeNewFile(const fs::path& destination, std::string_view bytes, mode_t permissions) {
    try {
        files::writeAtomically(destination, bytes, {.mode = permissions, .noReplace = true});
    } catch (const files::SystemError& error) {
        throw FileOperationError::writeFailed(destination, files::errnoMessage(error.code()) + ".");
    }
}

// Moves (or copies) the planned file itself to the destination, keeping its bytes, mode and
// times, without replacing anything there.
void moveWholeFile(const PatchFilePlan& plan, bool copy) {
    requireUnchanged(*plan.source, plan.snapshot);
    requireInside(*plan.destination, plan.base);
    makeFolders(plan.destination->parent_path());
    requireInside(*plan.destination, plan.base);
    try {
        if (copy)
            files::copyNoReplace(*plan.source, *plan.destination);
        else
            files::moveNoReplace(*plan.source, *plan.destination);
    } catch (const files::SystemError& error) {
        throw FileOperationError::writeFailed(*plan.destination, files::errnoMessage(error.code()) + ".");
    }
    applyMode(*plan.destination, plan.file.newMode);
    if (!copy) removeEmptiedFolders(*plan.source, plan.base);
}

// The patched text in the plan's encoding and line ending, else as UTF-8 when the encoding can't
// hold it (then `asUTF8` is set).
std::string encodedText(const PatchFilePlan& plan, bool& asUTF8) {
    asUTF8 = false;
    try {
        return TextFileEncoder::encode(*plan.patched, plan.encoding, plan.lineEnding);
    } catch (const FileOperationError& error) {
        if (error.kind() != FileOperationError::Kind::unrepresentableText) throw;
    }
    asUTF8 = true;
    return TextFileEncoder::encode(*plan.patched, TextEncoding::utf8(), plan.lineEnding);
}

// The link must still point where it did when planned.
void requireSameLink(const fs::path& path, const std::optional<std::u16string>& target) {
    if (!target || linkTarget(path) != *target) throw FileOperationError::modifiedExternally(path);
}

void makeLink(const std::u16string& target, const fs::path& at) {
    if (::symlink(unicode::toUtf8(target).c_str(), at.c_str()) != 0)
        throw FileOperationError::writeFailed(at, files::errnoMessage(errno) + ".");
}

std::optional<bool> carryOutLink(const PatchFilePlan& plan, const Trash& trash) {
    switch (plan.status.kind) {
        case Kind::create: {
            if (!plan.destination || !plan.patched) return std::nullopt;
            requireInside(plan.destination->parent_path(), plan.base);
            makeFolders(plan.destination->parent_path());
            requireInside(plan.destination->parent_path(), plan.base);
            makeLink(*plan.patched, *plan.destination);  // fails when anything is there
            return false;
        }
        case Kind::ready:
        case Kind::readyWithOffsets: {
            if (!plan.source || !plan.destination || !plan.patched) return std::nullopt;
            requireSameLink(*plan.source, plan.original);
            // The new link is made beside the old one, then takes its place in one step.
            const fs::path folder = plan.destination->parent_path();
            fs::path temporary;
            for (int attempt = 0;; ++attempt) {
                temporary = folder / ("." + plan.destination->filename().string() + ".brindleaf-link-" +
                                      std::to_string(::getpid()) + "-" + std::to_string(attempt));
                if (::symlink(unicode::toUtf8(*plan.patched).c_str(), temporary.c_str()) == 0) break;
                if (errno != EEXIST || attempt > 100)
                    throw FileOperationError::writeFailed(*plan.destination, files::errnoMessage(errno) + ".");
            }
            if (::rename(temporary.c_str(), plan.destination->c_str()) != 0) {
                const int error = errno;
                ::unlink(temporary.c_str());
                throw FileOperationError::writeFailed(*plan.destination, files::errnoMessage(error) + ".");
            }
            return false;
        }
        case Kind::deleteFile:
            if (!plan.source) return std::nullopt;
            requireSameLink(*plan.source, plan.original);
            trash(*plan.source);
            removeEmptiedFolders(*plan.source, plan.base);
            return false;
        default: return std::nullopt;
    }
}

// Returns whether the text had to be saved as UTF-8, or nothing when the plan lacks what it needs.
std::optional<bool> carryOut(const PatchFilePlan& plan, const Trash& trash) {
    if (plan.file.oldIsLink() || plan.file.newIsLink()) return carryOutLink(plan, trash);
    if (plan.file.changesModeOnly()) {
        if (!plan.source || !plan.status.canApply()) return std::nullopt;
        requireUnchanged(*plan.source, plan.snapshot);
        applyMode(*plan.source, plan.file.newMode);
        return false;
    }
    switch (plan.status.kind) {
        case Kind::ready:
        case Kind::readyWithOffsets: {
            if (!plan.source || !plan.destination) return std::nullopt;
            if (plan.file.isWholeFileMove() && *plan.source != *plan.destination) {
                moveWholeFile(plan, /*copy=*/false);
                return false;
            }
            if (!plan.patched) return std::nullopt;
            bool asUTF8 = false;
            std::string bytes = encodedText(plan, asUTF8);
            requireInside(*plan.destination, plan.base);
            if (*plan.source == *plan.destination) {
                SafeFileWriter::write(bytes, *plan.destination, plan.snapshot, false);
                applyMode(*plan.destination, plan.file.newMode);
            } else {
                // A rename that changes lines writes the new file with the old one's mode.
                requireUnchanged(*plan.source, plan.snapshot);
                mode_t permissions = permissionsFor(permissionsOf(*plan.source), plan.file.newMode);
                makeFolders(plan.destination->parent_path());
                requireInside(*plan.destination, plan.base);
                writeNewFile(*plan.destination, bytes, permissions);
                trash(*plan.source);
                removeEmptiedFolders(*plan.source, plan.base);
            }
            return asUTF8;
        }
        case Kind::create: {
            if (!plan.destination) return std::nullopt;
            bool copy = plan.file.createsCopy();
            if (copy && !plan.source) return std::nullopt;
            if (copy && plan.file.isWholeFileMove()) {
                moveWholeFile(plan, /*copy=*/true);
                return false;
            }
            if (!plan.patched) return std::nullopt;
            // A copy keeps its source's encoding, line ending and mode; any other new file is UTF-8
            // with LF and gets the usual mode for new files.
            bool asUTF8 = false;
            std::string bytes = copy ? encodedText(plan, asUTF8)
                                     : TextFileEncoder::encode(*plan.patched, TextEncoding::utf8(), LineEnding::lf);
            requireInside(*plan.destination, plan.base);
            // The copy was worked out from the source as planned; a source changed since is refused.
            if (copy) requireUnchanged(*plan.source, plan.snapshot);
            mode_t permissions =
                permissionsFor(copy ? permissionsOf(*plan.source) : files::defaultFileMode(), plan.file.newMode);
            makeFolders(plan.destination->parent_path());
            requireInside(*plan.destination, plan.base);
            writeNewFile(*plan.destination, bytes, permissions);
            return asUTF8;
        }
        case Kind::deleteFile:
            if (!plan.source) return std::nullopt;
            requireUnchanged(*plan.source, plan.snapshot);
            trash(*plan.source);
            removeEmptiedFolders(*plan.source, plan.base);
            return false;
        default: return std::nullopt;
    }
}

}  // namespace

Report apply(const std::vector<PatchFilePlan>& plans, const Trash& trash) {
    Report report;
    std::map<int, std::size_t> indexOf;
    for (std::size_t i = 0; i < plans.size(); ++i) indexOf.emplace(plans[i].id(), i);
    // How each plan carried out left its file: absent when it failed or was not started; else the
    // file as written (absent snapshot: nothing there), which a later section of it expects.
    std::map<int, std::optional<std::optional<FileSnapshot>>> outcomes;

    const std::function<void(std::size_t)> run = [&](std::size_t index) {
        const PatchFilePlan& planned = plans[index];
        if (outcomes.count(planned.id())) return;
        outcomes[planned.id()] = std::nullopt;
        if (!planned.status.canApply()) return;
        PatchFilePlan plan = planned;
        std::string path = plan.file.displayPath();
        if (plan.follows) {
            auto earlier = indexOf.find(*plan.follows);
            if (earlier != indexOf.end()) run(earlier->second);
            auto done = outcomes.find(*plan.follows);
            if (done == outcomes.end() || !done->second) {
                if (!report.notStarted.empty() || isCancelled())
                    report.notStarted.push_back(std::move(path));
                else
                    report.failed.push_back({path, kEarlierFailed});
                return;
            }
            plan.snapshot = *done->second;
        }
        if (!report.notStarted.empty() || isCancelled()) {
            report.notStarted.push_back(std::move(path));
            return;
        }
        try {
            std::optional<bool> asUTF8 = carryOut(plan, trash);
            if (!asUTF8) return;
            report.applied.push_back(path);
            if (*asUTF8) report.savedAsUTF8.push_back(path);
            std::optional<FileSnapshot> left;
            if (plan.destination && plan.status.kind != Kind::deleteFile) {
                try {
                    left = FileSnapshot::capture(*plan.destination);
                } catch (const Error&) {
                    // A later section of this file then finds it changed, as it is.
                }
            }
            outcomes[plan.id()] = left;
        } catch (const Error& error) {
            report.failed.push_back({path, error.description()});
        } catch (const std::exception& error) {
            report.failed.push_back({path, error.what()});
        }
    };
    for (std::size_t i = 0; i < plans.size(); ++i) run(i);
    return report;
}

}  // namespace PatchExecutor

}  // namespace brindleaf
