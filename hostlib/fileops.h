// The files the windowed frame keeps itself (the project file, the memo's
// text): found by name as the engine finds its files, read whole, and
// written whole through the engine's file replacement, so that a failed
// write leaves what the user had.
#pragma once
#include <string>

// --- The frame's own files -------------------------------------------------
// The host path of file `name` of the current directory: found without
// regard to case, as every file the program names.
std::string HostFilePath(const char* name);
// The whole file at `path` into `text`; false with the reason in the words of
// the interface when it cannot be read (a directory or a FIFO in its place
// included, which is not waited for).
bool ReadWholeFile(const std::string& path, std::string* text, std::string* reason);
// The file at `path` gets `content` whole: a new file renamed over the old
// one, so that a failure (reported in *reason) leaves the old content.
bool WriteWholeFile(const std::string& path, const std::string& content, std::string* reason);
// The new file a write of `path` cut off (a kill before the rename) goes.
void RemoveCutOffWrite(const std::string& path);
// The name of the current directory (code page 932) into `buffer` (256
// bytes); false when it has none that fits.
bool CurrentDirectoryInto(char* buffer);
