#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Writes XML the way TallyPrime's server does: one element per line, one
// space of indentation per level, CRLF line ends, "&apos;" and "&quot;" in
// text, control characters as numeric references (so the "\x04" before a
// built-in name comes out as "&#4;") and numbers after a single space.
class TallyXmlWriter
{
public:
    using Attributes = std::initializer_list<std::pair<std::string_view, std::string_view>>;
    using AttributeList = std::vector<std::pair<std::string, std::string>>;

    void open(std::string_view tag, Attributes attributes = {});
    void open(std::string_view tag, const AttributeList& attributes);
    void close();
    void element(std::string_view tag, std::string_view text, Attributes attributes = {});
    void number(std::string_view tag, std::int64_t value, Attributes attributes = {});
    // "<TAG/>": how an object's XML writes a text method that is empty.
    void emptyElement(std::string_view tag);
    // The text as TallyPrime writes a built-in object's name: "&#4; Primary".
    void builtInName(std::string_view tag, std::string_view name, Attributes attributes = {});
    // Markup written earlier at the same depth, as it is.
    void raw(std::string_view markup) { _out.append(markup); }

    const std::string& text() const { return _out; }
    std::string take();
    // The text so far, keeping the elements still open: for an answer sent
    // in pieces.
    std::string drain();

    static std::string escape(std::string_view text);

private:
    template <typename List> void _startTag(std::string_view tag, const List& attributes);
    void _indent();

    std::string _out;
    std::vector<std::string> _openTags;
};
