#include "form1.h"

#include "filelist.h"
#include "folderlist.h"
#include "icons.h"
#include "twips.h"
#include "wrappingcheckbox.h"

#include "appinfo.h"
#include "nativepath.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

using namespace windowlogic;

namespace {

constexpr int kTitleBarButtonsWidth = 120;   // pixels: the icon and the close button around a title
constexpr int kFrameChecks = 400;            // how often, and how many milliseconds apart, a list shown
constexpr int kFrameCheckEvery = 50;         // before the main window looks for the main window's frame:
                                             // a busy window manager may take seconds to frame it

// The classic dialog fonts, with look-alikes for systems that lack them.
void installFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("MS Serif"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                                QStringLiteral("Times New Roman"), QStringLiteral("DejaVu Serif")});
}

QFont dialogFont(Font font)
{
    const FontLook look = FontOf(font);
    QFont made(QString::fromLatin1(look.face));
    made.setPointSizeF(look.hundredthsOfPoints / 100.0);
    made.setBold(look.bold);
    return made;
}

void showMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, appinfo::Title(), text, QMessageBox::Ok, parent);
    // A message box is as wide as its text, which may be narrower than its
    // title; room for the title and the frame's buttons keeps it whole.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);   // as most title bars show it
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(appinfo::Title());
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth + kTitleBarButtonsWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

// Enter (or the keypad's Enter) presses a focused button, as Space does.
class EnterPressesButton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        button->click();
        return true;
    }
};

QWidget *made(const Control &control, QWidget *parent)
{
    const QString caption = QString::fromUtf8(control.caption);
    switch (control.kind) {
    case Kind::DriveList: return new QComboBox(parent);
    case Kind::FolderList: return new FolderList(parent);
    case Kind::FileList: return new FileList(parent);
    case Kind::TextBox: return new QLineEdit(caption, parent);
    case Kind::ReadOnlyBox: {
        auto *box = new QLineEdit(caption, parent);
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignCenter);
        return box;
    }
    case Kind::CheckBox: return new WrappingCheckBox(caption, parent);
    case Kind::OptionButton: return new QRadioButton(caption, parent);
    case Kind::Label: return new QLabel(caption, parent);
    case Kind::Button:
    case Kind::ToggleButton: break;
    }
    auto *button = new QPushButton(caption, parent);
    button->setCheckable(control.kind == Kind::ToggleButton);
    return button;
}

} // namespace

WindowServices::WindowServices() : beep(QApplication::beep), message(::showMessage) {}

Form1::Form1(WindowServices services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      services_(std::move(services)), logic_(*this, services_.clock), fade_(services_.versionValue)
{
    installFontSubstitutes();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(appinfo::Title());
    setWindowIcon(MainWindowIcon());
    setFont(dialogFont(Font::Dialog));
    setFixedSize(Twips(kMainWidth), Twips(kMainHeight));
    if (const QScreen *shownOn = QGuiApplication::primaryScreen())
        move(shownOn->availableGeometry().center() - rect().center());

    createControls();
    connectHandlers();
    logic_.Start(qtfiles::NativeString(QDir::currentPath()));
    // The window stays hidden until the first tick of the fade's timer.
    if (fade_.canFade()) {
        makeTrans = std::make_unique<MakeTrans>([this](void *window, int alpha) { services_.opacity(static_cast<QWidget *>(window), alpha); });
        makeTrans->Load();
    }
}

Form1::~Form1()
{
    delete vypis;
}

void Form1::createControls()
{
    auto *placement = new QButtonGroup(this);
    for (const Control &row : kControls) {
        QWidget *widget = controls_[size_t(row.id - Check2)] = made(row, this);
        widget->setObjectName(QString::fromLatin1(row.name));
        widget->setGeometry(TwipsRect(row.left, row.top, row.width, row.height));
        widget->setToolTip(QString::fromUtf8(row.toolTip));
        if (row.font != Font::Dialog)
            widget->setFont(dialogFont(row.font));
        if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            button->setChecked(row.on);
            if (row.kind == Kind::OptionButton)
                placement->addButton(button);
        }
    }
    // Tab enters the group at the selected option and leaves it from there;
    // the arrow keys move between the options.
    const auto onlySelectedTakesTab = [placement] {
        for (QAbstractButton *option : placement->buttons())
            option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    onlySelectedTakesTab();
    connect(placement, &QButtonGroup::buttonToggled, this, onlySelectedTakesTab);

    transTimer1 = new QTimer(this);
    transTimer1->setObjectName(QStringLiteral("transTimer1"));
    transTimer1->setInterval(5);
    transTimer1->start();

    const auto byTab = ByTab();
    for (size_t i = 1; i < byTab.size(); ++i)
        setTabOrder(control(byTab[i - 1].id), control(byTab[i].id));
    // The keyboard starts at the first control, with its focus frame drawn.
    control(byTab.front().id)->setFocus();
    setAttribute(Qt::WA_KeyboardFocusChange);

    auto *enterPresses = new EnterPressesButton(this);
    for (QPushButton *button : findChildren<QPushButton *>())
        button->installEventFilter(enterPresses);
}

void Form1::connectHandlers()
{
    connect(static_cast<QLineEdit *>(control(Text1)), &QLineEdit::textChanged, this,
            [this](const QString &mask) { logic_.MaskChanged(mask.toStdString()); });
    for (const ControlId id : {Drive1, Drive2})
        connect(static_cast<QComboBox *>(control(id)), &QComboBox::activated, this, [this, id](int row) { logic_.DriveChosen(id, row); });
    for (const ControlId id : {Dir1, Dir2})
        connect(static_cast<FolderList *>(control(id)), &FolderList::chosen, this, [this, id](int row) { logic_.FolderChosen(id, row); });
    const auto clicked = [this](ControlId id, auto handler) {
        connect(static_cast<QAbstractButton *>(control(id)), &QAbstractButton::clicked, this, [this, handler] { (logic_.*handler)(); });
    };
    clicked(Check2, &WindowLogic::LinkPressed);
    clicked(Command1, &WindowLogic::ProcessSingleFile);
    clicked(Command2, &WindowLogic::ConvertAllFiles);
    clicked(Command3, &WindowLogic::Abort);
    clicked(Command4, &WindowLogic::Reload);
    connect(transTimer1, &QTimer::timeout, this, &Form1::transTimer1Tick);
}

void Form1::transTimer1Tick()
{
    const Fade::Tick tick = fade_.NextTick();
    if (tick.nudge) {
        const QPoint position = pos();
        move(-10000, position.y());
        move(position);
    }
    if (tick.stop)
        transTimer1->stop();
    if (tick.alpha)
        makeTrans->MakeWindowTransparent(this, *tick.alpha);
    setVisible(true);
}

bool Form1::isOn(ControlId id) const
{
    if (const auto *box = qobject_cast<const QCheckBox *>(control(id)))
        return box->checkState() != Qt::Unchecked;
    return static_cast<const QAbstractButton *>(control(id))->isChecked();
}

void Form1::setText(ControlId box, const std::string &text)
{
    static_cast<QLineEdit *>(control(box))->setText(qtfiles::PathFromNative(text));
}

void Form1::focus(ControlId id)
{
    control(id)->setFocus();
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void Form1::showFolders(ControlId list, const std::vector<FolderEntry> &entries, int current)
{
    static_cast<FolderList *>(control(list))->show(entries, current);
}

void Form1::showFiles(const std::vector<std::string> &names, int highlighted)
{
    static_cast<FileList *>(control(File1))->show(names, highlighted);
}

int Form1::highlightedFile() const
{
    return static_cast<const FileList *>(control(File1))->listIndex();
}

void Form1::showDrives(ControlId list, const std::vector<std::string> &drives, int chosen)
{
    auto *box = static_cast<QComboBox *>(control(list));
    box->clear();
    for (const std::string &drive : drives)
        box->addItem(qtfiles::DisplayName(qtfiles::PathFromNative(drive)));
    box->setCurrentIndex(chosen);
}

void Form1::showMessage(const std::string &text)
{
    services_.message(this, QString::fromStdString(text));
}

bool Form1::yield()
{
    QCoreApplication::processEvents();
    return !ending_;
}

ListState Form1::errorListState() const
{
    if (!vypis)
        return ListState::Absent;
    if (vypis->isMinimized())
        return ListState::Minimised;
    return vypis->isVisible() ? ListState::Shown : ListState::Hidden;
}

ScreenGeometry Form1::screen() const
{
    const auto rect = [](const QRect &r) { return Rect{r.x(), r.y(), r.width(), r.height()}; };
    const QRect frame = frameGeometry();
    const QScreen *shownOn = QWidget::screen() ? QWidget::screen() : QGuiApplication::primaryScreen();
    const QPoint client = mapToGlobal(QPoint(0, 0));
    // The list's frame is taken to be as thick as the main window's.
    return {rect(frame), client.x(), client.y(), frame.width() - width(), frame.height() - height(),
            shownOn ? rect(shownOn->availableGeometry()) : Rect{frame.x(), frame.y(), frame.width() * 3, frame.height() * 2},
            1.0 / 15};
}

void Form1::showErrorList(const ListPlace &place)
{
    if (!vypis)
        vypis = new ErrorListWindow;
    vypis->fitTo(QSize(place.clientWidth, place.clientHeight));
    vypis->move(place.frame.left, place.frame.top);
    vypis->show();
    if (!isVisible())
        lineUpErrorList(kFrameChecks);
}

void Form1::lineUpErrorList(int checksLeft)
{
    // The list appeared before this window (a missing path at start-up): once
    // the window manager has given this window its frame, the list is placed
    // again beside it, lined up with it as every later list is.
    if (!vypis)
        return;
    if (isVisible() && frameGeometry() != geometry()) {
        const ListPlace place = logic_.ErrorListPlace();
        vypis->fitTo(QSize(place.clientWidth, place.clientHeight));
        vypis->move(place.frame.left, place.frame.top);
        return;
    }
    if (checksLeft > 0)
        QTimer::singleShot(kFrameCheckEvery, this, [this, checksLeft] { lineUpErrorList(checksLeft - 1); });
}

void Form1::restoreErrorList()
{
    // Shown afresh rather than restored, so that it comes back without taking
    // the keyboard, as it first appeared.
    vypis->hide();
    vypis->setWindowState(vypis->windowState() & ~Qt::WindowMinimized);
    vypis->show();
}

void Form1::appendErrorText(const std::string &entry)
{
    vypis->append(qtfiles::PathFromNative(entry));
}

void Form1::clearErrorText()
{
    if (!vypis)
        vypis = new ErrorListWindow;
    vypis->clear();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program, whatever else is open. A
    // conversion waiting in a yield learns of it there and returns at once.
    ending_ = true;
    transTimer1->stop();
    event->accept();
    delete vypis;
    QCoreApplication::quit();
}
