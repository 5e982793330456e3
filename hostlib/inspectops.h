// What the inspect, watch and local windows ask of the engine's values and
// variable lists beside the named reads (enginereads.h) and writes
// (enginewrites.h): how the value an inspect described expands into lines,
// each line's expression and text in a radix, the change of a value, and
// the watch list's building and room.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- The inspect windows ---------------------------------------------------
// How a value expands into lines below its heading: none, an element line
// per pointed-to or array element, a line per member of a structure.
enum class InspectShape : uint8_t { Single, Pointer, Structure, Array };

// The value the last evaluation described, as an inspect window lays it out.
struct InspectedValue {
    InspectShape Shape = InspectShape::Single;
    uint32_t Count = 0;         // the elements the value display counts
    uint32_t ElementSize = 0;   // an array element's size (0 for a pointer)
    uint32_t TotalSize = 0;     // the array's bytes; the value's size otherwise
    // A structure's members by their own names, the static ones left out.
    std::vector<std::string> MemberNames;
};
InspectedValue DescribeShownValue();

// The expression of member `member`, or of element `index` of a pointer or
// array, of `parent`.
std::string InspectMemberExpression(const std::string& parent, const std::string& member);
std::string InspectElementExpression(const std::string& parent, uint32_t index, bool pointer);

// What a value line shows: an expression's " (type) name = value", or an
// array element's line.
enum class ValueLineForm : uint8_t { Variable, Element };
// The line of `expression` in `form` into `buffer` (1024 bytes), numbers in
// `radix` (0: the core's own radix, which the line leaves as it was): 0, or
// the evaluation's error (already on the status line).
int FormatValueLine(char* buffer, const std::string& expression, ValueLineForm form, uint16_t radix);

// Bytes of the line an inspect hands the next inspect window with its
// expression (its terminator included).
constexpr size_t HandedInspectLineSize = 200;
// "first[,last]" of the range dialog: false on an error (last below first).
bool ParseInspectRange(const std::string& text, uint32_t* first, uint32_t* last);
// Whether the value of `expression` can be changed (a variable of a basic
// type, a pointer or an element in memory or a register).
bool InspectValueChangeable(const std::string& expression);
// Runs the assignment the change dialog built: false on an error (already
// on the status line).
bool AssignInspectValue(const std::string& assignment);

// --- The watch and local windows --------------------------------------------
// The watch list built anew: its line count. While the target runs, the
// values come from the target again, not from the bytes read before.
uint32_t RebuildWatchList();
// Every watch is taken: no other can be set.
bool WatchListFull();
// The state bit of a watch or local line that can expand.
constexpr int VarLineExpandable = 0x80;
