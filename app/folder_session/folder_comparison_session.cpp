/*
 * Keeps the filters and options of a folder comparison window, along with its title, status text
 * and saved filter sets. A setter typically assigns one field through assignSetting(), writes it
 * to the shared defaults, and then refreshes what depends on it. Filters take the short path:
 * updateRows() runs filteredRows() over the last result and compares nothing. Options that decide
 * what counts as different go through compareAfterOptionChange(), which applyFilter() holds back
 * with a flag so that a whole set costs one comparison. Results arrive through setResult(), and
 * the shown rows follow only at the next updateRows().
 */
#include "app/folder_session/folder_comparison_session.h"

#include <cmath>

#include "app/base/assign_property.h"
#include "app/base/saved_files.h"
#include "app/base/system_beep.h"
#include "app/base/trash.h"
#include "app/folder_session/archive_expansions.h"
#include "app/folder_session/folder_filter_presets.h"
#include "app/shell/alerts.h"
#include "app/shell/app_defaults.h"
#include "app/shell/saved_sessions.h"
#include "core/base/blanks.h"

namespace brindleaf {

namespace {

// The alert behind the three confirmations: the first button goes on, "Cancel" (Escape) does not.
QCoro::Task<bool> confirmWithAlert(QPointer<FolderComparisonSession> session, std::string message,
                                   std::string information, std::string button) {
    // Read before the wait, because the session may be destroyed while the alert is open; nothing
    // after co_await touches it.
    QWidget* window = session ? session->window() : nullptr;
    std::vector<std::string> buttons{std::move(button), "Cancel"};
    const int chosen =
        co_await Alerts::shared().choose(window, std::move(message), std::move(information), std::move(buttons), 0);
    // Index 0 is the confirming button, so every other answer, 1 for "Cancel" included, counts as
    // a refusal.
    co_return chosen == 0;
}

FolderComparisonSession::Confirmation alertConfirmation(FolderComparisonSession* session, std::string button) {
    // The guarded pointer lets a confirmation outlive its session; it then asks without a parent
    // window. The button title is copied on each call, since the same confirmation can be asked
    // again.
    return [session = QPointer(session), button = std::move(button)](std::string message, std::string information) {
        return confirmWithAlert(session, std::move(message), std::move(information), button);
    };
}

void storeRecord(std::string_view key, const nlohmann::json& json) {
    AppDefaults::shared().setValue(key, json);
}

// The last component of a root as the user chose it; a root given with a trailing slash too.
std::string rootName(const std::filesystem::path& root) {
    // For "/a/old/" filename() is empty, so the parent path "/a/old" supplies "old". For "/" both
    // are empty and the whole path "/" is returned instead.
    std::filesystem::path name = root.filename();
    if (name.empty()) name = root.parent_path().filename();
    return name.empty() ? root.string() : name.string();
}

}  // namespace

FolderComparisonSession::FolderComparisonSession(QObject* parent)
    : QObject(parent),
      m_expansions(std::make_shared<ArchiveExpansions>()),
      m_syncTrash(Trash::moveToTrash),
      m_sync(std::make_unique<FolderSync>(*this, alertConfirmation(this, "Sync"))) {
    // m_sync was already built from *this in the initializer list, before this body runs, so the
    // FolderSync constructor must not count on the settings or confirmations filled in here.
    AppDefaults& defaults = AppDefaults::shared();
    m_filterPresets = FolderFilterPresets::load(defaults);
    m_settings = FolderSettings::fromSettings(defaults);
    m_confirmMoveToTrash = alertConfirmation(this, "Move to Trash");
    m_confirmMoveToFolder = alertConfirmation(this, "Move");
    m_sessionSaver = [this](const SavedSession& session, QWidget* window) {
        // The callback may come after the session is gone, so it holds a guarded pointer and then
        // does nothing; the plain `this` is used only while the saver itself is being called.
        QPointer<FolderComparisonSession> self(this);
        (void)SavedSessions::promptAndSave(session, window, [self] {
            if (self) self->beep();
        });
    };
    // Carries a method read from the older key over to the new one.
    defaults.setString(FolderSettings::kCompareMethodKey, FolderCompareMethods::rawValue(m_settings.compareMethod));
    // Another window's (or process's) save or delete shows here too.
    connect(&defaults, &AppDefaults::changed, this, [this](const QString& key) {
        // The key is compared with its explicit length, and changes to other keys are ignored, so
        // the session's own option writes don't reload the presets.
        if (key == QLatin1String(FolderSettings::kFilterPresetsKey.data(), FolderSettings::kFilterPresetsKey.size())) {
            reloadFilterPresets();
        }
    });
    // A file that Brindleaf saved in one of the compared folders (from a comparison opened from a
    // row, say) is compared again, so the rows, dates and counts never speak of the old file.
    connect(&SavedFiles::shared(), &SavedFiles::saved, this, [this](const Path& file) {
        if (holdsFile(file)) compare();
    });
    // Registered last, when the settings, confirmations and connections are in place, since the
    // registries can reach the session from here on.
    FolderSessionRegistry::shared().registerSession(this);
    QuitParticipants::shared().registerParticipant(this);
}

bool FolderComparisonSession::holdsFile(const Path& file) const {
    // A sync's own end compares again; a comparison without both roots has nothing to show.
    if (!m_leftURL || !m_rightURL || m_sync->isRunning()) return false;
    // A textual prefix test on normalized paths. The added slash keeps siblings apart: for the
    // folder "/a/b" the prefix is "/a/b/", which "/a/b/x" starts with but "/a/bc/x" does not.
    const auto inside = [](const Path& item, const Path& folder) {
        const std::string path = item.lexically_normal().string();
        std::string root = folder.lexically_normal().string();
        if (!root.ends_with('/')) root += '/';
        return path.starts_with(root);
    };
    std::error_code ignored;
    // Resolves links even if the last components don't exist. On failure the result is an empty
    // path and no exception is thrown, which is why both resolved paths are checked for emptiness
    // below.
    const Path real = std::filesystem::weakly_canonical(file, ignored);
    for (PaneSide side : {PaneSide::left, PaneSide::right}) {
        // An archive's copy is read-only: nothing is saved into it.
        if (isArchiveSide(side)) continue;
        const Path& root = *url(side);
        // The paths as given are tried first; the root's links are resolved only when that fails,
        // for example when the root is a link and the file was saved under its real location.
        if (inside(file, root)) return true;
        const Path realRoot = std::filesystem::weakly_canonical(root, ignored);
        // An empty root must not reach inside(): it would become "/", and every absolute path
        // starts with that.
        if (!real.empty() && !realRoot.empty() && inside(real, realRoot)) return true;
    }
    return false;
}

FolderComparisonSession::~FolderComparisonSession() = default;

void FolderComparisonSession::attach(QWidget* window) {
    m_windowGuard = new WindowCloseGuard(window, [] { return true; });
}

QWidget* FolderComparisonSession::window() const {
    // The guard belongs to the window, so the pointer clears itself when the window is destroyed,
    // and this returns null then as well as before attach().
    return m_windowGuard ? m_windowGuard->window() : nullptr;
}

void FolderComparisonSession::beep() const {
    if (m_beeper) {
        m_beeper();
    } else {
        systemBeep();
    }
}

void FolderComparisonSession::setResult(std::optional<FolderComparisonResult> result) {
    // Records the text this result was compared with, not what the field says now. If a run began
    // with "a" and the user has since typed "b", "a" is kept and hasUnappliedExclusions() reports
    // the difference. Without a recorded run the current text is taken.
    m_resultExcludedText = m_comparingExcludedText.value_or(m_settings.excludedPatternsText);
    m_movedTo.clear();
    m_movedFrom.clear();
    if (result) {
        for (const MovedFile& moved : result->movedFiles) {
            // emplace() leaves an existing key alone, so a later pair with the same left path
            // doesn't replace the earlier one; the two maps decide this separately.
            m_movedTo.emplace(moved.leftPath, moved.rightPath);
            m_movedFrom.emplace(moved.rightPath, moved.leftPath);
        }
    }
    // Done last: the move empties `result`, which the loop above reads, and listeners to
    // resultChanged should find the maps already matching it.
    assignProperty(this, m_result, std::move(result), &FolderComparisonSession::resultChanged);
}

template <class T, class U>
bool FolderComparisonSession::assignSetting(T FolderSettings::*field, U&& value) {
    // One signal serves every field, so listeners can't tell which one changed. The returned bool
    // lets callers skip storing and comparing when the value was equal.
    return assignProperty(this, m_settings.*field, std::forward<U>(value), &FolderComparisonSession::settingsChanged);
}

// --- Filters ---

void FolderComparisonSession::setShowFilter(FolderShowFilter filter) {
    if (!assignSetting(&FolderSettings::showFilter, filter)) return;
    AppDefaults::shared().setString(FolderSettings::kShowFilterKey, FolderShowFilters::rawValue(filter));
    updateRows();
}

void FolderComparisonSession::setSizeFilter(FolderSizeFilter filter) {
    assignSetting(&FolderSettings::sizeFilter, filter);
    AppDefaults::shared().setString(FolderSettings::kSizeFilterKey, FolderSizeFilters::rawValue(filter));
    updateRows();
}

void FolderComparisonSession::setDateFilter(FolderDateFilter filter) {
    // The return value is deliberately unused: the range depends on the current time, so choosing
    // the same date filter again still judges the rows afresh.
    assignSetting(&FolderSettings::dateFilter, filter);
    AppDefaults::shared().setString(FolderSettings::kDateFilterKey, FolderDateFilters::rawValue(filter));
    updateRows();
}

void FolderComparisonSession::setNameQuery(std::string query) {
    // Kept as typed; trimming happens in filteredRows(). Adding a space to "abc" therefore
    // notifies and filters again, but leads to the same rows.
    if (assignProperty(this, m_nameQuery, std::move(query), &FolderComparisonSession::nameQueryChanged)) updateRows();
}

void FolderComparisonSession::setNameFilterFocusRequest(int request) {
    // The number works as a counter: each request raises it by one, so asking twice in a row is a
    // change both times and is signalled both times.
    assignProperty(this, m_nameFilterFocusRequest, request, &FolderComparisonSession::nameFilterFocusRequestChanged);
}

// Applies the filters in a fixed order: size and date on files, then the show filter, then the
// name. Each step works on what the one before left, and `now` is passed in so that the outcome
// doesn't depend on when the call runs.
FolderComparisonSession::Nodes FolderComparisonSession::filteredRows(const Nodes& nodes, FolderShowFilter show,
                                                                     FolderSizeFilter size, FolderDateFilter date,
                                                                     const std::string& nameQuery,
                                                                     std::chrono::system_clock::time_point now) {
    const bool filtersItems = size != FolderSizeFilter::any || date != FolderDateFilter::any;
    // A query of blanks alone becomes empty and filters nothing.
    const std::string query = Blanks::trimmed(nameQuery);
    if (!filtersItems && show == FolderShowFilter::all && query.empty()) return nodes;
    // Each step copies only what survives, so the first one reads the nodes in place.
    std::optional<Nodes> filtered;
    // Gives the latest step's output, or the input while no step has run. In the assignments below
    // the right side is finished before `filtered` is replaced, so a step may read the very list
    // it is about to supersede.
    const auto current = [&]() -> const Nodes& { return filtered ? *filtered : nodes; };
    if (filtersItems) {
        // Worked out once, so that all nodes are measured against the same moment and not against
        // a clock that moves during the walk.
        const FolderDateFilters::Range dates = FolderDateFilters::range(date, now);
        filtered = FolderRowFilters::filesMatching(current(), [&](const FolderComparisonNode& node) {
            return FolderSizeFilters::matches(size, node) && FolderDateFilters::matches(dates, node);
        });
    }
    if (show != FolderShowFilter::all) filtered = FolderRowFilters::shown(show, current());
    if (!query.empty()) filtered = FolderRowFilters::named(query, current());
    return filtered ? std::move(*filtered) : nodes;
}

void FolderComparisonSession::updateRows() {
    ++m_rowUpdateCount;
    // A named empty list lets the conditional below bind to a reference; with a temporary there,
    // the result's whole node tree would be copied on each update.
    static const Nodes kNoNodes;
    Nodes rows = filteredRows(m_result ? m_result->nodes : kNoNodes, m_settings.showFilter, m_settings.sizeFilter,
                              m_settings.dateFilter, m_nameQuery, std::chrono::system_clock::now());
    // Equal rows keep their storage: the window's table reads the shown nodes in place.
    if (rows == m_rows) return;
    if (assignProperty(this, m_rows, std::move(rows), &FolderComparisonSession::rowsChanged)) {
        m_changedFileCandidates.reset();
    }
}

// --- Options ---

void FolderComparisonSession::compareAfterOptionChange() {
    // While applyFilter() runs, its setters still assign, store and notify, but leave the
    // comparing to its final compare().
    if (!m_isApplyingFilter) compare();
}

void FolderComparisonSession::setCompareMethod(FolderCompareMethod method) {
    if (!assignSetting(&FolderSettings::compareMethod, method)) return;
    AppDefaults::shared().setString(FolderSettings::kCompareMethodKey, FolderCompareMethods::rawValue(method));
    compareAfterOptionChange();
}

void FolderComparisonSession::setDateTolerance(double seconds) {
    // Not a number never equals itself, so it always counts as a change.
    if (!assignSetting(&FolderSettings::dateTolerance, seconds)) return;
    // Only the stored value goes through storedTolerance(); the settings in use keep the number
    // exactly as given.
    AppDefaults::shared().setDouble(FolderSettings::kDateToleranceKey, FolderSettings::storedTolerance(seconds));
    // Under a method that ignores dates the tolerance can't alter the result, so it is just
    // remembered for a later change of method.
    if (FolderCompareMethods::usesDates(m_settings.compareMethod)) compareAfterOptionChange();
}

void FolderComparisonSession::setIgnoreLineEndings(bool ignore) {
    if (!assignSetting(&FolderSettings::ignoreLineEndings, ignore)) return;
    AppDefaults::shared().setBool(FolderSettings::kIgnoreLineEndingsKey, ignore);
    compareAfterOptionChange();
}

void FolderComparisonSession::setFollowsSymbolicLinks(bool follows) {
    if (!assignSetting(&FolderSettings::followsSymbolicLinks, follows)) return;
    AppDefaults::shared().setBool(FolderSettings::kFollowsSymbolicLinksKey, follows);
    compareAfterOptionChange();
}

void FolderComparisonSession::setSkipsPackages(bool skips) {
    if (!assignSetting(&FolderSettings::skipsPackages, skips)) return;
    AppDefaults::shared().setBool(FolderSettings::kSkipsPackagesKey, skips);
    compareAfterOptionChange();
}

void FolderComparisonSession::setComparesTags(bool compares) {
    if (!assignSetting(&FolderSettings::comparesTags, compares)) return;
    AppDefaults::shared().setBool(FolderSettings::kComparesTagsKey, compares);
    compareAfterOptionChange();
}

void FolderComparisonSession::setComparesResourceForks(bool compares) {
    if (!assignSetting(&FolderSettings::comparesResourceForks, compares)) return;
    AppDefaults::shared().setBool(FolderSettings::kComparesResourceForksKey, compares);
    compareAfterOptionChange();
}

void FolderComparisonSession::setExclusionRules(FolderRuleSet rules) {
    if (!assignSetting(&FolderSettings::exclusionRules, std::move(rules))) return;
    // Written from m_settings because `rules` has been moved from by now.
    storeRecord(FolderSettings::kExclusionRulesKey, nlohmann::json(m_settings.exclusionRules.toJson()));
    compareAfterOptionChange();
}

void FolderComparisonSession::setEditingRules(bool editing) {
    assignProperty(this, m_isEditingRules, editing, &FolderComparisonSession::isEditingRulesChanged);
}

void FolderComparisonSession::setTextOptions(DiffOptions options) {
    if (!assignSetting(&FolderSettings::textOptions, std::move(options))) return;
    storeRecord(FolderSettings::kTextOptionsKey, m_settings.textOptions.toJson());
    compareAfterOptionChange();
}

void FolderComparisonSession::setExcludedPatternsText(std::string text) {
    // Stored before the assignment, which moves `text` away; in the other order the defaults could
    // receive an emptied string.
    AppDefaults::shared().setString(FolderSettings::kExcludedPatternsKey, text);
    assignSetting(&FolderSettings::excludedPatternsText, std::move(text));
}

void FolderComparisonSession::setLayout(Layout layout) {
    // The layout affects neither the result nor the rows, so nothing is compared or filtered here.
    assignSetting(&FolderSettings::layout, layout);
    AppDefaults::shared().setString(FolderSettings::kLayoutKey, FolderSettings::rawValue(layout));
}

// Collects the parts that differ from a plain comparison, starting with the method's own summary,
// and joins them with " · ". Line endings and resource forks are named only when contents are
// compared, even if their settings are on under another method.
std::string FolderComparisonSession::comparisonDescription() const {
    const FolderSettings& settings = m_settings;
    std::vector<std::string> parts{std::string(FolderCompareMethods::summary(settings.compareMethod))};
    const bool contents = settings.compareMethod == FolderCompareMethod::contents;
    // A tolerance of 0 is not mentioned, and neither is one that is not a number, because that
    // fails every ordering test.
    if (FolderCompareMethods::usesDates(settings.compareMethod) && settings.dateTolerance > 0) {
        parts.push_back("± " + FolderDateTolerance::title(settings.dateTolerance));
    }
    if (contents && settings.ignoreLineEndings) parts.emplace_back("Ignore Line Endings");
    if (settings.textOptions.whitespace != WhitespaceComparison::exact) {
        parts.emplace_back(WhitespaceComparisons::title(settings.textOptions.whitespace));
    }
    if (settings.textOptions.ignoreCase) parts.emplace_back("Ignore Case");
    if (settings.textOptions.ignoreBlankLines) parts.emplace_back("Ignore Blank Lines");
    if (settings.textOptions.ignoreComments) parts.emplace_back("Ignore Comments");
    if (settings.comparesTags) parts.emplace_back("Tags");
    if (settings.comparesResourceForks && contents) parts.emplace_back("Resource Forks");
    if (!settings.exclusionRules.isEmpty()) {
        const std::size_t count = settings.exclusionRules.activeRules().size();
        parts.push_back(std::to_string(count) + (count == 1 ? " Exclusion Rule" : " Exclusion Rules"));
    }
    if (settings.followsSymbolicLinks) parts.emplace_back("Following Links");
    if (settings.skipsPackages) parts.emplace_back("Skipping Packages");
    std::string description;
    for (const std::string& part : parts) {
        if (!description.empty()) description += " · ";
        description += part;
    }
    return description;
}

std::string FolderComparisonSession::windowTitle() const {
    if (m_leftURL && m_rightURL) return rootName(*m_leftURL) + " ↔ " + rootName(*m_rightURL);
    if (m_leftURL) return rootName(*m_leftURL);
    if (m_rightURL) return rootName(*m_rightURL);
    return "Folder Comparison";
}

std::string FolderComparisonSession::defaultExcludedText() {
    return FolderSettings::defaultExcludedText(AppDefaults::shared());
}

// --- Saved filter sets ---

void FolderComparisonSession::saveCurrentFilter(const std::string& name) {
    std::string trimmed = Blanks::trimmed(name);
    if (trimmed.empty()) return;
    FolderFilterPreset preset = m_settings.preset();
    // preset() captures the settings in use; the name is filled in afterwards, as it isn't one of
    // them. The show filter and name query are not restored by applyFilter().
    preset.name = std::move(trimmed);
    FolderFilterPresets::saveNamed(preset, AppDefaults::shared());
    reloadFilterPresets();
}

void FolderComparisonSession::deleteFilter(const std::string& name) {
    FolderFilterPresets::deleteNamed(name, AppDefaults::shared());
    reloadFilterPresets();
}

void FolderComparisonSession::reloadFilterPresets() {
    // The whole list is read again rather than patched. When the change signal has already caused
    // a reload, this second one finds an equal list and does not notify.
    assignProperty(this, m_filterPresets, FolderFilterPresets::load(AppDefaults::shared()),
                   &FolderComparisonSession::filterPresetsChanged);
}

void FolderComparisonSession::applyFilter(const FolderFilterPreset& preset) {
    // These three come before the flag because none of them starts a comparison. The size and date
    // setters do filter at once, so the old result is shown through the new filters until the
    // comparison ends.
    setExcludedPatternsText(preset.excludedPatterns);
    setSizeFilter(preset.sizeFilter.value_or(FolderSizeFilter::any));
    setDateFilter(preset.dateFilter.value_or(FolderDateFilter::any));
    // Nine setters follow, and each could otherwise start its own comparison, cancelling the one
    // before it and running with a half-applied mix of old and new options.
    m_isApplyingFilter = true;
    setTextOptions(preset.textOptions.value_or(DiffOptions{}));
    setCompareMethod(FolderSettings::method(preset));
    // A field absent from the preset is reset to its default instead of keeping the current value,
    // so a set gives the same options whatever was chosen before. An absent tolerance, for
    // example, becomes 0.
    setDateTolerance(preset.dateTolerance.value_or(0));
    setIgnoreLineEndings(preset.ignoreLineEndings.value_or(false));
    setFollowsSymbolicLinks(preset.followsSymbolicLinks.value_or(false));
    setSkipsPackages(preset.skipsPackages.value_or(false));
    setComparesTags(preset.comparesTags.value_or(false));
    setComparesResourceForks(preset.comparesResourceForks.value_or(false));
    setExclusionRules(preset.exclusionRules.value_or(FolderRuleSet{}));
    // Must be cleared on the way out, or later option changes would be stored without ever being
    // compared.
    m_isApplyingFilter = false;
    // Called even if no option changed: the excluded patterns set above may be new, and their
    // setter leaves the comparing to its caller.
    compare();
}

}  // namespace brindleaf
