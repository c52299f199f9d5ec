#include "services/library/folded_rows.h"

#include "services/library/per_library_state.h"
#include "services/library/row_stepper.h"

#include <string>

namespace FoldedRows {

namespace {

std::shared_ptr<const MessageMarks> find(SQLite::Database &db)
{
    auto folded = std::make_shared<MessageMarks>(db);
    RowStepper rows(db, (std::string("SELECT ROWID FROM message WHERE ") + kCondition).c_str());
    while (rows.step())
        folded->mark(rows.integer(0), 1);
    return folded;
}

} // namespace

std::shared_ptr<const MessageMarks> of(SQLite::Database &db)
{
    static PerLibraryState<std::shared_ptr<const MessageMarks>> known;
    return known.of(db, find);
}

} // namespace FoldedRows
