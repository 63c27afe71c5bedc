#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindleaf {

// The topics of the built-in handbook, in the order the help window lists them.
enum class HelpTopic {
    gettingStarted,
    files,
    text,
    rules,
    media,
    folders,
    sync,
    merge,
    git,
    sharing,
    shortcuts,
    safety
};

// One block of a topic: an optional heading and a body of inline Markdown (`**strong**`,
// backquoted code, "•" lines for bullets, line breaks kept).
struct HelpSection {
    std::string heading;
    std::string body;
    bool operator==(const HelpSection&) const = default;
};

namespace HelpTopics {

inline constexpr std::array<HelpTopic, 12> allCases = {
    HelpTopic::gettingStarted, HelpTopic::files, HelpTopic::text,  HelpTopic::rules, HelpTopic::media,
    HelpTopic::folders,        HelpTopic::sync,  HelpTopic::merge, HelpTopic::git,   HelpTopic::sharing,
    HelpTopic::shortcuts,      HelpTopic::safety};

std::string_view rawValue(HelpTopic topic) noexcept;
// Only the exact raw values ("files", not "Files") make a topic.
std::optional<HelpTopic> fromRawValue(std::string_view raw) noexcept;
std::string_view title(HelpTopic topic) noexcept;
// The name of its symbol image.
std::string_view symbol(HelpTopic topic) noexcept;

// The sections as written: a command's keys as {key:id} (its second keys as {alt:id}) and a menu
// path as {menu:File ▸ Save}, so that the text never names keys or items the menus do not have.
std::vector<HelpSection> writtenSections(HelpTopic topic);
// The sections as shown: keys in their native text from the menu table ("Ctrl+S"), menu paths
// as they read.
std::vector<HelpSection> sections(HelpTopic topic);

}  // namespace HelpTopics

}  // namespace brindleaf
