// The parsers of git's machine-readable output. Each takes the complete standard output.

#include <algorithm>

#include "core/base/unicode.h"
#include "core/git/git_client.h"
#include "core/git/git_text.h"

namespace brindleaf {

namespace {

// Pieces between `separator` bytes; the final piece is kept even when empty.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string join(const std::vector<std::string_view>& fields, std::size_t from) {
    std::string result;
    for (std::size_t i = from; i < fields.size(); ++i) {
        if (i > from) result += ' ';
        result += fields[i];
    }
    return result;
}

// The file manager's order. Each path's collation key is made once, so the sort compares bytes
// rather than collating two paths at every step.
void sortByPath(std::vector<GitChange>& changes) {
    struct Entry {
        std::string key;
        std::size_t index;
    };
    std::vector<Entry> entries;
    entries.reserve(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        entries.push_back({unicode::localizedStandardSortKey(changes[i].path), i});
    }
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (int order = a.key.compare(b.key)) return order < 0;
        return changes[a.index].path < changes[b.index].path;
    });
    std::vector<GitChange> sorted;
    sorted.reserve(changes.size());
    for (const Entry& entry : entries) sorted.push_back(std::move(changes[entry.index]));
    changes = std::move(sorted);
}

// The index and work-tree letters of a status record. A letter git left out counts as unchanged.
struct StatusLetters {
    bool staged = false;
    bool unstaged = false;
    bool added = false;
    bool deleted = false;
};

StatusLetters readLetters(std::string_view xy) {
    StatusLetters letters;
    std::size_t index = 0;
    for (std::string_view rest = xy; !rest.empty(); ++index) {
        std::string_view character = gittext::firstCharacter(rest);
        rest.remove_prefix(character.size());
        if (character == "A") letters.added = true;
        if (character == "D") letters.deleted = true;
        if (index == 0) letters.staged = character != ".";
        if (index == 1) letters.unstaged = character != ".";
    }
    return letters;
}

GitChange changedEntry(std::string path, std::string_view xy, std::optional<std::string> renamedFrom) {
    StatusLetters letters = readLetters(xy);
    GitChange change;
    change.path = std::move(path);
    if (renamedFrom) {
        change.kind = GitChange::Kind::renamed(std::move(*renamedFrom));
    } else if (letters.added) {
        change.kind = GitChange::Kind::added();
    } else if (letters.deleted) {
        change.kind = GitChange::Kind::deleted();
    } else {
        change.kind = GitChange::Kind::modified();
    }
    change.isStaged = letters.staged;
    change.hasUnstagedChanges = letters.unstaged;
    return change;
}

// An object name as "%H" writes it: 40 lower-case hex digits, or 64 in a SHA-256 repository.
bool isFullHash(std::string_view text) {
    if (text.size() != 40 && text.size() != 64) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::vector<GitChange> GitClient::parseStatus(std::string_view output) {
    std::vector<std::string> pieces;
    for (std::string_view piece : split(output, '\0')) pieces.push_back(gittext::decode(piece));

    std::vector<GitChange> changes;
    for (std::size_t i = 0; i < pieces.size();) {
        const std::string& piece = pieces[i];
        if (piece.empty()) {
            ++i;
            continue;
        }
        std::vector<std::string_view> fields = split(piece, ' ');
        if (gittext::startsWithCharacter(piece, '1') && fields.size() >= 9) {
            changes.push_back(changedEntry(join(fields, 8), fields[1], std::nullopt));
            i += 1;
        } else if (gittext::startsWithCharacter(piece, '2') && fields.size() >= 10) {
            std::string source = i + 1 < pieces.size() ? pieces[i + 1] : std::string();
            changes.push_back(changedEntry(join(fields, 9), fields[1], std::move(source)));
            i += 2;
        } else if (gittext::startsWithCharacter(piece, 'u') && fields.size() >= 11) {
            changes.push_back(GitChange{join(fields, 10), GitChange::Kind::conflicted(), false, false});
            i += 1;
        } else if (gittext::startsWithCharacter(piece, '?')) {
            // git writes "? " before the path; cutting bytes keeps a name that starts with a
            // combining mark whole (it would join the space into one character).
            std::string_view rest = std::string_view(piece).substr(1);
            rest.remove_prefix(rest.starts_with(' ') ? 1 : gittext::firstCharacter(rest).size());
            changes.push_back(GitChange{std::string(rest), GitChange::Kind::untracked(), false, false});
            i += 1;
        } else {
            i += 1;
        }
    }
    sortByPath(changes);
    return changes;
}

std::vector<GitChange> GitClient::parseNameStatus(std::string_view output) {
    std::vector<std::string> tokens;
    for (std::string_view piece : split(output, '\0')) {
        if (!piece.empty()) tokens.push_back(gittext::decode(piece));
    }

    std::vector<GitChange> changes;
    for (std::size_t i = 0; i < tokens.size();) {
        std::string_view letter = gittext::firstCharacter(tokens[i]);
        if (letter == "R" || letter == "C") {
            if (i + 2 >= tokens.size()) break;
            GitChange change;
            change.path = tokens[i + 2];
            change.kind = letter == "R" ? GitChange::Kind::renamed(tokens[i + 1]) : GitChange::Kind::added();
            changes.push_back(std::move(change));
            i += 3;
        } else if (letter == "A" || letter == "D" || letter == "M" || letter == "T") {
            if (i + 1 >= tokens.size()) break;
            GitChange change;
            change.path = tokens[i + 1];
            change.kind = letter == "A"   ? GitChange::Kind::added()
                          : letter == "D" ? GitChange::Kind::deleted()
                                          : GitChange::Kind::modified();
            changes.push_back(std::move(change));
            i += 2;
        } else {
            i += 2;
        }
    }
    sortByPath(changes);
    return changes;
}

// The output of "log -z" with the five fields ended by NUL bytes, which no subject or name can hold:
// 0x1E and 0x1F can, and a subject holding them could pass for a commit of its own. A record starts
// only where a full hash is followed by its abbreviation, so anything else is stepped over.
std::vector<GitCommit> GitClient::parseLog(std::string_view output) {
    std::vector<std::string_view> tokens = split(output, '\0');
    std::vector<GitCommit> commits;
    for (std::size_t i = 0; i + 4 < tokens.size();) {
        if (!isFullHash(tokens[i]) || tokens[i + 1].empty() || !tokens[i].starts_with(tokens[i + 1])) {
            ++i;
            continue;
        }
        commits.push_back(GitCommit{.hash = std::string(tokens[i]),
                                    .shortHash = std::string(tokens[i + 1]),
                                    .subject = gittext::decode(tokens[i + 2]),
                                    .author = gittext::decode(tokens[i + 3]),
                                    .date = gittext::parseInternetDate(gittext::decode(tokens[i + 4]))});
        i += 5;
    }
    return commits;
}

std::vector<std::string> GitClient::parseReferences(std::string_view output) {
    std::string text = gittext::decode(output);
    std::vector<std::string> names;
    for (std::string_view line : split(text, '\n')) {
        if (line.empty() || line.ends_with("/HEAD")) continue;
        names.emplace_back(line);
    }
    return names;
}

// The output of "log -z --name-status" with a header of five NUL-ended fields, the first starting
// with 0x1E: each commit is its header and, when git lists a change, a line feed, the status
// letters, a NUL and one path (two for a rename or copy), each ended by a NUL. Walking the
// NUL-separated tokens and taking exactly as many as each part needs keeps every subject and file
// name whole, whatever bytes it holds; a header starts only at a full hash and its abbreviation.
std::vector<GitFileRevision> GitClient::parseHistory(std::string_view output, std::string_view path) {
    std::vector<std::string_view> tokens = split(output, '\0');
    std::vector<GitFileRevision> revisions;
    std::string trackedPath(path);

    std::size_t i = 0;
    while (i < tokens.size()) {
        std::string_view header = gittext::trimLineBreaks(tokens[i++]);
        if (!header.starts_with('\x1e')) continue;  // stray token outside a commit
        header.remove_prefix(1);
        std::optional<GitCommit> commit;
        if (i + 4 <= tokens.size() && isFullHash(header) && !tokens[i].empty() && header.starts_with(tokens[i])) {
            commit = GitCommit{.hash = std::string(header),
                               .shortHash = std::string(tokens[i]),
                               .subject = gittext::decode(tokens[i + 1]),
                               .author = gittext::decode(tokens[i + 2]),
                               .date = gittext::parseInternetDate(gittext::decode(tokens[i + 3]))};
            i += 4;
        }

        // The change entry, if the next token is one rather than the next commit's header.
        std::optional<std::string> status;
        std::vector<std::string> paths;
        if (i < tokens.size() && !tokens[i].empty() && tokens[i].front() == '\n') {
            status = gittext::decode(gittext::trimLineBreaks(tokens[i++]));
            std::string_view letter = gittext::firstCharacter(*status);
            std::size_t wanted = (letter == "R" || letter == "C") ? 2 : 1;
            while (paths.size() < wanted && i < tokens.size() && !tokens[i].empty()) {
                paths.push_back(gittext::decode(tokens[i++]));
            }
        }
        if (!commit) continue;  // no commit's header: what follows is stepped over as stray tokens

        GitFileRevision revision;
        revision.commit = std::move(*commit);
        std::string_view letter = status ? gittext::firstCharacter(*status) : std::string_view();
        if ((letter == "R" || letter == "C") && paths.size() >= 2) {
            revision.previousPath = paths[0];
            revision.path = paths[1];
            revision.change = letter == "R" ? GitFileRevision::Change::renamed : GitFileRevision::Change::added;
        } else if (!paths.empty()) {
            revision.path = revision.previousPath = paths[0];
            revision.change = letter == "A"   ? GitFileRevision::Change::added
                              : letter == "D" ? GitFileRevision::Change::deleted
                                              : GitFileRevision::Change::modified;
        } else {
            revision.path = revision.previousPath = trackedPath;
            revision.change = GitFileRevision::Change::modified;
        }
        trackedPath = revision.previousPath;
        revisions.push_back(std::move(revision));
    }
    return revisions;
}

}  // namespace brindleaf
