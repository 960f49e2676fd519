#pragma once

// While it lives, a stored file that cannot be read whole and is kept aside (see
// platform/textfile/damagedfile.h) is written to the error log and the user is told with a
// message box from the event loop, so a write deep inside a handler never waits on a person.
// Each program creates one in main(), after the application object.

class DamagedFileNotice {
public:
    DamagedFileNotice();
    ~DamagedFileNotice();
    DamagedFileNotice(const DamagedFileNotice&) = delete;
    DamagedFileNotice& operator=(const DamagedFileNotice&) = delete;
};
