// Chip rows, and the move of a row between the lists before and after the target.
#include "settings/qt/dialogs/ChipList.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>

using namespace tarvik;

// Shows chip entries as rows of five text columns and moves a row to a partner list by drag and
// drop. The items hold the data themselves: entries are written into column texts and rebuilt from
// them on reading. A drag carries only the source list's object name, and the drop then takes
// whatever row is selected in the partner. Both lists therefore need distinct object names, and
// setPartner has to be called on each of them before rows can move both ways.
ChipList::ChipList(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setToolTip(tr("Use right button to open menu"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    QStringList captions;
    for (const ChipColumn& column : kChipColumns)
        captions << QString::fromUtf8(column.caption.data(), qsizetype(column.caption.size()));
    // This creates the columns, so it has to come before the widths are set on the header
    // sections.
    setHeaderLabels(captions);
    for (int c = 0; c < int(std::size(kChipColumns)); ++c)
        header()->resizeSection(c, kChipColumns[c].width);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

// Links one direction only and takes no ownership, so the partner must stay alive while it is set.
// Null turns dragging and dropping off.
void ChipList::setPartner(ChipList* partner)
{
    m_partner = partner;
    setDragEnabled(partner != nullptr);
    setAcceptDrops(partner != nullptr);
    viewport()->setAcceptDrops(partner != nullptr);
    setDropIndicatorShown(partner != nullptr);
    setDragDropMode(partner ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
}

QString ChipList::mimeType() { return QStringLiteral("application/x-tarvik-chip-row"); }

QMimeData* ChipList::dragData(const ChipList& source)
{
    auto* data = new QMimeData;
    data->setData(mimeType(), source.objectName().toUtf8());
    return data;
}

std::vector<ChipEntry> ChipList::rows() const
{
    std::vector<ChipEntry> result;
    for (int i = 0; i < topLevelItemCount(); ++i)
        result.push_back(row(topLevelItem(i)));
    return result;
}

// Clearing deletes the old items, so item pointers obtained earlier become invalid. The signal
// comes once for the whole batch, even for an empty one.
void ChipList::setRows(const std::vector<ChipEntry>& rows)
{
    clear();
    for (const ChipEntry& entry : rows)
        addTopLevelItem(makeItem(entry));
    emit rowsChanged();
}

void ChipList::appendRow(const ChipEntry& entry)
{
    addTopLevelItem(makeItem(entry));
    emit rowsChanged();
}

// The column order 0 to 4 must match makeItem and setRow, or fields would swap when a row is read
// back. The item must not be null.
ChipEntry ChipList::row(const QTreeWidgetItem* item) const
{
    auto text = [item](int column) { return item->text(column).toStdString(); };
    return {text(0), text(1), text(2), text(3), text(4)};
}

void ChipList::setRow(QTreeWidgetItem* item, const ChipEntry& entry)
{
    const std::string* texts[] = {&entry.Chip, &entry.IRLength, &entry.ID, &entry.IDCODE, &entry.USER1};
    for (int c = 0; c < 5; ++c)
        item->setText(c, QString::fromStdString(*texts[c]));
    emit rowsChanged();
}

QTreeWidgetItem* ChipList::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // Single selection mode means the front item is the only one.
    return selected.isEmpty() ? nullptr : selected.front();
}

// The new item belongs to no tree yet; the caller has to insert it.
QTreeWidgetItem* ChipList::makeItem(const ChipEntry& entry) const
{
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(entry.Chip),
                                                 QString::fromStdString(entry.IRLength),
                                                 QString::fromStdString(entry.ID),
                                                 QString::fromStdString(entry.IDCODE),
                                                 QString::fromStdString(entry.USER1)});
    // Rows are moved by this list's own drop handling, never dropped onto.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    return item;
}

void ChipList::startDrag(Qt::DropActions)
{
    if (!m_partner || !selectedRow())
        return;
    // The base class would remove the dragged rows itself after a move; the
    // drop moves the row, so the drag only carries which list it came from.
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData(*this));
    // The drop runs before exec returns and may have deleted the dragged item, so no item pointer
    // is used afterwards.
    drag->exec(Qt::MoveAction);
}

bool ChipList::acceptsDrop(const QMimeData* data) const
{
    // With a partner named "after", only data holding "after" passes, so a list refuses its own
    // rows. The final check guarantees dropEvent a non-null row.
    return m_partner && data && data->hasFormat(mimeType()) &&
           data->data(mimeType()) == m_partner->objectName().toUtf8() && m_partner->selectedRow();
}

void ChipList::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ChipList::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ChipList::dropEvent(QDropEvent* event)
{
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* dragged = m_partner->selectedRow();
    // The entry is copied out because its item is deleted below.
    const ChipEntry entry = m_partner->row(dragged);
    // In front of this list's selected row, or at the end without one.
    QTreeWidgetItem* before = selectedRow();
    // With three rows and the one at index 1 selected, the new row lands at 1 and the selected one
    // moves to 2; with no selection it lands at 3.
    const int at = before ? indexOfTopLevelItem(before) : topLevelItemCount();
    insertTopLevelItem(at, makeItem(entry));
    // Taking the item out of the tree hands over its ownership, hence the delete.
    delete m_partner->takeTopLevelItem(m_partner->indexOfTopLevelItem(dragged));
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Both signals wait until both lists are changed, so a handler reading them finds the moved
    // row once, not twice.
    emit rowsChanged();
    emit m_partner->rowsChanged();
}
