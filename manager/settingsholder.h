#pragma once

// The settings that the URL intake and the saved-login lookup read, as last stored: the
// registry values of the settings window (with its defaults) and "Settings.ini". The settings
// window edits its own controls and stores them; the holder is loaded again after every store,
// so an open dialog's unsaved edits never reach a download.

#include "engine/frontend.h"
#include "manager/settingsmapping.h"
#include "shared/monitorlists.h"

#include <QString>

#include <filesystem>
#include <vector>

// Destination snapshot, taken at every load.
extern bool DestSameDir;
extern bool DestLastDir;
extern bool DestFileType;
extern bool DestFileInfo;
extern bool DestByServer;
extern bool DestByDate;
extern bool DestByExt;
extern QString DestSameDirPath;
extern QString DestParentDir;

// Full path of the last file chosen in the save-as prompt; line 1 of "Settings.ini".
extern QString LastSavePath;

// The lists as the reset buttons put them back.
inline const QString DefaultMonitorTypes = QString::fromLatin1(ShippedMonitorTypes);
inline const QString DefaultMonitorServers = QString::fromLatin1(ShippedMonitorServers);

struct FileTypeRow {
    QString type;   // extension without its dot
    QString folder;
};

class SettingsHolder {
public:
    // The one holder of the program.
    static SettingsHolder& instance();
    // Makes LoadRegSettings load the holder first thing, at start-up and after every store.
    static void install();

    // Registry values, the destination snapshot and "Settings.ini".
    void load();
    // Loads once when nothing has loaded yet (a fresh program that skipped LoadRegSettings).
    void ensureLoaded();
    // Empties both lists and fills them, and LastSavePath, from "Settings.ini".
    void loadFromIni();
    // Writes "Settings.ini" from the lists and LastSavePath; the old file stays when this fails.
    bool saveToIni() const;

    // The settings window's values as stored (monitor lists, limits, "Save To"...).
    SettingsForm stored;

    std::vector<FileTypeRow> fileTypes;
    std::vector<engine::SavedLogin> logins;

private:
    void takeSnapshot() const;

    bool loaded_ = false;
};

// "Settings.ini" in the data folder.
std::filesystem::path settingsIniPath();

// The user's download folder (the XDG download folder when it exists), else the home folder.
QString defaultDownloadFolder();
// The folder of LastSavePath; the user's download folder when it has none.
QString lastSaveFolder();
