#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace brindleaf {

// A text that several holders read without copying it: the text a file was loaded as, the saved
// text a side is compared against, the editor's text and the snapshot a comparison works on share
// one buffer. The buffer is never changed while shared: a holder about to change it gets its own
// copy first. Holders on other threads only read.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::u16string text) : m_text(std::make_shared<std::u16string>(std::move(text))) {}

    const std::u16string& str() const noexcept { return m_text ? *m_text : none(); }
    operator std::u16string_view() const noexcept { return str(); }
    std::size_t size() const noexcept { return str().size(); }
    bool empty() const noexcept { return str().empty(); }
    const char16_t* data() const noexcept { return str().data(); }

    // Replaces `length` units at `position` with `replacement` (which must not lie in this text):
    // in place when no other holder sees the text and its buffer has room, else into one new
    // buffer made with room for more edits. A copy that then grew would copy everything twice,
    // and a keystroke in a text of millions of units would wait for both.
    void replace(std::size_t position, std::size_t length, std::u16string_view replacement) {
        const std::u16string& old = str();
        if (position > old.size()) position = old.size();
        length = std::min(length, old.size() - position);
        const std::size_t size = old.size() - length + replacement.size();
        if (m_text && m_text.use_count() == 1 && size <= m_text->capacity()) {
            m_text->replace(position, length, replacement);
            return;
        }
        auto made = std::make_shared<std::u16string>();
        made->reserve(size + std::max<std::size_t>(size / 64, 4096));
        made->append(old, 0, position).append(replacement).append(old, position + length);
        m_text = std::move(made);
    }

    // Whether both hold the very same buffer (then their texts are equal without reading them).
    bool sharesStorageWith(const SharedText& other) const noexcept { return m_text && m_text == other.m_text; }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        return a.sharesStorageWith(b) || a.str() == b.str();
    }
    friend bool operator==(const SharedText& a, std::u16string_view b) noexcept {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), b.size() * sizeof(char16_t)) == 0;
    }
    friend bool operator==(const SharedText& a, const char16_t* b) noexcept { return a == std::u16string_view(b); }

    // For test failure messages.
    friend std::ostream& operator<<(std::ostream& stream, const SharedText& text) {
        return stream << "text of " << text.size() << " UTF-16 units";
    }

private:
    static const std::u16string& none() noexcept {
        static const std::u16string nothing;
        return nothing;
    }

    std::shared_ptr<std::u16string> m_text;
};

}  // namespace brindleaf
