#pragma once

#include <QtGlobal>

// A port claimed among all the test processes of this machine: while a peer holds the claim, no
// other test's peer starts a server there. Without it two tests run side by side can both find
// a port free, and the one whose server then fails to bind takes the other's server for its own.
class PortClaim {
public:
    PortClaim() = default;
    PortClaim(PortClaim &&other) noexcept;
    PortClaim &operator=(PortClaim &&other) noexcept;
    PortClaim(const PortClaim &) = delete;
    PortClaim &operator=(const PortClaim &) = delete;
    ~PortClaim();

    // The claim on port, or an empty claim when another process holds it. Where the claims'
    // folder cannot be used the claim is given without a lock.
    static PortClaim take(quint16 port);

    bool held() const { return port_ != 0; }
    quint16 port() const { return port_; }

private:
    PortClaim(quint16 port, int fd) : port_(port), fd_(fd) {}
    void release();

    quint16 port_ = 0;
    int fd_ = -1;
};
