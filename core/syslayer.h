// The system layer: memory blocks, files by handle (-1 on failure), ticks,
// sleeping, the beep, the current directory, the stop watchdog, and the core's
// own string and memory routines (source first for the memory moves).
#pragma once
#include <cstddef>
#include <cstdint>

void* AllocGlobal(uint32_t size);
void FreeGlobal(void* block);

int32_t FileOpen(const char* name, int mode);
int32_t FileCreate(const char* name);
int32_t FileRead(int32_t handle, void* buffer, uint32_t count);
int32_t FileWrite(int32_t handle, const void* buffer, uint16_t count);
int32_t FileSeek(int32_t handle, int32_t offset, int origin);
void FileClose(int32_t handle);
int32_t FileDelete(const char* name);

uint32_t GetTicks();
void SysSleep(uint32_t ms);
void DelayMs(uint32_t ms);
void SysBeep();
