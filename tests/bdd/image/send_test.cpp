// The image sender: what it hands to the link (receiver slot, blocks,
// bytes), its own crop, the network output switch, and its table's rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_send.h"
#include "image/img_master.h"
#include "image/img_net.h"
#include "image_module_fixture.h"

namespace {

// A link that takes every block: what went out, per call.
struct sent_block {
    INT32 link;
    UINT32 channel;
    INT32 length;
};
std::vector<sent_block> sent;

class Send : public image_module_test {
protected:
    void SetUp() override
    {
        image_module_test::SetUp();
        saved_hooks = img_net_hooks;
        saved_master = c_img_master::instance;
        master = std::make_unique<c_img_master>();
        c_img_master::instance = master.get();
        sent.clear();
        img_net_hooks.link_state = [](INT32 link) { return link == 2 ? 0 : -2; };
        img_net_hooks.send = [](INT32 link, UINT32 channel, const void*, INT32 length) {
            sent.push_back({link, channel, length});
        };
        img_net_hooks.count = [](INT32, img_net_count) {};
        module = std::make_unique<c_bdd_img_send>();
        module->_active = 1;
        module->send_params.link_index = 2;
    }
    void TearDown() override
    {
        module.reset();
        img_net_hooks = saved_hooks;
        c_img_master::instance = saved_master;
        master.reset();
        sent.clear();
        image_module_test::TearDown();
    }
    img_net_services saved_hooks;
    c_img_master* saved_master = nullptr;
    std::unique_ptr<c_img_master> master;
    std::unique_ptr<c_bdd_img_send> module;
};

std::string shown(c_param* p)
{
    char text[256] = {};
    c_param::sprint_ui(text, static_cast<INT32>(sizeof text), nullptr, p->data->type, p->value, p->data->options);
    return text;
}

}  // namespace

TEST_F(Send, CasesOfTable)
{
    struct send_case {
        const char* name;
        INT32 out_bind_dst;
        bool crop;
        INT32 crop_left, crop_right;
        bool out_active;
        UINT32 receiver;  // the slot asked of the receiver
        bool any_block;
        const char* line;  // printed, or null
    };
    const send_case cases[] = {
        {"same slot", -1, false, 0, 0, true, 3, true, nullptr},
        {"slot 7 on the receiver", 7, false, 0, 0, true, 7, true, nullptr},
        {"crop narrower than nothing", -1, true, 5, 3, true, 3, false, "Image have null or negative size to send"},
        {"crop keeps columns", -1, true, 2, 3, true, 3, true, nullptr},
        {"network output off", -1, false, 0, 0, false, 3, false, nullptr},
    };
    IMAGE_MODULE_GL_OR_SKIP();
    cv::Mat px(4, 8, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    for (const send_case& c : cases) {
        SCOPED_TRACE(c.name);
        put(3, px, qvk::RGBA_INT8);
        module->image_src = 3;
        module->out_bind_dst = c.out_bind_dst;
        module->send_crop = c.crop;
        module->send_params.crop_left = c.crop_left;
        module->send_params.crop_right = c.crop_right;
        module->send_params.blk_nb = 99;
        module->send_params.memory_size = 99;
        master->net_out_active = c.out_active;
        sent.clear();
        print_probe probe;
        module->update();
        EXPECT_EQ(c.receiver, module->send_params.dst_id);
        EXPECT_EQ(c.any_block, !sent.empty());
        if (c.any_block) {
            EXPECT_EQ(static_cast<INT32>(sent.size()), module->send_params.blk_nb);
            EXPECT_GT(module->send_params.memory_size, 0);
            EXPECT_EQ(2, sent[0].link);
            EXPECT_EQ(1u, sent[0].channel);
        } else {
            EXPECT_EQ(0, module->send_params.blk_nb);
            EXPECT_EQ(0, module->send_params.memory_size);
        }
        if (c.line) {
            EXPECT_TRUE(probe.has(c.line));
        }
    }
}

// A link that does not exist: its line each frame, nothing sent.
TEST_F(Send, MissingLink)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put(3, cv::Mat(2, 2, CV_8UC4, cv::Scalar(9, 9, 9, 9)), qvk::RGBA_INT8);
    module->image_src = 3;
    module->send_params.link_index = 16;
    print_probe probe;
    module->update();
    EXPECT_TRUE(probe.has("c_img_2d::send() link_index 16 is out of range or net_link is null"));
    EXPECT_TRUE(sent.empty());
}

// 56 rows; the receiver slot reads "Same" for -1 and the number for 5; the
// sender's crop (row 48) and the common options' crop (row 28) are apart.
TEST_F(Send, Table)
{
    EXPECT_EQ(56, module->_params.nb);
    c_param* header = module->get_param_header();
    ASSERT_STREQ("out_bind_dst", header[48].get_name());
    EXPECT_EQ("Same", shown(&header[48]));
    header[48].set_value_num_from_double(5);
    EXPECT_EQ("5", shown(&header[48]));
    EXPECT_EQ(5, module->out_bind_dst);
    ASSERT_STREQ("crop", header[49].get_name());
    ASSERT_STREQ("crop", header[29].get_name());
    header[49].set_value_num_from_double(1);
    EXPECT_TRUE(module->send_crop);
    EXPECT_FALSE(module->crop);
    header[29].set_value_num_from_double(1);
    EXPECT_TRUE(module->crop);
    EXPECT_STREQ("compress", header[54].get_name());
    EXPECT_TRUE(module->send_compress);
    EXPECT_EQ(1u, module->send_params.channel);
    // The counts are the module's own.
    header[55].set_value_num_from_double(12);
    EXPECT_EQ(0, module->send_params.blk_nb);
    EXPECT_EQ(40, header[5].get_group_size());
}

// The link row shows the hub's link object at the index (its parameters
// open under it), and nothing for an empty slot or an index above 16.
TEST_F(Send, TheLinkRowShowsTheHubsLink)
{
    static c_obj_ui* links[18] = {};
    c_bdd_img_send standing_link;  // any object with parameters stands for a link
    links[3] = &standing_link;
    links[17] = &standing_link;  // past the hub's last link: never asked for
    img_net_hooks.link_object = [](INT32 i) -> c_obj_ui* { return i >= 0 && i < 18 ? links[i] : nullptr; };
    c_param* row = module->_params.get_param_by_name("link_index");
    ASSERT_NE(row, nullptr);
    const struct {
        INT32 index;
        bool shown;
    } cases[] = {{3, true}, {4, false}, {3, true}, {17, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        module->send_params.link_index = c.index;
        module->param_update_flags();
        const c_param* link = row->more ? row->more->link : nullptr;
        EXPECT_EQ(link, c.shown ? standing_link.get_param_header() : nullptr);
    }
    links[3] = links[17] = nullptr;
}
