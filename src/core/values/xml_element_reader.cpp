#include "core/values/xml_element_reader.h"

#include <cstring>

#include "core/values/tally_values.h"

namespace {

// Below this many children a straight scan beats building an index.
constexpr std::size_t indexThreshold = 12;

std::size_t hashName(std::string_view name)
{
    std::size_t hash = 1469598103934665603ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// name == other, without measuring other first.
bool sameName(std::string_view name, const char* other)
{
    for (const char c : name) {
        if (*other != c)
            return false;
        ++other;
    }
    return *other == '\0';
}

bool isText(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// A walk in document order without recursion: an answer nested a million
// deep must not exhaust the stack.
void appendText(pugi::xml_node root, std::string& out)
{
    pugi::xml_node node = root.first_child();
    while (node) {
        if (isText(node))
            out.append(node.value());
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling())
            node = node.parent();
        if (node == root)
            break;
        node = node.next_sibling();
    }
}

std::string asciiCase(std::string_view text, bool upper)
{
    std::string result(text);
    for (char& c : result) {
        if (upper && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return result;
}

} // namespace

XmlElementReader::XmlElementReader(pugi::xml_node element, TagForms forms) : _element(element), _forms(forms)
{
}

void XmlElementReader::_buildIndex() const
{
    _indexChecked = true;
    std::size_t elements = 0;
    for (pugi::xml_node child = _element.first_child(); child; child = child.next_sibling())
        ++elements;
    if (elements < indexThreshold)
        return;
    _lowerNames = _upperNames = false;
    std::size_t capacity = 16;
    while (capacity < elements * 2)
        capacity *= 2;
    _index.assign(capacity, Slot{});
    const std::size_t mask = capacity - 1;
    for (pugi::xml_node child = _element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view name = child.name();
        const std::size_t hash = hashName(name);
        for (const char c : name) {
            _lowerNames = _lowerNames || (c >= 'a' && c <= 'z');
            _upperNames = _upperNames || (c >= 'A' && c <= 'Z');
        }
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = _index[i];
            if (!slot.node) {
                slot = Slot{hash, name, child};
                break;
            }
            if (slot.hash == hash && slot.name == name)
                break; // the first child of a name wins
        }
    }
}

pugi::xml_node XmlElementReader::_find(std::string_view name) const
{
    if (!_indexChecked)
        _buildIndex();
    if (_index.empty()) {
        for (pugi::xml_node child = _element.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element && sameName(name, child.name()))
                return child;
        }
        return {};
    }
    const std::size_t mask = _index.size() - 1;
    const std::size_t hash = hashName(name);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = _index[i];
        if (!slot.node)
            return {};
        if (slot.hash == hash && slot.name == name)
            return slot.node;
    }
}

pugi::xml_node XmlElementReader::_findSpelled(std::string_view tag, bool upper) const
{
    // Tags are short: spell them on the stack.
    char spelled[64];
    if (tag.size() > sizeof spelled)
        return _find(asciiCase(tag, upper));
    for (std::size_t i = 0; i < tag.size(); ++i) {
        const char c = tag[i];
        spelled[i] = upper && c >= 'a' && c <= 'z'    ? char(c - 'a' + 'A')
                     : !upper && c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a')
                                                      : c;
    }
    return _find(std::string_view(spelled, tag.size()));
}

pugi::xml_node XmlElementReader::child(std::string_view tag) const
{
    if (pugi::xml_node found = _find(tag))
        return found;
    if (_forms == TagForms::Exact)
        return {};
    // A spelling that equals one already tried is not looked up again:
    // most tags of an answer are asked for in the case they are written in,
    // and most misses are fields an answer leaves out.
    bool hasLower = false, hasUpper = false;
    for (const char c : tag) {
        hasLower = hasLower || (c >= 'a' && c <= 'z');
        hasUpper = hasUpper || (c >= 'A' && c <= 'Z');
    }
    // A spelling with a lower-case letter cannot match when no child's name
    // has one (likewise upper case); _find has built the index by now.
    if (_forms == TagForms::ExactThenLowerThenUpper && hasUpper && _lowerNames) {
        if (pugi::xml_node found = _findSpelled(tag, false))
            return found;
    }
    if (hasLower && _upperNames)
        return _findSpelled(tag, true);
    return {};
}

std::string XmlElementReader::txt(std::string_view tag) const
{
    const pugi::xml_node found = child(tag);
    if (!found)
        return {};
    const pugi::xml_node first = found.first_child();
    if (!first)
        return {};
    if (isText(first) && !first.next_sibling())
        return TallyValues::_clean(std::string_view(first.value()));
    return TallyValues::_clean(textContent(found));
}

std::string XmlElementReader::stateTxt(std::string_view tag) const
{
    const pugi::xml_node node = child(tag);
    return node ? TallyValues::_cleanState(textContent(node)) : std::string();
}

std::string XmlElementReader::txtFirstNonEmpty(std::string_view first, std::string_view second) const
{
    std::string value = txt(first);
    if (value.empty())
        return txt(second);
    return value;
}

qint64 XmlElementReader::firstInteger(std::string_view first, std::string_view second) const
{
    if (const std::optional<qint64> number = TallyValues::parseInteger(txt(first)))
        return *number;
    if (!second.empty()) {
        if (const std::optional<qint64> number = TallyValues::parseInteger(txt(second)))
            return *number;
    }
    return 0;
}

std::string XmlElementReader::attr(std::string_view name) const
{
    pugi::xml_attribute found;
    for (pugi::xml_attribute a = _element.first_attribute(); a; a = a.next_attribute()) {
        if (name == a.name()) {
            found = a;
            break;
        }
    }
    if (!found) {
        const std::string lower = asciiCase(name, false);
        for (pugi::xml_attribute a = _element.first_attribute(); a; a = a.next_attribute()) {
            if (lower == a.name()) {
                found = a;
                break;
            }
        }
    }
    if (!found)
        return {};
    return TallyValues::_clean(std::string_view(found.value()));
}

std::string XmlElementReader::textContent(pugi::xml_node node)
{
    std::string text;
    appendText(node, text);
    return text;
}
