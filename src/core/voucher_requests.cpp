#include "core/voucher_requests.h"

#include "core/tally_payloads.h"

QString VoucherRequests::voucherCollection(const QString& companyName, const QString& from,
                                           std::optional<qint64> alterIdFloor, const QString& to)
{
    QString floorElement;
    if (alterIdFloor && *alterIdFloor >= 1)
        floorElement = QStringLiteral("<ZKFROMALTID>%1</ZKFROMALTID>").arg(*alterIdFloor);
    return QStringLiteral("<ENVELOPE>\n"
                          "  <HEADER>\n"
                          "    <VERSION>1</VERSION>\n"
                          "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                          "    <TYPE>Data</TYPE>\n"
                          "    <ID>ZK_VoucherReport</ID>\n"
                          "  </HEADER>\n"
                          "  <BODY>\n"
                          "    <DESC>\n"
                          "      <STATICVARIABLES>\n"
                          "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                          "        <SVCURRENTCOMPANY>") +
           TallyPayloads::_esc(companyName) +
           QStringLiteral("</SVCURRENTCOMPANY>\n"
                          "        <SVFROMDATE TYPE=\"Date\">") +
           TallyPayloads::_esc(from) +
           QStringLiteral("</SVFROMDATE>\n"
                          "        <SVTODATE TYPE=\"Date\">") +
           TallyPayloads::_esc(to) +
           QStringLiteral("</SVTODATE>\n"
                          "        ") +
           floorElement +
           QStringLiteral("\n"
                          "      </STATICVARIABLES>\n"
                          "    </DESC>\n"
                          "  </BODY>\n"
                          "</ENVELOPE>");
}
