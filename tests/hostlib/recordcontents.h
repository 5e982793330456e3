// What the engine's records that own storage hold, member by member, for the
// test that compares every record after a reset with its image from before a
// busy session: plain values by their bytes, owned storage (strings,
// vectors, the flash buffer's host copies) by its contents, not where it
// lies, pointers and hooks by whether they are set. A value with padding is
// taken member by member, so that bytes no member owns never decide.
//
// Each record's function lists every member; its size is checked, so that a
// member added to the record fails to compile here until it is listed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "iodef/iodefdb.h"
#include "iodef/iodetail.h"
#include "iodef/iopreproc.h"
#include "iodef/iotree.h"
#include "proginfo/dwarf1.h"
#include "proginfo/dwarf2.h"
#include "proginfo/loader.h"
#include "proginfo/sourcefiles.h"
#include "proginfo/symstore.h"
#include "target/calllayer.h"
#include "target/flashbuffer.h"

namespace recordcontents {

// A record's members by name, each with the bytes of what it holds.
struct Contents {
    // In the order the record's List function calls its lister. Both comparisons below go by
    // position, so two lists can be compared only when the same List made them.
    std::vector<std::pair<std::string, std::string>> Members;
    // Compares names and bytes pair by pair. It is true exactly when FirstDifference returns "",
    // so a test can check with one and explain with the other.
    bool operator==(const Contents&) const = default;
    // The name of the first member that holds something else than in `other`
    // ("" when none does).
    std::string FirstDifference(const Contents& other) const {
        // Walks only as far as the shorter list reaches. A pair differs when its name or its bytes
        // differ, and the name given back is the one from this side. When several members differ,
        // the one listed first in List is reported.
        for (size_t i = 0; i < Members.size() && i < other.Members.size(); ++i)
            if (Members[i] != other.Members[i]) return Members[i].first;
        // Reached when the common part is equal. With 3 members here and 5 in `other`, the first
        // three being the same, no member can be named, so the count is reported instead.
        return Members.size() == other.Members.size() ? "" : "(the member count)";
    }
};

// The nested values with padding or owned storage, each by its members.
void Put(std::string& out, const FlashBufAreaRec& v);
// These stand ahead of the templates because a template's unqualified call to Put finds the
// overloads declared before it, and the argument's own namespace is not this one. A nested type
// with padding whose Put is declared only further down would fall to the general template and stop
// at its static_assert.
void Put(std::string& out, const LoadBufferRec& v);
void Put(std::string& out, const StringWindowRec& v);
void Put(std::string& out, const Dwarf2Section& v);
void Put(std::string& out, const Dwarf1SectionsRec& v);
void Put(std::string& out, const Dwarf1OpenEntry& v);
void Put(std::string& out, const Dwarf2SectionsRec& v);
void Put(std::string& out, const Dwarf2EntryRec& v);
void Put(std::string& out, const Dwarf2OpenEntry& v);
void Put(std::string& out, const Dwarf2CompDir& v);
void Put(std::string& out, const Dwarf2Abbrev& v);
void Put(std::string& out, const Dwarf2AbbrevAttr& v);
void Put(std::string& out, const PpMacroRec& v);

// The base of the other overloads: it adds raw bytes in the host's own order, with nothing to mark
// where they end. A caller whose data can vary in length has to write the length first. The images
// are meant for comparing within one run, not for storing.
inline void PutBytes(std::string& out, const void* data, size_t size) {
    out.append(static_cast<const char*>(data), size);
}
// The general case, taken when no overload below or record's Put fits better: integers, enums and
// plain structs without padding.
template <class T>
void Put(std::string& out, const T& v) {
    // The trait holds only if equal values always have equal bytes. A struct of a uint8_t and an
    // aligned uint32_t has three bytes between them that belong to neither, so it is refused here,
    // and so is a float, where 0.0 and -0.0 are equal but differ in their bits. bool is admitted
    // by name because the language does not promise the trait's answer for it.
    static_assert(std::has_unique_object_representations_v<T> || std::is_same_v<T, bool>,
                  "a value with padding or owned storage: give it a Put of its members");
    PutBytes(out, &v, sizeof v);
}
// More specialized than the general template, so a pointer passed by itself comes here. It leaves
// one byte, 1 when set and 0 when null. The address is dropped because storage allocated again
// after a reset may lie elsewhere, and what is pointed to is not looked at.
template <class T>
void Put(std::string& out, T* const& p) {
    Put(out, p != nullptr);
}
// The length goes first so that neighbouring strings cannot run into each other: "ab" then "c" and
// "a" then "bc" have the same characters, but the lengths 2, 1 and 1, 2 keep them apart. Zero
// bytes inside the string are kept, since the size and not a terminator ends it.
inline void Put(std::string& out, const std::string& s) {
    Put(out, s.size());
    PutBytes(out, s.data(), s.size());
}
// The element count, then the elements through their own Put, so a vector of strings or of nested
// records works without more code. An empty vector leaves just its count of 0. Capacity is not
// part of the image, so a vector that was cleared but kept its memory equals a new one.
template <class T>
void Put(std::string& out, const std::vector<T>& v) {
    Put(out, v.size());
    for (const T& e : v) Put(out, e);
}
// Same form as for a vector: a table of 3 bytes gives the count and then 3 bytes. A table whose
// elements were zeroed but which kept its size therefore differs from one that is empty.
template <class T>
void Put(std::string& out, const ZeroedTable<T>& v) {
    Put(out, v.size());
    for (const T& e : v) Put(out, e);
}
// No count is written, because N is part of the type and is the same on both sides. It stands
// after the string, vector and table overloads so that arrays of those find them for their
// elements.
template <class T, size_t N>
void Put(std::string& out, const T (&a)[N]) {
    // Elements without padding are copied in one block, which gives the same bytes as the loop
    // would for plain numbers and saves a call per element on large buffers. Elements with padding
    // or owned storage have to go one by one.
    if constexpr (std::has_unique_object_representations_v<T>) {
        PutBytes(out, a, sizeof a);
    } else {
        for (const T& e : a) Put(out, e);
    }
}
// A hook's target cannot be compared, so only its being set counts: a hook replaced by another one
// looks unchanged, while one left set after a reset, or lost by it, shows up.
template <class Signature>
void Put(std::string& out, const std::function<Signature>& f) {
    Put(out, static_cast<bool>(f));
}

// Adds one member to a record's contents.
class Lister {
public:
    // Keeps a reference, so the Contents must outlive the lister. The List functions make theirs
    // as a local for the length of one call.
    explicit Lister(Contents& c) : C(c) {}
    // The value comes by reference so that an array member keeps its type and length and reaches
    // the array overload instead of decaying to a pointer.
    template <class T>
    void operator()(const char* name, const T& value) {
        std::string bytes;
        Put(bytes, value);
        // The bytes are built in a string of their own per member, so that a difference can be put
        // down to one name.
        C.Members.emplace_back(name, std::move(bytes));
    }

private:
    Contents& C;
};
// Takes the name and the value from the same token, so the reported name cannot drift from the
// member it stands for. It needs a Lister called `list` and the record as `r` in scope.
#define RECORD_MEMBER(name) list(#name, r.name)
// Expects `out` and `v` in scope. Nested members carry no name of their own: a difference inside
// them is reported under the record's member that holds them.
#define NESTED_MEMBER(name) Put(out, v.name)

inline void Put(std::string& out, const FlashBufAreaRec& v) {
    static_assert(sizeof v == 32792, "FlashBufAreaRec changed: list its new member");
    NESTED_MEMBER(Start);
    NESTED_MEMBER(Size);
    // The set flag goes in before the copy, so an area with a Size but no host copy differs from
    // one whose copy is all zero.
    Put(out, v.Host != nullptr);
    // Host is an owning pointer, so its contents are taken rather than its being set alone. This
    // reads Size bytes from it, so Size must not exceed what was allocated. The Size written above
    // tells how many bytes follow.
    if (v.Host) PutBytes(out, v.Host.get(), v.Size);
    NESTED_MEMBER(Status);
    NESTED_MEMBER(ChipWidth);
    NESTED_MEMBER(BusWidth);
}
inline void Put(std::string& out, const LoadBufferRec& v) {
    static_assert(sizeof v == 40, "LoadBufferRec changed: list its new member");
    NESTED_MEMBER(Data);
    NESTED_MEMBER(Size);
    NESTED_MEMBER(FilePos);
    NESTED_MEMBER(Cursor);
    NESTED_MEMBER(Valid);
    NESTED_MEMBER(Handle);
}
inline void Put(std::string& out, const StringWindowRec& v) {
    static_assert(sizeof v == 4120, "StringWindowRec changed: list its new member");
    NESTED_MEMBER(Data);
    NESTED_MEMBER(TableOffset);
    NESTED_MEMBER(TableSize);
    NESTED_MEMBER(First);
    NESTED_MEMBER(Valid);
    NESTED_MEMBER(Current);
}
inline void Put(std::string& out, const Dwarf2Section& v) {
    static_assert(sizeof v == 16, "Dwarf2Section changed: list its new member");
    NESTED_MEMBER(Data);
    NESTED_MEMBER(Size);
}
inline void Put(std::string& out, const Dwarf1SectionsRec& v) {
    NESTED_MEMBER(Debug);
    NESTED_MEMBER(Line);
    NESTED_MEMBER(SrcInfo);
    NESTED_MEMBER(Sfnames);
}
inline void Put(std::string& out, const Dwarf1OpenEntry& v) {
    static_assert(sizeof v == 48, "Dwarf1OpenEntry changed: list its new member");
    NESTED_MEMBER(Tag);
    NESTED_MEMBER(Sibling);
    NESTED_MEMBER(TypeNumber);
    NESTED_MEMBER(ParamCount);
    NESTED_MEMBER(CountPos);
    NESTED_MEMBER(Skipping);
    NESTED_MEMBER(HasScope);
    NESTED_MEMBER(Record);
}
inline void Put(std::string& out, const Dwarf2SectionsRec& v) {
    NESTED_MEMBER(Info);
    NESTED_MEMBER(Abbrev);
    NESTED_MEMBER(Loc);
    NESTED_MEMBER(Line);
    NESTED_MEMBER(Str);
    NESTED_MEMBER(Ranges);
}
inline void Put(std::string& out, const Dwarf2EntryRec& v) {
    static_assert(sizeof v == 136, "Dwarf2EntryRec changed: list its new member");
    NESTED_MEMBER(Scope);
    NESTED_MEMBER(Attr1);
    NESTED_MEMBER(Attr2);
    NESTED_MEMBER(Name);
    NESTED_MEMBER(CompDir);
    NESTED_MEMBER(LowPc);
    NESTED_MEMBER(HighPc);
    NESTED_MEMBER(Size);
    NESTED_MEMBER(Inline);
    NESTED_MEMBER(LocationSeen);
    NESTED_MEMBER(LocationUnusable);
    NESTED_MEMBER(BaseRegister);
    NESTED_MEMBER(FrameRelative);
    NESTED_MEMBER(PieceRegister);
    NESTED_MEMBER(LocationList);
    NESTED_MEMBER(StmtList);
    NESTED_MEMBER(TypeAttr);
    NESTED_MEMBER(ConstNegative);
    NESTED_MEMBER(ConstSeen);
    NESTED_MEMBER(ConstHigh);
    NESTED_MEMBER(Declaration);
    NESTED_MEMBER(CallFrameCfa);
    NESTED_MEMBER(Ranges);
    // Handed over as a whole member, not cut to ConstLength, so bytes left behind by an earlier,
    // longer constant count as a difference too.
    NESTED_MEMBER(ConstBytes);
    NESTED_MEMBER(ConstLength);
}
inline void Put(std::string& out, const Dwarf2OpenEntry& v) {
    static_assert(sizeof v == 120, "Dwarf2OpenEntry changed: list its new member");
    NESTED_MEMBER(Tag);
    NESTED_MEMBER(TypeNumber);
    NESTED_MEMBER(ElementType);
    NESTED_MEMBER(ParamCount);
    // Also taken whole whatever DimCount says: a reset that only set the count back to 0 would
    // still be noticed by what remains here.
    NESTED_MEMBER(Dims);
    NESTED_MEMBER(DimCount);
    NESTED_MEMBER(CountPos);
    NESTED_MEMBER(Skipping);
    NESTED_MEMBER(HasScope);
    NESTED_MEMBER(AnyNegative);
    NESTED_MEMBER(LocalSeen);
    NESTED_MEMBER(Record);
}
inline void Put(std::string& out, const Dwarf2CompDir& v) {
    static_assert(sizeof v == 40, "Dwarf2CompDir changed: list its new member");
    NESTED_MEMBER(LineOffset);
    NESTED_MEMBER(Directory);
}
inline void Put(std::string& out, const Dwarf2Abbrev& v) {
    static_assert(sizeof v == 16, "Dwarf2Abbrev changed: list its new member");
    NESTED_MEMBER(Tag);
    NESTED_MEMBER(Children);
    NESTED_MEMBER(First);
    NESTED_MEMBER(Count);
}
inline void Put(std::string& out, const Dwarf2AbbrevAttr& v) {
    static_assert(sizeof v == 12, "Dwarf2AbbrevAttr changed: list its new member");
    NESTED_MEMBER(Name);
    NESTED_MEMBER(Form);
    NESTED_MEMBER(Skip);
}
inline void Put(std::string& out, const PpMacroRec& v) {
    static_assert(sizeof v == 8, "PpMacroRec changed: list its new member");
    NESTED_MEMBER(NameOffset);
    NESTED_MEMBER(Value);
}

// The records, by their types.
inline void List(Contents& c, const FlashBufferRec& r) {
    // A new member takes two edits: this number and a RECORD_MEMBER line below. Changing the
    // number alone compiles again but leaves the member out of the comparison. The size counts the
    // record itself, not storage it owns elsewhere.
    static_assert(sizeof r == 262360, "FlashBufferRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(Areas);
    RECORD_MEMBER(Current);
    RECORD_MEMBER(Distance);
    RECORD_MEMBER(SetUp);
    RECORD_MEMBER(ReadDone);
    RECORD_MEMBER(ReadTotal);
}
inline void List(Contents& c, const TraceCacheRec& r) {
    static_assert(sizeof r == 48, "TraceCacheRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(Frames);
    RECORD_MEMBER(WindowStart);
    RECORD_MEMBER(WindowValid);
    RECORD_MEMBER(ReadMode);
    RECORD_MEMBER(FirstFrame);
    RECORD_MEMBER(LastFrame);
    RECORD_MEMBER(FrameSpan);
}
inline void List(Contents& c, const ObjectReaderRec& r) {
    static_assert(sizeof r == 4192, "ObjectReaderRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(Handles);
    RECORD_MEMBER(BytesRead);
    RECORD_MEMBER(FileSize);
    RECORD_MEMBER(Buffer);
    RECORD_MEMBER(Strings);
    RECORD_MEMBER(TypeKeyMode);
    RECORD_MEMBER(TypeKeyBase);
}
inline void List(Contents& c, const Dwarf1ReaderRec& r) {
    static_assert(sizeof r == 128, "Dwarf1ReaderRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(Result);
    RECORD_MEMBER(Sections);
    RECORD_MEMBER(Open);
    RECORD_MEMBER(StructNesting);
    RECORD_MEMBER(SkipUntil);
    RECORD_MEMBER(UnitRecord);
    RECORD_MEMBER(UnitHadRange);
    RECORD_MEMBER(LinesOpen);
    RECORD_MEMBER(ProducerVersion);
    RECORD_MEMBER(CompDir);
}
inline void List(Contents& c, const Dwarf2ReaderRec& r) {
    static_assert(sizeof r == 464, "Dwarf2ReaderRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(Result);
    RECORD_MEMBER(Sections);
    RECORD_MEMBER(UnitBase);
    RECORD_MEMBER(UnitEnd);
    RECORD_MEMBER(UnitRecord);
    RECORD_MEMBER(UnitHadRange);
    RECORD_MEMBER(UnitSplit);
    RECORD_MEMBER(UnitLowPc);
    RECORD_MEMBER(RoutineLowPc);
    RECORD_MEMBER(RoutineHighPc);
    RECORD_MEMBER(UndecidedLists);
    RECORD_MEMBER(AbbrevIndex);
    RECORD_MEMBER(Abbrevs);
    RECORD_MEMBER(AbbrevAttrs);
    RECORD_MEMBER(Entry);
    RECORD_MEMBER(FrameBaseRegister);
    RECORD_MEMBER(FrameBaseOffset);
    RECORD_MEMBER(FrameBaseAtEntry);
    RECORD_MEMBER(Open);
    RECORD_MEMBER(StructNesting);
    RECORD_MEMBER(SkipDepth);
    RECORD_MEMBER(DeepSkip);
    RECORD_MEMBER(DeepSkipTold);
    RECORD_MEMBER(CompDirs);
    RECORD_MEMBER(MapSize);
    RECORD_MEMBER(FailedSection);
}
inline void List(Contents& c, const IoViewHooksRec& r) {
    // Given as a multiple of the function object's size, so it holds whatever size the standard
    // library gives it. The 18 has to match the 18 hooks listed below.
    static_assert(sizeof r == 18 * sizeof(std::function<void()>), "IoViewHooksRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(DrawRun);
    RECORD_MEMBER(DrawError);
    RECORD_MEMBER(SetScrollBars);
    RECORD_MEMBER(TrackMenu);
    RECORD_MEMBER(TrackValueMenu);
    RECORD_MEMBER(RunInputBox);
    RECORD_MEMBER(Beep);
    RECORD_MEMBER(ShowHelp);
    RECORD_MEMBER(SetClipboardText);
    RECORD_MEMBER(MemoryError);
    RECORD_MEMBER(Status);
    RECORD_MEMBER(CaptureMouse);
    RECORD_MEMBER(UpdateTree);
    RECORD_MEMBER(ShowTreeLine);
    RECORD_MEMBER(Reload);
    RECORD_MEMBER(ForwardKeyDown);
    RECORD_MEMBER(ForwardKeyUp);
    RECORD_MEMBER(ForwardChar);
}
inline void List(Contents& c, const IoInfoStateRec& r) {
    static_assert(sizeof r == 208, "IoInfoStateRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(TextColour);
    RECORD_MEMBER(BackColour);
    RECORD_MEMBER(EditValue);
    RECORD_MEMBER(CharWidth);
    RECORD_MEMBER(LineHeight);
    RECORD_MEMBER(LineGap);
    RECORD_MEMBER(ClientWidth);
    RECORD_MEMBER(ClientHeight);
    RECORD_MEMBER(ContentWidth);
    RECORD_MEMBER(ContentHeight);
    RECORD_MEMBER(WriteCol);
    RECORD_MEMBER(WriteRow);
    RECORD_MEMBER(HScroll);
    RECORD_MEMBER(VScroll);
    RECORD_MEMBER(CaptureLineLength);
    RECORD_MEMBER(CaptureLines);
    RECORD_MEMBER(Changed);
    RECORD_MEMBER(Attr);
    RECORD_MEMBER(NoExtend);
    RECORD_MEMBER(ButtonState);
    RECORD_MEMBER(EditRadix);
    RECORD_MEMBER(EditShift);
    RECORD_MEMBER(EditMask);
    RECORD_MEMBER(PressedButton);
    RECORD_MEMBER(Capturing);
    RECORD_MEMBER(Capture);
    RECORD_MEMBER(DrawDepth);
    RECORD_MEMBER(KeyHandled);
    RECORD_MEMBER(InputMaxLength);
    RECORD_MEMBER(HMax);
    RECORD_MEMBER(VMax);
    RECORD_MEMBER(ErrorShown);
    RECORD_MEMBER(EdgeDirty);
    RECORD_MEMBER(Chars);
    RECORD_MEMBER(Attrs);
    RECORD_MEMBER(ShownChars);
    RECORD_MEMBER(ShownAttrs);
}
inline void List(Contents& c, const IoDefDatabaseRec& r) {
    static_assert(sizeof r == 112, "IoDefDatabaseRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(Directory);
    // A record itself but without a Put here, so it goes through the general template and compiles
    // only as long as it has no padding. Should it gain some, it needs a Put declared with the
    // others at the top.
    RECORD_MEMBER(CurrentNode);
    RECORD_MEMBER(InputText);
    RECORD_MEMBER(AccessFailed);
}
inline void List(Contents& c, const PreprocStateRec& r) {
    static_assert(sizeof r == 26704, "PreprocStateRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(Input);
    RECORD_MEMBER(Output);
    RECORD_MEMBER(ReadBuffer);
    RECORD_MEMBER(ReadFill);
    RECORD_MEMBER(ReadPos);
    RECORD_MEMBER(InputEnded);
    RECORD_MEMBER(AfterCr);
    RECORD_MEMBER(Line);
    RECORD_MEMBER(LineLength);
    RECORD_MEMBER(LineTooLong);
    RECORD_MEMBER(LineNumber);
    RECORD_MEMBER(Macros);
    RECORD_MEMBER(MacroCount);
    RECORD_MEMBER(NameArea);
    RECORD_MEMBER(NameFill);
    RECORD_MEMBER(Cond);
    RECORD_MEMBER(Level);
    RECORD_MEMBER(ExtraLevels);
    RECORD_MEMBER(Failed);
    RECORD_MEMBER(WriteFailed);
    RECORD_MEMBER(LongLines);
    RECORD_MEMBER(DeepLine);
    RECORD_MEMBER(SymbolFullLine);
    RECORD_MEMBER(OutputPath);
    RECORD_MEMBER(HostPath);
    RECORD_MEMBER(TempPath);
    RECORD_MEMBER(Pending);
}
inline void List(Contents& c, const SymbolStoreRec& r) {
    static_assert(sizeof r == 1920, "SymbolStoreRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(Blocks);
    RECORD_MEMBER(BlockCount);
    RECORD_MEMBER(BlockFill);
    RECORD_MEMBER(NameStore);
    RECORD_MEMBER(SymbolPages);
    RECORD_MEMBER(ModulePages);
    RECORD_MEMBER(TypeHandlePages);
    RECORD_MEMBER(ScopePages);
    RECORD_MEMBER(TypeMapPages);
    RECORD_MEMBER(AddrIndexPages);
    RECORD_MEMBER(TableLimit);
    RECORD_MEMBER(FreePages);
    RECORD_MEMBER(FreePageCount);
    RECORD_MEMBER(NamePageCount);
    RECORD_MEMBER(NameFill);
    RECORD_MEMBER(Overflow);
    RECORD_MEMBER(TypePageCount);
    RECORD_MEMBER(TypeCount);
    RECORD_MEMBER(TypeMapPageCount);
    RECORD_MEMBER(ReservedArea);
    RECORD_MEMBER(HistoryRingArea);
}
inline void List(Contents& c, const SourceFilesRec& r) {
    static_assert(sizeof r == 9912, "SourceFilesRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(Slots);
    RECORD_MEMBER(SlotStart);
    RECORD_MEMBER(Handle);
    RECORD_MEMBER(Buffer);
    RECORD_MEMBER(Fill);
    RECORD_MEMBER(Pos);
    RECORD_MEMBER(BufferOffset);
    RECORD_MEMBER(AtEnd);
    RECORD_MEMBER(RawData);
    RECORD_MEMBER(LineBytes);
    RECORD_MEMBER(FileName);
    RECORD_MEMBER(NextLine);
    RECORD_MEMBER(HighestLine);
    RECORD_MEMBER(IndexLimit);
    RECORD_MEMBER(IndexHandle);
    RECORD_MEMBER(Missing);
    RECORD_MEMBER(PrintMode);
    RECORD_MEMBER(LineText);
    RECORD_MEMBER(LineEndsFile);
    RECORD_MEMBER(Cache);
    RECORD_MEMBER(CacheFile);
    RECORD_MEMBER(CacheFirst);
    RECORD_MEMBER(CacheLast);
    RECORD_MEMBER(CacheFirstPos);
    RECORD_MEMBER(CacheLastPos);
    RECORD_MEMBER(AgeChecked);
    RECORD_MEMBER(NewerPending);
}
inline void List(Contents& c, const ListLineBuffersRec& r) {
    // Five tables and five lines below; a sixth table changes the size and stops the build here.
    static_assert(sizeof r == 5 * sizeof(ZeroedTable<uint8_t>), "ListLineBuffersRec changed: list its new member");
    Lister list(c);
    RECORD_MEMBER(BacktraceText);
    RECORD_MEMBER(LocalText);
    RECORD_MEMBER(WatchText);
    RECORD_MEMBER(LocalLines);
    RECORD_MEMBER(WatchLines);
}

#undef RECORD_MEMBER
#undef NESTED_MEMBER

// Whether a record's type has its contents listed here.
template <class T>
concept Listed = requires(Contents& c, const T& r) { List(c, r); };

// The constraint refuses a record without a List at the call, instead of failing inside the body.
// The result owns copies of the bytes, so it can be taken before a session, kept while the record
// changes or is reset, and then compared with a second one.
template <Listed T>
Contents ContentsOf(const T& record) {
    Contents c;
    List(c, record);
    return c;
}

}  // namespace recordcontents
