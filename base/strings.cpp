#include "base/strings.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "resources/strings.h"

namespace {

// One direction of conversion; the descriptor is opened on first use and kept.
struct Converter {
    const char* To;
    const char* From;
    iconv_t Cd;
    bool Opened;
};
Converter ToCp932 = {"CP932", "UTF-8", reinterpret_cast<iconv_t>(-1), false};
Converter ToUtf8 = {"UTF-8", "CP932", reinterpret_cast<iconv_t>(-1), false};

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string Convert(Converter& conv, std::string_view text) {
    // Both codes agree on the bytes below 0x80; most text is only those.
    if (IsAscii(text)) return std::string(text);
    if (!conv.Opened) {
        conv.Cd = iconv_open(conv.To, conv.From);
        conv.Opened = true;
    }
    if (conv.Cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string out;
    out.reserve(text.size() * 2 + 4);
    // A sequence without a counterpart, or one cut off at the end: one byte
    // of it becomes "?".
    RecodeInto(out, conv.Cd, text, [](std::string& o, const char*, size_t) -> size_t {
        o.push_back('?');
        return 1;
    });
    return out;
}

// The strings converted so far, by id (the ids are sparse). A string is
// converted the first time it is asked for: a session asks for a few of the
// table's hundreds, and each conversion goes through iconv.
std::unordered_map<uint16_t, std::string> StringsCp932;

const StringResource* FindString(uint16_t id) {
    const StringResource* end = StringTable + StringTableCount;
    const StringResource* row = std::lower_bound(
        StringTable, end, id, [](const StringResource& r, uint16_t wanted) { return r.Id < wanted; });
    return row != end && row->Id == id && row->Text ? row : nullptr;
}

}  // namespace

void RecodeInto(std::string& out, iconv_t cd, std::string_view text, UndecodableBytes undecodable) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            const size_t taken = std::min(inLeft, std::max<size_t>(1, undecodable(out, in, inLeft)));
            in += taken;
            inLeft -= taken;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
}

std::string Cp932ToUtf8(std::string_view text) { return Convert(ToUtf8, text); }
std::string Utf8ToCp932(std::string_view text) { return Convert(ToCp932, text); }

void LoadStringTable() { StringsCp932.reserve(StringTableCount); }

const char* LoadString(uint16_t id) {
    auto found = StringsCp932.find(id);
    if (found == StringsCp932.end()) {
        const StringResource* row = FindString(id);
        if (!row) return "";
        found = StringsCp932.emplace(id, Utf8ToCp932(row->Text)).first;
    }
    return found->second.c_str();
}

const char* CoreText(const char* utf8) {
    static std::unordered_map<const char*, std::string> cache;
    if (!utf8) return "";
    auto it = cache.find(utf8);
    if (it == cache.end()) it = cache.emplace(utf8, Utf8ToCp932(utf8)).first;
    return it->second.c_str();
}
