// A main window over an in-memory settings store, with every prompt answered
// by a script; the files a test works on live in a scratch folder.
#pragma once

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/MemorySettingsStore.h"
#include "settings/SettingsModel.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/Editor.h"
#include "shell/qt/LogView.h"
#include "shell/qt/MainForm.h"
#include "support/Files.h"
#include "support/ScratchDir.h"
#include "support/ScriptedPrompter.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tarvik::testing {

// The prompts that needed an answer (beeps left out).
inline std::vector<ScriptedPrompter::Call> questions(const ScriptedPrompter& p)
{
    std::vector<ScriptedPrompter::Call> out;
    for (const auto& c : p.calls)
        if (c.kind != "beep")
            out.push_back(c);
    return out;
}

class IdeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A store that has seen this version already: no about box at start.
        store.writeValue(kWindowKey, "LastVersion", kProductVersion.toStdString());
        store.writeValue(kOptionsKey, "Tarvik", int32_t{3});
    }
    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE(prompter.answers.empty()) << "scripted answers left over";
        EXPECT_FALSE(ActiveDocument) << "a document stayed active after the window went";
    }

    TWorkbookMainForm& open(const QStringList& files = {})
    {
        window = std::make_unique<TWorkbookMainForm>(store, files);
        window->resize(900, 640);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        idle();
        return *window;
    }
    // Opens the sources (name, text) in the window, the last one active.
    TWorkbookMainForm& openSources(const std::vector<std::pair<std::string, std::string>>& sources)
    {
        QStringList files;
        for (const auto& [name, text] : sources)
            files << QString::fromStdString(dir.write(name, text));
        return open(files);
    }
    // The idle pass that runs when the event loop is about to wait.
    void idle()
    {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->UpdateActions();
    }
    TCommandsDataModule& commands() { return *window->Commands(); }
    TEditorFactory& factory() { return static_cast<TEditorFactory&>(*DocumentFactory); }
    std::shared_ptr<TEditor> document(int index) { return factory().Documents.at(size_t(index)); }
    std::shared_ptr<TEditor> active() { return std::dynamic_pointer_cast<TEditor>(ActiveDocument); }
    TSynEditor& editor() { return *active()->Form->SynEditor; }
    QStringList tabTitles()
    {
        QStringList titles;
        for (int i = 0; i < window->PageControlEdit->count(); ++i)
            titles << window->PageControlEdit->tabText(i);
        return titles;
    }
    QStringList logLines()
    {
        QStringList lines;
        for (int i = 0; i < window->SynEditLog->LineCount(); ++i)
            lines << window->SynEditLog->Line(i);
        return lines;
    }
    // Runs an action the way a menu click does.
    void trigger(QAction* action)
    {
        idle();
        ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString() << " is disabled";
        action->trigger();
        idle();
    }
    // Types text into the active editor with key events.
    void type(const QString& text) { QTest::keyClicks(&editor(), text); }

    MemorySettingsStore store;
    ScriptedPrompter prompter;
    ScratchDir dir{"ide"};
    std::unique_ptr<TWorkbookMainForm> window;
};

} // namespace tarvik::testing
