#include "core/media/xml_events.h"

#include <string>

#include <gtest/gtest.h>

namespace brindleaf {
namespace {

class Collector : public XmlEventReceiver {
public:
    void startElement(std::string_view name, const XmlAttributes&) override { events += "<" + std::string(name) + ">"; }
    void endElement(std::string_view name) override { events += "</" + std::string(name) + ">"; }
    void characters(std::string_view text) override { events += text; }
    std::string events;
};

// External entities are never loaded, and what the parser keeps for the declarations is freed
// with it (the sanitizer run checks that).
TEST(XmlEvents, DocumentTypeDeclarationsLoadNothingAndLeaveNothingBehind) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;\">"
        "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>\n<d><e>x&b;&ext;y</e></d>";
    Collector collector;
    parseXmlEvents(xml, collector);
    EXPECT_EQ(collector.events.find("root:"), std::string::npos);
    EXPECT_EQ(collector.events.substr(0, 7), "<d><e>x");
}

}  // namespace
}  // namespace brindleaf
