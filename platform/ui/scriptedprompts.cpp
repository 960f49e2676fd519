/*
 * Gives tests queued replies to prompts. answer() and input() append to one queue. onMessageBox
 * and onInputBox each record the prompt in asked_, then take the front reply only when it fits
 * that prompt. A reply that does not fit stays at the front, so it is still first when the next
 * prompt comes. Prompts that miss and replies never used gather as problems, which takeProblems
 * hands back and clears and the destructor reports.
 */
#include "platform/ui/scriptedprompts.h"

#include <QTest>
#include <algorithm>

namespace platform::ui {
namespace {

// Builds the text of an unexpected-prompt entry, for example: message box "Save?" (title
// "Editor").
QString describe(const ScriptedPrompts::Asked& asked)
{
    return QStringLiteral("%1 \"%2\" (title \"%3\")")
        .arg(asked.isInput ? QStringLiteral("input box") : QStringLiteral("message box"), asked.text, asked.title);
}

} // namespace

ScriptedPrompts::~ScriptedPrompts()
{
    const QStringList found = problems();
    if (found.isEmpty())
        return;
    const QByteArray message = ("scripted prompts: " + found.join("; ")).toUtf8();
    // Inside a running QTest function the problems fail that test; outside one they are only
    // logged.
    if (QTest::currentTestFunction() != nullptr)
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    else
        qCritical("%s", message.constData());
}

void ScriptedPrompts::answer(Answer a)
{
    replies_.emplace_back(a);
}

void ScriptedPrompts::input(std::optional<QString> text)
{
    replies_.emplace_back(std::move(text));
}

const std::vector<ScriptedPrompts::Asked>& ScriptedPrompts::asked() const
{
    return asked_;
}

QStringList ScriptedPrompts::problems() const
{
    QStringList found = unexpected_;
    // All leftover replies share one entry; for example, two unused replies give "2 queued
    // answer(s) not used".
    if (!replies_.empty())
        found << QStringLiteral("%1 queued answer(s) not used").arg(replies_.size());
    return found;
}

QStringList ScriptedPrompts::takeProblems()
{
    QStringList found = problems();
    // Clearing both lists keeps the destructor from reporting what the caller has already taken.
    unexpected_.clear();
    replies_.clear();
    return found;
}

Answer ScriptedPrompts::onMessageBox(Asked asked)
{
    asked_.push_back(asked);
    if (!replies_.empty()) {
        // A button reply is used only if the box offers that button. A queued input text, or a
        // button the box lacks, stays at the front of the queue.
        if (const Answer* answer = std::get_if<Answer>(&replies_.front())) {
            const auto offered = answersOf(asked.buttons);
            if (std::find(offered.begin(), offered.end(), *answer) != offered.end()) {
                const Answer given = *answer;
                replies_.pop_front();
                return given;
            }
        }
    }
    unexpected_ << "unexpected " + describe(asked);
    // A miss still returns a button the box can give, so the code under test can go on.
    return defaultAnswer(asked.buttons, asked.defaultButton);
}

std::optional<QString> ScriptedPrompts::onInputBox(Asked asked)
{
    asked_.push_back(asked);
    if (!replies_.empty()) {
        if (auto* text = std::get_if<std::optional<QString>>(&replies_.front())) {
            // A queued nullopt stands for a cancelled input box and is used up like any text.
            const bool cancelled = !text->has_value();
            const QString given = text->value_or(QString());
            replies_.pop_front();
            if (cancelled)
                return std::nullopt;
            return given;
        }
    }
    unexpected_ << "unexpected " + describe(asked);
    return std::nullopt;
}

} // namespace platform::ui
