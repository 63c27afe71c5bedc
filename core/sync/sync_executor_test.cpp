/*
 * Runs SyncExecutor on real temporary folders and checks both the reported outcomes and what is
 * left on disk. The fixture provides two roots and a fake trash that can record, fail or call
 * back, so tests can observe or disturb a replacement midway. OpenGate goes further and changes
 * the disk while the executor is opening a file. Several tests switch off the exclusive rename or
 * mount small or exFAT file systems to reach the fallback paths, and skip themselves where the
 * system doesn't allow that.
 */
#include "core/sync/sync_executor.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "core/base/cancellation.h"
#include "core/base/error.h"
#include "core/base/file_system_test_support.h"
#include "core/base/paths.h"
#include "core/base/test_support.h"
#include "core/folders/folder_comparer.h"
#include "core/sync/sync_planner.h"
#include "core/sync/sync_test_support.h"

namespace brindleaf {

// Readable results in failure messages.
inline void PrintTo(const SyncOutcome::Result& result, std::ostream* out) {
    // The kind is used directly as the index, so the order here must follow the values of
    // Result::Kind.
    static const char* const kNames[] = {"skipped", "failed", "done", "notRun"};
    *out << kNames[static_cast<int>(result.kind)];
    if (!result.text.empty()) *out << "(\"" << result.text << "\")";
}

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Action = SyncOperation::Action;
using Result = SyncOutcome::Result;

// Two roots and a trash folder in one temporary folder; the fake trash moves items into it.
class SyncExecutorTest : public ::testing::Test {
protected:
    fs::path left() const { return m_temporary / "L"; }
    fs::path right() const { return m_temporary / "R"; }
    fs::path trashFolder() const { return m_temporary / "Trash"; }

    void SetUp() override {
        fs::create_directories(left());
        fs::create_directories(right());
        fs::create_directories(trashFolder());
    }

    // The path is relative to the temporary folder and not to a root, so "R/a" writes the right
    // side's "a".
    fs::path write(const std::string& relative, const std::string& bytes) { return m_temporary.write(relative, bytes); }

    // Reads the state with the same function the executor uses, so a value taken now matches until
    // the item changes.
    std::optional<FolderItem> item(const std::string& relative) const {
        return syncsupport::currentItem(m_temporary / relative);
    }

    SyncExecutor executor() {
        return SyncExecutor(left(), right(), [this](const fs::path& path) {
            // Recorded before the failure is thrown, so `trashed` lists attempts as well as
            // successes.
            trashed.push_back(path);
            if (trashFailure) throw Error(*trashFailure);
            // The running number keeps items of the same name apart: the first "a.txt" arrives as
            // "1-a.txt".
            fs::rename(path, trashFolder() / (std::to_string(trashed.size()) + "-" + path.filename().string()));
            if (afterTrash) afterTrash(path);
        });
    }

    // Sends a single operation through run(), so the tests cover the same path as a real plan.
    Result perform(const SyncOperation& operation) {
        SyncReport report = executor().run(SyncPlan{SyncMode::updateBoth(), std::nullopt, {operation}, {}});
        EXPECT_EQ(report.outcomes.size(), 1u);
        // EXPECT_EQ doesn't end the function, so an empty list must not be indexed.
        return report.outcomes.empty() ? Result::notRun() : report.outcomes[0].result;
    }

    // Names that a failed copy could have left next to its target.
    std::vector<std::string> leftovers(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            // Both temporary copies and the folders that hold an old version carry this marker.
            // Only direct entries of `folder` are looked at, so subfolders need a call of their
            // own.
            if (name.find(".brindleaf-") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    testing::TemporaryFolder m_temporary;
    std::vector<fs::path> trashed;
    // While set, the fake trash throws an error with this text and moves nothing.
    std::optional<std::string> trashFailure;
    // Called once the item has arrived in the fake trash, while the executor is still inside its
    // operation. Tests use it to look at the disk or to request a stop at that moment.
    std::function<void(const fs::path&)> afterTrash;
};

// Leaves `originalPath` unset, so tests of a move have to add it themselves.
SyncOperation op(std::string path, Action action, PaneSide target, std::optional<FolderItem> source,
                 std::optional<FolderItem> existing, std::uint64_t bytes = 0) {
    return {.relativePath = std::move(path),
            .action = action,
            .target = target,
            .expectedSource = std::move(source),
            .expectedTarget = std::move(existing),
            .byteCount = bytes};
}

TEST_F(SyncExecutorTest, CreateFolder) {
    write("R/file", "x");
    fs::create_directories(right() / "there");
    const std::optional<FolderItem> none;
    // Creating a folder doesn't compare the source state, so any folder's item will do here.
    EXPECT_EQ(perform(op("new", Action::createFolder, PaneSide::right, item("L"), none)), Result::done());
    EXPECT_TRUE(fs::is_directory(right() / "new"));
    EXPECT_EQ(perform(op("there", Action::createFolder, PaneSide::right, item("L"), none)), Result::done());
    EXPECT_EQ(perform(op("file", Action::createFolder, PaneSide::right, item("L"), none)),
              Result::skipped("Something else now exists at this path"));
    // The path lies inside the root and passes url(); the error comes from mkdir(), which doesn't
    // create the parent.
    EXPECT_EQ(perform(op("missing/child", Action::createFolder, PaneSide::right, item("L"), none)),
              Result::failed("No such file or directory"));
}

TEST_F(SyncExecutorTest, CopyKeepsContentsModeAndDate) {
    fs::path source = write("L/dir/script.sh", "#!/bin/sh\n");
    ::chmod(source.c_str(), 0751);
    // The first entry is the access time, the second the modification time, which must survive the
    // copy.
    struct timespec times[2] = {{1000000000, 5}, {1000000000, 123456789}};
    ::utimensat(AT_FDCWD, source.c_str(), times, 0);
    fs::create_directories(right() / "dir");
    write("L/tree/a/b.txt", "b");
    ::symlink("../elsewhere", (left() / "tree" / "link").c_str());

    SyncExecutor sync = executor();
    SyncProgress progress(3);
    // The middle operation names a source that doesn't exist. It must be skipped without stopping
    // the third, which copies a whole tree with a link whose destination doesn't exist.
    SyncPlan plan{SyncMode::update(TransferDirection::leftToRight),
                  std::nullopt,
                  {op("dir/script.sh", Action::copy, PaneSide::right, item("L/dir/script.sh"), std::nullopt, 10),
                   op("dir/gone", Action::copy, PaneSide::right, synctest::file(5), std::nullopt, 5),
                   op("tree", Action::copy, PaneSide::right, item("L/tree"), std::nullopt)},
                  {{"c", "left alone"}}};
    SyncReport report = sync.run(plan, std::nullopt, &progress);
    ASSERT_EQ(report.outcomes.size(), 3u);
    EXPECT_EQ(report.outcomes[0].result, Result::done());
    EXPECT_EQ(report.outcomes[1].result, Result::skipped("The left item changed since the comparison"));
    EXPECT_EQ(report.outcomes[2].result, Result::done());
    EXPECT_EQ(report.conflicts, plan.conflicts);
    EXPECT_EQ(report.left, left());
    EXPECT_FALSE(report.wasStopped);
    EXPECT_EQ(progress.completed(), 3) << "every performed operation counts";
    // The script has 10 bytes. The skipped operation announced 5, which must not be added, and the
    // tree was planned with 0.
    EXPECT_EQ(progress.bytesCopied(), 10u) << "only the bytes of operations that were done";
    EXPECT_EQ(progress.currentPath(), "tree");

    EXPECT_EQ(testing::readFile(right() / "dir" / "script.sh"), "#!/bin/sh\n");
    EXPECT_EQ(item("R/dir/script.sh"), item("L/dir/script.sh")) << "same kind, size and modification date";
    struct stat st;
    ASSERT_EQ(::stat((right() / "dir" / "script.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(testing::readFile(right() / "tree" / "a" / "b.txt"), "b");
    // The link is copied as a link with its text unchanged, not followed.
    EXPECT_EQ(fs::read_symlink(right() / "tree" / "link"), "../elsewhere");
    EXPECT_THAT(leftovers(right()), ElementsAre());
    EXPECT_THAT(leftovers(right() / "dir"), ElementsAre());
}

TEST_F(SyncExecutorTest, CopyAndReplaceRefuseChangedItems) {
    write("L/a", "new");
    write("R/a", "old");
    write("L/b", "b");
    // A state that matches none of the files written above, as if they had changed after the
    // comparison.
    std::optional<FolderItem> stale = synctest::file(3, 5.0);
    struct Case {
        SyncOperation operation;
        Result result;
    };
    // The second case finds a file where a plain copy expects nothing. The fourth has the left as
    // its target, so the side named in the message swaps. In the fifth the source doesn't exist,
    // and in the last the item to be replaced is gone.
    const Case cases[] = {
        {op("a", Action::copy, PaneSide::right, stale, std::nullopt),
         Result::skipped("The left item changed since the comparison")},
        {op("a", Action::copy, PaneSide::right, item("L/a"), std::nullopt),
         Result::skipped("The right item changed since the comparison")},
        {op("a", Action::replace, PaneSide::right, item("L/a"), stale),
         Result::skipped("The right item changed since the comparison")},
        {op("a", Action::replace, PaneSide::left, item("R/a"), stale),
         Result::skipped("The left item changed since the comparison")},
        {op("gone", Action::copy, PaneSide::right, item("L/a"), std::nullopt),
         Result::skipped("The left item changed since the comparison")},
        {op("b", Action::replace, PaneSide::right, item("L/b"), stale),
         Result::skipped("The right item changed since the comparison")},
    };
    for (const Case& c : cases) EXPECT_EQ(perform(c.operation), c.result) << c.operation.id();
    EXPECT_EQ(testing::readFile(right() / "a"), "old");
    EXPECT_TRUE(trashed.empty());
}

TEST_F(SyncExecutorTest, ReplaceSendsTheOldVersionToTheTrash) {
    write("L/a.txt", "new version");
    write("R/a.txt", "old");
    // The old version goes to the Trash only once the new one is in its place.
    std::string atTheTarget;
    // Reads the target at the moment the old version has just left, which proves the order of the
    // steps and not just the end state.
    afterTrash = [&](const fs::path&) { atTheTarget = testing::readFile(right() / "a.txt"); };
    EXPECT_EQ(perform(op("a.txt", Action::replace, PaneSide::right, item("L/a.txt"), item("R/a.txt"))), Result::done());
    EXPECT_EQ(testing::readFile(right() / "a.txt"), "new version");
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(trashed[0].filename(), "a.txt");
    // Two levels up is the root, because the old version lay in its own folder, as in
    // R/.a.txt.brindleaf-<UUID>/a.txt. The root is made canonical because url() returns paths with
    // the parent's links resolved.
    EXPECT_EQ(trashed[0].parent_path().parent_path(), fs::canonical(right()));
    EXPECT_EQ(atTheTarget, "new version");
    EXPECT_EQ(testing::readFile(trashFolder() / "1-a.txt"), "old");
    EXPECT_THAT(leftovers(right()), ElementsAre());
}

TEST_F(SyncExecutorTest, FailedStepsLeaveTheTargetAndNoTemporaryCopy) {
    write("L/a.txt", "new");
    write("R/a.txt", "old");
    ::mkfifo((left() / "pipe").c_str(), 0600);

    // The copy step fails: a pipe cannot be copied.
    EXPECT_EQ(perform(op("pipe", Action::copy, PaneSide::right, item("L/pipe"), std::nullopt)),
              Result::failed("Couldn't copy: Operation not supported"));
    // symlink_status() doesn't follow links, so even a dangling link left at this place would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(right() / "pipe")));
    write("R/pipe", "old");
    // The copy is made before the old version is touched, so this failure never reaches
    // replaceWith() or the trash.
    EXPECT_EQ(perform(op("pipe", Action::replace, PaneSide::right, item("L/pipe"), item("R/pipe"))),
              Result::failed("Couldn't copy: Operation not supported"));
    EXPECT_EQ(testing::readFile(right() / "pipe"), "old");
    EXPECT_TRUE(trashed.empty());

    // The old version cannot go to the Trash.
    trashFailure = "The Trash is full.";
    // By the time the trash refuses, the new copy already has the name. The undo must take it away
    // again and bring the old version back.
    EXPECT_EQ(perform(op("a.txt", Action::replace, PaneSide::right, item("L/a.txt"), item("R/a.txt"))),
              Result::failed("Couldn't move the old version to the Trash, so nothing was changed: The Trash is full."));
    EXPECT_EQ(testing::readFile(right() / "a.txt"), "old");
    trashFailure.reset();

    // Covers the failures above together: no temporary copy, no holding folder and no undone copy
    // may remain.
    EXPECT_THAT(leftovers(right()), ElementsAre());

    // The folder it goes into is missing, or is a file.
    write("R/plain", "x");
    write("L/nowhere/a.txt", "z");
    EXPECT_EQ(perform(op("nowhere/a.txt", Action::copy, PaneSide::right, item("L/nowhere/a.txt"), std::nullopt)),
              Result::failed("The folder it goes into doesn't exist"));
    write("L/plain/a.txt", "y");
    EXPECT_EQ(perform(op("plain/a.txt", Action::copy, PaneSide::right, item("L/plain/a.txt"), std::nullopt)),
              Result::failed("The folder it goes into doesn't exist"));
}

TEST_F(SyncExecutorTest, MoveToTrash) {
    write("R/file", "x");
    write("R/dir/inside", "1");
    // Taken before the file inside is rewritten. The folder must still match, since folders are
    // compared by kind alone.
    std::optional<FolderItem> dirBefore = item("R/dir");
    std::optional<FolderItem> fileBefore = item("R/file");
    write("R/dir/inside", "changed inside");

    EXPECT_EQ(perform(op("dir", Action::moveToTrash, PaneSide::right, std::nullopt, dirBefore)), Result::done());
    EXPECT_FALSE(fs::exists(right() / "dir"));

    // UTIME_OMIT leaves the access time alone. Only the modification date changes, while kind and
    // size stay the same, so the date by itself must cause the skip.
    struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 1}};
    ::utimensat(AT_FDCWD, (right() / "file").c_str(), times, 0);
    EXPECT_EQ(perform(op("file", Action::moveToTrash, PaneSide::right, std::nullopt, fileBefore)),
              Result::skipped("It changed since the comparison"));
    trashFailure = "No Trash here.";
    // The state is read anew, so the check passes and the trash is really asked.
    EXPECT_EQ(perform(op("file", Action::moveToTrash, PaneSide::right, std::nullopt, item("R/file"))),
              Result::failed("Couldn't move it to the Trash: No Trash here."));
    EXPECT_TRUE(fs::exists(right() / "file"));

    // A trash made of the standard library's file operations gives its failure reason alone.
    SyncExecutor standard(left(), right(), [](const fs::path& path) {
        // The text of a filesystem_error also holds the path and "cannot move"; the outcome must
        // show just the reason.
        throw fs::filesystem_error("cannot move", path, std::make_error_code(std::errc::permission_denied));
    });
    SyncReport report =
        standard.run(SyncPlan{SyncMode::updateBoth(),
                              std::nullopt,
                              {op("file", Action::moveToTrash, PaneSide::right, std::nullopt, item("R/file"))},
                              {}});
    ASSERT_EQ(report.outcomes.size(), 1u);
    EXPECT_EQ(report.outcomes[0].result, Result::failed("Couldn't move it to the Trash: Permission denied"));
}

TEST_F(SyncExecutorTest, Move) {
    write("L/new/name.txt", "same");
    write("R/old/name.txt", "same");
    // A move doesn't create the folder it goes into, so it has to exist for the successful case.
    fs::create_directories(right() / "new");
    // Always moves to "new/name.txt" on the right; the cases differ in the old path and the
    // expected states.
    auto move = [&](std::optional<std::string> original, std::optional<FolderItem> source,
                    std::optional<FolderItem> existing) {
        SyncOperation operation = op("new/name.txt", Action::move, PaneSide::right, source, existing);
        operation.originalPath = std::move(original);
        return perform(operation);
    };
    std::optional<FolderItem> stale = synctest::file(4, 1.0);
    // Without an old path there is nothing to rename, and this is reported with the same message
    // as a path outside the roots.
    EXPECT_EQ(move(std::nullopt, item("L/new/name.txt"), item("R/old/name.txt")),
              Result::failed("The path is outside the compared folders"));
    EXPECT_EQ(move("../old/name.txt", item("L/new/name.txt"), item("R/old/name.txt")),
              Result::failed("The path is outside the compared folders"));
    EXPECT_EQ(move("old/name.txt", stale, item("R/old/name.txt")),
              Result::skipped("The left item changed since the comparison"));
    // The stale state belongs to the item at its old path, since `expectedTarget` has that meaning
    // for a move.
    EXPECT_EQ(move("old/name.txt", item("L/new/name.txt"), stale),
              Result::skipped("The right file changed since the comparison"));
    EXPECT_EQ(move("old/name.txt", item("L/new/name.txt"), item("R/old/name.txt")), Result::done());
    EXPECT_EQ(testing::readFile(right() / "new" / "name.txt"), "same");
    EXPECT_FALSE(fs::exists(right() / "old" / "name.txt"));

    // Puts a file back at the old path, so the only obstacle left is the one the previous move
    // placed at the new path.
    write("R/old/name.txt", "again");
    EXPECT_EQ(move("old/name.txt", item("L/new/name.txt"), item("R/old/name.txt")),
              Result::skipped("Something now exists at this path"));
    EXPECT_EQ(testing::readFile(right() / "new" / "name.txt"), "same");

    write("L/far/away.txt", "x");
    // "far" exists on the left only. Both expected states are current, so the check of the
    // target's folder is the one that stops it.
    SyncOperation away =
        op("far/away.txt", Action::move, PaneSide::right, item("L/far/away.txt"), item("R/old/name.txt"));
    away.originalPath = "old/name.txt";
    EXPECT_EQ(perform(away), Result::failed("The folder it goes into doesn't exist"));
}

TEST_F(SyncExecutorTest, PathsOutsideTheRootsAreRefused) {
    write("outside/secret", "keep");
    write("L/a", "a");
    // A folder of the right side that became a link to somewhere else, and a link in the middle.
    ::symlink((m_temporary / "outside").c_str(), (right() / "swapped").c_str());
    fs::create_directories(right() / "real");
    ::symlink("../../outside", (right() / "real" / "hop").c_str());

    const std::string outside = "The path is outside the compared folders";
    // The cases are an empty path, a plain way out, one that leaves only after its dots are
    // resolved ("x/../../outside/x" becomes a sibling of the root), an absolute path, and paths
    // whose parent passes through a link. The last names an item that doesn't exist yet, so its
    // parent alone must decide.
    for (const std::string& path : {std::string(""), std::string("../outside/secret"), std::string("x/../../outside/x"),
                                    std::string("/etc/passwd"), std::string("swapped/secret"),
                                    std::string("real/hop/secret"), std::string("swapped/new")}) {
        // The expected state is that of the real file outside, so a comparison of states would
        // pass and the refusal must come from the path.
        EXPECT_EQ(perform(op(path, Action::moveToTrash, PaneSide::right, std::nullopt, item("outside/secret"))),
                  Result::failed(outside))
            << path;
        EXPECT_EQ(perform(op(path, Action::createFolder, PaneSide::right, item("L"), std::nullopt)),
                  Result::failed(outside))
            << path;
        EXPECT_EQ(perform(op(path, Action::replace, PaneSide::right, item("L/a"), item("outside/secret"))),
                  Result::failed(outside))
            << path;
    }
    EXPECT_TRUE(trashed.empty());
    EXPECT_EQ(testing::readFile(m_temporary / "outside" / "secret"), "keep");
    // Creating "swapped/new" through the link would have made this folder.
    EXPECT_FALSE(fs::exists(m_temporary / "outside" / "new"));

    // The source side is confined too.
    ::symlink((m_temporary / "outside").c_str(), (left() / "swapped").c_str());
    fs::create_directories(right() / "okay");
    EXPECT_EQ(perform(op("swapped/secret", Action::copy, PaneSide::right, item("outside/secret"), std::nullopt)),
              Result::failed(outside));

    // A link to a folder inside the same root is fine, and so is the link itself as the item.
    fs::create_directories(right() / "inner");
    ::symlink("inner", (right() / "alias").c_str());
    EXPECT_EQ(perform(op("alias/made", Action::createFolder, PaneSide::right, item("L"), std::nullopt)),
              Result::done());
    EXPECT_TRUE(fs::is_directory(right() / "inner" / "made"));
    // Only the parent of an item is resolved, so "swapped" itself lies inside the root. The link
    // goes to the trash, and the folder it points to stays.
    EXPECT_EQ(perform(op("swapped", Action::moveToTrash, PaneSide::right, std::nullopt, item("R/swapped"))),
              Result::done());
    EXPECT_TRUE(fs::exists(m_temporary / "outside" / "secret"));
}

TEST_F(SyncExecutorTest, SelectionAndCancellation) {
    std::vector<SyncOperation> operations;
    for (const char* name : {"a", "b", "c"}) {
        operations.push_back(op(name, Action::createFolder, PaneSide::right, item("L"), std::nullopt));
    }
    SyncPlan plan{SyncMode::updateBoth(), std::nullopt, operations, {}};

    // An empty set selects nothing, unlike an absent one, which selects everything. Finishing with
    // no work is not the same as being stopped.
    SyncReport none = executor().run(plan, std::set<std::string>{});
    EXPECT_TRUE(none.outcomes.empty());
    EXPECT_FALSE(none.wasStopped);

    // An id is made of side, path and action. The second one matches no operation in the plan and
    // is ignored.
    SyncReport some = executor().run(plan, std::set<std::string>{"right:c:createFolder", "right:x:copy"});
    ASSERT_EQ(some.outcomes.size(), 1u);
    EXPECT_EQ(some.outcomes[0].operation.relativePath, "c");

    std::stop_source stop;
    stop.request_stop();
    SyncProgress progress(3);
    // The scope must be alive while run() works, because the executor takes no token and asks
    // isCancelled() instead. The lambda ends the scope as soon as the run is over.
    SyncReport stopped = [&] {
        CancellationScope scope(stop.get_token());
        return executor().run(plan, std::nullopt, &progress);
    }();
    EXPECT_TRUE(stopped.wasStopped);
    ASSERT_EQ(stopped.outcomes.size(), 3u);
    for (const SyncOutcome& outcome : stopped.outcomes) EXPECT_EQ(outcome.result, Result::notRun());
    // Operations that are not run are listed in the report but never begin or finish in the
    // progress.
    EXPECT_EQ(progress.completed(), 0);
    EXPECT_FALSE(fs::exists(right() / "a"));
}

TEST_F(SyncExecutorTest, CancellationDuringAnOperationStopsBeforeTheNext) {
    write("R/one", "1");
    write("R/two", "2");
    std::stop_source stop;
    // Requests the stop in the middle of the first operation, which still completes, since the
    // executor checks only between operations.
    afterTrash = [&](const fs::path&) { stop.request_stop(); };
    SyncPlan plan{SyncMode::mirror(TransferDirection::leftToRight),
                  std::nullopt,
                  {op("one", Action::moveToTrash, PaneSide::right, std::nullopt, item("R/one")),
                   op("two", Action::moveToTrash, PaneSide::right, std::nullopt, item("R/two"))},
                  {}};
    CancellationScope scope(stop.get_token());
    SyncReport report = executor().run(plan);
    EXPECT_TRUE(report.wasStopped);
    ASSERT_EQ(report.outcomes.size(), 2u);
    EXPECT_EQ(report.outcomes[0].result, Result::done());
    EXPECT_EQ(report.outcomes[1].result, Result::notRun());

    // Cancelled during the last operation: nothing was left, so the run was not stopped.
    std::stop_source late;
    afterTrash = [&](const fs::path&) { late.request_stop(); };
    // Nested inside a scope whose token is already stopped. The run must follow the inner token,
    // otherwise its operation would be reported as not run.
    CancellationScope lateScope(late.get_token());
    // "two" was never started above, so its expected state still holds. The stop comes during this
    // only operation, and the loop ends without another check.
    SyncReport last = executor().run(SyncPlan{plan.mode, std::nullopt, {plan.operations[1]}, {}});
    ASSERT_EQ(last.outcomes.size(), 1u);
    EXPECT_EQ(last.outcomes[0].result, Result::done());
    EXPECT_FALSE(last.wasStopped);
}

// From comparison to sync and back: afterwards the two folders compare the same.
TEST_F(SyncExecutorTest, TwoWaySyncOfComparedFoldersKeepsTheRightsOwnNames) {
    // Both spellings show the same name but differ in bytes: one accented character against an "e"
    // with a combining accent.
    const std::string composed = "caf\u00e9";
    const std::string decomposed = "cafe\u0301";
    write("L/" + composed + "/same", "s");
    write("R/" + decomposed + "/same", "s");
    write("L/" + composed + "/from-left", "l");
    write("R/" + decomposed + "/from-right", "r");
    write("L/top/inner/deep.txt", "d");
    FolderComparisonOptions options;
    FolderComparisonProgress progress;
    FolderComparisonResult before = FolderComparer::compare(left(), right(), options, progress);

    SyncPlan plan = SyncPlanner::plan(before, SyncMode::updateBoth());
    SyncReport report = executor().run(plan);
    for (const SyncOutcome& outcome : report.outcomes)
        EXPECT_EQ(outcome.result, Result::done()) << outcome.operation.id() << " " << outcome.result.text;
    // The new file must go into the folder the right side already has. A folder with the left's
    // spelling would be a second one beside it.
    EXPECT_TRUE(fs::exists(right() / decomposed / "from-left"));
    EXPECT_FALSE(fs::exists(right() / composed));
    EXPECT_TRUE(fs::exists(left() / composed / "from-right"));

    FolderComparisonProgress again;
    FolderComparisonResult after = FolderComparer::compare(left(), right(), options, again);
    // The two spellings remain on disk, and the comparison must still count no difference.
    EXPECT_EQ(after.summary.differences(), 0);
    EXPECT_TRUE(SyncPlanner::plan(after, SyncMode::updateBoth()).operations.empty());
}

// Holds the first opening of one file until `onOpen` has run, so that a test can change the disk
// at the moment the executor starts to read a source, after all its checks. Watching opens needs
// the right to do so; `available` tells whether it could be set up.
class OpenGate {
public:
    OpenGate(const fs::path& file, std::function<void()> onOpen)
        : OpenGate(file, FAN_OPEN_PERM, [onOpen = std::move(onOpen)](const fs::path&) mutable {
              // The callback is cleared before it is called, so it runs at most once. It runs on
              // the gate's own thread, which also has to answer the waiting opens, so it must not
              // open a watched file itself: that open would wait forever.
              if (!onOpen) return false;
              std::exchange(onOpen, nullptr)();
              return true;
          }) {}
    // Watches the opens of every file in `folder`: `onOpen` sees each opened path until it answers true.
    static std::unique_ptr<OpenGate> inFolder(const fs::path& folder, std::function<bool(const fs::path&)> onOpen) {
        // FAN_EVENT_ON_CHILD reports the folder's direct children, not files deeper down.
        // make_unique can't be used, because this constructor is private.
        return std::unique_ptr<OpenGate>(new OpenGate(folder, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, std::move(onOpen)));
    }

private:
    OpenGate(const fs::path& watched, std::uint64_t mask, std::function<bool(const fs::path&)> onOpen)
        : m_onOpen(std::move(onOpen)) {
        // Permission events need a content class group; the default notification class doesn't
        // deliver them. Without the necessary rights the call fails, `m_fd` stays negative and the
        // test skips itself.
        m_fd = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) return;
        if (::fanotify_mark(m_fd, FAN_MARK_ADD, mask, AT_FDCWD, watched.c_str()) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        // Started last, when the descriptor is marked and all members are initialized, because
        // serve() uses them at once.
        m_thread = std::jthread([this](std::stop_token stop) { serve(stop); });
    }

public:
    ~OpenGate() {
        if (m_thread.joinable()) {
            // The thread must end before the descriptor is closed, since it still polls, reads and
            // writes on it.
            m_thread.request_stop();
            m_thread.join();
        }
        // Closing lets any open still waiting go ahead.
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenGate(const OpenGate&) = delete;
    OpenGate& operator=(const OpenGate&) = delete;

    bool available() const { return m_fd >= 0; }

private:
    void serve(const std::stop_token& stop) {
        // The events are read in place through a cast, so the buffer needs their alignment.
        alignas(fanotify_event_metadata) char buffer[4096];
        while (!stop.stop_requested()) {
            pollfd ready{m_fd, POLLIN, 0};
            // The timeout of 20 ms lets the loop notice a stop request when no file is opened.
            // Timeouts and errors both simply go round again.
            if (::poll(&ready, 1, 20) <= 0) continue;
            ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0) continue;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            // One read can return several events, and each is handled on its own.
            for (; FAN_EVENT_OK(event, length); event = FAN_EVENT_NEXT(event, length)) {
                if (event->mask & FAN_OPEN_PERM) {
                    if (m_onOpen) {
                        char opened[PATH_MAX] = {};
                        // An event carries an open descriptor and no path; the link under
                        // /proc/self/fd gives the path.
                        const std::string link = "/proc/self/fd/" + std::to_string(event->fd);
                        // readlink() adds no terminator and returns the length, which is then used
                        // to build the path. If it fails, the callback gets an empty path.
                        ssize_t length = ::readlink(link.c_str(), opened, sizeof opened - 1);
                        if (m_onOpen(length > 0 ? fs::path(std::string(opened, static_cast<std::size_t>(length)))
                                                : fs::path()))
                            m_onOpen = nullptr;
                    }
                    // The process that opens the file is held until this answer, so whatever the
                    // callback did is on disk before the open returns. Every permission event must
                    // be answered, even after the callback is used up, or that open would hang.
                    fanotify_response response{event->fd, FAN_ALLOW};
                    if (::write(m_fd, &response, sizeof response) < 0) ADD_FAILURE() << "could not let the open go on";
                }
                // The kernel opens a descriptor for the event, and the reader has to close it.
                if (event->fd >= 0) ::close(event->fd);
            }
        }
    }

    std::function<bool(const fs::path&)> m_onOpen;
    // Negative while no watch is set up, which is what available() reports.
    int m_fd = -1;
    std::jthread m_thread;
};

// The check that nothing is at the target comes before the copy is made; something that appears
// in between stays, and the copy is not put over it.
TEST_F(SyncExecutorTest, CopyNeverReplacesATargetThatAppearsDuringTheCopy) {
    fs::path source = write("L/a.txt", "from the left");
    // The late check must hold both with the exclusive rename and with the fallback that replaces
    // it.
    for (bool exclusiveRename : {true, false}) {
        SCOPED_TRACE(exclusiveRename ? "exclusive rename" : "no exclusive rename");
        std::optional<testing::WithoutExclusiveRename> fallback;
        if (!exclusiveRename) fallback.emplace();
        // Clears away what the previous round left; in the first round there is nothing to remove,
        // which is not an error.
        fs::remove(right() / "a.txt");
        // The watch is on the source, so writing the file on the right from the callback doesn't
        // wait for the gate itself.
        OpenGate gate(source, [&] { std::ofstream(right() / "a.txt") << "appeared meanwhile"; });
        if (!gate.available()) GTEST_SKIP() << "watching file opens is not allowed here (needs root)";

        EXPECT_EQ(perform(op("a.txt", Action::copy, PaneSide::right, item("L/a.txt"), std::nullopt)),
                  Result::failed("The right item changed since the comparison"));
        EXPECT_EQ(testing::readFile(right() / "a.txt"), "appeared meanwhile");
        // The finished copy lost its place and must have been deleted, not left beside the target.
        EXPECT_THAT(leftovers(right()), ElementsAre());
        EXPECT_TRUE(trashed.empty());
    }
}

// Something takes the target's name while the old version is out of the way: it stays, and the old
// version goes to the Trash rather than nowhere. Only the fallback without an exclusive rename
// opens the copy again as it puts it in place, which is when the gate lets the intruder in.
TEST_F(SyncExecutorTest, ReplaceNeverPutsTheCopyOverWhatTookTheTargetsName) {
    write("L/a.txt", "new");
    write("R/a.txt", "old");
    write("intruder", "intruder");
    testing::WithoutExclusiveRename fallback;
    std::unique_ptr<OpenGate> gate = OpenGate::inFolder(right(), [&](const fs::path& opened) {
        // Only opens of the executor's own temporary items count, not those of other files in the
        // folder.
        if (opened.filename().string().find(".brindleaf-") == std::string::npos) return false;
        // While the copy is being written the old version still has its name. The gate waits for a
        // later open, when that name is free.
        if (fs::exists(fs::symlink_status(right() / "a.txt"))) return false;
        // A rename puts the file there without opening anything, so the gate's thread can't block
        // itself.
        fs::rename(m_temporary / "intruder", right() / "a.txt");
        return true;
    });
    if (!gate->available()) GTEST_SKIP() << "watching file opens is not allowed here (needs root)";

    // The copy finds the name taken, the old version can't return for the same reason, and so it
    // goes to the trash. The reported reason is that of the first failure.
    EXPECT_EQ(perform(op("a.txt", Action::replace, PaneSide::right, item("L/a.txt"), item("R/a.txt"))),
              Result::failed("Couldn't put the copy in place; the old version is in the Trash: File exists"));
    // Ends the watch before the test itself opens files in the folder.
    gate.reset();
    EXPECT_EQ(testing::readFile(right() / "a.txt"), "intruder");
    EXPECT_EQ(testing::readFile(trashFolder() / "1-a.txt"), "old");
    EXPECT_THAT(leftovers(right()), ElementsAre());
}

// Where renameat2 has no flags and hard links cannot be made (FAT, exFAT, CIFS without Unix
// extensions), copies, replacements and renames still arrive.
void checkSyncWithoutExclusiveRename(const fs::path& left, const fs::path& right, const fs::path& trash) {
    fs::create_directories(left);
    fs::create_directories(right / "old");
    fs::create_directories(trash);
    std::ofstream(left / "new.txt") << "new file";
    std::ofstream(left / "changed.txt") << "changed on the left";
    std::ofstream(right / "changed.txt") << "before";
    std::ofstream(left / "renamed.txt") << "same";
    std::ofstream(right / "old" / "renamed.txt") << "same";
    fs::create_directories(left / "tree" / "sub");
    std::ofstream(left / "tree" / "sub" / "deep.txt") << "deep";
    std::vector<std::string> trashed;
    SyncExecutor sync(left, right, [&](const fs::path& path) {
        // The contents are read before the item is moved, so the test can tell which version was
        // given up.
        trashed.push_back(testing::readFile(path));
        fs::rename(path, trash / std::to_string(trashed.size()));
    });
    // The fixture's item() reaches only its own temporary folder, while these roots can lie on
    // another mount.
    auto here = [](const fs::path& path) { return syncsupport::currentItem(path); };
    SyncOperation rename = op("renamed.txt", Action::move, PaneSide::right, here(left / "renamed.txt"),
                              here(right / "old" / "renamed.txt"));
    rename.originalPath = "old/renamed.txt";
    // Covers a new file, a replacement, a rename and a whole folder in one run, since each puts
    // its item in place by a different route.
    SyncPlan plan{
        SyncMode::mirror(TransferDirection::leftToRight),
        std::nullopt,
        {op("new.txt", Action::copy, PaneSide::right, here(left / "new.txt"), std::nullopt),
         op("changed.txt", Action::replace, PaneSide::right, here(left / "changed.txt"), here(right / "changed.txt")),
         rename, op("tree", Action::copy, PaneSide::right, here(left / "tree"), std::nullopt)},
        {}};
    SyncReport report = sync.run(plan);
    ASSERT_EQ(report.outcomes.size(), 4u);
    for (const SyncOutcome& outcome : report.outcomes)
        EXPECT_EQ(outcome.result, Result::done()) << outcome.operation.id();
    EXPECT_EQ(testing::readFile(right / "new.txt"), "new file");
    EXPECT_EQ(testing::readFile(right / "changed.txt"), "changed on the left");
    EXPECT_EQ(testing::readFile(right / "renamed.txt"), "same");
    EXPECT_FALSE(fs::exists(right / "old" / "renamed.txt"));
    EXPECT_EQ(testing::readFile(right / "tree" / "sub" / "deep.txt"), "deep");
    // Only the replaced version goes to the trash; the renamed file is moved, not removed and
    // copied again.
    EXPECT_THAT(trashed, ElementsAre("before"));
    for (const auto& entry : fs::directory_iterator(right))
        EXPECT_EQ(entry.path().filename().string().find(".brindleaf-"), std::string::npos) << entry.path();
}

TEST_F(SyncExecutorTest, SyncsWithoutAnExclusiveRename) {
    // Must live until the end of the test, as it switches the exclusive rename off only while it
    // exists.
    testing::WithoutExclusiveRename fallback;
    checkSyncWithoutExclusiveRename(left() / "fallback", right() / "fallback", trashFolder() / "fallback");
}

TEST_F(SyncExecutorTest, SyncsOntoExfat) {
    testing::TestMount exfat = testing::TestMount::exfat(m_temporary.path());
    if (!exfat.unavailable().empty()) GTEST_SKIP() << "no exFAT mount here: " << exfat.unavailable();
    // The trash lies on the same mount as the right root, because the fake trash renames and a
    // rename can't cross file systems. The left root stays outside, so the copies do cross.
    checkSyncWithoutExclusiveRename(left() / "onto exfat", exfat.folder() / "R", exfat.folder() / "Trash");
}

// A replacement whose copy cannot be put in place (here the disk fills up as the fallback writes
// the bytes to the final name) leaves the old version where it was.
TEST_F(SyncExecutorTest, ReplaceThatCannotPutTheCopyInPlaceKeepsTheOldVersion) {
    // The mount has room for one copy of the 600 KiB file but not for two. The temporary copy
    // fits, and the fallback runs out of space while writing it a second time under the final
    // name.
    testing::TestMount small = testing::TestMount::tmpfs(m_temporary.path(), 1024);
    if (!small.unavailable().empty()) GTEST_SKIP() << "no small file system here: " << small.unavailable();
    const fs::path target = small.folder() / "R";
    fs::create_directories(target);
    fs::create_directories(small.folder() / "Trash");
    write("L/big.bin", std::string(600 * 1024, 'n'));
    std::ofstream(target / "big.bin") << "old";
    testing::WithoutExclusiveRename fallback;
    // Must stay zero: the failure comes before the old version may be given to the trash.
    int trashCalls = 0;
    SyncExecutor sync(left(), target, [&](const fs::path& path) {
        ++trashCalls;
        fs::rename(path, small.folder() / "Trash" / "old");
    });
    SyncReport report = sync.run(SyncPlan{SyncMode::mirror(TransferDirection::leftToRight),
                                          std::nullopt,
                                          {op("big.bin", Action::replace, PaneSide::right, item("L/big.bin"),
                                              syncsupport::currentItem(target / "big.bin"))},
                                          {}});
    ASSERT_EQ(report.outcomes.size(), 1u);
    // The temporary copy is removed and the old version returns from its folder, so the message
    // may say that nothing was changed.
    EXPECT_EQ(report.outcomes[0].result,
              Result::failed("Couldn't put the copy in place, so nothing was changed: No space left on device"));
    EXPECT_EQ(testing::readFile(target / "big.bin"), "old");
    EXPECT_EQ(trashCalls, 0);
    EXPECT_THAT(leftovers(target), ElementsAre());
}

// Under a file size limit a larger copy fails with a message instead of ending the application,
// and leaves no temporary copy in the folder.
TEST_F(SyncExecutorTest, CopyBeyondTheFileSizeLimitFailsAndLeavesNoTemporary) {
    write("L/big.bin", std::string(256 * 1024, 'b'));
    const SyncOperation copy = op("big.bin", Action::copy, PaneSide::right, item("L/big.bin"), std::nullopt);
    // The limit applies to a whole process and, once its hard value is lowered, normally can't be
    // raised again, so a child process takes it on.
    const std::string outcome = testing::inChildProcess([&]() -> std::string {
        // The soft and the hard limit are both 64 KiB, a quarter of the file's 256 KiB, so the
        // write fails partway through.
        struct rlimit limit {
            64 * 1024, 64 * 1024
        };
        // This text differs from the expected outcome, so a limit that couldn't be set makes the
        // test fail instead of passing unnoticed.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no limit";
        return perform(copy).text;
    });
    // Going past the limit raises a signal that ends a process by default. Receiving this text
    // shows that the child survived and got an ordinary error.
    EXPECT_EQ(outcome, "Couldn't copy: File too large");
    EXPECT_FALSE(fs::exists(right() / "big.bin"));
    EXPECT_THAT(leftovers(right()), ElementsAre());
}

TEST_F(SyncExecutorTest, RelativeRootsAreTakenFromTheCurrentFolder) {
    write("L/a", "a");
    // Read before the current folder changes, together with the file it describes.
    std::optional<FolderItem> source = item("L/a");
    fs::path previous = fs::current_path();
    fs::current_path(m_temporary.path());
    // The second root has a leading dot and a trailing slash; both must be gone from the
    // standardized path.
    SyncExecutor sync("L", "./R/", [](const fs::path&) {});
    SyncReport report = sync.run(SyncPlan{SyncMode::update(TransferDirection::leftToRight),
                                          std::nullopt,
                                          {op("a", Action::copy, PaneSide::right, source, std::nullopt)},
                                          {}});
    // The current folder belongs to the whole process, so it is restored before an ASSERT can
    // leave the test early.
    fs::current_path(previous);

    EXPECT_EQ(sync.left(), paths::standardized(left()));
    EXPECT_EQ(report.right, paths::standardized(right()));
    ASSERT_EQ(report.outcomes.size(), 1u);
    EXPECT_EQ(report.outcomes[0].result, Result::done());
    EXPECT_EQ(testing::readFile(right() / "a"), "a");
}

TEST(SyncExecutorNamesTest, TemporaryNamesStayWithinTheNameLimit) {
    std::string name = SyncExecutor::temporaryName("notes.txt");
    EXPECT_THAT(name, ::testing::MatchesRegex(
                          "\\.notes\\.txt\\.brindleaf-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    std::string longName;
    // Each character takes two bytes, so a cut at an odd position would split one.
    for (int i = 0; i < 120; ++i) longName += "\u00e9";  // 240 bytes
    std::string shortened = SyncExecutor::temporaryName(longName);
    EXPECT_LE(shortened.size(), 255u);
    EXPECT_THAT(shortened, HasSubstr(".brindleaf-"));
    // The dot, the marker and the UUID take 1 + 11 + 36 = 48 bytes. Of the 240 bytes 207 would
    // fit, but that splits a character, so 206 remain: an even number, and 254 in all.
    EXPECT_EQ((shortened.size() - 48) % 2, 0u) << "no character is cut in half";
}

}  // namespace
}  // namespace brindleaf
