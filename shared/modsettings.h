#pragma once

// The download manager's settings, converted from their registry values by LoadRegSettings.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

extern qint32 Downloads;
extern qint64 AllBytes;
extern bool ClickCapture;
extern bool ClipboardMonitoring;
extern bool UsePASV;
extern bool UseProxy;
extern bool LoginProxy;
extern bool UsePass;
extern QString ProxyServer;
extern quint16 ProxyPort;
extern bool UseFTPProxy;
extern QString UserID;
extern QString UserPass;          // clear text in memory; stored sealed
extern qint16 Timeout;            // seconds
extern bool StopResume;
extern qint16 TimeResume;         // seconds
extern qint16 TimeNoResume;       // seconds
extern bool Retry;
extern qint16 RetryTime;          // seconds
extern qint16 Retries;
extern qint32 Rollback;           // bytes
extern quint8 Segment;            // 1 segmented downloading on, 0 off
extern qint64 SegmentSize1;       // file-size bounds in bytes; 3, 5, 7 and 9 are one byte larger than stored
extern qint64 SegmentSize2;
extern qint64 SegmentSize3;
extern qint64 SegmentSize4;
extern qint64 SegmentSize5;
extern qint64 SegmentSize6;
extern qint64 SegmentSize7;
extern qint64 SegmentSize8;
extern qint64 SegmentSize9;
extern bool PromptDone;
extern bool CloseDownloadWindowWhenDone;
extern bool DownloadNowOption;
extern bool DownloadLaterOption;
extern bool DownloadPromptOption;
extern bool StartupWithWindows;
extern bool SaveSameDir;
extern QString TextSameDir;
extern bool SaveFileType;
extern bool SaveFileInfo;
extern QString ParentDir;
extern bool UseServer;
extern bool UseDate;
extern bool UseFileExt;
extern bool UseCustom;
extern QString TextCustom;

// The loader's texts for missing stall intervals, in seconds; the settings window shows them too.
inline constexpr const char* TimeResumeDefault = "300";
inline constexpr const char* TimeNoResumeDefault = "600";

// What a starting download does with an existing target file: 0 overwrite, -1 resume, -2 cancel, -3 skip.
extern qint32 ExistAction;

// Reads "Settings.ini" into the settings window; installed by that window. Until then LoadRegSettings skips it.
void setSettingsIniReader(std::function<void()> reader);

// Runs the "Settings.ini" reader, then fills the globals above from the registry. Only reads: a stored
// value that does not convert takes its default and is noted in the error log. Sets ExistAction to -2.
void LoadRegSettings();

// The conversions the loader applies (shared/settingtext.h), for code that reads or checks a stored
// setting the same way. Decimal text with "." as the mark (a lone "," is taken as the mark too);
// nullopt when it is not one.
std::optional<double> ParseSettingNumber(const QString& stored);
// Whole-number rounding of the loader: a half goes to the even neighbour.
double RoundHalfToEven(double value);
// "True" or "False" in any case, or a number (nonzero is on); nullopt for anything else.
std::optional<bool> ParseSettingSwitch(const QString& stored);
