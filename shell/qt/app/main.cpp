// TarvikIDE: the main window over the user's settings store; every
// command-line argument is a file opened as a document, in order.
#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <cstring>
#include <iostream>

#include "assembler/qt/EditorAccessibility.h"
#include "settings/qt/QtSettingsStore.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/Glyphs.h"
#include "shell/qt/MainForm.h"
#include "shell/qt/Recovery.h"
#include "shell/qt/WindowHabits.h"

namespace {

constexpr const char* kUsage =
    "Usage: TarvikIDE [options] [FILE...]\n"
    "\n"
    "Opens the development environment for the PicoBlaze processors, with each\n"
    "FILE as a document, in order. Sources are assembled, simulated and written\n"
    "as memory images from the window; the command-line tools tarvik-asm and\n"
    "tarvik-sim do the same without one.\n"
    "\n"
    "Options:\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "\n"
    "The settings live in ~/.config/Orvane/TarvikIDE.ini; the environment\n"
    "variable TARVIK_SETTINGS names another INI file instead.\n";

}  // namespace

int main(int argc, char** argv)
{
    // Answered before the window system is touched, so they work without a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "TarvikIDE " << TARVIK_VERSION << "\n";
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvikIDE"));
    QApplication::setWindowIcon(ApplicationIcon());
    // Before the first editor exists, so that typing far down a large file
    // stays quick while no assistive technology runs.
    tarvik::installEditorAccessibility();
    const std::unique_ptr<tarvik::QtSettingsStore> store = tarvik::QtSettingsStore::openUserStore();
    QStringList files = QApplication::arguments();
    files.removeFirst();
    int result = 0;
    {
        TWorkbookMainForm window(*store, files);
        window.show();
        // Once the window is on the screen, so the question has it behind.
        const bool reopen = files.isEmpty();
        QTimer::singleShot(0, &window, [&window, &store, reopen] {
            // Without files named, the pages of the last session come back.
            if (reopen)
                window.Habits->ReopenSession();
            window.StartRecovery(TRecovery::FolderFor(QString::fromStdString(store->location())));
        });
        result = QApplication::exec();
    }
    return result;
}
