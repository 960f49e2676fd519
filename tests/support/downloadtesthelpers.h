#pragma once

#include "engine/frmexist.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <functional>

// Answers the file-exists question when it is shown during the next call; a question that is
// not shown leaves `shown` false. Destroying the object drops an answer not used.
class ExistQuestion : public QObject {
public:
    explicit ExistQuestion(std::function<void(frmExist&)> answer)
        : answer_(std::move(answer))
    {
        QTimer::singleShot(0, this, [this] {
            if (auto* question = qobject_cast<frmExist*>(QApplication::activeModalWidget())) {
                shown = true;
                answer_(*question);
            }
        });
    }
    bool shown = false;

private:
    std::function<void(frmExist&)> answer_;
};

// A loopback server that accepts connections and says nothing, so downloads stay connecting.
class SilentServer {
public:
    SilentServer() { server_.listen(QHostAddress::LocalHost); }
    QString url(const QString& scheme, const QString& path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/%3").arg(scheme).arg(server_.serverPort()).arg(path);
    }

private:
    QTcpServer server_;
};
