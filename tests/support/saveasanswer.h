#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// Runs action on the next modal window other than previous; after a few seconds it rejects
// whatever is open so that a failing test never hangs.
inline void onNextModal(std::function<void(QWidget*)> action, QWidget* previous = nullptr)
{
    // Owned by the application, so one still waiting when the test ends is freed with it.
    auto* timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != previous) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    timer->start(10);
}

// What the next save-as dialog showed and how it was answered.
struct SaveAsSeen {
    bool shown = false;
    QString title;
    QString offeredName;
    bool overwriteAsked = false;
};

// Answers the next save-as dialog with path (nullopt cancels it). When the dialog asks before
// overwriting an existing file, the question is answered Yes.
inline std::shared_ptr<SaveAsSeen> answerSaveAs(std::optional<QString> path)
{
    auto seen = std::make_shared<SaveAsSeen>();
    onNextModal([=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            qWarning("expected the save-as dialog, got %s", modal->metaObject()->className());
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        seen->shown = true;
        seen->title = dialog->windowTitle();
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        seen->offeredName = nameBox ? nameBox->text() : QString();
        if (!path || !nameBox) {
            dialog->reject();
            return;
        }
        nameBox->setText(*path);
        // Only while the dialog is open: its overwrite question is the one message box expected.
        auto* watcher = new QTimer(qApp);
        QPointer<QFileDialog> open(dialog);
        QObject::connect(watcher, &QTimer::timeout, [=] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen->overwriteAsked = true;
                box->button(QMessageBox::Yes)->click();
            } else if (!open || !open->isVisible()) {
                watcher->stop();
                watcher->deleteLater();
            }
        });
        watcher->start(10);
        // QFileDialog hides accept(); it checks the name and asks about overwriting there.
        static_cast<QDialog*>(dialog)->accept();
    });
    return seen;
}
