#include "core/inventory_requests.h"
#include "core/tally_payloads.h"

namespace {

struct CollectionShape
{
    QString name;
    QString type;
    QString formulaName;
    QString formulaPrefix;
    QString nativeMethod;
};

QString indent(int level)
{
    return QString(level * 2, QLatin1Char(' '));
}

QString collectionRequest(const CollectionShape& shape, const QString& companyName,
                          const QString& dateVariables, std::optional<qint64> minAlterId)
{
    const bool filtered = minAlterId && *minAlterId >= 1;
    QString xml;
    xml += QStringLiteral("<ENVELOPE>\n");
    xml += indent(1) + QStringLiteral("<HEADER>\n");
    xml += indent(2) + QStringLiteral("<VERSION>1</VERSION>\n");
    xml += indent(2) + QStringLiteral("<TALLYREQUEST>Export</TALLYREQUEST>\n");
    xml += indent(2) + QStringLiteral("<TYPE>Collection</TYPE>\n");
    xml += indent(2) + QStringLiteral("<ID>") + shape.name + QStringLiteral("</ID>\n");
    xml += indent(1) + QStringLiteral("</HEADER>\n");
    xml += indent(1) + QStringLiteral("<BODY>\n");
    xml += indent(2) + QStringLiteral("<DESC>\n");
    xml += indent(3) + QStringLiteral("<STATICVARIABLES>\n");
    xml += indent(4) + QStringLiteral("<SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>\n");
    xml += indent(4) + QStringLiteral("<SVCURRENTCOMPANY>") + TallyPayloads::_esc(companyName) +
           QStringLiteral("</SVCURRENTCOMPANY>\n");
    xml += dateVariables;
    xml += indent(3) + QStringLiteral("</STATICVARIABLES>\n");
    xml += indent(3) + QStringLiteral("<TDL>\n");
    xml += indent(4) + QStringLiteral("<TDLMESSAGE>\n");
    xml += indent(5) + QStringLiteral("<COLLECTION NAME=\"") + shape.name + QStringLiteral("\">\n");
    xml += indent(6) + QStringLiteral("<TYPE>") + shape.type + QStringLiteral("</TYPE>\n");
    if (filtered)
        xml += indent(6) + QStringLiteral("<FILTER>") + shape.formulaName + QStringLiteral("</FILTER>\n");
    xml += indent(6) + QStringLiteral("<NATIVEMETHOD>") + shape.nativeMethod +
           QStringLiteral("</NATIVEMETHOD>\n");
    xml += indent(5) + QStringLiteral("</COLLECTION>\n");
    if (filtered)
        xml += indent(5) + QStringLiteral("<SYSTEM TYPE=\"Formulae\" NAME=\"") + shape.formulaName +
               QStringLiteral("\">") + shape.formulaPrefix + QString::number(*minAlterId) +
               QStringLiteral("</SYSTEM>\n");
    xml += indent(4) + QStringLiteral("</TDLMESSAGE>\n");
    xml += indent(3) + QStringLiteral("</TDL>\n");
    xml += indent(2) + QStringLiteral("</DESC>\n");
    xml += indent(1) + QStringLiteral("</BODY>\n");
    xml += QStringLiteral("</ENVELOPE>");
    return xml;
}

// The stock item method list is long enough to be kept over ten lines; the
// continuation lines sit one level below the NATIVEMETHOD tag.
QString stockItemMethods()
{
    const QString next = QStringLiteral(",\n") + indent(7);
    return QStringLiteral("Name, Parent, Category, GUID, MasterID, AlterID") + next +
           QStringLiteral("GSTApplicable, GSTTypeOfSupply, TCSApplicable") + next +
           QStringLiteral("Description, Narration, CostingMethod, ValuationMethod") + next +
           QStringLiteral("IsCostTrackingOn, IsCostCentresOn, IsBatchWiseOn") + next +
           QStringLiteral("IsPerishableOn, HasMfgDate, BaseUnits, AdditionalUnits") + next +
           QStringLiteral("InclusiveTax, Denominator, Conversion") + next +
           QStringLiteral("OpeningBalance, OpeningValue, OpeningRate") + next +
           QStringLiteral("ClosingBalance, ClosingValue, StandardRate") + next +
           QStringLiteral("GSTDETAILS.*") + next + QStringLiteral("HSNDETAILS.*\n") + indent(6);
}

} // namespace

QString InventoryRequests::stockGroupCollection(const QString& companyName, std::optional<qint64> minAlterId)
{
    static const CollectionShape shape{
        QStringLiteral("StockGroupCollection"), QStringLiteral("StockGroup"),
        QStringLiteral("StkGrpAlterIdFilter"),
        // Written as an entity here, plainly in the other three requests.
        QStringLiteral("$AlterID &gt; "),
        QStringLiteral(
            "Name, Parent, GUID, MasterID, AlterID, IsAddable, GSTApplicable, BaseUnits, "
            "GSTDETAILS.ApplicableFrom, GSTDETAILS.CalculationType, GSTDETAILS.GSTNatureOfTransaction, "
            "GSTDETAILS.Taxability, GSTDETAILS.STATEWISEDETAILS.StateName, "
            "GSTDETAILS.STATEWISEDETAILS.RATEDETAILS.GSTRateDutyHead, "
            "GSTDETAILS.STATEWISEDETAILS.RATEDETAILS.GSTRate, HSNDETAILS.ApplicableFrom, "
            "HSNDETAILS.HSNCode, HSNDETAILS.SrcOfHSNDetails")};
    return collectionRequest(shape, companyName, QString(), minAlterId);
}

QString InventoryRequests::stockItemCollection(const QString& companyName, const QString& fromDate,
                                               const QString& toDate, std::optional<qint64> minAlterId)
{
    static const CollectionShape shape{QStringLiteral("StockItemCollection"), QStringLiteral("StockItem"),
                                       QStringLiteral("StkAlterIdFilter"), QStringLiteral("$AlterID > "),
                                       stockItemMethods()};
    const QString dates = indent(4) + QStringLiteral("<SVFROMDATE TYPE=\"Date\">") +
                          TallyPayloads::_esc(fromDate) + QStringLiteral("</SVFROMDATE>\n") + indent(4) +
                          QStringLiteral("<SVTODATE TYPE=\"Date\">") + TallyPayloads::_esc(toDate) +
                          QStringLiteral("</SVTODATE>\n");
    return collectionRequest(shape, companyName, dates, minAlterId);
}

QString InventoryRequests::godownCollection(const QString& companyName, std::optional<qint64> minAlterId)
{
    static const CollectionShape shape{QStringLiteral("GodownCollection"), QStringLiteral("Godown"),
                                       QStringLiteral("GdnAlterIdFilter"), QStringLiteral("$AlterID > "),
                                       QStringLiteral("Name, Parent, AlterID, MasterID, GUID, HasNoSpace, "
                                                      "IsExternal, IsInternal")};
    return collectionRequest(shape, companyName, QString(), minAlterId);
}

QString InventoryRequests::uomCollection(const QString& companyName, std::optional<qint64> minAlterId)
{
    static const CollectionShape shape{
        QStringLiteral("UOMCollection"), QStringLiteral("Unit"), QStringLiteral("UOMAlterIdFilter"),
        QStringLiteral("$AlterID > "),
        QStringLiteral("Name, OriginalName, FormalName, IsSimpleUnit, "
                       "IsTallyCreatedUOM, AlterID, MasterID, GUID, DecimalPlaces")};
    return collectionRequest(shape, companyName, QString(), minAlterId);
}
