// The touch and switcher modules without a port: what their tables give a
// new object (the shown values of the generic rows, a Symbolic_negative
// row, the bounds, what is never saved); the hand-over of touches to the
// blob module they name; the PQLabs client through a stand-in library that
// plays the touch server; the IRTouch frame decoder; the Lumio report
// parser and its slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd_errors.h"
#include "bdd/bdd_rows.h"
#include "bdd/hardware/hardware_modules.h"
#include "bdd/hardware/touch_libs.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/point/bdd_blob.h"
#include "common/case_folder.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "platform/hid_api.h"

namespace {

using namespace bdd_rows;

// A class of the tests' own whose table holds the rows no module of this
// folder has: a Symbolic_negative row and inas outside their bounds.
const char* const mode_labels[] = {"AUTO", "OFF", nullptr};
class table_probe : public c_bdd {
public:
    explicit table_probe(c_factory_base* factory = get_factory()) : c_bdd(factory) { param_init_with(rows, 3); }
    static c_factory_base* get_factory()
    {
        static c_factory<table_probe> factory("bdd_table_probe", c_bdd::get_factory(), "Table probe",
                                              "bdd_table_probe", "sub_menu=\"Test\";");
        return &factory;
    }
    void param_bind() override
    {
        void* const values[] = {&mode, &count, &level};
        bdd_rows::bind(this, values, 3);
    }
    static const c_param_def rows[3];
    INT32 mode = 7, count = 0;
    FLOAT32 level = 0;
};
const c_param_def table_probe::rows[3] = {
    {param_type::Symbolic_negative, "mode", 0, -1, -2, 10, nullptr, mode_labels},
    {param_type::Int32, "count", 0, 0, 1, 7, nullptr, nullptr},
    {param_type::Fp32, "level", 0, 9, -1, 2, nullptr, nullptr},
};

std::string shown_value(c_param* p, const void* value)
{
    char text[256];
    c_param::sprint_ui(text, sizeof text, nullptr, p->data->type, value, p->data->options);
    return text;
}

std::string shown(c_param* p)
{
    char text[256];
    c_param::sprint_ui(text, sizeof text, nullptr, p->data->type, p->value, p->data->options);
    return text;
}

c_param* row_named(c_obj_ui* o, const char* name)
{
    for (INT32 i = 0; i < o->_params.nb; ++i) {
        c_param* p = o->_params.get_param(i);
        if (p && p->data && std::strcmp(p->data->name.c_str(), name) == 0)
            return p;
    }
    return nullptr;
}

class TouchModules : public object_model_test {};

}  // namespace

TEST_F(TouchModules, TablesGiveWhatANewObjectShows)
{
    // The generic rows, through a layer's settings: values of their own.
    auto* ir = c_obj_ui::obj_new<c_bdd_ir_touch>(c_root::root);
    ASSERT_NE(ir, nullptr);
    EXPECT_EQ(ir->_params.nb, c_bdd_ir_touch::ROW_NB);
    INT32 multiple = 1;
    bool model = false;
    c_param* use_multiple = row_named(ir, "\"use_multiple\"");
    c_param* use_model = row_named(ir, "\"use_model\"");
    ASSERT_NE(use_multiple, nullptr);
    ASSERT_NE(use_model, nullptr);
    EXPECT_EQ(use_multiple->data->ina, 1);
    EXPECT_EQ(shown_value(use_multiple, &multiple), "none");
    EXPECT_EQ(shown_value(use_model, &model), "CURRENT");
    for (const char* name : {"\"use_model\"", "\"use_multiple\"", "Transfer..."})
        EXPECT_TRUE(row_named(ir, name)->data->type & PARAM_TYPE_NOT_SAVED) << name;
    EXPECT_EQ(ir->max_touch, 1);
    EXPECT_EQ(ir->com_port_nb, 1);
    EXPECT_EQ(ir->transfer.size[0], 1);
    EXPECT_EQ(ir->transfer.radius, 1);

    // A Symbolic_negative row, and inas outside their bounds.
    auto* probe = c_obj_ui::obj_new<table_probe>(c_root::root);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->mode, -1);
    EXPECT_EQ(shown(probe->_params.get_param(0)), "AUTO");
    probe->mode = 0;
    EXPECT_EQ(shown(probe->_params.get_param(0)), "0");
    probe->mode = -2;
    EXPECT_EQ(shown(probe->_params.get_param(0)), "OFF");
    EXPECT_EQ(probe->count, 1) << "ina 0 under min 1";
    EXPECT_EQ(probe->level, 2) << "ina 9 over max 2";

    // What a save writes: changed rows, never the group titles nor the
    // layer's rows.
    qvk_test::case_folder folder("touch_tables");
    ir->com_port_nb = 3;
    const std::string file = folder.at("m.ir_touch");
    ASSERT_EQ(ir->save(file.c_str()), 0);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("com_port_nb"), std::string::npos) << text.str();
    for (const char* never : {"Transfer", "use_model", "use_multiple", "max_touch"})
        EXPECT_EQ(text.str().find(never), std::string::npos) << never << "\n" << text.str();
    delete probe;
    delete ir;
}

namespace {

c_bdd_blob* receiver_named(c_obj_ui* parent, const char* name)
{
    auto* r = c_obj_ui::obj_new<c_bdd_blob>(parent);
    if (r)
        r->_name_symbo = name;
    return r;
}

}  // namespace

// The Touch CO module's update and drawing are its own and empty: the
// module base's report of a module without an update is not made.
TEST_F(TouchModules, TouchCoUpdatesAndDrawsNothingOfItsOwn)
{
    auto* touchco = c_obj_ui::obj_new<c_bdd_touchco>(c_root::root);
    ASSERT_NE(touchco, nullptr);
    print_probe probe;
    touchco->update();
    touchco->draw();
    EXPECT_FALSE(probe.has("call with bdd_empty")) << probe.lines().size();
    delete touchco;
}

TEST_F(TouchModules, TransferFindsItsReceiverAndScalesTheTouches)
{
    // A sibling receiver made first and one in the module's own branch: the
    // own branch wins. A tracking module of the name is passed over.
    c_bdd_blob* sibling = receiver_named(c_root::root, "rx");
    auto* lumio = c_obj_ui::obj_new<c_bdd_lumio>(c_root::root);
    ASSERT_NE(lumio, nullptr);
    c_bdd_blob* own = receiver_named(lumio, "rx");
    lumio->transfer.target = "rx";
    EXPECT_EQ(lumio->transfer.sign_in(lumio, c_bdd_lumio::TARGET_ROW), own);
    EXPECT_EQ(own->get_sources().count(lumio), 1u) << "registered for the receiver's next update";
    c_param* target_row = lumio->_params.get_param(c_bdd_lumio::TARGET_ROW);
    ASSERT_NE(target_row->more, nullptr);
    EXPECT_EQ(target_row->more->link, own->get_param_header()) << "the row refers to its receiver";
    {
        auto* other = c_obj_ui::obj_new<c_bdd_ir_touch>(c_root::root);
        auto* tracking = c_obj_ui::obj_new<c_bdd_blob_tracking>(other);
        ASSERT_NE(tracking, nullptr);
        tracking->_name_symbo = "rx";
        other->transfer.target = "rx";
        EXPECT_EQ(other->transfer.sign_in(other, c_bdd_ir_touch::TARGET_ROW), sibling);
        delete tracking;
        delete other;
    }

    // An empty name searches nothing and registers nowhere.
    own->update();
    lumio->transfer.target = "";
    EXPECT_EQ(lumio->transfer.sign_in(lumio, c_bdd_lumio::TARGET_ROW), nullptr);
    EXPECT_EQ(lumio->transfer.target_id, 0u);
    EXPECT_TRUE(own->get_sources().empty());
    EXPECT_EQ(target_row->more->link, nullptr);
    delete sibling;

    // A touch at (0.25, 0.5), sizes 1, centre 0, radius 1; z changes nothing.
    struct scale_case {
        FLOAT32 factor, sx, sy, cx, cy, r, z;
        FLOAT32 x, y, x_min, y_min, x_max, y_max;
    } cases[] = {
        {1, 1, 1, 0, 0, 1, 0, 0.25f, 0.5f, -0.25f, 0, 0.75f, 1},
        {1, 1, 1, 0, 0, 1, 9, 0.25f, 0.5f, -0.25f, 0, 0.75f, 1},
        {2, 1, 0.5f, 0.1f, -1, 0.5f, 0, 0.6f, -0.5f, 0.35f, -0.75f, 0.85f, -0.25f},
    };
    auto* ir = c_obj_ui::obj_new<c_bdd_ir_touch>(c_root::root);
    ASSERT_NE(ir, nullptr);
    ir->max_touch = 7;
    for (const scale_case& c : cases) {
        for (c_bdd* source : std::vector<c_bdd*>{ir, lumio}) {
            own->clear_blobs();
            touch_transfer& t = source == ir ? ir->transfer : lumio->transfer;
            t.size_factor = c.factor;
            t.size[0] = c.sx;
            t.size[1] = c.sy;
            t.size[2] = c.z;
            t.center[0] = c.cx;
            t.center[1] = c.cy;
            t.center[2] = c.z;
            t.radius = c.r;
            if (source == ir) {
                ir->fingers[3].x = 0.25f;
                ir->fingers[3].y = 0.5f;
                ir->present[3] = true;
            } else {
                lumio->touches[1].x = 0.25f;
                lumio->touches[1].y = 0.5f;
                lumio->touch_present[1] = true;
            }
            source->transfer_blobs_to(own, "c_bdd_blob");
            ASSERT_EQ(own->get_blob_nb(), 1);
            const c_blob* b = own->get_blob(0);
            // IRTouch: the finger slot's index; Lumio: 0 for either finger.
            EXPECT_EQ(b->id, source == ir ? 3 : 0);
            EXPECT_FLOAT_EQ(b->x, c.x);
            EXPECT_FLOAT_EQ(b->y, c.y);
            EXPECT_FLOAT_EQ(b->x_min, c.x_min);
            EXPECT_FLOAT_EQ(b->y_min, c.y_min);
            EXPECT_FLOAT_EQ(b->x_max, c.x_max);
            EXPECT_FLOAT_EQ(b->y_max, c.y_max);
            EXPECT_TRUE(b->valid);
        }
    }
    // A finger slot at or above max_touch is not handed.
    own->clear_blobs();
    ir->max_touch = 3;
    ir->transfer_blobs_to(own, "c_bdd_blob");
    EXPECT_EQ(own->get_blob_nb(), 0);
    delete ir;
    delete own;
    delete lumio;
}

// ---------------------------------------------------------------- PQLabs

namespace {

const std::string fake_server = std::string(QVK_BINARY_DIR) + "/fake_pqmt_client/libPQMTClient.so";

// The global binder on the stand-in library for one test, then released.
// The binding of each touch module's rows links its target row to the
// receiver it found last, while that receiver lives: a row whose link was
// cleared (a rebuilt parameter block) shows the receiver again at the next
// attach, and nothing once the receiver is gone.
TEST_F(TouchModules, TheBindingLinksTheTargetRowToTheReceiverFoundLast)
{
    auto* pq = c_obj_ui::obj_new<c_bdd_pqlabs>(c_root::root);
    auto* ir = c_obj_ui::obj_new<c_bdd_ir_touch>(c_root::root);
    auto* lumio = c_obj_ui::obj_new<c_bdd_lumio>(c_root::root);
    ASSERT_TRUE(pq && ir && lumio);
    const struct {
        c_bdd* module;
        touch_transfer* transfer;
        INT32 row;
    } cases[] = {{pq, &pq->transfer, c_bdd_pqlabs::TARGET_ROW},
                 {ir, &ir->transfer, c_bdd_ir_touch::TARGET_ROW},
                 {lumio, &lumio->transfer, c_bdd_lumio::TARGET_ROW}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module->get_class_name());
        c_bdd_blob* receiver = receiver_named(c.module, "rx");
        c.transfer->target = "rx";
        ASSERT_EQ(c.transfer->sign_in(c.module, c.row), receiver);
        c_param* row = c.module->_params.get_param(c.row);
        row->attach_obj(nullptr);
        c.module->param_attach();
        ASSERT_NE(row->more, nullptr);
        EXPECT_EQ(row->more->get_attached_obj(), receiver);
        delete receiver;
        c.module->param_attach();
        EXPECT_EQ(row->more->get_attached_obj(), nullptr);
    }
    delete pq;
    delete ir;
    delete lumio;
}

class Pqlabs : public TouchModules {
protected:
    void SetUp() override
    {
        TouchModules::SetUp();
        saved_name = dll_pqlabs.name;
        dll_pqlabs.name = fake_server.c_str();
    }
    void TearDown() override
    {
        while (dll_pqlabs.ref_count > 0)
            dll_pqlabs.unload();
        dll_pqlabs.name = saved_name;
        TouchModules::TearDown();
    }
    template <class F>
    F fake(const char* name)
    {
        return reinterpret_cast<F>(dll_pqlabs.get_proc(name));
    }
    void reset(int connect, int request, int resolution)
    {
        auto f = fake<void (*)(int, int, int, int, int)>("fake_pq_reset");
        ASSERT_NE(f, nullptr);
        f(connect, request, resolution, 1000, 500);
    }
    struct counts {
        int connects, disconnects, requests, port;
        std::string address;
        UINT32 type;
        bool rest_zero;
    };
    counts read_counts()
    {
        int out[4];
        char ip[64];
        UINT32 type = 0;
        int rest = 0;
        fake<void (*)(int*, char*, UINT32*, int*)>("fake_pq_counts")(out, ip, &type, &rest);
        return {out[0], out[1], out[2], out[3], ip, type, rest != 0};
    }
    int callbacks() { return fake<int (*)()>("fake_pq_callbacks")(); }
    bool frame(const std::vector<c_bdd_pqlabs::touch_point>& points)
    {
        return fake<bool (*)(int, const void*)>("fake_pq_frame")(static_cast<int>(points.size()), points.data());
    }
    // A module asked to connect, its update run.
    c_bdd_pqlabs* connected()
    {
        auto* m = c_obj_ui::obj_new<c_bdd_pqlabs>(c_root::root);
        m->_active = 1;
        m->open_trig = true;
        m->update();
        return m;
    }
    C_PCHAR saved_name = nullptr;
};

}  // namespace

TEST_F(Pqlabs, WithoutTheLibraryNothingOpens)
{
    dll_pqlabs.name = QVK_BINARY_DIR "/no_such_folder/libPQMTClient.so";
    print_probe probe;
    auto* m = connected();
    EXPECT_TRUE(probe.has("LoadLibrary error")) << "the loader's failure";
    EXPECT_FALSE(m->opened);
    EXPECT_FALSE(m->open_trig) << "the trigger is consumed";
    delete m;
}

TEST_F(Pqlabs, ConnectsReceivesAndHandsItsTouches)
{
    ASSERT_TRUE(dll_pqlabs.load());
    reset(0, 0, 0);
    auto* m = connected();
    EXPECT_TRUE(m->opened);
    counts c = read_counts();
    EXPECT_EQ(c.address, "127.0.0.1") << "an empty server_ip";
    EXPECT_EQ(c.port, 21555);
    EXPECT_EQ(c.type, 2u);
    EXPECT_TRUE(c.rest_zero);
    EXPECT_EQ(callbacks(), 5);
    EXPECT_EQ(m->server_size_x, 1000);
    EXPECT_EQ(m->server_size_y, 500);

    // open_trig while opened connects no more.
    m->open_trig = true;
    m->update();
    EXPECT_EQ(read_counts().connects, 1);

    // A point at (250, 100) of 20 x 40 at 1000 x 500.
    ASSERT_TRUE(frame({{0, 0, 250, 100, 20, 40}}));
    ASSERT_EQ(m->touches.size(), 1u);
    EXPECT_EQ(m->touches[0].id, 1);
    EXPECT_FLOAT_EQ(m->touches[0].x, 0.25f);
    EXPECT_FLOAT_EQ(m->touches[0].y, 0.8f);
    EXPECT_NEAR(m->touches[0].width() / 2, 0.01f, 1e-6);
    EXPECT_NEAR(m->touches[0].height() / 2, 0.02f, 1e-6);
    // Three points, one lifted; then every point lifted.
    ASSERT_TRUE(frame({{0, 4, 10, 10, 2, 2}, {2, 5, 10, 10, 2, 2}, {1, 6, 10, 10, 2, 2}}));
    ASSERT_EQ(m->touches.size(), 2u);
    EXPECT_EQ(m->touches[1].id, 7);
    ASSERT_TRUE(frame({{2, 4, 10, 10, 2, 2}}));
    EXPECT_TRUE(m->touches.empty());

    // A transfer empties the touches.
    c_bdd_blob* r = receiver_named(c_root::root, "pq");
    m->transfer.target = "pq";
    ASSERT_TRUE(frame({{0, 0, 250, 100, 20, 40}, {0, 1, 500, 250, 10, 10}}));
    m->update();
    EXPECT_EQ(m->touch_nb, 2);
    r->update();
    ASSERT_EQ(r->get_blob_nb(), 2);
    EXPECT_EQ(r->get_blob(0)->id, 1);
    EXPECT_NEAR(r->get_blob(0)->width(), 0.02f, 1e-6);
    EXPECT_FLOAT_EQ(r->get_blob(1)->y, 0.5f);
    EXPECT_TRUE(m->touches.empty());
    m->update();
    EXPECT_EQ(m->touch_nb, 0);
    r->update();
    EXPECT_EQ(r->get_blob_nb(), 0);

    // close_trig disconnects, callbacks cleared first.
    m->close_trig = true;
    m->update();
    EXPECT_FALSE(m->opened);
    EXPECT_EQ(read_counts().disconnects, 1);
    EXPECT_EQ(callbacks(), 0);
    m->close_trig = true;
    m->update();
    EXPECT_EQ(read_counts().disconnects, 1) << "not opened: only reset";
    EXPECT_FALSE(m->close_trig);

    // A server break; a new open_trig connects again; destruction disconnects.
    m->open_trig = true;
    m->update();
    ASSERT_TRUE(m->opened);
    ASSERT_TRUE(fake<bool (*)()>("fake_pq_break")());
    EXPECT_FALSE(m->opened);
    EXPECT_EQ(callbacks(), 0);
    m->open_trig = true;
    m->update();
    EXPECT_TRUE(m->opened);
    delete m;
    EXPECT_EQ(callbacks(), 0) << "nothing calls a destroyed module";
    EXPECT_EQ(read_counts().disconnects, 3);
    delete r;
}

// Every line about the server and its device carries the module's prefix:
// the connection, the request, the server's resolution and the device's
// serial number.
TEST_F(Pqlabs, ServerLinesCarryThePrefix)
{
    ASSERT_TRUE(dll_pqlabs.load());
    reset(0, 0, 0);
    print_probe probe;
    auto* m = connected();
    ASSERT_TRUE(m->opened);
    ASSERT_TRUE(fake<bool (*)(int, int, const char*)>("fake_pq_device_info")(3, 4, "SN42"));
    EXPECT_EQ(m->serial.c_str(), std::string("SN42"));
    const char* const lines[] = {
        "Connected to server 127.0.0.1:21555",
        "request Raw Data succesful",
        "Server Resolution 1000x500",
        "PQLabs, SerialNumber : SN42,( 3, 4 )",
    };
    for (const char* l : lines) {
        EXPECT_EQ(probe.count(l), 1) << l;
        EXPECT_EQ(probe.count(std::string("# PQLABS : ") + l), 1) << l;
    }
    delete m;
}

TEST_F(Pqlabs, FailedStepsLeaveNoCallbackBehind)
{
    ASSERT_TRUE(dll_pqlabs.load());
    const struct {
        int connect, request, resolution;
        const char* line;
        int disconnects;
    } cases[] = {
        {7, 0, 0, " connect server fail, socket error code : 7", 0},
        {0, 5, 0, " send request fail, error code: 5", 1},
        {0, 0, 3, "PQLabs couldn't get server resolution, error code: 3", 1},
    };
    for (const auto& k : cases) {
        reset(k.connect, k.request, k.resolution);
        print_probe probe;
        auto* m = connected();
        EXPECT_TRUE(probe.has(k.line)) << k.line;
        EXPECT_FALSE(m->opened) << k.line;
        EXPECT_EQ(callbacks(), 0) << k.line;
        EXPECT_EQ(read_counts().disconnects, k.disconnects) << k.line;
        delete m;
        EXPECT_EQ(read_counts().disconnects, k.disconnects) << "no second disconnect: " << k.line;
    }
    // A frame before the resolution is known is dropped.
    c_bdd_pqlabs m;
    const c_bdd_pqlabs::touch_point p = {0, 0, 250, 100, 20, 40};
    c_bdd_pqlabs::on_point_frame(1, 1, 1, &p, &m);
    EXPECT_TRUE(m.touches.empty());
}

// ---------------------------------------------------------------- IRTouch

namespace {

using bytes = std::vector<UINT8>;

// A word: position, then size, both little-endian.
bytes word(UINT16 position, UINT16 size)
{
    return {static_cast<UINT8>(position), static_cast<UINT8>(position >> 8), static_cast<UINT8>(size),
            static_cast<UINT8>(size >> 8)};
}

bytes cat(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Two fingers: X words (1024, 40) and (2048, 80), Y words (512, 20) and
// (3072, 60), then the last byte.
const bytes frame_two = cat({{0xAA, 0x02, 0x02}, word(1024, 40), word(2048, 80), word(512, 20), word(3072, 60), {0x00}});

FLOAT32 unit(UINT16 v)
{
    return static_cast<FLOAT32>(static_cast<FLOAT64>(v) / 4095.0);
}

}  // namespace

TEST_F(TouchModules, IrTouchDecodesItsFrames)
{
    auto* m = c_obj_ui::obj_new<c_bdd_ir_touch>(c_root::root);
    ASSERT_NE(m, nullptr);
    auto present = [&] {
        std::vector<INT32> ids;
        for (INT32 i = 0; i < c_bdd_ir_touch::FINGER_NB; ++i)
            if (m->present[i])
                ids.push_back(m->fingers[i].id);
        return ids;
    };
    auto feed = [&](const bytes& b) { m->analyze_serial(b.data(), static_cast<INT32>(b.size())); };

    ASSERT_EQ(frame_two.size(), 20u);
    m->max_touch = 7;
    feed(frame_two);
    EXPECT_EQ(present(), (std::vector<INT32>{0, 1}));
    EXPECT_FLOAT_EQ(m->fingers[1].x, unit(2048));
    EXPECT_FLOAT_EQ(m->fingers[1].y, unit(3072)) << "finger 1's Y word is word 2 + 1";
    EXPECT_FLOAT_EQ(m->fingers[1].width(), unit(80));
    EXPECT_FLOAT_EQ(m->fingers[1].height(), unit(60));
    EXPECT_EQ(m->pending, 0);

    // max_touch 1: still one 20-byte frame; finger 0 keeps its own Y word.
    m->max_touch = 1;
    feed(cat({frame_two, frame_two}));
    EXPECT_EQ(present(), (std::vector<INT32>{0}));
    EXPECT_FLOAT_EQ(m->fingers[0].y, unit(512));
    EXPECT_EQ(m->pending, 0);
    m->max_touch = 7;

    // An X word FF 0F 00 00.
    feed(cat({{0xAA, 0x01, 0x01}, {0xFF, 0x0F, 0x00, 0x00}, word(0, 0), {0x00}}));
    EXPECT_FLOAT_EQ(m->fingers[0].x, 1.0f);
    EXPECT_FLOAT_EQ(m->fingers[0].width(), 0.0f);

    // Split frames (a cut header too) are decoded at the second read.
    for (size_t cut : {size_t(2), size_t(10), size_t(19)}) {
        feed(bytes(frame_two.begin(), frame_two.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_TRUE(present().empty()) << cut;
        EXPECT_EQ(m->pending, static_cast<INT32>(cut));
        feed(bytes(frame_two.begin() + static_cast<std::ptrdiff_t>(cut), frame_two.end()));
        EXPECT_EQ(present(), (std::vector<INT32>{0, 1})) << cut;
        EXPECT_EQ(m->pending, 0);
    }

    // Touch ends clear every finger; a frame after one sets them again.
    for (const bytes& end : {bytes{0x55, 0x00, 0x00, 0xAA}, bytes{0xAA, 0x00, 0x00, 0xFF}}) {
        feed(frame_two);
        feed(end);
        EXPECT_TRUE(present().empty());
        feed(cat({end, frame_two}));
        EXPECT_EQ(present(), (std::vector<INT32>{0, 1}));
    }

    // An unknown first byte drops the rest of the data.
    feed(cat({{0x12}, frame_two}));
    EXPECT_TRUE(present().empty());
    EXPECT_EQ(m->pending, 0);

    // A frame longer than the buffer is dropped with a line.
    {
        print_probe probe;
        feed(cat({{0xAA, 0xFF, 0xFF}, bytes(100, 0)}));
        EXPECT_TRUE(probe.has("longer than the buffer")) << "dropped with a line";
        EXPECT_EQ(m->pending, 0);
        EXPECT_TRUE(present().empty());
    }

    // More than the assembly buffer holds: the line, the rest lost.
    {
        feed(bytes(frame_two.begin(), frame_two.begin() + 10));
        print_probe probe;
        feed(bytes(1100, 0x55));
        EXPECT_TRUE(probe.has("c_bdd_ir_touch::analyze_serial() : buffer too small, missing 86 bytes"));
    }
    delete m;
}

// ---------------------------------------------------------------- Lumio

TEST_F(TouchModules, LumioAsksAtEveryOpenUpdateAndParsesItsReports)
{
    auto* m = c_obj_ui::obj_new<c_bdd_lumio>(c_root::root);
    ASSERT_NE(m, nullptr);
    bdd_frame_error_reset();
    {
        // Asked at every update while open stays set: said once with its
        // object, then counted (the same message of the same object).
        print_probe probe;
        m->_active = 1;
        m->open = true;
        for (int i = 0; i < 3; ++i)
            m->update();
        EXPECT_EQ(probe.count("c_bdd_lumio not implemented in x64 for now because of hid.lib"), 1)
            << "once, then counted";
        EXPECT_EQ(probe.count("in object ("), 1) << "with its object";
        EXPECT_FALSE(m->opened);
        m->open = false;
        m->update();
        m->open = true;
        m->update();
        EXPECT_EQ(probe.count("c_bdd_lumio not implemented in x64 for now because of hid.lib"), 1);
        bdd_frame_error_reset();
        m->update();
        EXPECT_EQ(probe.count("c_bdd_lumio not implemented in x64 for now because of hid.lib"), 2)
            << "said again once the rule forgot it";
        EXPECT_FALSE(probe.has("THREAD start")) << "no reading without a device";
    }
    bdd_frame_error_reset();
    auto half = [](std::initializer_list<UINT8> head) {
        bytes b(12, 0);
        std::copy(head.begin(), head.end(), b.begin());
        return b;
    };
    auto report = [&](const bytes& first, const bytes& second) {
        m->take_half(first.data(), 12);
        m->take_half(second.data(), 12);
    };
    report(half({0x00, 0x7F, 0x9D, 0x07, 0x15, 0x00, 0x00, 0x04}), half({}));
    EXPECT_TRUE(m->touch_present[0]);
    EXPECT_FLOAT_EQ(m->touches[0].x, 256.0f * (1.0f / 2047.0f));
    EXPECT_FLOAT_EQ(m->touches[0].y, 1.0f - 1024.0f * (1.0f / 2047.0f));
    report(half({0x00, 0x7F, 0x9D, 0x07, 0x16, 0x20, 0x00, 0x04}), half({}));
    EXPECT_FALSE(m->touch_present[0]) << "state 2";
    EXPECT_FLOAT_EQ(m->touches[0].x, 288.0f * (1.0f / 2047.0f)) << "coordinates still taken";
    // Kind 13, byte 14 = 0x90: slot 2 touching, touch B's coordinates.
    report(half({0x00, 0x7F, 0x9D, 0x0D, 0x15, 0x00, 0x00, 0x04}), half({0x00, 0x00, 0x90, 0x10, 0x21, 0x30}));
    EXPECT_TRUE(m->touch_present[1]);
    EXPECT_FLOAT_EQ(m->touches[1].x, static_cast<FLOAT32>(0x110) * (1.0f / 2047.0f));
    EXPECT_FLOAT_EQ(m->touches[1].y, 1.0f - static_cast<FLOAT32>(0x230) * (1.0f / 2047.0f));
    // Slot bits 0 or 3, a wrong first half, another kind: nothing changes.
    const bool before[2] = {m->touch_present[0], m->touch_present[1]};
    report(half({0x00, 0x7F, 0x9D, 0x07, 0x01}), half({}));
    report(half({0x00, 0x7F, 0x9D, 0x07, 0x0D}), half({}));
    report(half({0x00, 0x7F, 0x9D, 0x09, 0x15}), half({}));
    {
        print_probe probe;
        const bytes wrong = half({0x00, 0x11});
        m->take_half(wrong.data(), 12);
        EXPECT_TRUE(probe.has("Lumio HID wrong 1st lecture"));
        EXPECT_TRUE(m->first_half) << "a first half is waited for again";
    }
    EXPECT_EQ(m->touch_present[0], before[0]);
    EXPECT_EQ(m->touch_present[1], before[1]);

    // Both slots go over as blobs, slot 0 first, each with identifier 0.
    report(half({0x00, 0x7F, 0x9D, 0x07, 0x15, 0x00, 0x00, 0x04}), half({}));
    c_bdd_blob* r = receiver_named(c_root::root, "lum");
    m->transfer_blobs_to(r, "c_bdd_blob");
    ASSERT_EQ(r->get_blob_nb(), 2);
    EXPECT_EQ(r->get_blob(0)->id, 0);
    EXPECT_EQ(r->get_blob(1)->id, 0);
    EXPECT_FLOAT_EQ(r->get_blob(0)->x, m->touches[0].x * m->transfer.size_factor * m->transfer.size[0] +
                                           m->transfer.center[0]);
    EXPECT_FLOAT_EQ(r->get_blob(1)->x, m->touches[1].x * m->transfer.size_factor * m->transfer.size[0] +
                                           m->transfer.center[0]);

    // Closing with the restore flag: without a device that answers, the
    // mouse mode is given up with a line, never retried without end.
    m->restore = true;
    {
        print_probe probe;
        m->close_device();
        EXPECT_TRUE(probe.has("did not confirm mouse mode after 10 tries"));
    }
    EXPECT_FALSE(m->opened);
    delete r;
    delete m;
}

namespace {

// A frame's feature reports: what was sent, and the answer after `confirm_at`
// requests (0: never).
struct mouse_mode_device {
    std::vector<bytes> sent;
    INT32 asked = 0, confirm_at = 0;
} frame_device;

}  // namespace

TEST_F(TouchModules, LumioPutsTheFrameBackIntoMouseModeOrGivesUp)
{
    const hid_api::ops saved = hid_api::api;
    hid_api::api.send_feature_report = [](hid_api::device*, const UINT8* data, size_t size) {
        frame_device.sent.emplace_back(data, data + size);
        return static_cast<INT32>(size);
    };
    hid_api::api.get_feature_report = [](hid_api::device*, UINT8* data, size_t size) {
        if (++frame_device.asked == frame_device.confirm_at && size >= 5) {
            const UINT8 answer[5] = {0x00, 0x7F, 0x9B, 0x01, 0x00};
            std::memcpy(data, answer, sizeof answer);
        }
        return static_cast<INT32>(size);
    };
    for (INT32 confirm_at : {3, 0}) {
        frame_device = mouse_mode_device{};
        frame_device.confirm_at = confirm_at;
        auto* m = c_obj_ui::obj_new<c_bdd_lumio>(c_root::root);
        int handle = 0;
        m->device = reinterpret_cast<hid_api::device*>(&handle);
        m->restore = true;
        print_probe probe;
        m->close_device();
        const INT32 tries = confirm_at ? confirm_at : c_bdd_lumio::MOUSE_MODE_TRIES;
        EXPECT_EQ(frame_device.asked, tries);
        ASSERT_EQ(frame_device.sent.size(), static_cast<size_t>(2 * tries));
        EXPECT_EQ(frame_device.sent[0], (bytes{0x00, 0x7F, 0x9B, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(frame_device.sent[1], (bytes{0x00, 0x7F, 0x9B, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(probe.has("HID device in Single Touch Mode"), confirm_at != 0);
        EXPECT_EQ(probe.has("did not confirm mouse mode after 10 tries"), confirm_at == 0);
        EXPECT_FALSE(m->opened);
        m->device = nullptr;
        delete m;
    }
    hid_api::api = saved;
}
