// Recovery copies of modified pages: a few seconds after the last change of
// a modified page its text is copied into the recovery folder; the copy goes
// when the page is saved, its changes are undone or it is closed. Copies that
// a session left behind (a crash, a kill) are offered at the next start.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class TEditor;
class IDocumentFactory;

class TRecovery : public QObject {
    Q_OBJECT
public:
    // Copies go to `folder` (made when the first copy is written),
    // `delayMs` after a page's last change.
    TRecovery(QString folder, IDocumentFactory& documents, int delayMs, QObject* parent);
    ~TRecovery() override;

    // One copy found in the folder: the page's file name ("" for an
    // untitled page) and its text as a save would write it.
    struct Copy {
        QString path;
        QString fileName;
        std::string bytes;
    };
    // The copies of sessions that are not running any more, oldest first.
    std::vector<Copy> LeftOver() const;
    // Removes the copies LeftOver() gave.
    void Remove(const std::vector<Copy>& copies) const;

    // Looks at every page now: writes the copies that are due and removes
    // those of pages that were saved, undone or closed.
    void Sync();
    // The file that holds the copy of `document`, or "" when it has none.
    QString CopyOf(const TEditor* document) const;

    const QString& Folder() const { return Folder_; }

    // The folder beside a settings file (its name without ".ini" and
    // ".recovery" added), or one in the user's data folder.
    static QString FolderFor(const QString& settingsLocation);

private:
    struct Page {
        std::weak_ptr<TEditor> document;
        QString file;
        bool due = false;
        int number = 0;
        QElapsedTimer changed;
    };
    void watch(const std::shared_ptr<TEditor>& document);
    void write(Page& page, TEditor& document);
    void drop(Page& page);

    QString Folder_;
    IDocumentFactory& Documents_;
    int DelayMs_;
    QTimer* Timer_;
    std::map<const TEditor*, Page> Pages_;
    int Next_ = 1;
};
