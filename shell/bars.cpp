#include "shell/bars.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <iterator>

#include "base/strings.h"
#include "base/windowkind.h"
#include "shell/menus.h"
#include "uilogic/projectfile.h"
#include "qtbase/qttext.h"
#include "shell/windowmenus.h"
#include "windows/dvwindow.h"

namespace {
// The window bar's buttons and the windows they bring up.
constexpr int WindowBarKinds[][2] = {
    {CmWatchWindow, KindWatch},     {CmMemoryWindow, KindMemory},       {CmRegisterWindow, KindRegister},
    {CmStackWindow, KindStack},     {CmLocalWindow, KindLocal},         {CmBacktraceWindow, KindBacktrace},
    {CmBreakWindow, KindBreak},     {CmMemoWindow, KindMemo},           {CmHistoryWindow, KindHistory},
    {CmIoWindow, KindIO},           {CmCommandWindow, KindCommand},     {CmCodeWindow, KindCode},
    {CmCode1Window, KindCode1}};
}  // namespace

std::string CommandString(int id) { return id >= 0 && id <= 0xFFFF ? LoadString(static_cast<uint16_t>(id)) : ""; }

QString ButtonText(int command) {
    // The window bar's buttons are named by their windows' titles.
    for (const auto& [id, kind] : WindowBarKinds)
        if (id == command) return QtTextFromCp932(LoadString(static_cast<uint16_t>(WindowTitleString + kind)));
    // The two bar-location buttons share a picture but not a name.
    if (command == CmToolBarLocation) return QString::fromUtf8("ﾂｰﾙﾊﾞｰ位置");
    if (command == CmWindowBarLocation) return QString::fromUtf8("ｳｲﾝﾄﾞｳﾊﾞｰ位置");
    const std::string hint = CommandString(command);
    const size_t lf = hint.find('\n');
    if (lf != std::string::npos) return QtTextFromCp932(hint.substr(lf + 1));
    const std::string name = CommandString(command + 1000);
    if (!name.empty()) return QtTextFromCp932(name);
    // A command with no short name goes by its menu text, without the key
    // name, the accelerator mark and the dots.
    for (int i = 0; i < MainMenuRowCount; ++i) {
        if (MainMenuRows[i].Kind != MenuItem || MainMenuRows[i].Id != command) continue;
        QString text = QString::fromUtf8(MainMenuRows[i].Text).section('\t', 0, 0);
        if (const qsizetype mark = text.indexOf("(&"); mark >= 0) text.remove(mark, 4);
        text.remove('&');
        while (text.endsWith('.')) text.chop(1);
        return text;
    }
    return UnnamedCommandText(command);
}

QString UnnamedCommandText(int command) { return QString::fromUtf8("(未登録 %1)").arg(command); }

QIcon CommandPicture(int command) {
    // Commands of the window bar show their window's picture; any other
    // command its own, and one the tool bar does not know the first entry's.
    for (const auto& [id, kind] : WindowBarKinds)
        if (id == command) return WindowKindIcon(kind);
    int index = FindToolButtonIndex(command == CmWindowBarLocation ? CmToolBarLocation : command);
    if (index <= 0) index = 1;
    const int shown = ToolButtonTable[index];
    // One colour per entry of the table, dark enough for a white mark.
    constexpr QRgb Colours[] = {0x455a64, 0x1565c0, 0x0277bd, 0x2e7d32, 0x00695c, 0x558b2f, 0x6d4c41, 0xc62828,
                                0x6a1b9a, 0x4527a0, 0xef6c00, 0x37474f, 0xad1457, 0x283593, 0x00838f, 0x0097a7};
    constexpr int Size = 22;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The button frame: light above and left, dark below and right.
    p.fillRect(0, 0, Size, Size, QColor(0xd4, 0xd0, 0xc8));
    p.setPen(Qt::white);
    p.drawLine(0, 0, Size - 2, 0);
    p.drawLine(0, 0, 0, Size - 2);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(1, Size - 2, Size - 2, Size - 2);
    p.drawLine(Size - 2, 1, Size - 2, Size - 2);
    p.setPen(Qt::black);
    p.drawLine(0, Size - 1, Size - 1, Size - 1);
    p.drawLine(Size - 1, 0, Size - 1, Size - 1);
    // The picture: the first letter of the button's name on its colour.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Colours[index % static_cast<int>(std::size(Colours))]));
    p.drawRoundedRect(QRectF(3.5, 3.5, Size - 8, Size - 8), 2, 2);
    QString name = QtTextFromCp932(LoadString(static_cast<uint16_t>(shown + 1000)));
    if (name.isEmpty()) name = ButtonText(shown);
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(3, 3, Size - 7, Size - 7), Qt::AlignCenter, name.left(1));
    return QIcon(pixmap);
}

namespace {

// A list entry the bars can show: a command of the menus or bars. A project
// file may name others (from another version of the program); they stay in
// its list but get no button.
bool IsBarCommand(int command) {
    for (int c : ToolButtonTable)
        if (c == command) return true;
    for (int c : WindowBarButtons)
        if (c == command) return true;
    for (int i = 0; i < MainMenuRowCount; ++i)
        if (MainMenuRows[i].Kind == MenuItem && MainMenuRows[i].Id == command) return true;
    for (int i = 0; i < WindowMenuRowCount; ++i)
        if (WindowMenuRows[i].Kind == MenuItem && WindowMenuRows[i].Id == command) return true;
    return false;
}

QToolBar* NewBar(QMainWindow* parent, bool vertical, const char* name) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    QFont font = bar->font();
    font.setPointSize(10);
    font.setBold(false);
    font.setItalic(false);
    bar->setFont(font);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

}  // namespace

void FillBar(QToolBar* bar, const std::vector<int>& entries) {
    // The copies made for commands listed more than once go with the old buttons.
    for (QAction* a : bar->actions())
        if (a->property("barCopy").toBool()) a->deleteLater();
    bar->clear();
    for (int entry : entries) {
        if (entry == ToolBarSeparator) {
            bar->addSeparator();
            continue;
        }
        if (!IsBarCommand(entry)) continue;
        QAction* action = FrameCommands ? FrameCommands->Action(entry) : nullptr;
        if (!action) continue;
        // A command listed again gets a button of its own: a copy that runs
        // the command and follows its state.
        if (bar->actions().contains(action)) {
            QAction* command = action;
            action = new QAction(command->text(), bar);
            action->setProperty("barCopy", true);
            action->setData(command->data());
            action->setStatusTip(command->statusTip());
            action->setToolTip(command->toolTip());
            action->setEnabled(command->isEnabled());
            QObject::connect(action, &QAction::triggered, command, &QAction::trigger);
            QObject::connect(command, &QAction::changed, action,
                             [action, command] { action->setEnabled(command->isEnabled()); });
        }
        bar->addAction(action);
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
            button->setText(ButtonText(entry));
            button->setAutoRaise(true);
        }
    }
}

QToolBar* BuildToolBar(QMainWindow* parent, bool vertical) {
    QToolBar* bar = NewBar(parent, vertical, "ToolBar");
    FillBar(bar, ToolBarEntries(ProjectValues.ToolBarList));
    return bar;
}

QToolBar* BuildWindowBar(QMainWindow* parent, bool vertical) {
    QToolBar* bar = NewBar(parent, vertical, "WindowBar");
    FillBar(bar, std::vector<int>(std::begin(WindowBarButtons), std::end(WindowBarButtons)));
    return bar;
}

StatusColoursRec StatusColours(int mode, bool textEmpty) {
    if (textEmpty) return {};
    if (mode == 1) return {Qt::white, Qt::red};
    if (mode == 2) return {Qt::blue, Qt::yellow};
    return {};
}
