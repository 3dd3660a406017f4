#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The definitions a request carries in its TDLMESSAGE: reports, forms,
// parts, lines, fields and collections with their attributes (FORM, REPEAT,
// SET, XMLTAG, TYPE, FILTER, NATIVEMETHOD...), and the formulae of its
// SYSTEM TYPE="Formulae" elements. Names and attribute names compare without
// regard to letter case, as TallyPrime compares them.
class TdlDefinitions
{
public:
    struct Definition
    {
        std::string kind; // REPORT, FORM, PART, LINE, FIELD, COLLECTION
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes; // in the order written

        // The first value of an attribute; empty when it has none.
        std::string first(std::string_view attribute) const;
        // Every value of an attribute, each split at commas and trimmed.
        std::vector<std::string> listed(std::string_view attribute) const;
    };

    void addDefinition(Definition definition) { _definitions.push_back(std::move(definition)); }
    void addFormula(std::string name, std::string text)
    {
        _formulae.emplace_back(std::move(name), std::move(text));
    }

    const Definition* find(std::string_view kind, std::string_view name) const;
    std::optional<std::string> formula(std::string_view name) const;

private:
    std::vector<Definition> _definitions;
    std::vector<std::pair<std::string, std::string>> _formulae;
};
