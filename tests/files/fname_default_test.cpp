// File names made relative to the files folder's default directory.
#include <gtest/gtest.h>

#include <string>

#include "base/o_str.h"
#include "files/dir.h"
#include "files/object_links.h"

namespace {

std::string text_of(const o_str& s)
{
    return std::string(s.c_str(), (size_t)s.len);
}

}  // namespace

TEST(FnameSet, RelativeToTheDefaultDirectory)
{
    files_links_plug();  // as the program's start does
    INT32 saved_index = c_dir::def_index;
    c_dir::def_index = 3;
    o_str saved(&c_dir::def_stack[3]);
    c_dir::def_stack[3].set("/work/show");
    o_str s;
    s.set_fname_relative_to_default("/work/show/img/a.png");
    EXPECT_EQ(text_of(s), "img/a.png");
    s.set_fname_relative_to_default_no_ext("/WORK/show/img/a.png");
    EXPECT_EQ(text_of(s), "img/a");
    s.set_fname_relative_to_default("/elsewhere/a.png");
    EXPECT_EQ(text_of(s), "/elsewhere/a.png");

    // An index past the stack reads its last entry, never outside it.
    c_dir::def_index = 40;
    c_dir::def_stack[c_dir::DEF_STACK_SIZE - 1].set("/top");
    EXPECT_EQ(&c_dir::get_def(), &c_dir::def_stack[c_dir::DEF_STACK_SIZE - 1]);
    s.set_fname_relative_to_default("/top/x");
    EXPECT_EQ(text_of(s), "x");
    c_dir::def_stack[c_dir::DEF_STACK_SIZE - 1].set("");

    c_dir::def_stack[3] = saved;
    c_dir::def_index = saved_index;
}
