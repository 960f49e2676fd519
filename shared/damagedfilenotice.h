#pragma once

// While it lives, a registry hive that cannot be parsed and is kept aside (see
// platform/registry/hivedamage.h) is written to the error log and the user is told with a
// message box from the event loop, so a write deep inside a handler never waits on a person.
// Each program creates one in main(), after the application object.

class HiveDamageNotice {
public:
    HiveDamageNotice();
    ~HiveDamageNotice();
    HiveDamageNotice(const HiveDamageNotice&) = delete;
    HiveDamageNotice& operator=(const HiveDamageNotice&) = delete;
};
