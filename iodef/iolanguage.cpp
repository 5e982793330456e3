/*
 * Reads an I/O definition file in two passes that share one scanner and parser. ParseIODefinition
 * walks the whole file and builds the tree of nodes with their names, attributes and file offsets;
 * ParseIOItemDetail later scans one register or layout again from its stored offset and fills the
 * field records. The same parse functions serve both passes, and StructuralPass decides what they
 * store. Characters go from NextByte through ReadChar to NextIOToken, which leaves the current
 * token in IoDefState for the parser. The first error is kept there too and makes later calls
 * return -1.
 */
#include "iodef/iolanguage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/syslayer.h"
#include "target/targetinit.h"

// The one state record of scanner and parser. Its error code outlasts a parse, so a new file needs
// ResetIoDefState first if an earlier one failed.
IoDefStateRec IoDefState = {};

// Searched in this order; exact, case-sensitive comparison.
const IoDefKeywordRow IoDefKeywordTable[] = {
    {IoTokDefault, "default"}, {IoTokRead, "read"},   {IoTokWrite, "write"},     {IoTokFlag, "flag"},
    {IoTokValue, "value"},     {IoTokSize, "size"},   {IoTokValid, "valid"},     {IoTokByte, "byte"},
    {IoTokWord, "word"},       {IoTokLong, "long"},   {IoTokHelp, "help"},       {IoTokTitle, "title"},
    {IoTokPut, "put"},         {IoTokGet, "get"},     {IoTokAddress, "address"}, {IoTokStr, "str"},
    {IoTokStrd, "strd"},       {IoTokCR, "CR"},       {IoTokOffset, "offset"},   {0xFFFF, nullptr},
};

namespace {

IoDefStateRec& S = IoDefState;

// The first bytes of two-byte characters in Shift-JIS. Pairing them with the byte that follows
// keeps a second byte equal to a backslash from being read as an escape in ReadQuoted.
bool IsLeadByte(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsLetter(uint16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }
bool IsOctal(uint16_t c) { return c >= '0' && c <= '7'; }
int HexValue(uint16_t c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The next byte of the file, -1 at its end (and from then on).
int NextByte() {
    if (S.ReadPos >= S.ReadEnd) {
        if (S.AtEnd || S.FileHandle <= 0) {   // handles are never 0
            S.AtEnd = 1;
            return -1;
        }
        int32_t n = FileRead(S.FileHandle, S.ReadBuffer, IoReadBufferSize);
        if (n <= 0) {
            S.AtEnd = 1;
            return -1;
        }
        S.ReadPos = 0;
        S.ReadEnd = static_cast<uint16_t>(n);
    }
    return S.ReadBuffer[S.ReadPos++];
}

// The next character: a carriage return and the line feed after it end a
// line and yield nothing; tabs and the rest of a "//" line read as blanks.
uint16_t ReadChar() {
    // Last in, first out. FileOffset counted these characters when they were first read, so it is
    // not advanced again.
    if (S.PushbackCount) return S.Pushback[--S.PushbackCount];
    for (;;) {
        int b = NextByte();
        if (b < 0) return IoTokEnd;
        if (b == 13) {
            // The byte after a carriage return is dropped unseen and counted in FileOffset, so the
            // input must end its lines with CR LF. A line end yields no character at all, hence a
            // quoted text may run over several lines.
            NextByte();
            S.FileOffset += 2;
            ++S.Line;
            S.LineComment = 0;
            continue;
        }
        // FileOffset counts bytes, not characters: a two-byte character adds 2. The node offsets
        // used for seeking depend on this.
        ++S.FileOffset;
        uint16_t ch = static_cast<uint16_t>(b);
        if (IsLeadByte(b)) {
            int t = NextByte();
            if (t >= 0) {
                ch = static_cast<uint16_t>(b << 8 | t);
                ++S.FileOffset;
            }
        }
        if (ch == '\t' || S.LineComment) ch = ' ';
        return ch;
    }
}

void PushBack(uint16_t ch) {
    if (S.PushbackCount < 4) S.Pushback[S.PushbackCount++] = ch;
}

// A two-byte character is stored high byte first, as it stood in the file. ReadQuoted checks the
// length before the character, so TokenText needs IoTokenTextMax + 2 bytes: two stored at length
// IoTokenTextMax - 1, then the ending zero.
void StoreChar(uint16_t ch) {
    if (ch > 0xFF) S.TokenText[S.TokenLength++] = static_cast<char>(ch >> 8);
    S.TokenText[S.TokenLength++] = static_cast<char>(ch & 0xFF);
}

// A string or bracketed text up to `close`, with its escapes.
void ReadQuoted(uint16_t close) {
    for (;;) {
        uint16_t c = ReadChar();
        if (c == close) break;
        if (c == IoTokEnd || S.TokenLength >= IoTokenTextMax) {
            // A file that ends inside the text misses its closing character.
            if (c == IoTokEnd)
                SetIODefError(IoErrMissing, close);
            else
                SetIODefError(IoErrLongString, 0);
            S.TokenText[S.TokenLength] = 0;
            return;
        }
        if (c != '\\') {
            StoreChar(c);
            continue;
        }
        uint16_t e = ReadChar();
        if (IsOctal(e)) {
            // Up to three octal digits: "\101" gives 64 + 1 = 65, the letter A. The first
            // character that is no octal digit is pushed back and read again as part of the text,
            // and a value above 255 keeps its low byte.
            unsigned v = e - '0';
            for (int k = 0; k < 2; ++k) {
                uint16_t d = ReadChar();
                if (!IsOctal(d)) {
                    PushBack(d);
                    break;
                }
                v = v * 8 + (d - '0');
            }
            StoreChar(static_cast<uint16_t>(v & 0xFF));
        } else if (e == 'x') {
            uint16_t d = ReadChar();
            // "\x" without a hex digit after it stands for the letter x, and the character that
            // was looked at goes back into the text.
            if (HexValue(d) < 0) {
                PushBack(d);
                StoreChar('x');
            } else {
                // Two hex digits at most: "\x414" is the character 0x41 followed by a plain "4".
                unsigned v = HexValue(d);
                uint16_t d2 = ReadChar();
                if (HexValue(d2) < 0)
                    PushBack(d2);
                else
                    v = v * 16 + HexValue(d2);
                StoreChar(static_cast<uint16_t>(v));
            }
        } else if (e == IoTokEnd) {
            SetIODefError(IoErrLongString, 0);
            S.TokenText[S.TokenLength] = 0;
            return;
        } else {
            // Only these four letters have a meaning of their own. Any other escaped character
            // stands for itself, which is how a quote, a "]" or a backslash gets into a text.
            static constexpr struct { char letter; char value; } Escapes[] = {{'b', 8}, {'n', 10}, {'r', 13}, {'t', 9}};
            uint16_t v = e;
            for (auto& row : Escapes)
                if (e == static_cast<uint16_t>(row.letter)) v = static_cast<uint16_t>(row.value);
            StoreChar(v);
        }
    }
    S.TokenText[S.TokenLength] = 0;
    // Every token reader leaves S.Ch on the first character after its token; here that means
    // reading past the closing character.
    S.Ch = ReadChar();
}

// Takes hex after "0x" and decimal otherwise: "0x1F" is 31, while "010" is 10 because a leading
// zero does not mean octal. There is no overflow check; the value wraps at 32 bits.
void ReadNumber() {
    uint32_t v = 0;
    if (S.Ch == '0') {
        uint16_t n = ReadChar();
        if (n == 'x' || n == 'X') {
            // The character after the prefix takes the first digit's place,
            // digit or not.
            int d = HexValue(ReadChar());
            v = d < 0 ? 0 : static_cast<uint32_t>(d);
            S.Ch = ReadChar();
            while (HexValue(S.Ch) >= 0) {
                v = v * 16 + static_cast<uint32_t>(HexValue(S.Ch));
                S.Ch = ReadChar();
            }
        } else {
            S.Ch = n;
        }
    }
    while (IsDigit(S.Ch)) {
        v = v * 10 + (S.Ch - '0');
        S.Ch = ReadChar();
    }
    S.Token = IoTokNumber;
    S.TokenValue = v;
}

void ReadIdentifier() {
    // The first letter is in S.Ch already, so it lies one byte before FileOffset. ParseIOBlock
    // stores this offset in the node, and a detail load starts scanning there.
    S.IdentStart = S.FileOffset - 1;
    // "/" counts as part of a name, so a comment that follows a name needs a blank before it.
    // Characters beyond IoTokenTextMax are read but dropped without an error.
    while (S.Ch != IoTokEnd && (IsLetter(S.Ch) || IsDigit(S.Ch) || S.Ch == '_' || S.Ch == '/')) {
        if (S.TokenLength < IoTokenTextMax) S.TokenText[S.TokenLength++] = static_cast<char>(S.Ch);
        S.Ch = ReadChar();
    }
    S.TokenText[S.TokenLength] = 0;
    S.Token = IoTokIdent;
    for (const IoDefKeywordRow* row = IoDefKeywordTable; row->Code != 0xFFFF; ++row)
        if (std::strcmp(row->Text, S.TokenText) == 0) {
            S.Token = row->Code;
            break;
        }
}

// Line ends in the preprocessed file before an offset: the line the
// scanner's count starts from when it starts there. The file position is
// kept for the scanner.
uint32_t LinesBefore(uint32_t offset) {
    if (offset == 0 || S.FileHandle <= 0) return 0;
    // The file stands where the next buffer fill begins, ahead of the character being scanned.
    // Were it not put back, the next NextByte that refills would read the wrong part of the file.
    const int32_t kept = FileSeek(S.FileHandle, 0, 1);
    if (kept < 0 || FileSeek(S.FileHandle, 0, 0) < 0) return 0;
    uint32_t lines = 0, left = offset;
    uint8_t buffer[4096];
    while (left) {
        const int32_t n = FileRead(S.FileHandle, buffer, std::min<uint32_t>(left, sizeof buffer));
        if (n <= 0) break;
        lines += static_cast<uint32_t>(std::count(buffer, buffer + n, static_cast<uint8_t>(13)));
        left -= static_cast<uint32_t>(n);
    }
    FileSeek(S.FileHandle, kept, 0);
    return lines;
}

// ---- parser helpers ----

bool Failed() { return S.ErrorCode != 0; }

// Returns -1 so that a parse function can report and leave in one statement.
int Syntax() {
    SetIODefError(IoErrSyntax, 0);
    return -1;
}

// The value is copied out before the next token is read, because NextIOToken clears TokenValue and
// TokenText. NeedText keeps the same order.
int NeedNumber(uint32_t& value) {
    if (S.Token != IoTokNumber) return Syntax();
    value = S.TokenValue;
    return NextIOToken();
}

// Takes a token of a text kind; `text` receives its text.
int NeedText(uint16_t kind, std::string& text) {
    if (S.Token != kind) return Syntax();
    // The length is passed along because an escape such as "\0" can put a zero inside the text.
    text.assign(S.TokenText, S.TokenLength);
    return NextIOToken();
}

// "IDENT ':' STRING '=' '{'" that begins every item.
int ParseItemHead(std::string& name, std::string& title) {
    // The helpers return 0 for success, so the chain stops at the first one that fails, with its
    // error already set.
    if (NeedText(IoTokIdent, name) || ExpectIOToken(':') || NeedText(IoTokString, title) || ExpectIOToken('=') ||
        ExpectIOToken('{'))
        return -1;
    return 0;
}

// A full string pool ends the load at the item's line: a name that found
// no room would read as another item's.
int StoreItemHead(uint16_t node, uint16_t level, const std::string& name, const std::string& title) {
    // Full is looked at once, after both strings, so either of them running out of room ends the
    // load.
    IoDefNodeRec* n = IoDefNodePtr(node);
    n->Name = AddIOString(name.c_str(), static_cast<uint32_t>(name.size()));
    n->Title = AddIOString(title.c_str(), static_cast<uint32_t>(title.size()));
    n->Level = level;
    if (!IoDefPools.Full) return 0;
    SetIODefError(IoErrTooLarge, 0);
    return -1;
}

// "help" "=" STRING {"," STRING} ";"
int ParseHelpList(uint32_t& offset, uint16_t& longest, uint16_t& lines) {
    if (NextIOToken() || ExpectIOToken('=')) return -1;
    // TokenStart was taken before blanks and comments were skipped, so the offset may lie ahead of
    // the opening quote. A scan from there still meets the string as its first token.
    offset = S.TokenStart;
    longest = 0;
    lines = 0;
    for (;;) {
        if (S.Token != IoTokString) return Syntax();
        longest = std::max(longest, S.TokenLength);
        ++lines;
        if (NextIOToken()) return -1;
        if (S.Token != ',') break;
        if (NextIOToken()) return -1;
    }
    return ExpectIOToken(';');
}

// Hands out nodes in file order from 1. Index 0 means "no node" in the links and in the return
// value, where it comes with IoErrTooLarge set.
uint16_t TakeNode() {
    if (S.NextNode == 0xFFFF) {
        SetIODefError(IoErrTooLarge, 0);
        return 0;
    }
    uint16_t index = S.NextNode++;
    IoDefNodeRec* n = IoDefNodePtr(index);
    if (!n) {
        SetIODefError(IoErrTooLarge, 0);
        return 0;
    }
    std::memset(n, 0, sizeof *n);
    n->Collapsed = 1;
    return index;
}

// Keeps the largest excess over 20 cells, with 5 added to each name: 15 characters just fit, 18
// give 18 + 5 - 20 = 3. WrapValueRows adds the result to the column where values start.
void UpdateNameOverflow(uint16_t& overflow, size_t nameLength) {
    if (nameLength + 5 > 20) overflow = std::max(overflow, static_cast<uint16_t>(nameLength + 5 - 20));
}

// The put format with an "l" after the width of its first conversion, and
// "x" made "X": "%04x" becomes "%04lX".
std::string RewritePutFormat(const std::string& text) {
    size_t pct = text.find('%');
    if (pct == std::string::npos) return text;
    size_t i = pct + 1;
    while (i < text.size() && IsDigit(static_cast<uint8_t>(text[i]))) ++i;
    std::string out = text.substr(0, i) + "l";
    if (i < text.size() && text[i] == 'x') {
        out += 'X';
        ++i;
    }
    return out + text.substr(i);
}

// Pools a string for the detail pass; a full pool ends the pass.
IoDefStringHandle PoolText(const std::string& text) {
    IoDefStringHandle h = AddIOString(text.c_str(), static_cast<uint32_t>(text.size()));
    if (IoDefPools.Full) SetIODefError(IoErrTooLarge, 0);
    return h;
}

int ParseAttribute(uint16_t node) {
    IoDefNodeRec* n = IoDefNodePtr(node);
    // Both passes read the attributes, since a detail load has to get past them to reach the
    // fields, but only the structural pass writes them to the node.
    bool store = S.StructuralPass != 0;
    // Token and line are saved because the next read replaces them, and both are still needed for
    // the switch and for the error below.
    uint16_t token = S.Token;
    const uint32_t tokenLine = S.TokenLine;
    if (NextIOToken()) return -1;
    uint32_t a = 0, b = 0;
    switch (token) {
    case IoTokDefault:
        if (NeedNumber(a)) return -1;
        if (store) n->DefaultValue = a;
        break;
    case IoTokRead:
    // These two words take no value and leave nothing in the node.
    case IoTokWrite: break;
    case IoTokSize: {
        static constexpr struct { uint16_t token, size; } Sizes[] = {{IoTokByte, 1}, {IoTokWord, 2}, {IoTokLong, 4}};
        uint16_t size = 0;
        for (auto& row : Sizes)
            if (S.Token == row.token) size = row.size;
        if (!size) return Syntax();
        if (store) n->Size = size;
        if (NextIOToken()) return -1;
        break;
    }
    case IoTokValid: {
        bool option = false;
        if (NeedNumber(a)) return -1;
        // A name beginning with N or n after the ":" sets IoNodeNoAutoRead; only its first letter
        // is looked at.
        if (S.Token == ':') {
            if (NextIOToken()) return -1;
            if (S.Token != IoTokIdent || (S.TokenText[0] != 'N' && S.TokenText[0] != 'n')) return Syntax();
            option = true;
            if (NextIOToken()) return -1;
        }
        if (ExpectIOToken(',') || NeedNumber(b)) return -1;
        if (store) {
            n->ValidMask = a;
            n->SecondValidMask = b;
            if (option) n->Flags |= IoNodeNoAutoRead;
        }
        break;
    }
    case IoTokAddress:
    case IoTokOffset: {
        bool second = false;
        if (NeedNumber(a)) return -1;
        if (S.Token == ',') {
            if (NextIOToken() || NeedNumber(b)) return -1;
            second = true;
        }
        if (store) {
            // The base is joined by OR, not added: base 0x10000 with offset 0x20 gives 0x10020.
            // This equals a sum only while base and offset share no set bits. A second address is
            // stored as written.
            n->Address = token == IoTokOffset ? (a | TargetConfig.BasePio) : a;
            if (second) {
                n->SecondAddress = b;
                n->Flags |= IoNodeSecondAddress;
            }
        }
        break;
    }
    default:
        // No attribute: the error is the word's, read past already.
        S.TokenLine = tokenLine;
        return Syntax();
    }
    return ExpectIOToken(';');
}

// Layout position carried from field to field of one register. Fields start on row 4, and each one
// moves row down for the next.
struct DetailCursor {
    uint16_t row = 4;
    uint16_t overflow = 0;
    uint16_t size = 4;   // the register's width in bytes
};

// Clears the record at FieldCounter but leaves the counter alone. Flag and value fields advance it
// after their closing ";", so a field that fails halfway is not counted.
IoDefFieldRec* NewField() {
    IoDefFieldRec* f = IoDefFieldPtr(S.FieldCounter);
    if (!f) {
        SetIODefError(IoErrTooLarge, 0);
        return nullptr;
    }
    std::memset(f, 0, sizeof *f);
    return f;
}

// The bit list, name and "=" of a flag or value field; in the detail pass
// `f` receives the new field record.
int ParseFieldHead(DetailCursor& cur, uint16_t kind, IoDefFieldRec*& f) {
    const uint32_t line = S.TokenLine;
    // ParseBitList returns 0 on failure as well, so the result means something only once Failed
    // has been asked.
    const uint32_t bits = ParseBitList();
    std::string name;
    if (Failed()) return -1;
    // A field is a part of its register: bits beyond the register's width
    // could be shown but never written. The file is refused at the field's
    // line when it is loaded.
    if (cur.size < 4 && (bits >> (8 * cur.size)) != 0) {
        // SetIODefError takes its line from TokenLine, and the scanner has gone past the bit list
        // by now.
        S.TokenLine = line;
        SetIODefError(IoErrFieldWidth, 0);
        return -1;
    }
    const uint32_t mask = S.StructuralPass ? 0 : bits;
    if (NeedText(IoTokString, name) || ExpectIOToken('=')) return -1;
    // In the structural pass f stays null, so callers may use it only in the detail pass.
    if (S.StructuralPass) return 0;
    if (!(f = NewField())) return -1;
    f->Kind = kind;
    f->Mask = mask;
    f->Name = PoolText(name);
    f->Row = cur.row;
    UpdateNameOverflow(cur.overflow, name.size());
    return 0;
}

int ParseFlagField(DetailCursor& cur) {
    bool detail = !S.StructuralPass;
    uint16_t kind = IoFieldFlag;
    if (NextIOToken()) return -1;
    // A name beginning with S or s after "flag:" asks for the value names side by side in one row.
    if (S.Token == ':') {
        if (NextIOToken()) return -1;
        if (S.Token != IoTokIdent || (S.TokenText[0] != 'S' && S.TokenText[0] != 's')) return Syntax();
        kind = IoFieldFlagRow;
        if (NextIOToken()) return -1;
    }
    IoDefFieldRec* f = nullptr;
    if (ParseFieldHead(cur, kind, f)) return -1;
    // Values of a field take consecutive indexes from FirstValue up to, but not including,
    // EndValue. The first one is current to begin with.
    if (f) f->CurrentValue = f->FirstValue = S.ValueCounter;
    uint16_t column = 0;
    for (;;) {
        if (S.Token == IoTokNumber) {
            uint32_t value = S.TokenValue;
            std::string valueName;
            if (NextIOToken() || ExpectIOToken(':') || NeedText(IoTokString, valueName)) return -1;
            if (detail) {
                IoDefValueRec* v = IoDefValuePtr(S.ValueCounter);
                if (!v) {
                    SetIODefError(IoErrTooLarge, 0);
                    return -1;
                }
                std::memset(v, 0, sizeof *v);
                v->Column = column;
                v->Row = cur.row;
                v->Value = value;
                v->Name = PoolText(valueName);
                // Two blanks separate the names: "On" stands at column 0 and the name after it at
                // 0 + 2 + 2 = 4.
                column = static_cast<uint16_t>(column + valueName.size() + 2);
                ++S.ValueCounter;
                // The counter has moved on already, so it is the index the following value will
                // get. The last value keeps Next at 0 from the memset.
                if (S.Token == ',') v->Next = S.ValueCounter;
            }
            if (S.Token != ',') break;
            if (NextIOToken()) return -1;
        } else if (S.Token == IoTokTitle) {
            // Title lines, each followed by ","; a further entry always follows.
            if (NextIOToken() || ExpectIOToken(':')) return -1;
            std::string lines;
            uint16_t count = 0;
            do {
                if (S.Token != IoTokString) return Syntax();
                // Each title line is pooled with its length in one byte before it, so several
                // lines fit in one string.
                lines += static_cast<char>(S.TokenLength);
                lines.append(S.TokenText, S.TokenLength);
                ++count;
                if (NextIOToken() || ExpectIOToken(',')) return -1;
            } while (S.Token == IoTokString);
            if (detail) {
                f->TitleRow = cur.row;
                // The title takes its rows first, then the field and the values that follow it go
                // below, which is why f->Row is set anew.
                cur.row = static_cast<uint16_t>(cur.row + count);
                f->Title = PoolText(lines);
                f->Row = cur.row;
            }
        } else {
            return Syntax();
        }
        // PoolText and the record helpers report through the error code only, so it is tested once
        // per entry.
        if (Failed()) return -1;
    }
    if (ExpectIOToken(';')) return -1;
    if (detail) {
        f->EndValue = S.ValueCounter;
        ++S.FieldCounter;
        ++cur.row;
    }
    return 0;
}

// Needs at least one "put" or "get" entry. They may come in either order; a repeated one replaces
// the earlier, and a missing one leaves its handle at 0.
int ParseValueField(DetailCursor& cur) {
    bool detail = !S.StructuralPass;
    IoDefFieldRec* f = nullptr;
    if (NextIOToken() || ParseFieldHead(cur, IoFieldValue, f)) return -1;
    for (;;) {
        uint16_t which = S.Token;
        if (which != IoTokPut && which != IoTokGet) return Syntax();
        std::string format;
        if (NextIOToken() || ExpectIOToken(':') || NeedText(IoTokBracketed, format)) return -1;
        if (detail) {
            if (which == IoTokPut)
                f->PutFormat = PoolText(RewritePutFormat(format));
            else
                f->GetFormat = PoolText(format);
        }
        if (S.Token != ',') break;
        if (NextIOToken()) return -1;
    }
    if (ExpectIOToken(';')) return -1;
    if (detail) {
        ++S.FieldCounter;
        ++cur.row;
    }
    return 0;
}

int ParseFieldHelp() {
    // FieldCounter counts only in the detail pass, so only there can a help without a field before
    // it be noticed.
    bool detail = !S.StructuralPass;
    // The help belongs to the field before it.
    if (detail && S.FieldCounter == 0) return Syntax();
    uint32_t offset = 0;
    uint16_t longest = 0, lines = 0;
    if (ParseHelpList(offset, longest, lines)) return -1;
    if (detail) {
        // The counter already points past the finished field, hence the - 1.
        IoDefFieldRec* f = IoDefFieldPtr(static_cast<uint16_t>(S.FieldCounter - 1));
        f->HelpOffset = offset;
        f->HelpColumn = 6;
        f->HelpRow = static_cast<uint16_t>(f->Row + 1);
        f->LongestHelpLine = longest;
        f->HelpLines = lines;
    }
    return 0;
}

}  // namespace

void SetIODefError(uint16_t code, uint16_t argument) {
    // The first error wins. Later ones are mostly consequences of it and would hide the place
    // where the trouble began.
    if (S.ErrorCode) return;
    S.ErrorCode = code;
    S.ErrorArgument = argument;
    // The scanner counts from where it started (an item's name for a
    // detail load); the message names the file's line.
    S.ErrorLine = S.LineKnown ? S.TokenLine + LinesBefore(S.ScanStart) : 0;
    // The end of the file stands after the line end of its last line (every
    // line of the preprocessed file has one): the last line is named.
    if (S.ErrorLine > 1 && S.Token == IoTokEnd && S.Ch == IoTokEnd) --S.ErrorLine;
}

// Must run before InitIOLexer, which reads the first token. Setting FileOffset to the start keeps
// later offsets absolute in the file.
void StartIOScanner(int32_t handle, uint32_t offset) {
    S.FileHandle = handle;
    if (handle > 0) FileSeek(handle, static_cast<int32_t>(offset), 0);
    S.FileOffset = offset;
    S.ScanStart = offset;
    // Equal positions mark the buffer as empty; otherwise bytes from the old place would be
    // scanned after the seek.
    S.ReadPos = S.ReadEnd = 0;
    S.AtEnd = 0;
    S.PushbackCount = 0;
}

void InitIOLexer() {
    S.Line = 1;
    S.TokenLine = 1;
    // A blank is skipped by NextIOToken, so the first real character is fetched from the new
    // position rather than left over from the old one.
    S.Ch = ' ';
    S.LineComment = 0;
    S.PushbackCount = 0;
    NextIOToken();
}

// Expects S.Ch to hold the next character not yet used and leaves it so. Blanks and comments are
// skipped, then the first character decides which reader takes the token.
int NextIOToken() {
    if (Failed()) return -1;
    S.TokenStart = S.FileOffset - 1;
    for (;;) {
        while (S.Ch != IoTokEnd && S.Ch <= ' ') S.Ch = ReadChar();
        if (S.Ch != '/') break;
        uint16_t n = ReadChar();
        if (n == '/') {
            // From here ReadChar turns the rest of the line into blanks, which the loop skips; the
            // line end clears the flag.
            S.LineComment = 1;
            S.Ch = ReadChar();
        } else if (n == '*') {
            uint16_t prev = 0, c;
            while ((c = ReadChar()) != IoTokEnd && !(prev == '*' && c == '/')) prev = c;
            S.Ch = c == IoTokEnd ? c : ReadChar();
        } else {
            // A lone "/" is a token of its own; S.Ch still holds it, and the character after it
            // goes back.
            PushBack(n);
            break;
        }
    }
    S.TokenLine = S.Line;
    S.TokenLength = 0;
    S.TokenText[0] = 0;
    S.TokenValue = 0;
    if (S.Ch == IoTokEnd) {
        S.Token = IoTokEnd;
    } else if (IsLetter(S.Ch) || S.Ch == '_') {
        ReadIdentifier();
    } else if (IsDigit(S.Ch)) {
        ReadNumber();
    } else if (S.Ch == '"' || S.Ch == '[') {
        S.Token = S.Ch == '"' ? IoTokString : IoTokBracketed;
        ReadQuoted(S.Ch == '"' ? '"' : ']');
    } else {
        // Any other character is its own token code, which lets the parser compare with literals
        // such as '{'.
        S.Token = S.Ch;
        S.Ch = ReadChar();
    }
    return Failed() ? -1 : 0;
}

// Checks the current token and moves to the next one. On a mismatch the token stays, and the
// expected code becomes the error's argument.
int ExpectIOToken(uint16_t code) {
    if (Failed()) return -1;
    if (S.Token != code) {
        SetIODefError(IoErrMissing, code);
        return -1;
    }
    return NextIOToken();
}

// Reads "(0, 4-6)" as 0x01 | 0x70 = 0x71. A range may be written in either order.
uint32_t ParseBitList() {
    uint32_t mask = 0;
    if (ExpectIOToken('(')) return 0;
    for (;;) {
        if (S.Token != IoTokNumber) {
            Syntax();
            NextIOToken();
            return 0;
        }
        uint32_t a = S.TokenValue, b = a;
        if (NextIOToken()) return 0;
        if (S.Token == '-') {
            if (NextIOToken()) return 0;
            if (S.Token != IoTokNumber) {
                Syntax();
                NextIOToken();
                return 0;
            }
            b = S.TokenValue;
            if (NextIOToken()) return 0;
            // The test for 32 keeps the shift defined and also ends the loop early for a huge
            // upper bound.
            for (uint32_t bit = std::min(a, b); bit <= std::max(a, b) && bit < 32; ++bit) mask |= 1u << bit;
        } else {
            mask |= 1u << (a & 31);
        }
        if (S.Token == ',') {
            if (NextIOToken()) return 0;
            continue;
        }
        if (ExpectIOToken(')')) return 0;
        break;
    }
    return mask;
}

namespace {

// A flag field shown as a row of its value names (option S) writes them side
// by side from the value column. A name that would reach past the grid's
// last column starts a further row under the first name instead, and every
// row below moves down by the rows added, so that each value has cells in
// which it is drawn and clicked. Lists that fit keep their places.
void WrapValueRows(uint16_t fields, uint16_t overflow) {
    // Runs in two steps: the first finds the breaks and new columns, the second moves the rows.
    // Rows can move only when the breaks of all fields are known, since each break pushes down
    // everything below it.
    const uint32_t start = IoFieldValueColumn + overflow;
    struct Added {
        uint16_t Row;     // the row as the file placed it
        uint16_t Count;   // rows added under it
    };
    std::vector<Added> added;
    std::vector<uint16_t> lineOf(S.ValueCounter, 0);
    for (uint16_t i = 0; i < fields; ++i) {
        const IoDefFieldRec* f = IoDefFieldPtr(i);
        if (!f || f->Kind != IoFieldFlagRow) continue;
        uint16_t row = 0, shift = 0, line = 0;
        for (uint16_t v = f->FirstValue; v < f->EndValue && v < lineOf.size(); ++v) {
            IoDefValueRec* value = IoDefValuePtr(v);
            if (!value) break;
            // A title between the values gives the next one another Row, which closes the count
            // for the row before.
            if (v == f->FirstValue || value->Row != row) {
                // Names after a title stand on a row of their own.
                if (line) added.push_back({row, line});
                row = value->Row;
                shift = 0;
                line = 0;
            }
            const uint32_t column = static_cast<uint32_t>(value->Column - shift);
            if (column > 0 && start + column + std::strlen(IoDefStringPtr(value->Name)) > IoGridColumns) {
                ++line;
                shift = value->Column;
            }
            value->Column = static_cast<uint16_t>(value->Column - shift);
            lineOf[v] = line;
        }
        if (line) added.push_back({row, line});
    }
    if (added.empty()) return;
    const auto moved = [&added](uint16_t row, uint32_t line) {
        uint32_t to = row + line;
        for (const Added& a : added)
            if (a.Row < row) to += a.Count;
        return static_cast<uint16_t>(std::min<uint32_t>(to, 0xFFFF));
    };
    for (uint16_t i = 0; i < fields; ++i) {
        IoDefFieldRec* f = IoDefFieldPtr(i);
        if (!f) continue;
        if (f->Kind == IoFieldFlagRow || f->Kind == IoFieldFlag) {
            for (uint16_t v = f->FirstValue; v < f->EndValue && v < lineOf.size(); ++v) {
                IoDefValueRec* value = IoDefValuePtr(v);
                if (!value) break;
                value->Row = moved(value->Row, lineOf[v]);
            }
        }
        // Without a title, TitleRow is just the cleared 0 and is left alone.
        if (f->Title) f->TitleRow = moved(f->TitleRow, 0);
        f->Row = moved(f->Row, 0);
    }
}

}  // namespace

// Reads the item head, the attribute block, then the field block. In the structural pass the
// fields are only checked; in the detail pass they fill the records, using the Size that the first
// pass left in the node.
int ParseIORegister(uint16_t node, uint16_t level) {
    if (Failed()) return -1;
    std::string name, title;
    const uint32_t nameLine = S.TokenLine;
    if (ParseItemHead(name, title)) return -1;
    if (S.StructuralPass && StoreItemHead(node, level, name, title)) return -1;
    while (S.Token != '}') {
        if (ParseAttribute(node)) return -1;
    }
    if (S.StructuralPass && IoDefNodePtr(node)->Size == 0) {
        // A register is read and written in its width: without one it
        // could be neither, so the file is refused at the register's line.
        S.TokenLine = nameLine;
        SetIODefError(IoErrNoSize, 0);
        return -1;
    }
    if (ExpectIOToken('}') || ExpectIOToken(',') || ExpectIOToken('{')) return -1;
    DetailCursor cur;
    // Safe to read in both passes only after the attribute block: the structural pass has just
    // stored the size.
    cur.size = IoDefNodePtr(node)->Size;
    if (!S.StructuralPass) {
        // Field and value records are filled from index 0 for each register loaded, so they
        // replace those of the item shown before.
        S.LineKnown = 1;
        S.FieldCounter = 0;
        S.ValueCounter = 0;
    }
    while (S.Token != '}') {
        int r;
        switch (S.Token) {
        case IoTokFlag: r = ParseFlagField(cur); break;
        case IoTokValue: r = ParseValueField(cur); break;
        case IoTokHelp: r = ParseFieldHelp(); break;
        default: r = Syntax(); break;
        }
        if (r) return -1;
    }
    if (ExpectIOToken('}') || ExpectIOToken(';')) return -1;
    if (!S.StructuralPass) {
        IoDefNodeRec* n = IoDefNodePtr(node);
        n->FieldCount = S.FieldCounter;
        n->NameOverflow = cur.overflow;
        // Must follow the field loop: it needs the final name overflow, which the longest field
        // name decides.
        WrapValueRows(S.FieldCounter, cur.overflow);
        S.LineKnown = 0;
    }
    return 0;
}


// Places items from left to right from column 1: a text of 3 characters at 1 puts the next item at
// 4, and "CR" goes back to column 1 one row down. Tokens that are no item, such as commas, are
// passed over.
int ParseIOLayout(uint16_t node, uint16_t level) {
    if (Failed()) return -1;
    std::string name, title;
    if (ParseItemHead(name, title)) return -1;
    bool detail = !S.StructuralPass;
    if (!detail && StoreItemHead(node, level, name, title)) return -1;
    uint16_t items = 0, row = 0, column = 1, firstStr = 0;
    bool strSeen = false;
    if (detail) S.LineKnown = 1;
    // At the end of the file NextIOToken keeps succeeding with the same token, so without the
    // second test an unclosed layout would loop forever. ExpectIOToken below then reports the
    // missing "}".
    while (S.Token != '}' && S.Token != IoTokEnd) {
        IoDefFieldRec* f = nullptr;
        if (detail && (S.Token == IoTokString || S.Token == IoTokStr || S.Token == IoTokStrd)) {
            // NewField works at FieldCounter, so the counter is brought to the item's index first.
            S.FieldCounter = items;
            if (!(f = NewField())) return -1;
            f->Column = column;
            f->Row = row;
        }
        if (S.Token == IoTokString) {
            if (detail) {
                f->Kind = IoItemText;
                f->Name = PoolText(std::string(S.TokenText, S.TokenLength));
                f->Width = S.TokenLength;
                column = static_cast<uint16_t>(column + S.TokenLength);
                ++items;
            }
            if (NextIOToken()) return -1;
        } else if (S.Token == IoTokStr || S.Token == IoTokStrd) {
            uint16_t kind = S.Token == IoTokStr ? IoItemStr : IoItemStrd;
            uint32_t argument = 0, width = 0;
            if (NextIOToken() || ExpectIOToken('(') || NeedNumber(argument) || ExpectIOToken(',') ||
                NeedNumber(width) || ExpectIOToken(')'))
                return -1;
            // One token after the item is passed over: the separating ",".
            if (NextIOToken()) return -1;
            if (detail) {
                f->Kind = kind;
                f->ItemArgument = static_cast<uint16_t>(argument);
                f->Width = static_cast<uint16_t>(width);
                column = static_cast<uint16_t>(column + width);
                if (kind == IoItemStr && !strSeen) {
                    firstStr = items;
                    strSeen = true;
                }
                ++items;
            }
        } else if (S.Token == IoTokCR) {
            ++row;
            column = 1;
            if (NextIOToken()) return -1;
        } else if (NextIOToken()) {
            return -1;
        }
    }
    if (ExpectIOToken('}') || ExpectIOToken(';')) return -1;
    if (detail) {
        IoDefNodeRec* n = IoDefNodePtr(node);
        n->FieldCount = items;
        // The index of the first "str" item; it is 0 as well when the layout has none.
        n->FirstStrItem = firstStr;
        S.FieldCounter = items;
        S.LineKnown = 0;
    }
    return 0;
}

// Reads one list of siblings, looping over them and calling itself for the contents of a group.
// Each block needs at least one item, and a "%" layout is accepted only as the first of its block,
// because the loop goes on for "$" or a name alone.
int ParseIOBlock(uint16_t parent, uint16_t level) {
    if (Failed()) return -1;
    uint16_t node = TakeNode();
    if (!node) return -1;
    if (parent) {
        IoDefNodePtr(parent)->FirstChild = node;
        // The first child's Previous is its parent; for later siblings it is the node before them.
        // Going up therefore means following Previous to the first sibling and one step further.
        IoDefNodePtr(node)->Previous = parent;
    }
    bool first = true;
    for (;;) {
        int r;
        if (S.Token == '$') {
            IoDefNodePtr(node)->Flags = IoNodeGroup;
            std::string name, title;
            r = NextIOToken() || NeedText(IoTokIdent, name) || ExpectIOToken(':') || NeedText(IoTokString, title) ||
                ExpectIOToken('=') || ExpectIOToken('{');
            if (!r) r = StoreItemHead(node, level, name, title);
            if (!r) {
                r = ParseIOBlock(node, static_cast<uint16_t>(level + 1)) || ExpectIOToken('}') || ExpectIOToken(';');
            }
        } else if (S.Token == '%') {
            IoDefNodePtr(node)->Flags = IoNodeLayout;
            r = NextIOToken();
            if (!r) {
                // The offset is that of the name after the "%", since ParseIOLayout begins with
                // the name when the detail is loaded.
                IoDefNodePtr(node)->FileOffset = S.IdentStart;
                r = ParseIOLayout(node, level);
            }
        } else if (S.Token == IoTokIdent) {
            IoDefNodePtr(node)->FileOffset = S.IdentStart;
            r = ParseIORegister(node, level);
        } else if (first && S.Token == IoTokEnd && parent == 0 && level == 0) {
            SetIODefError(IoErrNoItems, 0);
            return -1;
        } else {
            return Syntax();
        }
        if (r || Failed()) return -1;
        // A help list after the item's closing ";" belongs to the whole item, unlike the ones
        // inside a register, which belong to fields.
        if (S.Token == IoTokHelp) {
            IoDefNodeRec* n = IoDefNodePtr(node);
            uint32_t offset = 0;
            uint16_t longest = 0, lines = 0;
            if (ParseHelpList(offset, longest, lines)) return -1;
            n->HelpOffset = offset;
            n->HelpColumn = 6;
            n->HelpRow = 3;
            n->LongestHelpLine = longest;
            n->HelpLines = lines;
        }
        if (S.Token != '$' && S.Token != IoTokIdent) return 0;
        first = false;
        uint16_t next = TakeNode();
        if (!next) return -1;
        IoDefNodePtr(node)->Next = next;
        IoDefNodePtr(next)->Previous = node;
        node = next;
    }
}

// Expects S.FileHandle to be set and open. RootNode becomes 1 only when the whole file was read
// without error; until then it is 0.
int ParseIODefinition() {
    ResetIOPools();
    // The tree leaves the last string page to the detail loads.
    IoDefPools.StringPageLimit = IoPoolPages - 1;
    StartIOScanner(S.FileHandle, 0);
    S.StructuralPass = 1;
    S.NextNode = 1;
    S.RootNode = 0;
    // The first token's line is known too: it may be the file's first fault.
    S.LineKnown = 1;
    InitIOLexer();
    // ParseIOBlock returns at the first token that begins no further item, so anything but the end
    // of the file is left-over text.
    if (ParseIOBlock(0, 0) == 0 && S.Token != IoTokEnd) Syntax();
    S.LineKnown = 0;
    // Marked after the tree's last string and before the limit is raised again; ParseIOItemDetail
    // rewinds before it pools its own strings.
    MarkIOStrings();
    IoDefPools.StringPageLimit = IoPoolPages;
    S.StructuralPass = 0;
    if (Failed()) return -1;
    S.RootNode = 1;
    return 0;
}

int ParseIOItemDetail(uint16_t node) {
    if (Failed()) return -1;
    // Groups are turned away because they carry no file offset to scan from; their members are
    // nodes of their own.
    if (node == 0 || node >= S.NextNode || (IoDefNodePtr(node)->Flags & IoNodeGroup)) {
        SetIODefError(IoErrInternal, 0);
        return -1;
    }
    IoDefNodeRec* n = IoDefNodePtr(node);
    S.StructuralPass = 0;
    StartIOScanner(S.FileHandle, n->FileOffset);
    // Has to come before the parse, which pools the names and formats of the new item.
    RewindIOStrings();
    InitIOLexer();
    int r = (n->Flags & IoNodeLayout) ? ParseIOLayout(node, n->Level) : ParseIORegister(node, n->Level);
    S.LineKnown = 0;
    return Failed() ? -1 : r;
}

// Also clears the error code, which would otherwise make the parse functions return -1 at once.
// The file handle is forgotten, not closed.
void ResetIoDefState() { IoDefState = {}; }
