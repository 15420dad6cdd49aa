#include "filelist.h"

#include "names.h"
#include "nativepath.h"

#include <QDir>
#include <QKeyEvent>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kNameRole = Qt::UserRole;   // the name as the file system stores it

} // namespace

FileList::FileList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    fill(QDir::currentPath(), {});
}

void FileList::setPattern(const QString &pattern)
{
    pattern_ = pattern;
    fill(path_, {});
}

QString FileList::path() const
{
    return QDir::toNativeSeparators(path_);
}

bool FileList::setPath(const QString &folder)
{
    return fill(folder, {});
}

void FileList::refresh()
{
    const int index = listIndex();
    fill(path_, index >= 0 ? list(index) : QString());
}

bool FileList::highlight(const QString &name)
{
    for (int i = 0; i < count(); ++i) {
        if (list(i) == name) {
            item(i)->setSelected(true);
            setCurrentRow(i);
            scrollToItem(item(i));
            return true;
        }
    }
    return false;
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
    return selected.isEmpty() ? -1 : row(selected.first());
}

QString FileList::list(int index) const
{
    const QListWidgetItem *entry = item(index);
    return entry ? entry->data(kNameRole).toString() : QString();
}

bool FileList::fill(const QString &folder, const QString &keepHighlighted)
{
    if (!qtfiles::IsReadableFolder(folder))
        return false;
    // Listed by name as the file system stores it, so that a name that is not
    // valid UTF-8 is listed, shown and converted like any other.
    const std::string pattern = pattern_.toStdString();
    std::vector<std::pair<std::string, QString>> found;   // each name, as spelled and as carried
    for (const QString &name : qtfiles::FolderEntries(folder, platform::EntryKind::Files)) {
        std::string spelled = qtfiles::NativeString(name);
        if (windowlogic::MatchesPattern(spelled, pattern))
            found.emplace_back(std::move(spelled), name);
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return windowlogic::NameBefore(a.first, b.first); });
    QStringList names;
    for (const auto &[spelled, name] : found)
        names << name;

    clear();
    for (const QString &name : names) {
        auto *entry = new QListWidgetItem(qtfiles::DisplayName(name), this);
        entry->setData(kNameRole, name);
    }
    if (!keepHighlighted.isEmpty())
        highlight(keepHighlighted);
    path_ = QDir(folder).absolutePath();
    return true;
}
