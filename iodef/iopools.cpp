/*
 * Hands out fixed-size records by index and packed strings by handle, both laid in pages taken
 * from the symbol store when first needed. Record access and AddIOString reach their pages through
 * PoolPage and set IoDefPools.Full when there is no room. Strings fill page after page from a
 * position that MarkIOStrings saves and RewindIOStrings restores, so text added after the mark can
 * be replaced.
 */
#include "iodef/iopools.h"

#include <cstring>

// With the offset at the page's end and the page at 0xFFFF, the first string does not fit and
// steps on to page (0xFFFF + 1) & 0xFFFF = 0.
constexpr IoDefPoolsRec InitialIoDefPools = {{}, {}, {}, {}, 0xFFFF, static_cast<uint16_t>(StorePageSize), 0xFFFF,
                                              static_cast<uint16_t>(StorePageSize), 0, IoPoolPages};
IoDefPoolsRec IoDefPools = InitialIoDefPools;
uint16_t IoDefNodeHigh = 0;

namespace {

// The page of a pool that holds `page`, taken from the store when the table
// has none yet; null when it is past the table or the store has none left.
uint8_t* PoolPage(StorePage* table, uint32_t page) {
    if (page >= IoPoolPages) return nullptr;
    if (!table[page]) {
        // The pages belong to the symbol store and cannot outlive its reset:
        // unless the database carries them across, the reset forgets them.
        if (!StoreTenants[TenantIoPools].Save) RegisterStoreTenant(TenantIoPools, ForgetIOPages, nullptr);
        table[page] = AllocStorePage();
    }
    return table[page] ? PagePtr(table[page]) : nullptr;
}

// A record never straddles two pages: field 700 lies in page 700 / 655 = 1, slot 45, at byte 45 *
// 50 = 2250.
template <typename Rec>
Rec* PoolRecord(StorePage* table, uint16_t index, uint32_t perPage) {
    uint8_t* page = PoolPage(table, index / perPage);
    if (!page) {
        IoDefPools.Full = 1;
        return nullptr;
    }
    return reinterpret_cast<Rec*>(page + (index % perPage) * sizeof(Rec));
}

}  // namespace

void ForgetIOPages() {
    for (auto* table : {IoDefPools.NodePages, IoDefPools.FieldPages, IoDefPools.ValuePages, IoDefPools.StringPages})
        std::memset(table, 0, sizeof(StorePage) * IoPoolPages);
    ResetIOPools();
    IoDefNodeHigh = 0;
}

void ResetIOPools() {
    IoDefPools.StringPage = 0xFFFF;
    IoDefPools.StringOffset = static_cast<uint16_t>(StorePageSize);
    IoDefPools.MarkPage = IoDefPools.StringPage;
    IoDefPools.MarkOffset = IoDefPools.StringOffset;
    IoDefPools.Full = 0;
    IoDefPools.StringPageLimit = IoPoolPages;
}

IoDefNodeRec* IoDefNodePtr(uint16_t index) {
    if (index > IoDefNodeHigh) IoDefNodeHigh = index;
    return PoolRecord<IoDefNodeRec>(IoDefPools.NodePages, index, IoNodesPerPage);
}

IoDefFieldRec* IoDefFieldPtr(uint16_t index) {
    return PoolRecord<IoDefFieldRec>(IoDefPools.FieldPages, index, IoFieldsPerPage);
}

IoDefValueRec* IoDefValuePtr(uint16_t index) {
    return PoolRecord<IoDefValueRec>(IoDefPools.ValuePages, index, IoValuesPerPage);
}

// A string lies whole in one page, so the rest of a page too short for it stays unused. A failed
// call moves neither page nor offset. The first string after a reset also gets handle 0, so Full,
// not the handle, tells of a failure.
IoDefStringHandle AddIOString(const char* text, uint32_t length) {
    uint32_t need = length + 1;
    uint32_t page = IoDefPools.StringPage;
    uint32_t offset = IoDefPools.StringOffset;
    if (need > StorePageSize) {
        IoDefPools.Full = 1;
        return 0;
    }
    if (offset + need > StorePageSize) {
        page = (page + 1) & 0xFFFF;
        offset = 0;
    }
    uint8_t* base = page < IoDefPools.StringPageLimit ? PoolPage(IoDefPools.StringPages, page) : nullptr;
    if (!base) {
        IoDefPools.Full = 1;
        return 0;
    }
    std::memcpy(base + offset, text, length);
    base[offset + length] = 0;
    IoDefPools.StringPage = static_cast<uint16_t>(page);
    IoDefPools.StringOffset = static_cast<uint16_t>(offset + need);
    return page << 16 | offset;
}

IoDefStringHandle AddIOString(const char* text) { return AddIOString(text, static_cast<uint32_t>(std::strlen(text))); }

const char* IoDefStringPtr(IoDefStringHandle handle) {
    uint32_t page = handle >> 16, offset = handle & 0xFFFF;
    if (page >= IoPoolPages || !IoDefPools.StringPages[page] || offset >= StorePageSize) return "";
    return reinterpret_cast<const char*>(PagePtr(IoDefPools.StringPages[page]) + offset);
}

void MarkIOStrings() {
    IoDefPools.MarkPage = IoDefPools.StringPage;
    IoDefPools.MarkOffset = IoDefPools.StringOffset;
}

// Later strings overwrite those added since the mark, so handles to them must no longer be used.
// The pages stay in the table, and Full is left as it is.
void RewindIOStrings() {
    IoDefPools.StringPage = IoDefPools.MarkPage;
    IoDefPools.StringOffset = IoDefPools.MarkOffset;
}

void ResetIoDefPools() {
    IoDefPools = InitialIoDefPools;
    IoDefNodeHigh = 0;
}
