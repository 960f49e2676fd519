/*
 * Shows an image in a QSplashScreen that the Splash owns. show() replaces any earlier screen, and
 * close() or the Splash's destruction deletes it.
 */
#include "platform/ui/splash.h"

#include <QApplication>
#include <QImageReader>
#include <QPixmap>
#include <QSplashScreen>

namespace platform::ui {

Splash::Splash() = default;
Splash::~Splash() = default;

void Splash::setFile(const QString& path)
{
    file_ = path;
}

void Splash::show()
{
    QImageReader reader(file_);
    // Reading by content means the file name's extension does not matter.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    // A missing or unreadable file returns before screen_ is touched, leaving any earlier screen
    // in place.
    if (image.isNull())
        return;
    screen_ = std::make_unique<QSplashScreen>(QPixmap::fromImage(image));
    screen_->show();
    // Start-up runs without returning to the event loop; paint the splash now.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Splash::close()
{
    screen_.reset();
}

bool Splash::isShown() const
{
    return screen_ && screen_->isVisible();
}

} // namespace platform::ui
