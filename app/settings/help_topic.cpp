/*
 * Looks up a handbook topic's names in one constant table and turns its written sections into the
 * text to show. sections() takes the written ones and runs each body through resolved(), which
 * asks ActionTable for keys at every call, so the text follows what that table holds at the time.
 */
#include "app/settings/help_topic.h"

#include <QKeySequence>

#include "app/shell/action_table.h"

namespace brindleaf::HelpTopics {
namespace {

struct TopicInfo {
    HelpTopic topic;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

// info() uses the enum value as the index, so the rows must keep the order of HelpTopic. A swapped
// pair would give two topics each other's titles.
constexpr std::array<TopicInfo, 12> kTopics = {{
    {HelpTopic::gettingStarted, "gettingStarted", "Getting Started", "star"},
    {HelpTopic::files, "files", "Comparing Files", "doc.on.doc"},
    {HelpTopic::text, "text", "Comparing Pasted Text", "doc.on.clipboard"},
    {HelpTopic::rules, "rules", "Rules, Moves and Formats", "slider.horizontal.3"},
    {HelpTopic::media, "media", "Images and Tables", "photo.on.rectangle"},
    {HelpTopic::folders, "folders", "Comparing Folders", "folder"},
    {HelpTopic::sync, "sync", "Syncing Folders", "arrow.triangle.2.circlepath"},
    {HelpTopic::merge, "merge", "Three-Way Merge", "arrow.triangle.merge"},
    {HelpTopic::git, "git", "Git and the Command Line", "terminal"},
    {HelpTopic::sharing, "sharing", "Reports, Patches and Sessions", "square.and.arrow.up"},
    {HelpTopic::shortcuts, "shortcuts", "Keyboard Shortcuts", "keyboard"},
    {HelpTopic::safety, "safety", "Safety and Privacy", "lock.shield"},
}};

const TopicInfo& info(HelpTopic topic) {
    return kTopics[static_cast<std::size_t>(topic)];
}

// Replaces every {key:id} with the command's keys, every {alt:id} with its second keys and every
// {menu:path} with the path.
std::string resolved(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        // A missing '{' carries npos over to close, so one test handles both no brace and an
        // unclosed one: the rest is copied as it stands.
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        // In "{key:save}" open is 0 and close is 9, so the token is the 8 characters "key:save"
        // and the id starts at 4.
        const std::string_view token = text.substr(open + 1, close - open - 1);
        if (token.starts_with("key:")) {
            out += ActionTable::shortcut(token.substr(4)).toString(QKeySequence::NativeText).toStdString();
        } else if (token.starts_with("alt:")) {
            out += ActionTable::alternateShortcut(token.substr(4)).toString(QKeySequence::NativeText).toStdString();
        } else if (token.starts_with("menu:")) {
            out.append(token.substr(5));
        } else {
            // An unknown token stays, braces included.
            out.append(text.substr(open, close - open + 1));
        }
        // Inserted text is not scanned again.
        at = close + 1;
    }
    return out;
}

}  // namespace

std::string_view rawValue(HelpTopic topic) noexcept {
    return info(topic).raw;
}

std::optional<HelpTopic> fromRawValue(std::string_view raw) noexcept {
    for (const TopicInfo& entry : kTopics) {
        if (entry.raw == raw) return entry.topic;
    }
    return std::nullopt;
}

std::string_view title(HelpTopic topic) noexcept {
    return info(topic).title;
}

std::string_view symbol(HelpTopic topic) noexcept {
    return info(topic).symbol;
}

std::vector<HelpSection> sections(HelpTopic topic) {
    std::vector<HelpSection> shown = writtenSections(topic);
    // Headings are not resolved, so a token there would show as written.
    for (HelpSection& section : shown) section.body = resolved(section.body);
    return shown;
}

}  // namespace brindleaf::HelpTopics
