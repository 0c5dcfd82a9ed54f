#pragma once
// The check that a parameter table's rows show their storage: each named row
// exists and its value points at the given storage (null for links, groups
// and titles).
#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>

#include "object/param.h"
#include "object/params.h"

struct row_binding {
    const char* name;
    const void* storage;
};

// `what` names the table in the failure lines.
inline void expect_rows_bound(const c_params& params, std::span<const row_binding> rows, const std::string& what = "")
{
    for (const row_binding& r : rows) {
        const c_param* p = params.get_param_by_name(r.name);
        ASSERT_NE(p, nullptr) << what << " " << r.name;
        EXPECT_EQ(p->storage(), r.storage) << what << " " << r.name;
    }
}

inline void expect_rows_bound(const c_params& params, std::initializer_list<row_binding> rows,
                              const std::string& what = "")
{
    expect_rows_bound(params, std::span<const row_binding>(rows.begin(), rows.size()), what);
}
