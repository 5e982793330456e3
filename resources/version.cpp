/*
 * Finds a version text by comparing its key row by row with a table that a null key ends.
 */
#include "resources/version.h"

#include <cstring>

const VersionInfoRec VersionInfo[] = {
    {"ProductName", "DELVARO"},
    {"FileVersion", "V1.00"},
    {"LegalCopyright", "Copyright (C) 2026 delvaro developers"},
    {nullptr, nullptr},
};

const char* VersionText(const char* key) {
    for (const VersionInfoRec* row = VersionInfo; row->Key; ++row)
        if (std::strcmp(row->Key, key) == 0) return row->Value;
    return "";
}
