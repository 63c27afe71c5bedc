/*
 * Holds the choices of the setup form and turns them into row text. The setters share one helper,
 * which stores a value and emits the matching signal; all three input slots share one signal, so a
 * listener must read them again.
 */
#include "app/merge/merge_setup.h"

#include <algorithm>

#include "app/base/assign_property.h"
#include "app/base/display_text.h"

namespace brindleaf {

const std::optional<MergeInput>& MergeSetup::input(Slot slot) const {
    switch (slot) {
        case Slot::left: return m_left;
        case Slot::base: return m_base;
        case Slot::right: return m_right;
    }
    // Reached only by a value outside the enumeration; the function must still return a reference.
    return m_left;
}

void MergeSetup::setInput(Slot slot, std::optional<MergeInput> input) {
    std::optional<MergeInput>& field = slot == Slot::left ? m_left : slot == Slot::base ? m_base : m_right;
    assignProperty(this, field, std::move(input), &MergeSetup::inputsChanged);
}

void MergeSetup::setOutput(std::optional<Path> output) {
    assignProperty(this, m_output, std::move(output), &MergeSetup::outputChanged);
}

void MergeSetup::setErrorMessage(std::optional<std::string> message) {
    assignProperty(this, m_errorMessage, std::move(message), &MergeSetup::errorMessageChanged);
}

std::size_t MergeSetup::pastedLineCount(std::u16string_view text) {
    // Counts pieces, not line ends: "a\nb" gives 2, "a\n" also 2, and empty text 1.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n')) + 1;
}

std::string MergeSetup::summary(const std::optional<MergeInput>& input, std::string_view detail) {
    if (!input) return std::string(detail);
    if (const std::u16string* text = input->pastedText())
        return "Pasted text — " + std::to_string(pastedLineCount(*text)) + " lines";
    return DisplayText::homeAbbreviated(*input->url());
}

}  // namespace brindleaf
