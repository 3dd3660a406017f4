#include "core/tally_xml_answer.h"

#include <QByteArray>

#include "core/bridge_error.h"

namespace {

// The next element after node in document order inside scope, or an empty
// node at the end of scope.
pugi::xml_node nextInOrder(pugi::xml_node node, pugi::xml_node scope)
{
    if (pugi::xml_node child = node.first_child())
        return child;
    while (node && node != scope) {
        if (pugi::xml_node sibling = node.next_sibling())
            return sibling;
        node = node.parent();
    }
    return {};
}

template <typename Visit>
void walkElements(pugi::xml_node scope, std::string_view name, Visit visit)
{
    for (pugi::xml_node node = nextInOrder(scope, scope); node; node = nextInOrder(node, scope)) {
        if (node.type() == pugi::node_element && name == node.name()) {
            if (!visit(node))
                return;
        }
    }
}

} // namespace

TallyXmlAnswer::TallyXmlAnswer(const QString& answer)
{
    const QByteArray utf8 = answer.toUtf8();
    const pugi::xml_parse_result result =
        _document.load_buffer(utf8.constData(), std::size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        throw BridgeError(QStringLiteral("Malformed XML from Tally: %1 at offset %2")
                              .arg(QString::fromUtf8(result.description()))
                              .arg(qint64(result.offset)));
    }
}

std::vector<pugi::xml_node> TallyXmlAnswer::elementsNamed(pugi::xml_node node, std::string_view name)
{
    std::vector<pugi::xml_node> found;
    walkElements(node, name, [&](pugi::xml_node element) {
        found.push_back(element);
        return true;
    });
    return found;
}

pugi::xml_node TallyXmlAnswer::firstElementNamed(pugi::xml_node node, std::string_view name)
{
    pugi::xml_node first;
    walkElements(node, name, [&](pugi::xml_node element) {
        first = element;
        return false;
    });
    return first;
}
