#include "folderlist.h"

#include "nativepath.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

constexpr int kLevelRole = Qt::UserRole;
constexpr int kIndentPerLevel = 8;   // pixels

// Draws each entry indented by its depth, so the list reads like a tree.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + index.data(kLevelRole).toInt() * kIndentPerLevel);
        QStyledItemDelegate::paint(painter, indented, index);
        // The open folder is always highlighted, so the style's faint focus
        // frame would not tell whether the list has the keyboard: a dotted
        // frame in the highlight's text colour does.
        if (option.state & QStyle::State_HasFocus) {
            const bool selected = option.state & QStyle::State_Selected;
            painter->save();
            painter->setPen(QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine));
            painter->drawRect(indented.rect.adjusted(1, 1, -2, -2));
            painter->restore();
        }
    }
};

} // namespace

FolderList::FolderList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new IndentDelegate(this));
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { emit chosen(row(item)); });
}

void FolderList::show(const std::vector<windowlogic::FolderEntry> &entries, int current)
{
    const QSignalBlocker blocker(this);
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    for (size_t i = 0; i < entries.size(); ++i) {
        auto *item = new QListWidgetItem(int(i) <= current ? open : closed,
                                         qtfiles::DisplayName(qtfiles::PathFromNative(entries[i].name)), this);
        item->setData(kLevelRole, entries[i].level);
    }
    setCurrentRow(current);
    scrollToItem(currentItem());
}

void FolderList::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        emit chosen(currentRow());
        return;
    }
    QListWidget::keyPressEvent(event);
}
