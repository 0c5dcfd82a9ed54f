// The link module classes: factories, parameter tables as a new object sees
// them (start values, Default, resets, locks and bounds) and the mail
// password that is read from a parameter file but never written to one.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/print_probe.h"
#include "net/net_link_modules.h"
#include "net/serial.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_list.h"

namespace {

class LinkModules : public ::testing::Test {
protected:
    void SetUp() override { object_model_start(); }
    void TearDown() override { object_model_stop(); }
};

c_param* row(c_obj_ui* obj, INT32 i)
{
    return &obj->get_param_header()[i + 1];
}

std::string read_file(const std::string& path)
{
    std::string text;
    FILE* in = fopen(path.c_str(), "r");
    if (!in)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
        text.append(buffer, n);
    fclose(in);
    return text;
}

}  // namespace

TEST_F(LinkModules, FactoriesAndRowCounts)
{
    c_bdd_artnet artnet;
    c_bdd_serial serial;
    c_bdd_smtp smtp;
    c_bdd_uniview uniview;
    const struct {
        c_obj_ui* obj;
        const char* name;
        const char* super;
        const char* label;
        const char* extension;
        size_t rows;
        INT32 last_row;
        const char* last_name;
    } classes[] = {
        {&artnet, "bdd_artnet", "bdd", "ArtNet link", "bdd_artnet", 16, 15, "phase_shift"},
        {&serial, "bdd_serial", "bdd", "Serial link", "bdd_serial", 38, 37, "line_received_8"},
        {&smtp, "bdd_smtp", "bdd", "Smtp", "smtp", 18, 17, "attachment_filename"},
        {&uniview, "bdd_uniview", "bdd_multiple", "bdd for uniview interactive floor", "bdd_uniview", 7, 2,
         "\"use_multiple\""},
    };
    for (const auto& c : classes) {
        c_factory_base* f = c.obj->_factory;
        EXPECT_STREQ(f->class_name.c_str(), c.name);
        ASSERT_NE(f->super, nullptr);
        EXPECT_STREQ(f->super->class_name.c_str(), c.super) << c.name;
        EXPECT_STREQ(f->label.c_str(), c.label);
        EXPECT_STREQ(f->short_name.c_str(), c.extension);
        EXPECT_EQ(f->param_data.size(), c.rows) << c.name;
        EXPECT_STREQ(row(c.obj, c.last_row)->get_name(), c.last_name) << c.name;
    }
}

TEST_F(LinkModules, StartValuesDefaultsAndResets)
{
    c_bdd_serial serial;
    EXPECT_STREQ(row(&serial, 6)->get_name(), "com_port_baudrate");
    EXPECT_EQ(serial.com_port_baudrate, 12);
    o_str text;
    row(&serial, 6)->get_value_as_str(text);
    EXPECT_STREQ(text.c_str(), "115200");
    EXPECT_EQ(serial.sleep_second_micro, 100);
    EXPECT_EQ(serial.sleep_ex_second_milli, -1);
    row(&serial, 6)->set_to_def();
    row(&serial, 10)->set_to_def();
    EXPECT_EQ(serial.com_port_baudrate, 8);
    row(&serial, 6)->get_value_as_str(text);
    EXPECT_STREQ(text.c_str(), "19200");
    EXPECT_EQ(serial.sleep_second_micro, -1);
    row(&serial, 10)->get_value_as_str(text);
    EXPECT_STREQ(text.c_str(), "No");
    // Bounds: net_link 0..16, a Bool above 0.5 counts as 1.
    row(&serial, 4)->set_value_num_from_double(40);
    EXPECT_EQ(serial.net_link, 16);
    row(&serial, 3)->set_value_num_from_double(0.7);
    EXPECT_TRUE(serial.network);
    // Locked rows refuse changes; their neighbours accept them.
    {
        print_probe probe;
        row(&serial, 29)->set_value_num_from_double(5);
        EXPECT_EQ(serial.line_received_nb, 0);
        EXPECT_TRUE(probe.has("param line_received_nb is locked, will not change it"));
        row(&serial, 13)->set_value_num_from_double(1);
        EXPECT_FALSE(serial.open_state);
        row(&serial, 21)->set_value_str("x");
        EXPECT_STREQ(serial.received_last.c_str(), "");
    }
    row(&serial, 28)->set_value_num_from_double(3);
    EXPECT_EQ(serial.line_received_total, 3);
    row(&serial, 27)->set_value_num_from_double(1);
    EXPECT_TRUE(serial.line_received_split);

    c_bdd_smtp smtp;
    EXPECT_EQ(smtp.port, 465);
    EXPECT_EQ(smtp.timeout, 30);
    smtp.param_set_to_def();
    EXPECT_EQ(smtp.port, 25);
    EXPECT_EQ(smtp.timeout, 200);

    c_bdd_artnet artnet;
    EXPECT_EQ(artnet.net_link, 1);
    EXPECT_EQ(artnet.test_led_nb, 80);
    EXPECT_FLOAT_EQ(artnet.amplitude, 1);

    // Setting everything inactive keeps the quoted rows of the floor.
    c_bdd_uniview uniview;
    uniview.use_model = true;
    uniview.use_multiple = 2;
    uniview.origin_x = uniview.origin_y = uniview.origin_z = 5;
    uniview.param_set_to_ina();
    EXPECT_TRUE(uniview.use_model);
    EXPECT_EQ(uniview.use_multiple, 2);
    EXPECT_FLOAT_EQ(uniview.origin_x, 0);
    EXPECT_FLOAT_EQ(uniview.origin_y, 0);
    EXPECT_FLOAT_EQ(uniview.origin_z, 0);
}

TEST_F(LinkModules, MailPasswordIsReadButNeverWritten)
{
    char folder[] = "/tmp/qvk_smtp_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/m.smtp";
    c_bdd_smtp smtp;
    smtp.host.set("mail.example");
    smtp.username.set("me");
    smtp.password.set("s3cret-word");
    ASSERT_EQ(smtp.save(file.c_str()), 0);
    const std::string saved = read_file(file);
    EXPECT_NE(saved.find("mail.example"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("s3cret-word"), std::string::npos) << saved;
    // A file that holds the password (written by hand) is read.
    FILE* out = fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    fprintf(out, "bdd_smtp ( Version 0 )\n\t{\n\thost = \"mail.example\" ;\n\tpassword = \"from-file\" ;\n\t}\n");
    fclose(out);
    c_bdd_smtp other;
    ASSERT_EQ(other.load(file.c_str()), 0);
    EXPECT_STREQ(other.host.c_str(), "mail.example");
    EXPECT_STREQ(other.password.c_str(), "from-file") << read_file(file);
    remove(file.c_str());
    rmdir(folder);
}

// The password is shown, printed and read back as its mask; the mask given
// back (an edit accepted as shown) keeps it; another text replaces it.
TEST_F(LinkModules, MailPasswordIsShownMasked)
{
    c_bdd_smtp smtp;
    smtp.password.set("s3cret-word");
    c_param* password = row(&smtp, 7);
    ASSERT_STREQ(password->get_name(), "password");
    EXPECT_TRUE(password->is_secret());
    o_str text;
    password->get_value_as_str(text);
    EXPECT_STREQ(text.c_str(), "********");
    char line[256];
    param_sprint_text(password, line, (INT32)sizeof line);
    EXPECT_NE(strstr(line, "\"********\""), nullptr) << line;
    EXPECT_EQ(strstr(line, "s3cret"), nullptr) << line;
    // The owner still reads the value itself, for the mail exchange.
    EXPECT_STREQ(smtp.password.c_str(), "s3cret-word");

    EXPECT_EQ(password->set_value_from_str("********"), 0);
    EXPECT_EQ(password->set_value_str("********"), 0);
    EXPECT_STREQ(smtp.password.c_str(), "s3cret-word");
    EXPECT_EQ(password->set_value_from_str("new-word"), 0);
    EXPECT_STREQ(smtp.password.c_str(), "new-word");
    // An empty password shows as empty.
    smtp.password.set("");
    password->get_value_as_str(text);
    EXPECT_STREQ(text.c_str(), "");
    // Other text rows show their text.
    smtp.host.set("mail.example");
    c_param* host = row(&smtp, 4);
    ASSERT_STREQ(host->get_name(), "host");
    host->get_value_as_str(text);
    EXPECT_STREQ(text.c_str(), "mail.example");
    EXPECT_FALSE(host->is_secret());
}

// A new Art-Net module has no link, has sent nothing and was never updated.
TEST_F(LinkModules, ArtnetStartsWithoutLink)
{
    c_bdd_artnet artnet;
    EXPECT_EQ(artnet.link, nullptr);
    EXPECT_EQ(artnet.packet_nb, 0u);
    EXPECT_EQ(artnet.last_update_time, FLT_MAX);
}

// The serial module closes the port it owns when it goes: "Serial Off" once
// when it was open, nothing when it was closed.
TEST_F(LinkModules, SerialModuleClosesItsPort)
{
    struct port_case {
        bool open;
        int lines;
    };
    const port_case cases[] = {{true, 1}, {false, 0}};
    for (const port_case& c : cases) {
        print_probe probe;
        auto* serial = new c_bdd_serial();
        serial->port = new c_serial();
        serial->port->on = c.open;
        delete serial;
        EXPECT_EQ(probe.count("Serial Off"), c.lines) << "open " << c.open;
    }
    c_bdd_serial none;
    EXPECT_EQ(none.port, nullptr);
    EXPECT_EQ(none.received_pending.len, 0);
}

// Mails are added to the module's list from several threads at once.
TEST_F(LinkModules, MailListTakesRecordsFromThreads)
{
    c_bdd_smtp smtp;
    EXPECT_EQ(smtp.mail_count(), 0);
    mail_record mail;
    mail.to = "someone@example.org";
    mail.subject = "frame";
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; t++)
        senders.emplace_back([&smtp, &mail] {
            for (int i = 0; i < 100; i++)
                smtp.mail_push(mail);
        });
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_EQ(smtp.mail_count(), 400);
}
