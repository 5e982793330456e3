// The program's version information.
#pragma once

struct VersionInfoRec {
    const char* Key;
    const char* Value;
};
// Rows: "ProductName", "FileVersion", "LegalCopyright".
extern const VersionInfoRec VersionInfo[];
// The value of a key of the version information; "" when there is none.
const char* VersionText(const char* key);
