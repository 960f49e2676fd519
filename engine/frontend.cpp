#include "engine/frontend.h"

#include "shared/urlnames.h"

#include <stdexcept>

namespace engine {

namespace {
FrontEnd* currentFrontEnd = nullptr;
}

FrontEnd& frontEnd()
{
    if (!currentFrontEnd)
        throw std::logic_error("no front end installed");
    return *currentFrontEnd;
}

bool rowCountsAgainstLimit(const DownloadRow& row)
{
    const QString percent = row.cell(Column::Percent);
    return countsAgainstLimit(std::u16string_view(reinterpret_cast<const char16_t*>(percent.utf16()), std::size_t(percent.size())));
}

std::vector<RowHandle> FrontEnd::queueRowsCountingAgainstLimit()
{
    std::vector<RowHandle> rows;
    for (int position = 1; position <= queueRowCount(); ++position) {
        if (RowHandle row = queueRow(position); row && rowCountsAgainstLimit(*row))
            rows.push_back(std::move(row));
    }
    return rows;
}

void setFrontEnd(FrontEnd* frontEnd)
{
    currentFrontEnd = frontEnd;
}

} // namespace engine
