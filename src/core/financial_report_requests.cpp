#include "core/financial_report_requests.h"

#include "core/tally_payloads.h"

QString FinancialReportRequests::nativeFinancialReport(const QString& companyName, const QString& fromDate,
                                                       const QString& toDate, const QString& reportName)
{
    return QStringLiteral("<ENVELOPE>\n"
                          "  <HEADER>\n"
                          "    <VERSION>1</VERSION>\n"
                          "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                          "    <TYPE>Data</TYPE>\n"
                          "    <ID>") +
           TallyPayloads::_esc(reportName) +
           QStringLiteral("</ID>\n"
                          "  </HEADER>\n"
                          "  <BODY>\n"
                          "    <DESC>\n"
                          "      <STATICVARIABLES>\n"
                          "        <SVCURRENTCOMPANY>") +
           TallyPayloads::_esc(companyName) +
           QStringLiteral("</SVCURRENTCOMPANY>\n"
                          "        <SVFROMDATE TYPE=\"Date\">") +
           TallyPayloads::_esc(fromDate) +
           QStringLiteral("</SVFROMDATE>\n"
                          "        <SVTODATE TYPE=\"Date\">") +
           TallyPayloads::_esc(toDate) +
           QStringLiteral("</SVTODATE>\n"
                          "        <EXPLODEFLAG>Yes</EXPLODEFLAG>\n"
                          "        <EXPLODEALL>Yes</EXPLODEALL>\n"
                          "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                          "      </STATICVARIABLES>\n"
                          "    </DESC>\n"
                          "  </BODY>\n"
                          "</ENVELOPE>");
}
