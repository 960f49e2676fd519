#pragma once

// The download manager's settings: one row per value under its registry key, in the order the
// settings window stores them, then the values it never stores. The globals, LoadRegSettings, the
// settings window's load, store, checks and change tracking are all built from these rows.
//
// GLOBAL(name, global type, reading, loader default, window default, window field): a value that
//   LoadRegSettings reads into the global of the same name.
// VALUE(name, window default, window field): a value of the settings window alone.
//
// A window default of sameAsLoader is the loader's. Where the two differ, the program starts with
// the loader's and runs with the window's once the window has stored it.
//
// clang-format off
#define HARLUNE_SETTINGS(GLOBAL, VALUE) \
    GLOBAL(ClipboardMonitoring,   bool,    SwitchIsOne,     "1",                 sameAsLoader, check("chkClipboard")) \
    VALUE(LimitHTTP,                                                             "3",          whole("txtLimitHTTP", "files from a specific HTTP server", max16)) \
    VALUE(LimitFTP,                                                              "3",          whole("txtLimitFTP", "files from a specific FTP server", max16)) \
    GLOBAL(ClickCapture,          bool,    Switch,          ClickCaptureDefault, sameAsLoader, check("chkIE")) \
    GLOBAL(StartupWithWindows,    bool,    Switch,          "0",                 sameAsLoader, check("chkStartWin")) \
    /* completions are announced until the window stores its unchecked box */ \
    GLOBAL(PromptDone,            bool,    SwitchIsTextOne, "1",                 "0",          check("chkPromptDone", refreshed)) \
    GLOBAL(CloseDownloadWindowWhenDone, bool, SwitchIsTextOne, "0",              sameAsLoader, check("chkCloseWindow", refreshed)) \
    GLOBAL(DownloadNowOption,     bool,    Switch,          "0",                 sameAsLoader, option(NewDownload, "chkDownloadNow")) \
    GLOBAL(DownloadLaterOption,   bool,    Switch,          "0",                 sameAsLoader, option(NewDownload, "chkDownloadLater")) \
    GLOBAL(DownloadPromptOption,  bool,    Switch,          "-1",                sameAsLoader, option(NewDownload, "chkDownloadPrompt")) \
    VALUE(MonitorTypes,                                                          StoredDefaultMonitorTypes,   text("txtMonitorTypes")) \
    VALUE(MonitorServer,                                                         StoredDefaultMonitorServers, text("txtMonitorServer", untracked)) \
    GLOBAL(Timeout,               qint16,  Number,          "60",                sameAsLoader, whole("txtTimeout", "Timeout Connection Attempt After", max16)) \
    GLOBAL(StopResume,            bool,    Switch,          "1",                 sameAsLoader, check("chkStopResume", refreshed)) \
    GLOBAL(TimeResume,            qint16,  Number,          "300",               sameAsLoader, scaled("txtTimeResume", "minutes if server can resume", minutes, 5, max16)) \
    GLOBAL(TimeNoResume,          qint16,  Number,          "600",               sameAsLoader, scaled("txtTimeNoResume", "minutes if server does not support resume", minutes, 10, max16)) \
    GLOBAL(Retry,                 bool,    Switch,          "1",                 sameAsLoader, check("chkRetry", refreshed)) \
    /* the window offers fewer, quicker retries than the program starts with */ \
    GLOBAL(RetryTime,             qint16,  Number,          "300",               "60",         whole("txtRetryTime", "Try after", max16)) \
    GLOBAL(Retries,               qint16,  Number,          "30",                "3",          whole("txtRetries", "times before quiting", max16)) \
    GLOBAL(Rollback,              qint32,  Number,          "4096",              sameAsLoader, scaled("txtRollback", "Rollback", KB, unrounded, max32)) \
    GLOBAL(Segment,               quint8,  Number,          "0",                 sameAsLoader, check("chkSegment")) \
    /* the bounds 3, 5, 7 and 9 are loaded one byte above the stored size */ \
    GLOBAL(SegmentSize1,          qint64,  Number,          "2097152",           sameAsLoader, scaled("txtSegment1", "Segment size 1 (MB)", MB, 0, segmentMaximum)) \
    GLOBAL(SegmentSize2,          qint64,  Number,          "5242880",           sameAsLoader, scaled("txtSegment2", "Segment size 2 (MB)", MB, 0, segmentMaximum)) \
    GLOBAL(SegmentSize3,          qint64,  NumberPlusOne,   "5242880",           sameAsLoader, scaled("txtSegment3", "Segment size 3 (MB)", MB, 0, segmentMaximum)) \
    GLOBAL(SegmentSize4,          qint64,  Number,          "10485760",          sameAsLoader, scaled("txtSegment4", "Segment size 4 (MB)", MB, 0, segmentMaximum)) \
    GLOBAL(SegmentSize5,          qint64,  NumberPlusOne,   "10485760",          sameAsLoader, scaled("txtSegment5", "Segment size 5 (MB)", MB, 0, segmentMaximum)) \
    GLOBAL(SegmentSize6,          qint64,  Number,          "15728640",          sameAsLoader, scaled("txtSegment6", "Segment size 6 (MB)", MB, 0, segmentMaximum)) \
    GLOBAL(SegmentSize7,          qint64,  NumberPlusOne,   "15728640",          sameAsLoader, scaled("txtSegment7", "Segment size 7 (MB)", MB, 0, segmentMaximum)) \
    GLOBAL(SegmentSize8,          qint64,  Number,          "20971520",          sameAsLoader, scaled("txtSegment8", "Segment size 8 (MB)", MB, 0, segmentMaximum)) \
    GLOBAL(SegmentSize9,          qint64,  NumberPlusOne,   "20971520",          sameAsLoader, scaled("txtSegment9", "Segment size 9 (MB)", MB, 0, segmentMaximum)) \
    /* the window's "Save To" choice stays as it was while its values are missing */ \
    GLOBAL(SaveSameDir,           bool,    Switch,          "0",                 keepsChoice,  option(SaveTo, "optSameDir")) \
    /* the window leaves the folder empty; the loader names the program folder */ \
    GLOBAL(TextSameDir,           QString, Text,            programFolder,       "",           text("txtSameDir", untracked)) \
    VALUE(SaveLastDir,                                                           "",           lastDir("lblLastDir")) \
    GLOBAL(SaveFileType,          bool,    Switch,          "0",                 keepsChoice,  option(SaveTo, "optFileType")) \
    GLOBAL(SaveFileInfo,          bool,    Switch,          "0",                 keepsChoice,  option(SaveTo, "optFileInfo")) \
    GLOBAL(ParentDir,             QString, Text,            "",                  sameAsLoader, text("txtParentDir", untracked)) \
    GLOBAL(UseServer,             bool,    Switch,          "0",                 keepsChoice,  option(SubFolder, "optServer")) \
    GLOBAL(UseDate,               bool,    Switch,          "0",                 keepsChoice,  option(SubFolder, "optDate")) \
    GLOBAL(UseFileExt,            bool,    Switch,          "0",                 keepsChoice,  option(SubFolder, "optFileExt")) \
    GLOBAL(UsePASV,               bool,    Switch,          "0",                 sameAsLoader, check("chkFtpPASV", refreshed)) \
    GLOBAL(UseProxy,              bool,    Switch,          "0",                 sameAsLoader, check("chkUseProxy", refreshed)) \
    GLOBAL(ProxyServer,           QString, Text,            "",                  sameAsLoader, text("txtProxyServer", refreshed)) \
    GLOBAL(ProxyPort,             quint16, Number,          "80",                sameAsLoader, whole("txtProxyPort", "Port", maxPort, refreshed)) \
    GLOBAL(UseFTPProxy,           bool,    Switch,          "0",                 sameAsLoader, check("chkFTPProxy", refreshed)) \
    GLOBAL(UserID,                QString, Text,            "",                  sameAsLoader, text("txtUserID", refreshed)) \
    GLOBAL(UserPass,              QString, Password,        "",                  sameAsLoader, password("txtPass")) \
    GLOBAL(LoginProxy,            bool,    Switch,          "0",                 sameAsLoader, check("chkLogProx", refreshed)) \
    GLOBAL(UsePass,               bool,    Switch,          "0",                 sameAsLoader, check("chkPass", refreshed | untracked)) \
    /* the completion keeps these; the window shows them */ \
    GLOBAL(Downloads,             qint32,  Number,          "0",                 sameAsLoader, count("lblDownloads")) \
    GLOBAL(AllBytes,              qint64,  Number,          "0",                 sameAsLoader, byteCount("lblBytes")) \
    GLOBAL(UseCustom,             bool,    Switch,          "0",                 sameAsLoader, noField) \
    GLOBAL(TextCustom,            QString, Text,            "",                  sameAsLoader, noField)
// clang-format on

#include "shared/monitorlists.h"
#include "shared/storedsettings.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <limits>
#include <variant>

#define HARLUNE_SETTING_NAME(name, ...) name,
enum class Setting { HARLUNE_SETTINGS(HARLUNE_SETTING_NAME, HARLUNE_SETTING_NAME) };
#undef HARLUNE_SETTING_NAME

#define HARLUNE_SETTING_ONE(...) +1
inline constexpr std::size_t SettingCount = 0 HARLUNE_SETTINGS(HARLUNE_SETTING_ONE, HARLUNE_SETTING_ONE);
#undef HARLUNE_SETTING_ONE

// How LoadRegSettings turns the stored text into the global.
enum class Reading {
    Number,          // decimal number, rounded to the global's whole type (a half to the even neighbour)
    NumberPlusOne,   // the same, then one more
    Switch,          // "True" or "False" in any case, or a number (nonzero is on)
    SwitchIsOne,     // on when the number rounds to 1
    SwitchIsTextOne, // on only for the text "1"
    Text,            // as stored
    Password,        // either stored form of a password, as clear text
};

struct SettingDefault {
    enum class Kind {
        Text,
        SameAsLoader,  // a window default: the loader's
        ProgramFolder, // the program folder's path
        KeepsChoice,   // a window default: an option stays as it is
        NotLoaded,     // the loader does not read the value
    };
    constexpr SettingDefault(const char* fixed) : kind(Kind::Text), text(fixed) {}
    constexpr explicit SettingDefault(Kind special) : kind(special) {}
    Kind kind;
    const char* text = "";
};

// How the settings window shows a value and stores it back.
enum class FieldKind {
    None,
    Check,     // check box: "0"/"1"
    Option,    // option button of a group: "True"/"False"
    Text,      // text box: stored as typed
    Whole,     // text box holding a whole number from 0 to the maximum, stored as typed
    Scaled,    // text box showing the stored number in a larger unit
    Password,  // password box, stored sealed
    LastDir,   // the folder of the last file saved, stored as shown
    Count,     // label showing a counter; never stored
    ByteCount, // label showing a byte total in size units; never stored
};

enum class OptionGroup { None, NewDownload, SaveTo, SubFolder };

struct SettingField {
    FieldKind kind = FieldKind::None;
    const char* control = nullptr;
    // The window's load reads the global itself, with the window's default, and shows it.
    bool refreshesGlobal = false;
    // Editing the control marks the window changed.
    bool tracksChanges = true;
    OptionGroup group = OptionGroup::None;
    double unit = 1;             // stored units per shown unit
    int places = -1;             // decimal places a scaled number is shown with; -1 as it comes
    double maximum = 0;          // the largest number the box may store
    const char* caption = "";    // names the box when its text cannot be stored
};

using SettingGlobal = std::variant<std::monostate, bool*, quint8*, qint16*, quint16*, qint32*, qint64*, QString*>;

struct SettingRow {
    const char* name;
    SettingGlobal global;
    Reading reading;
    SettingDefault loaderDefault;
    SettingDefault windowDefault;
    SettingField field;
};

// The rows in table order; a Setting is its row's position.
const std::array<SettingRow, SettingCount>& SettingsTable();
const SettingRow& settingRow(Setting setting);

// The words the table is written in.
namespace settingstable {

inline constexpr SettingDefault sameAsLoader{SettingDefault::Kind::SameAsLoader};
inline constexpr SettingDefault programFolder{SettingDefault::Kind::ProgramFolder};
inline constexpr SettingDefault keepsChoice{SettingDefault::Kind::KeepsChoice};

// Ways of a field besides its kind, combined with |.
enum FieldWays : unsigned {
    refreshed = 1, // the window shows the global, read with the window's default, not the stored text
    untracked = 2, // editing it does not mark the window changed
};
using enum OptionGroup;

inline constexpr double minutes = 60;
inline constexpr double KB = 1024;
inline constexpr double MB = 1048576;
inline constexpr int unrounded = -1;
inline constexpr double max16 = std::numeric_limits<qint16>::max();
inline constexpr double maxPort = std::numeric_limits<quint16>::max();
inline constexpr double max32 = std::numeric_limits<qint32>::max();
inline constexpr double segmentMaximum = max32 * MB;

inline constexpr SettingField noField{};

constexpr SettingField check(const char* control, unsigned ways = 0)
{
    return {.kind = FieldKind::Check, .control = control, .refreshesGlobal = (ways & refreshed) != 0,
            .tracksChanges = (ways & untracked) == 0};
}

constexpr SettingField option(OptionGroup group, const char* control)
{
    return {.kind = FieldKind::Option, .control = control, .group = group};
}

constexpr SettingField text(const char* control, unsigned ways = 0)
{
    return {.kind = FieldKind::Text, .control = control, .refreshesGlobal = (ways & refreshed) != 0,
            .tracksChanges = (ways & untracked) == 0};
}

constexpr SettingField whole(const char* control, const char* caption, double maximum, unsigned ways = 0)
{
    return {.kind = FieldKind::Whole, .control = control, .refreshesGlobal = (ways & refreshed) != 0,
            .tracksChanges = (ways & untracked) == 0, .maximum = maximum, .caption = caption};
}

constexpr SettingField scaled(const char* control, const char* caption, double unit, int places, double maximum)
{
    return {.kind = FieldKind::Scaled, .control = control, .unit = unit, .places = places, .maximum = maximum,
            .caption = caption};
}

constexpr SettingField password(const char* control)
{
    return {.kind = FieldKind::Password, .control = control, .refreshesGlobal = true};
}

// Labels: nothing to edit.
constexpr SettingField lastDir(const char* control)
{
    return {.kind = FieldKind::LastDir, .control = control, .tracksChanges = false};
}

constexpr SettingField count(const char* control)
{
    return {.kind = FieldKind::Count, .control = control, .refreshesGlobal = true, .tracksChanges = false};
}

constexpr SettingField byteCount(const char* control)
{
    return {.kind = FieldKind::ByteCount, .control = control, .refreshesGlobal = true, .tracksChanges = false};
}

} // namespace settingstable
