#include "open_bills.h"

#include <map>
#include <string>
#include <utility>

std::deque<SimMaster> OpenBills::compute(const SimBooks& books)
{
    std::deque<SimMaster> bills;
    std::map<std::pair<std::string, std::string>, SimMaster*> byReference;
    for (const auto& voucher : books.vouchers()) {
        for (const auto& entry : voucher.ledgerEntries) {
            for (const auto& bill : entry.bills) {
                if (bill.type == "On Account" || bill.name.empty())
                    continue;
                SimMaster*& found = byReference[{entry.ledger, bill.name}];
                if (!found) {
                    found = &bills.emplace_back();
                    SimObject& d = found->data;
                    d.set("Name", SimValue::string(bill.name));
                    d.set("Parent", SimValue::string(entry.ledger));
                    d.set("BillDate", SimValue::date(bill.date));
                    d.set("BillCreditPeriod",
                          bill.dueDate.empty() ? SimValue::string("") : SimValue::date(bill.dueDate));
                    d.set("ClosingBalance", SimValue::amount(0));
                    d.set("BillId", SimValue::integer(std::int64_t(bills.size())));
                }
                found->data.value("ClosingBalance")->number += bill.amount;
            }
        }
    }
    return bills;
}
