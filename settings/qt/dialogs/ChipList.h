// One chip list of the JTAG page: a read-only report of chip rows with the
// five columns of a chip entry. The lists before and after the target are
// partners: a row dragged from one is dropped into the other, never into
// the list it came from; the target list takes part in no drag.
#pragma once

#include <QTreeWidget>
#include <vector>

#include "settings/ChainModel.h"

class ChipList : public QTreeWidget {
    Q_OBJECT
public:
    explicit ChipList(QWidget* parent = nullptr);

    /// The one list this list takes drops from (and drags into); none for
    /// the target list.
    void setPartner(ChipList* partner);

    std::vector<tarvik::ChipEntry> rows() const;
    void setRows(const std::vector<tarvik::ChipEntry>& rows);
    void appendRow(const tarvik::ChipEntry& row);
    tarvik::ChipEntry row(const QTreeWidgetItem* item) const;
    void setRow(QTreeWidgetItem* item, const tarvik::ChipEntry& row);
    /// The selected row, or nullptr.
    QTreeWidgetItem* selectedRow() const;

    /// The mime type of a dragged row; its data names the source list.
    static QString mimeType();
    /// What a drag from `source` carries: which list the row comes from (the
    /// row itself is the source's selected row when it is dropped).
    static QMimeData* dragData(const ChipList& source);

signals:
    /// A row was added, removed or changed.
    void rowsChanged();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsDrop(const QMimeData* data) const;
    QTreeWidgetItem* makeItem(const tarvik::ChipEntry& row) const;

    ChipList* m_partner = nullptr;
};
