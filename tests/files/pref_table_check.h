#pragma once
// Expected rows of a preference object's parameter table, and the check of
// an object's parameters against them: name, type, flags, numbers, symbolic
// names, the setting each row is bound to, and the value it starts with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "object/obj_ui.h"
#include "object/param.h"

namespace pref_table {

constexpr double INT32_LOW = -2147483648.0;
constexpr double INT32_HIGH = 2147483520.0;  // largest float below 2^31
constexpr double FP32_HIGH = 3.4028235e38;

enum class kind { group, link, value, read_only };

struct row {
    kind k;
    const char* name;
    UINT32 type;  // param_type
    double ina = 0, def = 0, min = 0, max = 0;
    const void* value = nullptr;               // the bound setting
    std::vector<std::string> names = {};       // symbolic names, value i first
    bool open = false;                         // group titles
};

inline row group(const char* name, INT32 count, bool open = false)
{
    return {kind::group, name, (UINT32)(open ? param_type::Group : param_type::Group_closed), 0, (double)count,
            0, 0, nullptr, {}, open};
}
inline row link(const char* name)
{
    return {kind::link, name, (UINT32)param_type::None};
}
// A switch: its default is the other value.
inline row on(const char* name, const bool* v)
{
    return {kind::value, name, (UINT32)param_type::Bool, 1, 0, 0, 1, v};
}
inline row off(const char* name, const bool* v)
{
    return {kind::value, name, (UINT32)param_type::Bool, 0, 1, 0, 1, v};
}
inline row int32(const char* name, double ina, double def, double min, double max, const INT32* v)
{
    return {kind::value, name, (UINT32)param_type::Int32, ina, def, min, max, v};
}
inline row fp32(const char* name, double ina, double def, double min, double max, const FLOAT32* v)
{
    return {kind::value, name, (UINT32)param_type::Fp32, ina, def, min, max, v};
}
inline row symbolic(const char* name, double ina, double def, std::vector<std::string> names, const UINT32* v)
{
    const double max = (double)names.size() - 1;
    return {kind::value, name, (UINT32)param_type::Symbolic, ina, def, 0, max, v, std::move(names)};
}
inline row text(const char* name, UINT32 type, const o_str* v)
{
    return {kind::value, name, type, 0, 0, 0, 0, v};
}
inline row read_only(const char* name, UINT32 type, const void* v)
{
    return {kind::read_only, name, type, 0, 0, 0, 0, v};
}

// The object's parameters are exactly the rows, in order.
inline void check_table(c_obj_ui* obj, const std::vector<row>& rows)
{
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->_params.nb, (INT32)rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        const row& r = rows[i];
        const c_param* p = obj->_params.get_param((INT32)i);
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + " " + r.name);
        ASSERT_NE(p->data, nullptr);
        EXPECT_STREQ(p->get_name(), r.name);
        EXPECT_EQ(p->get_type(), r.type);
        const bool not_saved = (p->get_type_word() & PARAM_TYPE_NOT_SAVED) != 0;
        switch (r.k) {
        case kind::group:
            EXPECT_TRUE(not_saved);
            EXPECT_EQ(p->data->def, (FLOAT32)r.def);
            EXPECT_EQ(p->get_group_size(), (INT32)r.def);
            EXPECT_LE(i + (size_t)r.def, rows.size() - 1) << "group runs past the table";
            EXPECT_EQ((p->flags & PARAM_OPEN) != 0, r.open);
            EXPECT_EQ(p->value, nullptr);
            break;
        case kind::link:
            EXPECT_TRUE(not_saved);
            EXPECT_EQ(p->value, nullptr);
            EXPECT_TRUE(std::string(r.name).ends_with("->"));
            break;
        case kind::read_only:
            EXPECT_TRUE(p->is_locked());
            EXPECT_NE(p->get_type_word() & PARAM_TYPE_LOCKED, 0u);
            EXPECT_EQ(p->value, r.value);
            break;
        case kind::value:
            EXPECT_FALSE(p->is_locked());
            EXPECT_FALSE(not_saved);
            EXPECT_EQ(p->value, r.value);
            EXPECT_EQ(p->data->ina, (FLOAT32)r.ina);
            EXPECT_EQ(p->data->def, (FLOAT32)r.def);
            EXPECT_EQ(p->data->min, (FLOAT32)r.min);
            EXPECT_EQ(p->data->max, (FLOAT32)r.max);
            if (p->get_kind() == param_kind::Str) {
                ASSERT_NE(p->get_value_o_str(), nullptr);
                EXPECT_STREQ(p->get_value_o_str()->c_str(), "");
            } else {
                // The start value, held within the range.
                double start = (double)(FLOAT32)r.ina;
                if (r.min < r.max)
                    start = std::min(std::max(start, (double)(FLOAT32)r.min), (double)(FLOAT32)r.max);
                EXPECT_EQ(p->get_value_as_double(), start) << "start value";
            }
            if (!r.names.empty()) {
                const char* const* names = p->data->get_names();
                ASSERT_NE(names, nullptr);
                for (size_t n = 0; n < r.names.size(); n++) {
                    ASSERT_NE(names[n], nullptr) << "name " << n;
                    // An empty expected name is the implementer's choice.
                    if (!r.names[n].empty())
                        EXPECT_STREQ(names[n], r.names[n].c_str()) << "name " << n;
                    else
                        EXPECT_STRNE(names[n], "") << "name " << n;
                }
            }
            break;
        }
    }
}

// Rows of one kind.
inline std::vector<const row*> select(const std::vector<row>& rows, kind k)
{
    std::vector<const row*> out;
    for (const row& r : rows)
        if (r.k == k)
            out.push_back(&r);
    return out;
}

}  // namespace pref_table
