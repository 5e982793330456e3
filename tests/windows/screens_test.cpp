// What the console windows paint: the picture built from scrolls and dirty
// rectangles equals a full repaint, and PNG images of the main window for a
// person to judge (build/screenshots/).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>

#include "core/codeview.h"
#include "target/progress.h"
#include "target/runcontrol.h"
#include "tests/windows/framefixture.h"

namespace {

QImage CanvasImage(int kind) {
    auto* w = static_cast<TMainWindow*>(WindowTable[kind]);
    const uint16_t shown = w->CaretShown;
    w->CaretShown = 0;   // the caret is not part of the page
    const QImage image = w->Canvas->grab().toImage();
    w->CaretShown = shown;
    return image;
}

void SaveScreenshot(QWidget* frame, const char* name) {
    const QString dir = QString::fromUtf8(BUILD_DIR) + "/screenshots";
    QDir().mkpath(dir);
    ASSERT_TRUE(frame->grab().save(dir + "/" + name)) << name;
}

}  // namespace

TEST_F(FrameTest, ThePageBuiltFromScrollsAndDirtyRectanglesEqualsAFullRepaint) {
    StartFrame();
    // Enough lines to scroll the command window many times, and steps that
    // redraw rows of the code window.
    for (int i = 0; i < 12; ++i) TypeLine("?1+2");
    TypeLine("R");
    Focus(KindCode);
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(CanvasOf(KindCode), Qt::Key_F8);
        Spin(60);
        WaitForStop();
    }
    Spin(50);
    for (int kind : {KindCommand, KindCode}) {
        const QImage incremental = CanvasImage(kind);
        WindowTable[kind]->Repaint();
        const QImage full = CanvasImage(kind);
        ASSERT_EQ(incremental.size(), full.size());
        EXPECT_TRUE(incremental == full) << "kind " << kind;
    }
}

TEST_F(FrameTest, ScreenshotsOfTheMainWindow) {
    StartFrame();
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    if (CodeViewMode != 2) {
        Focus(KindCode);
        QTest::keyClick(CanvasOf(KindCode), Qt::Key_F3);
        Spin(100);
    }
    EXPECT_EQ(CodeViewMode, 2);
    SaveScreenshot(Frame, "code_source.png");
    Focus(KindCode);
    QTest::keyClick(CanvasOf(KindCode), Qt::Key_F3);
    Spin(100);
    EXPECT_EQ(CodeViewMode, 1);
    SaveScreenshot(Frame, "code_disassembly.png");
    TypeLine("JJ");   // a message in Japanese
    TypeLine("R");
    Spin(100);
    SaveScreenshot(Frame, "command_registers.png");
}
