#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindleaf {

// The attributes of one element, by the names written in the part (prefixes included).
class XmlAttributes {
public:
    void add(std::string name, std::string value) { m_items.emplace_back(std::move(name), std::move(value)); }
    const std::string* find(std::string_view name) const noexcept {
        for (const auto& item : m_items) {
            if (item.first == name) return &item.second;
        }
        return nullptr;
    }
    const std::vector<std::pair<std::string, std::string>>& items() const noexcept { return m_items; }

private:
    std::vector<std::pair<std::string, std::string>> m_items;
};

// Receives the events of a streamed XML part. Element names come without their prefixes;
// character data may arrive in pieces, with entity and character references replaced. CDATA
// sections are not delivered.
class XmlEventReceiver {
public:
    virtual ~XmlEventReceiver() = default;
    virtual void startElement(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    virtual void characters(std::string_view text) = 0;
};

// Streams `bytes` (any encoding the part declares, UTF-16 included) to the receiver, never
// touching the network or external entities. Returns false when the part is not well-formed:
// the events up to the error have been delivered. Throws CancellationError when the running task
// is cancelled (checked every megabyte).
bool parseXmlEvents(std::string_view bytes, XmlEventReceiver& receiver);

}  // namespace brindleaf
