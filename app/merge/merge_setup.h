#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>

#include "app/merge/merge_session.h"

namespace brindleaf {

// What the merge setup form gathered before a merge: the three inputs, where to save the result
// and the last failure to start. One per window; nothing of it is kept after the window closes.
// Writing an equal value notifies nobody. Main thread.
class MergeSetup : public QObject {
    Q_OBJECT

public:
    using Path = std::filesystem::path;

    enum class Slot { left, base, right };

    const std::optional<MergeInput>& input(Slot slot) const;
    void setInput(Slot slot, std::optional<MergeInput> input);
    const std::optional<Path>& output() const noexcept { return m_output; }
    void setOutput(std::optional<Path> output);
    const std::optional<std::string>& errorMessage() const noexcept { return m_errorMessage; }
    void setErrorMessage(std::optional<std::string> message);

    // Merge needs a left and a right input.
    bool canMerge() const { return m_left && m_right; }

    // The row's summary: `detail` while empty, "Pasted text — 3 lines", or the file's path with the
    // home folder as "~".
    static std::string summary(const std::optional<MergeInput>& input, std::string_view detail);
    // The pieces a text falls into when cut at every line feed, empty ones included.
    static std::size_t pastedLineCount(std::u16string_view text);

signals:
    void inputsChanged();
    void outputChanged();
    void errorMessageChanged();

private:
    std::optional<MergeInput> m_left;
    std::optional<MergeInput> m_base;
    std::optional<MergeInput> m_right;
    std::optional<Path> m_output;
    std::optional<std::string> m_errorMessage;
};

}  // namespace brindleaf
