#include "platform/ui/dialoganswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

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
    if (!dialog) {
        pressShownButton();
        return;
    }
    // A dialog still closing after its answer is not answered twice.
    if (dialog == lastAnswered_ || !dialog->isVisible())
        return;
    lastAnswered_ = dialog;
    if (!answers_.isEmpty() && answer(*dialog, answers_.front())) {
        answers_.removeFirst();
        return;
    }
    std::fprintf(stderr, "dialog answers: no answer for the dialog \"%s\"; closed unanswered\n",
                 qPrintable(dialog->windowTitle()));
    close(*dialog);
}

void DialogAnswers::pressShownButton()
{
    if (answers_.isEmpty() || answers_.front().section(u' ', 0, 0) != QLatin1StringView("press"))
        return;
    const QString text = answers_.front().section(u' ', 1).trimmed();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->isEnabled() && QString(button->text()).remove(u'&') == text) {
                // Taken first: the click may open a dialog, which the next answer is for.
                answers_.removeFirst();
                button->click();
                return;
            }
        }
    }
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
