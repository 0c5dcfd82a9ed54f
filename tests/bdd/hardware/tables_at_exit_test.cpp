// The tables of the touch, device, link, plug-in, internal, watch and
// installation module classes, and of the physics, automaton, chord-figure
// and array classes and the blob tracking, at process exit: each table goes, last row first, while
// its factory is still registered (the signature, without a table, has its
// factory built at start-up too), and the four device and link tables take
// 250 records off the live count. The exit is a fresh run of this test
// program that runs no case: its trace (param_def_trace::end) writes one
// line per record that goes, with the live count and which of the classes'
// factories are still registered.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bdd/hardware/hardware_modules.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/bdd_bullet.h"
#include "bdd/simulation/simulation_modules.h"
#include "common/case_folder.h"
#include "common/child_start.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_def_trace.h"

namespace {

// The classes followed, each with its parameter table; `device_link` marks
// the four whose tables lower the live count by 250 together.
const struct {
    const char* registry;
    bool device_link;
} classes[] = {
    {"bdd_quandrel", false}, {"bdd_dravik_2003tm", false}, {"bdd_point_network_2003tm", false},
    {"bdd_pqlabs", false},   {"ir_touch", false},         {"bdd_kramer_p2k", false},
    {"bdd_lumio", false},    {"bdd_pjlink", true},        {"bdd_touchco", true},
    {"bdd_spout2", true},    {"bdd_vicon", true},         {"bdd_morvessa", false},
    {"bdd_dll", false},      {"bdd_ffgl", false},         {"bdd_web", false},
    {"bdd_time_watcher", false}, {"bdd_watchdog", false}, {"bdd_layer_selector", false},
    {"emotiv", false},       {"bdd_yocto", false},        {"bdd_bullet", false},
    {"bdd_cell_automata", false}, {"bdd_velunar", false}, {"bdd_array", false},
    {"bdd_boxes", false},    {"bdd_blob_tracking", false},
};
// A table held as a vector of records: its rows go from the first to the
// last.
const char first_row_first_registry[] = "bdd_blob_tracking";
// The boxes table's rows from this one on stay blank (no name) until an
// object of the class is made; the traced run makes none.
const char boxes_registry[] = "bdd_boxes";
constexpr INT32 boxes_blank_from = 67;
constexpr int class_nb = sizeof classes / sizeof classes[0];

// Named, not called, so that the program holds these classes' code (and
// their start-up) without this test building any of their factories.
c_factory_base* (*const linked_factories[])() = {
    &c_bdd_bullet::get_factory, &c_bdd_cell_automata::get_factory, &c_bdd_velunar::get_factory,
    &c_bdd_array::get_factory, &c_bdd_boxes::get_factory, &c_bdd_dravik_2003tm::get_factory,
    &c_bdd_point_network_2003tm::get_factory, &c_bdd_blob_tracking::get_factory,
};
// A class without a table: its factory alone, which the traced run (that
// builds none by hand) must find registered while the tables go.
const char tableless_registry[] = "bdd_signature";

const char trace_variable[] = "QVK_TABLE_EXIT_TRACE";
int trace_fd = -1;

// One line: the record's name, the live count, the mask of the classes
// whose factory is still registered (bit i: classes[i]).
void trace_record(const c_param_def* record)
{
    unsigned mask = 0;
    for (int i = 0; i < class_nb; i++)
        if (c_factory_base::get_factory_by_name(classes[i].registry) != nullptr)
            mask |= 1u << i;
    if (c_factory_base::get_factory_by_name(tableless_registry) != nullptr)
        mask |= 1u << class_nb;
    char line[600];
    const int n = std::snprintf(line, sizeof line, "%s\t%u\t%u\n", record->name.c_str(), *c_param_def::get_nb_ptr(),
                                mask);
    if (n > 0 && write(trace_fd, line, static_cast<size_t>(std::min(n, static_cast<int>(sizeof line) - 1))) < 0)
        trace_fd = -1, param_def_trace::end = nullptr;
}

// In the traced run, set while the program loads.
const bool tracing = [] {
    const char* path = std::getenv(trace_variable);
    if (path == nullptr || *path == 0)
        return false;
    trace_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (trace_fd >= 0)
        param_def_trace::end = trace_record;
    return trace_fd >= 0;
}();

struct traced_record {
    std::string name;
    UINT32 live = 0;
    unsigned mask = 0;
};

class TablesAtExit : public object_model_test {};

}  // namespace

TEST_F(TablesAtExit, EachTableGoesBeforeItsFactoryAndTheDeviceTablesTake250)
{
    ASSERT_FALSE(tracing);
    for (auto* linked : linked_factories)
        ASSERT_NE(linked, nullptr);
    // The rows of each class, as its objects take them from its table.
    std::vector<std::vector<std::string>> rows(class_nb);
    for (int i = 0; i < class_nb; i++) {
        c_obj_ui* obj = c_factory_base::create_obj_by_cid(classes[i].registry);
        ASSERT_NE(obj, nullptr) << classes[i].registry;
        for (INT32 p = 1; p <= obj->_params.nb; p++)
            rows[static_cast<size_t>(i)].push_back(
                std::strcmp(classes[i].registry, boxes_registry) == 0 && p - 1 >= boxes_blank_from
                    ? ""
                    : obj->_params.data[p].get_name());
        delete obj;
        ASSERT_FALSE(rows[static_cast<size_t>(i)].empty()) << classes[i].registry;
    }

    qvk_test::case_folder folder;
    const std::string trace = (folder.path() / "trace.txt").string();
    std::vector<std::string> env = qvk_e2e::our_environment();
    env.push_back(std::string(trace_variable) + "=" + trace);
    const pid_t pid = qvk_e2e::start_child({"/proc/self/exe", "--gtest_filter=-*"}, env, folder.path().string(),
                                           (folder.path() / "out.txt").string());
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the traced run did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    std::vector<traced_record> gone;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        traced_record r;
        std::getline(fields, r.name, '\t');
        fields >> r.live >> r.mask;
        gone.push_back(r);
    }
    ASSERT_GT(gone.size(), 250u);

    UINT32 device_link_drop = 0;
    for (int i = 0; i < class_nb; i++) {
        const std::vector<std::string>& names = rows[static_cast<size_t>(i)];
        const size_t n = names.size();
        // The table's run: its rows from the last to the first (or from the
        // first to the last), one after the other.
        const bool first_row_first = std::strcmp(classes[i].registry, first_row_first_registry) == 0;
        std::vector<size_t> starts;
        for (size_t at = 0; at + n <= gone.size(); at++) {
            size_t k = 0;
            while (k < n && gone[at + k].name == names[first_row_first ? k : n - 1 - k])
                k++;
            if (k == n)
                starts.push_back(at);
        }
        ASSERT_EQ(starts.size(), 1u) << classes[i].registry << ": its table goes once, whole";
        const size_t at = starts[0];
        for (size_t k = 0; k < n; k++) {
            EXPECT_TRUE(gone[at + k].mask & (1u << i))
                << classes[i].registry << ": its factory went before row " << gone[at + k].name;
            if (k > 0) {
                EXPECT_EQ(gone[at + k].live + 1, gone[at + k - 1].live) << classes[i].registry;
            }
        }
        if (classes[i].device_link)
            device_link_drop += gone[at].live + 1 - gone[at + n - 1].live;
    }
    EXPECT_EQ(device_link_drop, 250u);
    EXPECT_TRUE(std::any_of(gone.begin(), gone.end(), [](const traced_record& r) { return (r.mask >> class_nb) & 1u; }))
        << tableless_registry << ": its factory is built at start-up";
}
