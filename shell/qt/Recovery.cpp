#include "shell/qt/Recovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cerrno>

#include <signal.h>
#include <unistd.h>

#include "base/TextFile.h"
#include "shell/qt/Editor.h"
#include "shell/qt/Log.h"

namespace {

constexpr char kHeader[] = "TarvikRecovery\n";

// Whether the session that wrote a copy still runs: then its copies are its
// own to keep. This process's number on an old copy is only a number used
// again.
bool sessionRuns(qint64 pid)
{
    if (pid <= 0 || pid == qint64(::getpid()))
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

TRecovery::TRecovery(QString folder, IDocumentFactory& documents, int delayMs, QObject* parent)
    : QObject(parent), Folder_(std::move(folder)), Documents_(documents), DelayMs_(delayMs), Timer_(new QTimer(this))
{
    Timer_->setInterval(std::clamp(delayMs / 4, 10, 250));
    connect(Timer_, &QTimer::timeout, this, &TRecovery::Sync);
    Timer_->start();
}

TRecovery::~TRecovery() = default;

QString TRecovery::FolderFor(const QString& settingsLocation)
{
    if (settingsLocation.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        return settingsLocation.chopped(4) + QStringLiteral(".recovery");
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery");
}

void TRecovery::watch(const std::shared_ptr<TEditor>& document)
{
    auto found = Pages_.find(document.get());
    if (found != Pages_.end()) {
        if (found->second.document.lock() == document)
            return;
        // A page closed between two looks, and a new one in its place.
        drop(found->second);
        Pages_.erase(found);
    }
    Page& page = Pages_[document.get()];
    page.document = document;
    page.due = document->GetModified();
    page.changed.start();
    // Numbered in the order of the pages, so a recovery opens them so.
    page.number = Next_++;
    if (document->Form)
        connect(document->Form->SynEditor, &QsciScintilla::textChanged, this, [this, key = document.get()] {
            auto p = Pages_.find(key);
            if (p != Pages_.end()) {
                p->second.due = true;
                p->second.changed.restart();
            }
        });
}

void TRecovery::Sync()
{
    for (int i = 0; i < Documents_.GetDocumentCount(); ++i)
        if (auto document = std::dynamic_pointer_cast<TEditor>(Documents_.GetDocument(i)))
            if (document->Form && !document->Closing)
                watch(document);
    for (auto it = Pages_.begin(); it != Pages_.end();) {
        const std::shared_ptr<TEditor> document = it->second.document.lock();
        if (!document || document->Closing || !document->Form) {
            drop(it->second);
            it = Pages_.erase(it);
            continue;
        }
        Page& page = it->second;
        if (!document->GetModified()) {
            drop(page);
            page.due = false;
        } else if (page.due && page.changed.elapsed() >= DelayMs_) {
            write(page, *document);
        }
        ++it;
    }
}

void TRecovery::write(Page& page, TEditor& document)
{
    page.due = false;
    if (!QDir().mkpath(Folder_)) {
        Log(QStringLiteral("Failure: Cannot create the recovery folder \"%1\"").arg(Folder_));
        return;
    }
    if (page.file.isEmpty())
        page.file = Folder_ + QStringLiteral("/%1-%2.recovery").arg(qint64(::getpid())).arg(page.number);
    std::string bytes = kHeader;
    bytes += document.FileName.toStdString();
    bytes += '\n';
    bytes += document.SavedBytes();
    const std::string error = tarvik::writeFileAtomic(page.file.toStdString(), bytes);
    if (!error.empty())
        Log(QStringLiteral("Failure: ") + QString::fromStdString(error));
}

void TRecovery::drop(Page& page)
{
    if (!page.file.isEmpty())
        QFile::remove(page.file);
    page.file.clear();
}

QString TRecovery::CopyOf(const TEditor* document) const
{
    const auto found = Pages_.find(document);
    return found == Pages_.end() ? QString() : found->second.file;
}

std::vector<TRecovery::Copy> TRecovery::LeftOver() const
{
    std::vector<Copy> copies;
    // "PID-N.recovery": in the order the pages got their copies.
    struct Named {
        qint64 pid, n;
        QFileInfo info;
    };
    std::vector<Named> files;
    for (const QFileInfo& info : QDir(Folder_).entryInfoList({QStringLiteral("*.recovery")}, QDir::Files)) {
        bool pidRead = false, nRead = false;
        const qint64 pid = info.completeBaseName().section(QLatin1Char('-'), 0, 0).toLongLong(&pidRead);
        const qint64 n = info.completeBaseName().section(QLatin1Char('-'), 1, 1).toLongLong(&nRead);
        if (pidRead && nRead && !sessionRuns(pid))
            files.push_back({pid, n, info});
    }
    std::sort(files.begin(), files.end(),
              [](const Named& a, const Named& b) { return a.pid != b.pid ? a.pid < b.pid : a.n < b.n; });
    for (const Named& named : files) {
        const QFileInfo& info = named.info;
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray all = file.readAll();
        if (!all.startsWith(kHeader))
            continue;
        const qsizetype nameEnd = all.indexOf('\n', qsizetype(sizeof kHeader - 1));
        if (nameEnd < 0)
            continue;
        const qsizetype nameStart = qsizetype(sizeof kHeader - 1);
        copies.push_back({info.absoluteFilePath(), QString::fromUtf8(all.mid(nameStart, nameEnd - nameStart)),
                          all.mid(nameEnd + 1).toStdString()});
    }
    return copies;
}

void TRecovery::Remove(const std::vector<Copy>& copies) const
{
    for (const Copy& copy : copies)
        QFile::remove(copy.path);
}
