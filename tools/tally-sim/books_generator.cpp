#include "books_generator.h"

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim_random.h"

namespace {

struct State
{
    const char* name;
    const char* code; // the first two characters of a GSTIN registered there
    const char* city;
    int pinPrefix;
};

constexpr std::array<State, 10> states{{{"Maharashtra", "27", "Mumbai", 400},
                                        {"Gujarat", "24", "Ahmedabad", 380},
                                        {"Karnataka", "29", "Bengaluru", 560},
                                        {"Tamil Nadu", "33", "Chennai", 600},
                                        {"Delhi", "07", "New Delhi", 110},
                                        {"Uttar Pradesh", "09", "Lucknow", 226},
                                        {"West Bengal", "19", "Kolkata", 700},
                                        {"Rajasthan", "08", "Jaipur", 302},
                                        {"Kerala", "32", "Kochi", 682},
                                        {"Telangana", "36", "Hyderabad", 500}}};

// Party names hold the characters that readers of TallyPrime's answers get
// wrong: an ampersand, an apostrophe, a Latin-1 letter.
constexpr std::array<std::string_view, 16> partyStems{
    "Shree Balaji",     "Mahalaxmi",    "Om Sai",      "Ganesh", "Patel", "Kumar",
    "Sri Venkateswara", "New India",    "Royal",       "Modern", "Apex",  "D'Souza",
    "Gupta's",          "Mehta & Sons", "Café Corner", "Vinayak"};
constexpr std::array<std::string_view, 10> partyEndings{
    "Traders", "Enterprises", "Agencies", "Distributors", "Industries",
    "Stores",  "Suppliers",   "& Co",     "Pvt Ltd",      "LLP"};
constexpr std::array<std::string_view, 8> streets{"Station Road", "M.G. Road",         "Gandhi Nagar",
                                                  "Market Yard",  "Industrial Estate", "Ring Road",
                                                  "Nehru Chowk",  "Link Road"};
constexpr std::array<std::string_view, 8> people{"Ramesh Kumar", "Sunita Shah", "Anil Mehta",  "Priya Nair",
                                                 "Vikram Singh", "Kavita Rao",  "Suresh Iyer", "Neha Joshi"};

struct Bank
{
    const char* ledger;
    const char* bank;
    const char* ifscPrefix;
};
constexpr std::array<Bank, 4> banks{{{"HDFC Bank", "HDFC Bank", "HDFC0"},
                                     {"State Bank of India", "State Bank of India", "SBIN0"},
                                     {"ICICI Bank", "ICICI Bank", "ICIC0"},
                                     {"Axis Bank", "Axis Bank", "UTIB0"}}};

struct ItemKind
{
    const char* stem;
    const char* group;
    const char* unit;
    const char* hsn;
    int rate; // total GST percent
};
constexpr std::array<ItemKind, 12> itemKinds{
    {{"Copper Wire 2.5 sqmm", "Electrical Goods", "Mtr", "85444999", 18},
     {"LED Bulb 9W", "Electrical Goods", "Nos", "85395000", 12},
     {"Ceiling Fan 1200mm", "Electrical Goods", "Nos", "84145110", 18},
     {"MCB 32A", "Electrical Goods", "Nos", "85362010", 18},
     {"PVC Pipe 1 inch", "Finished Goods", "Mtr", "39172390", 18},
     {"Cotton Fabric", "Raw Materials", "Mtr", "52081190", 5},
     {"Steel Rod 12mm", "Raw Materials", "Kgs", "72142090", 18},
     {"Basmati Rice", "Finished Goods", "Kgs", "10063020", 5},
     {"Refined Oil", "Finished Goods", "Ltr", "15121910", 5},
     {"Corrugated Box", "Packing Material", "Nos", "48191010", 12},
     {"Switch Board 6 Way", "Electrical Goods", "Nos", "85371000", 18},
     {"Cable Tie Pack", "Packing Material", "Box of 12 Nos", "39269099", 18}}};

// TallyPrime's own groups: the fifteen at the top level and their
// sub-groups, in the order TallyPrime lists them.
struct GroupSeed
{
    const char* name;
    const char* parent;
};
constexpr std::array<GroupSeed, 28> builtInGroups{{{"Branch / Divisions", "Primary"},
                                                   {"Capital Account", "Primary"},
                                                   {"Current Assets", "Primary"},
                                                   {"Current Liabilities", "Primary"},
                                                   {"Direct Expenses", "Primary"},
                                                   {"Direct Incomes", "Primary"},
                                                   {"Fixed Assets", "Primary"},
                                                   {"Indirect Expenses", "Primary"},
                                                   {"Indirect Incomes", "Primary"},
                                                   {"Investments", "Primary"},
                                                   {"Loans (Liability)", "Primary"},
                                                   {"Misc. Expenses (ASSET)", "Primary"},
                                                   {"Purchase Accounts", "Primary"},
                                                   {"Sales Accounts", "Primary"},
                                                   {"Suspense A/c", "Primary"},
                                                   {"Bank Accounts", "Current Assets"},
                                                   {"Bank OD A/c", "Loans (Liability)"},
                                                   {"Cash-in-Hand", "Current Assets"},
                                                   {"Deposits (Asset)", "Current Assets"},
                                                   {"Duties & Taxes", "Current Liabilities"},
                                                   {"Loans & Advances (Asset)", "Current Assets"},
                                                   {"Provisions", "Current Liabilities"},
                                                   {"Reserves & Surplus", "Capital Account"},
                                                   {"Secured Loans", "Loans (Liability)"},
                                                   {"Stock-in-Hand", "Current Assets"},
                                                   {"Sundry Creditors", "Current Liabilities"},
                                                   {"Sundry Debtors", "Current Assets"},
                                                   {"Unsecured Loans", "Loans (Liability)"}}};

constexpr std::array<const char*, 18> builtInVoucherTypes{
    "Contra",        "Credit Note",    "Debit Note",        "Delivery Note",  "Journal",     "Memorandum",
    "Payment",       "Physical Stock", "Purchase",          "Purchase Order", "Receipt",     "Receipt Note",
    "Rejections In", "Rejections Out", "Reversing Journal", "Sales",          "Sales Order", "Stock Journal"};

class Builder
{
public:
    // Releases from 2021 on name the GST rate rows Central Tax, State Tax and
    // Integrated Tax; a company kept from earlier has CGST, SGST/UTGST and
    // IGST. Half the companies have each, by their seed, so that the draws
    // (and with them the books) stay what they were.
    Builder(const SimCompany& company, std::uint32_t seed)
        : _company(company), _draw(seed), _newerTaxNames(seed % 2 == 1)
    {
    }

    std::shared_ptr<SimBooks> build()
    {
        _books = std::make_shared<SimBooks>(_guid());
        _state = &states[std::size_t(_draw.below(int(states.size())))];
        _pan = _panFor('C');
        _gstin = _gstinFor(*_state, _pan);
        _companyMaster();
        _groups();
        _ledgers();
        _units();
        _godowns();
        _stockGroups();
        _stockItems();
        _voucherTypes();
        _taxUnits();
        _laterAlterations();
        return _books;
    }

private:
    // ---- values ---------------------------------------------------------
    std::string _hex(int digits)
    {
        static constexpr char hex[] = "0123456789abcdef";
        std::string text;
        for (int i = 0; i < digits; ++i)
            text.push_back(hex[_draw.below(16)]);
        return text;
    }
    std::string _guid() { return _hex(8) + "-" + _hex(4) + "-" + _hex(4) + "-" + _hex(4) + "-" + _hex(12); }
    std::string _digits(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text.push_back(char('0' + _draw.below(10)));
        return text;
    }
    std::string _letters(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text.push_back(char('A' + _draw.below(26)));
        return text;
    }
    // A PAN: five letters (the fourth tells the holder's kind), four digits, a letter.
    std::string _panFor(char holder)
    {
        std::string pan = _letters(3);
        pan.push_back(holder);
        return pan + _letters(1) + _digits(4) + _letters(1);
    }
    // A GSTIN with its check character computed as the tax authority does.
    static std::string _gstinFor(const State& state, const std::string& pan)
    {
        static constexpr std::string_view alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string gstin = std::string(state.code) + pan + "1Z";
        int sum = 0;
        for (std::size_t i = 0; i < gstin.size(); ++i) {
            const int value = int(alphabet.find(gstin[i])) * (i % 2 == 0 ? 1 : 2);
            sum += value / 36 + value % 36;
        }
        gstin.push_back(alphabet[std::size_t((36 - sum % 36) % 36)]);
        return gstin;
    }
    std::string _pincode(const State& state) { return std::to_string(state.pinPrefix) + _digits(3); }
    std::string _mobile() { return std::string(1, char('6' + _draw.below(4))) + _digits(9); }
    static std::string _slug(std::string_view name)
    {
        std::string slug;
        for (char c : name) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                slug.push_back(c);
            else if (c >= 'A' && c <= 'Z')
                slug.push_back(char(c - 'A' + 'a'));
        }
        return slug.empty() ? std::string("info") : slug.substr(0, 16);
    }
    // An amount in paise: whole rupees, now and then with fifty paise.
    std::int64_t _amount(std::int64_t lowRupees, std::int64_t highRupees)
    {
        return _draw.between(lowRupees, highRupees) * 100 + (_draw.below(4) == 0 ? 50 : 0);
    }
    static void setList(SimObject& object, const char* list, const std::vector<std::string>& lines)
    {
        auto& entries = object.list(list);
        for (const auto& line : lines) {
            SimObject entry;
            entry.set(list, SimValue::string(line));
            entries.push_back(std::move(entry));
        }
    }
    // The name, or with the next free number after it when taken.
    static std::string unique(std::string name, std::set<std::string>& used, std::map<std::string, int>& next,
                              const char* separator)
    {
        const std::string stem = name;
        int& n = next[stem];
        if (n == 0)
            n = 2;
        while (used.count(name))
            name = stem + separator + std::to_string(n++);
        used.insert(name);
        return name;
    }
    std::string _unique(std::string name)
    {
        return unique(std::move(name), _usedLedgerNames, _nextLedgerSuffix, " ");
    }

    // ---- company ----------------------------------------------------------
    std::string _formalName() const
    {
        const auto cut = _company.name.find(" (from ");
        return cut == std::string::npos ? _company.name : _company.name.substr(0, cut);
    }

    void _companyMaster()
    {
        SimMaster& company = _books->add(MasterKind::Company, _company.name);
        SimObject& d = company.data;
        const std::string lastYearStart =
            std::to_string(std::stoi(_company.endingAt.substr(0, 4)) - 1) + "0401";
        d.set("BooksFrom", SimValue::date(_company.startingFrom));
        d.set("StartingFrom", SimValue::date(_company.startingFrom));
        d.set("FormalName", SimValue::string(_formalName()));
        d.set("BasicCompanyFormalName", SimValue::string(_formalName()));
        d.set("StateName", SimValue::string(_state->name));
        d.set("CountryName", SimValue::string("India"));
        d.set("PINCode", SimValue::string(_pincode(*_state)));
        d.set("PhoneNumber", SimValue::string("022-" + _digits(8)));
        d.set("MobileNumbers", SimValue::string(_mobile()));
        d.set("FaxNumber", SimValue::string(""));
        d.set("Email", SimValue::string("accounts@" + _slug(_formalName()) + ".in"));
        d.set("Website", SimValue::string("www." + _slug(_formalName()) + ".in"));
        d.set("IncomeTaxNumber", SimValue::string(_pan));
        d.set("GSTRegistrationNumber", SimValue::string(_gstin));
        d.set("InterstateSTNumber", SimValue::string(""));
        const std::string cin = "U" + _digits(5) +
                                std::string(_state->code == std::string("27") ? "MH" : "DL") +
                                _company.startingFrom.substr(0, 4) + "PTC" + _digits(6);
        d.set("CINNumber", SimValue::string(cin));
        d.set("XBRLCIN", SimValue::string(""));
        d.set("CurrentPeriodFrom", SimValue::date(lastYearStart));
        d.set("CurrentPeriodTo", SimValue::date(_company.endingAt));
        d.set("EWayBillApplicableType", SimValue::string("Invoice Value"));
        d.set("EWayBillInterstateThreshold", SimValue::amount(5000000));
        d.set("CNoteAsInvoice", SimValue::logical(true));
        d.set("DNoteAsInvoice", SimValue::logical(false));
        d.set("PurcAsInvoice", SimValue::logical(_draw.below(2) == 0));
        d.set("IsTCSOn", SimValue::logical(false));
        d.set("IsTDSOn", SimValue::logical(true));
        // TallyPrime keeps a blank line where the user left one; readers drop it.
        setList(d, "Address",
                {std::to_string(1 + _draw.below(300)) + ", " + std::string(_draw.from(streets)), "",
                 std::string(_state->city) + " - " + d.text("PINCode")});
    }

    // ---- accounts -----------------------------------------------------------
    void _groups()
    {
        for (const auto& seed : builtInGroups) {
            SimMaster& group = _books->add(MasterKind::Group, seed.name, true);
            group.data.set("Parent", SimValue::string(seed.parent));
        }
        for (const auto& [name, parent] : std::array<std::pair<const char*, const char*>, 4>{
                 {{"Debtors - North Zone", "Sundry Debtors"},
                  {"Debtors - Export", "Sundry Debtors"},
                  {"Office Expenses", "Indirect Expenses"},
                  {"Creditors - Local", "Sundry Creditors"}}}) {
            SimMaster& group = _books->add(MasterKind::Group, name);
            group.data.set("Parent", SimValue::string(parent));
        }
    }

    SimMaster& _ledger(const std::string& name, const char* parent, std::int64_t openingPaise,
                       bool builtIn = false)
    {
        SimMaster& ledger = _books->add(MasterKind::Ledger, _unique(name), builtIn);
        SimObject& d = ledger.data;
        d.set("Parent", SimValue::string(parent));
        d.set("MailingName", SimValue::string(""));
        d.set("OpeningBalance", SimValue::amount(openingPaise));
        // Without vouchers a ledger closes where it opened; the voucher
        // generator will move ClosingBalance by its entries.
        d.set("ClosingBalance", SimValue::amount(openingPaise));
        d.set("IsBillWiseOn", SimValue::logical(false));
        d.set("IsDeemedPositive", SimValue::logical(openingPaise < 0));
        d.set("IsTDSApplicable", SimValue::logical(false));
        d.set("IsTCSApplicable", SimValue::logical(false));
        d.set("GSTApplicable", SimValue::string("Not Applicable"));
        d.set("CountryName", SimValue::string("India"));
        _openingTotal += openingPaise;
        return ledger;
    }

    void gstDetails(SimObject& owner, const std::string& from, int totalRate, const std::string& hsn,
                    const char* source = "Specify Details Here") const
    {
        SimObject detail;
        detail.set("ApplicableFrom", SimValue::date(from));
        detail.set("CalculationType", SimValue::string("On Value"));
        detail.set("HSNCode", SimValue::string(hsn));
        detail.set("HSNMasterName", SimValue::string(""));
        detail.set("Taxability", SimValue::string(totalRate > 0 ? "Taxable" : "Exempt"));
        detail.set("NatureOfGoods", SimValue::string(""));
        detail.set("SrcOfGSTDetails", SimValue::string(source));
        detail.set("GSTNatureOfTransaction", SimValue::string(""));
        detail.set("IsReverseChargeApplicable", SimValue::logical(false));
        SimObject state;
        state.set("StateName", SimValue::string("Any"));
        const std::string half =
            totalRate % 2 == 0 ? std::to_string(totalRate / 2) : std::to_string(totalRate / 2) + ".5";
        for (const auto& [head, rate] : std::array<std::pair<const char*, std::string>, 4>{
                 {{_newerTaxNames ? "Central Tax" : "CGST", half},
                  {_newerTaxNames ? "State Tax" : "SGST/UTGST", half},
                  {_newerTaxNames ? "Integrated Tax" : "IGST", std::to_string(totalRate)},
                  {"Cess", "0"}}}) {
            SimObject rateDetail;
            rateDetail.set("GSTRateDutyHead", SimValue::string(head));
            rateDetail.set("GSTRateValuationType",
                           SimValue::string(rate == "0" ? "Not Applicable" : "Based on Value"));
            rateDetail.set("GSTRate", SimValue::rate(rate));
            state.list("RateDetails").push_back(std::move(rateDetail));
        }
        detail.list("StatewiseDetails").push_back(std::move(state));
        owner.list("GSTDetails").push_back(std::move(detail));
    }

    void _party(bool debtor, int index)
    {
        const State& state = states[std::size_t(_draw.below(int(states.size())))];
        std::string name = std::string(_draw.from(partyStems)) + " " + std::string(_draw.from(partyEndings));
        if (index >= int(partyStems.size() * partyEndings.size()) / 2)
            name += " (" + std::string(state.city) + ")";
        const char* parent = debtor ? (_draw.below(5) == 0 ? "Debtors - North Zone" : "Sundry Debtors")
                                    : (_draw.below(6) == 0 ? "Creditors - Local" : "Sundry Creditors");
        const std::int64_t opening = _draw.below(5) == 0 ? 0 : (debtor ? -1 : 1) * _amount(500, 900000);
        SimMaster& ledger = _ledger(name, parent, opening);
        SimObject& d = ledger.data;
        const bool registered = _draw.below(5) != 0;
        const std::string pan = _panFor(_draw.below(3) == 0 ? 'P' : (_draw.below(2) == 0 ? 'C' : 'F'));
        d.set("MailingName", SimValue::string(_draw.below(4) == 0 ? "" : ledger.name()));
        d.set("PartyGSTIN", SimValue::string(registered ? _gstinFor(state, pan) : ""));
        d.set("GSTRegistrationType", SimValue::string(registered ? "Regular" : "Unregistered/Consumer"));
        d.set("IncomeTaxNumber", SimValue::string(registered || _draw.below(2) == 0 ? pan : ""));
        d.set("LedStateName", SimValue::string(state.name));
        d.set("PINCode", SimValue::string(_pincode(state)));
        setList(d, "Address",
                {"Shop No. " + std::to_string(1 + _draw.below(99)) + ", " + std::string(_draw.from(streets)),
                 std::string(state.city)});
        d.set("LedgerPhone",
              SimValue::string(_draw.below(2) == 0 ? "" : "0" + _digits(2) + "-" + _digits(8)));
        d.set("LedgerMobile", SimValue::string(_mobile()));
        d.set("LedgerContact", SimValue::string(std::string(_draw.from(people))));
        d.set("Email", SimValue::string(_draw.below(3) == 0 ? "" : _slug(ledger.name()) + "@gmail.com"));
        d.set("EmailCC", SimValue::string(""));
        d.set("IsBillWiseOn", SimValue::logical(true));
        d.set("BillCreditPeriod", SimValue::string(std::to_string(15 * (1 + _draw.below(6))) + " Days"));
        if (debtor && _draw.below(3) == 0)
            d.set("CreditLimit", SimValue::amount(-_draw.between(1, 50) * 1000000));
    }

    void _ledgers()
    {
        _ledger("Cash", "Cash-in-Hand", -_amount(2000, 80000), true);
        _ledger("Profit & Loss A/c", "Primary", 0, true);
        SimMaster& capital = _ledger(std::string(_draw.from(people)) + " Capital", "Capital Account", 0);
        for (int b = 0; b < 2; ++b) {
            const Bank& bank = banks[std::size_t((_draw.below(2) + b * 2) % int(banks.size()))];
            SimMaster& ledger = _ledger(bank.ledger, "Bank Accounts", -_amount(10000, 2500000));
            SimObject& d = ledger.data;
            d.set("IFSCode", SimValue::string(std::string(bank.ifscPrefix) + _digits(6)));
            d.set("BankingConfigBank", SimValue::string(bank.bank));
            d.set("BankDetails", SimValue::string(_digits(14)));
            d.set("BranchName", SimValue::string(std::string(_state->city) + " Main"));
            d.set("BankAccHolderName", SimValue::string(_formalName()));
            d.set("IsBillWiseOn", SimValue::logical(false));
        }
        _ledger("ICICI Bank OD A/c", "Bank OD A/c", _amount(50000, 900000));
        struct Duty
        {
            const char* name;
            const char* head;
            const char* rate;
        };
        for (const Duty& duty : std::array<Duty, 6>{{{"Output CGST", "CGST", "9"},
                                                     {"Output SGST", "SGST/UTGST", "9"},
                                                     {"Output IGST", "IGST", "18"},
                                                     {"Input CGST", "CGST", "9"},
                                                     {"Input SGST", "SGST/UTGST", "9"},
                                                     {"Input IGST", "IGST", "18"}}}) {
            const bool output = duty.name[0] == 'O';
            SimMaster& ledger =
                _ledger(duty.name, "Duties & Taxes", (output ? 1 : -1) * _amount(1000, 90000));
            ledger.data.set("TaxType", SimValue::string("GST"));
            ledger.data.set("GSTDutyHead", SimValue::string(duty.head));
            ledger.data.set("RateOfTaxCalculation", SimValue::rate(duty.rate));
        }
        SimMaster& tds = _ledger("TDS Payable - Contractors", "Duties & Taxes", _amount(500, 20000));
        tds.data.set("TaxType", SimValue::string("TDS"));
        tds.data.set("TDSDeducteeType", SimValue::string("Company - Resident"));
        SimMaster& roundOff = _ledger("Round Off", "Indirect Expenses", 0);
        roundOff.data.set("RoundingMethod", SimValue::string("Normal Rounding"));
        roundOff.data.set("RoundingLimit", SimValue::amount(100));
        for (int rate : {18, 12, 5, 0}) {
            for (const char* side : {"Sales", "Purchase"}) {
                if (rate == 5 && side[0] == 'P')
                    continue;
                const std::string name =
                    std::string(side) +
                    (rate > 0 ? " - GST " + std::to_string(rate) + "%" : std::string(" - Exempt"));
                SimMaster& ledger = _ledger(name, side[0] == 'S' ? "Sales Accounts" : "Purchase Accounts", 0);
                ledger.data.set("GSTApplicable", SimValue::string("Applicable"));
                ledger.data.set("GSTTypeOfSupply", SimValue::string("Goods"));
                ledger.data.set("IsDeemedPositive", SimValue::logical(side[0] == 'P'));
                gstDetails(ledger.data, "20170701", rate, "");
            }
        }
        for (const auto& [name, parent] : std::array<std::pair<const char*, const char*>, 11>{
                 {{"Freight Inward", "Direct Expenses"},
                  {"Wages", "Direct Expenses"},
                  {"Rent", "Indirect Expenses"},
                  {"Salary", "Indirect Expenses"},
                  {"Electricity Charges", "Office Expenses"},
                  {"Printing & Stationery", "Office Expenses"},
                  {"Telephone Charges", "Office Expenses"},
                  {"Discount Received", "Indirect Incomes"},
                  {"Interest Received", "Indirect Incomes"},
                  {"Furniture & Fixtures", "Fixed Assets"},
                  {"Computers", "Fixed Assets"}}}) {
            const bool asset = std::string_view(parent) == "Fixed Assets";
            _ledger(name, parent, asset ? -_amount(20000, 400000) : 0);
        }
        _ledger("Loan from Director", "Unsecured Loans", _amount(100000, 1500000));
        _ledger("Security Deposit - Landlord", "Deposits (Asset)", -_amount(50000, 300000));

        const int parties =
            std::max(0, _company.ledgerCount - int(_books->masters(MasterKind::Ledger).size()));
        for (int i = 0; i < parties; ++i)
            _party(i % 5 < 3, i);

        // Opening balances agree, as TallyPrime insists: the owner's capital
        // takes the difference.
        capital.data.set("OpeningBalance", SimValue::amount(-_openingTotal));
        capital.data.set("ClosingBalance", SimValue::amount(-_openingTotal));
    }

    // ---- inventory ----------------------------------------------------------
    void _units()
    {
        struct UnitSeed
        {
            const char* name;
            const char* formal;
            int decimals;
        };
        for (const UnitSeed& seed : std::array<UnitSeed, 5>{{{"Nos", "Numbers", 0},
                                                             {"Kgs", "Kilograms", 3},
                                                             {"Mtr", "Metres", 2},
                                                             {"Ltr", "Litres", 2},
                                                             {"Box", "Box", 0}}}) {
            SimMaster& unit = _books->add(MasterKind::Unit, seed.name);
            unit.data.set("OriginalName", SimValue::string(seed.name));
            unit.data.set("FormalName", SimValue::string(seed.formal));
            unit.data.set("IsSimpleUnit", SimValue::logical(true));
            unit.data.set("IsTallyCreatedUOM", SimValue::logical(false));
            unit.data.set("DecimalPlaces", SimValue::integer(seed.decimals));
        }
        SimMaster& compound = _books->add(MasterKind::Unit, "Box of 12 Nos");
        compound.data.set("OriginalName", SimValue::string("Box of 12 Nos"));
        compound.data.set("FormalName", SimValue::string(""));
        compound.data.set("IsSimpleUnit", SimValue::logical(false));
        compound.data.set("IsTallyCreatedUOM", SimValue::logical(false));
        compound.data.set("DecimalPlaces", SimValue::integer(0));
        compound.data.set("BaseUnits", SimValue::string("Box"));
        compound.data.set("AdditionalUnits", SimValue::string("Nos"));
        compound.data.set("Conversion", SimValue::rate("12"));
    }

    void _godowns()
    {
        for (const auto& [name, parent, external] : std::array<std::tuple<const char*, const char*, bool>, 4>{
                 {{"Main Location", "Primary", false},
                  {"Bhiwandi Warehouse", "Primary", false},
                  {"Shop Floor", "Main Location", false},
                  {"Job Work - Kumar Fabricators", "Primary", true}}}) {
            SimMaster& godown =
                _books->add(MasterKind::Godown, name, std::string_view(name) == "Main Location");
            godown.data.set("Parent", SimValue::string(parent));
            godown.data.set("HasNoSpace", SimValue::logical(false));
            godown.data.set("IsExternal", SimValue::logical(external));
            godown.data.set("IsInternal", SimValue::logical(false));
        }
    }

    static void hsnDetails(SimObject& owner, const std::string& from, const std::string& hsn,
                           const char* source)
    {
        SimObject detail;
        detail.set("ApplicableFrom", SimValue::date(from));
        detail.set("HSNCode", SimValue::string(hsn));
        detail.set("HSNClassificationName", SimValue::string(""));
        detail.set("SrcOfHSNDetails", SimValue::string(source));
        owner.list("HSNDetails").push_back(std::move(detail));
    }

    void _stockGroups()
    {
        for (const auto& [name, parent] :
             std::array<std::pair<const char*, const char*>, 4>{{{"Raw Materials", "Primary"},
                                                                 {"Finished Goods", "Primary"},
                                                                 {"Packing Material", "Raw Materials"},
                                                                 {"Electrical Goods", "Finished Goods"}}}) {
            SimMaster& group = _books->add(MasterKind::StockGroup, name);
            SimObject& d = group.data;
            d.set("Parent", SimValue::string(parent));
            d.set("IsAddable", SimValue::logical(std::string_view(name) != "Finished Goods"));
            d.set("BaseUnits", SimValue::string(""));
            if (std::string_view(name) == "Electrical Goods") {
                // A rate change: the group's GST history holds both entries.
                d.set("GSTApplicable", SimValue::string("Applicable"));
                gstDetails(d, "20170701", 12, "8536");
                gstDetails(d, "20250101", 18, "8536");
                hsnDetails(d, "20170701", "8536", "Specify Details Here");
            } else {
                d.set("GSTApplicable", SimValue::string("Not Applicable"));
            }
        }
    }

    void _stockItems()
    {
        std::set<std::string> used;
        std::map<std::string, int> next;
        for (int i = 0; i < _company.itemCount; ++i) {
            const ItemKind& kind = itemKinds[std::size_t(_draw.below(int(itemKinds.size())))];
            const std::string name = unique(kind.stem, used, next, " - ");
            SimMaster& item = _books->add(MasterKind::StockItem, name);
            SimObject& d = item.data;
            const std::string unit = kind.unit;
            d.set("Parent", SimValue::string(kind.group));
            d.set("Category", SimValue::string("Not Applicable"));
            d.set("GSTApplicable", SimValue::string("Applicable"));
            d.set("GSTTypeOfSupply", SimValue::string("Goods"));
            d.set("Description", SimValue::string(""));
            d.set("Narration", SimValue::string(""));
            d.set("CostingMethod", SimValue::string("Avg. Cost"));
            d.set("ValuationMethod", SimValue::string("Avg. Price"));
            d.set("IsCostTrackingOn", SimValue::logical(false));
            d.set("IsCostCentresOn", SimValue::logical(false));
            d.set("IsBatchWiseOn", SimValue::logical(false));
            d.set("IsPerishableOn", SimValue::logical(false));
            d.set("HasMfgDate", SimValue::logical(false));
            d.set("BaseUnits", SimValue::string(unit));
            // Boxes are also counted in cartons of 12, TallyPrime's alternate unit.
            const bool alternate = std::string_view(kind.stem) == "Corrugated Box";
            const std::string alternateUnit = alternate ? "Box" : "";
            const std::int64_t perAlternate = alternate ? 12 : 0;
            d.set("AdditionalUnits", SimValue::string(alternate ? "Box" : "Not Applicable"));
            d.set("InclusiveTax", SimValue::logical(false));
            d.set("Denominator", SimValue::integer(alternate ? 12 : 1));
            d.set("Conversion", SimValue::integer(alternate ? 1 : 0));
            // Compound units hold whole boxes; simple ones now and then a part.
            const bool compound = unit.find(" of ") != std::string::npos;
            const std::int64_t quantity =
                _draw.below(6) == 0 ? 0
                                    : _draw.between(1, 500) * 1000 + (compound ? 0 : 500 * _draw.below(2));
            const std::int64_t ratePaise = _draw.between(20, 5000) * 100;
            const std::int64_t value = -(quantity * ratePaise / 1000);
            const std::string unitShown = compound ? std::string("Box") : unit;
            d.set("OpeningBalance", SimValue::quantity(quantity, unitShown, alternateUnit, perAlternate));
            d.set("OpeningValue", SimValue::amount(value));
            d.set("OpeningRate", SimValue::string(SimFormatRate(ratePaise, unitShown)));
            d.set("ClosingBalance", SimValue::quantity(quantity, unitShown, alternateUnit, perAlternate));
            d.set("ClosingValue", SimValue::amount(value));
            d.set("StandardRate", SimValue::string(""));
            if (std::string_view(kind.group) == "Electrical Goods" && _draw.below(3) == 0) {
                // Tax details taken from the stock group.
                gstDetails(d, "20170701", kind.rate, "", "As per Company/Stock Group");
                hsnDetails(d, "20170701", "", "As per Company/Stock Group");
            } else {
                gstDetails(d, "20170701", kind.rate == 18 ? 28 : kind.rate, kind.hsn);
                if (kind.rate == 18)
                    gstDetails(d, "20171115", 18, kind.hsn);
                hsnDetails(d, "20170701", kind.hsn, "Specify Details Here");
            }
        }
    }

    static std::string SimFormatRate(std::int64_t paise, const std::string& unit)
    {
        char text[48];
        std::snprintf(text, sizeof text, "%lld.%02lld/%s", static_cast<long long>(paise / 100),
                      static_cast<long long>(paise % 100), unit.c_str());
        return text;
    }

    // ---- voucher types and registrations ------------------------------------
    static SimObject series(const std::string& name, const char* method, const std::string& prefix,
                            const std::string& from)
    {
        SimObject s;
        s.set("Name", SimValue::string(name));
        s.set("NumberingMethod", SimValue::string(method));
        // A series without prefix is numbered by TallyPrime's own statistics.
        s.set("NumberingSubMethod", SimValue::string(prefix.empty() ? "Auto Stat Number" : ""));
        s.set("BeginningNumber", SimValue::integer(1));
        s.set("WidthOfNumber", SimValue::integer(prefix.empty() ? 0 : 4));
        s.set("PrefillZero", SimValue::logical(!prefix.empty()));
        SimObject emptyPrefix;
        emptyPrefix.set("Date", SimValue::date(""));
        emptyPrefix.set("Name", SimValue::string(""));
        s.list("PrefixList").push_back(emptyPrefix);
        if (!prefix.empty()) {
            SimObject entry;
            entry.set("Date", SimValue::date(from));
            entry.set("Name", SimValue::string(prefix));
            s.list("PrefixList").push_back(entry);
        }
        s.list("SuffixList").push_back(emptyPrefix);
        SimObject restart;
        restart.set("Date", SimValue::date(from));
        restart.set("RestartFrom", SimValue::string("Yearly"));
        restart.set("PeriodBeginnigNum", SimValue::integer(1));
        s.list("RestartFromList").push_back(restart);
        return s;
    }

    void _voucherType(const std::string& name, const std::string& parent, bool builtIn)
    {
        SimMaster& type = _books->add(MasterKind::VoucherType, name, builtIn);
        SimObject& d = type.data;
        const bool sales = parent == "Sales";
        const bool invoice =
            sales || parent == "Purchase" || parent == "Credit Note" || parent == "Debit Note";
        const char* method =
            sales ? "Automatic (Manual Override)" : (parent == "Journal" ? "Manual" : "Automatic");
        d.set("Parent", SimValue::string(parent));
        d.set("IsActive", SimValue::logical(parent != "Memorandum" && parent != "Reversing Journal"));
        d.set("NumberingMethod", SimValue::string(method));
        d.set("IsPrintAfterSave", SimValue::logical(sales));
        d.set("IsDefaultGSTApplicable", SimValue::logical(invoice));
        d.set("PrefixNumber", SimValue::string(""));
        d.set("SuffixNumber", SimValue::string(""));
        d.set("StartNumber", SimValue::integer(1));
        d.set("WidthOfNumericalPart", SimValue::integer(0));
        d.set("CurrentVoucherNumber", SimValue::integer(1));
        d.set("VchPrintBankName", SimValue::string(sales ? _firstBank : ""));
        d.set("VchPrintTitle", SimValue::string(sales ? "Tax Invoice" : ""));
        d.set("VchPrintJurisdiction", SimValue::string(sales ? _state->city : ""));
        d.set("VchPrintDecl",
              SimValue::string(
                  sales ? "We declare that this invoice shows the actual price of the goods described "
                          "and that all particulars are true and correct."
                        : ""));
        d.set("VchPrintAddlDecl", SimValue::string(""));
        const std::string fyStart = _company.startingFrom;
        const std::string yy = fyStart.substr(2, 2);
        const std::string next = std::to_string((std::stoi(yy) + 1) % 100);
        const std::string prefix = sales ? (name == "Sales" ? "INV/" : "BR/") + yy + "-" +
                                               (next.size() < 2 ? "0" + next : next) + "/"
                                         : std::string();
        d.list("VoucherNumberSeries").push_back(series("Default", method, prefix, fyStart));
        if (sales)
            d.list("VoucherNumberSeries").push_back(series("Branch", method, "BRN/", fyStart));
    }

    void _voucherTypes()
    {
        _firstBank = _books->masters(MasterKind::Ledger).size() > 3
                         ? _books->masters(MasterKind::Ledger)[3].name()
                         : std::string();
        for (const char* name : builtInVoucherTypes)
            _voucherType(name, name, true);
        _voucherType("Sales - Branch", "Sales", false);
        _voucherType("Cash Receipt", "Receipt", false);
    }

    void _taxUnit(const std::string& name, const State& state, const std::string& gstin, bool intra)
    {
        SimMaster& unit = _books->add(MasterKind::TaxUnit, name);
        SimObject& d = unit.data;
        d.set("TaxType", SimValue::string("GST"));
        d.set("TaxRegistration", SimValue::string(gstin));
        d.set("StateName", SimValue::string(state.name));
        d.set("GSTRegNumber", SimValue::string(gstin));
        d.set("RegistrationType", SimValue::string("Regular"));
        d.set("UsedFor", SimValue::string("GST"));
        d.set("EWayBillApplicableType", SimValue::string("Invoice Value"));
        d.set("IsEwayBillApplicableForIntra", SimValue::logical(intra));
        d.set("EwayBillApplicableAmount", SimValue::amount(5000000));
        d.set("EwayBillApplicableAmountIntra", SimValue::amount(intra ? 10000000 : 0));
        SimObject detail;
        detail.set("RegistrationType", SimValue::string("Regular"));
        detail.set("FromDate", SimValue::date("20170701"));
        detail.set("PlaceOfSupply", SimValue::string(state.name));
        detail.set("StateName", SimValue::string(state.name));
        d.list("GSTRegistrationDetails").push_back(std::move(detail));
    }

    void _taxUnits()
    {
        _taxUnit(std::string(_state->name) + " Registration", *_state, _gstin, true);
        const State& other = states[std::size_t(
            (std::size_t(_state - states.data()) + 1 + std::size_t(_draw.below(8))) % states.size())];
        _taxUnit(std::string(other.name) + " Registration", other, _gstinFor(other, _pan), false);
        // A VAT registration from before GST; readers of GST registrations skip it.
        SimMaster& vat = _books->add(MasterKind::TaxUnit, "VAT Registration");
        vat.data.set("TaxType", SimValue::string("VAT"));
        vat.data.set("TaxRegistration", SimValue::string(std::string(_state->code) + _digits(9) + "V"));
        vat.data.set("StateName", SimValue::string(_state->name));
        vat.data.set("UsedFor", SimValue::string("VAT"));
    }

    // Some masters were altered after they were made, so AlterIDs do not
    // follow the order in which TallyPrime lists the masters.
    void _laterAlterations()
    {
        for (MasterKind kind : allMasterKinds) {
            if (kind == MasterKind::Company)
                continue;
            for (auto& master : _books->masters(kind)) {
                if (_draw.below(12) == 0)
                    _books->touch(master);
            }
        }
    }

    const SimCompany& _company;
    SimRandom _draw;
    bool _newerTaxNames = false;
    std::shared_ptr<SimBooks> _books;
    const State* _state = nullptr;
    std::string _pan;
    std::string _gstin;
    std::string _firstBank;
    std::int64_t _openingTotal = 0;
    std::set<std::string> _usedLedgerNames;
    std::map<std::string, int> _nextLedgerSuffix;
};

} // namespace

std::shared_ptr<SimBooks> BooksGenerator::generate(const SimCompany& company, std::uint32_t seed)
{
    return Builder(company, seed).build();
}
