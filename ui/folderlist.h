// A folder list: the entries the window logic gives it, indented like a tree,
// the current folder highlighted. Opening an entry (double-click or Enter)
// asks for that folder.
#pragma once

#include "panes.h"

#include <QListWidget>

class FolderList : public QListWidget
{
    Q_OBJECT

public:
    explicit FolderList(QWidget *parent = nullptr);

    void show(const std::vector<windowlogic::FolderEntry> &entries, int current);

signals:
    void chosen(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
