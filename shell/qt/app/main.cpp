// TarvikIDE: the main window over the user's settings store; every
// command-line argument is a file opened as a document, in order.
#include <QApplication>
#include <QStringList>

#include "assembler/qt/EditorAccessibility.h"
#include "settings/qt/QtSettingsStore.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/Glyphs.h"
#include "shell/qt/MainForm.h"

int main(int argc, char** argv)
{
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
        result = QApplication::exec();
    }
    return result;
}
