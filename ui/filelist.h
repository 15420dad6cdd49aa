// The file list: the names the window logic gives it, one of them highlighted
// by the user.
#pragma once

#include <QListWidget>

#include <string>
#include <vector>

class FileList : public QListWidget
{
    Q_OBJECT

public:
    explicit FileList(QWidget *parent = nullptr);

    void show(const std::vector<std::string> &names, int highlighted);
    // The highlighted entry, or -1 when none is.
    int listIndex() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
