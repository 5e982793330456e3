/*
 * Looks up values by key in a table and copies three of them into the global VersionStrings. A
 * default DVVer uses a table built once from ProgramVersionRow, and Lookup walks a table up to the
 * row with a null key. CopyVersionStrings fetches each value through DVVer and cuts it to its
 * buffer.
 */
#include "uilogic/version.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "hostlib/frameops.h"

VersionStringsRec VersionStrings;

namespace {
// The program's own block: the rows of resources/version.cpp.
const VersionBlockRow* ProgramBlock() {
    // Being static, the vector keeps its rows in place for later DVVer objects; the null row ends
    // the search in Lookup.
    static const std::vector<VersionBlockRow> rows = [] {
        std::vector<VersionBlockRow> r;
        const char *key, *value;
        for (size_t i = 0; ProgramVersionRow(i, &key, &value); ++i) r.push_back({key, value});
        r.push_back({nullptr, nullptr});
        return r;
    }();
    return rows.data();
}

// N comes from the array: the 16 bytes of FileVersion take at most 15 characters and the
// terminator.
template <size_t N>
void CopyCut(char (&to)[N], const char* from) {
    std::snprintf(to, N, "%s", from ? from : "");
}
}  // namespace

DVVer::DVVer() : DVVer(ProgramBlock()) {}

DVVer::DVVer(const VersionBlockRow* block) : Block(block), ProductName{} {}

DVVer::~DVVer() = default;

const char* DVVer::Lookup(const char* key) const {
    if (!Block) return nullptr;
    for (const VersionBlockRow* row = Block; row->Key; ++row)
        if (std::strcmp(row->Key, key) == 0) return row->Value;
    return nullptr;
}

int DVVer::GetProductName(const char** text) {
    const char* value = Lookup("ProductName");
    if (!value) return 0;
    // n counts kept characters, so quotes use no room. The text lives in this object and must not
    // be used after it is gone.
    size_t n = 0;
    for (const char* p = value; *p && n < sizeof ProductName - 1; ++p)
        if (*p != '"') ProductName[n++] = *p;
    ProductName[n] = 0;
    *text = ProductName;
    return 1;
}

// Hands out the table's own pointer and sets *text to null on a miss, where GetProductName leaves
// it untouched.
int DVVer::GetFileVersion(const char** text) {
    *text = Lookup("FileVersion");
    return *text != nullptr;
}

int DVVer::GetLegalCopyright(const char** text) {
    *text = Lookup("LegalCopyright");
    return *text != nullptr;
}

void CopyVersionStrings(DVVer& version) {
    const char* text = nullptr;
    CopyCut(VersionStrings.ProductName, version.GetProductName(&text) ? text : "");
    CopyCut(VersionStrings.FileVersion, version.GetFileVersion(&text) ? text : "");
    CopyCut(VersionStrings.LegalCopyright, version.GetLegalCopyright(&text) ? text : "");
}

void CopyVersionStrings() {
    DVVer version;
    CopyVersionStrings(version);
}
