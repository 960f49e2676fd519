#include "manager/scheduledrun.h"

#include "engine/downloadforms.h"
#include "engine/frontend.h"
#include "manager/frmschedule.h"
#include "shared/extratimer.h"
#include "shared/utilities.h"

#include <vector>

void RunSchedule()
{
    auto& queue = engine::frontEnd();
    // Rows are taken first: a start that asks or finishes quickly may move rows meanwhile, and
    // each row is then started at the position it has by then.
    std::vector<engine::RowHandle> rows;
    const int count = queue.queueRowCount();
    for (int i = 1; i <= count; ++i)
        if (engine::RowHandle row = queue.queueRow(i))
            rows.push_back(std::move(row));

    for (const engine::RowHandle& row : rows) {
        const int position = row->queuePosition();
        if (position < 1)
            continue;
        const QString percent = row->cell(engine::Column::Percent);
        if (percent == QLatin1String("0 %") || percent == QLatin1String("100%"))
            continue;
        StartNewDownload(row->cell(engine::Column::Url), row->cell(engine::Column::SavePath), position);
    }
}

void runScheduleTick(frmSchedule& schedule, ExtraTimer& timer, QWidget* mainWindow)
{
    if (!schedule.isLoaded())
        schedule.Load();
    if (schedule.InitTimer(false)) {
        ScheduleRunning = true;
        RunSchedule();
        ScheduleRunning = false;
        timer.setEnabled(false);
        schedule.ArmNextDay();
    }
    RefreshAll(mainWindow);
}
