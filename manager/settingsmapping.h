#pragma once

// The settings window's values as its controls show them, read from and written to the registry.
// Kept apart from the window so that the mapping, its units and its defaults are tested directly.

#include "manager/settingsholder.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

struct SettingsForm {
    enum class NewDownload { Now, Later, Prompt };

    // The window's state before a load; a value that cannot be converted leaves its field as it is.
    // Monitor
    bool clickCapture = false;
    bool clipboard = false;
    QString monitorTypes;
    QString monitorServer;
    // Connections: numbers as typed; minutes for the two stall intervals, KB for the rollback.
    QString timeout;
    bool stopResume = false;
    QString timeResume;
    QString timeNoResume;
    bool retry = false;
    QString retryTime;
    QString retries;
    QString rollback;
    // Information
    qint32 downloads = 0;
    qint64 allBytes = 0;
    // Auto Segment: MB
    bool segment = true;
    std::array<QString, 9> segmentSizes;
    // Limits
    QString limitHTTP;
    QString limitFTP;
    // Save To
    std::optional<SettingsHolder::SaveTo> saveTo = SettingsHolder::SaveTo::LastDir;
    QString sameDir;
    QString lastDir;
    std::optional<SettingsHolder::SubFolder> subFolder = SettingsHolder::SubFolder::Server;
    QString parentDir;
    // Download
    bool promptDone = false;
    bool closeWindow = false;
    std::optional<NewDownload> newDownload;
    // Startup
    bool startWin = false;
    // Proxy
    bool usePASV = false;
    bool useProxy = false;
    QString proxyServer;
    QString proxyPort;
    bool useFTPProxy = false;
    QString userID;
    QString userPass;   // clear text
    bool loginProxy = false;
    bool usePass = false;
};

// Reads every value into form with the window's defaults and refreshes the fifteen shared settings
// the window shows. The values the settings holder keeps come from the holder as last loaded;
// lastDir shows the folder of LastSavePath.
void LoadSettingsForm(SettingsForm& form);

struct StoredValue {
    std::string name;
    std::string text;
};

// A box whose text cannot be stored: the control's name and the message that names it.
struct InvalidBox {
    QString control;
    QString message;
};

// The 48 values in the order they are written. Nothing when a number box holds no number or one
// out of its range, when the proxy is on without a server (invalid then names the first such
// box), or when the password cannot be sealed.
std::optional<std::vector<StoredValue>> SettingsToStore(const SettingsForm& form, InvalidBox& invalid);

// Writes the values one by one; a failing write does not stop the others. False when one failed.
bool WriteSettings(const std::vector<StoredValue>& values);

// Number texts of the window: a whole number without a decimal mark, else "." and the shortest digits.
QString SettingNumberText(double value);
