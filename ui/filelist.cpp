/*
 * Shows a list of native file names converted for display, with at most one entry highlighted, and
 * reports which row is highlighted. show rebuilds the list and may highlight and scroll to one
 * row; the arrow-key handling and listIndex both go by the selection, not by the focus frame.
 */
#include "filelist.h"

#include "nativepath.h"

#include <QKeyEvent>

FileList::FileList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

void FileList::show(const std::vector<std::string> &names, int highlighted)
{
    clear();
    for (const std::string &name : names)
        addItem(qtfiles::DisplayName(qtfiles::PathFromNative(name)));
    // A negative or too-large index, such as -1, leaves nothing highlighted.
    if (highlighted >= 0 && highlighted < count()) {
        item(highlighted)->setSelected(true);
        setCurrentRow(highlighted);
        scrollToItem(item(highlighted));
    }
}

void FileList::keyPressEvent(QKeyEvent *event)
{
    // Before anything is highlighted, the first arrow key highlights the
    // entry under the focus frame, the first one, instead of moving past it.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && event->modifiers() == Qt::NoModifier && selectedItems().isEmpty() && count() > 0) {
        const int row = currentRow() >= 0 ? currentRow() : 0;
        setCurrentRow(row);
        item(row)->setSelected(true);
        return;
    }
    QListWidget::keyPressEvent(event);
}

int FileList::listIndex() const
{
    const QList<QListWidgetItem *> selected = selectedItems();
    // Single selection means the first selected item is the only one; with nothing highlighted the
    // result is -1.
    return selected.isEmpty() ? -1 : row(selected.first());
}
