// The real program with an IRTouch module on COM6, whose device is one that
// opens but is no serial line (/dev/null, no terminal): the port's state
// can't be read, so the open stops there with "GetCommState failed", the
// port stays off and the program quits cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

// The layer files written below lead from the user folder down to a layer whose module is
// "ir_touch". The user script then asks that module to open port 6, which the environment maps to
// /dev/null. The log is the one window on the result, so the checks read it after the program has
// ended.
TEST(SerialStateEndToEnd, APortWhoseStateCanNotBeReadIsNotOpened)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    const std::string user = folder.user();
    // The files form a chain: default.bind names the show, the show's bind names grpA/fx, and fx
    // lists Layer_A, whose file fx_a.layer asks for the "ir_touch" module.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"ir_touch\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    // The script may run before the module exists, so it looks again until it finds one. The
    // global E2E then keeps it from asking twice. The port number is set ahead of "open".
    folder.set_script("if not E2E then\n"
                      "  local m = qvk.obj.get_from_top_by_class_no_error(\"ir_touch\")\n"
                      "  if m then\n"
                      "    E2E = m\n"
                      "    param.set(m, \"com_port_nb\", 6)\n"
                      "    param.set(m, \"active\", true)\n"
                      "    param.set(m, \"open\", true)\n"
                      "    qvk.print(\"E2E asked\")\n"
                      "  end\n"
                      "end\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log,
                          environment_edited(program_environment(server.name()), {"QVK_COM6"},
                                             {"QVK_COM6=/dev/null"}));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E asked", 90)) << tail_of(read_text(log));
    // Waiting for this line before SIGTERM makes sure that the open was tried.
    ASSERT_TRUE(log_shows(program, log, "GetCommState failed", 30)) << tail_of(read_text(log));
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    // This is the system's text for ENOTTY, the error a terminal request gets on /dev/null.
    EXPECT_NE(text.find("c_serial::open(), GetCommState failed : Inappropriate ioctl for device"), std::string::npos)
        << tail_of(text);
    // No line about setting the state shows that the open ended at the failed read.
    EXPECT_EQ(count_of(text, "SetCommState failed"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "is now ON"), 0) << tail_of(text);
}
