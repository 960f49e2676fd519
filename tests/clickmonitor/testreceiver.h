#pragma once

#include "platform/winbus/windowserver.h"

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

// A stand-in for the download manager's receiver window: a published window with a text box as
// its first child that records every text it is given and empties itself again.
class TestReceiver {
public:
    explicit TestReceiver(const QString& title = QStringLiteral("TelvocRecieveMessage"))
        : box_(new QLineEdit(&window_))
    {
        window_.setWindowTitle(title);
        QObject::connect(box_, &QLineEdit::textChanged, [this](const QString& text) {
            if (text.isEmpty())
                return;
            received << text;
            box_->clear();
        });
        published = server_.publish(window_);
    }

    bool published = false;
    QStringList received;

private:
    QWidget window_;
    QLineEdit* box_;
    platform::winbus::WindowServer server_;
};
