#include "collection_answer.h"

#include <cctype>
#include <map>

#include "sim_format.h"
#include "sim_text.h"
#include "tally_answers.h"
#include "tally_xml_writer.h"

namespace {

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Which methods to write, as a tree over the dotted method paths.
struct Selection
{
    bool all = false;
    std::map<std::string, Selection> children; // by upper-case name

    void add(std::string_view path)
    {
        const auto dot = path.find('.');
        const std::string head = upper(trimmed(path.substr(0, dot)));
        if (head == "*") {
            all = true;
            return;
        }
        Selection& child = children[head];
        if (dot == std::string_view::npos)
            child.all = true; // a list named alone comes whole
        else
            child.add(path.substr(dot + 1));
    }
    const Selection* find(std::string_view name) const
    {
        if (all) {
            static const Selection everything{true, {}};
            return &everything;
        }
        const auto found = children.find(upper(name));
        return found == children.end() ? nullptr : &found->second;
    }
};

// A list whose entries hold one value of the list's own name (ADDRESS) is
// written as one .LIST of repeated elements.
bool isSimpleList(const std::string& name, const std::vector<SimObject>& entries)
{
    for (const auto& entry : entries) {
        if (entry.values().size() != 1 || !entry.lists().empty() || !sameText(entry.values()[0].first, name))
            return false;
    }
    return true;
}

void writeMembers(TallyXmlWriter& xml, const SimObject& object, const Selection& selection, bool top,
                  MasterKind kind)
{
    for (const auto& [method, value] : object.values()) {
        if (top && (sameText(method, "Name") ||
                    (kind == MasterKind::TaxUnit &&
                     (sameText(method, "TaxType") || sameText(method, "TaxRegistration")))))
            continue;
        if (!selection.find(method))
            continue;
        const std::string text = SimFormat::native(value);
        if (text.empty() && value.type == SimValue::Type::String)
            xml.emptyElement(upper(method));
        else
            xml.element(upper(method), text, {{"TYPE", SimFormat::typeName(value.type)}});
    }
    for (const auto& [name, entries] : object.lists()) {
        const Selection* sub = selection.find(name);
        if (!sub || entries.empty())
            continue;
        const std::string tag = upper(name);
        if (isSimpleList(name, entries)) {
            xml.open(tag + ".LIST", {{"TYPE", "String"}});
            for (const auto& entry : entries)
                xml.element(tag, SimFormat::native(entry.values()[0].second));
            xml.close();
            continue;
        }
        for (const auto& entry : entries) {
            xml.open(tag + ".LIST");
            writeMembers(xml, entry, *sub, false, kind);
            xml.close();
        }
    }
}

} // namespace

std::string CollectionAnswer::write(const TdlDefinitions::Definition& collection, const TdlDefinitions& tdl,
                                    const MasterSource& source)
{
    Selection selection;
    for (const auto& method : collection.listed("NATIVEMETHOD"))
        selection.add(method);
    for (const auto& method : collection.listed("FETCH"))
        selection.add(method);

    const auto masters = source.collect(collection, tdl);
    TallyAnswers::ObjectCounts counts;
    for (const SimMaster* master : masters)
        ++counts[std::string(masterTag(master->kind))];
    TallyXmlWriter xml;
    TallyAnswers::openCollection(xml, counts);
    for (const SimMaster* master : masters) {
        const std::string name = master->name();
        TallyXmlWriter::AttributeList attributes{{"NAME", name},
                                                 {"RESERVEDNAME", master->builtIn ? name : ""}};
        if (master->kind == MasterKind::TaxUnit) {
            attributes.emplace_back("TAXTYPE", master->data.text("TaxType"));
            attributes.emplace_back("TAXREGISTRATION", master->data.text("TaxRegistration"));
        }
        xml.open(masterTag(master->kind), attributes);
        if (selection.find("Name")) {
            xml.open("NAME.LIST", {{"TYPE", "String"}});
            xml.element("NAME", name);
            xml.close();
        }
        writeMembers(xml, master->data, selection, true, master->kind);
        xml.close();
    }
    TallyAnswers::closeCollection(xml);
    return xml.take();
}
