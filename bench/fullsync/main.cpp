// The two stage limits of one full sync, measured on the same data the
// bridge just handled (run by bench/fullsync/run.sh after the sync):
//   parse: a pugixml DOM parse (load_buffer) of every answer TallyPrime gives
//          to the requests of a full sync, summed; fetching is not counted;
//   gzip:  a libdeflate level-6 gzip of the bulk payload the cloud received.
// With the bridge's own figures (--wall, --cpu, --rss-kib, --stall-ms,
// --requests) it prints the summary against the targets: CPU at most 2 x the
// limit (parse + gzip), wall less the emulators' time at most 1.2 x, peak
// memory at most 96 MiB whatever the company's size, no event-loop stall
// above 50 ms. With --fetch-only 1 it only asks the requests (so that
// tally-sim has written every answer once before the bridge is timed).
//
//   bench_fullsync_limits --tally URL --company NAME [--bulk FILE] [--fetch-only 1]
//                         [--vouchers V] [--years Y] [--wall S] [--cpu S] [--rss-kib K]
//                         [--stall-ms MS] [--requests N]
//
// Figures are warm: each answer is parsed three times, the first (on fresh
// memory) is printed as "cold" and the best of the other two counts; the gzip
// output buffer is touched before the timed runs, and the better of two runs
// counts.

#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>

#include <httplib.h>
#include <libdeflate.h>
#include <malloc.h>
#include <pugixml.hpp>
#include <zlib.h>

#include "core/base/clock.h"
#include "core/base/utf8_text.h"
#include "core/tally/readers/company_info_reader.h"
#include "core/tally/requests/company_info_requests.h"
#include "core/tally/requests/financial_report_requests.h"
#include "core/tally/requests/group_ledger_requests.h"
#include "core/tally/requests/inventory_requests.h"
#include "core/tally/requests/outstanding_requests.h"
#include "core/tally/requests/voucher_requests.h"
#include "core/tally/requests/voucher_type_requests.h"
#include "core/values/financial_year.h"
#include "core/values/fy_ranges.h"
#include "core/values/month_ranges.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double mebibyte = 1024.0 * 1024.0;
constexpr double memoryTargetMib = 96.0;
// Answers at least this large get a line of their own.
constexpr std::size_t listedAnswerBytes = 1 << 20;

double secondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double mib(double bytes)
{
    return bytes / mebibyte;
}

struct Answer
{
    std::string label;
    std::string bytes;
    double fetchSeconds = 0;
    double coldSeconds = 0;
    double warmSeconds = 0;
};

struct Options
{
    std::string tallyUrl;
    std::string company;
    std::string bulkFile;
    long vouchers = 0;
    int years = 0;
    std::optional<double> wall;
    std::optional<double> cpu;
    std::optional<double> rssKib;
    std::optional<double> cloudSeconds; // the bulk upload and cloud-sim's import, waited for by the bridge
    std::optional<double> stallMs;
    std::optional<long> requests;
    bool fetchOnly = false;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    std::map<std::string, std::string> values;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag.rfind("--", 0) != 0 || i + 1 >= argc)
            throw std::runtime_error(
                "usage: bench_fullsync_limits --tally URL --company NAME --bulk FILE "
                "[--vouchers V] [--years Y] [--wall S] [--cpu S] [--rss-kib K] [--cloud-seconds S] "
                "[--stall-ms MS] [--requests N] [--fetch-only 1]");
        values[flag] = argv[++i];
    }
    const auto take = [&values](const std::string& flag) -> std::optional<std::string> {
        const auto found = values.find(flag);
        if (found == values.end())
            return std::nullopt;
        std::string value = found->second;
        values.erase(found);
        return value;
    };
    options.tallyUrl = take("--tally").value_or("");
    options.company = take("--company").value_or("");
    options.bulkFile = take("--bulk").value_or("");
    if (const auto v = take("--vouchers"))
        options.vouchers = std::stol(*v);
    if (const auto v = take("--years"))
        options.years = std::stoi(*v);
    if (const auto v = take("--wall"))
        options.wall = std::stod(*v);
    if (const auto v = take("--cpu"))
        options.cpu = std::stod(*v);
    if (const auto v = take("--rss-kib"))
        options.rssKib = std::stod(*v);
    if (const auto v = take("--cloud-seconds"))
        options.cloudSeconds = std::stod(*v);
    if (const auto v = take("--stall-ms"))
        options.stallMs = std::stod(*v);
    if (const auto v = take("--requests"))
        options.requests = std::stol(*v);
    if (const auto v = take("--fetch-only"))
        options.fetchOnly = *v == "1";
    if (!values.empty())
        throw std::runtime_error("unknown option " + values.begin()->first);
    if (options.tallyUrl.empty() || options.company.empty() ||
        (options.bulkFile.empty() && !options.fetchOnly))
        throw std::runtime_error("--tally, --company and --bulk are required");
    return options;
}

// One exchange as the bridge has it: the body posted as UTF-8, the answer
// kept as UTF-8 (a single-byte answer re-encoded).
std::string fetch(httplib::Client& tally, const QString& request)
{
    const QByteArray body = request.toUtf8();
    httplib::Result result =
        tally.Post("/", body.constData(), std::size_t(body.size()), "text/xml; charset=utf-8");
    if (!result)
        throw std::runtime_error("TallyPrime request failed: " + httplib::to_string(result.error()));
    if (result->status != 200)
        throw std::runtime_error("TallyPrime answered HTTP " + std::to_string(result->status));
    if (Utf8Text::isValid(result->body))
        return std::move(result->body);
    const QByteArray utf8 = Utf8Text::fromLatin1(result->body);
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

// The requests of a full sync, in its order; the financial years come from
// the company's books-beginning date, as the bridge works them out.
std::vector<Answer> fetchAnswers(httplib::Client& tally, const QString& company)
{
    std::vector<Answer> answers;
    const auto add = [&](std::string label, const QString& request) {
        const auto start = SteadyClock::now();
        std::string bytes = fetch(tally, request);
        answers.push_back(Answer{std::move(label), std::move(bytes), secondsSince(start)});
    };

    add("company info", CompanyInfoRequests::companyInfo(company));
    const CompanyInfoRecord info = CompanyInfoReader::readCompany(answers.back().bytes, company);
    const std::optional<QString> booksFrom =
        info.booksFrom.isEmpty() ? std::nullopt : std::optional<QString>(info.booksFrom);
    const QList<FyRange> ranges =
        FyRanges::compute(booksFrom, Clock::instance().now().toLocalTime().date()).ranges();
    add("company GST registrations", CompanyInfoRequests::companyGstRegistrations(company));
    add("company address", CompanyInfoRequests::companyAddress(company));

    const auto [fyFrom, fyTo] = FinancialYear::_currentFYRange();
    const QString today = FinancialYear::_todayYmd();
    add("groups", GroupLedgerRequests::groupCollection(company, std::nullopt));
    add("ledgers", GroupLedgerRequests::ledgerCollection(company, fyFrom, std::nullopt, today));
    add("round-off ledgers", GroupLedgerRequests::roundOffLedgers(company));
    add("stock groups", InventoryRequests::stockGroupCollection(company, std::nullopt));
    add("stock items", InventoryRequests::stockItemCollection(company, fyFrom, fyTo));
    add("godowns", InventoryRequests::godownCollection(company, std::nullopt));
    add("units", InventoryRequests::uomCollection(company, std::nullopt));
    add("voucher types", VoucherTypeRequests::voucherTypeCollection(company));
    add("voucher type series", VoucherTypeRequests::voucherTypeSeries(company));
    add("tax units", VoucherTypeRequests::taxUnitCollection(company));
    for (const FyRange& range : ranges)
        add("stock items " + range.label.toStdString(),
            InventoryRequests::stockItemCollection(company, range.from, range.to));
    // A month at a time, as the bridge asks in a full sync.
    for (const FyRange& range : ranges) {
        for (const auto& [from, to] : MonthRanges::of(range.from, range.to))
            add("vouchers " + from.toStdString(),
                VoucherRequests::voucherCollection(company, from, std::nullopt, to));
    }
    add("outstandings",
        OutstandingRequests::ledgerOutstandings(company, FinancialYear::_currentFyFrom(), today));
    add("open bills", OutstandingRequests::openBills(company));
    for (const FyRange& range : ranges) {
        for (const QString& report :
             {FinancialReportRequests::balanceSheet, FinancialReportRequests::profitAndLoss,
              FinancialReportRequests::trialBalance})
            add(report.toStdString() + " " + range.label.toStdString(),
                FinancialReportRequests::nativeFinancialReport(company, range.from, range.to, report));
    }
    return answers;
}

// The first parse of each answer runs on fresh memory (cold); the best of
// the next two is the warm figure.
void timeParses(std::vector<Answer>& answers)
{
    for (int pass = 0; pass < 3; ++pass) {
        for (Answer& answer : answers) {
            pugi::xml_document document;
            const auto start = SteadyClock::now();
            const pugi::xml_parse_result result =
                document.load_buffer(answer.bytes.data(), answer.bytes.size());
            const double seconds = secondsSince(start);
            if (pass == 0) {
                answer.coldSeconds = seconds;
                if (!result)
                    std::printf("  warning: %s does not parse: %s at byte %lld\n", answer.label.c_str(),
                                result.description(), static_cast<long long>(result.offset));
            } else if (pass == 1 || seconds < answer.warmSeconds) {
                answer.warmSeconds = seconds;
            }
        }
    }
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every gzip member of the body, one after the other.
std::string gunzip(const std::string& compressed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        throw std::runtime_error("inflateInit2 failed");
    std::string plain;
    std::vector<char> chunk(4 << 20);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        plain.append(chunk.data(), chunk.size() - stream.avail_out);
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0)
                break;
            inflateReset(&stream);
        } else if (status != Z_OK) {
            inflateEnd(&stream);
            throw std::runtime_error("the bulk body is not valid gzip");
        }
    }
    inflateEnd(&stream);
    return plain;
}

struct GzipFigures
{
    std::size_t received = 0;
    std::size_t plain = 0;
    std::size_t compressed = 0;
    double seconds = 0;
    double cpuSeconds = 0;
};

GzipFigures timeGzip(const std::string& bulkFile)
{
    GzipFigures figures;
    std::string plain;
    {
        const std::string received = readFile(bulkFile);
        figures.received = received.size();
        plain = gunzip(received);
    }
    figures.plain = plain.size();
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    if (!compressor)
        throw std::runtime_error("libdeflate_alloc_compressor failed");
    const std::size_t bound = libdeflate_gzip_compress_bound(compressor, plain.size());
    std::vector<char> out(bound, 1); // touched, so the timed run does not fault pages in
    // Best of two: the machine is shared, and the limit is what the work
    // itself costs.
    for (int run = 0; run < 2; ++run) {
        const auto start = SteadyClock::now();
        const double cpuStart = threadCpuSeconds();
        figures.compressed =
            libdeflate_gzip_compress(compressor, plain.data(), plain.size(), out.data(), out.size());
        const double cpuSeconds = threadCpuSeconds() - cpuStart;
        const double seconds = secondsSince(start);
        if (run == 0 || seconds < figures.seconds) {
            figures.seconds = seconds;
            figures.cpuSeconds = cpuSeconds;
        }
    }
    libdeflate_free_compressor(compressor);
    if (figures.compressed == 0)
        throw std::runtime_error("libdeflate_gzip_compress failed");
    return figures;
}

int run(const Options& options)
{
    httplib::Client tally(options.tallyUrl);
    tally.set_connection_timeout(10, 0);
    tally.set_read_timeout(900, 0);
    tally.set_write_timeout(60, 0);

    const auto fetchStart = SteadyClock::now();
    std::vector<Answer> answers = fetchAnswers(tally, QString::fromStdString(options.company));
    const double tallySeconds = secondsSince(fetchStart);
    std::printf("fetched %zu answers in %.2f s (tally-sim's time, not counted)\n", answers.size(),
                tallySeconds);
    if (options.fetchOnly)
        return 0;

    timeParses(answers);
    std::size_t totalBytes = 0;
    std::size_t smallBytes = 0;
    std::size_t smallCount = 0;
    double coldSeconds = 0;
    double warmSeconds = 0;
    double smallSeconds = 0;
    double smallFetchSeconds = 0;
    const Answer* largest = &answers.front();
    for (const Answer& answer : answers) {
        totalBytes += answer.bytes.size();
        coldSeconds += answer.coldSeconds;
        warmSeconds += answer.warmSeconds;
        if (answer.bytes.size() > largest->bytes.size())
            largest = &answer;
        if (answer.bytes.size() >= listedAnswerBytes) {
            std::printf("  %-28s %7.1f MiB  parse %.3f s warm, %.3f s cold (%.0f MB/s warm); fetch %.2f s\n",
                        answer.label.c_str(), mib(double(answer.bytes.size())), answer.warmSeconds,
                        answer.coldSeconds, double(answer.bytes.size()) / 1e6 / answer.warmSeconds,
                        answer.fetchSeconds);
        } else {
            smallBytes += answer.bytes.size();
            smallSeconds += answer.warmSeconds;
            smallFetchSeconds += answer.fetchSeconds;
            ++smallCount;
        }
    }
    if (smallCount > 0)
        std::printf("  %-28s %7.1f MiB  parse %.3f s warm; fetch %.2f s\n",
                    (std::to_string(smallCount) + " smaller answers").c_str(), mib(double(smallBytes)),
                    smallSeconds, smallFetchSeconds);
    std::printf("answers: %.1f MiB in all, largest %s %.1f MiB (%zu bytes); parse %.2f s warm, %.2f s cold\n",
                mib(double(totalBytes)), largest->label.c_str(), mib(double(largest->bytes.size())),
                largest->bytes.size(), warmSeconds, coldSeconds);
    const std::size_t largestBytes = largest->bytes.size();
    const std::string largestLabel = largest->label;
    answers.clear();
    answers.shrink_to_fit();

    const GzipFigures gzip = timeGzip(options.bulkFile);
    std::printf("payload: %.1f MiB plain; received %.1f MiB gzipped; libdeflate level 6: %.1f MiB in %.2f s "
                "(%.2f s CPU, %.0f MB/s)\n",
                mib(double(gzip.plain)), mib(double(gzip.received)), mib(double(gzip.compressed)),
                gzip.seconds, gzip.cpuSeconds, double(gzip.plain) / 1e6 / gzip.seconds);

    const double limit = warmSeconds + gzip.seconds;
    std::printf("\n");
    if (options.wall && options.cpu && options.rssKib) {
        std::printf("vouchers %ld over %d years: bridge wall %.2f s, CPU %.2f s, peak RSS %.0f MiB\n",
                    options.vouchers, options.years, *options.wall, *options.cpu, *options.rssKib / 1024.0);
    }
    std::printf("limit: parse %.2f s (answers %.1f MiB, largest %.1f MiB) + gzip %.2f s = %.2f s\n",
                warmSeconds, mib(double(totalBytes)), mib(double(largestBytes)), gzip.seconds, limit);
    if (options.cpu)
        std::printf("CPU %.2f s = %.2f × limit (target ≤ 2.0)\n", *options.cpu, *options.cpu / limit);
    if (options.wall && options.cloudSeconds) {
        // The emulators' own work is inside the bridge's wall time: what is
        // left once their answer and import times are taken out is the
        // bridge's (an estimate: the bills upload and small waits remain).
        const double own = *options.wall - tallySeconds - *options.cloudSeconds;
        std::printf("wall %.2f s less tally-sim's answers (%.2f s) and the upload and import (%.2f s): %.2f s"
                    " = %.2f × limit (target ≤ 1.2)\n",
                    *options.wall, tallySeconds, *options.cloudSeconds, own, own / limit);
    }
    if (options.rssKib)
        std::printf("peak RSS %.1f MiB (target ≤ %.0f MiB at any size) → %.2f of the target\n",
                    *options.rssKib / 1024.0, memoryTargetMib, *options.rssKib / 1024.0 / memoryTargetMib);
    if (options.stallMs)
        std::printf("event loop: largest stall %.0f ms (target ≤ 50)\n", *options.stallMs);
    if (options.requests)
        std::printf("TallyPrime requests of the sync: %ld; largest single answer %.1f MiB (%s)\n",
                    *options.requests, mib(double(largestBytes)), largestLabel.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Freed memory stays in the process, so the second parse of an answer
    // runs on pages that are already mapped.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    try {
        return run(parseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_fullsync_limits: %s\n", error.what());
        return 1;
    }
}
