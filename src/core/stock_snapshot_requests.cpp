#include "core/stock_snapshot_requests.h"

#include "core/tally_payloads.h"

QString StockSnapshotRequests::stockItemCollection(const QString& companyName, const QString& fromDate,
                                                   const QString& toDate)
{
    return QStringLiteral("<ENVELOPE>\n"
                          "  <HEADER>\n"
                          "    <VERSION>1</VERSION>\n"
                          "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                          "    <TYPE>Collection</TYPE>\n"
                          "    <ID>StockItemCollection</ID>\n"
                          "  </HEADER>\n"
                          "  <BODY>\n"
                          "    <DESC>\n"
                          "      <STATICVARIABLES>\n"
                          "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                          "        <SVCURRENTCOMPANY>") +
           TallyPayloads::_esc(companyName) +
           QStringLiteral("</SVCURRENTCOMPANY>\n"
                          "        <SVFROMDATE TYPE=\"Date\">") +
           TallyPayloads::_esc(fromDate) +
           QStringLiteral("</SVFROMDATE>\n"
                          "        <SVTODATE TYPE=\"Date\">") +
           TallyPayloads::_esc(toDate) +
           QStringLiteral("</SVTODATE>\n"
                          "      </STATICVARIABLES>\n"
                          "      <TDL>\n"
                          "        <TDLMESSAGE>\n"
                          "          <COLLECTION NAME=\"StockItemCollection\">\n"
                          "            <TYPE>StockItem</TYPE>\n"
                          "            <NATIVEMETHOD>Name, Parent, Category, GUID, MasterID, AlterID,\n"
                          "              GSTApplicable, GSTTypeOfSupply, TCSApplicable,\n"
                          "              Description, Narration, CostingMethod, ValuationMethod,\n"
                          "              IsCostTrackingOn, IsCostCentresOn, IsBatchWiseOn,\n"
                          "              IsPerishableOn, HasMfgDate, BaseUnits, AdditionalUnits,\n"
                          "              InclusiveTax, Denominator, Conversion,\n"
                          "              OpeningBalance, OpeningValue, OpeningRate,\n"
                          "              ClosingBalance, ClosingValue, StandardRate,\n"
                          "              GSTDETAILS.*, HSNDETAILS.*\n"
                          "            </NATIVEMETHOD>\n"
                          "          </COLLECTION>\n"
                          "        </TDLMESSAGE>\n"
                          "      </TDL>\n"
                          "    </DESC>\n"
                          "  </BODY>\n"
                          "</ENVELOPE>");
}
