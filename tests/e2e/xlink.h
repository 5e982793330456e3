// The journeys' own connection to their X server: they look at the screen
// and send input through it instead of starting a tool for each look. Keys,
// clicks and pointer moves go through the XTEST extension, so the program
// gets them as it gets a user's (not as events sent to one window). Xlib
// itself stays in xlink.cpp: its macros (None, Status, Bool ...) would
// otherwise reach every journey.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace e2e {

// Pixels of a rectangle of the screen, three bytes (r, g, b) each, row by row.
struct Picture {
    int W = 0, H = 0;
    std::vector<uint8_t> Rgb;
    bool Empty() const { return Rgb.empty(); }
    // Grey levels, 0 black to 255 white, the luma of the colours (as
    // ImageMagick's gray format gives them).
    std::vector<uint8_t> Grey() const;
    // A short digest of the grey picture and its size: two equal pictures
    // have equal digests.
    std::string Digest() const;
    // The mean colour of each pixel row.
    std::vector<std::array<double, 3>> RowMeans() const;
    // How many different colours it shows.
    int Colours() const;
    // Writes it as a PNG file; false when that failed.
    bool WritePng(const std::string& file) const;
};

struct Geometry {
    int X = 0, Y = 0, W = 0, H = 0;   // the window's inside, on the screen
};

class XLink {
public:
    XLink();
    ~XLink();
    XLink(const XLink&) = delete;
    XLink& operator=(const XLink&) = delete;

    bool Open(const std::string& displayName);
    // Closes the connection: later calls do nothing and find nothing.
    void Close();
    // Connected and the server answers (it has not gone away).
    bool Alive();

    // The window manager has claimed the root window.
    bool WindowManagerUp();
    // The window manager takes windows in: a window of the test's own is
    // mapped and must be framed (reparented), and goes again either way; one
    // not framed within a quarter of a second is replaced by another, for at most
    // `seconds`. Returns the windows it took (0: none was framed). A window
    // manager claims the root before its start-up is over, and a window
    // mapped in between may never be framed.
    int WindowManagerFramesWindows(double seconds);
    // Shown windows (mapped and viewable) whose name is exactly `title`, in
    // the server's stacking order, bottom first.
    std::vector<unsigned long> ShownWindowsNamed(const std::string& title);
    // Shown windows that say they are this process's.
    std::vector<unsigned long> ShownWindowsOf(int pid);
    // Every window two levels under the root, shown or not, with its name,
    // process and map state: what a failure that found no window saw.
    std::string DescribeWindows();
    // The window that has the keyboard by the window manager's word (0 when none).
    unsigned long ActiveWindow();
    std::string WindowName(unsigned long window);
    // Where a window's inside is on the screen; false when it is gone.
    bool WindowGeometry(unsigned long window, Geometry& g);
    // The window that holds the clipboard (CLIPBOARD selection; 0 when none).
    unsigned long ClipboardOwner();
    // The size of the screen.
    Geometry Screen();

    // A rectangle of the screen, cut to the screen; empty when it could not
    // be read or lies wholly outside it.
    Picture Grab(int x, int y, int w, int h);

    // Input, each done once the server has it. Keys are xdotool's names:
    // "Return", "ctrl+q", "alt+F4", sequences separated by blanks; `delayMs`
    // is the pause after each press and each release.
    bool Keys(const std::string& sequences, int delayMs);
    // Text as typed, a key a character; characters the keyboard map lacks
    // get a spare key each for the rest of the session first.
    bool Type(const std::string& utf8, int delayMs);
    bool MoveTo(int x, int y);
    bool Button(int button, bool down);
    bool Click(int button);

private:
    struct State;
    std::unique_ptr<State> S;
    std::recursive_mutex Lock;   // a journey may look from a second thread
};

}  // namespace e2e
