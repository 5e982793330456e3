// A fresh program-information store for each test, with the default block
// limit and the tenant table as the program starts with it.
#pragma once
#include <gtest/gtest.h>

#include <map>

#include "proginfo/modules.h"
#include "proginfo/scopes.h"
#include "proginfo/symbols.h"
#include "proginfo/symstore.h"

// Scope record n (0-based) as a pointer a test can keep and compare: a copy
// held per record number, read anew at each call.
inline const ScopeEntry* HeldScopeRecord(uint32_t n) {
    static std::map<uint32_t, ScopeEntry> held;
    return &(held[n] = *ScopeRecord(n));
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedTenants_ = TenantsNow();
        StoreBlockLimit = 4;
        AllocSymbolTables();
    }
    void TearDown() override {
        for (int i = 0; i < StoreTenantCount; ++i) StoreTenants[i] = savedTenants_[i];
        SymbolCaseSensitive = 1;
        StoreBlockLimit = 4;
        ResetSymbolTables();
    }

private:
    struct Tenants {
        StoreTenantRec Rows[StoreTenantCount];
        const StoreTenantRec& operator[](int i) const { return Rows[i]; }
    };
    static Tenants TenantsNow() {
        Tenants t;
        for (int i = 0; i < StoreTenantCount; ++i) t.Rows[i] = StoreTenants[i];
        return t;
    }
    Tenants savedTenants_;
};
