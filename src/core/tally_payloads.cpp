#include "core/tally_payloads.h"

QString TallyPayloads::_esc(const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

QString TallyPayloads::listOfCompanies()
{
    return QStringLiteral("<ENVELOPE>\n"
                          "  <HEADER>\n"
                          "    <VERSION>1</VERSION>\n"
                          "    <TALLYREQUEST>Export</TALLYREQUEST>\n"
                          "    <TYPE>Collection</TYPE>\n"
                          "    <ID>List of Companies</ID>\n"
                          "  </HEADER>\n"
                          "  <BODY>\n"
                          "    <DESC>\n"
                          "      <STATICVARIABLES>\n"
                          "        <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                          "      </STATICVARIABLES>\n"
                          "    </DESC>\n"
                          "  </BODY>\n"
                          "</ENVELOPE>\n");
}

QString TallyPayloads::companiesOnDisk(const std::optional<QString>& dataPath)
{
    QString pathElement;
    if (dataPath && !dataPath->isEmpty()) {
        QString path = *dataPath;
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // Escaped like every other value: a folder name holding "&" or "<"
        // would otherwise break the request or change its meaning.
        pathElement = QStringLiteral("<SVPATH>") + _esc(path) + QStringLiteral("</SVPATH>");
    }
    return QStringLiteral("<ENVELOPE>\n"
                          "    <HEADER>\n"
                          "        <VERSION>1</VERSION>\n"
                          "        <TALLYREQUEST>Export</TALLYREQUEST>\n"
                          "        <TYPE>Collection</TYPE>\n"
                          "        <ID>Hostcmpondisk</ID>\n"
                          "    </HEADER>\n"
                          "    <BODY>\n"
                          "        <DESC>\n"
                          "            <STATICVARIABLES>\n"
                          "               <SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n"
                          "               ") +
           pathElement +
           QStringLiteral("\n"
                          "            </STATICVARIABLES>\n"
                          "            <TDL>\n"
                          "            <TDLMESSAGE>\n"
                          "               <COLLECTION Name='Hostcmpondisk'>\n"
                          "                   <TYPE>Company On Disk</TYPE>\n"
                          "                   <NATIVEMETHOD>Name</NATIVEMETHOD>\n"
                          "                   <FETCH>Name, CmpNumStr, StartingFrom, EndingAt</FETCH>\n"
                          "               </COLLECTION>\n"
                          "            </TDLMESSAGE>\n"
                          "            </TDL>\n"
                          "        </DESC>\n"
                          "    </BODY>\n"
                          "</ENVELOPE>\n");
}

QString TallyPayloads::connectionProbe()
{
    return QStringLiteral(
        "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST></HEADER></ENVELOPE>");
}
