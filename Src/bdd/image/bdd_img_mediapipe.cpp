// The MediaPipe module (bdd_img_mediapipe.h): factory, its 37 rows and
// their binding, the frame handed to the tracking and the gesture texts.
// View thread only.
#include "bdd/image/bdd_img_mediapipe.h"

#include <cstring>
#include <iterator>

#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_ui_pref_link.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/param.h"

// Passes the pixels of the source image to a frame detection reached through two function
// pointers, and turns the four codes it returns into arm and hand texts. Each update runs
// do_process, which first asks whether the service is ready, then finds and checks the image, and
// only then calls the detection. The counters and texts it changes are members that param_bind
// ties to the module's rows, so the results show up as parameters.
bdd_img_mediapipe_services bdd_img_mediapipe_service;

namespace {

using namespace bdd_img_rows;

const char* const dst_bind_names[] = {"CURRENT", nullptr};
// Index of the first entry of MEDIAPIPE_ROWS, right after the 27 base rows (0 to 26). It has to
// move with them if the base gains or loses a row.
constexpr INT32 ROW_UI_PREF = 27;

// Rows 27 to 36: R(storage, type, name, default, initial, minimum, maximum,
// options).
#define MEDIAPIPE_ROWS(R)                                                                              \
    R(nullptr, param_type::None | PARAM_TYPE_NOT_SAVED, "Bdd_ui_pref->", 0, 0, 0, 0, nullptr)          \
    R(&draw_in_texture, param_type::Bool, "draw_in_texture", 1, 0, 0, 1, nullptr)                      \
    R(&dst_bind, param_type::Symbolic_negative, "dst_bind", 0, -1, -1, I32_MAX, dst_bind_names)        \
    R(&dst_clear, param_type::Bool, "dst_clear", 0, 1, 0, 1, nullptr)                                  \
    R(&frame_detection, param_type::Int32, "frame_detection", 1, 0, 0, 1, nullptr)                     \
    R(&frame_detection_no, param_type::Int32, "frame_detection_no", 1, 0, 0, 1, nullptr)               \
    R(&arm_left, LOCKED_STR, "arm_left", 0, 0, 0, 0, nullptr)                                          \
    R(&arm_right, LOCKED_STR, "arm_right", 0, 0, 0, 0, nullptr)                                        \
    R(&hand_left, LOCKED_STR, "hand_left", 0, 0, 0, 0, nullptr)                                        \
    R(&hand_right, LOCKED_STR, "hand_right", 0, 0, 0, 0, nullptr)

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_img_mediapipe, c_bdd_img, "bdd_img_mediapipe", "Mediapipe Tracking",
                      "bdd_img_mediapipe", "sub_menu=\"Image\";")

const c_param_def* c_bdd_img_mediapipe::param_table()
{
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 22)
                                           MEDIAPIPE_ROWS(BDD_IMG_ROW_DEF)};
    // 27 base rows and the 10 of MEDIAPIPE_ROWS make 37; a row added without raising PARAM_NB
    // stops the build.
    static_assert(std::size(rows) == PARAM_NB, "37 rows");
    return rows;
}

c_bdd_img_mediapipe::c_bdd_img_mediapipe(c_factory_base* factory) : c_bdd_img(factory)
{
    arm_left.set("");
    arm_right.set("");
    hand_left.set("");
    hand_right.set("");
    param_init_with(param_table(), PARAM_NB);
    enable_mono_param();
}

c_bdd_img_mediapipe::~c_bdd_img_mediapipe() = default;

void c_bdd_img_mediapipe::param_bind()
{
    // The loop below writes up to row 36 unchecked, so a shorter or absent table must be left
    // before it.
    c_param* header = get_param_header();
    if (header == nullptr || _params.nb < PARAM_NB)
        return;
    INT32 index = attach_params(false, false);  // rows 0 to 26
    void* const storage[] = {
#define MEDIAPIPE_STORAGE(storage, ...) static_cast<void*>(storage),
        MEDIAPIPE_ROWS(MEDIAPIPE_STORAGE)
#undef MEDIAPIPE_STORAGE
    };
    // index stands on the last base row, so the increment comes first: the ten pointers land on
    // rows 27 to 36. The first is null, and its row is given to bdd_ui_pref_link afterwards.
    for (void* s : storage)
        header[++index].value = s;
    // The UI colours' link row shows the process-wide UI preference object.
    bdd_ui_pref_link(_params.get_param(ROW_UI_PREF));
}

C_PCHAR c_bdd_img_mediapipe::arm_name(INT32 code)
{
    switch (code) {
    case 1: return "UP";
    case 2: return "DWN";
    default: return "";
    }
}

C_PCHAR c_bdd_img_mediapipe::hand_name(INT32 code)
{
    static const C_PCHAR names[] = {"One", "Two", "Three", "Four", "Five", "Six", "ThumbUp", "Ok", "Fist"};
    // Codes count from 1: 1 gives "One", 9 gives "Fist", while 0 and 10 give an empty text.
    return code >= 1 && code <= 9 ? names[code - 1] : "";
}

void c_bdd_img_mediapipe::do_process()
{
    // The pointers are tested before ready is called, since they stay null until the device sets
    // them. With draw_in_texture off nothing is detected and the counters stand still.
    if (!draw_in_texture || bdd_img_mediapipe_service.ready == nullptr ||
        bdd_img_mediapipe_service.detect_frame == nullptr || !bdd_img_mediapipe_service.ready())
        return;
    constexpr C_PCHAR FN = "c_bdd_img_mediapipe::do_process";
    c_img_2d* image = nullptr;
    if (bdd_img_bank != nullptr)
        image = bdd_img_bank->img_at_loaded(bdd_img_bank->get_index_valid(image_src));
    if (image == nullptr) {
        bdd_img_error(this, "c_bdd_img_mediapipe::do_process/source", "%s() : no image source at bind %d", FN, image_src);
        return;
    }
    bool valid = false;
    const pixel_format_entry& format = pixel_format_get(image->format);
    // Widened before multiplying, so a big image can't wrap the 32-bit range: a stride of 2560 and
    // 720 rows need 1843200 bytes.
    const UINT64 wanted = static_cast<UINT64>(image->stride) * static_cast<UINT64>(image->height);
    // The tests form one chain, so the first that fails prints its own line and the later ones are
    // skipped.
    if (image->data_size != 0 && image->data_size < wanted) {
        image->is_valid(FN);
        print_error("%s() data invalid", FN);
    } else if (image->data == nullptr) {
        print_error("%s() data invalid", FN);
    } else if (!format.has_channel_map() || format.channel_type != PIXEL_TYPE::UINT_8) {
        image->report_format(FN);
    } else if (image->channel_type != PIXEL_TYPE::UINT_8 || image->data == nullptr) {
        // The image's own channel type, which its format names too.
        print_error("%s() no data uint8.", FN);
    } else {
        valid = true;
    }
    // Whichever test failed, one common error naming the bind number follows its own line.
    if (!valid) {
        bdd_img_error(this, "c_bdd_img_mediapipe::do_process/data", "%s() : image source has no valid data at bind %d", FN,
                      image_src);
        return;
    }
    // Starts at zero, so a code the detection leaves unwritten shows as an empty text.
    INT32 result[4] = {0, 0, 0, 0};  // the 16-byte block: left arm, right arm, left hand, right hand
    if (bdd_img_mediapipe_service.detect_frame(image->width, image->height, image->data, result) != 0) {
        frame_detection++;
        print_good_news("Yesss");
        arm_left.set(arm_name(result[0]));
        arm_right.set(arm_name(result[1]));
        hand_left.set(hand_name(result[2]));
        hand_right.set(hand_name(result[3]));
    } else {
        // A refused frame only counts: the texts keep the gestures of the last accepted one.
        frame_detection_no++;
    }
}
