/*
 * Drives an application's dialogs from a script of answer lines, but only on the offscreen
 * platform and when a file is named in the environment. A 20 ms timer calls answerOpenDialog. It
 * first tries the front line as an action in the shown windows: press a button or tab, type into a
 * box, or select a row. Otherwise, for a newly active modal dialog, it tries the line as an answer
 * to that dialog: save-as, hold or button. A dialog with no fitting answer is closed unanswered.
 * Lines are used from the front, so their order must follow the order in which windows and dialogs
 * appear.
 */
#include "platform/ui/dialoganswers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>

#include <cstdio>
#include <optional>
#include <utility>

namespace platform::ui {
namespace {

QMessageBox::StandardButton buttonNamed(const QString& name)
{
    // Only these seven names are understood. Any other name maps to NoButton, for which the box
    // has no button, so the answer fails.
    static const std::pair<const char*, QMessageBox::StandardButton> names[] = {
        {"Ok", QMessageBox::Ok},   {"Cancel", QMessageBox::Cancel}, {"Yes", QMessageBox::Yes},
        {"No", QMessageBox::No},   {"Retry", QMessageBox::Retry},   {"Abort", QMessageBox::Abort},
        {"Ignore", QMessageBox::Ignore},
    };
    for (const auto& [text, button] : names) {
        // The comparison ignores case, so "yes" and "YES" both give QMessageBox::Yes.
        if (name.compare(QLatin1StringView(text), Qt::CaseInsensitive) == 0)
            return button;
    }
    return QMessageBox::NoButton;
}

// The windows the answers act in: the open dialog while there is one, else every shown window.
QWidgetList windowsToActIn(QWidget* dialog)
{
    QWidgetList windows;
    // An open dialog limits the search to itself even when other windows are shown, so actions
    // cannot reach behind a modal dialog.
    for (QWidget* window : dialog ? QWidgetList{dialog} : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            windows << window;
    }
    return windows;
}

bool readsAs(const QString& caption, const QString& text)
{
    // Mnemonic ampersands are dropped from the caption only, so "&Save" reads as "Save".
    return QString(caption).remove(u'&') == text;
}

// The shown, enabled widget of that object name.
QWidget* shownWidgetNamed(const QWidgetList& windows, const QString& name)
{
    for (QWidget* window : windows) {
        QList<QWidget*> candidates = window->findChildren<QWidget*>(name);
        // The window itself is tried before its children when it carries the name.
        if (window->objectName() == name)
            candidates.prepend(window);
        for (QWidget* widget : candidates) {
            // Hidden or disabled matches are skipped, and the search goes on to the next candidate
            // and the next window.
            if (widget->isVisible() && widget->isEnabled())
                return widget;
        }
    }
    return nullptr;
}

// The line edit of the shown box named name: the box itself, or an editable combo box's.
QLineEdit* shownBox(const QWidgetList& windows, const QString& name)
{
    QWidget* target = shownWidgetNamed(windows, name);
    if (auto* box = qobject_cast<QComboBox*>(target))
        return box->lineEdit();
    return qobject_cast<QLineEdit*>(target);
}

// In the shown list named name (the view itself, or a view inside it), the row whose first
// column shows text.
std::optional<std::pair<QAbstractItemView*, QModelIndex>> shownRow(const QWidgetList& windows, const QString& name,
                                                                   const QString& text)
{
    QWidget* target = shownWidgetNamed(windows, name);
    if (!target)
        return std::nullopt;
    QList<QAbstractItemView*> lists = target->findChildren<QAbstractItemView*>();
    // The named widget itself comes first when it is a view, then any views inside it.
    if (auto* list = qobject_cast<QAbstractItemView*>(target))
        lists.prepend(list);
    for (QAbstractItemView* list : lists) {
        if (!list->isVisible() || !list->model())
            continue;
        const QModelIndexList found =
            list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        if (!found.isEmpty())
            return std::pair(list, found.front());
    }
    return std::nullopt;
}

void close(QWidget& dialog)
{
    // A QDialog is rejected, so it ends as cancelled; any other window is just closed.
    if (auto* box = qobject_cast<QDialog*>(&dialog))
        box->reject();
    else
        dialog.close();
}

} // namespace

std::unique_ptr<DialogAnswers> DialogAnswers::fromEnvironment()
{
    const QString file = qEnvironmentVariable(FileVariable);
    // Outside the offscreen platform the variable has no effect and no answers are read.
    if (file.isEmpty() || QGuiApplication::platformName() != QLatin1StringView("offscreen"))
        return nullptr;
    QFile answers(file);
    if (!answers.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "dialog answers: cannot read %s\n", qPrintable(file));
        return nullptr;
    }
    QStringList lines;
    // Each line is trimmed, and blank lines and lines starting with "#" are dropped, so the file
    // may carry comments.
    for (const QString& line : QString::fromUtf8(answers.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            lines << trimmed;
    }
    return std::make_unique<DialogAnswers>(lines);
}

DialogAnswers::DialogAnswers(QStringList answers, QObject* parent) : QObject(parent), answers_(std::move(answers))
{
    // Polls every 20 ms for as long as the object lives; nothing shown stops the timer.
    poll_.setInterval(20);
    connect(&poll_, &QTimer::timeout, this, &DialogAnswers::answerOpenDialog);
    poll_.start();
}

void DialogAnswers::answerOpenDialog()
{
    // activeModalWidget is null when no modal dialog is open; actions can then still work in the
    // shown top-level windows.
    QWidget* dialog = QApplication::activeModalWidget();
    if (actOnShownWindow(dialog)) {
        // Worked in by the answers: not one to close for want of an answer.
        lastAnswered_ = dialog;
        return;
    }
    // A dialog still closing after its answer is not answered twice.
    if (!dialog || dialog == lastAnswered_ || !dialog->isVisible())
        return;
    lastAnswered_ = dialog;
    // An answer that does not fit the dialog is not used up. The dialog is closed and the line
    // waits for the next dialog.
    if (!answers_.isEmpty() && answer(*dialog, answers_.front())) {
        takeFirst();
        return;
    }
    std::fprintf(stderr, "dialog answers: no answer for the dialog \"%s\"; closed unanswered\n",
                 qPrintable(dialog->windowTitle()));
    close(*dialog);
}

bool DialogAnswers::actOnShownWindow(QWidget* dialog)
{
    if (answers_.isEmpty())
        return false;
    const QString line = answers_.front();
    // The kind is the first space-separated word.
    const QString kind = line.section(u' ', 0, 0);
    const QWidgetList windows = windowsToActIn(dialog);
    // Each answer is taken before it acts: a click may open a dialog, which the next one is for.
    if (kind == QLatin1StringView("press")) {
        const QString text = line.section(u' ', 1).trimmed();
        for (QWidget* window : windows) {
            // In each window, buttons are searched before tabs, and the first visible, enabled
            // match wins.
            for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
                if (button->isVisible() && button->isEnabled() && readsAs(button->text(), text)) {
                    // Clicked from the event loop, not from this timer, which fires no more while
                    // a dialog that the click opens runs.
                    takeFirst();
                    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
                    return true;
                }
            }
            for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
                // The visibility check in the loop condition skips every tab of a hidden tab bar.
                for (int i = 0; tabs->isVisible() && i < tabs->count(); ++i) {
                    if (tabs->isTabEnabled(i) && readsAs(tabs->tabText(i), text)) {
                        takeFirst();
                        tabs->setCurrentIndex(i);
                        return true;
                    }
                }
            }
        }
    } else if (kind == QLatin1StringView("type")) {
        // For "type name Report", the box name is "name" and the text typed is everything after
        // the second space, trimmed: "Report".
        if (QLineEdit* box = shownBox(windows, line.section(u' ', 1, 1))) {
            takeFirst();
            box->setText(line.section(u' ', 2).trimmed());
            return true;
        }
    } else if (kind == QLatin1StringView("select")) {
        if (const auto row = shownRow(windows, line.section(u' ', 1, 1), line.section(u' ', 2).trimmed())) {
            takeFirst();
            QItemSelectionModel* selection = row->first->selectionModel();
            // ClearAndSelect with Rows replaces any selection with the whole row. setCurrentIndex
            // with NoUpdate then moves the current item without changing that selection.
            selection->select(row->second, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            selection->setCurrentIndex(row->second, QItemSelectionModel::NoUpdate);
            return true;
        }
    }
    return false;
}

void DialogAnswers::takeFirst()
{
    // Callers take only a line they have just read from a non-empty list.
    answers_.removeFirst();
    if (answers_.isEmpty())
        std::fprintf(stderr, "dialog answers: every answer used\n");
}

bool DialogAnswers::answer(QWidget& dialog, const QString& line)
{
    const QString kind = line.section(u' ', 0, 0);
    const QString argument = line.section(u' ', 1).trimmed();
    // save-as fits only a file dialog. An empty name, or a dialog without its "fileNameEdit" line
    // edit, cancels the dialog instead, and that still counts as answered.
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
    // hold uses up the line and leaves the dialog open. Because lastAnswered_ already names the
    // dialog, later polls neither answer it nor close it.
    if (kind == QLatin1StringView("hold")) {
        std::fprintf(stderr, "dialog answers: holding the dialog \"%s\" open\n", qPrintable(dialog.windowTitle()));
        return true;
    }
    if (auto* box = qobject_cast<QMessageBox*>(&dialog); box && kind == QLatin1StringView("button")) {
        QAbstractButton* button = box->button(buttonNamed(argument));
        // When the box has no button of that name, the answer is not used and the dialog is closed
        // unanswered.
        if (!button)
            return false;
        button->click();
        return true;
    }
    return false;
}

} // namespace platform::ui
