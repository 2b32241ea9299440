#pragma once
// A Prompter for GUI tests: each call takes the next scripted reply of its
// kind and is recorded, so a test both answers and checks every prompt.
#include "base/qt/Prompter.h"

#include <QDialog>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

class ScriptedPrompter : public Prompter {
public:
    struct Call {
        QString kind, title, text;
    };

    std::deque<Answer> answers;                      // question()
    std::deque<QStringList> openReplies;             // openFileNames()
    std::deque<QString> saveReplies;                 // saveFileName()
    std::deque<std::optional<QColor>> colorReplies;  // color()
    std::deque<std::optional<QString>> textReplies;  // text()
    std::deque<std::function<int(QDialog&)>> dialogReplies; // exec(): drive the dialog, return the result
    std::vector<Call> calls;

    ScriptedPrompter() { Prompter::install(this); }
    ~ScriptedPrompter() override { Prompter::install(nullptr); }

    Answer question(QWidget*, const QString& title, const QString& text, unsigned, Icon) override
    {
        calls.push_back({"question", title, text});
        return take(answers, "question: " + text);
    }
    void message(QWidget*, const QString& title, const QString& text, Icon) override
    {
        calls.push_back({"message", title, text});
    }
    QStringList openFileNames(QWidget*, const QString& caption, const QString&, const QString&, int*) override
    {
        calls.push_back({"open", caption, {}});
        return take(openReplies, "open: " + caption);
    }
    QString saveFileName(QWidget*, const QString& caption, const QString& dir, const QString&, int*) override
    {
        calls.push_back({"save", caption, dir});  // the name the dialog starts from
        return take(saveReplies, "save: " + caption);
    }
    std::optional<QColor> color(QWidget*, const QColor&, const QString& title) override
    {
        calls.push_back({"color", title, {}});
        return take(colorReplies, "color: " + title);
    }
    std::optional<QString> text(QWidget*, const QString& title, const QString& label, const QString&) override
    {
        calls.push_back({"text", title, label});
        return take(textReplies, "text: " + title);
    }
    int exec(QDialog& dialog) override
    {
        calls.push_back({"dialog", dialog.windowTitle(), {}});
        auto reply = take(dialogReplies, "dialog: " + dialog.windowTitle());
        return reply(dialog);
    }

    // Recorded as kind "beep" with the icon's name as text; needs no reply.
    void beep(Icon icon) override
    {
        static const char* const names[] = {"question", "information", "warning", "error"};
        calls.push_back({"beep", {}, names[static_cast<int>(icon)]});
    }

private:
    template <class T> static T take(std::deque<T>& queue, const QString& what)
    {
        if (queue.empty())
            throw std::runtime_error("unexpected prompt, no scripted reply: " + what.toStdString());
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
};
