// The network hub's settings file "pref.net": hand-written files read into
// the hub, the master choice by host id, and files that exist but can't be
// read, which are reported and leave the hub at its initial settings.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "files/dir.h"
#include "files/temp_folder.h"
#include "net/net.h"
#include "net/net_link.h"
#include "object/object_model_fixture.h"
#include "platform/host_addresses.h"
#include "platform/box.h"

namespace {

std::vector<std::string> boxes;

int box_hook(const char*, const char* text, int default_answer)
{
    boxes.push_back(text ? text : "");
    return default_answer;
}

class NetPrefTest : public files_test::temp_folder_test {
protected:
    void SetUp() override
    {
        files_test::temp_folder_test::SetUp();
        object_model_start();
        delete c_net::instance;
        net = new c_net();
        boxes.clear();
        system_box_set_script_hook(box_hook);
    }
    void TearDown() override
    {
        system_box_set_script_hook(nullptr);
        object_model_stop();
        delete c_net::instance;
        files_test::temp_folder_test::TearDown();
    }
    INT32 load_text(const std::string& body)
    {
        files_test::write_bytes(at("pref.net"), body);
        return net->load_settings(at("pref.net").c_str());
    }
    c_net* net = nullptr;
};

std::string file_of(const std::string& rows)
{
    return "net ( Version 0 )\n\t{\n\t" + rows + "}\n";
}

}  // namespace

TEST_F(NetPrefTest, HandWrittenFileSetsTheHub)
{
    ASSERT_EQ(load_text(file_of("active = ON ;\n\tmaster = ON ;\n\tuse_ip_as_host_id = OFF ;\n\t"
                                "host_id = 7 ;\n\ttime_slave = ON ;\n\t"
                                "remote = ON ;\n\tremote_link = 3 ;\n\tbroadcast_mouse = ON ;\n\t"
                                "allowed_peers = \"192.0.2.7 198.51.100.1\" ;\n\t")),
              0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(net->active);
    EXPECT_TRUE(net->master);
    EXPECT_EQ(net->host_id, 7u);
    EXPECT_TRUE(net->time_slave);
    EXPECT_TRUE(net->remote);
    EXPECT_TRUE(net->remote_receive);  // not named: its initial value
    EXPECT_EQ(net->remote_link, 3);
    EXPECT_FALSE(net->broadcast_keyboard);
    EXPECT_TRUE(net->broadcast_mouse);
    EXPECT_TRUE(net->MaxMsp_block_with_leading_zero);
    EXPECT_TRUE(net->peers.is_listed("192.0.2.7"));
    EXPECT_TRUE(net->peers.is_listed("198.51.100.1"));
    EXPECT_FALSE(net->peers.is_listed("192.0.2.8"));
    // The computer's name is read after a good load.
    EXPECT_GT(net->machine.len, 0);
}

// host_id_set_master names the master instance by its host id; -1 leaves
// the file's `master` as it is.
TEST_F(NetPrefTest, MasterChosenByHostId)
{
    struct master_case {
        const char* rows;
        bool master;
    } cases[] = {
        {"host_id = 4 ;\n\thost_id_set_master = 4 ;\n\t", true},
        {"host_id = 4 ;\n\thost_id_set_master = 5 ;\n\tmaster = ON ;\n\t", false},
        {"host_id = 4 ;\n\thost_id_set_master = -1 ;\n\tmaster = ON ;\n\t", true},
        {"host_id = 4 ;\n\t", false},
    };
    for (const master_case& c : cases) {
        SCOPED_TRACE(c.rows);
        net->master = false;
        // The host id as written, not taken from the host's address.
        ASSERT_EQ(load_text(file_of(std::string("use_ip_as_host_id = OFF ;\n\t") + c.rows)), 0);
        EXPECT_EQ(net->master, c.master);
        EXPECT_EQ(net->host_id, 4u);
    }
}

// By default the host id is the last byte of the host's first address, and
// the addresses are shown in host_field_* and host_ip_*.
TEST_F(NetPrefTest, HostIdFromTheHostAddress)
{
    std::vector<host_address_v4> addresses;
    if (!system_host_addresses(addresses) || addresses.empty())
        GTEST_SKIP() << "no interface address";
    ASSERT_EQ(load_text(file_of("host_id = 9 ;\n\t")), 0);
    EXPECT_EQ(net->host_id, addresses[0].bytes[3]);
    c_net* pref = net;
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(pref->host_field[i], addresses[0].bytes[i]) << i;
    const UINT8* b = addresses[0].bytes;
    const std::string first = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
                              std::to_string(b[3]);
    EXPECT_STREQ(pref->host_ip[0].c_str(), first.c_str());
}

// A file that exists but is not a settings file: its error box, a non-zero
// status, and the hub back at the settings of a new hub, even after a good
// file was read before.
TEST_F(NetPrefTest, MalformedFileIsReportedAndKeepsTheDefaults)
{
    const char* bodies[] = {"", "host_id = 9 ;\n", "net ( Version 0 )\n"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        ASSERT_EQ(load_text(file_of("use_ip_as_host_id = OFF ;\n\thost_id = 9 ;\n\tmaster = ON ;\n\t"
                                    "allowed_peers = \"192.0.2.9\" ;\n\t")),
                  0);
        ASSERT_EQ(net->host_id, 9u);
        boxes.clear();
        EXPECT_NE(load_text(body), 0);
        EXPECT_FALSE(boxes.empty());
        EXPECT_EQ(net->host_id, 2u);
        EXPECT_FALSE(net->master);
        EXPECT_FALSE(net->peers.is_listed("192.0.2.9"));
    }
}

// A file cut short: the reader keeps the rows before the cut, as for every
// parameter file, and says where the file ended.
TEST_F(NetPrefTest, FileCutShortIsReported)
{
    EXPECT_EQ(load_text("net ( Version 0 )\n\t{\n\tuse_ip_as_host_id = OFF ;\n\thost_id = 9 ;\n\tmaster = "), 0);
    EXPECT_EQ(net->host_id, 9u);
    bool said = false;
    for (const std::string& b : boxes)
        said = said || b.find("unexpected end of file.") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST_F(NetPrefTest, SleepAfterLoading)
{
    print_probe probe;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(load_text(file_of("start_sleep_time = 0.05 ;\n\t")), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(49));
    EXPECT_TRUE(probe.has("Net sleeping for 0.05 s"));
}

// A missing file is no error: the hub keeps its settings, reads the
// computer's name, takes the file's name and writes the file at its save.
TEST_F(NetPrefTest, MissingFileIsTakenAndWrittenByTheSave)
{
    net->host_id = 6;
    net->use_ip_as_host_id = false;
    net->machine.clear();
    // Read in its folder, as the start reads it.
    ASSERT_EQ(c_dir::push_def(root_.c_str()), QVK_OK);
    EXPECT_EQ(net->load_settings("absent.net"), 0);
    c_dir::pop_def();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(net->host_id, 6u);
    EXPECT_GT(net->machine.len, 0);
    EXPECT_STREQ(net->_filename.c_str(), "absent.net");
    EXPECT_FALSE(std::filesystem::exists(at("absent.net")));
    // Its save row writes it.
    net->save_trig = true;
    net->update();
    ASSERT_TRUE(std::filesystem::exists(at("absent.net")));
    const std::string written = files_test::read_bytes(at("absent.net"));
    EXPECT_NE(written.find("host_id = 6"), std::string::npos) << written;

    files_test::write_bytes(at("pref.net"), file_of(""));
    EXPECT_EQ(net->load_settings(at("pref.net").c_str()), 0);
}

// The links' files beside the hub's: link 3 of pref.net is pref_3.net_link,
// read with the hub and written when the hub is saved.
TEST_F(NetPrefTest, LinksHaveTheirOwnFiles)
{
    EXPECT_STREQ(c_net::link_file_name("pref.net", 3).c_str(), "pref_3.net_link");
    EXPECT_STREQ(c_net::link_file_name("/a.b/net/pref.net", 16).c_str(), "/a.b/net/pref_16.net_link");
    files_test::write_bytes(at("pref_3.net_link"),
                            "net_link ( Version 0 )\n\t{\n\tport_nb = 1777 ;\n\tdst_ip = \"12\" ;\n\t"
                            "port_nb_udp_dst = 9000 ;\n\ttcp = ON ;\n\t}\n");
    ASSERT_EQ(load_text(file_of("use_ip_as_host_id = OFF ;\n\thost_id = 5 ;\n\t")), 0);
    c_net_link* link = net->links[3];
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->port_nb, 1777u);
    EXPECT_STREQ(link->dst_ip.c_str(), "12");
    EXPECT_EQ(link->port_nb_udp_dst, 9000u);
    EXPECT_TRUE(link->tcp);
    EXPECT_EQ(net->links[4]->port_nb, 1600u);  // no file: as a new link

    link->port_nb = 0;
    net->links[5]->broadcast_time_to_leave = 9;
    ASSERT_EQ(net->save(at("pref.net").c_str()), 0);
    const std::string link3 = files_test::read_bytes(at("pref_3.net_link"));
    EXPECT_NE(link3.find("port_nb = \"Use main port\""), std::string::npos) << link3;
    const std::string link5 = files_test::read_bytes(at("pref_5.net_link"));
    EXPECT_NE(link5.find("broadcast_time_to_leave = 9"), std::string::npos) << link5;
    const std::string hub = files_test::read_bytes(at("pref.net"));
    EXPECT_NE(hub.find("host_id = 5"), std::string::npos) << hub;

    // Read back: the symbol gives 0 again.
    link->port_nb = 1600;
    ASSERT_EQ(net->load_settings(at("pref.net").c_str()), 0);
    EXPECT_EQ(net->links[3]->port_nb, 0u);
    EXPECT_EQ(net->links[5]->broadcast_time_to_leave, 9);
}
