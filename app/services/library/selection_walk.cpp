/*
 * Merges several sorted index scans into one ordered stream of row ids. Each scan holds its
 * current row; the loop picks the foremost key, moves on every scan that stands on it and hands
 * the row id to the visitor. A scan leaves the list when it has no more rows.
 */
#include "services/library/selection_walk.h"

#include "services/library/row_stepper.h"

#include <memory>
#include <tuple>
#include <vector>

namespace SelectionWalk {

bool walk(SQLite::Database &db, const MessageSelection &selection, const MessageSelection::Narrowing &narrowing,
          bool newestFirst, const std::function<Next(qint64 rowid)> &visit)
{
    struct Scan {
        std::unique_ptr<RowStepper> rows;
        bool dated = false; // NULL dates sort below every date
        long double date = 0; // holds every 64-bit integer and every real exactly
        qint64 rid = 0;
        auto key() const { return std::tuple(dated, date, rid); }
    };
    std::vector<Scan> scans;
    bool comparable = true;
    const auto advance = [&comparable](Scan &scan) {
        if (!scan.rows->step())
            return false;
        scan.rid = scan.rows->integer(0);
        scan.dated = !scan.rows->isNull(1);
        const std::optional<long double> date = scan.rows->number(1);
        // One date that is present but not numeric ends the merge for good, as the flag is never
        // set back.
        comparable = comparable && (!scan.dated || date);
        scan.date = date.value_or(0);
        return true;
    };
    for (const MessageSelection::Branch &branch : selection.branches) {
        const std::string sql = selection.branchSql(branch, narrowing) + MessageSelection::orderBy(newestFirst);
        Scan scan{std::make_unique<RowStepper>(db, sql.c_str())};
        scan.rows->restart(selection.branchValues(branch, narrowing));
        if (advance(scan))
            scans.push_back(std::move(scan));
    }
    while (comparable && !scans.empty()) {
        auto first = scans.begin();
        for (auto scan = scans.begin(); scan != scans.end(); ++scan) {
            if (newestFirst ? scan->key() > first->key() : scan->key() < first->key())
                first = scan;
        }
        // A copy of the key, because advancing changes the very scan that first points to.
        const auto taken = first->key();
        // With scans at ids 5, 5 and 7 of one date, oldest first, both fives advance together, so
        // 5 is visited once.
        std::erase_if(scans, [&](Scan &scan) { return scan.key() == taken && !advance(scan); });
        if (!comparable)
            break;
        if (visit(std::get<2>(taken)) == Next::stop)
            return true;
    }
    return comparable;
}

} // namespace SelectionWalk
