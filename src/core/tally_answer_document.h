#pragma once

#include <QString>
#include <pugixml.hpp>
#include <cstring>
#include <string>

// A TallyPrime answer parsed as an XML tree. Construction fails with
// BridgeError when the answer is not well-formed XML.
//
// References to U+0000 are dropped before parsing: the parser would turn them
// into a NUL that cuts the value short, and the value helpers delete control
// characters anyway.
class TallyAnswerDocument
{
public:
    explicit TallyAnswerDocument(const QString& answer);
    TallyAnswerDocument(const TallyAnswerDocument&) = delete;
    TallyAnswerDocument& operator=(const TallyAnswerDocument&) = delete;

    pugi::xml_node root() const { return _document; }

    // Every element named name at any depth, in document order.
    template <typename Visit>
    void forEachElement(const char* name, Visit visit) const
    {
        struct Walker : pugi::xml_tree_walker
        {
            const char* name;
            Visit* visit;
            bool for_each(pugi::xml_node& node) override
            {
                if (node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0)
                    (*visit)(node);
                return true;
            }
        } walker;
        walker.name = name;
        walker.visit = &visit;
        _document.traverse(walker);
    }

    bool hasElement(const char* name) const;

private:
    std::string _text; // the parser works in place
    mutable pugi::xml_document _document;
};
