#pragma once

#include <QString>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

// One XML answer of TallyPrime as a document tree. The answer is parsed once
// from its UTF-8 bytes; numeric references to control characters (TallyPrime
// writes "&#4; Primary") are decoded, and the value helpers delete them.
class TallyXmlAnswer
{
public:
    // Throws BridgeError when the text is not well-formed XML.
    explicit TallyXmlAnswer(const QString& answer);
    TallyXmlAnswer(const TallyXmlAnswer&) = delete;
    TallyXmlAnswer& operator=(const TallyXmlAnswer&) = delete;

    pugi::xml_node root() const { return _document; }

    // Every element named name below node (any depth, node itself excluded),
    // in document order. Walks without recursion, so nesting depth is no
    // concern.
    static std::vector<pugi::xml_node> elementsNamed(pugi::xml_node node, std::string_view name);
    // The first such element, or an empty node.
    static pugi::xml_node firstElementNamed(pugi::xml_node node, std::string_view name);

private:
    pugi::xml_document _document;
};
