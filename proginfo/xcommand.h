// The X command: the global symbols of the loaded program, filtered by a
// wildcard pattern, and the dumps of the program-information store that its
// keywords select ("%%LOCAL%%" scope records, "%%CHAIN%%" type records,
// "%%LINE%%" modules and line records, "%%GLOBAL%%" symbols with their type
// numbers). Every listing goes to the console with the listing page pause.
#pragma once
#include <cstdint>

// The X command.
void CmdX();

// A local named "%%S" takes the name held in its type record (0x83, type,
// 0xA0, name handle); any other name stays as it is. `name` holds at least
// `size` bytes.
void ResolveLocalName(char* name, uint32_t size, uint32_t type);
