/*
 * Drives an X server from the test side: finds and describes windows, sends faked keys, text and
 * mouse buttons through XTest, and grabs parts of the screen as pictures that can be measured,
 * compared and written as PNG. Open must succeed first; without a live connection the other XLink
 * calls answer with false, zero or something empty. Each public call but the constructor and
 * destructor takes the recursive Lock, tests the connection through State::Ok, and leaves the Xlib
 * work to State's helpers. A lost server is noted in the set of dead displays, which Ok consults,
 * so that calls stop using that display. Grab turns server pixels into a Picture, whose methods
 * work on its RGB bytes without the server.
 */
#include "tests/e2e/xlink.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace e2e {
namespace {

// A request about a window that went meanwhile is an answer ("not there"),
// not the end of the test program, which is what Xlib's own handler makes
// of it.
int IgnoreError(::Display*, XErrorEvent*) { return 0; }

// A server that went away (a journey ends it on purpose) ends this
// connection, not the test program.
std::mutex deadLock;
// Displays whose connection broke, kept by address. The set has its own mutex because Xlib reports
// the break from inside whatever call met it, without an XLink at hand.
std::set<::Display*> dead;
// When this handler returns, Xlib goes on to the display's exit handler, which by default ends the
// process; Open puts KeepGoing in that place.
int NoteIoError(::Display*) { return 0; }
void KeepGoing(::Display* d, void*) {
    std::lock_guard<std::mutex> g(deadLock);
    dead.insert(d);
}
// True from the moment Xlib met the break, not from the moment the server went: a connection
// nobody uses stays "alive" here. XLink::Alive therefore makes a round trip first.
bool IsDead(::Display* d) {
    std::lock_guard<std::mutex> g(deadLock);
    return dead.count(d) != 0;
}

void Pause(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// The Xlib side of XLink. But for Ok, its helpers neither take the lock nor test the connection:
// the caller holds XLink's Lock and has found Ok() set.
struct XLink::State {
    ::Display* D = nullptr;
    ::Window Root = 0;
    std::map<KeySym, KeyCode> Spare;   // keysyms bound to spare keys this session
    ::Display* Ok() const { return D && !IsDead(D) ? D : nullptr; }

    // False makes the server create an atom it lacks, so the result can be used for asking about a
    // property no one has set yet.
    Atom Intern(const char* name) { return XInternAtom(D, name, False); }

    // A property of 32-bit items (windows, cardinals); empty when absent.
    std::vector<unsigned long> Longs(::Window w, const char* name, Atom type) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        // Reads at most 1024 items. A property of another type or format counts as absent, and so
        // does one of a window that has gone.
        if (XGetWindowProperty(D, w, Intern(name), 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
                Success &&
            data && format == 32 && actual == type) {
            // Xlib hands over 32-bit items as an array of long, which is 8 bytes each on 64-bit
            // Linux; reading them as uint32_t would give every value a false neighbour.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            out.assign(items, items + count);
        }
        if (data) XFree(data);
        return out;
    }

    // The UTF-8 _NET_WM_NAME is preferred; the older WM_NAME, in whatever encoding it declares, is
    // converted only when the first is absent or empty. A window with neither gives an empty
    // string.
    std::string Name(::Window w) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(D, w, Intern("_NET_WM_NAME"), 0, 4096, False, Intern("UTF8_STRING"), &actual, &format,
                               &count, &after, &data) == Success &&
            data && format == 8)
            name.assign(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        if (!name.empty()) return name;
        XTextProperty text{};
        if (XGetWMName(D, w, &text) && text.value) {
            char** list = nullptr;
            int n = 0;
            // A result above Success counts characters that could not be converted and still comes
            // with a list; only negative results are failures.
            if (Xutf8TextPropertyToTextList(D, &text, &list, &n) >= Success && list) {
                if (n > 0 && list[0]) name = list[0];
                XFreeStringList(list);
            }
            XFree(text.value);
        }
        return name;
    }

    // Every viewable window under `w` that `want` takes, bottom first.
    template <class Want>
    void Walk(::Window w, const Want& want, std::vector<unsigned long>& out, int depth = 0) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        // A window that went since its parent was listed ends just this branch. The depth limit
        // bounds the recursion.
        if (depth > 32 || !XQueryTree(D, w, &root, &parent, &children, &n)) return;
        std::vector<::Window> list(children, children + n);
        if (children) XFree(children);
        // The list is a copy, so Xlib's memory is already released before the recursion. A parent
        // comes before its descendants, and siblings keep the server's stacking order.
        for (::Window c : list) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(D, c, &a)) continue;
            if (a.map_state == IsViewable && want(c)) out.push_back(c);
            // Descends also into windows that were not taken: a client's window sits inside the
            // window manager's frame, which need not match itself.
            Walk(c, want, out, depth + 1);
        }
    }

    // Where a keysym is on the keyboard: its key and whether Shift gives it.
    // A keysym the map lacks is bound to a spare key for the session.
    bool Find(KeySym sym, KeyCode& code, bool& shifted) {
        // The map is asked from the server anew at each call, so a keysym bound by an earlier call
        // is found like any other.
        int low = 0, high = 0, per = 0;
        XDisplayKeycodes(D, &low, &high);
        KeySym* map = XGetKeyboardMapping(D, static_cast<KeyCode>(low), high - low + 1, &per);
        if (!map) return false;
        bool found = false;
        // The whole unshifted level is searched before the shifted one, so a keysym present on
        // both is typed without Shift. The map is one row of `per` keysyms for each key: with low
        // 8 and per 7, key 38 has its levels at 210 and 211.
        for (int level = 0; level < 2 && level < per && !found; ++level)
            for (int k = low; k <= high; ++k)
                if (map[(k - low) * per + level] == sym) {
                    code = static_cast<KeyCode>(k);
                    shifted = level == 1;
                    found = true;
                    break;
                }
        if (!found) {
            // Spare keys are those with no keysym on any level, taken from the highest code down.
            // When none is left the search fails and the caller sends nothing for this keysym.
            for (int k = high; k >= low && !found; --k) {
                bool empty = true;
                for (int i = 0; i < per; ++i) empty = empty && map[(k - low) * per + i] == NoSymbol;
                if (!empty) continue;
                // The same keysym on both levels makes the key give it whether or not Shift is
                // down.
                KeySym both[2] = {sym, sym};
                XChangeKeyboardMapping(D, k, 2, both, 1);
                // The server must have taken the new binding before the key is faked, or the key
                // would go out with no meaning.
                XSync(D, False);
                code = static_cast<KeyCode>(k);
                shifted = false;
                found = true;
            }
        }
        XFree(map);
        return found;
    }

    KeyCode ShiftKey() { return XKeysymToKeycode(D, XK_Shift_L); }

    // Flushes without waiting for the server, so that the pause runs from about when the event was
    // sent; Keys and Type synchronise once at their end.
    void FakeKey(KeyCode code, bool down, int delayMs) {
        XTestFakeKeyEvent(D, code, down ? True : False, CurrentTime);
        XFlush(D);
        Pause(delayMs);
    }
};

XLink::XLink() : S(std::make_unique<State>()) {}
XLink::~XLink() { Close(); }

// The two error handlers are process-wide, while the exit handler belongs to this one display and
// can be set only once it is open. False means no server, or a server without the XTest extension;
// nothing stays open then.
bool XLink::Open(const std::string& displayName) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    XSetErrorHandler(IgnoreError);
    XSetIOErrorHandler(NoteIoError);
    S->D = XOpenDisplay(displayName.c_str());
    if (!S->D) return false;
    XSetIOErrorExitHandler(S->D, KeepGoing, nullptr);
    S->Root = DefaultRootWindow(S->D);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(S->D, &event, &error, &major, &minor)) {
        Close();
        return false;
    }
    // Input from here is not held back by a grab of another client.
    XTestGrabControl(S->D, True);
    return true;
}

void XLink::Close() {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!S->D) return;
    // XCloseDisplay talks to the server, so a dead connection is only let go of.
    if (!IsDead(S->D)) XCloseDisplay(S->D);
    {
        // Forgotten after the close, not before: closing can itself meet the break and put the
        // address into the set, and a later display may get the same address.
        std::lock_guard<std::mutex> d(deadLock);
        dead.erase(S->D);
    }
    S->D = nullptr;
    S->Spare.clear();
}

// XSync waits for an answer, which brings a broken connection to light; hence the second look at
// Ok after it.
bool XLink::Alive() {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!S->Ok()) return false;
    XSync(S->D, False);
    return S->Ok() != nullptr;
}

// Window managers following EWMH set this property on the root. It shows that one has announced
// itself, not that it handles new windows yet; WindowManagerFramesWindows tests that.
bool XLink::WindowManagerUp() {
    std::lock_guard<std::recursive_mutex> g(Lock);
    return S->Ok() && !S->Longs(S->Root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

// Maps small probe windows until one gets a parent other than the root, which is how a reparenting
// window manager frames a client. Returns the number of the probe that was framed, or 0 when time
// ran out or the connection broke: if two probes are lost and the third is framed, the answer is
// 3. The lock is held throughout, so other threads' calls wait.
int XLink::WindowManagerFramesWindows(double seconds) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    for (int tries = 1; S->Ok() && std::chrono::steady_clock::now() < until; ++tries) {
        const ::Window probe = XCreateSimpleWindow(S->D, S->Root, 0, 0, 16, 16, 0, 0, 0);
        XStoreName(S->D, probe, "e2e probe");
        XMapWindow(S->D, probe);
        XSync(S->D, False);
        // A probe not framed within a quarter of a second is taken to be
        // lost: another goes.
        const auto give = std::min(until, std::chrono::steady_clock::now() +
                                              std::chrono::steady_clock::duration(std::chrono::milliseconds(250)));
        bool framed = false;
        while (!framed && S->Ok() && std::chrono::steady_clock::now() < give) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree(S->D, probe, &root, &parent, &children, &n)) framed = parent != S->Root;
            if (children) XFree(children);
            if (!framed) Pause(10);
        }
        // Each probe is removed, framed or not, before the next goes, so none stays to turn up in
        // later window lists.
        if (S->Ok()) {
            XDestroyWindow(S->D, probe);
            XSync(S->D, False);
        }
        if (framed) return tries;
    }
    return 0;
}

// The title must match in full, and only viewable windows count: one that is unmapped, or has an
// unmapped ancestor, is left out.
std::vector<unsigned long> XLink::ShownWindowsNamed(const std::string& title) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    std::vector<unsigned long> out;
    if (S->Ok()) S->Walk(S->Root, [&](::Window w) { return S->Name(w) == title; }, out);
    return out;
}

std::vector<unsigned long> XLink::ShownWindowsOf(int pid) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    std::vector<unsigned long> out;
    if (S->Ok())
        S->Walk(S->Root,
                [&](::Window w) {
                    // The process number is what the client itself put on its window; windows
                    // without it, such as bare frames, are passed over.
                    const auto p = S->Longs(w, "_NET_WM_PID", XA_CARDINAL);
                    return !p.empty() && p[0] == static_cast<unsigned long>(pid);
                },
                out);
    return out;
}

// Text for failure messages, one line a window, such as "0x1c00003 viewable 800x600 pid 4242
// [Memo]". Unlike the Shown functions it lists unmapped windows too, since these often explain why
// a wait failed.
std::string XLink::DescribeWindows() {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!S->Ok()) return " (the test's connection to the server is lost)";
    std::ostringstream s;
    const auto describe = [&](::Window w, int depth) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(S->D, w, &a)) return;
        const auto pid = S->Longs(w, "_NET_WM_PID", XA_CARDINAL);
        // In the order of Xlib's map states: IsUnmapped 0, IsUnviewable 1, IsViewable 2.
        static const char* const states[] = {"unmapped", "unviewable", "viewable"};
        s << "\n  " << std::string(depth * 2, ' ') << "0x" << std::hex << w << std::dec << " "
          << states[a.map_state < 3 ? a.map_state : 0] << (a.override_redirect ? " override" : "") << " "
          << a.width << "x" << a.height;
        if (!pid.empty()) s << " pid " << pid[0];
        const std::string name = S->Name(w);
        if (!name.empty()) s << " [" << name << "]";
    };
    const auto children = [&](::Window w) {
        ::Window root = 0, parent = 0, *list = nullptr;
        unsigned int n = 0;
        std::vector<::Window> out;
        if (XQueryTree(S->D, w, &root, &parent, &list, &n)) out.assign(list, list + n);
        if (list) XFree(list);
        return out;
    };
    // The window manager's frames hold the clients' windows; its own
    // decorations (no name, no process) are left out.
    for (::Window top : children(S->Root)) {
        describe(top, 0);
        for (::Window c : children(top))
            if (!S->Name(c).empty() || !S->Longs(c, "_NET_WM_PID", XA_CARDINAL).empty()) describe(c, 1);
    }
    return s.str();
}

// The window manager keeps this property on the root. Zero stands for no active window, no such
// property or no connection.
unsigned long XLink::ActiveWindow() {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!S->Ok()) return 0;
    const auto w = S->Longs(S->Root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return w.empty() ? 0 : w[0];
}

std::string XLink::WindowName(unsigned long window) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    return S->Ok() ? S->Name(window) : std::string();
}

bool XLink::WindowGeometry(unsigned long window, Geometry& out) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!S->Ok()) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(S->D, window, &a)) return false;
    int x = 0, y = 0;
    ::Window child = 0;
    // The attributes give a position relative to the parent, often a frame, so the place on the
    // screen has to be translated. Starting at minus the border width gives the border's outer
    // corner: an interior at 102,52 with a border of 2 is reported at 100,50. Width and height
    // remain the interior's.
    if (!XTranslateCoordinates(S->D, window, S->Root, -a.border_width, -a.border_width, &x, &y, &child)) return false;
    out = {x, y, a.width, a.height};
    return true;
}

// Zero when no client owns the clipboard, and also when the connection is lost.
unsigned long XLink::ClipboardOwner() {
    std::lock_guard<std::recursive_mutex> g(Lock);
    return S->Ok() ? XGetSelectionOwner(S->D, S->Intern("CLIPBOARD")) : 0;
}

Geometry XLink::Screen() {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!S->Ok()) return {};
    return {0, 0, DisplayWidth(S->D, DefaultScreen(S->D)), DisplayHeight(S->D, DefaultScreen(S->D))};
}

// The rectangle is cut to the screen, because the server refuses an image that reaches beyond the
// root. The picture can thus be smaller than asked for: x -10 and w 100 give columns 0 to 89, so W
// is 90 and pixel 0 is screen column 0. A rectangle wholly outside gives an empty picture.
Picture XLink::Grab(int x, int y, int w, int h) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    Picture p;
    if (!S->Ok()) return p;
    const Geometry screen = Screen();
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + w, screen.W), bottom = std::min(y + h, screen.H);
    if (right <= left || bottom <= top) return p;
    XImage* image = XGetImage(S->D, S->Root, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (!image) return p;
    p.W = right - left;
    p.H = bottom - top;
    p.Rgb.resize(static_cast<size_t>(p.W) * static_cast<size_t>(p.H) * 3);
    // Scales one colour field of any width to 0..255. With mask 0xF800 the shift is 11 and the top
    // value 31, so a field of 16 becomes 16 * 255 / 31 = 131. The zero mask returns early because
    // the search for its lowest bit would never end.
    const auto channel = [](unsigned long pixel, unsigned long mask) -> uint8_t {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long top = mask >> shift;
        return static_cast<uint8_t>(((pixel >> shift) & top) * 255 / top);
    };
    // The usual 32-bit layout is read straight from memory; XGetPixel for every pixel of a full
    // screen is much slower, and serves the other layouts.
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                       image->blue_mask == 0xFF;
    uint8_t* out = p.Rgb.data();
    for (int row = 0; row < p.H; ++row) {
        // Rows are bytes_per_line apart, which can be more than the pixels take.
        const auto* line = reinterpret_cast<const uint8_t*>(image->data) + static_cast<size_t>(row) * image->bytes_per_line;
        for (int col = 0; col < p.W; ++col) {
            if (plain) {
                const uint8_t* px = line + col * 4;
                // The pixel 0x00RRGGBB lies in memory as B, G, R, unused when the low byte comes
                // first, and as unused, R, G, B otherwise.
                if (image->byte_order == LSBFirst) {
                    *out++ = px[2];
                    *out++ = px[1];
                    *out++ = px[0];
                } else {
                    *out++ = px[1];
                    *out++ = px[2];
                    *out++ = px[3];
                }
            } else {
                const unsigned long pixel = XGetPixel(image, col, row);
                *out++ = channel(pixel, image->red_mask);
                *out++ = channel(pixel, image->green_mask);
                *out++ = channel(pixel, image->blue_mask);
            }
        }
    }
    XDestroyImage(image);
    return p;
}

namespace {

// Short names are case-sensitive and map to the left-hand modifier; other names go to Xlib as they
// are, such as "F3" or "a". An unknown name gives NoSymbol, on which Keys gives up.
KeySym NamedKey(const std::string& name) {
    static const std::map<std::string, const char*> aliases = {
        {"ctrl", "Control_L"}, {"control", "Control_L"}, {"alt", "Alt_L"},   {"shift", "Shift_L"},
        {"super", "Super_L"},  {"meta", "Meta_L"},       {"Enter", "Return"}, {"Esc", "Escape"},
    };
    const auto a = aliases.find(name);
    return XStringToKeysym(a != aliases.end() ? a->second : name.c_str());
}

bool IsShift(KeySym k) { return k == XK_Shift_L || k == XK_Shift_R; }

}  // namespace

// Sequences are separated by blanks and sent one after another. On an unknown key the call returns
// false, with the earlier sequences already sent but no key of the failing one pressed, since all
// its keys are looked up first.
bool XLink::Keys(const std::string& sequences, int delayMs) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!S->Ok()) return false;
    std::istringstream words(sequences);
    for (std::string sequence; words >> sequence;) {
        // "ctrl+q": the keys pressed in their order, let go the other way round.
        std::vector<KeySym> syms;
        // The bound includes the end of the string, so "ctrl+" yields an empty last name and is
        // refused instead of being sent as ctrl alone.
        for (size_t at = 0; at <= sequence.size();) {
            size_t plus = sequence.find('+', at);
            if (plus == at) plus = sequence.find('+', at + 1);   // "+" itself
            if (plus == std::string::npos) plus = sequence.size();
            const KeySym k = NamedKey(sequence.substr(at, plus - at));
            if (k == NoSymbol) return false;
            syms.push_back(k);
            at = plus + 1;
        }
        bool chordShifted = false;
        for (KeySym k : syms) chordShifted = chordShifted || IsShift(k);
        std::vector<KeyCode> pressed;
        for (KeySym k : syms) {
            KeyCode code = 0;
            bool shifted = false;
            if (!S->Find(k, code, shifted)) return false;
            // A key that needs Shift gets it only when the sequence names none: "ctrl+A" presses
            // ctrl, Shift and the A key, while in "shift+A" the Shift already named serves.
            if (shifted && !chordShifted) pressed.push_back(S->ShiftKey());
            pressed.push_back(code);
        }
        for (KeyCode c : pressed) S->FakeKey(c, true, 0);
        Pause(delayMs);
        for (auto c = pressed.rbegin(); c != pressed.rend(); ++c) S->FakeKey(*c, false, 0);
        Pause(delayMs);
    }
    XSync(S->D, False);
    return S->Ok() != nullptr;
}

bool XLink::Type(const std::string& text, int delayMs) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!S->Ok()) return false;
    std::vector<KeySym> syms;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the UTF-8 character, and the mask keeps its payload
        // bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. For E6 97 A5 that is 6, then 0x197, then
        // 0x65E5. The text is expected to be valid UTF-8; a character cut off at the end reads no
        // further than the text.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        // Each of CR and LF is a Return, so a CR LF pair gives two. Printable ASCII and Latin-1
        // keysyms equal their code points; others use X's Unicode rule, so 0x65E5 becomes keysym
        // 0x010065E5.
        if (code == '\n' || code == '\r') syms.push_back(XK_Return);
        else if (code == '\t') syms.push_back(XK_Tab);
        else if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF)) syms.push_back(code);
        else syms.push_back(0x01000000 | code);
    }
    // Every key found (or bound) before the first goes, so none is bound
    // while the program is still reading the keys before it.
    std::vector<std::pair<KeyCode, bool>> keys;
    for (KeySym k : syms) {
        KeyCode code = 0;
        bool shifted = false;
        // Running out of spare keys ends the call before a single key is typed.
        if (!S->Find(k, code, shifted)) return false;
        keys.emplace_back(code, shifted);
    }
    const KeyCode shift = S->ShiftKey();
    for (const auto& [code, shifted] : keys) {
        if (shifted) S->FakeKey(shift, true, 0);
        // The delay is split between holding the key and the gap after it, with the odd
        // millisecond in the gap: 5 gives 2 and 3.
        S->FakeKey(code, true, delayMs / 2);
        S->FakeKey(code, false, 0);
        if (shifted) S->FakeKey(shift, false, 0);
        Pause(delayMs - delayMs / 2);
    }
    XSync(S->D, False);
    return S->Ok() != nullptr;
}

bool XLink::MoveTo(int x, int y) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!S->Ok()) return false;
    // Screen -1 means the one the pointer is on; x and y are positions on its root window, not
    // within some window.
    XTestFakeMotionEvent(S->D, -1, x, y, CurrentTime);
    XSync(S->D, False);
    return S->Ok() != nullptr;
}

bool XLink::Button(int button, bool down) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!S->Ok()) return false;
    XTestFakeButtonEvent(S->D, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    // Waits until the server has processed the event, so that what is asked next comes after it.
    XSync(S->D, False);
    return S->Ok() != nullptr;
}

// Clicks wherever the pointer is, so MoveTo goes first. Button takes the Lock again, which the
// recursive mutex allows, and no other thread's input comes between press and release.
bool XLink::Click(int button) {
    std::lock_guard<std::recursive_mutex> g(Lock);
    if (!Button(button, true)) return false;
    Pause(12);
    return Button(button, false);
}

std::vector<uint8_t> Picture::Grey() const {
    std::vector<uint8_t> grey(static_cast<size_t>(W) * static_cast<size_t>(H));
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint8_t* px = &Rgb[i * 3];
        // The weights add up to 1 and the half rounds to nearest, so white gives 255.5, cut to
        // 255, and cannot overflow; pure red gives 54.
        grey[i] = static_cast<uint8_t>(0.212656 * px[0] + 0.715158 * px[1] + 0.072186 * px[2] + 0.5);
    }
    return grey;
}

// A short fingerprint of size and grey values as 16 hexadecimal digits, empty for an empty
// picture. Colours that round to the same grey are not told apart.
std::string Picture::Digest() const {
    if (Empty()) return {};
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    // The size goes in first, byte by byte, so a 2x3 and a 3x2 picture with the same run of greys
    // are hashed from different input.
    for (int v : {W, H})
        for (int i = 0; i < 4; ++i) mix(static_cast<uint8_t>(v >> (8 * i)));
    for (uint8_t g : Grey()) mix(g);
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The average red, green and blue of each row, top first: a row of one black and one white pixel
// gives 127.5 in each channel.
std::vector<std::array<double, 3>> Picture::RowMeans() const {
    std::vector<std::array<double, 3>> rows(static_cast<size_t>(H), {0, 0, 0});
    for (int r = 0; r < H; ++r) {
        for (int c = 0; c < W; ++c)
            for (int k = 0; k < 3; ++k) rows[r][k] += Rgb[(static_cast<size_t>(r) * W + c) * 3 + k];
        for (int k = 0; k < 3; ++k) rows[r][k] /= W;
    }
    return rows;
}

int Picture::Colours() const {
    std::set<uint32_t> seen;
    // The three bytes are packed into one number, so a colour counts once however many pixels have
    // it.
    for (size_t i = 0; i + 2 < Rgb.size(); i += 3) seen.insert(Rgb[i] << 16 | Rgb[i + 1] << 8 | Rgb[i + 2]);
    return static_cast<int>(seen.size());
}

bool Picture::WritePng(const std::string& file) const {
    if (Empty()) return false;
    std::vector<uint8_t> raw;
    // Each PNG row is preceded by a filter byte, hence H bytes more than the pixels: a 2x2 picture
    // takes 12 + 2 = 14.
    raw.reserve(Rgb.size() + H);
    for (int r = 0; r < H; ++r) {
        raw.push_back(0);   // no filter
        raw.insert(raw.end(), Rgb.begin() + static_cast<long>(r) * W * 3, Rgb.begin() + static_cast<long>(r + 1) * W * 3);
    }
    // packedSize goes in as the room available, the worst case for this input, and comes back as
    // the bytes really used; the buffer is then cut to that.
    uLongf packedSize = compressBound(raw.size());
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), raw.size(), 6) != Z_OK) return false;
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // PNG stores its numbers with the high byte first, whatever the machine's order.
    const auto be32 = [](std::string& s, uint32_t v) {
        for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
    };
    // A chunk is length, type, body and checksum. The length counts the body alone, whereas the
    // CRC covers type and body together.
    const auto chunk = [&](const char* type, const std::string& body) {
        be32(png, static_cast<uint32_t>(body.size()));
        const std::string typed = type + body;
        png += typed;
        be32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    };
    std::string header;
    be32(header, static_cast<uint32_t>(W));
    be32(header, static_cast<uint32_t>(H));
    // The explicit length is needed because the string holds zero bytes. With width and height it
    // makes the 13 bytes of IHDR.
    header += std::string("\x08\x02\x00\x00\x00", 5);   // 8 bits, RGB, deflate, no filter, no interlace
    chunk("IHDR", header);
    chunk("IDAT", std::string(packed.begin(), packed.end()));
    chunk("IEND", {});
    // A new file renamed over an older one: a shot is there whole or not at all.
    const std::string temporary = file + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose stands first so that the file is closed on every path, and its result counts because
    // buffered bytes may fail only then. The rename happens only after a complete write, and any
    // failure removes the partial file and leaves the older shot alone.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace e2e
