// The ids of rows that walks passed are given up when enough have piled up (BlockTable.h), except the
// ones a handle on the table names. Only the handles know which those are, so every handle of the process
// is on one list, and the ids are given up between two calls of a handle's user, when no id is held
// anywhere but in the handles.
#include "TableImpl.h"

#include <algorithm>

namespace bde {

std::vector<const Table::Impl*>& Table::Impl::listedHandles()
{
    // Never destroyed, so that handles destroyed during static destruction still find it.
    static auto* all = new std::vector<const Impl*>;
    return *all;
}

Table::Impl::Listed::Listed(const Impl* handle) : handle_(handle)
{
    listedHandles().push_back(handle);
}

Table::Impl::Listed::~Listed()
{
    auto& all = listedHandles();
    all.erase(std::find(all.begin(), all.end(), handle_));
}

void Table::Impl::namedRowIds(std::vector<RowId>& into) const
{
    for (const auto& id : {row_, editRow_, insertBefore_})
        if (id)
            into.push_back(*id);
}

void Table::Impl::giveUpPassedRowIds()
{
    if (!lease_.valid())
        return;
    SharedTable& table = lease_.table();
    if (!table.rowIdsPiledUp())
        return;
    std::vector<RowId> named;
    for (const Impl* handle : listedHandles())
        if (handle->lease_.valid() && &handle->lease_.table() == &table)
            handle->namedRowIds(named);
    table.giveUpRowIdsExcept(std::move(named));
}

} // namespace bde
