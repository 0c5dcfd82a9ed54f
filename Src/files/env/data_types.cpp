// The data types a user loads or saves by hand: dialog titles, file filters
// and what loading and saving do. The rows are constant; the load and save
// functions are plugged in at start, then only read.
#include "files/env/data_types.h"

#include "base/print.h"

namespace {

// One pair of a filter: description, zero, pattern list, zero. The string
// literal's own terminating zero ends the whole filter.
#define PAIR(description, patterns) description "\0" patterns "\0"
// One description with its patterns, then "All" *.*.
#define ONE(description, patterns) PAIR(description, patterns) PAIR("All", "*.*")

// Adjacent literals join into one string, so the pair order is the order inside the filter. The
// combined pair comes first, which also makes "Reconnus" the text data_type_name gives for the
// types using this filter (0 and 3 to 6). A new image extension needs adding both to that first
// list and as a pair of its own.
#define IMAGE_FILTER                                                                                            \
    PAIR("Reconnus", "*.bmp;*.gif;*.jpg;*.sgi;*.rgb;*.tga;*.tif;*.tiff;*.png;*.yuv;*.422;*.exr;*.hdr;*.dds") \
    PAIR("Bmp", "*.bmp")                                                                                        \
    PAIR("Gif", "*.gif")                                                                                        \
    PAIR("Jpeg", "*.jpg")                                                                                       \
    PAIR("RGB Sgi", "*.sgi;*.rgb")                                                                              \
    PAIR("Tga", "*.tga")                                                                                        \
    PAIR("Tiff", "*.tif;*.tiff")                                                                                \
    PAIR("Png", "*.png")                                                                                        \
    PAIR("EXR", "*.exr")                                                                                        \
    PAIR("HDR", "*.hdr")                                                                                        \
    PAIR("Yuv/422", "*.yuv;*.422")                                                                              \
    PAIR("DDS", "*.dds")                                                                                        \
    PAIR("All", "*.*")

// Shared by type 1, which loads, and type 101, which saves. As in the image filter, the first pair
// gathers several extensions and its description becomes the name of both types.
#define VOLUME_FILTER                                                                                \
    PAIR("Reconnus", "*.vtk;*.pvm;*.raw")                                                            \
    PAIR("Vtk", "*.vtk") PAIR("Pvm", "*.pvm") PAIR("DirectX", "*.dds") PAIR("Raw", "*.raw") \
        PAIR("All", "*.*")

// Used for types 2 and 28, which are saved and not loaded. There is no "All" pair here, so each
// choice stands for one image format. The first description, "Targa", is what data_type_name
// returns for both types.
#define SNAPSHOT_FILTER \
    PAIR("Targa", "*.tga") PAIR("Png", "*.png") PAIR("JPEG", "*.jpg") PAIR("TIFF", "*.tif") PAIR("EXR", "*.exr")

// One-letter forms keep each row of the table short. In a row the first letter is for loading and
// the second for saving. refused is also the enum's zero value, so a row left without initialisers
// would refuse both.
constexpr data_action R = data_action::refused;
// For loading, as in rows 16 and 35: data_load_by_type returns QVK_OK without calling anything, so
// the user sees no error box.
constexpr data_action N = data_action::nothing;
// data_load_by_type hands the file to the target object along with the type. Without a live target
// it still returns QVK_OK, and no plugged function is looked up.
constexpr data_action G = data_action::given_object;
// A live target reads the file and the plugged function is not called. With no target,
// data_load_by_type falls through to that function, and shows its error box if none is plugged.
constexpr data_action T = data_action::target_first;
// The one kind for which data_save_by_type looks up a save function; the save column therefore
// holds just this or R.
constexpr data_action A = data_action::action;

// The strings are literals, so the pointers handed out by the accessors stay valid for the whole
// run and must not be freed.
struct data_type_row {
    // Completes the dialog titles: type 11 gives "Open Camera" or "Save Camera". The dialog
    // functions also take a null title as the sign of a bad type, so each row needs one.
    C_PCHAR title;
    // Holds zero bytes inside the text, so strlen or a copy into an ordinary string would stop
    // after the first description. Pass the pointer on as it is.
    C_PCHAR filter;
    data_action load;
    data_action save;
};

// The type number is the index, and the numbers in the margin are comments the compiler does not
// check. Inserting or removing a row in the middle shifts the later types, including those named
// by constants in data_dialogs.h (2, 86, 94 and 99). A missing row at the end would still compile,
// leaving a null title. Row 99 refuses both operations, yet its title and filter serve the
// parameter request, whose chosen name goes to a parameter and not through a save function.
const data_type_row rows[DATA_TYPE_NB] = {
    /*   0 */ {"Texture", IMAGE_FILTER, A, R},
    /*   1 */ {"Texture 3D", VOLUME_FILTER, A, R},
    /*   2 */ {"Snapshot", SNAPSHOT_FILTER, R, A},
    /*   3 */ {"Height Map", IMAGE_FILTER, A, R},
    /*   4 */ {"Particle Emission Mask", IMAGE_FILTER, R, R},
    /*   5 */ {"Particle Emission Map", IMAGE_FILTER, R, R},
    /*   6 */ {"Particle Color Map", IMAGE_FILTER, R, R},
    /*   7 */ {"Tube Data", ONE("Tube", "*.tub"), R, R},
    /*   8 */ {"Deformer", ONE("Deformer", "*.def"), R, A},
    /*   9 */ {"Deformer List", ONE("Deformer List", "*.dfl"), A, A},
    /*  10 */ {"Bind List", ONE("Bind List", "*.bind"), A, A},
    /*  11 */ {"Camera", ONE("Camera", "*.cam"), A, A},
    /*  12 */ {"Quorvel Global Pref", ONE("Quorvel Global Pref", "*.app"), A, A},
    /*  13 */ {"Rendering", ONE("Renderingt", "*.ren"), A, A},
    /*  14 */ {"Light Group", ONE("Light Group", "*.lightg"), A, A},
    /*  15 */ {"Environment", ONE("Environment", "*.app"), A, A},
    /*  16 */ {"Demo", ONE("Demo", "*.demo"), N, R},
    /*  17 */ {"bsp", ONE("Quake Data", "*.bsp"), A, R},
    /*  18 */ {"fog", ONE("Fog", "*.fog"), A, A},
    /*  19 */ {"color transfer", ONE("Colt", "*.colt"), A, A},
    /*  20 */ {"Particle", ONE("Particle", "*.part"), R, R},
    /*  21 */ {"Nichimen Geo", ONE("Nichimen Geo", "*.geo"), R, R},
    /*  22 */ {"Tracker data", ONE("Tracker data", "*.dat"), R, R},
    /*  23 */ {"Source Code", ONE("C++", "*.cpp"), R, R},
    /*  24 */ {"Face param", ONE("Face", "*.face"), R, R},
    /*  25 */ {"Anim param", ONE("Anim", "*.anim"), A, A},
    /*  26 */ {"Image Proc param", ONE("Proc", "*.proc"), R, R},
    /*  27 */ {"Feedback", ONE("Feedback", "*.feed"), R, R},
    /*  28 */ {"Lenticular Image", SNAPSHOT_FILTER, R, A},
    /*  29 */ {"3D Model",
               PAIR("Alias Wavefront Obj", "*.obj") PAIR("Model", "*.obj;*.geo;") PAIR("Nichimen Geo", "*.geo")
                   PAIR("SVG", "*.svg") PAIR("All", "*.*"),
               T, A},
    /*  30 */ {"Triangle Object", ONE("Triangle Object", "*.tri"), T, R},
    /*  31 */ {"Text 2D", ONE("Text 2d", "*.tex2d"), R, R},
    /*  32 */ {"TRAXS", ONE("TRAXS", "*.trax"), A, A},
    /*  33 */ {"Trax", ONE("Trax", "*.trax"), R, R},
    /*  34 */ {"Array", ONE("Array", "*.array"), R, R},
    /*  35 */ {"Layer", ONE("Layer", "*.layer"), N, A},
    /*  36 */ {"Midi", ONE("MidiPref", "*.midipref"), R, R},
    /*  37 */ {"Cone", ONE("Cone", "*.cone"), R, R},
    /*  38 */ {"Fn 3D", ONE("Fn 3D", "*.fn3d"), R, R},
    /*  39 */ {"Net", ONE("Net", "*.net"), R, R},
    /*  40 */ {"Grid", ONE("Grid", "*.grid"), R, R},
    /*  41 */ {"Motion Capture Object", ONE("Motion Capture Object", "*.mocap"), A, R},
    /*  42 */ {"Motion Capture Data",
               PAIR("All", "*.*") PAIR("TRC", "*.trc") PAIR("Softimage HRC", "*.hrc") PAIR("Gypsy BVH", "*.bvh"),
               T, R},
    /*  43 */ {"Sound Wave", ONE("Wave file", "*.wav"), A, R},
    /*  44 */ {"Material", ONE("Material", "*.mat"), R, R},
    /*  45 */ {"Circle", ONE("Circle", "*.circle"), R, R},
    /*  46 */ {"Tube Path", ONE("Tube path", "*.tube_path"), R, R},
    /*  47 */ {"Joystick", ONE("Joystick", "*.joy"), R, R},
    /*  48 */ {"Lights Switch", ONE("Lights Switch", "*.lights_switch"), A, A},
    /*  49 */ {"ISense", ONE("ISense", "*.isense"), R, R},
    /*  50 */ {"Model", ONE("Model", "*.model"), A, A},
    /*  51 */ {"Bdd Movie", ONE("Bdd Movie", "*.movie"), R, R},
    /*  52 */ {"Movie", ONE("Movie", "*.avi;*.mpg;*.mpeg;*.mov;*.qt"), R, R},
    /*  53 */ {"Tube path", ONE("Projection cone", "*.bdd_proj_cone"), R, R},
    /*  54 */ {"Picking", ONE("Picking", "*.picking"), R, R},
    /*  55 */ {"Sphere", ONE("Sphere", "*.sphere"), R, R},
    /*  56 */ {"Torus", ONE("Torus", "*.torus"), R, R},
    /*  57 */ {"Gypsy Actor", ONE("GypsyActor", "*.gyp"), T, R},
    /*  58 */ {"Algo Wux", ONE("Algo Wux", "*.algo_wux"), R, R},
    /*  59 */ {"Ship", ONE("Ship", "*.ship"), R, R},
    /*  60 */ {"Image cpp", ONE("Image cpp", "*.cpp"), R, A},
    /*  61 */ {"Info", ONE("Infop", "*.info"), R, R},
    /*  62 */ {"Value", ONE("Value", "*.values"), R, R},
    /*  63 */ {"Null Object", ONE("Null Object", "*.null"), R, R},
    /*  64 */ {"Mapping", ONE("Mapping", "*.map"), A, A},
    /*  65 */ {"Image Bank", ONE("Image Bank", "*.txt"), A, A},
    /*  66 */ {"Boid", ONE("Boid", "*.boid"), R, R},
    /*  67 */ {"Layer Selector", ONE("Layer Selector", "*.layer_selector"), R, R},
    /*  68 */ {"Stencil", ONE("Stencil", "*.stencil"), A, A},
    /*  69 */ {"Font", PAIR("Font", "*.ttf;*.otf") PAIR("Sdf", "*.json") PAIR("All", "*.*"), A, R},
    /*  70 */ {"Video", PAIR("Avi", "*.*") PAIR("Movie", "*.avi;*.mpg;*.mpeg;*.mov;*.qt;*.wmv;*.mp4") PAIR("All", "*.*"),
               A, R},
    /*  71 */ {"Texture Video", ONE("Texture Video", "*.tex_video"), A, A},
    /*  72 */ {"Bdd Boxes", ONE("Bdd Boxes", "*.bdd_boxes"), R, R},
    /*  73 */ {"Multiple", ONE("Multiple", "*.multiple"), R, R},
    /*  74 */ {"Color Modifier", ONE("Color Modifier", "*.color_mod"), R, R},
    /*  75 */ {"Comma Separated Values", ONE("Comma Separated Values (.csv)", "*.csv"), G, R},
    /*  76 */ {"Quenrith Face", ONE("Quenrith Face", "*.quenrith_face"), R, R},
    /*  77 */ {"Text", ONE("Text", "*.txt"), G, R},
    /*  78 */ {"Bdd Dravik 2003", ONE("Bdd Dravik 2003 TalMerrow", "*.bdd_dravik_2003tm"), R, R},
    /*  79 */ {"Point network 2003", ONE("Point network 2003 TM", "*.bdd_point_network_2003tm"), R, R},
    /*  80 */ {"Adjustable grid", ONE("Adjustable Grid", "*.grid_adjustable"), R, R},
    /*  81 */ {"Bdd Time Watcher", ONE("Bdd Time Watcher", "*.bdd_time_watcher"), R, R},
    /*  82 */ {"Time Buffer Master", ONE("Time Buffer Master", "*.time_buffer_master"), R, R},
    /*  83 */ {"Curve Edit", ONE("Curve edit", "*.bdd_curve_edit"), A, R},
    /*  84 */ {"Texture Flux Master", ONE("Texture Flux Master", "*.tex_flux_master"), R, R},
    /*  85 */ {"Clip", ONE("Clip", "*.clip"), R, R},
    /*  86 */ {"Layers", ONE("Layers", "*.layers"), R, A},
    /*  87 */ {"FeedBack", ONE("Bdd Feedback", "*.feedback"), R, R},
    /*  88 */ {"Line", ONE("Bdd Line", "*.bdd_line"), R, R},
    /*  89 */ {"Image Gradient", ONE("Image Gradient", "*.image_gradient"), R, R},
    /*  90 */ {"Censys 3d", ONE("Capture Censys 3d", "*.cap_censys"), R, R},
    /*  91 */ {"Triclops", ONE("Capture Triclops", "*.cap_triclops"), R, R},
    /*  92 */ {"Bdd_point", ONE("Bdd Point", "*.bdd_point"), A, R},
    /*  93 */ {"Shading", ONE("Shading", "*.shading"), R, R},
    /*  94 */ {"Module", ONE("Module", "*.module"), R, A},
    /*  95 */ {"Image Proc", ONE("Image Proc", "*.image_proc"), R, R},
    /*  96 */ {"Lua", ONE("Lua script", "*.lua"), G, R},
    /*  97 */ {"Lua editor", ONE("Lua editor", "*.exe"), G, R},
    /*  98 */ {"OpenCL", ONE("OpenCL code", "*.cl"), R, R},
    /*  99 */ {"AVI", ONE("AVI Movie", "*.avi"), R, R},
    /* 100 */ {"LandMark Detector", ONE("LandMark Detector", "*.dat"), R, R},
    /* 101 */ {"Volume 3D", VOLUME_FILTER, R, A},
    /* 102 */ {"FBX", ONE("FBX", "*.fbx"), T, R},
};

#undef PAIR
#undef ONE
#undef IMAGE_FILTER
#undef VOLUME_FILTER
#undef SNAPSHOT_FILTER

// Indexed by type like the rows. Static storage starts as null, meaning not plugged, before any
// start-up code runs. Access takes no lock, so plugging must not overlap a lookup on another
// thread.
data_load_fn load_actions[DATA_TYPE_NB] = {};
// Kept apart from the load functions because a type may have one without the other: type 8 takes a
// save function but no load function.
data_save_fn save_actions[DATA_TYPE_NB] = {};

// Guards each table access below. Both ends matter because types arrive as signed numbers: -1, the
// initial type of a request, and 103 are rejected, while 0 and 102 pass.
bool in_range(INT32 type)
{
    return type >= 0 && type < DATA_TYPE_NB;
}

// For the load column: these are the two kinds for which data_load_by_type can reach a plugged
// function. With given_object or nothing it returns earlier, so a function stored for them would
// not be called.
bool pluggable(data_action kind)
{
    return kind == data_action::action || kind == data_action::target_first;
}

}  // namespace

C_PCHAR data_type_name(INT32 type)
{
    // The filter begins with its first description and a zero byte, so read as an ordinary string
    // it is just that description. Type 17 gives "Quake Data" here, while its title is "bsp".
    return in_range(type) ? rows[type].filter : nullptr;
}

C_PCHAR data_type_title(INT32 type)
{
    // The null for a bad type is what open_dialog_for_type and save_dialog_for_type test before
    // showing anything; they then return ERR_OBJ_NULL.
    return in_range(type) ? rows[type].title : nullptr;
}

C_PCHAR data_type_filter(INT32 type)
{
    // Same pointer as data_type_name, but meant for a reader that goes on past the single zero
    // bytes to the double zero at the end.
    return in_range(type) ? rows[type].filter : nullptr;
}

data_action data_type_load_kind(INT32 type)
{
    // A bad type looks like a refused one, so data_load_by_type needs no range test of its own
    // before its switch.
    return in_range(type) ? rows[type].load : data_action::refused;
}

data_action data_type_save_kind(INT32 type)
{
    return in_range(type) ? rows[type].save : data_action::refused;
}

bool data_type_set_load(INT32 type, data_load_fn fn)
{
    // The range test must come first: it stops the evaluation before rows is indexed with a bad
    // type. Type 29 (target_first) is accepted, type 75 (given_object) is not.
    if (!in_range(type) || !pluggable(rows[type].load)) {
        print_error("%s() data type %d takes no load action", "data_type_set_load", type);
        return false;
    }
    // Replaces an earlier function without a message; the last one plugged is the one called.
    // Storing null brings back the unplugged state.
    load_actions[type] = fn;
    return true;
}

bool data_type_set_save(INT32 type, data_save_fn fn)
{
    // Stricter than the load side, since a save has no target_first path. Type 35 shows that the
    // two columns are judged separately: it accepts a save function here, while data_type_set_load
    // turns it down.
    if (!in_range(type) || rows[type].save != data_action::action) {
        print_error("%s() data type %d takes no save action", "data_type_set_save", type);
        return false;
    }
    save_actions[type] = fn;
    return true;
}

data_load_fn data_type_get_load(INT32 type)
{
    // Null covers a bad type, a kind that takes no function and one not plugged yet.
    // data_load_by_type answers all three with the same error box and ERR_TYPE_UNUSED.
    return in_range(type) ? load_actions[type] : nullptr;
}

data_save_fn data_type_get_save(INT32 type)
{
    // The caller must test for null before calling: data_save_by_type then shows a box with the
    // type's number and name instead of saving.
    return in_range(type) ? save_actions[type] : nullptr;
}
