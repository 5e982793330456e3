// What the console windows paint: the picture built from scrolls and dirty
// rectangles equals a full repaint, and PNG images of the main window for a
// person to judge (build/screenshots/).
#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <functional>

#include "core/codeview.h"
#include "target/progress.h"
#include "target/runcontrol.h"
#include "tests/windows/framefixture.h"
#include "windows/consolewindow.h"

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

// An image of that size painted black on white in the font.
QImage Drawn(QSize size, const QFont& font, const std::function<void(QPainter&)>& paint) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    paint(p);
    return image;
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
        Rest();
        WaitForStop();
    }
    Rest();
    for (int kind : {KindCommand, KindCode}) {
        const QImage incremental = CanvasImage(kind);
        WindowTable[kind]->Repaint();
        const QImage full = CanvasImage(kind);
        ASSERT_EQ(incremental.size(), full.size());
        EXPECT_TRUE(incremental == full) << "kind " << kind;
    }
}

// The windows draw ASCII runs from glyphs looked up once per font; they
// must look as the font's own text: each character drawn in its cell, and
// where the font's advances fill the cells exactly, the whole run in one
// text call. In the windows' font, its bold form, and sizes where the
// advances are whole pixels and where they are not.
TEST_F(FrameTest, CachedGlyphRunsLookAsTheTextTheyStandFor) {
    StartFrame();
    const QFont original = WindowTable[KindCommand]->Font;
    // (The backslash is drawn from a font of its own: below.)
    std::string text = " R0=00000000  ~ [ab] {x_y} | `'\"";
    for (int c = 0x20; c < 0x7F; ++c)
        if (c != '\\') text += static_cast<char>(c);
    const QString qtext = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    int monospaced = 0;
    for (const int variant : {0, 1, 2, 3}) {
        QFont font = original;
        if (variant == 1) font.setBold(true);
        if (variant >= 2) font.setPixelSize(variant == 2 ? 14 : 17);
        const QFontMetrics m(font);
        const int width = std::max(1, m.horizontalAdvance(QLatin1Char('0'))), ascent = m.ascent();
        const bool monospace = m.horizontalAdvance(QStringLiteral("iM_W")) == 4 * width;
        monospaced += monospace;
        const QSize size(static_cast<int>(text.size() + 2) * width, 2 * m.height());
        const auto draw = [&](const std::function<void(QPainter&)>& paint) { return Drawn(size, font, paint); };
        const QImage drawn = draw([&](QPainter& p) {
            EXPECT_TRUE(DrawAsciiCells(p, font, width, ascent, width, text.data(), static_cast<int>(text.size())));
        });
        const QImage cells = draw([&](QPainter& p) {
            for (qsizetype i = 0; i < qtext.size(); ++i) p.drawText(static_cast<int>(i + 1) * width, ascent, qtext.mid(i, 1));
        });
        EXPECT_TRUE(drawn == cells) << "variant " << variant << ", " << font.pixelSize() << " px";
        if (monospace) {
            const QImage run = draw([&](QPainter& p) { p.drawText(width, ascent, qtext); });
            EXPECT_TRUE(drawn == run) << "variant " << variant << ", " << font.pixelSize() << " px, one run";
        }
    }
    EXPECT_GT(monospaced, 0);
}

// C text shows its backslashes ('\0', "\n") as backslashes in the windows'
// Japanese font, which draws a yen sign for that character: the backslash
// comes from a font that draws it as one, in its cell.
TEST_F(FrameTest, ABackslashIsDrawnAsOneInTheJapaneseFont) {
    StartFrame();
    if (!QFontDatabase::families().contains("IPAGothic") || !QFontDatabase::families().contains("DejaVu Sans Mono"))
        GTEST_SKIP() << "the fonts are not installed";
    QFont font("IPAGothic");
    font.setPixelSize(14);
    const QFontMetrics m(font);
    const int width = m.horizontalAdvance(QLatin1Char('0')), ascent = m.ascent();
    const auto draw = [&](const std::function<void(QPainter&)>& paint) { return Drawn(QSize(6 * width, 2 * m.height()), font, paint); };
    const std::string text = "'\\0'";
    const QImage drawn = draw([&](QPainter& p) { EXPECT_TRUE(DrawAsciiCells(p, font, width, ascent, width, text.data(), 4)); });
    QFont face = font;
    face.setFamily("DejaVu Sans Mono");
    const QImage expected = draw([&](QPainter& p) {
        for (int i : {0, 2, 3}) p.drawText((i + 1) * width, ascent, QString(QChar(text[i])));
        p.setFont(face);
        p.drawText(2 * width, ascent, QStringLiteral("\\"));
    });
    const QImage yen = draw([&](QPainter& p) { p.drawText(width, ascent, QStringLiteral("'\\0'")); });
    EXPECT_TRUE(drawn == expected);
    EXPECT_FALSE(drawn == yen);
    QDir().mkpath(QString::fromUtf8(BUILD_DIR) + "/screenshots");
    drawn.save(QString::fromUtf8(BUILD_DIR) + "/screenshots/backslash-in-ipagothic.png");
}

// A scroll moves the band of rows in the page by whole lines, up or down,
// leaves what lies outside it and fills the uncovered row with the
// background.
TEST_F(FrameTest, AScrollMovesTheBandOfRowsAndClearsTheUncoveredRow) {
    StartFrame();
    for (int i = 0; i < 30; ++i) TypeLine("?1+2");
    TypeLine("R");
    Rest();
    auto* w = static_cast<TMainWindow*>(WindowTable[KindCommand]);
    const int last = w->VisibleRows - 1;
    ASSERT_GE(last, 6);
    struct Case {
        int a, b, c;
    };
    for (const Case k : {Case{1, 0, last}, Case{0, 1, last}, Case{3, 1, 6}, Case{2, 4, 6}}) {
        w->Repaint();
        QImage expected = w->Back.copy();
        const int lh = w->LineHeight, top = std::min(k.a, k.b), bandTop = top * lh, bandBottom = (k.c + 1) * lh;
        {
            const QImage band = expected.copy(0, bandTop, expected.width(), bandBottom - bandTop);
            QPainter p(&expected);
            p.setClipRect(0, bandTop, expected.width(), bandBottom - bandTop);
            p.drawImage(0, bandTop + (k.b - k.a) * lh, band);
            p.fillRect(0, (k.b > k.a ? top : k.c) * lh, expected.width(), lh, LayoutColour(w->Layout->Colour1));
        }
        w->ScrollPane(k.a, k.b, k.c);
        EXPECT_TRUE(w->Back == expected) << k.a << " " << k.b << " " << k.c;
    }
}

TEST_F(FrameTest, ScreenshotsOfTheMainWindow) {
    StartFrame();
    TypeLine("G main");
    ASSERT_TRUE(WaitForCommandText("_main()"));
    if (CodeViewMode != 2) {
        Focus(KindCode);
        QTest::keyClick(CanvasOf(KindCode), Qt::Key_F3);
        Rest();
    }
    EXPECT_EQ(CodeViewMode, 2);
    SaveScreenshot(Frame, "code_source.png");
    Focus(KindCode);
    QTest::keyClick(CanvasOf(KindCode), Qt::Key_F3);
    Rest();
    EXPECT_EQ(CodeViewMode, 1);
    SaveScreenshot(Frame, "code_disassembly.png");
    TypeLine("JJ");   // a message in Japanese
    TypeLine("R");
    Rest();
    SaveScreenshot(Frame, "command_registers.png");
}
