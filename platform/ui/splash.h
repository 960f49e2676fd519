#pragma once

// The start-up splash: an image shown while a program loads. The file may have any name; its
// content decides the image format. A file that is missing or not an image shows nothing.

#include <QString>

#include <memory>

class QSplashScreen;

namespace platform::ui {

class Splash {
public:
    Splash();
    ~Splash();

    void setFile(const QString& path);
    void show();
    void close();
    bool isShown() const;

private:
    QString file_;
    std::unique_ptr<QSplashScreen> screen_;
};

} // namespace platform::ui
