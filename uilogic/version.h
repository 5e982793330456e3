// Version information: the product name, file version and legal notice of the
// program's version block. The project-file reader copies them into
// VersionStrings whenever it finishes a layout section.
#pragma once
#include <cstdint>

struct VersionStringsRec {
    char ProductName[64];
    char FileVersion[16];
    char LegalCopyright[128];
};
extern VersionStringsRec VersionStrings;

// One key/value row of a version block.
struct VersionBlockRow {
    const char* Key;
    const char* Value;
};

// Reads the version block of the running program. The program's block is the
// table of resources/version.cpp; a test may hand another one (null: none).
class DVVer {
public:
    DVVer();
    explicit DVVer(const VersionBlockRow* block);
    virtual ~DVVer();
    // 1 when found; the product name comes without double quotes.
    int GetProductName(const char** text);
    int GetFileVersion(const char** text);
    int GetLegalCopyright(const char** text);

private:
    const char* Lookup(const char* key) const;
    const VersionBlockRow* Block;
    char ProductName[256];
};

// Copies the three strings into VersionStrings, each cut to its buffer; a
// value not found leaves its buffer empty.
void CopyVersionStrings(DVVer& version);
void CopyVersionStrings();
