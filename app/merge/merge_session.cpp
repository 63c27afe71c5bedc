/*
 * Runs a merge from its inputs to the edited result. `start` merges two texts, with or without a
 * base, and `resolveConflicts` opens a file that is in conflict; both read in the background and
 * take over the new text only once all of that has succeeded. The text then lives in `m_result`,
 * which the editor shows and changes. Edits reach `textDidChange`, which brings the counts, the
 * current conflict, the flags and the window in line. The find bar is a `ComparisonSearch` that
 * reaches the result through callbacks, and its replacements go through the editor.
 */
#include "app/merge/merge_session.h"

#include <chrono>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <system_error>
#include <tuple>

#include <QPointer>
#include <QString>
#include <QTimer>

#include "app/base/assign_property.h"
#include "app/base/latest_request.h"
#include "app/base/system_beep.h"
#include "app/merge/merge_error.h"
#include "app/shell/alerts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "app/shell/recent_items.h"
#include "app/shell/text_finder.h"
#include "app/shell/window_helpers.h"
#include "app/text/comparison_search.h"
#include "core/base/unicode.h"
#include "core/diff/change_transfer.h"
#include "core/diff/conflict_markers.h"
#include "core/diff/three_way_merge.h"
#include "core/git/git_client.h"
#include "core/text/text_file_content.h"
#include "core/text/text_file_loader.h"
#include "core/text/text_search.h"

namespace brindleaf {

namespace {

using Path = std::filesystem::path;

std::string fileName(const Path& url) {
    return url.filename().string();
}

// A label is written after a marker: a control character or line break in it would end the
// marker line early and forge another one.
std::string safeLabel(const std::string& label) {
    QString text = QString::fromStdString(label);
    for (QChar& character : text) {
        const char16_t unit = character.unicode();
        // Covers the C0 controls, DEL with the C1 controls, and the Unicode line and paragraph
        // separators. Each is a single UTF-16 unit outside the surrogate range, so testing unit by
        // unit cannot split a pair. A name "a\nb" becomes "a?b".
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029) character = u'?';
    }
    return text.toStdString();
}

// Gives the name written after a marker: a file's own name, the word with " (pasted)" for pasted
// text, or the bare word for an absent input. Only file names go through `safeLabel`, because the
// words are literals of this code.
std::string label(const std::optional<MergeInput>& input, const char* word) {
    if (!input) return word;
    if (const Path* url = input->url()) return safeLabel(fileName(*url));
    return std::string(word) + " (pasted)";
}

struct InputText {
    std::u16string text;
    TextEncoding encoding;
    LineEnding lineEnding = LineEnding::lf;
};

// Takes the file by value so that its text can be moved out instead of copied. Content that is not
// text throws, which abandons the background work that asked for it.
InputText textOf(LoadedFile loaded) {
    TextFileContent* content = loaded.content.text();
    if (!content) throw MergeError::binaryFile(fileName(loaded.url));
    return InputText{
        .text = std::move(content->text), .encoding = content->encoding, .lineEnding = content->lineEnding};
}

// An input must hold either pasted text or a URL, since the URL is dereferenced unchecked once
// there is no pasted text. Pasted text goes through `TextFileContent` too, so it brings a line
// ending like a file does, and it counts as UTF-8.
InputText readInput(const MergeInput& input) {
    if (const std::u16string* pasted = input.pastedText()) {
        TextFileContent content(*pasted, TextEncoding::utf8());
        return InputText{
            .text = std::move(content.text), .encoding = content.encoding, .lineEnding = content.lineEnding};
    }
    return textOf(TextFileLoader::load(*input.url(), MergeSession::kSizeLimit, std::nullopt));
}

// A merge that deleted the file on one side leaves the other side's version in the working tree
// without markers, though Git holds the file in conflict. It is shown as one conflict of that
// version against nothing, so keeping the change or the deletion is chosen like any other.
std::u16string withDeletionConflict(const Path& url, std::u16string text) {
    GitConflictStages stages;
    try {
        GitClient client = GitClient::repository(url);
        std::optional<std::string> path = client.relativePath(url);
        if (!path) return text;
        stages = client.conflictStages(*path);
    } catch (const Error&) {
        // Outside a working copy, or without git: the file is all there is.
        return text;
    }
    // A deletion conflict needs the file present on one side and absent on the other; when the two
    // agree the text stays as it is.
    if (stages.ours == stages.theirs) return text;
    // The separator or closing marker has to start a line of its own, or it would not read as a
    // marker. Empty text needs no break, because the marker line before it already ends in one.
    if (!text.empty() && text.back() != u'\n') text += u'\n';
    // One arm is an lvalue and the other a temporary, so the conditional yields a new string,
    // which the reference keeps alive until the function returns.
    const std::u16string& left = stages.ours ? text : std::u16string();
    const std::u16string& right = stages.theirs ? text : std::u16string();
    // With the text "a\n" present only in ours, this gives "<<<<<<< ours\na\n=======\n>>>>>>>
    // theirs (deleted)\n": the kept version on one side and nothing on the other.
    return u"<<<<<<< ours" + std::u16string(stages.ours ? u"" : u" (deleted)") + u"\n" + left + u"=======\n" + right +
           u">>>>>>> theirs" + std::u16string(stages.theirs ? u"" : u" (deleted)") + u"\n";
}

// An existing result file: its identity, and its encoding and line ending when it reads as text.
struct OutputFile {
    // Empty when no result path was given or no file is there; set for an existing file even when
    // its content is binary or cannot be read.
    std::optional<FileSnapshot> snapshot;
    std::optional<TextEncoding> encoding;
    std::optional<LineEnding> lineEnding;
};

OutputFile readOutput(const std::optional<Path>& url) {
    OutputFile output;
    if (!url) return output;
    // Only a file that is certainly not there is absent; one whose state cannot be read fails below.
    std::error_code error;
    if (!std::filesystem::exists(*url, error) && !error) return output;
    // Captured outside the try, so the identity is kept whatever becomes of the read below, and an
    // error thrown here ends the load instead of being swallowed.
    output.snapshot = FileSnapshot::capture(*url);
    try {
        LoadedFile loaded = TextFileLoader::load(*url, MergeSession::kSizeLimit, std::nullopt);
        // A binary file loads without text and leaves both fields empty; `start` then falls back
        // to the encoding and line ending of the left input.
        if (const TextFileContent* content = loaded.content.text()) {
            output.encoding = content->encoding;
            output.lineEnding = content->lineEnding;
        }
    } catch (const Error&) {
        // An unreadable result file is saved in the left input's encoding.
    }
    return output;
}

}  // namespace

// What the background work of `start` hands back, complete, so that afterwards the session only
// has to move it into place.
struct MergeSession::LoadedMerge {
    std::u16string text;
    LineIndex lines;
    TextEncoding encoding;
    LineEnding lineEnding = LineEnding::lf;
    OutputFile output;
};

MergeSession::MergeSession(std::unique_ptr<MergeSessionEditor> editor, QObject* parent)
    : QObject(parent), m_editor(std::move(editor)) {
    // The callbacks below hold this guarded pointer rather than `this`: once the session is
    // destroyed it reads as null, and they do nothing or give an empty answer.
    QPointer<MergeSession> self(this);
    m_confirm = [self](std::string message, std::string information, std::string action) -> QCoro::Task<bool> {
        QWidget* window = self ? self->window() : nullptr;
        // Every question of a save is asked before something is written that the user may not
        // want (conflict markers, another encoding, over another program's change): Return cancels.
        std::vector<std::string> buttons = {std::move(action), std::string("Cancel")};
        QCoro::Task<int> task = Alerts::shared().choose(window, std::move(message), std::move(information),
                                                        std::move(buttons), /*destructiveIndex=*/0);
        const int answer = co_await std::move(task);
        // Button 0 is the action, so Cancel and any other answer count as no.
        co_return answer == 0;
    };
    m_editor->show(m_result);
    // Every edit, the user's or a step undone or redone; a replacement of the session's own is
    // reported once it is complete.
    connect(&m_result.text(), &PaneText::changed, this, [this] {
        // `MergeResult` connected to this signal in its own constructor, and Qt calls slots in the
        // order they were connected, so the conflicts and marker lines are already current when
        // this runs.
        if (!m_isReplacing) textDidChange();
    });
    m_search = std::make_unique<ComparisonSearch>(ComparisonSearchHost{
        .searchableText = [self](PaneSide side) -> std::optional<std::u16string> {
            // There is one text to search, and it plays the left side; the right side has none.
            if (!self || side != PaneSide::left) return std::nullopt;
            return self->m_result.str();
        },
        .rowOfOffset =
            [self](PaneSide, std::size_t offset) {
                return self
                           ? static_cast<std::int64_t>(self->m_result.lines().line(static_cast<std::ptrdiff_t>(offset)))
                           : std::int64_t{0};
            },
        .showMatches =
            [self](const std::vector<TextRange>& matches, const std::vector<TextRange>&,
                   std::optional<std::pair<PaneSide, TextRange>> current) {
                if (!self) return;
                self->m_editor->showMatches(matches,
                                            current ? std::optional<TextRange>(current->second) : std::nullopt);
            },
        .reveal =
            [self](PaneSide, TextRange range) {
                if (self) self->m_editor->reveal(range);
            },
        .beep =
            [self] {
                if (self) self->beep();
            },
        .caret = [self]() -> std::optional<std::pair<PaneSide, std::size_t>> {
            if (!self) return std::nullopt;
            const std::size_t offset = self->m_editor->caretOffset();
            // A caret at the very start is reported as no caret, not as a position.
            if (offset == 0) return std::nullopt;
            return std::pair(PaneSide::left, offset);
        },
    });
    for (auto signal : {&ComparisonSearch::searchVisibleChanged, &ComparisonSearch::searchQueryChanged,
                        &ComparisonSearch::searchOptionsChanged, &ComparisonSearch::searchMatchesChanged,
                        &ComparisonSearch::currentSearchIndexChanged, &ComparisonSearch::searchFocusRequestChanged,
                        &ComparisonSearch::replaceVisibleChanged})
        connect(m_search.get(), signal, this, &MergeSession::searchChanged);
    m_editor->setOnFindAction([self](int action) {
        if (!self) return;
        switch (action) {
            case TextFinder::showFindInterface: self->showSearch(); return;
            case TextFinder::showReplaceInterface: self->m_search->showReplace(); return;
            case TextFinder::nextMatch: self->findNext(); return;
            case TextFinder::previousMatch: self->findPrevious(); return;
            case TextFinder::setSearchStringFromSelection:
                // With no selection to take, control leaves the switch and ends in the beep, as it
                // does for an unknown action; the actions that are carried out return before it.
                if (std::optional<std::u16string> selected = self->m_editor->selectedLine()) {
                    self->search(std::move(*selected));
                    return;
                }
                break;
            default: break;
        }
        self->beep();
    });
    QuitParticipants::shared().registerParticipant(this);
    // The quit question counted this result and the user chose to lose it: the window closes for
    // the quit without asking again, which would keep the application running.
    connect(&AppDelegate::shared(), &AppDelegate::willTerminate, this, [this] { m_allowsWindowClose = true; });
}

// The guarded pointers in the callbacks clear only in the QObject destructor, after the members
// are gone. They are still set while the members are being destroyed, so the search has to go
// first, while the editor and the result still stand.
MergeSession::~MergeSession() {
    // The search's callbacks read the editor.
    m_search.reset();
}

// The result file names the window when there is one, then the pair of input files. With pasted
// text on either side and no result file there is no pair to name.
std::string MergeSession::windowTitle() const {
    if (m_outputURL) return "Merge — " + fileName(*m_outputURL);
    if (m_leftURL && m_rightURL) return "Merge — " + fileName(*m_leftURL) + " + " + fileName(*m_rightURL);
    return "Merge";
}

void MergeSession::attach(QWidget* window) {
    // Attaching the same window again keeps its guard. A session without a guard has a null
    // window, so attaching null to it does nothing.
    if (MergeSession::window() == window) return;
    delete m_closeGuard.data();
    // Windows open separately here: the platform has no window tabs, so "PreferTabs" is not read.
    QPointer<MergeSession> self(this);
    // The guard belongs to the window and may outlive the session; without a session the window
    // may close and has no undo stack.
    m_closeGuard = new WindowCloseGuard(
        window, [self] { return self ? self->windowShouldClose() : true; },
        [self]() -> QUndoStack* { return self ? self->m_editor->undoStack() : nullptr; });
    refreshWindowState();
}

QWidget* MergeSession::window() const {
    // The guard lives as long as the window it guards.
    return m_closeGuard ? m_closeGuard->window() : nullptr;
}

// Also runs before a window is attached, with a null window. `attach` calls it again, so the flags
// set up to then still reach the window.
void MergeSession::refreshWindowState() {
    WindowState::show(window(), m_isEdited, m_outputURL);
}

void MergeSession::beep() const {
    if (m_beep)
        m_beep();
    else
        systemBeep();
}

QCoro::Task<bool> MergeSession::ask(std::string message, std::string information, std::string action) {
    // The copy lives in this coroutine's frame, so the callback and what it captured last until
    // the answer comes, even if `m_confirm` is replaced or the session goes away meanwhile. For
    // the same reason no member is read after the wait.
    Confirm confirm = m_confirm;
    QCoro::Task<bool> task = confirm(std::move(message), std::move(information), std::move(action));
    const bool yes = co_await std::move(task);
    co_return yes;
}

void MergeSession::setLoading(bool loading) {
    assignProperty(this, m_isLoading, loading, &MergeSession::isLoadingChanged);
}

// Runs the work and gives its value, or nothing when a newer load has replaced it, or throws its
// failure. Both kinds of load share `m_loading`, so either can displace the other. On an empty
// result the caller must return without touching the session, whose state now belongs to the newer
// load.
template <class Work>
QCoro::Task<std::optional<std::invoke_result_t<Work&>>> MergeSession::loadInBackground(Work work) {
    auto task = m_loading.run<std::exception>(TaskPriority::userInitiated, std::move(work), {});
    RequestOutcome<std::invoke_result_t<Work&>> loaded = co_await std::move(task);
    // A newer load took over: it reports, and this one changes nothing.
    if (loaded.isDropped()) co_return std::nullopt;
    // Cleared before the failure is rethrown, so that a failed load does not leave the session
    // loading. A dropped load has returned above and leaves the flag set for the one that replaced
    // it.
    setLoading(false);
    if (loaded.failure()) std::rethrow_exception(loaded.failure());
    co_return std::move(loaded.value());
}

// The inputs are taken by value because they are read again after the wait, when a caller's own
// objects could be gone. A failure reaches the awaiting caller before any URL, label or text is
// replaced, so the earlier merge stands.
QCoro::Task<> MergeSession::start(std::optional<MergeInput> base, MergeInput left, MergeInput right,
                                  std::optional<Path> output) {
    setLoading(true);
    ConflictLabels labels{.left = label(left, "left"), .base = label(base, "base"), .right = label(right, "right")};
    // Captures copies and not the session, because the work runs in the background while the
    // session can change or be destroyed.
    auto work = [base, left, right, output, labels] {
        std::optional<InputText> baseText;
        if (base) baseText = readInput(*base);
        InputText leftText = readInput(left);
        InputText rightText = readInput(right);
        OutputFile outputFile = readOutput(output);
        // Without a base the merge runs against an empty text. The view of the base points into
        // `baseText`, which has to stay alive while the merge is in use.
        const ThreeWayMerge merge(baseText ? std::u16string_view(baseText->text) : std::u16string_view(), leftText.text,
                                  rightText.text);
        std::u16string text = merge.text({}, labels);
        // The line starts are found here, so the result takes the text at once.
        LineIndex lines(text);
        // The fields are initialised in the order written, so `outputFile` is read for the
        // encoding and line ending before it is moved away; `.output` has to stay last. An
        // existing result file decides both: if it is UTF-16 and the left input UTF-8, the result
        // stays UTF-16.
        return LoadedMerge{.text = std::move(text),
                           .lines = std::move(lines),
                           .encoding = outputFile.encoding.value_or(leftText.encoding),
                           .lineEnding = outputFile.lineEnding.value_or(leftText.lineEnding),
                           .output = std::move(outputFile)};
    };
    std::optional<LoadedMerge> loaded = co_await loadInBackground(std::move(work));
    if (!loaded) co_return;

    // Every step succeeded: the state changes all at once.
    auto urlOf = [](const std::optional<MergeInput>& input) -> std::optional<Path> {
        if (input && input->url()) return *input->url();
        return std::nullopt;
    };
    assignProperty(this, m_baseURL, urlOf(base), &MergeSession::baseURLChanged);
    assignProperty(this, m_leftURL, urlOf(left), &MergeSession::leftURLChanged);
    assignProperty(this, m_rightURL, urlOf(right), &MergeSession::rightURLChanged);
    assignProperty(this, m_baseLabel, labels.base, &MergeSession::baseLabelChanged);
    assignProperty(this, m_leftLabel, labels.left, &MergeSession::leftLabelChanged);
    assignProperty(this, m_rightLabel, labels.right, &MergeSession::rightLabelChanged);
    m_encoding = loaded->encoding;
    m_lineEnding = loaded->lineEnding;
    assignProperty(this, m_outputURL, output, &MergeSession::outputURLChanged);
    m_outputSnapshot = loaded->output.snapshot;
    // Cleared before the new text arrives, so an index counted in the old text is not held against
    // the new one. `finishLoading` chooses again.
    m_editor->setCurrentConflict(std::nullopt);
    assignProperty(this, m_currentConflict, std::optional<int>(), &MergeSession::currentConflictChanged);
    // This reports a reset and not a change, so `textDidChange` does not run yet. The texts it
    // compares with can still be set below before `finishLoading` calls it.
    m_result.load(SharedText(std::move(loaded->text)), std::move(loaded->lines));
    // A new merge result counts as unsaved, but is not marked edited until it is changed.
    m_savedText.reset();
    // Kept for comparison: typing a letter and undoing it brings the text back to this one, and
    // the edited mark goes away again.
    m_mergedText = m_result.str();
    assignProperty(this, m_isSavedWithoutConflicts, false, &MergeSession::isSavedWithoutConflictsChanged);
    // Pasted text on either side has no path to list. An absent base or result goes in as an empty
    // string, so the other paths keep their places in the order base, left, right, result.
    if (m_leftURL && m_rightURL) {
        RecentItems::add(RecentItem{.kind = RecentItem::Kind::merge,
                                    .paths = {m_baseURL ? m_baseURL->string() : std::string(), m_leftURL->string(),
                                              m_rightURL->string(), output ? output->string() : std::string()},
                                    .date = std::chrono::system_clock::now()},
                         AppDefaults::shared());
    }
    finishLoading();
}

// Here one file is both the input and the result, so its snapshot, encoding and line ending are
// taken straight from the load. As in `start`, a failure leaves the earlier text in place.
QCoro::Task<> MergeSession::resolveConflicts(Path url) {
    setLoading(true);
    auto work = [url] {
        LoadedFile loaded = TextFileLoader::load(url, kSizeLimit, std::nullopt);
        // Copied out first, because the next statement moves `loaded` away.
        const FileSnapshot snapshot = loaded.snapshot;
        InputText text = textOf(std::move(loaded));
        // Git is asked only when the text has no conflict blocks of its own. The added markers
        // exist in memory only; the file is not written here.
        if (!ConflictMarkers::hasConflicts(text.text)) text.text = withDeletionConflict(url, std::move(text.text));
        // Built after the markers may have been added, since the line starts of the file's own
        // text would not fit the longer one.
        LineIndex lines(text.text);
        return std::tuple(std::move(text), snapshot, std::move(lines));
    };
    std::optional<std::tuple<InputText, FileSnapshot, LineIndex>> loaded = co_await loadInBackground(std::move(work));
    if (!loaded) co_return;

    assignProperty(this, m_outputURL, std::optional<Path>(url), &MergeSession::outputURLChanged);
    // There are no separate inputs to name, and the labels of an earlier `start` would otherwise
    // stay.
    assignProperty(this, m_leftLabel, std::string(), &MergeSession::leftLabelChanged);
    assignProperty(this, m_baseLabel, std::string(), &MergeSession::baseLabelChanged);
    assignProperty(this, m_rightLabel, std::string(), &MergeSession::rightLabelChanged);
    m_outputSnapshot = std::get<1>(*loaded);
    m_encoding = std::get<0>(*loaded).encoding;
    m_lineEnding = std::get<0>(*loaded).lineEnding;
    m_editor->setCurrentConflict(std::nullopt);
    assignProperty(this, m_currentConflict, std::optional<int>(), &MergeSession::currentConflictChanged);
    m_result.load(SharedText(std::move(std::get<0>(*loaded).text)), std::move(std::get<2>(*loaded)));
    // The file as loaded is the saved result.
    m_savedText = m_result.str();
    // With a saved text set, `textDidChange` compares only with that one, so the dirty and edited
    // flags agree from here on.
    m_mergedText.reset();
    assignProperty(this, m_isSavedWithoutConflicts, false, &MergeSession::isSavedWithoutConflictsChanged);
    RecentItems::add(
        RecentItem{
            .kind = RecentItem::Kind::resolve, .paths = {url.string()}, .date = std::chrono::system_clock::now()},
        AppDefaults::shared());
    finishLoading();
}

// The shared last step of both loads. The result and the saved or merged text must be in place
// first, because the flags are worked out from them.
void MergeSession::finishLoading() {
    assignProperty(this, m_isLoaded, true, &MergeSession::isLoadedChanged);
    assignProperty(this, m_lastSaveMessage, std::optional<std::string>(), &MergeSession::lastSaveMessageChanged);
    // Fixed at load time, while `m_conflictCount` follows the edits; the two together tell how far
    // the merge has come.
    assignProperty(this, m_initialConflictCount, static_cast<int>(m_result.conflicts().size()),
                   &MergeSession::initialConflictCountChanged);
    // Called by hand because a load does not raise `changed`.
    textDidChange();
    // The call above may have made the block at the caret current; a fresh load begins at the
    // first one instead.
    if (m_conflictCount > 0) goToConflict(0);
}

// Works out again all that depends on the text, from what `m_result` holds now, so it must run
// after the result has followed the change.
void MergeSession::textDidChange() {
    const int count = static_cast<int>(m_result.conflicts().size());
    assignProperty(this, m_conflictCount, count, &MergeSession::conflictCountChanged);
    assignProperty(this, m_markerLineCount, static_cast<int>(m_result.markerLines().size()),
                   &MergeSession::markerLineCountChanged);
    if (m_currentConflict) {
        // With the last of three blocks current (index 2) and then resolved, the count is 2 and
        // min(2, 1) makes the new last block current. Resolving block 0 leaves the index at 0,
        // which is now the block that followed it.
        std::optional<int> clamped =
            count == 0 ? std::nullopt : std::optional<int>(std::min(*m_currentConflict, count - 1));
        // The editor is told even when the number stays the same, as it may now stand for another
        // block.
        setCurrentConflict(clamped);
    } else if (count > 0) {
        // Blocks came back with none current (an undo of Resolve All): the one at the caret, or
        // the next one after it, is current, so the panel shows a conflict it counts.
        const std::size_t caret = m_editor->caretOffset();
        const std::vector<ConflictRegion>& conflicts = m_result.conflicts();
        // The upper bound is the offset just past the block, so a caret there belongs to the next
        // one. With blocks at 10 to 40 and 60 to 90, a caret at 40 picks the second; a caret at 95
        // finds none and the last is taken.
        const auto at = std::find_if(conflicts.begin(), conflicts.end(), [caret](const ConflictRegion& region) {
            return region.block.upperBound > static_cast<std::int64_t>(caret);
        });
        setCurrentConflict(at == conflicts.end() ? count - 1 : static_cast<int>(at - conflicts.begin()));
    }
    const std::u16string& text = m_result.str();
    assignProperty(this, m_isDirty, !m_savedText || *m_savedText != text, &MergeSession::isDirtyChanged);
    // Both arms are lvalues of one type, so this binds to the member itself and copies no text.
    // With neither set, the result counts as edited.
    const std::optional<std::u16string>& unchanged = m_savedText ? m_savedText : m_mergedText;
    assignProperty(this, m_isEdited, !unchanged || *unchanged != text, &MergeSession::isEditedChanged);
    refreshWindowState();
    // An edit can shift or remove matches, so they are looked for again after a delay; a hidden
    // bar or an empty query has none to refresh.
    if (isSearchVisible() && !m_search->searchQuery().empty()) m_search->scheduleSearch(ComparisonSearch::kEditDelay);
}

void MergeSession::setCurrentConflict(std::optional<int> index) {
    assignProperty(this, m_currentConflict, index, &MergeSession::currentConflictChanged);
    m_editor->setCurrentConflict(index);
}

// --- Find bar ------------------------------------------------------------------------------------

std::string MergeSession::searchQuery() const {
    // Callers use UTF-8, while the search and the result hold UTF-16.
    return unicode::toUtf8(m_search->searchQuery());
}

void MergeSession::setSearchQuery(std::string query) {
    m_search->setSearchQuery(unicode::toUtf16(query));
}

const TextSearch::Options& MergeSession::searchOptions() const {
    return m_search->searchOptions();
}

void MergeSession::setSearchOptions(TextSearch::Options options) {
    m_search->setSearchOptions(options);
}

bool MergeSession::hasSearchMatches() const {
    return !m_search->searchMatches().empty();
}

std::string MergeSession::searchStatus() const {
    return m_search->searchStatus();
}

int MergeSession::searchFocusRequest() const {
    return m_search->searchFocusRequest();
}

void MergeSession::findNext() {
    m_search->findNext();
}

void MergeSession::findPrevious() {
    m_search->findPrevious();
}

void MergeSession::hideSearch() {
    m_search->hideSearch();
}

void MergeSession::showSearch() {
    m_search->showSearch();
}

bool MergeSession::isSearchVisible() const {
    return m_search->isSearchVisible();
}

void MergeSession::search(std::u16string text) {
    m_search->search(std::move(text));
}

bool MergeSession::isReplaceVisible() const {
    return m_search->isReplaceVisible();
}

// The condition for both kinds of replacing. It does not promise a hit, so the two methods still
// beep when they find none.
bool MergeSession::canReplace() const {
    return m_isLoaded && isSearchVisible() && !m_search->searchQuery().empty();
}

// With no current hit, a call only selects one and changes nothing; the next call replaces it.
void MergeSession::replaceMatch(std::string replacement) {
    if (!canReplace()) return beep();
    const std::u16string& query = m_search->searchQuery();
    const TextSearch::Options& options = m_search->searchOptions();
    const std::u16string text = m_result.str();
    // The hits may still be those of the text before an edit: the current one is replaced only
    // where the text of this moment holds it.
    std::optional<TextRange> current;
    if (std::optional<std::size_t> index = m_search->currentSearchIndex()) {
        const TextRange& range = m_search->searchMatches()[*index].range;
        if (ComparisonSearchRules::holdsHit(query, text, options, range)) current = range;
    }
    if (!current) {
        // Nothing is current: show the hit that Replace would take.
        std::optional<TextRange> first =
            ComparisonSearchRules::firstHitFrom(query, text, options, m_editor->caretOffset());
        if (!first) return beep();
        m_search->selectMatch(PaneSide::left, *first);
        return;
    }
    // Converted before use because its length is added to a UTF-16 offset below. Replacing "a" at
    // offset 5 with "aa" searches on from 7, so the inserted text is not the next hit; counting
    // UTF-8 bytes would overshoot for "é".
    const std::u16string inserted = unicode::toUtf16(replacement);
    const auto lower = static_cast<std::int64_t>(current->lower);
    if (!replaceInResult(IndexRange{.lowerBound = lower, .upperBound = static_cast<std::int64_t>(current->upper)},
                         inserted, "Replace"))
        return beep();
    // On to the next hit after the replaced text, wrapping round; none when that was the last.
    if (std::optional<TextRange> next =
            ComparisonSearchRules::firstHitFrom(query, m_result.str(), options, current->lower + inserted.size()))
        m_search->selectMatch(PaneSide::left, *next);
}

void MergeSession::replaceAllMatches(std::string replacement) {
    if (!canReplace()) return beep();
    const std::u16string text = m_result.str();
    // Searched anew in the present text, since the hits on show may be from before an edit, and
    // without a limit, so that none is left out.
    const std::vector<TextRange> hits = TextSearch::ranges(m_search->searchQuery(), text, m_search->searchOptions(),
                                                           std::numeric_limits<std::size_t>::max());
    if (hits.empty()) return beep();
    const std::u16string updated = ComparisonSearchRules::replacingAll(text, hits, unicode::toUtf16(replacement));
    // One step to undo, over the stretch that changed.
    const TextReplacement change = TextReplacement::minimal(text, updated);
    if (!replaceInResult(IndexRange{.lowerBound = change.location, .upperBound = change.location + change.length},
                         change.replacement, "Replace All"))
        return beep();
    // The hits that are left (a replacement may hold the query) are shown at once.
    m_search->scheduleSearch();
}

bool MergeSession::replaceInResult(const std::vector<MergeSessionEditor::Replacement>& replacements,
                                   const std::string& actionName) {
    // Replacing several ranges can raise `changed` more than once, with the text half done in
    // between. The flag holds those reports back, and a single `textDidChange` follows after it is
    // cleared.
    m_isReplacing = true;
    const bool replaced = m_editor->replaceEach(replacements, actionName);
    m_isReplacing = false;
    // A refused replacement is not reported as a change; the false result lets the caller beep.
    if (replaced) textDidChange();
    return replaced;
}

bool MergeSession::replaceInResult(IndexRange range, std::u16string_view text, const std::string& actionName) {
    // The text is copied into the replacement, so it does not depend on the caller's string while
    // the editor works.
    return replaceInResult({MergeSessionEditor::Replacement{.range = range, .text = std::u16string(text)}}, actionName);
}

}  // namespace brindleaf
