#include "tdl_definitions.h"

#include "sim_text.h"

std::string TdlDefinitions::Definition::first(std::string_view attribute) const
{
    for (const auto& [name, value] : attributes) {
        if (sameText(name, attribute))
            return value;
    }
    return {};
}

std::vector<std::string> TdlDefinitions::Definition::listed(std::string_view attribute) const
{
    std::vector<std::string> values;
    for (const auto& [name, value] : attributes) {
        if (!sameText(name, attribute))
            continue;
        std::size_t start = 0;
        while (start <= value.size()) {
            const std::size_t comma = value.find(',', start);
            const std::size_t end = comma == std::string::npos ? value.size() : comma;
            std::string piece = trimmed(std::string_view(value).substr(start, end - start));
            if (!piece.empty())
                values.push_back(std::move(piece));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return values;
}

const TdlDefinitions::Definition* TdlDefinitions::find(std::string_view kind, std::string_view name) const
{
    for (const auto& definition : _definitions) {
        if (sameText(definition.kind, kind) && sameText(definition.name, name))
            return &definition;
    }
    return nullptr;
}

std::optional<std::string> TdlDefinitions::formula(std::string_view name) const
{
    for (const auto& [formulaName, text] : _formulae) {
        if (sameText(formulaName, name))
            return text;
    }
    return std::nullopt;
}
