#pragma once
// Parameter files: the text file in which an object keeps its parameters.
//
//   <class> ( Version <n> )
//   	{
//   	name = value [ TraxGlo03Out ...] ;
//   	AddFileRel "sub00.def" name = value ;
//   	}
//
// Only values that differ from their initial value are written (and those
// with connections or linked sub-objects). The reader is lenient: any case
// for "version", statements anywhere on their lines, "//" and "--"
// comments, unknown names skipped with a message.
//
// Text values are written quoted, every double quote preceded by a
// backslash. A text that ends in backslashes is written with those
// backslashes right after the closing quote ("C:\dir"\), which the reader
// joins back to the text; an unquoted value ends at ";" like every other
// value.
//
// The current reader, the current builder, the object being loaded, their
// stacks and the save buffers are process-wide and unguarded: one thread at
// a time reads or writes parameter files. The operations that belong to a
// parameter (c_param::save_fprint, c_param::is_ina, c_param::builder_push,
// c_param::builder_pop, c_param::reader_push, c_param::reader_pop,
// c_param::reader_new) are declared in object/param.h.
#include "base/types.h"

class o_str;
class c_obj_ui;
class c_param;
class c_file_io;

// One save buffer is 1 MiB; a file whose statements pass the limit is not
// written (the old file stays).
constexpr INT64 PARAM_SAVE_BUFFER_SIZE = 1048576;
constexpr INT64 PARAM_SAVE_BUFFER_LIMIT = 0xFFC00;  // 1047552
// Largest parameter file read, eight times what the writer can produce: a
// longer file is refused whole with a message, nothing of it applied.
constexpr INT64 PARAM_FILE_SIZE_MAX = 8 * PARAM_SAVE_BUFFER_SIZE;
// Most sub-object files nested in one another (AddFile, AddFileRel); a
// deeper one, or one already being loaded by an enclosing object, is not
// loaded, with a message.
constexpr INT32 PARAM_FILE_NESTING_MAX = 32;
// Room of the title given to param_list_read_header (a header token is at
// most 255 bytes).
constexpr INT32 PARAM_TITLE_SIZE = 256;

// While one exists, a file that a save can not write is told by its error
// line alone, not by a box: the save that holds it (the environment's) puts
// up one box for every file it could not write. Scopes nest; any thread.
class param_save_boxes_held {
public:
    param_save_boxes_held();
    ~param_save_boxes_held();
    param_save_boxes_held(const param_save_boxes_held&) = delete;
    param_save_boxes_held& operator=(const param_save_boxes_held&) = delete;
    // A scope exists.
    static bool active();
};

// A save buffer and its write cursor; save_buffer_get gives the buffer of
// the next nesting depth.
struct param_save_buffer {
    char* data = nullptr;
    char* cursor = nullptr;
};

// Reads the object's parameters from the file: 0 on success (also when
// statements end early with a message), -1 when the header is not found,
// the reader's code when the file cannot be read, -1 for a file longer than
// PARAM_FILE_SIZE_MAX. Sets obj->_file_version.
INT32 param_list_load(const o_str& fname, c_obj_ui* obj);

// Writes the file: header (class name, version), the statements of the n
// parameters starting at `first`, "}". Nothing to write and not
// save_when_empty: the file is deleted (outside bundle mode). 0 or -1.
INT32 param_list_save(C_PCHAR fname, C_PCHAR class_name, INT32 version, c_param* first, INT32 n,
                      bool save_when_empty);

// The statements alone (same rules and limit) appended to `out`; 0 or -1.
INT32 param_list_save_to_buffer(o_str& out, c_param* first, INT32 n);

// True when a save of the object would write its parameter file: it has at
// least one statement to write (its sub-objects left alone), or it asks to
// be written when empty. Null gives false.
bool param_list_save_writes_file(c_obj_ui* obj);

// The file name of sub-object `child` of the current builder: the builder's
// file name without extension, the child's index as two digits, the child's
// file extension.
void param_list_filename(o_str& out, c_obj_ui* child);

// Creates a sub-object of `parent` from a parameter file whose header names
// a registered concrete class, loads it and inserts it at `index` among the
// parent's children. 0 or -1.
INT32 param_list_create_child(c_obj_ui* parent, C_PCHAR path, INT32 index);

// Reads a file's header: the class name into title (PARAM_TITLE_SIZE bytes;
// may be null) and the version. 0, or -1 after an error box.
INT32 param_list_read_header(C_PCHAR path, char* title, INT32* version);

// The current reader (null after readers_free_all) and builder (null when
// no container is being saved or loaded).
c_file_io* param_reader_current();
c_obj_ui* param_builder_current();
// Deletes every reader (stack, pool, current). No file is read after it
// until c_param::reader_new.
void readers_free_all();

// Save buffers by nesting depth.
param_save_buffer* save_buffer_get();
void save_buffer_release();
void save_buffers_free_all();
// The current nesting depth of saves (0 outside a save).
INT32 save_buffer_depth();

// Switches, off at start: "List load Verbose" and "Param Verbose" (which
// also prints each object that creates its parameters).
extern bool param_list_load_verbose;
extern bool param_verbose;
void param_list_switch_list_load_verbose();
void param_list_set_list_load_verbose(bool flag);
void param_list_switch_param_verbose();
void param_list_set_param_verbose(bool flag);

// Folds a known pool folder into a leading "%symbol%" (the folder pool's
// compact_filename): `out` is empty on entry and receives the name,
// compacted or unchanged. Set by the folder pool; while it is null, file and
// folder names are written as they are. The writer escapes the quotes.
extern void (*param_fname_compact)(o_str* out, const o_str& name);

// The container's counter that param_list_create_child increments (when it
// is -1 or not below the insertion position) as it inserts a child; null
// for containers without one. Set by the container classes that have one.
extern INT32* (*param_list_child_counter)(c_obj_ui* parent);

// Whether param_list_load compares a file's header with the object's class
// name and file version, printing one line for another class or a version
// above the object's (the file is still read as far as it goes). Set by the
// tree folder at start for modules, layers groups and layers; while it is
// null, no header is compared.
extern bool (*param_header_checked)(c_obj_ui* obj);

// Plays the alert sound after "Can't find parameter"; set by the processor
// information layer. While it is null, nothing is played.
extern void (*param_sound_alert)();
