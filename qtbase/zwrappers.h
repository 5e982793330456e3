// Thin classes of the program's own between the Qt classes and the
// application's: they add nothing but their constructors, and are the one
// place where the program could adapt the user-interface library.
#pragma once
#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPen>
#include <QPlainTextEdit>
#include <QString>

class ZWinApp : public QApplication {
public:
    ZWinApp(int& argc, char** argv) : QApplication(argc, argv) {}
    ~ZWinApp() override = default;
    virtual void InitMainWindow() {}
};

class ZMDIFrame : public QMainWindow {
public:
    explicit ZMDIFrame(const QString& title, QWidget* parent = nullptr) : QMainWindow(parent) { setWindowTitle(title); }
    ~ZMDIFrame() override = default;
};

class ZMDIClient : public QMdiArea {
public:
    explicit ZMDIClient(QWidget* parent = nullptr) : QMdiArea(parent) {}
    ~ZMDIClient() override = default;
};

class ZMDIChild : public QMdiSubWindow {
public:
    explicit ZMDIChild(QWidget* parent = nullptr) : QMdiSubWindow(parent) {}
    ~ZMDIChild() override = default;
};

class ZEditFile : public QPlainTextEdit {
public:
    explicit ZEditFile(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}
    ~ZEditFile() override = default;
};

// The device-context wrappers draw through a painter on a paint device (the
// windows' back buffers).
class ZDC : public QPainter {
public:
    explicit ZDC(QPaintDevice* device) : QPainter(device) {}
    ~ZDC() = default;
};

class ZClientDC : public ZDC {
public:
    explicit ZClientDC(QPaintDevice* device) : ZDC(device) {}
    ~ZClientDC() = default;
};

class ZBrush : public QBrush {
public:
    explicit ZBrush(const QColor& colour) : QBrush(colour) {}
};

class ZPen : public QPen {
public:
    explicit ZPen(const QColor& colour) : QPen(colour, 1, Qt::SolidLine) {}
};

class ZFont : public QFont {
public:
    ZFont() = default;
    explicit ZFont(const QFont& font) : QFont(font) {}
};

class ZEdit : public QLineEdit {
public:
    ZEdit(QWidget* parent, int textLimit) : QLineEdit(parent) { setMaxLength(textLimit); }
};

class ZComboBox : public QComboBox {
public:
    ZComboBox(QWidget* parent, int textLimit) : QComboBox(parent) {
        setEditable(true);
        if (lineEdit()) lineEdit()->setMaxLength(textLimit);
    }
};

class ZString : public QString {
public:
    ZString() = default;
    explicit ZString(const QString& text) : QString(text) {}
};
