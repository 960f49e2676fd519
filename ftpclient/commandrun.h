#pragma once

// Marks a command of the main window as running its engine calls for as long as it lives, so
// that no other command (nor the refresh timer) starts an engine call meanwhile.
class CommandRun {
public:
    explicit CommandRun(bool& running) : running_(running), before_(running) { running_ = true; }
    ~CommandRun() { running_ = before_; }
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

private:
    bool& running_;
    bool before_;
};
