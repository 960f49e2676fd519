#pragma once

// A scripted FTP server on 127.0.0.1 for what real servers do not do on demand: account and
// password questions, a foreign address in 227, silence, dropped connections, a reply line
// that never ends, replies and data that trickle. It runs its script on a thread of its own, so the engine's blocking core
// can be driven from the test's thread; every wait is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedFtpServer {
public:
    class Conversation;
    using Script = std::function<void(Conversation&)>;

    class Conversation {
    public:
        explicit Conversation(ScriptedFtpServer& server, int fd) : server_(server), fd_(fd) {}
        void send(const std::string& text) { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
        // The next command line without CR LF; "" when the client went away or 5 s passed.
        std::string expect()
        {
            for (;;) {
                const std::size_t end = buffer_.find("\r\n");
                if (end != std::string::npos) {
                    std::string line = buffer_.substr(0, end);
                    buffer_.erase(0, end + 2);
                    server_.record(line);
                    return line;
                }
                pollfd ready {fd_, POLLIN, 0};
                if (::poll(&ready, 1, 5000) <= 0)
                    return {};
                char chunk[4096];
                const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
                if (got <= 0)
                    return {};
                buffer_.append(chunk, std::size_t(got));
            }
        }
        // Greets, takes USER and asks for the password; returns the PASS line.
        std::string askPassword()
        {
            send("220 Scripted server\r\n");
            expect();
            send("331 Password please\r\n");
            return expect();
        }
        // Answers the login (USER, PASS) with 331 and 230.
        void login()
        {
            askPassword();
            send("230 Logged in\r\n");
            answerSetup();
        }
        // FEAT and PWD after a login.
        void answerSetup()
        {
            expect();
            send("211 No features\r\n");
            expect();
            send("257 \"/\" is current\r\n");
        }
        // A listener for passive data on 127.0.0.1; its port.
        int listenForData() { return listenOnLoopback(dataListener_); }
        // Takes PASV, answers 227 naming host (p1,p2 appended) and accepts the data connection.
        int offerPassive(const std::string& host = "127,0,0,1")
        {
            expect();
            const int port = listenForData();
            send("227 Entering Passive Mode (" + host + "," + std::to_string(port / 256) + "," + std::to_string(port % 256)
                 + ")\r\n");
            return acceptData();
        }
        // The client's data connection; -1 after 5 s.
        int acceptData()
        {
            pollfd ready {dataListener_, POLLIN, 0};
            if (::poll(&ready, 1, 5000) <= 0)
                return -1;
            return ::accept(dataListener_, nullptr, nullptr);
        }
        // Sends text a byte at a time, intervalMs apart, until the peer of fd is gone.
        static void trickle(int fd, const std::string& text, int intervalMs)
        {
            for (char c : text) {
                if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1)
                    return;
                ::usleep(useconds_t(intervalMs) * 1000);
            }
        }
        void trickle(const std::string& text, int intervalMs) { trickle(fd_, text, intervalMs); }
        // Waits (bounded) until the client closes the control connection; answers QUIT.
        void waitForClose()
        {
            for (std::string line = expect(); !line.empty(); line = expect()) {
                if (line == "QUIT") {
                    send("221 Bye\r\n");
                    return;
                }
            }
        }
        ~Conversation()
        {
            if (dataListener_ >= 0)
                ::close(dataListener_);
        }

    private:
        ScriptedFtpServer& server_;
        int fd_;
        int dataListener_ = -1;
        std::string buffer_;
    };

    // A listening socket on 127.0.0.1 with a free port; the port.
    static int listenOnLoopback(int& fd)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 1);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

    explicit ScriptedFtpServer(Script script)
    {
        port_ = listenOnLoopback(listener_);
        thread_ = std::thread([this, script = std::move(script)] {
            pollfd ready {listener_, POLLIN, 0};
            if (::poll(&ready, 1, 10000) <= 0)
                return;
            const int fd = ::accept(listener_, nullptr, nullptr);
            {
                Conversation conversation(*this, fd);
                script(conversation);
            }
            ::close(fd);
            finished_ = true;
        });
    }
    ~ScriptedFtpServer()
    {
        thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    bool finished() const { return finished_; }
    std::vector<std::string> commands() const
    {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    void record(const std::string& line)
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(line);
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> finished_ {false};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
};
