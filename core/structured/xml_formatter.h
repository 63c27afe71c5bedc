#pragma once

#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindleaf::XMLFormatter {

// Why a text could not be read as XML; the description is the parser's message.
class Failure : public Error {
public:
    explicit Failure(std::string message) : Error(message), m_message(std::move(message)) {}
    const std::string& message() const noexcept { return m_message; }
    bool operator==(const Failure& other) const { return m_message == other.m_message; }

private:
    std::string m_message;
};

// Pretty-prints an XML document with two spaces per level, keeping CDATA sections, both forms
// of empty elements and entity references (external entities are never loaded). Ends with a
// line feed. Throws `Failure` for text that is not well-formed.
std::u16string format(std::u16string_view text);

// Answers from the start of the text alone, without parsing.
bool looksLikeXML(std::u16string_view text);

}  // namespace brindleaf::XMLFormatter
