#include "engine/downloadforms.h"

#include "engine/frmdownload.h"
#include "engine/frmexist.h"
#include "engine/parseurl.h"
#include "platform/ui/prompter.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/utilities.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <array>
#include <memory>

bool ScheduleRunning = false;
qint16 ScheduleExistAction = 0;

namespace {

using Pool = std::array<std::unique_ptr<frmDownload>, DownloadFormCount>;

// Never destroyed by the exit handlers: exit() may come while a box that a window owns is open
// (Qt leaves that way when the display goes), and the window would free the box on the stack. The
// windows go with the application object (releasePool) or with the process.
Pool& pool()
{
    union Storage {
        Pool windows;
        Storage() : windows() {}
        ~Storage() {}
    };
    static Storage storage;
    return storage.windows;
}

// The windows must go while the application object still stands; its destructor runs post routines first.
void releasePool()
{
    for (auto& window : pool())
        window.reset();
}

bool isRunning(int index)
{
    const auto& window = pool()[index];
    return window && window->isDownloadRunning();
}

// The index whose window holds the download of item, or -1.
int runningWindowOf(const engine::RowHandle& item)
{
    for (int i = 0; i < DownloadFormCount; ++i)
        if (isRunning(i) && pool()[i]->lstItem == item)
            return i;
    return -1;
}

ParsedUrl parse(const QString& URL)
{
    return ParseURL(URL, engine::frontEnd().savedLogins());
}

// Indexes follow row positions while they can: the window of the row's own index when it is free.
// Rows removed from the queue shift positions against indexes; a window is tied to its row by
// handle, so any free window can carry the download. -1 when all windows are busy.
int freeIndex(int preferred)
{
    if (preferred >= 0 && preferred < DownloadFormCount && !isRunning(preferred))
        return preferred;
    for (int i = 0; i < DownloadFormCount; ++i)
        if (!isRunning(i))
            return i;
    return -1;
}

void tellPoolFull(const QString& URL)
{
    platform::ui::messageBox(
        QStringLiteral("All %1 download windows are busy, so this download stays in the queue:\r\n%2\r\n"
                       "Start it again when a download has finished.")
            .arg(DownloadFormCount)
            .arg(displayUrl(URL)),
        platform::ui::Buttons::Ok, platform::ui::Icon::Information);
}

bool parsedOrTold(const ParsedUrl& parsed)
{
    if (!parsed.valid)
        platform::ui::messageBox(parsed.error, platform::ui::Buttons::Ok, platform::ui::Icon::Warning);
    return parsed.valid;
}

qint32 askExistAction(const QString& savePath)
{
    ExistAction = 0;
    if (FileLenOk(savePath)) {
        if (ScheduleRunning) {
            ExistAction = scheduleExistAction(ScheduleExistAction);
        } else {
            frmExist question;
            question.exec();
        }
    }
    return ExistAction;
}

// Takes the window for the download before anything is asked, so that a URL arriving during the
// question gets another one and counts this one against the server's limit.
frmDownload& reserve(int index, const engine::RowHandle& item, const QString& URL)
{
    frmDownload& window = DownloadForms(index);
    window.beginNewDownload();
    window.intAssignedIndex = index;
    window.applySkinOnMe();
    window.lstItem = item;
    window.strURL = URL;
    return window;
}

void launch(frmDownload& window, const ParsedUrl& parsed, const QString& URL, const QString& savePath)
{
    window.setExistAction(askExistAction(savePath));
    // Unloaded while the question was open (shutdown): nothing to start.
    if (!window.isDownloadRunning())
        return;
    window.setParsedUrl(parsed);
    window.show();
    window.strSaveTo = savePath;
    window.txtSaveTo->setText(savePath);
    window.showURL(URL);
    window.StartDownload();
}

QStringList newRowCells(const QString& URL, const QString& savePath, const QString& status)
{
    return {savePath, QStringLiteral("0%"), QStringLiteral("N/A"), QStringLiteral("N/A"), status, URL};
}

void yieldToEvents(int times)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

} // namespace

frmDownload& DownloadForms(int index)
{
    auto& window = pool().at(std::size_t(index));
    if (!window) {
        static const bool releaseHooked = (qAddPostRoutine(releasePool), true);
        Q_UNUSED(releaseHooked);
        window = std::make_unique<frmDownload>();
    }
    return *window;
}

qint32 scheduleExistAction(qint16 choice)
{
    switch (choice) {
    case 2:
        return -1;
    case 3:
        return -2;
    default:
        return 0;
    }
}

void StartNewDownload(const QString& URL, const QString& savePath, int row)
{
    const ParsedUrl parsed = parse(URL);
    if (!parsedOrTold(parsed))
        return;
    engine::RowHandle item;
    if (row >= 1) {
        item = engine::frontEnd().queueRow(row);
        // A row that is gone, or already under way in a window, has nothing to start.
        if (!item || runningWindowOf(item) >= 0)
            return;
    }
    const int preferred = row >= 1 ? row - 1 : engine::frontEnd().queueRowCount();
    const int index = freeIndex(preferred);
    if (index < 0) {
        if (!item)
            AddLaterDownload(URL, savePath);
        tellPoolFull(URL);
        return;
    }
    if (!item)
        item = engine::frontEnd().addQueueRow(1, newRowCells(URL, savePath, QStringLiteral("N/A")));
    launch(reserve(index, item, URL), parsed, URL, savePath);
}

engine::RowHandle AddLaterDownload(const QString& URL, const QString& savePath)
{
    engine::RowHandle row = engine::frontEnd().addQueueRow(1, newRowCells(URL, savePath, QStringLiteral("Not Downloaded")));
    ExistAction = -2;
    return row;
}

void RestartDownload(const QString& URL, const QString& savePath, int row, const engine::RowHandle& item)
{
    if (!item)
        return;
    const ParsedUrl parsed = parse(URL);
    if (!parsedOrTold(parsed))
        return;
    int index = runningWindowOf(item);
    if (index < 0)
        index = freeIndex(row - 1);
    if (index < 0) {
        tellPoolFull(URL);
        return;
    }
    launch(reserve(index, item, URL), parsed, URL, savePath);
}

void SaveDownloadResumeStates()
{
    for (auto& window : pool())
        if (window && window->isDownloadRunning())
            window->writeResumeState();
}

void UnloadDownloadWindows()
{
    for (auto& window : pool()) {
        yieldToEvents(14);
        if (window)
            window->Unload();
        yieldToEvents(14);
    }
}

double TransferRate(int index)
{
    const auto& window = pool().at(std::size_t(index));
    return window ? window->intTransferRate : 0;
}

bool isRowDownloading(const engine::RowHandle& row)
{
    return runningWindowOf(row) >= 0;
}

QStringList runningDownloadUrls()
{
    QStringList urls;
    for (int i = 0; i < DownloadFormCount; ++i)
        if (isRunning(i))
            urls << pool()[i]->strURL;
    return urls;
}

QString StoppedRowStatus()
{
    return SetCaptionfromINI(QStringLiteral("11055"), QStringLiteral("Paused/Stopped"));
}
