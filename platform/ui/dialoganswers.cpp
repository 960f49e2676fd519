#include "platform/ui/dialoganswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>

#include <cstdio>

namespace platform::ui {
namespace {

QMessageBox::StandardButton buttonNamed(const QString& name)
{
    static const std::pair<const char*, QMessageBox::StandardButton> names[] = {
        {"Ok", QMessageBox::Ok},   {"Cancel", QMessageBox::Cancel}, {"Yes", QMessageBox::Yes},
        {"No", QMessageBox::No},   {"Retry", QMessageBox::Retry},   {"Abort", QMessageBox::Abort},
        {"Ignore", QMessageBox::Ignore},
    };
    for (const auto& [text, button] : names) {
        if (name.compare(QLatin1StringView(text), Qt::CaseInsensitive) == 0)
            return button;
    }
    return QMessageBox::NoButton;
}

void close(QWidget& dialog)
{
    if (auto* box = qobject_cast<QDialog*>(&dialog))
        box->reject();
    else
        dialog.close();
}

} // namespace

std::unique_ptr<DialogAnswers> DialogAnswers::fromEnvironment()
{
    const QString file = qEnvironmentVariable(FileVariable);
    if (file.isEmpty() || QGuiApplication::platformName() != QLatin1StringView("offscreen"))
        return nullptr;
    QFile answers(file);
    if (!answers.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "dialog answers: cannot read %s\n", qPrintable(file));
        return nullptr;
    }
    QStringList lines;
    for (const QString& line : QString::fromUtf8(answers.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            lines << trimmed;
    }
    return std::make_unique<DialogAnswers>(lines);
}

DialogAnswers::DialogAnswers(QStringList answers, QObject* parent) : QObject(parent), answers_(std::move(answers))
{
    poll_.setInterval(20);
    connect(&poll_, &QTimer::timeout, this, &DialogAnswers::answerOpenDialog);
    poll_.start();
}

void DialogAnswers::answerOpenDialog()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (pressShown(dialog)) {
        // Worked in by the answers: not one to close for want of an answer.
        lastAnswered_ = dialog;
        return;
    }
    // A dialog still closing after its answer is not answered twice.
    if (!dialog || dialog == lastAnswered_ || !dialog->isVisible())
        return;
    lastAnswered_ = dialog;
    if (!answers_.isEmpty() && answer(*dialog, answers_.front())) {
        takeFirst();
        return;
    }
    std::fprintf(stderr, "dialog answers: no answer for the dialog \"%s\"; closed unanswered\n",
                 qPrintable(dialog->windowTitle()));
    close(*dialog);
}

bool DialogAnswers::pressShown(QWidget* dialog)
{
    if (answers_.isEmpty() || answers_.front().section(u' ', 0, 0) != QLatin1StringView("press"))
        return false;
    const QString text = answers_.front().section(u' ', 1).trimmed();
    const auto shown = [&text](const QString& caption) { return QString(caption).remove(u'&') == text; };
    const QWidgetList windows = dialog ? QWidgetList{dialog} : QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible())
            continue;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->isEnabled() && shown(button->text())) {
                // Taken first: the click may open a dialog, which the next answer is for. Clicked
                // from the event loop, not from this timer, which fires no more while a dialog
                // that the click opens runs.
                takeFirst();
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
                return true;
            }
        }
        for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
            for (int i = 0; tabs->isVisible() && i < tabs->count(); ++i) {
                if (tabs->isTabEnabled(i) && shown(tabs->tabText(i))) {
                    takeFirst();
                    tabs->setCurrentIndex(i);
                    return true;
                }
            }
        }
    }
    return false;
}

void DialogAnswers::takeFirst()
{
    answers_.removeFirst();
    if (answers_.isEmpty())
        std::fprintf(stderr, "dialog answers: every answer used\n");
}

bool DialogAnswers::answer(QWidget& dialog, const QString& line)
{
    const QString kind = line.section(u' ', 0, 0);
    const QString argument = line.section(u' ', 1).trimmed();
    if (auto* fileDialog = qobject_cast<QFileDialog*>(&dialog); fileDialog && kind == QLatin1StringView("save-as")) {
        auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (argument.isEmpty() || !name) {
            fileDialog->reject();
            return true;
        }
        name->setText(argument);
        // QFileDialog checks the name (and may ask before overwriting) in its own accept().
        static_cast<QDialog*>(fileDialog)->accept();
        return true;
    }
    if (kind == QLatin1StringView("hold")) {
        std::fprintf(stderr, "dialog answers: holding the dialog \"%s\" open\n", qPrintable(dialog.windowTitle()));
        return true;
    }
    if (auto* box = qobject_cast<QMessageBox*>(&dialog); box && kind == QLatin1StringView("button")) {
        QAbstractButton* button = box->button(buttonNamed(argument));
        if (!button)
            return false;
        button->click();
        return true;
    }
    return false;
}

} // namespace platform::ui
