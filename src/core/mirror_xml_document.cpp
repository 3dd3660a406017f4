#include "core/mirror_xml_document.h"
#include "core/bridge_error.h"

#include <QString>

void MirrorXmlDocument::parse(pugi::xml_document& document, std::string_view text)
{
    const pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        throw BridgeError(QStringLiteral("XML parse error: %1 at offset %2")
                              .arg(QString::fromUtf8(result.description()))
                              .arg(qint64(result.offset)));
    }
}

std::vector<pugi::xml_node> MirrorXmlDocument::descendants(pugi::xml_node root, std::string_view name)
{
    std::vector<pugi::xml_node> found;
    // Iterative pre-order walk: answers can nest deeply enough that recursion
    // is not worth the risk.
    pugi::xml_node node = root.first_child();
    while (node) {
        if (node.type() == pugi::node_element && name == node.name())
            found.push_back(node);
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        while (node && node != root && !node.next_sibling())
            node = node.parent();
        if (!node || node == root)
            break;
        node = node.next_sibling();
    }
    return found;
}

pugi::xml_node MirrorXmlDocument::firstDescendant(pugi::xml_node root, std::string_view name)
{
    return root.find_node(
        [name](pugi::xml_node node) { return node.type() == pugi::node_element && name == node.name(); });
}

std::vector<pugi::xml_node> MirrorXmlDocument::children(pugi::xml_node parent, std::string_view name)
{
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && name == child.name())
            found.push_back(child);
    }
    return found;
}
