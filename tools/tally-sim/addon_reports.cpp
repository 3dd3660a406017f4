#include "addon_reports.h"

#include "sim_format.h"
#include "tally_xml_writer.h"

std::string AddonReports::groupReport(const SimBooks* books, std::int64_t fromAlterId)
{
    TallyXmlWriter xml;
    xml.open("ZK_GROUPS");
    if (books) {
        for (const auto& group : books->masters(MasterKind::Group)) {
            if (group.alterId() <= fromAlterId)
                continue;
            xml.open("GROUP", {{"NAME", group.name()}});
            xml.element("GUID", group.data.text("GUID"));
            xml.element("PARENT", SimFormat::reservedMarked(group.parent()));
            xml.element("MASTERID", SimFormat::native(*group.data.value("MasterID")));
            xml.element("ALTERID", SimFormat::native(*group.data.value("AlterID")));
            xml.close();
        }
    }
    xml.close();
    return xml.take();
}
