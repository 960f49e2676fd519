#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Receives the files the desktop would open (QDesktopServices) for as long as it lives.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};
