/*
 * Holds the state of one two-sided comparison and carries it from a request, drop, paste or edit
 * to a shown result. Loads begin a replacement, set text and pane, and end in finishReplacement;
 * edits arrive through textDidChange; both schedule a comparison. The work runs in the background
 * on a snapshot and returns through applyComparison, which feeds the editor, search and structure
 * view. Load tickets and a text generation keep outdated results out. Coroutines that go on after
 * a question hold the session by QPointer, since it may be gone by then. The editor is optional.
 */
#include "app/comparison/comparison_session.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>

#include "app/base/assign_property.h"
#include "app/base/run_in_background.h"
#include "app/base/system_beep.h"
#include "app/comparison/side_bytes.h"
#include "app/files/side_file.h"
#include "app/requests/comparison_request.h"
#include "app/requests/window_opener.h"
#include "app/shell/accessibility.h"
#include "app/shell/alerts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/app_delegate.h"
#include "app/shell/comparison_settings.h"
#include "app/shell/file_panels.h"
#include "app/shell/recent_items.h"
#include "app/shell/report_exporter.h"
#include "app/shell/saved_sessions.h"
#include "app/shell/window_helpers.h"
#include "app/text/line_index_edit.h"
#include "core/base/file_url.h"
#include "core/base/files.h"
#include "core/base/unicode.h"
#include "core/diff/text_comparison.h"
#include "core/diff/unified_diff.h"
#include "core/reports/html_report.h"
#include "core/structured/json_document.h"
#include "core/text/text_file_content.h"
#include "core/text/text_lines.h"

namespace brindleaf {

// The inputs of one comparison, held by value so that the background work reads nothing of the
// live session. `generation` is the text generation they belong to; runComparison drops the result
// once the session has moved past it.
struct ComparisonSession::ComparisonSnapshot {
    SharedText left;
    SharedText right;
    TextComparison::Settings settings;  // languages are catalogue entries, never freed
    std::int64_t generation = 0;
};

namespace {

std::string fileName(const std::filesystem::path& path) {
    return path.filename().string();
}

// An empty text passes, since all_of holds for no characters; shownRevision passes exactly 40. The
// cast matters because isxdigit is undefined for negative values, which bytes above 127 become
// where char is signed.
bool isHexadecimal(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Cuts from the last period on: "main.cpp @ 1a2b3c4d" gives "main", "a.tar.gz" gives "a.tar", and
// "Untitled" stays whole. The exports build their suggested names from it.
std::string stem(const std::string& name) {
    return std::filesystem::path(name).stem().string();
}

// Zero takes the plural form, as in "0 rules".
std::string plural(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string sideWord(PaneSide side) {
    return std::string(PaneSides::rawValue(side));
}

// Counts the bytes the text would take as UTF-8 without converting it, because the paste limit is
// in bytes. "é" counts 2 and "€" 3. Each half of a surrogate pair counts 2, which adds up to the 4
// bytes of the character they form.
std::uint64_t utf8Length(std::u16string_view text) {
    std::uint64_t length = 0;
    for (char16_t unit : text) length += unit < 0x80 ? 1 : unit < 0x800 ? 2 : (unit >= 0xD800 && unit < 0xE000) ? 2 : 3;
    return length;
}

// The text exporter the constructor installs. A type other than "diff" is saved as HTML.
void saveWithPanel(const std::string& text, const std::string& suggestedName, const std::string& fileType,
                   QWidget* window) {
    ReportExporter::save(text, suggestedName,
                         fileType == "diff" ? ReportExporter::FileType::patch : ReportExporter::FileType::html, window);
}

}  // namespace

// Shortens a full hash to its first 8 digits and keeps an ancestry suffix: 40 digits followed by
// "~2" become 8 digits and "~2". Branch names, "HEAD" and hashes that are already short come back
// unchanged.
std::string ComparisonSession::Pane::shownRevision(const std::string& revision) {
    constexpr std::size_t hashLength = 40;
    if (revision.size() < hashLength || !isHexadecimal(std::string_view(revision).substr(0, hashLength)))
        return revision;
    const std::string_view suffix = std::string_view(revision).substr(hashLength);
    // True for an empty suffix too, so a bare 40-digit hash is shortened as well.
    const bool ancestry = std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return c == '^' || c == '~' || std::isdigit(static_cast<unsigned char>(c));
    });
    // A digit right after the fortieth character means a longer number rather than a suffix, which
    // must begin with "^" or "~". A 64-digit hash therefore comes back whole.
    if (!ancestry || (!suffix.empty() && std::isdigit(static_cast<unsigned char>(suffix.front())))) return revision;
    return revision.substr(0, 8) + std::string(suffix);
}

// The revision comes before the file. An empty revision string means the staged version, which
// differs from having no revision at all.
std::string ComparisonSession::Pane::displayName() const {
    if (revisionOf && revision) {
        if (revision->empty()) return fileName(*revisionOf) + " (staged)";
        return fileName(*revisionOf) + " @ " + shownRevision(*revision);
    }
    if (url) return fileName(*url);
    return isUntitled ? "Untitled" : "No File";
}

// Builds the session in an order that counts: settings, then editor, then the text connections,
// and registration at the end. `editor` may be null; the session then keeps texts and state by
// itself.
ComparisonSession::ComparisonSession(std::unique_ptr<SessionEditor> editor, QObject* parent)
    : QObject(parent),
      m_files{std::make_unique<SideFile>(this), std::make_unique<SideFile>(this)},
      m_texts{new PaneText(this), new PaneText(this)},
      m_editor(std::move(editor)),
      m_jsonSniffs{std::make_unique<JsonSniff>(), std::make_unique<JsonSniff>()},
      m_jsonSniffer(&JSONDocument::looksLikeJSON) {
    for (const std::unique_ptr<JsonSniff>& sniff : m_jsonSniffs) {
        sniff->delay.setSingleShot(true);
        // The timer is part of the record it starts, and the session owns the record, so the raw
        // pointer stays valid for as long as the timer can fire.
        connect(&sniff->delay, &QTimer::timeout, this, [this, record = sniff.get()] { startJSONSniff(*record); });
    }
    // First values come from the settings without writing them back.
    const ComparisonSettings settings = ComparisonSettings::fromSettings(AppDefaults::shared());
    // Written straight to the fields, since the setters would store the values again and schedule
    // comparisons.
    m_options = settings.options;
    m_isSyntaxHighlightingEnabled = settings.isSyntaxHighlightingEnabled;
    m_syncsHorizontalScrolling = settings.syncsHorizontalScrolling;
    m_wrapsLines = settings.wrapsLines;
    m_detectsMovedLines = settings.detectsMovedLines;
    m_showsWhitespace = settings.showsWhitespace;
    m_contextLines = settings.contextLines;

    // The editor learns its settings and delegate before it gets the texts, so it never shows them
    // with other settings first.
    if (m_editor) {
        m_editor->setFoldContext(m_contextLines);
        m_editor->setShowsInvisibles(m_showsWhitespace);
        m_editor->setSyncsHorizontalScrolling(m_syncsHorizontalScrolling);
        m_editor->setWrapsLines(m_wrapsLines);
        m_editor->setDelegate(this);
        m_editor->showTexts(*m_texts[0], *m_texts[1], m_undoStack);
    }
    // After the editor's own: its panes and views have followed an edit when the session hears of it.
    for (PaneText* text : m_texts) {
        connect(text, &PaneText::changed, this, [this, text](const PaneText::Change& change) {
            textDidChange(text == m_texts[0] ? PaneSide::left : PaneSide::right, change);
        });
    }
    // The quit question counted these panes and the user chose to lose them: the window closes for
    // the quit without asking again, which would keep the application running.
    connect(&AppDelegate::shared(), &AppDelegate::willTerminate, this, [this] { m_allowsWindowClose = true; });
    m_textExporter = saveWithPanel;
    m_sessionSaver = [this](const SavedSession& session, QWidget* window) {
        // The task is not waited for, and its callback may come after the window has closed; hence
        // the weak pointer.
        QPointer<ComparisonSession> self(this);
        (void)SavedSessions::promptAndSave(session, window, [self] {
            if (self) self->beep();
        });
    };
    // Last, so that whoever finds the session in the registry finds it with its settings, editor
    // and connections in place.
    SessionRegistry::shared().registerSession(this);
}

// Gives the search its view of this session. The callbacks capture the session itself, so the
// search must not call them after its end. Offsets count UTF-16 units; without an editor, an
// offset past the end is cut back to the end of the text before its line is looked up.
ComparisonSearchHost ComparisonSession::searchHost() {
    return {
        .searchableText = [this](PaneSide side) -> std::optional<std::u16string> { return text(side).str(); },
        .rowOfOffset = [this](PaneSide side, std::size_t offset) -> std::int64_t {
            if (m_editor) return m_editor->rowOfOffset(offset, side);
            // Without an editor there are no aligned rows: the line stands for its row.
            return text(side).lineOf(static_cast<int>(std::min(offset, text(side).str().size())));
        },
        .showMatches =
            [this](const std::vector<TextRange>& left, const std::vector<TextRange>& right,
                   std::optional<std::pair<PaneSide, TextRange>> current) {
                if (m_editor) m_editor->setSearchMatches(left, right, current);
            },
        .reveal =
            [this](PaneSide side, TextRange range) {
                if (m_editor) m_editor->revealSearchMatch(range, side);
            },
        .beep = [this] { beep(); },
        .caret = [this]() -> std::optional<std::pair<PaneSide, std::size_t>> {
            // A caret still at the start of its text searches from the top of both sides.
            if (std::optional<std::size_t> offset = caretOffset()) return std::pair(m_focusedSide, *offset);
            return std::nullopt;
        },
    };
}

// A beeper that has been set takes the place of the system sound.
void ComparisonSession::beep() const {
    if (m_beeper) {
        m_beeper();
    } else {
        systemBeep();
    }
}

ComparisonSession::~ComparisonSession() {
    // Background work ends with its token; its results find the session gone.
    m_comparing.cancel();
    m_patching.cancel();
    // The editor is destroyed after this body, with the other members, and must not call back into
    // a session that is half gone.
    if (m_editor) m_editor->setDelegate(nullptr);
    // Null when the window has already taken the guard with it; deleting null does nothing.
    delete m_closeGuard.data();
}

// Replaces the whole record. Fields the caller left unset return to their defaults, which is how a
// load gets rid of an old revision or edit mark. m_xmlTexts is emptied along with it, so nothing
// in it carries over from the previous content.
void ComparisonSession::storePane(PaneSide side, Pane pane) {
    m_panes[index(side)] = std::move(pane);
    m_xmlTexts = {};
    notifyPaneChanged(side);
}

void ComparisonSession::notifyPaneChanged(PaneSide side) {
    // A pane is a record without equality: every write notifies.
    if (side == PaneSide::left) {
        emit leftChanged();
    } else {
        emit rightChanged();
    }
}

// The file is kept only while loading: passing false drops it, whatever was given. True without a
// file marks a side whose text is there but whose editor layout is still being built.
void ComparisonSession::setPaneLoading(PaneSide side, bool loading, std::optional<Path> file) {
    updatePane(side, [&](Pane& pane) {
        pane.isLoading = loading;
        pane.loadingUrl = loading ? std::move(file) : std::nullopt;
    });
}

// --- Settings -------------------------------------------------------------------------------------

void ComparisonSession::setOptions(DiffOptions options) {
    // An unchanged value ends here, so setting the same options twice neither writes the settings
    // nor starts a comparison.
    if (!assignProperty(this, m_options, std::move(options), &ComparisonSession::optionsChanged)) return;
    ComparisonSettings::storeOptions(m_options, AppDefaults::shared());
    scheduleComparison();
}

void ComparisonSession::setDetectsMovedLines(bool detects) {
    if (!assignProperty(this, m_detectsMovedLines, detects, &ComparisonSession::detectsMovedLinesChanged)) return;
    AppDefaults::shared().setBool(ComparisonSettings::kDetectMovedLinesKey, detects);
    scheduleComparison();
}

// Works by making the wanted language of both sides null when switched off. Colours do not change
// the result, so no comparison is scheduled. An equal value is still stored; updateSyntaxLanguages
// then finds nothing to change.
void ComparisonSession::setSyntaxHighlightingEnabled(bool enabled) {
    assignProperty(this, m_isSyntaxHighlightingEnabled, enabled, &ComparisonSession::syntaxHighlightingEnabledChanged);
    AppDefaults::shared().setBool(ComparisonSettings::kSyntaxHighlightingKey, enabled);
    updateSyntaxLanguages();
}

// Like the setters for white space, folding and wrapping, this changes how the texts are shown and
// not how they compare, so it goes to the settings and the editor and leaves the comparison alone.
void ComparisonSession::setSyncsHorizontalScrolling(bool syncs) {
    assignProperty(this, m_syncsHorizontalScrolling, syncs, &ComparisonSession::syncsHorizontalScrollingChanged);
    AppDefaults::shared().setBool(ComparisonSettings::kSyncHorizontalScrollingKey, syncs);
    if (m_editor) m_editor->setSyncsHorizontalScrolling(syncs);
}

void ComparisonSession::setShowsWhitespace(bool shows) {
    assignProperty(this, m_showsWhitespace, shows, &ComparisonSession::showsWhitespaceChanged);
    AppDefaults::shared().setBool(ComparisonSettings::kShowWhitespaceKey, shows);
    if (m_editor) m_editor->setShowsInvisibles(shows);
}

// Kept for this session alone: unlike its neighbours, it is not written to the settings.
void ComparisonSession::setShowsOnlyDifferences(bool shows) {
    assignProperty(this, m_showsOnlyDifferences, shows, &ComparisonSession::showsOnlyDifferencesChanged);
    if (m_editor) m_editor->setShowsOnlyDifferences(shows);
}

void ComparisonSession::setContextLines(std::int64_t lines) {
    assignProperty(this, m_contextLines, lines, &ComparisonSession::contextLinesChanged);
    AppDefaults::shared().setValue(ComparisonSettings::kFoldContextLinesKey, static_cast<long long>(lines));
    if (m_editor) m_editor->setFoldContext(lines);
}

void ComparisonSession::setWrapsLines(bool wraps) {
    assignProperty(this, m_wrapsLines, wraps, &ComparisonSession::wrapsLinesChanged);
    AppDefaults::shared().setBool(ComparisonSettings::kWrapLinesKey, wraps);
    if (m_editor) m_editor->setWrapsLines(wraps);
}

// The languages are updated first. The texts are compared again only when comments are ignored,
// since otherwise the snapshot carries no language and the result could not change.
void ComparisonSession::setSyntaxLanguageOverride(SyntaxLanguageChoice choice) {
    assignProperty(this, m_syntaxLanguageOverride, std::move(choice),
                   &ComparisonSession::syntaxLanguageOverrideChanged);
    updateSyntaxLanguages();
    // Comment syntax depends on the language.
    if (m_options.ignoreComments) scheduleComparison();
}

// The index counts from zero and is not checked against the differences here. applyComparison
// brings it back into range when a new result has fewer of them.
void ComparisonSession::setCurrentDifference(std::optional<std::int64_t> index) {
    assignProperty(this, m_currentDifference, index, &ComparisonSession::currentDifferenceChanged);
    if (m_editor) m_editor->setCurrentDifference(index);
}

void ComparisonSession::setGoToLineVisible(bool visible) {
    assignProperty(this, m_isGoToLineVisible, visible, &ComparisonSession::goToLineVisibleChanged);
}

void ComparisonSession::setIgnoreRulesVisible(bool visible) {
    assignProperty(this, m_isIgnoreRulesVisible, visible, &ComparisonSession::ignoreRulesVisibleChanged);
}

std::string ComparisonSession::searchQuery() const {
    return unicode::toUtf8(m_search.searchQuery());
}

// The session speaks UTF-8 to its callers; the search works in UTF-16, like the side texts it
// looks through.
void ComparisonSession::setSearchQuery(std::string query) {
    m_search.setSearchQuery(unicode::toUtf16(query));
}

// Read from the settings at each call instead of being kept in a field, so a change made elsewhere
// counts at once.
bool ComparisonSession::reloadsChangedFiles() const {
    return ComparisonSettings::fromSettings(AppDefaults::shared()).reloadsChangedFiles;
}

// --- Predicates and languages -----------------------------------------------------------------------

bool ComparisonSession::bothTextsLoaded() const {
    // The count is tested for presence, not for its value: a binary file of zero bytes is still
    // not a text.
    return left().isLoaded() && !left().binaryByteCount && right().isLoaded() && !right().binaryByteCount;
}

// Looks at more than the file, because untitled text, a revision and a side still loading may have
// none. handleDrop closes the window on this answer, so a kind of content left out here would
// vanish with it.
bool ComparisonSession::isEmpty() const {
    for (const Pane& pane : m_panes) {
        if (pane.url || pane.isUntitled || pane.revision || pane.isLoading || pane.isDirty) return false;
    }
    return true;
}

// The limit is applied when asked: a text at or above it does not count as JSON, whatever its last
// sniff found.
bool ComparisonSession::untitledTextLooksLikeJSON(PaneSide side) const {
    return text(side).str().size() < kJsonSniffLimit && m_jsonSniffs[index(side)]->looksLikeJSON;
}

// --- JSON sniffs ------------------------------------------------------------------------------------

PaneSide ComparisonSession::sideOf(const JsonSniff& sniff) const {
    // A record is told by its address, so the reference must be one of the two in m_jsonSniffs;
    // another one would be taken for the right side.
    return m_jsonSniffs[0].get() == &sniff ? PaneSide::left : PaneSide::right;
}

// A sniff stays due from the moment the text changes until its answer is in, through both the
// typing pause and the background work.
bool ComparisonSession::isSniffingJSON() const {
    return m_jsonSniffs[0]->isDue || m_jsonSniffs[1]->isDue;
}

void ComparisonSession::showSideText(const PaneDocument& document, PaneSide side) {
    // Recorded before the text is set, because takesEdits goes by this kind and those who follow
    // the text may run as soon as it changes.
    m_textKinds[index(side)] = document.kind();
    // A load is no edit: the text reports a reset, and the editor is told what it now shows.
    text(side).setText(document.sharedText(), document.lines());
    if (m_editor) m_editor->showDocument(document.kind(), side);
}

// Starts the JSON question afresh for a replaced text. Unlike an edit, a load waits for no pause:
// a text that starts like JSON is sniffed right away, or as soon as a sniff still running for the
// old text has ended.
void ComparisonSession::setSideText(const PaneDocument& document, PaneSide side) {
    showSideText(document, side);
    JsonSniff& sniff = *m_jsonSniffs[index(side)];
    // Makes the answer of a sniff still running for the previous text outdated.
    ++sniff.version;
    // Observers hear of the new text through its pane, which is stored next.
    sniff.looksLikeJSON = false;
    sniff.delay.stop();
    sniff.isDue = JSONDocument::startsLikeJSON(text(side).str());
    startJSONSniff(sniff);
}

// Answers an edit in two steps. A text that cannot be JSON by its start is settled at once.
// Otherwise the timer starts over at each edit, so a burst of typing leads to one sniff after it;
// until then the previous answer stands.
void ComparisonSession::textMayNoLongerBeJSON(PaneSide side) {
    JsonSniff& sniff = *m_jsonSniffs[index(side)];
    ++sniff.version;
    // Only the white space before the first character is read here, whatever the text's length.
    if (!JSONDocument::startsLikeJSON(text(side).str())) {
        sniff.isDue = false;
        sniff.delay.stop();
        setLooksLikeJSON(sniff, false);
        return;
    }
    sniff.isDue = true;
    sniff.delay.start(kEditDelay);
}

void ComparisonSession::startJSONSniff(JsonSniff& sniff) {
    // One sniff a side at a time: the one running starts the next when it ends.
    if (!sniff.isDue || sniff.isRunning) return;
    sniff.isRunning = true;
    ++m_formatSniffCount;
    runJSONSniff(sniff, sniff.version, text(sideOf(sniff)).shared());
}

// Sniffs one version of a side's text in the background. `sniff` refers into the session, so it
// may be touched after the wait only once the session is known to be there.
QCoro::Task<> ComparisonSession::runJSONSniff(JsonSniff& sniff, std::uint64_t version, SharedText text) {
    QPointer<ComparisonSession> self(this);
    // The function and the text are held by the work itself, which therefore never reads the
    // session from another thread.
    auto work = [sniffer = m_jsonSniffer, text = std::move(text)] { return sniffer(text.str()); };
    auto task = runInBackground(TaskPriority::utility, std::move(work));
    const bool looksLikeJSON = co_await std::move(task);
    if (!self) co_return;
    sniff.isRunning = false;
    // The same version means the text has not changed since the start, so the answer still fits
    // it.
    if (sniff.version == version) {
        sniff.isDue = false;
        setLooksLikeJSON(sniff, looksLikeJSON);
    } else if (!sniff.delay.isActive()) {
        // The text changed meanwhile and no pause is being waited out.
        startJSONSniff(sniff);
    }
}

// An unchanged answer has no effect. Otherwise the languages are updated before the signal, so an
// observer that asks for the language name gets the new one.
void ComparisonSession::setLooksLikeJSON(JsonSniff& sniff, bool looksLikeJSON) {
    if (sniff.looksLikeJSON == looksLikeJSON) return;
    sniff.looksLikeJSON = looksLikeJSON;
    // A text without a file is highlighted as JSON by this answer.
    updateSyntaxLanguages();
    emit looksLikeJSONChanged();
}

// Decides in a fixed order: the user's choice, which holds for both sides, then the file's name,
// then the JSON answer for text without a file. Null means plain text. The highlighting switch
// plays no part, because ignoring comments needs the language even with colours off.
const SyntaxLanguage* ComparisonSession::language(PaneSide side) const {
    const Pane& pane = m_panes[index(side)];
    if (!pane.isLoaded() || pane.binaryByteCount) return nullptr;
    switch (m_syntaxLanguageOverride.kind()) {
        case SyntaxLanguageChoice::Kind::language: return m_syntaxLanguageOverride.chosenLanguage();
        case SyntaxLanguageChoice::Kind::plainText: return nullptr;
        case SyntaxLanguageChoice::Kind::automatic: break;
    }
    // A revision has no file of its own on disk; the name of its working file gives the language.
    const std::optional<Path>& file = pane.url ? pane.url : pane.revisionOf;
    if (file) return SyntaxLanguage::detect(fileName(*file));
    return untitledTextLooksLikeJSON(side) ? &SyntaxLanguage::json() : nullptr;
}

std::string ComparisonSession::syntaxLanguageName() const {
    if (!m_isSyntaxHighlightingEnabled) return "Plain Text";
    const Pane& focused = m_panes[index(m_focusedSide)];
    // A focused side without text lends its place to the other one. If that has no text either,
    // language returns null and the name is "Plain Text".
    PaneSide side = focused.isLoaded() && !focused.binaryByteCount ? m_focusedSide : PaneSides::opposite(m_focusedSide);
    const SyntaxLanguage* found = language(side);
    return found ? found->name : "Plain Text";
}

void ComparisonSession::updateSyntaxLanguages() {
    for (PaneSide side : PaneSides::allCases) {
        const SyntaxLanguage* wanted = m_isSyntaxHighlightingEnabled ? language(side) : nullptr;
        const SyntaxLanguage*& current = m_shownLanguages[index(side)];
        // Matched by id, so another pointer to the same language does not make the editor
        // highlight the text again.
        bool same = (!wanted && !current) || (wanted && current && wanted->id == current->id);
        if (same) continue;
        current = wanted;
        if (m_editor) m_editor->setSyntaxLanguage(wanted, side);
    }
}

// --- Window -----------------------------------------------------------------------------------------

void ComparisonSession::attach(QWidget* window) {
    // Attaching the same window again must not replace the guard. For a new window the old guard
    // goes first, so one window at a time asks this session.
    if (ComparisonSession::window() == window) return;
    delete m_closeGuard.data();
    // Windows open separately here: the platform has no window tabs, so "PreferTabs" is not read.
    QPointer<ComparisonSession> self(this);
    // The guard belongs to the window and may outlive the session. With the session gone, it lets
    // the window close and offers no undo stack.
    m_closeGuard = new WindowCloseGuard(
        window, [self] { return self ? self->windowShouldClose() : true; },
        [self]() -> QUndoStack* { return self ? &self->m_undoStack : nullptr; });
    refreshWindowState();
}

QWidget* ComparisonSession::window() const {
    // The guard lives as long as the window it guards.
    return m_closeGuard ? m_closeGuard->window() : nullptr;
}

void ComparisonSession::refreshWindowState() {
    if (!window()) return;
    const std::optional<Path>& focused = m_panes[index(m_focusedSide)].url;
    // The focused side's file comes first, then the left one, then the right. With the focus on
    // untitled text at the left and b.txt at the right, the window stands for b.txt.
    const std::optional<Path>& represented = focused ? focused : left().url ? left().url : right().url;
    WindowState::show(window(), left().isDirty || right().isDirty, represented);
}

// Must answer at once, while asking the user takes time. It therefore refuses the close and asks
// afterwards; confirmClose then sets m_allowsWindowClose and closes the window again, which passes
// at the first test.
bool ComparisonSession::windowShouldClose() {
    if (m_allowsWindowClose) return true;
    if (!left().isDirty && !right().isDirty) return true;
    // A save under way may leave nothing to ask about (Save and then Close at once).
    if (isSavingAnyPane()) {
        // closeAfterSaving takes this up when the save ends.
        m_closesAfterSaving = true;
        return false;
    }
    QPointer<ComparisonSession> self(this);
    // Waits for the event loop, so the question does not open while the close event is still being
    // handled.
    QTimer::singleShot(0, this, [self] {
        if (self) self->confirmClose();
    });
    return false;
}

// Finishes a close that was put off by a save. With both sides being saved, the first success
// returns at isSavingAnyPane and the second one closes. m_allowsWindowClose is not set here, so
// edits typed during the save are still asked about.
void ComparisonSession::closeAfterSaving(bool saved) {
    if (!m_closesAfterSaving) return;
    // A save that failed or was cancelled keeps the window open with its edits; its alert said why.
    if (!saved) {
        m_closesAfterSaving = false;
        return;
    }
    if (isSavingAnyPane()) return;
    m_closesAfterSaving = false;
    QPointer<ComparisonSession> self(this);
    // After the save has updated its side.
    QTimer::singleShot(0, this, [self] {
        if (self) WindowState::close(self->window());
    });
}

void ComparisonSession::closeWindow() {
    WindowState::close(window());
}

QCoro::Task<> ComparisonSession::confirmClose() {
    std::string names;
    for (const Pane& pane : m_panes) {
        if (!pane.isDirty) continue;
        if (!names.empty()) names += " and ";
        // Two edited sides read as “a.txt” and “b.txt” in the question; a clean side is left out.
        names += "“" + pane.displayName() + "”";
    }
    QPointer<ComparisonSession> self(this);
    std::vector<std::string> buttons = {"Save", "Cancel", "Don't Save"};
    // The answer is the button's index: 0 saves, 1 cancels and 2 closes without saving. Cancel
    // matches neither branch below and leaves everything as it was.
    int answer = co_await Alerts::shared().choose(window(), "Do you want to save the changes to " + names + "?",
                                                  "Your changes will be lost if you don't save them.",
                                                  std::move(buttons), std::nullopt);
    if (!self) co_return;
    if (answer == 0) {
        bool saved = co_await saveAll();
        // A save that failed or was cancelled keeps the window open.
        if (!self || !saved) co_return;
        m_allowsWindowClose = true;
        closeWindow();
    } else if (answer == 2) {
        m_allowsWindowClose = true;
        closeWindow();
    }
}

// Carries out the first kind of request that matches: text comparison, patch preview, Git file,
// then plain files. Options and the folder link are taken over before that, so they hold for
// whichever kind follows.
QCoro::Task<> ComparisonSession::handle(ComparisonRequest request) {
    QPointer<ComparisonSession> self(this);
    if (request.options) setOptions(*request.options);
    if (request.folderSession && request.folderPath) {
        m_relations.linkToFolder(*request.folderSession, *request.folderPath);
    }
    if (request.isTextComparison) {
        co_await startTextComparison();
        co_return;
    }
    if (request.patchPreview) {
        co_await showPatchPreview(*request.patchPreview);
        co_return;
    }
    if (request.gitFile) {
        const Path file = *request.gitFile;
        // Two revisions of one file: the newer request for the right side is filled first, then
        // the left, and the working file is not read.
        if (request.gitRightRevision) {
            co_await openRevision(file, request.gitRightRevisionPath, *request.gitRightRevision, PaneSide::right);
            if (!self) co_return;
            co_await openRevision(file, request.gitRevisionPath, request.gitRevision, PaneSide::left);
            co_return;
        }
        std::error_code ignored;
        // The variant with an error code does not throw, and a failed look counts as a missing
        // file. With no working file there is nothing to put on the right, so only the left
        // revision is opened.
        if (!std::filesystem::exists(file, ignored)) {
            co_await openRevision(file, request.gitRevisionPath, request.gitRevision, PaneSide::left);
            co_return;
        }
        // Keeping the edits on the right skips that load but not the revision on the left, which
        // is opened either way.
        if (co_await confirmDiscardingChanges(PaneSide::right, "Opening another file")) {
            if (!self) co_return;
            co_await load(file, PaneSide::right);
        }
        if (!self) co_return;
        co_await openRevision(file, request.gitRevisionPath, request.gitRevision, PaneSide::left);
        co_return;
    }
    // The right file is read after the left one; meanwhile its side says which file it waits for
    // (a side with edits is asked about first and stays as it is until then).
    if (request.left && request.right && !right().isDirty) setPaneLoading(PaneSide::right, true, *request.right);
    if (request.left) {
        // Each side is decided by itself: keeping the left edits still lets the right file load.
        if (co_await confirmDiscardingChanges(PaneSide::left, "Opening another file")) {
            if (!self) co_return;
            co_await load(*request.left, PaneSide::left);
        }
        if (!self) co_return;
    }
    if (request.right) {
        if (co_await confirmDiscardingChanges(PaneSide::right, "Opening another file")) {
            if (!self) co_return;
            co_await load(*request.right, PaneSide::right);
        }
    }
}

QCoro::Task<> ComparisonSession::startTextComparison() {
    QPointer<ComparisonSession> self(this);
    // Both sides are asked before either is emptied, so cancelling at the second question leaves
    // the first side untouched.
    for (PaneSide side : PaneSides::allCases) {
        bool allowed = co_await confirmDiscardingChanges(side, "Starting a text comparison");
        if (!self || !allowed) co_return;
    }
    setUntitledText(u"", PaneSide::left, LineEnding::lf);
    setUntitledText(u"", PaneSide::right, LineEnding::lf);
    focusEditor(PaneSide::left);
}

QCoro::Task<> ComparisonSession::startUntitledText(PaneSide side) {
    QPointer<ComparisonSession> self(this);
    bool allowed = co_await confirmDiscardingChanges(side, "Starting new text");
    if (!self || !allowed) co_return;
    setUntitledText(u"", side, LineEnding::lf);
    focusEditor(side);
}

// Opens one file on `startingAt`, or the first two files on left and right; further ones are
// ignored, and with two files `startingAt` plays no part.
QCoro::Task<> ComparisonSession::open(std::vector<Path> urls, PaneSide startingAt) {
    QPointer<ComparisonSession> self(this);
    if (urls.empty()) co_return;
    // Two images, two tables or a pair too large for text have windows of their own.
    if (urls.size() >= 2 && m_windowOpener && !WindowOpener::opensAsText(urls[0], urls[1])) {
        m_windowOpener->openFilesByKind(urls[0], urls[1]);
        co_return;
    }
    if (urls.size() == 1) {
        if (co_await confirmDiscardingChanges(startingAt, "Opening another file")) {
            if (!self) co_return;
            co_await load(urls[0], startingAt);
        }
        co_return;
    }
    // Here each side is asked and loaded in turn, so a refusal skips that side alone. The
    // single-file case has returned above, which makes both indices valid.
    for (PaneSide side : PaneSides::allCases) {
        bool allowed = co_await confirmDiscardingChanges(side, "Opening another file");
        if (!self) co_return;
        if (allowed) co_await load(urls[index(side)], side);
        if (!self) co_return;
    }
}

// Also the name that saveSession suggests. A side counts once its content is loaded, so a window
// with one loaded side carries that side's name.
std::string ComparisonSession::windowTitle() const {
    if (left().isLoaded() && right().isLoaded()) return left().displayName() + " ↔ " + right().displayName();
    if (left().isLoaded()) return left().displayName();
    if (right().isLoaded()) return right().displayName();
    return "Brindleaf";
}

// --- Loading ----------------------------------------------------------------------------------------

std::uint64_t ComparisonSession::beginReplacement(PaneSide side) {
    return m_files[index(side)]->beginReplacement();
}

bool ComparisonSession::isCurrentLoad(PaneSide side, std::uint64_t generation) const {
    return m_files[index(side)]->isCurrent(generation);
}

// Reads a file in the background and hands it to apply. Files whose text has to be extracted go to
// loadDocument, where an encoding has no meaning. Until apply runs, the side keeps its old content
// and is marked as loading.
QCoro::Task<> ComparisonSession::load(Path url, PaneSide side, std::optional<StringEncoding> encoding) {
    if (DocumentText::kind(url)) {
        co_await loadDocument(std::move(url), side);
        co_return;
    }
    beginReplacement(side);
    setPaneLoading(side, true, url);
    // A later load or replacement of this side asked for meanwhile makes this result stale.
    auto loadedTask = m_files[index(side)]->read(url, encoding, [this, side](const Error& error) {
        // A failed load leaves the previous content in place; only the loading mark goes.
        setPaneLoading(side, false);
        showFailure(error);
    });
    std::optional<LoadedFile> loaded = co_await std::move(loadedTask);
    // Empty after a failure, which has been shown already, or when a newer replacement took the
    // side. In the second case the loading mark belongs to the newer one and must stay.
    if (!loaded) co_return;
    apply(std::move(*loaded), side, encoding);
}

void ComparisonSession::showFailure(const std::exception& failure) {
    Alerts::shared().showError(failure, window());
}

// Loads a file as text extracted from it, such as a document DocumentText recognises. It follows
// the path of load and apply but records the document kind, which rules out pasting into the text
// and reopening it with another encoding.
QCoro::Task<> ComparisonSession::loadDocument(Path url, PaneSide side) {
    beginReplacement(side);
    setPaneLoading(side, true, url);
    auto read = [url] { return DocumentText::extract(url); };
    auto extractedTask = m_files[index(side)]->replaceInBackground(std::move(read), [this, side](const Error& error) {
        setPaneLoading(side, false);
        showFailure(error);
    });
    std::optional<DocumentText::Extracted> extracted = co_await std::move(extractedTask);
    if (!extracted) co_return;
    Pane pane;
    pane.url = url;
    try {
        pane.snapshot = FileSnapshot::capture(url);
    } catch (const Error&) {
        pane.snapshot.reset();  // a document that cannot be looked at again simply has no snapshot
    }
    pane.savedText = SharedText(std::move(extracted->text));
    pane.cursor = CursorPosition{};
    pane.documentKind = extracted->kind;
    // The document is read-only anyway, but the next load of this side reads the user's lock from
    // the record, so it is carried along.
    pane.isLockedByUser = m_panes[index(side)].isLockedByUser;
    // An extracted document is never edited, whatever the lock says.
    setSideText(PaneDocument::makeText(pane.savedText), side);
    setReadOnly(true, side);
    storePane(side, std::move(pane));
    finishReplacement(side, /*addsRecentItem=*/true);
}

// Puts a file that has been read on a side. The pane is built afresh, then read-only state, text
// and pane are set in that order, so observers told of the new pane find its text in place.
void ComparisonSession::apply(LoadedFile file, PaneSide side, std::optional<StringEncoding> chosenEncoding) {
    beginReplacement(side);
    // A reference to the record that storePane will overwrite: what is needed of it is copied out
    // first.
    const Pane& previous = m_panes[index(side)];
    const bool locked = previous.isLockedByUser;
    // A plain reload of the same file keeps an encoding the user once chose.
    std::optional<StringEncoding> effective = chosenEncoding;
    // After a.txt was reopened with a chosen encoding, loading a.txt again keeps the choice and
    // loading b.txt drops it. This only records the choice; the file was read with what the caller
    // passed, which is why revertToSaved passes it on.
    if (!effective && previous.url && *previous.url == file.url) effective = previous.chosenEncoding;

    Pane pane;
    pane.url = file.url;
    pane.snapshot = file.snapshot;
    pane.cursor = CursorPosition{};
    pane.isLockedByUser = locked;
    pane.chosenEncoding = effective;
    PaneDocument document = PaneDocument::makeBinary();
    if (TextFileContent* content = file.content.text()) {
        pane.encoding = content->encoding;
        pane.lineEnding = content->lineEnding;
        pane.hasMixedLineEndings = content->lineEndingStatistics.isMixed();
        // One copy of the text: the saved text and the editor's share what was loaded.
        pane.savedText = SharedText(std::move(content->text));
        document = PaneDocument::makeText(pane.savedText, std::move(file.lines));
    } else {
        pane.binaryByteCount = file.content.byteCount();
    }
    // A copy taken from an archive is never written back (Save As keeps the edits elsewhere).
    setReadOnly(locked || isArchiveCopy(file.url), side);
    setSideText(document, side);
    storePane(side, std::move(pane));
    finishReplacement(side, /*addsRecentItem=*/true);
}

// Text without a file counts as edited unless it is empty, so an empty side can later be replaced
// without a question. The saved text stays empty, which lets textDidChange call the side clean
// again once everything is deleted.
void ComparisonSession::setUntitledText(std::u16string text, PaneSide side, LineEnding lineEnding) {
    beginReplacement(side);
    Pane pane;
    pane.isUntitled = true;
    pane.lineEnding = lineEnding;
    pane.isDirty = !text.empty();
    pane.cursor = CursorPosition{};
    setReadOnly(false, side);
    setSideText(PaneDocument::makeText(std::move(text)), side);
    storePane(side, std::move(pane));
    finishReplacement(side, /*addsRecentItem=*/false);
}

void ComparisonSession::clear(PaneSide side) {
    beginReplacement(side);
    Pane pane;
    // The lock stays in the record for the next file, although the empty side itself is not made
    // read-only.
    pane.isLockedByUser = m_panes[index(side)].isLockedByUser;
    storePane(side, std::move(pane));
    setReadOnly(false, side);
    setSideText(PaneDocument::makeEmpty(), side);
    finishReplacement(side, /*addsRecentItem=*/false);
}

// Called at the end of a replacement. The editor may need time to lay out a long text; the side
// then counts as loading until editorDocumentDidBecomeReady, which uses the ticket kept here.
void ComparisonSession::followDocumentBuilding(PaneSide side) {
    m_documentTickets[index(side)] = m_files[index(side)]->ticket();
    if (!isDocumentReady(side)) setPaneLoading(side, true);
}

void ComparisonSession::editorDocumentDidBecomeReady(PaneSide side) {
    // If another load has begun since, the ticket is outdated and the loading mark belongs to that
    // load, so the report is ignored.
    if (!isCurrentLoad(side, m_documentTickets[index(side)]) || !m_panes[index(side)].isLoading) return;
    setPaneLoading(side, false);
}

void ComparisonSession::addRecentItem() {
    // A recent item is a pair of files; with untitled text, a revision or an empty side there is
    // nothing to list.
    if (!left().url || !right().url) return;
    RecentItems::add(RecentItem{.kind = RecentItem::Kind::files,
                                .paths = {left().url->string(), right().url->string()},
                                .date = std::chrono::system_clock::now()},
                     AppDefaults::shared());
}

// The common end of the replacements in this code. It must come after the text and pane are set,
// because the watch, the languages, the window state and the comparison read them.
void ComparisonSession::finishReplacement(PaneSide side, bool addsRecentItem) {
    followDocumentBuilding(side);
    watchFile(side);
    // A change between the read and the start of the watch reaches no watcher: look once now.
    if (const std::optional<Path>& url = m_panes[index(side)].url) (void)fileDidChangeOnDisk(*url, side);
    // The points name lines of the text that has just gone.
    assignProperty(this, m_syncPoints, std::vector<SyncPoint>{}, &ComparisonSession::syncPointsChanged);
    updateSyntaxLanguages();
    if (addsRecentItem && !m_holdsRecentItem) addRecentItem();
    // Undo never reaches across a load.
    m_undoStack.clear();
    assignProperty(this, m_currentDifference, std::optional<std::int64_t>{},
                   &ComparisonSession::currentDifferenceChanged);
    // Raised before scheduling, because the snapshot takes this number. A comparison still running
    // on the old text no longer matches it and is dropped.
    ++m_textGeneration;
    refreshWindowState();
    scheduleComparison();
}

QCoro::Task<> ComparisonSession::pasteText(PaneSide side) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    std::optional<std::u16string> text;
    // No text on the clipboard stays distinct from empty text: the first brings a message, the
    // second is pasted.
    if (data && data->hasText()) text = data->text().toStdU16String();
    co_await pasteText(std::move(text), side);
}

// Pastes in one of two ways. An editable text is replaced as an undoable edit and keeps its file.
// A side that is empty, binary, locked, a revision or an extracted document becomes untitled text
// instead.
QCoro::Task<> ComparisonSession::pasteText(std::optional<std::u16string> text, PaneSide side) {
    if (!text) {
        Alerts::shared().showMessage("The clipboard doesn't contain text.", "Copy some text, then try again.",
                                     window());
        co_return;
    }
    // Pasted text is held to the limit of a file.
    if (utf8Length(*text) > kPastedTextLimit) {
        Alerts::shared().showMessage("The text on the clipboard is too large to compare.",
                                     "Texts of up to 64 MB can be compared.", window());
        co_return;
    }
    TextFileContent content(std::move(*text), TextEncoding::utf8());
    const Pane& pane = m_panes[index(side)];
    // A side still loading takes no paste: the load would replace it.
    if (pane.isLoading) {
        beep();
        co_return;
    }
    const bool editable =
        pane.isLoaded() && !pane.binaryByteCount && !pane.revision && !pane.documentKind && !pane.isLockedByUser;
    // No question is asked here, since Undo brings the old text back; the other way clears the
    // undo stack and so has to ask.
    if (editable) {
        replaceText(side, content.text, "Paste Text");
        focusEditor(side);
        co_return;
    }
    QPointer<ComparisonSession> self(this);
    bool allowed = co_await confirmDiscardingChanges(side, "Pasting text");
    if (!self || !allowed) co_return;
    setUntitledText(std::move(content.text), side, content.lineEnding);
    focusEditor(side);
}

// Returns whether the drop was taken. Folders come before files: a mixed drop opens the folders
// and leaves the files. One folder goes to the side it was dropped on; of several, the first two
// are used.
bool ComparisonSession::handleDrop(const std::vector<Path>& urls, PaneSide side) {
    DroppedItems::Split split = DroppedItems::split(urls);
    if (!split.folders.empty()) {
        if (!m_windowOpener) return false;
        if (split.folders.size() == 1) {
            const Path& folder = split.folders[0];
            m_windowOpener->openFolders(side == PaneSide::left ? std::optional<Path>(folder) : std::nullopt,
                                        side == PaneSide::right ? std::optional<Path>(folder) : std::nullopt);
        } else {
            m_windowOpener->openFolders(split.folders[0], split.folders[1]);
        }
        if (isEmpty()) {
            // An empty comparison window gives way to the folder window.
            QPointer<ComparisonSession> self(this);
            QTimer::singleShot(0, this, [self] {
                // Looked at again because something may have been loaded between the drop and this
                // call.
                if (!self || !self->isEmpty()) return;
                self->m_allowsWindowClose = true;
                self->closeWindow();
            });
        }
        return true;
    }
    if (split.files.empty()) return false;
    // The task runs on by itself, so true means the drop was accepted, not that a file has been
    // loaded.
    open(split.files, side);
    return true;
}

void ComparisonSession::chooseFile(PaneSide side) {
    OpenPanelRequest request{
        .allowsMultipleSelection = true,
        .message = "Choose a file for the " + sideWord(side) + " side, or select two files to compare them.",
        .prompt = "Open"};
    const std::optional<Path>& own = m_panes[index(side)].url;
    const std::optional<Path>& other = m_panes[index(PaneSides::opposite(side))].url;
    // The panel starts in the folder of this side's file, or else of the other side's; with
    // neither, no folder is requested.
    if (own || other) request.folder = (own ? *own : *other).parent_path();
    QPointer<ComparisonSession> self(this);
    FilePanels::shared().chooseToOpen(window(), request).then([self, side](std::vector<Path> chosen) {
        if (self && !chosen.empty()) self->open(std::move(chosen), side);
    });
}

void ComparisonSession::revertFocusedPane() {
    revertToSaved(m_focusedSide);
}

bool ComparisonSession::canReopen(PaneSide side) const {
    const Pane& pane = m_panes[index(side)];
    // Reopening decodes the file's bytes again, which needs a plain file that is not still
    // loading. A binary side is allowed: this is the way to look at such a file as text.
    return pane.url && !pane.revision && !pane.documentKind && !pane.isLoading;
}

QCoro::Task<> ComparisonSession::reopen(PaneSide side, StringEncoding encoding) {
    if (!canReopen(side)) {
        beep();
        co_return;
    }
    QPointer<ComparisonSession> self(this);
    bool allowed = co_await confirmDiscardingChanges(side, "Reopening with another encoding");
    // The file is looked up again because the side may have changed while the question was open.
    if (!self || !allowed || !m_panes[index(side)].url) co_return;
    const Path url = *m_panes[index(side)].url;
    // Read now, because apply replaces the pane.
    const bool wasBinary = m_panes[index(side)].binaryByteCount.has_value();
    beginReplacement(side);
    // No loading mark is set on this path, so the failure has none to remove.
    auto loadedTask = m_files[index(side)]->read(url, encoding, [this](const Error& error) { showFailure(error); });
    std::optional<LoadedFile> loaded = co_await std::move(loadedTask);
    if (!loaded) co_return;
    apply(std::move(*loaded), side, encoding);
    // Bytes forced into an encoding are a view of the file, not its text: a save must not rewrite
    // the binary file, so the side starts locked until the user unlocks it on purpose.
    if (wasBinary && !m_panes[index(side)].binaryByteCount && !m_panes[index(side)].isLockedByUser) {
        Pane pane = m_panes[index(side)];
        pane.isLockedByUser = true;
        storePane(side, std::move(pane));
        setReadOnly(true, side);
    }
}

// Loads the file again. A clean side is not asked about, since nothing is lost; an edited one is
// reloaded only after the first button, Revert.
QCoro::Task<> ComparisonSession::revertToSaved(PaneSide side) {
    if (!m_panes[index(side)].url) co_return;
    const Path url = *m_panes[index(side)].url;
    QPointer<ComparisonSession> self(this);
    if (m_panes[index(side)].isDirty) {
        std::vector<std::string> buttons = {"Revert", "Cancel"};
        int answer = co_await Alerts::shared().choose(
            window(), "Revert “" + m_panes[index(side)].displayName() + "” to the version on disk?",
            "Your unsaved changes will be lost. You can't undo this action.", std::move(buttons), 0);
        if (!self || answer != 0) co_return;
    }
    co_await load(url, side, m_panes[index(side)].chosenEncoding);
}

// True at once for a clean side. `reason` begins a sentence, so it has to be a phrase like
// "Pasting text". Nothing of the session is read after the wait, which is why no weak pointer is
// needed here.
QCoro::Task<bool> ComparisonSession::confirmDiscardingChanges(PaneSide side, std::string reason) {
    if (!m_panes[index(side)].isDirty) co_return true;
    std::vector<std::string> buttons = {"Discard Changes", "Cancel"};
    int answer = co_await Alerts::shared().choose(
        window(), "Discard unsaved changes to “" + m_panes[index(side)].displayName() + "”?",
        reason + " on the " + sideWord(side) + " side will discard your edits.", std::move(buttons), 0);
    co_return answer == 0;
}

// --- Comparing --------------------------------------------------------------------------------------

void ComparisonSession::clearEditorComparison() {
    if (m_editor) m_editor->showComparison(std::nullopt, {}, {}, std::nullopt);
}

// Begins a new request, which outdates any earlier one even when nothing new can be compared.
// Without a delay the work starts at once; with one, it starts when the texts have been quiet that
// long. Results that belong to the old content are cleared according to what the sides hold now.
void ComparisonSession::scheduleComparison(std::optional<std::chrono::milliseconds> delay) {
    const LatestRequest::Ticket ticket = m_comparing.begin();
    assignProperty(this, m_isDiffCurrent, false, &ComparisonSession::isDiffCurrentChanged);
    bool binaryChanged = m_binaryComparison.has_value() || m_binaryComparisonFailure.has_value();
    m_binaryComparison.reset();
    m_binaryComparisonFailure.reset();
    if (binaryChanged) emit binaryComparisonChanged();

    // With a side missing, the old result is taken away everywhere: from the fields, the editor
    // and the structure view.
    if (!left().isLoaded() || !right().isLoaded()) {
        assignProperty(this, m_isComparing, false, &ComparisonSession::isComparingChanged);
        assignProperty(this, m_diff, std::optional<LineDiffResult>{}, &ComparisonSession::diffChanged);
        assignProperty(this, m_movedBlocks, std::vector<MovedBlock>{}, &ComparisonSession::movedBlocksChanged);
        clearEditorComparison();
        m_structure.refresh();
        return;
    }
    // One binary side is enough to leave the text comparison. m_isComparing is not touched here
    // because compareBinaryFiles sets it on each of its ways.
    if (left().binaryByteCount || right().binaryByteCount) {
        assignProperty(this, m_diff, std::optional<LineDiffResult>{}, &ComparisonSession::diffChanged);
        assignProperty(this, m_movedBlocks, std::vector<MovedBlock>{}, &ComparisonSession::movedBlocksChanged);
        clearEditorComparison();
        compareBinaryFiles(ticket);
        return;
    }
    // A delayed comparison (typing) reads the texts when its delay ends rather than copying them on
    // every keystroke. The outcome is the same: each edit raises the generation and schedules anew,
    // so texts that changed since this call are never compared under this call's generation.
    ComparisonSnapshot snapshot{
        .left = delay ? SharedText() : text(PaneSide::left).shared(),
        .right = delay ? SharedText() : text(PaneSide::right).shared(),
        .settings = {.options = m_options,
                     .leftLanguage = m_options.ignoreComments ? language(PaneSide::left) : nullptr,
                     .rightLanguage = m_options.ignoreComments ? language(PaneSide::right) : nullptr,
                     .syncPoints = m_syncPoints,
                     .findsInlineChanges = true,
                     .detectsMovedLines = m_detectsMovedLines,
                     .workLimit = kComparisonWorkLimit},
        .generation = m_textGeneration,
    };
    assignProperty(this, m_isComparing, true, &ComparisonSession::isComparingChanged);
    if (!delay) {
        startComparison(std::move(snapshot), ticket);
        return;
    }
    // The delay is a single-shot timer; rescheduling makes a newer request, so a superseded timer
    // does nothing.
    auto pending = std::make_shared<ComparisonSnapshot>(std::move(snapshot));
    QTimer::singleShot(*delay, Qt::PreciseTimer, this, [this, pending, ticket] {
        // Either sign is enough to stop: a newer request, for instance after an option changed, or
        // a text that has changed since.
        if (!m_comparing.isCurrent(ticket) || pending->generation != m_textGeneration) return;
        pending->left = text(PaneSide::left).shared();
        pending->right = text(PaneSide::right).shared();
        startComparison(std::move(*pending), ticket);
    });
}

// Starts the work without waiting for it; its result arrives through applyComparison.
void ComparisonSession::startComparison(ComparisonSnapshot snapshot, LatestRequest::Ticket ticket) {
    runComparison(std::move(snapshot), std::move(ticket));
}

QCoro::Task<> ComparisonSession::runComparison(ComparisonSnapshot snapshot, LatestRequest::Ticket ticket) {
    // Copied out first, since the snapshot is moved into the background work on the next step.
    const std::int64_t generation = snapshot.generation;
    auto compare = [snapshot = std::move(snapshot)] {
        return TextComparison::compute(snapshot.left.str(), snapshot.right.str(), snapshot.settings);
    };
    auto outputTask = m_comparing.run<std::exception>(
        ticket, TaskPriority::userInitiated, std::move(compare), [this](const std::exception& error) {
            // A failed comparison ends the waiting state and leaves the result marked as not
            // current.
            assignProperty(this, m_isComparing, false, &ComparisonSession::isComparingChanged);
            showFailure(error);
        });
    RequestOutcome<TextComparison> output = co_await std::move(outputTask);
    // A result computed from texts older than the current ones is never shown.
    if (!output || m_textGeneration != generation) co_return;
    applyComparison(std::move(*output));
}

// Reached when at least one side is binary. It settles the cases that need no reading first, then
// compares the bytes in the background. The ticket comes from scheduleComparison, so a later
// change of either side makes this result drop out.
QCoro::Task<> ComparisonSession::compareBinaryFiles(LatestRequest::Ticket ticket) {
    // A side that is neither a file nor a revision is untitled text: there is nothing to compare.
    if ((!left().url && !left().revision) || (!right().url && !right().revision)) {
        assignProperty(this, m_isComparing, false, &ComparisonSession::isComparingChanged);
        m_structure.refresh();
        co_return;
    }
    // A binary file against a text is answered from what is already known, without reading either
    // side.
    if (!left().binaryByteCount || !right().binaryByteCount) {
        m_binaryComparison = BinaryComparison::binaryVersusText;
        emit binaryComparisonChanged();
        assignProperty(this, m_isComparing, false, &ComparisonSession::isComparingChanged);
        m_structure.refresh();
        co_return;
    }
    assignProperty(this, m_isComparing, true, &ComparisonSession::isComparingChanged);
    auto source = [](const Pane& pane) -> SideBytes::Source {
        // A file is given by its path and read by the background work; a revision is compared from
        // the bytes kept in its pane.
        if (pane.url) return *pane.url;
        return pane.revisionBytes ? pane.revisionBytes : std::make_shared<const std::string>();
    };
    auto compare = [first = source(left()), second = source(right())] { return SideBytes::equal(first, second); };
    // A comparison that could not be made is reported as such, not as a difference.
    auto equalTask = m_comparing.run(ticket, TaskPriority::userInitiated, std::move(compare),
                                     [this](const Error& error) { m_binaryComparisonFailure = error.description(); });
    RequestOutcome<bool> equal = co_await std::move(equalTask);
    // A newer request took over, and the state now belongs to it. A failure does go on: its
    // message is already set and has to be announced.
    if (equal.isDropped()) co_return;
    if (equal) m_binaryComparison = *equal ? BinaryComparison::identical : BinaryComparison::different;
    emit binaryComparisonChanged();
    assignProperty(this, m_isComparing, false, &ComparisonSession::isComparingChanged);
    m_structure.refresh();
}

// Publishes a finished comparison. The fields are set before the editor, the structure view and
// comparisonApplied hear of it, so whoever reacts finds one consistent result.
void ComparisonSession::applyComparison(TextComparison output) {
    // Counted before the differences are moved away.
    const std::size_t count = output.diff.differences().size();
    assignProperty(this, m_diff, std::optional<LineDiffResult>(std::move(output.diff)),
                   &ComparisonSession::diffChanged);
    assignProperty(this, m_movedBlocks, std::move(output.moved), &ComparisonSession::movedBlocksChanged);
    assignProperty(this, m_textsAreIdentical, output.textsAreIdentical, &ComparisonSession::textsAreIdenticalChanged);
    assignProperty(this, m_isComparing, false, &ComparisonSession::isComparingChanged);
    // Set after the result itself, so an observer of this flag already reads the new differences.
    assignProperty(this, m_isDiffCurrent, true, &ComparisonSession::isDiffCurrentChanged);
    // Matches are tied to aligned rows, and a new comparison may have moved those.
    if (m_search.isSearchVisible() && !m_search.searchQuery().empty()) m_search.scheduleSearch();
    if (left().isUntitled || right().isUntitled) updateSyntaxLanguages();
    // Keeps the chosen difference within the new result. With index 4 chosen and 3 differences
    // left, index 2 becomes current; with none left, the choice is dropped.
    if (m_currentDifference) {
        if (count == 0) {
            setCurrentDifference(std::nullopt);
        } else if (static_cast<std::size_t>(*m_currentDifference) >= count) {
            setCurrentDifference(static_cast<std::int64_t>(count) - 1);
        }
    }
    if (m_editor) {
        // The layout and inline changes are handed over, as the session keeps no copy of them; the
        // moved blocks stay in their field and are passed from there.
        m_editor->showComparison(std::move(output.layout), std::move(output.inlineChanges), m_movedBlocks,
                                 m_currentDifference);
    }
    m_structure.refresh();
    emit comparisonApplied();
}

// Follows an edit, whether typed, pasted or undone. The old result stays visible but is marked as
// outdated, and the comparison, the JSON sniff and a visible search are each put off until typing
// pauses.
void ComparisonSession::textDidChange(PaneSide side, const PaneText::Change& change) {
    if (!m_syncPoints.empty()) {
        // Turns the change into lines added and removed, so hand-set alignment points below the
        // edit move with their lines. Points that the edit leaves without a place are dropped.
        const LineEdit edit = brindleaf::lineEdit(text(side), change);
        std::vector<SyncPoint> moved;
        for (const SyncPoint& point : m_syncPoints) {
            if (std::optional<SyncPoint> adjusted = point.adjusted(edit, side)) moved.push_back(*adjusted);
        }
        setSyncPoints(std::move(moved));
    }
    // Raised before scheduleComparison, so comparisons of the earlier text can no longer be shown.
    ++m_textGeneration;
    textMayNoLongerBeJSON(side);
    // Compared with the saved text instead of simply being set, so undoing back to what was saved
    // makes the side clean again.
    updatePane(side, [&](Pane& pane) {
        // Sizes first, then one block compare: this runs on every keystroke over texts of any length.
        pane.isDirty = !(pane.savedText == text(side).str());
    });
    assignProperty(this, m_lastSaveMessage, std::optional<std::string>{}, &ComparisonSession::lastSaveMessageChanged);
    refreshWindowState();
    assignProperty(this, m_isDiffCurrent, false, &ComparisonSession::isDiffCurrentChanged);
    scheduleComparison(kEditDelay);
    if (m_search.isSearchVisible() && !m_search.searchQuery().empty()) m_search.scheduleSearch(kSearchEditDelay);
}

// Turns dropped addresses into paths and skips those that are not local files. If none is left,
// the other handleDrop gets an empty list and reports the drop as not taken.
bool ComparisonSession::handleDrop(const QList<QUrl>& files, PaneSide side) {
    std::vector<Path> paths;
    for (const QUrl& url : files) {
        // The encoded form keeps a name's bytes even where they are not UTF-8.
        if (!url.isLocalFile()) continue;
        if (std::optional<Path> path = FileUrl::toPath(url.toEncoded().toStdString()))
            paths.push_back(std::move(*path));
    }
    return handleDrop(paths, side);
}

void ComparisonSession::focusEditor(PaneSide side) {
    // The editor reports the focus it took; without one the session takes it at once.
    if (m_editor) {
        m_editor->focus(side);
    } else {
        editorDidFocus(side);
    }
}

bool ComparisonSession::isDocumentReady(PaneSide side) const {
    // Without an editor there is no layout to wait for.
    return !m_editor || m_editor->isDocumentReady(side);
}

void ComparisonSession::editorDidFocus(PaneSide side) {
    assignProperty(this, m_focusedSide, side, &ComparisonSession::focusedSideChanged);
    refreshWindowState();
}

void ComparisonSession::editorDidMoveCursor(std::int64_t line, std::int64_t column, PaneSide side, bool byUser) {
    // The editor counts lines and columns from zero, the status text from one: 0 and 0 are shown
    // as "Ln 1, Col 1".
    updatePane(side, [&](Pane& pane) { pane.cursor = CursorPosition{.line = line + 1, .column = column + 1}; });
    // Only the user's caret picks a difference; moves made by program (the session's own edits
    // among them) never do.
    if (!byUser || m_isEditingText) return;
    std::optional<std::int64_t> found = differenceIndex(line, side);
    // Moving the caret to a line outside the differences keeps the current one.
    if (found && found != m_currentDifference) setCurrentDifference(found);
}

std::optional<std::int64_t> ComparisonSession::differenceIndex(std::int64_t line, PaneSide side) const {
    // The differences shown are those of the texts as they are only until the next edit.
    if (!m_diff || !m_isDiffCurrent) return std::nullopt;
    const std::vector<DiffBlock>& blocks = m_diff->differences();
    auto found = std::partition_point(blocks.begin(), blocks.end(),
                                      [&](const DiffBlock& block) { return block.lines(side).upperBound <= line; });
    if (found == blocks.end() || !found->lines(side).contains(line)) return std::nullopt;
    return static_cast<std::int64_t>(found - blocks.begin());
}

// Checked by both forms of replaceText before they touch the text. Without an editor, the document
// is always ready and the kind and lock decide.
bool ComparisonSession::takesEdits(PaneSide side, bool overridingLock) const {
    // As the editor: an empty or binary side, and one whose layout is still being built, take no
    // edits, the session's included; a read-only one only those that override its lock.
    if (m_textKinds[index(side)] != PaneDocument::Kind::text || !isDocumentReady(side)) return false;
    return overridingLock || !m_readOnly[index(side)];
}

// Replaces the whole text as a named step on the undo stack. False means that the side took no
// edit or that nothing changed.
bool ComparisonSession::replaceText(PaneSide side, std::u16string_view replacement, const std::string& actionName,
                                    bool overridingLock) {
    if (!takesEdits(side, overridingLock)) return false;
    // Caret moves caused by the edit arrive while this is set, and editorDidMoveCursor then leaves
    // the current difference alone.
    m_isEditingText = true;
    const bool changed =
        PaneEditStep::replaceAll(m_undoStack, text(side), replacement, QString::fromStdString(actionName));
    m_isEditingText = false;
    return changed;
}

// The same for changes to parts of the text, under the same conditions and with the same meaning
// of the result.
bool ComparisonSession::replaceText(PaneSide side, std::vector<PaneEditStep::Replacement> replacements,
                                    const std::string& actionName, bool overridingLock) {
    if (!takesEdits(side, overridingLock)) return false;
    m_isEditingText = true;
    const bool changed =
        PaneEditStep::apply(m_undoStack, text(side), std::move(replacements), QString::fromStdString(actionName));
    m_isEditingText = false;
    return changed;
}

void ComparisonSession::setReadOnly(bool readOnly, PaneSide side) {
    // The session keeps its own copy so that takesEdits can answer without an editor.
    m_readOnly[index(side)] = readOnly;
    if (m_editor) m_editor->setReadOnly(readOnly, side);
}

// --- Status texts and exports -------------------------------------------------------------------------

bool ComparisonSession::differsOnlyInFormat() const {
    return left().encoding.encoding != right().encoding.encoding || left().encoding.hasBOM != right().encoding.hasBOM ||
           left().lineEnding != right().lineEnding;
}

std::string ComparisonSession::formatDifferences() const {
    std::vector<std::string> parts;
    if (left().encoding.encoding != right().encoding.encoding || left().encoding.hasBOM != right().encoding.hasBOM) {
        parts.push_back("encoding");
    }
    if (left().lineEnding != right().lineEnding) parts.push_back("line endings");
    std::string joined;
    // Both parts together read "encoding and line endings".
    for (const std::string& part : parts) joined += (joined.empty() ? "" : " and ") + part;
    return joined;
}

// Picks the first line that applies, so the order matters: loading, missing sides, a failed or
// finished byte comparison, then the text result. During a new comparison after an edit, the count
// of the last result stays until it is replaced.
std::string ComparisonSession::summaryText() const {
    if (left().isLoading || right().isLoading) return "Loading…";
    if (!left().isLoaded() && !right().isLoaded()) return "Open, drop, or paste two files or texts to compare";
    if (!left().isLoaded()) return "Add a file or text on the left to compare";
    if (!right().isLoaded()) return "Add a file or text on the right to compare";
    if (m_binaryComparisonFailure) return *m_binaryComparisonFailure;
    if (m_binaryComparison) {
        switch (*m_binaryComparison) {
            case BinaryComparison::different: return "Binary files differ";
            case BinaryComparison::binaryVersusText: return "A binary file can't be compared with a text file";
            case BinaryComparison::identical: return "Binary files are identical";
        }
    }
    if (!m_diff) return "Comparing…";
    const std::size_t count = m_diff->differences().size();
    // No differences can mean three things. Texts that are not identical were made equal by the
    // options, or differ in the final newline if everything was compared. Identical texts may
    // still sit in files of different format. Otherwise the files are identical.
    if (count == 0) {
        if (!m_textsAreIdentical) {
            return m_options.comparesEverything() ? "No line differences (files differ only in final newline)"
                                                  : "No differences with current options";
        }
        if (differsOnlyInFormat()) return "Text is identical; files differ in " + formatDifferences();
        return "Files are identical";
    }
    return count == 1 ? "1 difference" : std::to_string(count) + " differences";
}

// Lists what sets this result apart from a plain, full comparison, for the status line and the
// report. With nothing to list it returns none instead of an empty text.
std::optional<std::string> ComparisonSession::optionsSummary() const {
    std::vector<std::string> parts;
    switch (m_options.whitespace) {
        case WhitespaceComparison::exact: break;
        case WhitespaceComparison::ignoreChanges: parts.push_back("Ignore Whitespace Changes"); break;
        case WhitespaceComparison::ignoreAll: parts.push_back("Ignore All Whitespace"); break;
        case WhitespaceComparison::ignoreLeading: parts.push_back("Ignore Indentation"); break;
        case WhitespaceComparison::ignoreTrailing: parts.push_back("Ignore Trailing Whitespace"); break;
    }
    if (m_options.ignoreCase) parts.push_back("Ignore Case");
    if (m_options.ignoreBlankLines) parts.push_back("Ignore Blank Lines");
    if (m_options.ignoreComments) {
        // Comments are found by language, so without one on both sides the option cannot do its
        // work in full, and the entry says what is needed.
        bool known = bothTextsLoaded() && language(PaneSide::left) && language(PaneSide::right);
        parts.push_back(known ? "Ignore Comments" : "Ignore Comments (choose a language to find comments)");
    }
    if (!m_options.ignoredPatterns.empty()) {
        parts.push_back("Ignoring text matching " +
                        plural(static_cast<std::int64_t>(m_options.ignoredPatterns.size()), "rule", "rules"));
    }
    if (!m_syncPoints.empty()) {
        parts.push_back(plural(static_cast<std::int64_t>(m_syncPoints.size()), "line", "lines") + " aligned by hand");
    }
    if (m_diff && m_diff->isApproximate()) parts.push_back("Simplified diff (very large change)");
    if (m_showsOnlyDifferences) parts.push_back("Only differences");
    if (m_wrapsLines && (m_editor && m_editor->isWrappingLimited())) {
        parts.push_back("Wrapping is off for files over " + QLocale().toString(30000).toStdString() + " lines");
    }
    if (parts.empty()) return std::nullopt;
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : " · ") + part;
    return joined;
}

std::optional<std::string> ComparisonSession::differencePositionText() const {
    // The structure view steps through its own differences, so its position and count are used and
    // not those of the text. Both kinds count from zero: index 0 of 3 is shown as "1 of 3".
    if (m_structure.viewMode() == ViewMode::structure) {
        if (!m_structure.steps().current) return std::nullopt;
        return std::to_string(*m_structure.steps().current + 1) + " of " +
               std::to_string(m_structure.steps().differences.size());
    }
    if (!m_diff || m_diff->differences().empty() || !m_currentDifference) return std::nullopt;
    return std::to_string(*m_currentDifference + 1) + " of " + std::to_string(m_diff->differences().size());
}

std::optional<std::string> ComparisonSession::cursorText() const {
    const Pane& pane = m_panes[index(m_focusedSide)];
    if (!pane.cursor || !pane.isLoaded() || pane.binaryByteCount) return std::nullopt;
    return std::string(PaneSides::title(m_focusedSide)) + ": Ln " + std::to_string(pane.cursor->line) + ", Col " +
           std::to_string(pane.cursor->column);
}

// Writes the patch that turns the left text into the right one. The texts are handed to the work
// before it starts, so later edits do not reach it. It reports through exceptions, which
// patchOrAlert turns into messages.
QCoro::Task<std::string> ComparisonSession::patchText() {
    // A revision side is labelled with its working file's name, which the patch applies to.
    auto label = [](const Pane& pane) {
        return pane.revisionOf && pane.revision ? fileName(*pane.revisionOf) : pane.displayName();
    };
    auto ending = [](LineEnding lineEnding) { return unicode::toUtf8(sequence(lineEnding)); };
    UnifiedDiff::Side from{
        .text = text(PaneSide::left).str(), .label = "a/" + label(left()), .lineEnding = ending(left().lineEnding)};
    UnifiedDiff::Side to{
        .text = text(PaneSide::right).str(), .label = "b/" + label(right()), .lineEnding = ending(right().lineEnding)};
    // One patch at a time; a newer request or the session's end stops the one being written.
    auto write = [from = std::move(from), to = std::move(to)] { return UnifiedDiff::patch(from, to, 3); };
    auto task = m_patching.run(TaskPriority::userInitiated, std::move(write), {});
    RequestOutcome<std::string> patch = co_await std::move(task);
    // Its callers tell a stopped patch from a failed one as they did before it went through a request.
    if (patch.isDropped()) throw CancellationError();
    if (patch.failure()) std::rethrow_exception(patch.failure());
    co_return std::move(*patch);
}

std::optional<std::string> ComparisonSession::reportHTML() const {
    // The differences name lines, so they may be printed only with the texts they were computed
    // from. Between an edit and the next result there is no report.
    if (!bothTextsLoaded() || !m_diff || !m_isDiffCurrent) return std::nullopt;
    // A file is titled with its full path, other content with its display name.
    auto title = [](const Pane& pane) { return pane.url ? pane.url->string() : pane.displayName(); };
    return HTMLReport::fileComparison(title(left()), title(right()), text(PaneSide::left).str(),
                                      text(PaneSide::right).str(), *m_diff, optionsSummary(), 3,
                                      std::chrono::system_clock::now());
}

// Gives the patch, or none when there is nothing left for the caller to do: a failure and
// identical texts have already been announced here, and a stopped patch needs no message because a
// newer request or the session's end replaced it.
QCoro::Task<std::optional<std::string>> ComparisonSession::patchOrAlert() {
    QPointer<ComparisonSession> self(this);
    std::string patch;
    try {
        patch = co_await patchText();
    } catch (const CancellationError&) {
        co_return std::nullopt;
    } catch (const Error& error) {
        if (self) Alerts::shared().showError(error, window());
        co_return std::nullopt;
    }
    if (!self) co_return std::nullopt;
    if (patch.empty()) {
        Alerts::shared().showMessage("There is no patch to make.", "The two texts are identical.", window());
        co_return std::nullopt;
    }
    co_return patch;
}

QCoro::Task<> ComparisonSession::exportPatch() {
    QPointer<ComparisonSession> self(this);
    std::optional<std::string> patch = co_await patchOrAlert();
    if (!self || !patch) co_return;
    // The name follows the left side: "notes.txt" gives "notes.diff", and so does a revision shown
    // as "notes.txt @ 1a2b3c4d".
    m_textExporter(*patch, stem(left().displayName()) + ".diff", "diff", window());
}

QCoro::Task<> ComparisonSession::copyPatch() {
    QPointer<ComparisonSession> self(this);
    std::optional<std::string> patch = co_await patchOrAlert();
    if (!self || !patch) co_return;
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(QString::fromStdString(*patch));
    Accessibility::announce("Patch copied", window());
}

void ComparisonSession::exportReport() {
    std::optional<std::string> html = reportHTML();
    // Also the case while a comparison is still running after an edit; the beep tells the user
    // that nothing was exported.
    if (!html) {
        beep();
        return;
    }
    m_textExporter(*html, stem(left().displayName()) + " comparison.html", "html", window());
}

// A saved session records two paths, so untitled text and revisions cannot be part of one.
bool ComparisonSession::canSaveSession() const {
    return left().url && right().url && !left().revision && !right().revision;
}

void ComparisonSession::saveSession() {
    if (!left().url || !right().url || !canSaveSession()) {
        beep();
        return;
    }
    // Stores where the files are and how they are compared, not their texts: unsaved edits do not
    // become part of the session.
    m_sessionSaver(SavedSession{.id = Uuid::random(),
                                .name = windowTitle(),
                                .kind = SavedSession::Kind::files,
                                .left = left().url->string(),
                                .right = right().url->string(),
                                .diffOptions = m_options},
                   window());
}

}  // namespace brindleaf
