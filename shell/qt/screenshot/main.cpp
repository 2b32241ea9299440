// tarvik-screenshot: draws the IDE's main window with the given files open
// and writes it as a PNG, without a display (offscreen platform) and with a
// settings file of its own, so the user's settings are neither read nor
// changed.
//   tarvik-screenshot OUTPUT.png [FILE...]
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "assembler/qt/EditorAccessibility.h"
#include "settings/qt/QtSettingsStore.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/MainForm.h"
#include "base/qt/Prompter.h"

namespace {
// The first start shows the about box; the picture is of the window only.
class QuietPrompter : public WidgetPrompter {
public:
    int exec(QDialog&) override { return 1; }
};
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvik::installEditorAccessibility();
    QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: tarvik-screenshot OUTPUT.png [FILE...]\n");
        return 2;
    }
    const QString output = args[1];
    QTemporaryDir dir;
    tarvik::QtSettingsStore store(QDir(dir.path()).filePath(QStringLiteral("settings.ini")).toStdString());
    // As after an earlier run: no about box, the variant of the examples.
    store.writeValue("Window", "LastVersion", kProductVersion.toStdString());
    store.writeValue("Options", "Tarvik", int32_t{3});
    QuietPrompter prompter;
    Prompter::install(&prompter);
    int result = 0;
    {
        TWorkbookMainForm window(store, args.mid(2));
        // As wide as a first start makes it: the whole tool bar in one row.
        window.setGeometry(0, 0, std::max(1000, window.FirstStartSize(QSize(4000, 3000)).width()), 680);
        window.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        window.UpdateActions();
        QApplication::processEvents();
        if (!window.grab().save(output)) {
            std::fprintf(stderr, "tarvik-screenshot: cannot write %s\n", qPrintable(output));
            result = 1;
        }
    }
    Prompter::install(nullptr);
    return result;
}
