// The TUIO input module (bdd_tuio.h): its factory and parameter table, the
// cursors received, their drawing and their image. View thread only.
#include "bdd/multitouch/bdd_tuio.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/img_bank.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/texture.h"
#include "image/bind_img.h"
#include "image/img_2d.h"

// Turns "/tuio/2Dcur" messages into a list of cursors keyed by session id, draws a layer instance
// at each one and paints them into a bank image. update() picks the image and pulls the messages;
// a decoded message passes through osc_dispatch() to osc_receive_tuio_2Dcur(), which edits the
// shared list at once. draw_multiple() and update_image() read that list later. Cursors leave it
// through an "alive" message, the silent-frame limit or the clearing at each frame. update_image()
// must have run before plot_cursor() can write, since it records the size that scales positions to
// pixels.
BDD_CATALOGUE_FACTORY(c_bdd_tuio, c_bdd_multiple, "bdd_tuio", "TUIO", "bdd_tuio", "sub_menu=\"Multitouch\";")

namespace {

using namespace bdd_rows;

const char* const bind_dst_labels[] = {"CURRENT", "Owner", "Point", "Line", "Plane", "X", "Y", "Z", nullptr};
// The row of image_channel_type runs from 0 to 3, so just the first four labels are in reach;
// update_image() clamps to the same range.
const char* const channel_type_labels[] = {"int8", "int16", "fp16", "fp32", "Depth16", "Depth24", "Depth32",
                                           "Depth24_Stencil8", "Depth32_Stencil8", "None", "Invalid", "Unknown",
                                           nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TUIO_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_update, Bool, "image_update", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Image...", 7, 0, 0, 0, nullptr, KEPT) \
    ROW(&image_clear, Bool, "image_clear", 0, 1, 0, 1, nullptr, 0) \
    ROW(&image_bind_dst, Symbolic_negative, "image_bind_dst", 0, -1, -1, I_MAX, bind_dst_labels, 0) \
    ROW(&image_bind_out, Int32, "image_bind_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&image_size_x, Int32, "image_size_x", 256, 512, 4, 1048576, nullptr, 0) \
    ROW(&image_size_y, Int32, "image_size_y", 256, 512, 4, 1048576, nullptr, 0) \
    ROW(&image_channel_nb, Int32, "image_channel_nb", 3, 2, 1, 4, nullptr, 0) \
    ROW(&image_channel_type, Symbolic, "image_channel_type", 1, 0, 0, 3, channel_type_labels, 0) \
    ROW(&center_x, Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_y, Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_z, Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&point_nb, Int32, "point_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "In...", 12, 0, 0, 0, nullptr, KEPT) \
    ROW(&tuio_in, Bool, "tuio_in", 0, 1, 0, 1, nullptr, 0) \
    ROW(&tuio_in_verbose, Int32, "tuio_in_verbose", 1, 0, 0, 2, nullptr, 0) \
    ROW(&tuio_in_skip_alive, Bool, "tuio_in_skip_alive", 1, 0, 0, 1, nullptr, 0) \
    ROW(&tuio_in_clear_each_frame, Bool, "tuio_in_clear_each_frame", 1, 0, 0, 1, nullptr, 0) \
    ROW(&tuio_in_silent_frame_max_nb, Int32, "tuio_in_silent_frame_max_nb", 60, 32, 0, I_MAX, nullptr, 0) \
    ROW(&tuio_in_flip_x, Bool, "tuio_in_flip_x", 1, 0, 0, 1, nullptr, 0) \
    ROW(&tuio_in_flip_y, Bool, "tuio_in_flip_y", 1, 0, 0, 1, nullptr, 0) \
    ROW(&tuio_in_scale_x, Fp32, "tuio_in_scale_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tuio_in_scale_y, Fp32, "tuio_in_scale_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tuio_in_offset_x, Fp32, "tuio_in_offset_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tuio_in_offset_y, Fp32, "tuio_in_offset_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tuio_in_blk_received_nb, Int32, "tuio_in_blk_received_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED)

// TUIO_ROWS is expanded here into definitions and in param_attach() into storage pointers, so both
// keep the same order. A group title's default is its row count and must follow any change:
// "In..." has 12, from tuio_in to tuio_in_blk_received_nb.
const c_param_def params[] = {TUIO_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_tuio::PARAM_NB, "one row per parameter");

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

c_bdd_tuio::c_bdd_tuio(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(params, PARAM_NB);
    // Both value columns of this row hold 0, which could be taken for a bank slot; -1 stands until
    // the first update() resolves the real one.
    image_bind_out = -1;
}

c_bdd_tuio::~c_bdd_tuio()
{
    cursors.clear();
    cursors.shrink_to_fit();
}

void c_bdd_tuio::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // Group titles have no storage and give null entries, which keep the later pointers on their
    // own rows.
    void* const values[] = {TUIO_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// ---------------------------------------------------------------- update

void c_bdd_tuio::update()
{
    // Resolved again at each update, so a new image_bind_dst takes effect on the next one. Without
    // a bank the index is 0 and the image null, which the painting code tests for.
    image_bind_out = bdd_img_bank ? bdd_img_bank->build_index_from_param(image_bind_dst) : 0;
    image = bdd_img_bank ? bdd_img_bank->get_img(image_bind_out) : nullptr;
    // Done before the tuio_in test: with this flag on, switching the input off also empties the
    // list; with it off, the last cursors stay.
    if (tuio_in_clear_each_frame)
        cursors.clear();
    if (!tuio_in)
        return;
    osc_pull("/tuio/2Dcur");
    silent_frame_nb++;
    // Any 2Dcur message sets the counter to 0 and the increment above makes it 1, so with a limit
    // of 32 the list is emptied on the 33rd update after the last message. A limit of 0 empties it
    // at each update. The max() keeps a negative limit from becoming a huge unsigned one.
    if (silent_frame_nb > (UINT32)std::max(tuio_in_silent_frame_max_nb, 0)) {
        cursors.clear();
        silent_frame_nb = 0;
    }
    point_nb = (INT32)cursors.size();
}

// ---------------------------------------------------------------- receiving

void c_bdd_tuio::osc_process_message(const osc_message_view* message)
{
    touch_osc_message decoded;
    if (!message || !touch_net_service.decode || !touch_net_service.decode(message, &decoded))
        return;
    osc_dispatch(decoded);
}

void c_bdd_tuio::osc_dispatch(const touch_osc_message& message)
{
    // An address shorter than six characters compares as different, so the substr(6) below is
    // reached with the whole prefix present.
    if (message.address.compare(0, 6, "/tuio/") != 0) {
        touch_peer_error("%s() OSC address not implemented : %.64s", "c_bdd_tuio::osc_process_message",
                    message.address.c_str());
        return;
    }
    // Counts each message under "/tuio/", including those whose profile is refused just below.
    tuio_in_blk_received_nb++;
    const std::string rest = message.address.substr(6);
    if (rest == "2Dcur")
        osc_receive_tuio_2Dcur(message);
    else
        touch_peer_error("%s() TUIO address not implemented : %.64s", "c_bdd_tuio::osc_process_message", rest.c_str());
}

void c_bdd_tuio::osc_receive_tuio_2Dcur(const touch_osc_message& message)
{
    if (!tuio_in)
        return;
    // Any command counts as activity, "alive" and "fseq" included, so a finger held still does not
    // time out while its client keeps sending.
    silent_frame_nb = 0;
    touch_osc_reader in(message);
    const std::string cmd = in.read_string();
    if (cmd == "set") {
        // The longer form carries a z position and a z speed. Both have to be read, though unused,
        // or the values after them would shift: x, y, z, then three speeds, then the acceleration.
        const bool with_z = message.tags() == "sifffffff";
        st_tuio_cursor c;
        c.id = in.read_int32();
        const FLOAT32 x = in.read_float();
        const FLOAT32 y = in.read_float();
        if (with_z)
            in.read_float();
        c.xspeed = in.read_float();
        c.yspeed = in.read_float();
        if (with_z)
            in.read_float();
        c.accel = in.read_float();
        in.end_check();
        // Any session id is a cursor: downstream it is only compared, shown,
        // and folded into the multiple node's range.
        if (tuio_in_verbose >= 2)
            print_tuio("2Dcur set id %d, x,y : %f,%f, xspeed,yspeed : %f,%f, accel %f", c.id, (double)x,
                       (double)y, (double)c.xspeed, (double)c.yspeed, (double)c.accel);
        const FLOAT32 x1 = tuio_in_flip_x ? 1.0f - x : x;
        // TUIO measures y downwards from the top, so the unflipped case is the one that inverts:
        // 0.25 becomes 0.75. tuio_in_flip_y keeps the received value.
        const FLOAT32 y1 = tuio_in_flip_y ? y : 1.0f - y;
        // Scaling is about the middle of the surface: x1 = 0.75 with scale 2 and offset 0 gives
        // 0.25 * 2 + 0.5 = 1. The result may leave 0..1.
        c.x = (x1 - 0.5f) * tuio_in_scale_x + 0.5f + tuio_in_offset_x;
        c.y = (y1 - 0.5f) * tuio_in_scale_y + 0.5f + tuio_in_offset_y;
        // A position or speed that is not a number is no cursor.
        if (!in.values_finite({c.x, c.y}))
            return;
        // Channel 1 takes each position as it arrives, even several for one cursor between two
        // draws; channel 0 is painted from the list and shows the last one.
        if (image_channel_nb > 1 && image && image->data && image->is_valid("c_img_base::is_valid"))
            plot_cursor(c.x, c.y, 1);
        // A known id is overwritten in place, which keeps arrival order and one entry per id; it
        // still works when the list is full, as the limit applies to new ids.
        auto same = std::find_if(cursors.begin(), cursors.end(),
                                 [&](const st_tuio_cursor& o) { return o.id == c.id; });
        if (same != cursors.end()) {
            *same = c;
        } else if ((INT32)cursors.size() < TOUCH_RECEIVED_MAX) {
            cursors.push_back(c);
        } else {
            static c_print_repeat rule;
            if (rule.admit("c_bdd_tuio::osc_receive_tuio_2Dcur", &tell_repeats))
                print_error("%s() more than %d cursors, the others are dropped", "c_bdd_tuio::osc_receive_tuio_2Dcur",
                            TOUCH_RECEIVED_MAX);
        }
    } else if (cmd == "alive") {
        if (tuio_in_verbose >= 2)
            print_tuio("2Dcur alive");
        // With "alive" skipped, a lifted finger stays listed until the silent-frame limit or the
        // clearing at each frame removes it.
        if (tuio_in_skip_alive)
            return;
        std::set<INT32> alive;
        while (!in.at_end()) {
            const INT32 id = in.read_int32();
            if (tuio_in_verbose >= 2)
                print_tuio("%d is alive", id);
            alive.insert(id);
        }
        // An empty "alive" means no finger is left. Otherwise unlisted ids go: cursors 3, 5, 8
        // with 5 and 8 alive leave 5, 8. An alive id without a "set" adds no cursor.
        if (alive.empty())
            cursors.clear();
        else
            cursors.erase(std::remove_if(cursors.begin(), cursors.end(),
                                         [&](const st_tuio_cursor& c) { return alive.count(c.id) == 0; }),
                          cursors.end());
    } else if (cmd == "fseq") {
        // Nothing waits for this end-of-frame mark, as "set" and "alive" have already been
        // applied; it serves the log. TUIO sends -1 for redundant updates, which are not logged.
        const INT32 frame = in.read_int32();
        in.end_check();
        if (frame != -1 && tuio_in_verbose >= 1)
            print_tuio("2Dcur fseq %d with %d blobs", frame, (INT32)cursors.size());
    } else if (cmd == "source") {
        const std::string source = in.read_string();
        in.end_check();
        if (tuio_in_verbose >= 2)
            print_tuio("2Dcur source %s", source.c_str());
    } else {
        touch_peer_error("TUIO %s() unknown cmd : %s", "c_bdd_tuio::osc_receive_tuio_2Dcur", cmd.c_str());
    }
}

// ---------------------------------------------------------------- drawing

void c_bdd_tuio::draw_multiple()
{
    const bdd_multiple_services& s = bdd_multiple_service;
    void* node = s.node ? s.node() : nullptr;
    if (node == nullptr || s.draw_instance == nullptr)
        return;
    if (s.set_grid)
        s.set_grid(node, bdd_multiple_grid_row((INT32)cursors.size()));
    INT32 axis = 0;
    FLOAT32 size[3] = {1, 1, 1};
    if (bdd_layer_service.model)
        bdd_layer_service.model(&axis, size);
    for (const st_tuio_cursor& c : cursors) {
        if (s.select_instance)
            s.select_instance(node, c.id);
        // 0.5 falls on the layer's centre: x = 0.75 with a model width of 2 lands at center_x +
        // 0.5.
        const FLOAT32 p[4] = {(c.x - 0.5f) * size[0] + center_x, (c.y - 0.5f) * size[1] + center_y, center_z, 0};
        s.draw_instance(node, p);
        if (s.next)
            s.next(node, false);
    }
}

void c_bdd_tuio::draw_single()
{
    if (image_update)
        update_image();
}

void c_bdd_tuio::update_image()
{
    if (!image)
        return;
    const qvk::PIXEL_FORMAT format = qvk::c_pixel_format::make_format_from_channel_type(
        std::clamp(image_channel_nb, 1, 4), static_cast<PIXEL_TYPE>(std::clamp(image_channel_type, 0, 3)), 0);
    // Storage is remade only when the size or format differs, then zeroed, and the texture slot is
    // given matching storage.
    if (image->width != image_size_x || image->height != image_size_y || image->format != format) {
        image->set_format_and_alloc(image_size_x, image_size_y, format, "TUIO Image");
        // plot_cursor() scales by these copies; they start at 0, which makes it refuse every
        // position until an image has been made here.
        image_width = image->width;
        image_height = image->height;
        const FLOAT32 zero[4] = {0, 0, 0, 0};
        c_img_2d::fill_rgba(image, zero);
        image_cleared = false;
        texture_storage(format);
    }
    if (!image->data || !image->is_valid("c_img_base::is_valid"))
        return;
    // Without cursors the image is wiped (if image_clear is on) and stamped once; image_cleared
    // then stops further stamps until a cursor is painted or the image is remade.
    if (cursors.empty()) {
        if (!image_cleared) {
            if (image_clear)
                image->fill_compo(0, 0);
            image_cleared = true;
            image->stamp();
        }
        return;
    }
    // With image_clear off the earlier pixels stay and moving cursors leave trails.
    if (image_clear)
        image->fill_compo(0, 0);
    for (const st_tuio_cursor& c : cursors)
        plot_cursor(c.x, c.y, 0);
    image_cleared = false;
    image->stamp();
}

void c_bdd_tuio::texture_storage(INT32 format)
{
    // The texture tables exist once GL is up.
    if (c_tex2d_base::table == nullptr)
        return;
    const INT32 channels = std::clamp(image_channel_nb, 1, 4);
    // The slot is bound first because image_level() gives storage to the bound texture.
    c_tex2d::bind_slot(image_bind_out);
    c_tex2d::image_level(std::clamp(image_channel_type, 0, 3), channels, image_size_x, image_size_y,
                         GOL::get_gl_format_from_channel_nb(channels, false), pixel_format_get(format).gl_type,
                         nullptr, false, false);
}

void c_bdd_tuio::plot_cursor(FLOAT32 x, FLOAT32 y, INT32 channel)
{
    if (!image || channel < 0 || channel > 3)
        return;
    const FLOAT64 fx = (FLOAT64)image_width * x, fy = (FLOAT64)image_height * y;
    // Written as a negated range so that NaN fails it too, and placed before the casts, which are
    // undefined for values outside INT32. At width 512, x = 0.25 gives column 128 and x = 1 is
    // refused; values between -1 and 0 truncate to column 0.
    if (!(fx > -1.0 && fx < image_width && fy > -1.0 && fy < image_height))
        return;
    const INT32 column = (INT32)fx, row = (INT32)fy;
    // The bank's image may have been resized since update_image() recorded its size, so the real
    // bounds are tested as well.
    if (column >= image->width || row >= image->height)
        return;
    FLOAT32 c[4];
    // The pixel is read first so that setting one channel keeps the other three.
    image->get_color4r_from_xy_low(c, column, row);
    c[channel] = 1.0f;
    image->set_xy_color4r_low(column, row, c);
}
