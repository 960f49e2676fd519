#pragma once

// Site profiles: small INI files "<name>.Profile", section "PROFILE", in the folder "Profiles"
// (the user's own, "Private") and "SProfiles" (the standard ones that come with the program).
// The user name and password are stored sealed; older files hold them scrambled.

#include <QString>
#include <QStringList>

#include <optional>

struct SiteProfile {
    QString name;     // "sname"
    QString host;     // "adresa"
    QString user;     // "ID", clear here, sealed in the file
    QString password; // "pass", clear here, sealed in the file
    QString port;     // "port", as typed
    bool passive = false; // "Passive"
};

// The user's own profiles: "Profiles" of the data folder.
QString PrivateProfilesFolder();
// The standard profiles: "SProfiles" of the program folder.
QString StandardProfilesFolder();
// Makes both folders when they are missing; one that cannot be made lists as empty.
void EnsureProfileFolders();

// The "*.Profile" file names of folder, sorted by name with letter case ignored.
QStringList ProfileFileNames(const QString& folder);
// folder/fileName when fileName is a safe file name, else nullopt.
std::optional<QString> ProfileFilePath(const QString& folder, const QString& fileName);

// True when name can name a profile file: not empty, ".", "..", and without "/", "\", NUL or
// other control characters (line breaks included).
bool IsValidProfileName(const QString& name);

// Reads a profile file. Missing keys and files read as empty; a value longer than its stored
// limit is cut (49 characters, 74 for the host). "ID" and "pass" are opened when sealed, else
// read in the old scrambled form (UnscrambleProfileValue).
SiteProfile ReadProfile(const QString& path);
// Writes "sname", "adresa", "ID" (sealed), "Passive", "pass" (sealed), "port" in that order;
// empty values stay empty. False when the user name or password could not be sealed or a key
// could not be written.
bool WriteProfile(const QString& path, const SiteProfile& profile);

// The text before its first NUL character (all of it when there is none).
QString CutAtNul(const QString& text);
// An old scrambled value as the profile reader takes it: cut at its first NUL, then unscrambled.
QString UnscrambleProfileValue(const QString& value);
