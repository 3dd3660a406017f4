/*
 * Seeds the fuzz targets with the bridge's own requests. An output directory, a company name and a
 * date range are taken from the command line. Each request is built for those arguments and
 * written as UTF-8 to its own XML file in that directory. The program stops at the first file it
 * cannot write.
 */
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QString>

#include "core/tally/requests/company_info_requests.h"
#include "core/tally/requests/financial_report_requests.h"
#include "core/tally/requests/group_ledger_requests.h"
#include "core/tally/requests/inventory_requests.h"
#include "core/tally/requests/outstanding_requests.h"
#include "core/tally/requests/tally_payloads.h"
#include "core/tally/requests/voucher_requests.h"
#include "core/tally/requests/voucher_type_requests.h"

// Writes the bridge's own TallyPrime requests, one file each, named
// TARGET__NAME.xml after the fuzz target their answers seed. scripts/fuzz-seeds
// sends them to tally-sim.
// Usage: fuzz_seed_requests DIR COMPANY FROM TO (dates YYYYMMDD)
int main(int argc, char** argv)
{
    // Exactly four arguments are needed after the program name; otherwise exit code 2 signals
    // misuse, distinct from the code 1 used for a write failure.
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DIR COMPANY FROM TO\n", argv[0]);
        return 2;
    }
    // The arguments are decoded with the local 8-bit encoding, so a company name with non-ASCII
    // characters depends on the system locale.
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString company = QString::fromLocal8Bit(argv[2]);
    const QString from = QString::fromLocal8Bit(argv[3]);
    const QString to = QString::fromLocal8Bit(argv[4]);
    // Each entry pairs a file stem with its built request. A stem such as master_readers__ledgers
    // begins with the target that its answer feeds, and several requests share one target.
    const std::pair<const char*, QString> requests[] = {
        {"discovery__companies", TallyPayloads::listOfCompanies()},
        {"discovery__on_disk", TallyPayloads::companiesOnDisk(std::nullopt)},
        {"discovery__probe", TallyPayloads::connectionProbe()},
        {"company_info__company", CompanyInfoRequests::companyInfo(company)},
        {"company_info__gst", CompanyInfoRequests::companyGstRegistrations(company)},
        {"company_info__address", CompanyInfoRequests::companyAddress(company)},
        {"master_readers__groups", GroupLedgerRequests::groupCollection(company, std::nullopt)},
        {"master_readers__ledgers", GroupLedgerRequests::ledgerCollection(company, from, std::nullopt, to)},
        {"master_readers__round_off", GroupLedgerRequests::roundOffLedgers(company)},
        {"master_readers__balances", GroupLedgerRequests::ledgerAllNativeBalances(company, from, to)},
        {"master_readers__stock_groups", InventoryRequests::stockGroupCollection(company, std::nullopt)},
        {"master_readers__stock_items", InventoryRequests::stockItemCollection(company, from, to)},
        {"master_readers__godowns", InventoryRequests::godownCollection(company, std::nullopt)},
        {"master_readers__units", InventoryRequests::uomCollection(company, std::nullopt)},
        {"master_readers__voucher_types", VoucherTypeRequests::voucherTypeCollection(company)},
        {"master_readers__number_series", VoucherTypeRequests::voucherTypeSeries(company)},
        {"company_info__tax_units", VoucherTypeRequests::taxUnitCollection(company)},
        {"outstandings__ledgers", OutstandingRequests::ledgerOutstandings(company, from, to)},
        {"bills__open", OutstandingRequests::openBills(company)},
        {"voucher_reader__year", VoucherRequests::voucherCollection(company, from, std::nullopt, to)},
        {"financial_reports__balance_sheet", FinancialReportRequests::nativeFinancialReport(
                                                 company, from, to, FinancialReportRequests::balanceSheet)},
        {"financial_reports__profit_loss", FinancialReportRequests::nativeFinancialReport(
                                               company, from, to, FinancialReportRequests::profitAndLoss)},
        {"financial_reports__trial_balance", FinancialReportRequests::nativeFinancialReport(
                                                 company, from, to, FinancialReportRequests::trialBalance)},
    };
    // mkpath also creates any missing parent directories. Its result is not checked, so a failure
    // here shows up as the first failed open below.
    QDir().mkpath(dir);
    for (const auto& [name, text] : requests) {
        // For example, this gives DIR/master_readers__units.xml; opening WriteOnly truncates any
        // existing file of that name.
        QFile file(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".xml"));
        // A failed open or a negative write result ends the run with code 1, and files already
        // written stay in place.
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
